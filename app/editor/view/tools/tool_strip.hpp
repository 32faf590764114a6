#pragma once
// The tool strip above the sound area: for a single file the spectrum, its
// drawing tools, the channel switches, the one-click repair and its
// before/after comparison; for a session the track and clip tools,
// snapping, gap closing and mixing down; and the one-line summary of the
// document. Rebuilt on every render from a plain state record; every
// button runs an editor action or one of the tool commands handed in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/ui/components/overflow/overflow_row.hpp"
#include "base/slots.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::history {
class History;
}

namespace sound_app::editor {
class Editor;
struct OpenDocument;
enum class SpectralTool : std::uint8_t;
}  // namespace sound_app::editor

namespace sound_app::editor::view::tools {

enum class SpectralFix : std::uint8_t { MakeQuieter = 0, Repair = 1, Remove = 2, KeepOnly = 3 };
// Which side of the one-click repair the history stands on.
enum class FixStep : std::uint8_t { Before = 0, After = 1 };

// After when the current step (not the first) carries `repair_label`;
// Before when the next step does; else none. Labels compare exactly.
std::optional<FixStep> fix_step_state(const history::History& history,
                                      std::string_view repair_label);
// The same with the current language's "Fix my recording".
std::optional<FixStep> fix_step_state(const history::History& history);

struct FileStrip {
    std::size_t channels = 0;
    std::uint32_t rate = 48000;
    std::uint64_t frames = 0;
    bool spectrum = false;          // the `spectrum` preference
    bool band = false;              // the selection has a frequency band
    std::uint8_t channel_mask = 0;  // 0: every channel on
    SpectralTool tool = SpectralTool::Box;
    std::optional<FixStep> fix_step{};
};

struct SessionStrip {
    std::size_t tracks = 0;
    std::uint32_t rate = 48000;
    std::size_t selected_clips = 0;
    bool snap = false;
    bool ripple = false;
    bool advanced = false;
};

// The strip's state: the active document's kind with what its strip reads.
struct ToolStripState {
    std::optional<FileStrip> file{};
    std::optional<SessionStrip> session{};
};

// What the buttons that have no action of their own run; the main layout
// hands in the editor's commands. A missing one leaves its button inert.
struct ToolCommands {
    fw::Fn<void(SpectralTool, fw::Window&, fw::App&)> set_spectral_tool;
    fw::Fn<void(fw::Window&, fw::App&)> find_noise;
    fw::Fn<void(std::uint8_t channel, fw::Window&, fw::App&)> channel_click;
    fw::Fn<void(SpectralFix, fw::Window&, fw::App&)> spectral_fix;
    fw::Fn<void(fw::Window&, fw::App&)> clip_time;
    fw::Fn<void(FixStep, fw::Window&, fw::App&)> jump_to_history_step;
};
using SharedToolCommands = std::shared_ptr<ToolCommands>;

// The clip time button's sheet lies above this layer: the main window
// installs its opener here (the start-up refuses to go on without it), and
// in a view's own tests without one the button does nothing.
struct ClipTimeOpener {
    std::shared_ptr<fw::Fn<void(fw::Window&, fw::App&)>> open;

    static constexpr std::string_view TABLE = "ClipTimeOpener";
    static constexpr auto slots() { return std::tuple{base::slot("open", &ClipTimeOpener::open)}; }
};
static_assert(base::slots_cover<ClipTimeOpener>());

// The commands that the editor core can run by itself, over the editor the
// main window registered: the spectral tool, the channel switches, the
// before/after comparison and the repair commands; the clip time button
// through its opener above.
SharedToolCommands editor_tool_commands();

// The items in display order, each button with its entry for the tool
// row's More menu, and the summary line.
struct ToolStrip {
    std::vector<ui::components::overflow::OverflowItem> items;
    std::string summary;
};

// Empty with nothing open.
ToolStrip tool_strip(const ToolStripState& state, const SharedToolCommands& commands,
                     fw::Window& window, fw::App& app);
// The main layout's call: the editor's active document with the commands
// of `editor_tool_commands`.
ToolStrip tool_strip(const Editor& editor, const OpenDocument& document,
                     const fw::Entity<Editor>& entity, fw::Window& window, fw::App& app);
// The active document of the editor and its spectral tool, with the
// preferences and the mode now.
ToolStripState tool_strip_state(const Editor& editor, fw::App& app);

// One button of the strip; the caller adds the tooltip and the click.
// Tab reaches it; Enter and Space press it as the click does.
fw::Div tool_button(fw::ElementId id, std::string icon, std::string label, bool active,
                    fw::Window& window, fw::App& app);

// "Stereo, 44.1 kHz, 0:59" or "3 tracks, 48 kHz"; empty with nothing open.
std::string summary_line(const ToolStripState& state);

// The channel mask a click on `channel` makes of `current` for a file of
// `channel_count` channels: all others when only it was on, else its bit
// flipped; 0 when that leaves every channel on.
std::uint8_t toggled_channel_mask(std::uint8_t current, std::uint8_t channel,
                                  std::size_t channel_count);

}  // namespace sound_app::editor::view::tools
