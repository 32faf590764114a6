/*
 * Builds the body of the settings window for one page and decides which pages are listed.
 * render_page takes the title from page_title and the content from sections_of, which collects the
 * application's extra rows and hands them to the builder for that kind of page. Controls show a
 * copy of the shell preferences taken while drawing and write changes back through change_shell.
 * The application's hooks sit in one global that is looked up wherever it is needed, and each use
 * copes with missing hooks.
 */
#include "app/shell/settings/pages.hpp"

#include <array>
#include <utility>

#include "app/i18n/text.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/about.hpp"
#include "app/shell/settings/ai_connect_page.hpp"
#include "app/shell/settings/models_page.hpp"
#include "app/shell/settings/rows.hpp"
#include "app/shell/settings/texts.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "app/ui/components/tabs/tab_strip.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/theme.hpp"

namespace shell::settings {

namespace {

// Missing hooks and an unset `rows` function both give an empty list, so callers can append the
// result without testing for either.
std::vector<fw::AnyElement> application_rows(const Page& page, fw::Window& window, fw::App& app) {
    AppHooks* hooks = app_hooks(app);
    if (hooks == nullptr || !hooks->rows) {
        return {};
    }
    return hooks->rows(page, window, app);
}

// Each choice pairs a label with the number that gets stored. The first stores FOLLOW_SYSTEM and
// names the language the system currently uses; the others store the language's position.
std::vector<Choice> language_choices() {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    std::vector<Choice> choices;
    choices.push_back({i18n::text::fill(t.same_as_system,
                                        {{"language", i18n::native_name(i18n::system_language())}}),
                       ::settings::FOLLOW_SYSTEM});
    // The cast relies on the Language values running from 0 to LANGUAGE_COUNT - 1 without gaps.
    // The names are native ones, so readers can find their language whatever the interface is set
    // to.
    for (std::size_t i = 0; i < i18n::LANGUAGE_COUNT; ++i) {
        choices.push_back({std::string(i18n::native_name(static_cast<i18n::Language>(i))), i});
    }
    return choices;
}

fw::AnyElement clear_recent_button(fw::Window& window, fw::App& app) {
    AppHooks* hooks = app_hooks(app);
    // A missing hook counts as no recent documents, which leaves the button disabled.
    const bool has_recent =
        hooks != nullptr && hooks->has_recent_documents && hooks->has_recent_documents(app);
    return fw::pack::button("clear-recent-list")
        .label(std::string(settings::SettingsTexts::current().clear))
        .disabled(!has_recent)
        .on_click([](const fw::ClickEvent&, fw::Window&, fw::App& a) {
            // The hooks are looked up again at the click, so the handler doesn't depend on a
            // pointer taken during an earlier drawing.
            if (AppHooks* h = app_hooks(a); h != nullptr && h->clear_recent_documents) {
                h->clear_recent_documents(a);
            }
        })
        .render(window, app);
}

// The first section holds the shell's rows followed by the application's. The second, with mode,
// guides and tour, is added only when the application offers the guided experience.
std::vector<fw::AnyElement> general_sections(std::vector<fw::AnyElement> app_rows,
                                             fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // This is a copy, so all rows of one drawing show the same set of preferences. The change
    // handlers receive the preferences to edit as an argument and do not touch this copy.
    const ::settings::ShellPreferences shell = current_shell(app);
    std::vector<fw::AnyElement> rows;
    rows.push_back(row(app, t.language, std::string(t.changes_apply),
                       choice_dropdown(
                           "language", t.language, language_choices(), shell.language,
                           [](::settings::ShellPreferences& s, std::uint64_t v) {
                               // The stored field is eight bits wide, so FOLLOW_SYSTEM and every
                               // language position must fit in 0 to 255 and stay distinct.
                               s.language = static_cast<std::uint8_t>(v);
                           },
                           window, app)));
    // The numbers 0 and 1 are cast straight to OnLaunch, so they must match the values of its two
    // choices shown here.
    rows.push_back(
        row(app, t.when_app_starts, std::nullopt,
            choice_dropdown(
                "on-launch", t.when_app_starts,
                {{std::string(t.show_start_screen), 0}, {std::string(t.open_last_document), 1}},
                static_cast<std::uint64_t>(shell.on_launch),
                [](::settings::ShellPreferences& s, std::uint64_t v) {
                    s.on_launch = static_cast<::settings::OnLaunch>(v);
                },
                window, app)));
    // The choice's value is the limit itself, giving 0, 5, 10, 15 and 20, with 0 standing for
    // keeping no list. No translation between position and number is needed when saving.
    std::vector<Choice> limits = {{std::string(t.dont_keep), 0}};
    for (std::uint64_t n : {5, 10, 15, 20}) {
        limits.push_back({std::to_string(n), n});
    }
    rows.push_back(row(
        app, t.recent_documents, std::string(t.recent_description),
        fw::into_any_element(
            fw::div()
                .flex()
                .flex_row()
                .items_center()
                .gap(8)
                .child(choice_dropdown(
                    "recent-limit", t.recent_documents, std::move(limits), shell.recent_limit,
                    [](::settings::ShellPreferences& s, std::uint64_t v) { s.recent_limit = v; },
                    window, app))
                .child(clear_recent_button(window, app)))));
    // The rows are moved out one by one, which leaves `app_rows` with emptied elements; it must
    // not be used after this loop.
    for (fw::AnyElement& extra : app_rows) {
        rows.push_back(std::move(extra));
    }
    std::vector<fw::AnyElement> sections;
    sections.push_back(section(app, std::move(rows)));
    AppHooks* hooks = app_hooks(app);
    if (hooks == nullptr || !hooks->guided) {
        return sections;
    }
    namespace seg = ui::components::segmented;
    std::vector<fw::AnyElement> guided;
    // The order of the two options carries meaning: index 0 is Simple and index 1 is Advanced,
    // both when selecting and when saving. Swapping the options means changing both places.
    guided.push_back(
        row(app, t.start_in, std::string(t.start_in_description),
            seg::segmented_control("setting-mode")
                .option(seg::option().label(std::string(t.simple)))
                .option(seg::option().label(std::string(t.advanced)))
                .selected(shell.mode == ::settings::Mode::Advanced ? 1 : 0)
                .on_change([](std::size_t index, fw::Window&, fw::App& a) {
                    ::settings::change_shell(a, [index](::settings::ShellPreferences& s) {
                        s.mode = index == 1 ? ::settings::Mode::Advanced : ::settings::Mode::Simple;
                    });
                })
                .render(window, app)));
    // Switches and dropdowns share the same kind of setter, which takes a number, so the switch's
    // value is turned back into a bool by comparing it with 0.
    guided.push_back(
        row(app, t.show_guide, std::nullopt,
            setting_switch(
                "show-guides", shell.show_guides,
                [](::settings::ShellPreferences& s, std::uint64_t on) { s.show_guides = on != 0; },
                std::string(t.show_guide), window, app)));
    guided.push_back(row(app, t.replay_tour, std::string(t.replay_description),
                         fw::pack::button("replay-tour")
                             .label(std::string(t.show_tour))
                             .on_click([](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                                 ::settings::change_shell(a, [](::settings::ShellPreferences& s) {
                                     // The flag is cleared before the start screen is brought
                                     // forward, so that the screen finds the welcome due when it
                                     // appears. Without a show_start_screen hook the flag is still
                                     // cleared.
                                     s.welcomed = false;
                                 });
                                 if (AppHooks* shown = app_hooks(a);
                                     shown != nullptr && shown->show_start_screen) {
                                     shown->show_start_screen(a);
                                 }
                             })
                             .render(window, app)));
    sections.push_back(section(app, std::move(guided)));
    return sections;
}

// The label is a pointer to a member of the text table and not the text itself. That lets the
// options be compile-time constants while the words are looked up in the current language at each
// drawing.
struct AppearanceOption {
    std::string_view id;
    std::string_view ui::texts::ShellTexts::* label;
    fw::pack::IconName icon;
};
// An entry's position is used as the Appearance value, in both directions, so the order here must
// match that enumeration.
constexpr std::array<AppearanceOption, 3> APPEARANCE_OPTIONS{{
    {"appearance-System", &ui::texts::ShellTexts::appearance_system, fw::pack::IconName::Monitor},
    {"appearance-Light", &ui::texts::ShellTexts::appearance_light, fw::pack::IconName::Sun},
    {"appearance-Dark", &ui::texts::ShellTexts::appearance_dark, fw::pack::IconName::Moon},
}};

// Draws the choices as a radio group by hand: the track takes the keyboard focus and the key
// presses, and each item takes its own clicks. Both routes end in `choose`, so saving works the
// same way for either.
fw::AnyElement colour_scheme(fw::Window& window, fw::App& app) {
    // Darkness comes from the theme in effect and not from the stored choice, because "System"
    // alone doesn't say whether the window is dark now.
    const bool dark = fw::pack::Theme::of(app).is_dark();
    const auto current = static_cast<std::size_t>(current_shell(app).appearance);
    const fw::Hsla foreground = fw::pack::theme_color(app, "foreground");
    const fw::Hsla muted = fw::pack::theme_color(app, "muted.foreground");
    // Captures nothing, so it can be copied into the key handler and every item's click handler
    // without tying them to this call.
    auto choose = [](std::size_t index, fw::App& a) {
        ::settings::change_shell(a, [index](::settings::ShellPreferences& s) {
            s.appearance = static_cast<::settings::Appearance>(index);
        });
    };
    // One tab stop: the arrows move the choice, as in a radio group.
    fw::Div track =
        fw::div()
            .id("appearance-track")
            .role(fw::Role::Group)
            .a11y_name(std::string(settings::SettingsTexts::current().colour_scheme))
            .track_focus(ui::elements::keyed_focus_handle("appearance-track", window))
            .on_key_down([choose, current](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                // Keys pressed with a modifier are left alone, so shortcuts can reach other
                // handlers.
                if (!ui::elements::unmodified(e.keystroke)) {
                    return;
                }
                // The move starts from the choice seen when this element was drawn; a later
                // drawing installs a handler with the new position.
                const ui::components::tabs::Navigation to = ui::components::tabs::nav_index(
                    e.keystroke.key, current, APPEARANCE_OPTIONS.size());
                // Only a key that moves the choice is consumed. Any other key travels on, so keys
                // this group doesn't use keep working elsewhere.
                if (to.changed) {
                    fw::stop_propagation(w);
                    choose(to.index, a);
                }
            })
            .flex()
            .flex_row()
            .p(2)
            .gap(2)
            .rounded(6)
            .bg(fw::black().opacity(dark ? 0.28F : 0.06F));
    for (std::size_t index = 0; index < APPEARANCE_OPTIONS.size(); ++index) {
        const AppearanceOption& option = APPEARANCE_OPTIONS[index];
        const bool selected = index == current;
        fw::Div item =
            fw::div()
                .id(std::string(option.id))
                .flex()
                .flex_row()
                .items_center()
                .h(26)
                .px(10)
                .gap(6)
                .rounded(6)
                .cursor_pointer()
                .role(fw::Role::Radio)
                .a11y_name(std::string(ui::texts::ShellTexts::current().*option.label))
                .a11y_checked(selected)
                .text_size(12)
                .font_weight(500)
                .text_color(selected ? foreground : muted)
                .on_click([index, choose](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                    choose(index, a);
                })
                .child(fw::pack::icon(option.icon, 13))
                .child(fw::text(std::string(ui::texts::ShellTexts::current().*option.label)));
        if (selected) {
            // The builder methods work on a moved element and return it, so the result has to be
            // assigned back. Only the selected item gets the raised background and shadow.
            item = std::move(item)
                       .bg(dark ? fw::white().opacity(0.13F) : fw::white())
                       .shadow({fw::BoxShadow{.color = fw::black().opacity(0.05F),
                                              .offset = {0, 1},
                                              .blur = 2,
                                              .spread = 0}});
        }
        track = std::move(track).child(std::move(item));
    }
    // The ring goes around the whole track because the track, not an item, holds the focus.
    return fw::into_any_element(
        ui::elements::with_focus_ring(std::move(track), ui::palette::current(app)));
}

// Reduce motion is shown only with the guided experience. The application's rows come last, in the
// same section as the shell's.
std::vector<fw::AnyElement> appearance_sections(std::vector<fw::AnyElement> app_rows,
                                                fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    std::vector<fw::AnyElement> rows;
    rows.push_back(row(app, t.colour_scheme, std::nullopt, colour_scheme(window, app)));
    AppHooks* hooks = app_hooks(app);
    if (hooks != nullptr && hooks->guided) {
        rows.push_back(row(app, t.reduce_motion, std::string(t.reduce_motion_description),
                           setting_switch(
                               "reduce-motion", current_shell(app).reduce_motion,
                               [](::settings::ShellPreferences& s, std::uint64_t on) {
                                   s.reduce_motion = on != 0;
                               },
                               std::string(t.reduce_motion), window, app)));
    }
    for (fw::AnyElement& extra : app_rows) {
        rows.push_back(std::move(extra));
    }
    std::vector<fw::AnyElement> sections;
    sections.push_back(section(app, std::move(rows)));
    return sections;
}

// The application's rows are fetched before the kind is examined, so the hook is called for all
// kinds of page, yet only General, Appearance and Application use the result. The switch has no
// default, which lets a compiler warn when a new kind is left out.
std::vector<fw::AnyElement> sections_of(const Page& page, fw::Window& window, fw::App& app) {
    std::vector<fw::AnyElement> app_rows = application_rows(page, window, app);
    std::vector<fw::AnyElement> sections;
    switch (page.kind) {
        case Page::Kind::General:
            return general_sections(std::move(app_rows), window, app);
        case Page::Kind::Appearance:
            return appearance_sections(std::move(app_rows), window, app);
        case Page::Kind::Application:
            sections.push_back(section(app, std::move(app_rows)));
            return sections;
        case Page::Kind::AiConnect:
            return ai_connect_sections(window, app);
        case Page::Kind::Models:
            sections.push_back(models_section(window, app));
            return sections;
        case Page::Kind::About:
            sections.push_back(about_page(window, app));
            return sections;
    }
    return sections;
}

}  // namespace

// An application page answers with its own name, so that name must differ from the fixed keys for
// the ids in the page list to stay distinct. The returned view borrows the page's name and is
// valid only as long as that text.
std::string_view Page::key() const {
    switch (kind) {
        case Kind::General:
            return "General";
        case Kind::Appearance:
            return "Appearance";
        case Kind::Application:
            return name;
        case Kind::AiConnect:
            return "AiConnect";
        case Kind::Models:
            return "Models";
        case Kind::About:
            return "About";
    }
    return {};
}

// Takes the hooks over and puts them behind a shared pointer in the global, so later lookups reach
// one object without copying the page list or functions.
void install_app_hooks(fw::App& app, AppHooks hooks) {
    app.set_global(AppHooksGlobal{std::make_shared<AppHooks>(std::move(hooks))});
}

// The pointer is borrowed from the global, which keeps ownership. Use it at once and don't store
// it; callers must also handle null.
AppHooks* app_hooks(fw::App& app) {
    AppHooksGlobal* global = app.try_global<AppHooksGlobal>();
    return global != nullptr ? global->hooks.get() : nullptr;
}

// Only application pages need `pages`; the first entry with a matching name supplies the title.
// The title is a function call, so it follows a change of language.
std::string page_title(const Page& page, const std::vector<AppPage>& pages) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    switch (page.kind) {
        case Page::Kind::General:
            return std::string(t.general);
        case Page::Kind::Appearance:
            return std::string(t.appearance);
        case Page::Kind::Application:
            for (const AppPage& listed : pages) {
                if (listed.name == page.name) {
                    return std::string(listed.title());
                }
            }
            return {};
        case Page::Kind::AiConnect:
            return std::string(t.ai_connect);
        case Page::Kind::Models:
            return models_title();
        case Page::Kind::About:
            return std::string(t.about);
    }
    return {};
}

// The optional pages are tested on every call, so the list can grow or shrink between calls.
// Application pages carry a view of the name in `pages`, whose text must therefore outlive the
// returned list.
std::vector<Page> listed_pages(const std::vector<AppPage>& pages, fw::App& app) {
    std::vector<Page> listed = {Page::general(), Page::appearance()};
    for (const AppPage& page : pages) {
        listed.push_back(Page::application(page.name));
    }
    if (ai_connect(app) != nullptr) {
        listed.push_back(Page::ai_connect());
    }
    if (models_listed(app)) {
        listed.push_back(Page::models());
    }
    listed.push_back(Page::about());
    return listed;
}

fw::AnyElement render_page(const Page& page, Narrow narrow, fw::Window& window, fw::App& app) {
    AppHooks* hooks = app_hooks(app);
    // An empty list to refer to when no hooks are installed, so the choice below yields a
    // reference and the installed list isn't copied.
    const std::vector<AppPage> no_pages;
    const std::string title = page_title(page, hooks != nullptr ? hooks->pages : no_pages);
    fw::Div column = fw::div()
                         .id("settings-page")
                         .flex()
                         .flex_col()
                         .w_full()
                         .max_w(640)
                         .py(24)
                         .px(narrow == Narrow::Yes ? 16 : 32)
                         .gap(16)
                         .child(fw::div()
                                    .id("settings-title")
                                    .text_size(18)
                                    .font_weight(600)
                                    .text_color(fw::pack::theme_color(app, "foreground"))
                                    .child(fw::text(title)));
    // The loop keeps the returned list alive until it ends, so its parts can be moved into the
    // column without an extra variable.
    for (fw::AnyElement& part : sections_of(page, window, app)) {
        column = std::move(column).child(std::move(part));
    }
    // The outer element fills the height and scrolls, while the column inside keeps its limited
    // width. The minimum width of 0 lets this element shrink below its content's natural width in
    // a narrow window instead of overflowing.
    return fw::into_any_element(fw::div()
                                    .id("settings-body")
                                    .flex()
                                    .flex_col()
                                    .flex_1()
                                    .min_w(0)
                                    .h_full()
                                    .overflow_y_scroll()
                                    .child(std::move(column)));
}

}  // namespace shell::settings
