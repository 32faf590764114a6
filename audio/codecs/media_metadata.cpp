/*
 * Collects tags, a cover picture and chapters one item at a time, in whatever order they arrive.
 * Text is shortened by cut_text on the way in. Items that do not qualify are dropped silently, so
 * callers get no error from here.
 */
#include "audio/codecs/media_metadata.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <memory>

#include <strings.h>

namespace codec {
namespace {

// The sizes are compared first, since strncasecmp over key.size() bytes alone would accept a mere
// prefix such as "tit".
bool is_key(std::string_view key, std::string_view name) {
    return key.size() == name.size() && ::strncasecmp(key.data(), name.data(), key.size()) == 0;
}

}  // namespace

// Counts characters by their first bytes and cuts just before the one that exceeds the limit, so
// no character is split: "aéb" with a limit of 2 gives "aé".
std::string cut_text(std::string_view text, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_char && chars++ == max_chars) {
            return std::string(text.substr(0, i));
        }
    }
    return std::string(text);
}

// Unknown keys are ignored, and a repeated key overwrites the earlier value.
void FileTags::apply(std::string_view key, std::string_view value) {
    for (auto [name, field] : {std::pair{"title", &title}, std::pair{"artist", &artist},
                               std::pair{"album", &album}, std::pair{"comment", &comment}}) {
        if (is_key(key, name)) {
            *field = cut_text(value, max_tag_chars);
        }
    }
}

// The first recognized picture is held until a front cover arrives; a later front cover replaces
// an earlier one. Bytes of an unrecognized format leave the choice as it was.
void PictureChoice::offer(std::span<const std::uint8_t> bytes, bool front_cover) {
    if (chosen_ && !front_cover) {
        return;
    }
    const auto encoded = std::as_bytes(bytes);
    // Checked before copying, so that no large or foreign image is copied.
    if (const auto format = document::picture_format(encoded)) {
        chosen_ =
            Picture{std::make_shared<const std::vector<std::byte>>(encoded.begin(), encoded.end()),
                    *format};
    }
}

void ChapterList::add(double seconds, std::optional<std::string_view> title) {
    // Written as !(seconds >= 0.0) so that NaN is refused along with negatives.
    if (chapters_.size() >= max_chapters || !(seconds >= 0.0) || std::isinf(seconds)) {
        return;
    }
    chapters_.push_back(
        {seconds, title ? cut_text(*title, max_chapter_name_chars) : std::string()});
}

std::vector<ChapterMark> ChapterList::take() && {
    // Stable, so chapters with equal times keep the order in which they were added.
    std::ranges::stable_sort(chapters_, [](const ChapterMark& a, const ChapterMark& b) {
        return std::is_lt(std::strong_order(a.seconds, b.seconds));
    });
    return std::move(chapters_);
}

}  // namespace codec
