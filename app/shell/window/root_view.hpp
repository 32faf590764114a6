#pragma once
// The main window's root view: the title bar with the editor's toolbar, the
// documents' area (or the start screen without one), the help column, the
// tour and the toast layer. It holds the window's child views; between
// frames it keeps nothing else but the help column's flag and the focus
// handle; everything else is read from the editor and the app's globals at
// each render.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/shell/window/child_views.hpp"
#include "framework/core/subscription.hpp"
#include "framework/view/elements.hpp"
#include "framework/view/input.hpp"

namespace shell::window {

using sound_app::editor::Editor;
using sound_app::editor::OpenDocument;

// The document title's save state, first match wins.
enum class SaveState : std::uint8_t { Working, NotSavedYet, Saved, KeptSafe, Edited };
SaveState save_state(const OpenDocument& document);
std::string_view save_state_text(SaveState state);

// The Undo or Redo button of the active document's history.
struct HistoryButton {
    std::string tooltip;
    bool disabled = false;
    friend bool operator==(const HistoryButton&, const HistoryButton&) = default;
};
HistoryButton undo_button(const sound_app::editor::history::History& history);
HistoryButton redo_button(const sound_app::editor::history::History& history);

// What the AI Connect session publishes for the title bar's chip, as an app
// global; no chip while it is missing or off.
struct AiConnectStatus {
    bool on = false;
    // The connected assistants' client names in connection order.
    std::vector<std::string> clients;
    // A call of an assistant is being carried out.
    bool working = false;
};

enum class ChipDot : std::uint8_t { Primary, Muted, Success };
struct AiChip {
    std::string label;
    ChipDot dot = ChipDot::Muted;
    friend bool operator==(const AiChip&, const AiChip&) = default;
};
// The chip for `status`; none without a session or with it off.
std::optional<AiChip> ai_chip(const AiConnectStatus* status);

// The element ids of the title bar's items, which tests and the tour find.
inline constexpr std::string_view ROOT_ID = "sound";
// The editor layout's sound area, which the focus moves to after a change
// of document.
inline constexpr std::string_view SOUND_AREA_ID = "area";
inline constexpr float HELP_COLUMN_WIDTH = 380;

class MainView {
public:
    // The start screen takes the focus in its first frame, and again each
    // time the editor shows it.
    MainView(fw::Entity<Editor> editor, ChildViews views, fw::Context<MainView>& cx);

    fw::AnyElement render(fw::Window& window, fw::Context<MainView>& cx);

    const fw::Entity<Editor>& editor() const { return editor_; }
    const ChildViews& child_views() const { return views_; }
    bool help_shown() const { return help_shown_; }
    void toggle_help(fw::Context<MainView>& cx);

private:
    fw::Div root_element(fw::Window& window, fw::Context<MainView>& cx);
    fw::AnyElement content(fw::Window& window, fw::Context<MainView>& cx);
    void focus_start_screen(fw::App& app) const;

    fw::Entity<Editor> editor_;
    ChildViews views_;
    fw::Subscription start_screen_shown_;
    fw::FocusHandle root_focus_ = fw::FocusHandle::create();
    bool help_shown_ = false;
    bool first_frame_noted_ = false;
};

}  // namespace shell::window
