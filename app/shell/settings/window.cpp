/*
 * Draws the settings view and opens the window that holds it. The view keeps the chosen page and a
 * copy of the application's page list; a row calls `show`, which stores the page and asks for a
 * redraw, and `render` rebuilds the title bar, the list and the page body from that state. Opening
 * goes through a `SettingsWindow` global holding a window handle and a weak view: `open` tries it
 * first and makes a new window only when that fails. `open_page` runs `open` before it reaches for
 * the view, because the global is set there.
 */
#include "app/shell/settings/window.hpp"

#include <utility>

#include "app/actions/actions.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/settings/about.hpp"
#include "app/shell/settings/texts.hpp"
#include "app/ui/chrome/title_bar/title_bar.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/icons.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::settings {

namespace {

namespace st = ::settings;

// Reads the heading from the current texts on every call, so a redraw after a change of language
// shows the new word.
fw::AnyElement title_bar(fw::Window& window, fw::App& app) {
    std::vector<fw::AnyElement> leading;
    leading.push_back(fw::into_any_element(
        fw::div()
            .id("settings-window-title")
            .text_size(13)
            .font_weight(600)
            .text_color(fw::pack::theme_color(app, "foreground"))
            .child(fw::text(std::string(settings::SettingsTexts::current().settings)))));
    return ui::chrome::TitleBar{.leading = std::move(leading)}.render(window, app);
}

// Fixed pages have fixed icons; an application page is looked up by name in `pages`, where the
// first match wins. A name that is not listed gives an empty path.
std::string_view icon_of(const settings::Page& page, const std::vector<settings::AppPage>& pages) {
    switch (page.kind) {
        case settings::Page::Kind::General:
            return "icons/sliders-horizontal.svg";
        case settings::Page::Kind::Appearance:
            return "icons/sun-moon.svg";
        case settings::Page::Kind::Application:
            for (const settings::AppPage& listed : pages) {
                if (listed.name == page.name) {
                    return listed.icon;
                }
            }
            return {};
        case settings::Page::Kind::AiConnect:
            return "icons/bot.svg";
        case settings::Page::Kind::Models:
            return "icons/hard-drive-download.svg";
        case settings::Page::Kind::About:
            return "icons/info.svg";
    }
    return {};
}

}  // namespace

// Everything that can change the window's look from outside is subscribed to here, and the
// subscriptions are kept in the view so that they last as long as it does.
Settings::Settings(fw::Window& window, fw::Context<Settings>& cx)
    : focus_(fw::FocusHandle::create()) {
    fw::App& app = cx.app();
    // Without hooks `pages_` stays empty.
    if (const settings::AppHooks* hooks = settings::app_hooks(app)) {
        pages_ = hooks->pages;
    }
    // The callback is held by a subscription that the view itself owns; a strong handle in it
    // would let the view keep itself alive.
    const fw::WeakEntity<Settings> self = cx.weak_self();
    // A changed preference only asks for a redraw: texts and colours are read afresh in `render`,
    // so there is nothing to update in the view. The result is dropped because a view that is gone
    // needs no redraw.
    subscriptions_.push_back(app.observe_global<st::PreferencesGlobal>([self](fw::App& a) {
        (void)self.update(a, [](Settings&, fw::Context<Settings>& c) { c.notify(); });
    }));
    // This callback works on the window and the app alone, so it needs no handle to the view.
    subscriptions_.push_back(window.observe_appearance(
        [](fw::Window& w, fw::App& a) { ui::appearance::follow_system(w.appearance(), a); }));
    // The watcher may return no subscription, and then nothing is stored.
    if (std::optional<fw::Subscription> updates = settings::watch_update_checker(cx)) {
        subscriptions_.push_back(std::move(*updates));
    }
}

// The one place that changes the page after construction, for the rows and for `open_page` alike;
// without the notify the old page would stay on screen.
void Settings::show(const settings::Page& page, fw::Context<Settings>& cx) {
    page_ = page;
    cx.notify();
}

// Builds one row of the page list. The common part carries the role, name, focus and handlers, so
// the narrow and the wide form at the end differ only in layout and in how the title is shown.
fw::AnyElement Settings::nav_item(const settings::Page& page, bool narrow, fw::Window& window,
                                  fw::Context<Settings>& cx) {
    fw::App& app = cx.app();
    const bool current = page == page_;
    const std::string title = settings::page_title(page, pages_);
    // The row is rebuilt on each render, so its focus handle is looked up under the same key as
    // its id instead of being made new here. The handlers capture `page` by value, since they run
    // long after the reference passed in has ended.
    fw::Div item = fw::div()
                       .id("settings-" + std::string(page.key()))
                       .flex()
                       .flex_row()
                       .items_center()
                       .flex_shrink_0()
                       .gap(10)
                       .rounded(6)
                       .cursor_pointer()
                       .role(fw::Role::Tab)
                       .a11y_name(title)
                       .a11y_selected(current)
                       .text_size(13)
                       .text_color(fw::pack::theme_color(app, "sidebar.foreground"))
                       .track_focus(ui::elements::keyed_focus_handle(
                           fw::ElementId("settings-" + std::string(page.key())), window))
                       .on_click([self = cx.weak_self(), page](const fw::ClickEvent&, fw::Window&,
                                                               fw::App& a) {
                           (void)self.update(
                               a, [&](Settings& s, fw::Context<Settings>& c) { s.show(page, c); });
                       })
                       .on_key_down([self = cx.weak_self(), page](const fw::KeyDownEvent& e,
                                                                  fw::Window& w, fw::App& a) {
                           if (ui::elements::activates(e)) {
                               // The key press has done its work here; stopping it keeps handlers
                               // further out and the default action from using it again.
                               fw::stop_propagation(w);
                               fw::prevent_default(w);
                               (void)self.update(a, [&](Settings& s, fw::Context<Settings>& c) {
                                   s.show(page, c);
                               });
                           }
                       });
    item = ui::elements::with_focus_ring(std::move(item), ui::palette::current(app));
    // Only the rows that are not current get a hover colour, so pointing at the current one leaves
    // its accent background as it is.
    if (current) {
        item = std::move(item)
                   .bg(fw::pack::theme_color(app, "sidebar.accent.background"))
                   .font_weight(500);
    } else {
        item = std::move(item).hover([c = fw::pack::theme_color(app, "foreground").opacity(0.05F)](
                                         fw::StyleLayer s) { return std::move(s).bg(c); });
    }
    fw::Div icon = fw::div()
                       .flex_shrink_0()
                       .text_color(fw::pack::theme_color(app, "muted.foreground"))
                       .child(fw::svg(std::string(icon_of(page, pages_))).size(16));
    // With no room for a label, the title moves to the tooltip; a screen reader still gets it from
    // the accessible name set above.
    if (narrow) {
        return fw::into_any_element(
            std::move(item)
                .h(32)
                .justify_center()
                .child(std::move(icon))
                .tooltip([title](fw::Window& w, fw::App& a) {
                    return fw::pack::Tooltip{.title = title, .text = {}, .action = nullptr}.render(
                        w, a);
                }));
    }
    (void)window;
    // A title longer than the list is wide wraps onto a second line: the
    // row grows rather than cut it.
    return fw::into_any_element(
        std::move(item)
            .min_h(32)
            .py(7)
            .px(10)
            .child(std::move(icon))
            .child(
                fw::div().id("label").flex_1().min_w(0).whitespace_normal().line_height(18).child(
                    title)));
}

// Runs again after every notify and derives all it shows from the page, the page list, the
// window's width and the app's state.
fw::AnyElement Settings::render(fw::Window& window, fw::Context<Settings>& cx) {
    fw::App& app = cx.app();
    const std::string window_title(settings::SettingsTexts::current().settings);
    // The system title is set at opening, so a later change of language has to be carried over
    // here; comparing first avoids setting it on every redraw.
    if (window.title() != window_title) {
        window.set_title(window_title);
    }
    // The default width of 760 gives the list with labels and the minimum of 480 gives icons;
    // exactly 640 still counts as wide. The same flag goes to the page body, so both switch
    // together.
    const bool narrow = window.viewport().size.width < settings::NARROW_BELOW;
    fw::Div list = fw::div()
                       .id("settings-pages")
                       .role(fw::Role::TabList)
                       .a11y_name(std::string(settings::SettingsTexts::current().settings))
                       .flex()
                       .flex_col()
                       .flex_shrink_0()
                       .w(narrow ? 52 : 200)
                       .h_full()
                       .py(10)
                       .px(narrow ? 8 : 10)
                       .gap(2)
                       .bg(fw::pack::theme_color(app, "sidebar.background"))
                       .border_r(1)
                       .border_color(fw::pack::theme_color(app, "sidebar.border"));
    for (const settings::Page& page : settings::listed_pages(pages_, app)) {
        list = std::move(list).child(nav_item(page, narrow, window, cx));
    }
    // The root is painted in the border colour and the main row lays the normal background over
    // its own part.
    return fw::into_any_element(
        fw::div()
            .id("settings")
            .size_full()
            .flex()
            .flex_col()
            // It holds the focus for Ctrl+W when nothing inside has it; no
            // Tab stop, which a screen reader would meet unnamed.
            .track_focus(focus_)
            .tab_stop(false)
            .on_action<shell::CloseDocument>(
                [](const shell::CloseDocument&, fw::Window& w, fw::App&) { w.remove_window(); })
            .bg(fw::pack::theme_color(app, "border"))
            .text_color(fw::pack::theme_color(app, "foreground"))
            .child(title_bar(window, app))
            .child(fw::div()
                       .id("settings-main")
                       .flex()
                       .flex_row()
                       .flex_1()
                       .min_h(0)
                       .bg(fw::pack::theme_color(app, "background"))
                       .child(std::move(list))
                       .child(settings::render_page(
                           page_, narrow ? settings::Narrow::Yes : settings::Narrow::No, window,
                           app))));
}

}  // namespace shell::settings

namespace shell::settings {

namespace {

// Activates the remembered window; false when there is none any more.
bool activate_open_window(fw::App& app) {
    const SettingsWindow* open = app.try_global<SettingsWindow>();
    if (open == nullptr) {
        return false;
    }
    // The global is not cleared when the window closes, so its presence proves nothing; an empty
    // result from the update is what tells that the window has gone.
    return open->window.update(app, [](fw::Window& w, fw::App&) { w.activate(); }).has_value();
}

}  // namespace

void open(fw::App& app) {
    if (activate_open_window(app)) {
        return;
    }
    fw::WindowOptions options{.title = std::string(settings::SettingsTexts::current().settings),
                              .size = WINDOW_SIZE,
                              .minimum_size = MINIMUM_SIZE,
                              .frameless = true,
                              .app_id = std::string(services::app().id)};
    // Filled by the builder callback while the window is being opened, as the handle returned
    // afterwards gives the window but not the typed view.
    std::optional<fw::WeakEntity<shell::settings::Settings>> made;
    auto opened =
        fw::pack::open_window(app, std::move(options), [&made](fw::Window& w, fw::App& a) {
            fw::Entity<shell::settings::Settings> view = a.new_entity<shell::settings::Settings>(
                [&](fw::Context<shell::settings::Settings>& cx) {
                    return shell::settings::Settings(w, cx);
                });
            // Only a weak handle leaves the callback, so the global does not keep the view alive
            // once its window has closed.
            made = view.downgrade();
            return view;
        });
    // Nothing is stored unless both the window and the view exist, so the global never holds half
    // a pair.
    if (!opened || !made) {
        return;
    }
    const fw::AnyWindowHandle handle = *opened;
    // Replaces an entry left over from a window closed earlier.
    app.set_global(SettingsWindow{handle, *made});
    (void)handle.update(app, [&](fw::Window& w, fw::App&) {
        // Focus goes to the view's root, so the close action reaches its handler before the reader
        // has clicked or tabbed anywhere.
        if (std::optional<fw::Entity<shell::settings::Settings>> view = made->upgrade(app)) {
            fw::focus(w, view->read(app).focus_handle());
        }
        // As when the system's appearance changes, so that a window opened
        // while the choice follows the system shows the system's.
        ui::appearance::follow_system(w.appearance(), app);
    });
}

void open_page(const Page& page, fw::App& app) {
    open(app);
    // From here on the local `open` hides the function of that name, so the call has to come
    // first. The global can still be absent if the window could not be opened.
    const SettingsWindow* open = app.try_global<SettingsWindow>();
    if (open == nullptr) {
        return;
    }
    (void)open->view.update(
        app, [&](shell::settings::Settings& view, fw::Context<shell::settings::Settings>& cx) {
            view.show(page, cx);
        });
}

}  // namespace shell::settings
