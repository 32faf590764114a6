#pragma once
// Why a file did not open, as the editor tells the user: one class, and for
// an unreadable file the system's text. The editor turns it into a sentence
// of the interface language; the detail it drops survives in the info log
// record that the conversions write.

#include <string>
#include <variant>

#include "sound/buffer/audio_error.hpp"
#include "sound/project/project_error.hpp"

namespace project {

struct OpenError {
    struct Damaged {};
    struct Newer {};
    struct OtherApp {};
    struct Unsupported {};
    struct TooLarge {};
    struct Unreadable {
        std::string text;  // the system's I/O error text
    };

    std::variant<Damaged, Newer, OtherApp, Unsupported, TooLarge, Unreadable> value;

    // Refusals that say nothing to the user are logged at info under
    // `sound_app::document` as "a sound file was refused: {}".
    static OpenError from_project_error(const ProjectError& error);
    // The same for audio files: "an audio file was refused: {}".
    static OpenError from_audio_error(const audio::AudioError& error);

    // The variant's name; `Unreadable("…")` with its text.
    std::string debug_text() const;

    friend bool operator==(const OpenError&, const OpenError&) = default;
};

inline bool operator==(const OpenError::Damaged&, const OpenError::Damaged&) {
    return true;
}
inline bool operator==(const OpenError::Newer&, const OpenError::Newer&) {
    return true;
}
inline bool operator==(const OpenError::OtherApp&, const OpenError::OtherApp&) {
    return true;
}
inline bool operator==(const OpenError::Unsupported&, const OpenError::Unsupported&) {
    return true;
}
inline bool operator==(const OpenError::TooLarge&, const OpenError::TooLarge&) {
    return true;
}
inline bool operator==(const OpenError::Unreadable& a, const OpenError::Unreadable& b) {
    return a.text == b.text;
}

// The log target of documents refused on opening.
inline constexpr std::string_view DOCUMENT_LOG_TARGET = "sound_app::document";

}  // namespace project
