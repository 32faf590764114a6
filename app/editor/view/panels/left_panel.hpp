#pragma once
// The left panel, the editor's browser: a tab strip over one scrolling
// page; the Files page lists the active session's files, the documents open
// now, the recently used files and a button that adds files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/view/panels/right_panel.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::panels {

inline constexpr float LEFT_PANEL_WIDTH = 248;
inline constexpr std::size_t RECENT_SHOWN = 8;

// "3:07, 44.1 kHz": the length in whole seconds and the rate.
std::string length_and_rate(std::uint64_t frames, std::uint32_t rate);
// The frames a document's line counts: a file's length, a session's end.
std::uint64_t document_frames(const OpenDocument& document);
// At most eight recent paths, newest first, passing over the paths of open
// documents (which do not count).
std::vector<std::filesystem::path> recent_not_open(const Editor& editor);

// The Effects page: the catalogue by group, all kinds in advanced mode and
// the simple set otherwise; the Favourites page: the saved racks.
fw::AnyElement left_effects_page(const Editor& editor, fw::Window& window, fw::App& app);
fw::AnyElement favourites_page(const Editor& editor, const EditorRef& handle, fw::Window& window,
                               fw::App& app);

fw::AnyElement left_panel(const Editor& editor, const EditorRef& handle, fw::Window& window,
                          fw::App& app);

}  // namespace sound_app::editor::view::panels
