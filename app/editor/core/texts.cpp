#include "app/editor/core/texts.hpp"

namespace sound_app::editor::texts {

std::string fill(std::string_view text, std::string_view placeholder, std::string_view value) {
    std::string filled(text);
    if (const auto at = filled.find(placeholder); at != std::string::npos) {
        filled.replace(at, placeholder.size(), value);
    }
    return filled;
}

const document::CheckTexts& check_texts() {
    static const document::CheckTexts TEXTS{
        .rack_full = "A track holds at most {n} effects. Remove one to add another.",
        .too_big = "That would be more than one project can hold, so nothing was changed.",
    };
    return TEXTS;
}

session::DefaultTrackNames default_track_names() {
    return {.voice = std::string(TRACK_VOICE),
            .music = std::string(TRACK_MUSIC),
            .sound_effects = std::string(TRACK_SOUND_EFFECTS),
            .numbered = std::string(TRACK_NUMBERED)};
}

}  // namespace sound_app::editor::texts
