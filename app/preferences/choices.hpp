#pragma once
// The choices the preferences hold, as the rest of the program names them:
// the colour scheme, the interface mode, what a start shows, the loudness
// destinations and the interface language byte.

#include <array>
#include <cstdint>
#include <string_view>

namespace settings {

// Mirrors the "appearance" preference: "system", "light", "dark".
enum class Appearance : std::uint8_t { System, Light, Dark };
inline constexpr std::array<std::string_view, 3> APPEARANCE_NAMES = {"system", "light", "dark"};

}  // namespace settings

namespace settings {

// The interface mode, mirroring the "advanced" preference.
enum class Mode : std::uint8_t { Simple, Advanced };

// What the main window shows when the program starts.
enum class OnLaunch : std::uint8_t { StartScreen, LastDocument };
inline constexpr std::array<std::string_view, 2> ON_LAUNCH_NAMES = {"start_screen",
                                                                    "last_document"};

// The interface language byte: 0 to 6 name a language in the order of
// LANGUAGE_CODES, FOLLOW_SYSTEM follows the system's preferred languages.
inline constexpr std::uint8_t FOLLOW_SYSTEM = 255;
inline constexpr std::array<std::string_view, 7> LANGUAGE_CODES = {"en", "de", "fr", "es",
                                                                   "hu", "sk", "ro"};

}  // namespace settings

// The five loudness destinations (-14, -16, -23, -24, -19 LUFS), by code.
enum class LoudnessPreset : std::uint8_t { Streaming, Podcast, Broadcast, BroadcastUs, Audiobook };
inline constexpr std::array<std::string_view, 5> LOUDNESS_PRESET_NAMES = {
    "Streaming", "Podcast", "Broadcast", "BroadcastUs", "Audiobook"};
