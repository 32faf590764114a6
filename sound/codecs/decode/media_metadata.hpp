#pragma once
// The rules by which tags, pictures and chapters of a container become the
// metadata of a decoded file, apart from the library that reads them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/codecs/decode/decoded_audio.hpp"

namespace codec {

inline constexpr std::size_t MAX_TAG_CHARS = 4000;

struct FileTags {
    std::string title;
    std::string artist;
    std::string album;
    std::string comment;

    // A title, artist, album or comment tag (any letter case) replaces the
    // one found before; other keys are ignored.
    void apply(std::string_view key, std::string_view value);
};

// Keeps the last front cover in JPEG or PNG, or without one the first JPEG
// or PNG picture.
class PictureChoice {
public:
    void offer(std::span<const std::uint8_t> bytes, bool front_cover);
    std::optional<Picture> take() && { return std::move(chosen_); }

private:
    std::optional<Picture> chosen_;
};

// Collects chapters in container order, then sorts them by time.
class ChapterList {
public:
    // Chapters at negative or infinite times are left out; collecting
    // stops at `MAX_CHAPTERS`, and the chapters past it are counted.
    void add(double seconds, std::optional<std::string_view> title);
    std::uint64_t left_out() const { return left_out_; }
    std::vector<ChapterMark> take() &&;

private:
    std::vector<ChapterMark> chapters_;
    std::uint64_t left_out_ = 0;
};

}  // namespace codec
