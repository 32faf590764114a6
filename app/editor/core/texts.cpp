/*
 * Turns fixed English texts into what the user reads. A text is looked up first and its
 * placeholders are filled after, since a filled text would no longer match its English original.
 * The lookup is one atomic pointer shared by all callers; while it is null, the English passes
 * through.
 */
#include "app/editor/core/texts.hpp"

#include <atomic>

#include <fmt/format.h>

namespace sound_app::editor::texts {
namespace {

std::atomic<Translate> current_translate{nullptr};

}  // namespace

void set_translate(Translate translate) {
    // Pairs with the acquire in `tr`: a thread that sees the pointer also sees what was written
    // before it was installed.
    current_translate.store(translate, std::memory_order_release);
}

std::string_view tr(std::string_view english) {
    const Translate translate = current_translate.load(std::memory_order_acquire);
    return translate != nullptr ? translate(english) : english;
}

std::string fill(std::string_view text, std::string_view placeholder, std::string_view value) {
    std::string filled(text);
    // A text without the placeholder comes back unchanged.
    if (const auto at = filled.find(placeholder); at != std::string::npos) {
        filled.replace(at, placeholder.size(), value);
    }
    return filled;
}

std::string ceiling_notice(const dsp::CeilingHold& held) {
    return fill(fill(tr(CEILING_HELD), "{lufs}", fmt::format("{:.1f}", held.lufs)), "{ceiling}",
                fmt::format("{:.1f}", held.ceiling_dbtp));
}

const session::document::CheckTexts& check_texts() {
    static const session::document::CheckTexts TEXTS{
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
