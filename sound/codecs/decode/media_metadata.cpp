/*
 * Reduces what a container says about itself to bounded metadata. Tags and chapter titles are cut
 * to a number of characters, a picture is copied only once its format is recognised, and chapters
 * are filtered on entry. `FileTags` can be read at any time, while `PictureChoice` and
 * `ChapterList` are emptied by their `take()`, so `take()` comes last.
 */
#include "sound/codecs/decode/media_metadata.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <memory>

#include <strings.h>

#include "base/utf8.hpp"

namespace codec {
namespace {

bool is_key(std::string_view key, std::string_view name) {
    return key.size() == name.size() && ::strncasecmp(key.data(), name.data(), key.size()) == 0;
}

}  // namespace

void FileTags::apply(std::string_view key, std::string_view value) {
    for (auto [name, field] : {std::pair{"title", &title}, std::pair{"artist", &artist},
                               std::pair{"album", &album}, std::pair{"comment", &comment}}) {
        if (is_key(key, name)) {
            *field = std::string(base::utf8::first_chars(value, MAX_TAG_CHARS));
        }
    }
}

void PictureChoice::offer(std::span<const std::uint8_t> bytes, bool front_cover) {
    // Without a front cover the first usable picture stays. A front cover in an unrecognised
    // format falls through to the format check and leaves the earlier choice in place.
    if (chosen_ && !front_cover) {
        return;
    }
    const auto encoded = std::as_bytes(bytes);
    // Checked before copying, so that no large or foreign image is copied.
    if (const auto format = session::document::picture_format(encoded)) {
        chosen_ =
            Picture{std::make_shared<const std::vector<std::byte>>(encoded.begin(), encoded.end()),
                    *format};
    }
}

void ChapterList::add(double seconds, std::optional<std::string_view> title) {
    // Written as a negation so that NaN, which fails every comparison, is left out too.
    if (!(seconds >= 0.0) || std::isinf(seconds)) {
        return;
    }
    if (chapters_.size() >= MAX_CHAPTERS) {
        ++left_out_;
        return;
    }
    chapters_.push_back(
        {seconds, title ? std::string(base::utf8::first_chars(*title, MAX_CHAPTER_NAME_CHARS))
                        : std::string()});
}

std::vector<ChapterMark> ChapterList::take() && {
    // Chapters at equal times keep their container order.
    std::ranges::stable_sort(chapters_, [](const ChapterMark& a, const ChapterMark& b) {
        return std::is_lt(std::strong_order(a.seconds, b.seconds));
    });
    return std::move(chapters_);
}

}  // namespace codec
