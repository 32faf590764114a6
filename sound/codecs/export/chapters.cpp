/*
 * Turns markers into a gapless chapter list. Ends are worked out only after filtering, sorting and
 * cutting, because each end is the next surviving marker's start and the last one runs to the
 * sound's end.
 */
#include "sound/codecs/export/chapters.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"

namespace codec {
namespace {

// Multiplying first keeps fractions of a second: 22050 frames at 44100 Hz give 22050000 / 44100 =
// 500 ms. A product that would overflow is held at the maximum; `sample_rate` must not be zero.
std::uint64_t frames_to_ms(std::uint64_t frames, std::uint32_t sample_rate) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t product = frames > kMax / 1000 ? kMax : frames * 1000;
    return product / sample_rate;
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Dropped control characters do not count towards the limit, which is in characters, not bytes.
std::string chapter_title(std::string_view name) {
    std::string title;
    std::size_t kept = 0;
    base::utf8::for_each_char(name, [&](char32_t c, std::string_view bytes) {
        if (kept < MAX_CHAPTER_NAME_CHARS && !is_control(c)) {
            title += bytes;
            ++kept;
        }
    });
    return title;
}

}  // namespace

std::vector<Chapter> chapters_from_markers(std::span<const Marker> markers,
                                           std::uint32_t sample_rate, std::uint64_t total_frames) {
    if (sample_rate == 0) {
        return {};
    }
    std::vector<const Marker*> kept;
    for (const auto& marker : markers) {
        if (marker.start < total_frames) {
            kept.push_back(&marker);
        }
    }
    // `unique` keeps the first of equals, so only a stable sort lets the earlier-listed marker
    // win.
    std::ranges::stable_sort(kept, {}, &Marker::start);
    const auto repeats = std::ranges::unique(kept, {}, &Marker::start);
    kept.erase(repeats.begin(), repeats.end());
    kept.resize(std::min(kept.size(), MAX_CHAPTERS));

    std::vector<Chapter> chapters;
    chapters.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::uint64_t end = i + 1 < kept.size() ? kept[i + 1]->start : total_frames;
        chapters.push_back({chapter_title(kept[i]->name), frames_to_ms(kept[i]->start, sample_rate),
                            frames_to_ms(end, sample_rate)});
    }
    return chapters;
}

}  // namespace codec
