#pragma once
// The texts of the editor's background jobs in English, read in the
// interface language through `tr`.

#include <string>
#include <string_view>
#include <utility>

namespace sound_app::editor::texts {

// {step} is the running job's label.
inline constexpr std::string_view WORKING_ON = "Working on {step}…";
inline constexpr std::string_view FILE_CHANGED =
    "The file changed while this was working; nothing was applied.";
inline constexpr std::string_view LEARN_NOISE_FIRST =
    "Learn the noise first: select a moment with only noise and click Learn noise.";
inline constexpr std::string_view APPLIED_TO_WHOLE_FILE =
    "No selection: applied to the whole file.";
inline constexpr std::string_view APPLIED_TO_SELECTION = "Applied to the selection.";
inline constexpr std::string_view DRAW_AREA_FIRST = "draw an area in the spectrum first";

inline constexpr std::string_view FIX_RECORDING = "Fix my recording";
// {before} and {after} are loudness figures with one decimal, or "-".
inline constexpr std::string_view FIX_DONE =
    "Cleaned up: loudness {before} to {after} LUFS. Switch Before and After to compare.";
inline constexpr std::string_view FIX_DONE_HUM =
    "Cleaned up, mains hum removed: loudness {before} to {after} LUFS. Switch Before and After "
    "to compare.";

inline constexpr std::string_view NO_SHORT_NOISES = "No short noises stand out in this file.";
// {n} of {total}, decimal.
inline constexpr std::string_view NOISE_N_OF_TOTAL = "Noise {n} of {total}";

// The built-in presets' names.
inline constexpr std::string_view PRESET_PODCAST_VOICE = "Podcast voice";
inline constexpr std::string_view PRESET_CLEAN_SPEECH = "Clean up speech";
inline constexpr std::string_view PRESET_LOUDNESS_PODCAST = "Loudness for podcasts (-16 LUFS)";
inline constexpr std::string_view PRESET_LOUDNESS_BROADCAST =
    "Loudness for radio and TV (-23 LUFS)";
inline constexpr std::string_view PRESET_PHONE_VOICE = "Telephone voice";
inline constexpr std::string_view PRESET_BIG_ROOM = "Big room";

// The text with every "{name}" replaced by its value, in the order given.
inline std::string fill(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string filled(text);
    for (const auto& [name, value] : values) {
        const std::string placeholder = "{" + std::string(name) + "}";
        for (std::size_t at = filled.find(placeholder); at != std::string::npos;
             at = filled.find(placeholder, at + value.size())) {
            filled.replace(at, placeholder.size(), value);
        }
    }
    return filled;
}

}  // namespace sound_app::editor::texts
