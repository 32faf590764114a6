/*
 * Draws the main window: the title bar, the document or start screen below it, the help column,
 * the tour and the toasts. MainView::render rebuilds all of it from the editor's present state,
 * and small functions turn that state into button labels, the save state and the AI chip. The
 * controls keep no state of their own here: they dispatch actions to the handlers registered on
 * the root, change a preference, or update the editor or the view through weak handles, and the
 * next drawing shows the result.
 */
#include "app/shell/window/root_view.hpp"

#include <fmt/format.h>

#include <memory>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/editor/view/layout/main_layout.hpp"
#include "app/i18n/text.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/window/action_listeners.hpp"
#include "app/shell/window/app_hooks.hpp"
#include "app/shell/window/window_listeners.hpp"
#include "app/shell/window/window_texts.hpp"
#include "app/ui/chrome/title_bar/doc_title.hpp"
#include "app/ui/chrome/title_bar/title_bar.hpp"
#include "app/ui/chrome/toast/toast.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/empty/empty_state.hpp"
#include "app/ui/components/menu/menu.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/segmented/segmented_control.hpp"
#include "base/log.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::window {

namespace {

namespace tip = ui::components::tooltip;
using fw::pack::ButtonSize;
using fw::pack::ButtonVariant;
using ui::components::button::icon_button;
using ui::components::segmented::Density;
using ui::components::segmented::SegmentedControl;

// The document title's badge: the same green in both appearances.
const fw::Hsla SAVE_BADGE = fw::hex("#22a55a");

// Reads the mode afresh at each call. Missing preferences count as the simple mode, so the window
// can be drawn before they are loaded.
bool advanced_mode(fw::App& app) {
    const auto* global = app.try_global<::settings::PreferencesGlobal>();
    if (global == nullptr || !global->value) {
        return false;
    }
    ::settings::ShellPreferences shell;
    // Copies the shell's part into a local value, so nothing here refers to the global afterwards.
    global->value->copy_to(shell);
    return shell.mode == ::settings::Mode::Advanced;
}

fw::AnyElement divider(fw::App& app) {
    return fw::into_any_element(
        fw::div().w(1).h(18).mx(6).bg(fw::pack::theme_color(app, "border")));
}

// Home, the document title, Undo and Redo.
std::vector<fw::AnyElement> leading_items(const OpenDocument& document, fw::Window& window,
                                          fw::App& app) {
    const auto& texts = WindowTexts::current();
    // Label and disabled state are worked out together from the history, so a tooltip that names a
    // step goes with an enabled button.
    const auto undo = undo_button(document.history);
    const auto redo = redo_button(document.history);
    const bool single_file = !document.history.is_session();
    std::vector<fw::AnyElement> items;
    // The button dispatches an action and has no callback of its own, so it takes the same path as
    // any other source of that action.
    items.push_back(icon_button("home", "icons/house.svg")
                        .tooltip(std::string(texts.home))
                        .action(sound::ShowStart{})
                        .render(window, app));
    // The save state is computed again for each drawing. The icon follows the history's kind: a
    // single file or a session.
    items.push_back(ui::chrome::DocTitle{
        .name = document.display_name,
        .state = std::string(save_state_text(save_state(document))),
        .state_id = "save-state",
        .badge = SAVE_BADGE,
        .icon = single_file ? "icons/audio-waveform.svg" : "icons/audio-lines.svg"}
                        .render(window, app));
    items.push_back(divider(app));
    items.push_back(icon_button("undo", "icons/undo-2.svg")
                        .tooltip(undo.tooltip)
                        .action(sound::Undo{})
                        .disabled(undo.disabled)
                        .render(window, app));
    items.push_back(icon_button("redo", "icons/redo-2.svg")
                        .tooltip(redo.tooltip)
                        .action(sound::Redo{})
                        .disabled(redo.disabled)
                        .render(window, app));
    return items;
}

// The switch between the single-file and the multitrack view.
fw::AnyElement workspace_switch(const OpenDocument& document, const fw::WeakEntity<Editor>& editor,
                                fw::Window& window, fw::App& app) {
    const auto& texts = WindowTexts::current();
    // The order of the options fixes their indexes: 0 is the single file and 1 the multitrack
    // view. The selected index and the change handler both rely on it, so a new option must go at
    // the end or change both.
    auto control =
        SegmentedControl("workspace")
            .option(ui::components::segmented::option()
                        .label(std::string(texts.single_file))
                        .tip({.label = std::string(texts.single_file),
                              .description = std::string(texts.single_file_detail),
                              .shortcut = "9"}))
            .option(ui::components::segmented::option()
                        .label(std::string(texts.multitrack))
                        .tip({.label = std::string(texts.multitrack),
                              .description = std::string(texts.multitrack_detail),
                              .shortcut = "0"}))
            .selected(document.history.is_session() ? 1 : 0)
            .on_change([editor](std::size_t index, fw::Window&, fw::App& a) {
                (void)editor.update(a, [&](Editor& e, sound_app::editor::EditorContext& cx) {
                    // The handler only asks the editor to change. Which side is marked comes from
                    // the document's history at the next drawing, so the switch cannot show a view
                    // the editor did not enter.
                    if (index == 1) {
                        e.open_as_session(cx);
                    } else {
                        e.show_wave_view(cx);
                    }
                });
            });
    return fw::into_any_element(fw::div().child(std::move(control).render(window, app)));
}

// Draws the chip whose text and dot ai_chip has chosen. Key press and click open the same settings
// page, and the focus ring wraps the whole chip.
fw::AnyElement ai_chip_element(const AiChip& chip, fw::Window& window, fw::App& app) {
    // Success is the last branch, so a new ChipDot value would take its colour until it gets a
    // case here.
    const char* dot_key = chip.dot == ChipDot::Primary ? "primary.background"
                          : chip.dot == ChipDot::Muted ? "muted.foreground"
                                                       : "success.background";
    const fw::Hsla foreground = fw::pack::theme_color(app, "foreground");
    const std::string tip_text(WindowTexts::current().ai_chip_tip);
    // The same id names the element and its focus handle, so the focus is found again although the
    // chip is rebuilt for each drawing.
    const fw::ElementId id("ai-connect-chip");
    return fw::into_any_element(ui::elements::with_focus_ring(
        fw::div()
            .id(id)
            // A button to the keyboard and a screen reader as to the pointer.
            .role(fw::Role::Button)
            .a11y_name(chip.label)
            .a11y_description(tip_text)
            .track_focus(ui::elements::keyed_focus_handle(id, window))
            .on_key_down([](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                // Only an activating key is consumed. Other keys go on to the editor's bindings,
                // while a consumed one must not also set off a binding further out.
                if (ui::elements::activates(e)) {
                    fw::stop_propagation(w);
                    fw::prevent_default(w);
                    open_settings_page(a, "AI Connect");
                }
            })
            .flex()
            .items_center()
            .h(24)
            .min_w(28)
            .ml(4)
            .px(10)
            .gap(6)
            .rounded_full()
            .border(1)
            .border_color(fw::pack::theme_color(app, "border"))
            .bg(foreground.opacity(foreground.a * 0.05f))
            .hover([foreground](fw::StyleLayer s) {
                // The tint scales the text colour's own opacity: for an opaque foreground the
                // background is 5 percent at rest and 9 percent under the pointer, in light and
                // dark themes alike.
                return std::move(s).bg(foreground.opacity(foreground.a * 0.09f));
            })
            .cursor(fw::Cursor::PointingHand)
            .tooltip([tip_text](fw::Window&, fw::App& a) {
                return tip::Tip::build({.label = tip_text}, a);
            })
            .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, fw::Window& w,
                                                     fw::App&) { fw::stop_propagation(w); })
            .on_click([](const fw::ClickEvent&, fw::Window&, fw::App& a) {
                open_settings_page(a, "AI Connect");
            })
            .child(fw::div().size(6).rounded_full().flex_shrink_0().bg(
                fw::pack::theme_color(app, dot_key)))
            .child(fw::svg("icons/bot.svg").size(14))
            .child(fw::div()
                       .min_w(0)
                       .max_w(200)
                       .overflow_hidden()
                       .whitespace_nowrap()
                       .text_ellipsis()
                       .child(chip.label)),
        ui::palette::current(app)));
}

// The one place where the title bar writes the mode, shared by the switch and its menu entry.
void set_mode(::settings::Mode mode, fw::App& app) {
    ::settings::update_global(mode, app);
}

// Both halves carry the same tip, since it explains the choice between the modes and not one side
// of it.
fw::AnyElement mode_switch(fw::Window& window, fw::App& app) {
    const auto& texts = WindowTexts::current();
    const std::string both = fmt::format("{} / {}", texts.simple, texts.advanced);
    const tip::Tip mode_tip{.label = both, .description = std::string(texts.mode_detail)};
    return SegmentedControl("mode-switch")
        .density(Density::Compact)
        .option(ui::components::segmented::option().label(std::string(texts.simple)).tip(mode_tip))
        .option(
            ui::components::segmented::option().label(std::string(texts.advanced)).tip(mode_tip))
        .selected(advanced_mode(app) ? 1 : 0)
        .on_change([](std::size_t index, fw::Window&, fw::App& a) {
            // Index 1 is the advanced mode, matching the selected index above.
            set_mode(index == 1 ? ::settings::Mode::Advanced : ::settings::Mode::Simple, a);
        })
        .render(window, app);
}

// In the row's More menu the switch offers the other mode.
ui::components::overflow::OverflowItem mode_switch_item(fw::Window& window, fw::App& app) {
    const auto& texts = WindowTexts::current();
    const bool advanced = advanced_mode(app);
    // Worked out while drawing and captured by value: in the advanced mode the entry reads as the
    // simple mode's name and sets that mode. Both the label and the target must come from the same
    // reading of the mode.
    const ::settings::Mode other = advanced ? ::settings::Mode::Simple : ::settings::Mode::Advanced;
    return {mode_switch(window, app),
            ui::components::menu::MenuItem::entry(
                "mode-switch-menu", std::string(advanced ? texts.simple : texts.advanced),
                [other](fw::Window&, fw::App& a) { set_mode(other, a); })
                .icon("icons/sliders-horizontal.svg")};
}

// Shared by the help button and its menu entry. Nothing happens once the view is gone.
void toggle_help_of(const fw::WeakEntity<MainView>& view, fw::App& app) {
    (void)view.update(
        app, [](MainView& main, fw::Context<MainView>& inner) { main.toggle_help(inner); });
}

// Pairs the bar's button with a menu entry that does the same, for when the row is too narrow. The
// caller passes in whether the help is shown, as it is reading the view already.
ui::components::overflow::OverflowItem help_item(const fw::WeakEntity<MainView>& view, bool shown,
                                                 fw::Window& window, fw::App& app) {
    const std::string help(WindowTexts::current().help);
    return {
        icon_button("help", "icons/circle-question-mark.svg")
            .tooltip(help)
            .selected(shown)
            .on_click(
                [view](const fw::ClickEvent&, fw::Window&, fw::App& a) { toggle_help_of(view, a); })
            .render(window, app),
        ui::components::menu::MenuItem::entry("help-menu", help, [view](fw::Window&, fw::App& a) {
            toggle_help_of(view, a);
        }).icon("icons/circle-question-mark.svg")};
}

fw::AnyElement export_button(fw::Window& window, fw::App& app) {
    const auto& texts = WindowTexts::current();
    // The id is copied out because the canvas callback runs later, during layout, when the
    // reference passed here should not be relied on.
    const fw::WindowId window_id = window.id();
    // The wrapper is positioned so that the canvas, absolute with no inset, covers exactly the
    // button's area.
    return fw::into_any_element(
        fw::div()
            .relative()
            .child(ui::components::button::button("export", std::string(texts.export_label))
                       .icon("icons/download.svg")
                       .size(ButtonSize::Small)
                       .variant(ButtonVariant::Primary)
                       .tooltip(tip::Tip{.label = std::string(texts.export_label),
                                         .description = std::string(texts.export_detail)}
                                    .card())
                       .shortcut("ctrl-shift-e")
                       .on_click(
                           [](fw::Window& w, fw::App&) { fw::dispatch_action(w, sound::Export{}); })
                       .render(window, app))
            .child(fw::canvas(
                       [window_id](fw::Bounds bounds, fw::Window&, fw::App& a) {
                           // The tour finds the button by the name "export", so the name has to
                           // stay the same on both sides. Recording at each drawing keeps the
                           // bounds right after a resize.
                           ui::chrome::tour::TourAnchors::record(window_id, "export", bounds, a);
                       },
                       [](fw::Bounds, fw::Window&, fw::App&) {})
                       .absolute()
                       .inset(0)));
}

// Logs, once the first frame has been painted and handed to the system,
// that the window shows: what start-up time is measured to.
fw::AnyElement first_frame_note() {
    // The canvas takes no room and paints nothing; it is there for its second callback, which runs
    // when the frame is painted.
    return fw::into_any_element(fw::canvas([](fw::Bounds, fw::Window&, fw::App&) {},
                                           [](fw::Bounds, fw::Window&, fw::App& app) {
                                               // Posting the message puts it behind the work in
                                               // progress, so it is not logged in the middle of
                                               // painting.
                                               app.foreground().post([](fw::App&) {
                                                   base::log::info("shell::window",
                                                                   "the first frame is painted");
                                               });
                                           })
                                    .absolute()
                                    .size(0));
}

}  // namespace

// Picks one state by rank, and the order of the tests is the rule. Running work hides everything
// else; then a document at its saved step counts as saved, and only after that does the journal
// matter. An edited document with kept_safe set gives KeptSafe, and the same document during a job
// gives Working.
SaveState save_state(const OpenDocument& document) {
    if (document.jobs.busy_label) {
        return SaveState::Working;
    }
    if (document.history.is_at_saved_step()) {
        // Being at the saved step is not enough: a new document without a path has no unsaved
        // edits and still is not on disk.
        return document.path ? SaveState::Saved : SaveState::NotSavedYet;
    }
    if (document.journal.kept_safe) {
        return SaveState::KeptSafe;
    }
    return SaveState::Edited;
}

// The result is a view into the current texts, so a caller that keeps it should copy it, as
// leading_items does.
std::string_view save_state_text(SaveState state) {
    const auto& texts = WindowTexts::current();
    switch (state) {
        case SaveState::Working:
            return texts.working;
        case SaveState::NotSavedYet:
            return texts.not_saved_yet;
        case SaveState::Saved:
            return texts.saved;
        case SaveState::KeptSafe:
            return texts.kept_safe;
        // Leaves the switch for the return below, which also gives an out-of-range value a text.
        // Without a default branch the compiler can warn when a new state has no case.
        case SaveState::Edited:
            break;
    }
    return texts.edited;
}

HistoryButton undo_button(const sound_app::editor::history::History& history) {
    if (!history.can_undo()) {
        return {std::string(WindowTexts::current().undo), true};
    }
    // Undo takes back the current step, so its label is the one shown. The label is translated
    // before it is put in place of "step" in the text.
    const auto label =
        sound_app::editor::app_texts::translate_app_text(history.current_step().label.text());
    return {i18n::text::fill(sound_app::editor::app_texts::AppTexts::current().undo_step,
                             {{"step", label}}),
            false};
}

// The mirror of undo_button: the plain word and a disabled button when there is nothing to redo,
// otherwise the step's name in the tooltip.
HistoryButton redo_button(const sound_app::editor::history::History& history) {
    if (!history.can_redo()) {
        return {std::string(WindowTexts::current().redo), true};
    }
    // Redo names the step after the current one. With steps 0 to 3 and the current one at 2, it
    // reads step 3. The can_redo test above must come first, or the index could run past the end.
    const auto label = sound_app::editor::app_texts::translate_app_text(
        history.steps()[history.current() + 1].label.text());
    return {i18n::text::fill(sound_app::editor::app_texts::AppTexts::current().redo_step,
                             {{"step", label}}),
            false};
}

// Decides whether there is a chip and what it says, without drawing it. A missing status and one
// that is switched off both give no chip.
std::optional<AiChip> ai_chip(const AiConnectStatus* status) {
    if (status == nullptr || !status->on) {
        return std::nullopt;
    }
    const auto& texts = WindowTexts::current();
    // Only the first distinct name is shown, so the first name is enough.
    const auto named = std::ranges::find_if(status->clients,
                                            [](const std::string& name) { return !name.empty(); });
    // With no named client the general text is used, and the dot alone tells whether work is going
    // on. A list holding only empty names ends here as well.
    if (named == status->clients.end()) {
        return AiChip{std::string(texts.ai_connect_on),
                      status->working ? ChipDot::Primary : ChipDot::Muted};
    }
    // Work outranks a mere connection, so a named client shows as connected only while it is idle.
    if (status->working) {
        return AiChip{i18n::text::fill(texts.client_working, {{"client", *named}}),
                      ChipDot::Primary};
    }
    return AiChip{i18n::text::fill(texts.client_connected, {{"client", *named}}), ChipDot::Success};
}

MainView::MainView(fw::Entity<Editor> editor, ChildViews views, fw::Context<MainView>& cx)
    : editor_(std::move(editor)), views_(std::move(views)) {
    // The editor emits from inside its update; the focus is asked once
    // that update is done.
    start_screen_shown_ = cx.subscribe<sound_app::editor::StartScreenShown>(
        editor_, [](MainView& view, const sound_app::editor::StartScreenShown&,
                    fw::Context<MainView>& inner) { view.focus_start_screen(inner.app()); });
    // The subscription covers later returns to the start screen; this call gives it the focus when
    // the view is first built.
    focus_start_screen(cx.app());
}

void MainView::focus_start_screen(fw::App& app) const {
    // Nothing is done when the view was built without a start screen.
    if (views_.start_screen) {
        views_.start_screen->update(
            app, [](home::view::StartScreen& screen, fw::Context<home::view::StartScreen>& cx) {
                screen.take_focus(cx);
            });
    }
}

void MainView::toggle_help(fw::Context<MainView>& cx) {
    help_shown_ = !help_shown_;
    // Changing the flag does not draw anything; the notification makes the column appear or go.
    cx.notify();
}

// Runs for each drawing: settles the title and a pending focus first, then builds the bar, the
// body and the layers over them. The document pointer belongs to the editor and is used until the
// bar is complete, so nothing in between may open or close documents.
fw::AnyElement MainView::render(fw::Window& window, fw::Context<MainView>& cx) {
    fw::App& app = cx.app();
    // The editor's changes draw the window again.
    fw::frame_of(window).note_rendered_view(editor_.id());
    const Editor& editor = editor_.read(app);
    const OpenDocument* document = editor.active_document();
    // Without a document the window carries the program's own name.
    window.set_title(document ? document->display_name : std::string(services::app().name));

    // A sheet or dialog keeps the focus it took, or its Escape would reach
    // the sound area instead: a document opened just before it was drawn
    // takes the focus once the last one has closed.
    const bool focus_pending =
        !fw::pack::has_open_modal(window, app) &&
        editor_.update(app, [](Editor& e, sound_app::editor::EditorContext&) {
            // Takes the request and clears it in one step, so the focus moves once and not at each
            // drawing. While a modal is open the test before it stops the evaluation, and the
            // request stays set for a later drawing.
            return std::exchange(e.panels.focus_pending, false);
        });
    if (focus_pending && document != nullptr) {
        // The editor's layout keeps its sound area's focus under the same
        // id in this view, so this is the handle it tracks.
        const fw::FocusHandle area =
            ui::elements::keyed_focus_handle(std::string(SOUND_AREA_ID), window);
        // Asking again for a focus the area already has is avoided.
        if (!area.is_focused(window)) {
            fw::focus(window, area);
        }
    }

    // The handlers built below outlive this drawing, so they get weak handles and do not keep the
    // editor or this view alive.
    const fw::WeakEntity<Editor> weak_editor = editor_.downgrade();
    const fw::WeakEntity<MainView> weak_self = cx.weak_self();
    // The menu strip shows the application menus, once there are any.
    ui::chrome::TitleBar bar{
        .menu = app.menus().empty() ? std::nullopt : std::optional(ui::chrome::MenuMode::Compact),
        .center_fixed = true};
    // Without a document the bar has neither the title and history buttons nor the workspace
    // switch, and Export is left out further down.
    if (document != nullptr) {
        bar.leading = leading_items(*document, window, app);
        bar.center = workspace_switch(*document, weak_editor, window, app);
    }
    if (auto chip = ai_chip(app.try_global<AiConnectStatus>())) {
        // The empty second part means the chip has no entry to offer in the More menu, unlike the
        // mode switch and the help button.
        bar.trailing.push_back({ai_chip_element(*chip, window, app), std::nullopt});
    }
    bar.trailing.push_back(mode_switch_item(window, app));
    bar.trailing.push_back(help_item(weak_self, help_shown_, window, app));
    if (document != nullptr) {
        bar.trailing.push_back({export_button(window, app), std::nullopt});
    }

    // The zero minimum sizes let the content shrink below its natural size. Without them a wide
    // document could push the help column out of the window.
    auto body = fw::div().flex().flex_row().flex_1().min_h(0).child(
        fw::div().flex().flex_col().flex_1().min_w(0).h_full().child(content(window, cx)));
    // Both conditions are needed: the flag can be switched on even when there is no panel to show.
    if (help_shown_ && views_.learn_panel) {
        const auto& palette = ui::palette::current(app);
        body = std::move(body).child(fw::div()
                                         .id("help-column")
                                         .w(HELP_COLUMN_WIDTH)
                                         .h_full()
                                         .flex_shrink_0()
                                         .p(16)
                                         .bg(palette.background)
                                         .border_l(1)
                                         .border_color(palette.border)
                                         .child(*views_.learn_panel));
    }

    auto root =
        root_element(window, cx).child(std::move(bar).render(window, app)).child(std::move(body));
    if (views_.tour) {
        // Added after the bar and the body, so that it is drawn over them.
        root = std::move(root).child(*views_.tour);
    }
    if (auto toast = ui::chrome::toast::ToastLayer::render(window, app)) {
        root = std::move(root).child(std::move(*toast));
    }
    if (!first_frame_noted_) {
        // Set before the element is added, so only the first drawing carries the note and the
        // message is logged once.
        first_frame_noted_ = true;
        root = std::move(root).child(first_frame_note());
    }
    // The handlers go on the outermost element, where actions dispatched by controls anywhere
    // inside can reach them.
    return fw::into_any_element(register_actions(std::move(root), weak_editor));
}

// Makes the outer column that fills the window and receives the window listeners. It is
// positioned, so absolute children such as overlays are placed against the whole window.
fw::Div MainView::root_element(fw::Window&, fw::Context<MainView>& cx) {
    fw::App& app = cx.app();
    return attach_window_listeners(fw::div()
                                       .flex()
                                       .flex_col()
                                       .size_full()
                                       .relative()
                                       .bg(fw::pack::theme_color(app, "background"))
                                       .text_color(fw::pack::theme_color(app, "foreground")),
                                   editor_.downgrade())
        .id(std::string(ROOT_ID))
        .key_context("SoundEditor")
        // The root holds the focus only to keep the editor's keys when
        // nothing inside has it: no Tab stop, as a screen reader would meet
        // it unnamed and a sighted user would see no ring.
        .track_focus(root_focus_)
        .tab_stop(false);
}

// Chooses the body: the document's layout, the start screen, or a plain empty state when the view
// has no start screen.
fw::AnyElement MainView::content(fw::Window& window, fw::Context<MainView>& cx) {
    fw::App& app = cx.app();
    const auto& texts = WindowTexts::current();
    const OpenDocument* document = editor_.read(app).active_document();
    // The document is looked up again here and not passed in from render; both read the same
    // editor within one drawing, so bar and body agree.
    if (document == nullptr) {
        if (views_.start_screen) {
            return fw::into_any_element(*views_.start_screen);
        }
        // Its button dispatches the Open action, so files can still be opened without the start
        // screen.
        return fw::into_any_element(fw::div().flex().flex_1().items_center().justify_center().child(
            ui::components::empty::empty_state("start", std::string(texts.no_file_open),
                                               std::string(texts.no_file_open_body),
                                               "icons/folder-open.svg")
                .action(std::string(texts.open_file),
                        [](fw::Window& w, fw::App&) { fw::dispatch_action(w, sound::Open{}); })
                .render(window, app)));
    }
    // Reached only with an active document. The layout gets the editor's handle, not the document,
    // and reads what it needs itself.
    return sound_app::editor::view::layout::main_layout(editor_, window, app);
}

}  // namespace shell::window
