#include "audio/codecs/media_metadata.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>

#include <strings.h>

namespace codec {
namespace {

constexpr std::size_t max_picture_bytes = 8 * 1024 * 1024;
constexpr std::array<std::uint8_t, 3> jpeg_signature = {0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 0x50, 0x4E, 0x47,
                                                       0x0D, 0x0A, 0x1A, 0x0A};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool is_key(std::string_view key, std::string_view name) {
    return key.size() == name.size() && ::strncasecmp(key.data(), name.data(), key.size()) == 0;
}

}  // namespace

std::optional<Picture> Picture::from_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3 || bytes.size() > max_picture_bytes) {
        return std::nullopt;
    }
    PictureFormat format;
    if (starts_with(bytes, jpeg_signature)) {
        format = PictureFormat::Jpeg;
    } else if (starts_with(bytes, png_signature)) {
        format = PictureFormat::Png;
    } else {
        return std::nullopt;
    }
    return Picture{std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()),
                   format};
}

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

void FileTags::apply(std::string_view key, std::string_view value) {
    for (auto [name, field] : {std::pair{"title", &title}, std::pair{"artist", &artist},
                               std::pair{"album", &album}, std::pair{"comment", &comment}}) {
        if (is_key(key, name)) {
            *field = cut_text(value, max_tag_chars);
        }
    }
}

void PictureChoice::offer(std::span<const std::uint8_t> bytes, bool front_cover) {
    if (chosen_ && !front_cover) {
        return;
    }
    if (auto picture = Picture::from_bytes(bytes)) {
        chosen_ = std::move(picture);
    }
}

void ChapterList::add(double seconds, std::optional<std::string_view> title) {
    if (chapters_.size() >= max_chapters || !(seconds >= 0.0) || std::isinf(seconds)) {
        return;
    }
    chapters_.push_back(
        {seconds, title ? cut_text(*title, max_chapter_name_chars) : std::string()});
}

std::vector<ChapterMark> ChapterList::take() && {
    std::ranges::stable_sort(chapters_, [](const ChapterMark& a, const ChapterMark& b) {
        return std::is_lt(std::strong_order(a.seconds, b.seconds));
    });
    return std::move(chapters_);
}

}  // namespace codec
