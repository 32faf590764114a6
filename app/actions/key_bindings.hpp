#pragma once
// The program's keyboard shortcuts, from one table: the shell's, which hold
// in every window, and the editor's, which hold in the main window
// ("SoundEditor") or only in its sound area ("SoundArea").

#include <string_view>
#include <vector>

#include "framework/core/key_map.hpp"

namespace shell {

// The key contexts the editor's bindings name.
inline constexpr std::string_view EDITOR_CONTEXT = "SoundEditor";
inline constexpr std::string_view SOUND_AREA_CONTEXT = "SoundArea";

// The shell's bindings, without a key context, in table order.
std::vector<fw::KeyBinding> shell_bindings();
// The editor's bindings in table order.
std::vector<fw::KeyBinding> editor_bindings();

}  // namespace shell
