#pragma once
// The user's preferences: the shell's ten (`settings::ShellPreferences`) and
// the application's record of twenty-five (`Preferences`), their defaults,
// the file form written to "preferences.json" and its strict reader.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/preferences/choices.hpp"
#include "base/json.hpp"

namespace settings {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
// The colour picker's six most recent colours; an empty slot is none.
using RecentColors = std::array<std::optional<Rgb>, 6>;

struct ShellPreferences {
    settings::Appearance appearance = settings::Appearance::System;
    std::uint8_t language = FOLLOW_SYSTEM;
    OnLaunch on_launch = OnLaunch::StartScreen;
    std::uint64_t recent_limit = 10;
    bool check_updates = true;
    RecentColors recent_colors{};
    Mode mode = Mode::Simple;
    bool welcomed = false;
    bool reduce_motion = false;
    bool show_guides = true;

    friend bool operator==(const ShellPreferences&, const ShellPreferences&) = default;
};

// The file's short form: six keys always, then the last four only where they
// differ from their defaults.
std::string shell_file_text(const ShellPreferences& shell);

inline constexpr std::string_view PREFERENCES_FILE_NAME = "preferences.json";
// A larger file is not read: no preferences file comes near it.
inline constexpr std::uint64_t SMALL_FILE_LIMIT = 1048576;

}  // namespace settings

// The device a preference names: the FNV-1a 64 hash the device layer keeps.
using DeviceHash = std::optional<std::uint64_t>;

struct Preferences {
    settings::ShellPreferences shell{};
    DeviceHash output{};
    DeviceHash input{};
    std::uint32_t sample_rate = 48000;
    bool stereo = true;
    LoudnessPreset loudness = LoudnessPreset::Podcast;
    bool snap = true;
    bool ripple = false;
    bool loop_playback = false;
    bool backup_on_save = false;
    bool spectrum = false;
    bool metronome = false;
    std::uint16_t tempo = 120;
    std::uint8_t beats_per_bar = 4;
    std::uint8_t count_in = 0;
    bool monitor = false;

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

namespace settings {

// All twenty-five keys in their order, pretty-printed.
std::string file_text(const Preferences& preferences);

// The file's text as a `Preferences`: an object of the keys in any order
// (unknown ones skipped) or an array of the values in key order; any error
// fails the whole read.
base::json::Result<Preferences> parse_preferences(std::string_view text);

// The preferences in the folder's file, or why they are not there.
std::expected<Preferences, std::string> read_preferences(const std::filesystem::path& data_folder);

}  // namespace settings
