/*
 * Turns tags, chapters and a cover picture into the byte layouts of FLAC and Opus metadata.
 * `opus_tags` runs the whole path: `comment_list` gathers KEY=value strings, taking the picture
 * and chapters from `extra_comments`, and `comment_header_body` serializes them behind the vendor
 * text. A picture passes through `picture_block` and then `base64` to become one of those strings.
 * Comment lengths are little-endian while the picture block's are big-endian, hence the two
 * integer writers.
 */
#include "sound/codecs/export/vorbis_comments.hpp"

#include <fmt/format.h>

namespace codec {
namespace {

void push_u32_be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void push_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void push_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// h:mm:ss.mmm with at least two digits of hours.
std::string chapter_time(std::uint64_t ms) {
    // 3723004 ms gives 01:02:03.004; the hours are not wrapped, so they may grow past two digits.
    return fmt::format("{:02}:{:02}:{:02}.{:03}", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                       ms % 1000);
}

std::string_view mime_type(PictureFormat kind) {
    return kind == PictureFormat::Png ? "image/png" : "image/jpeg";
}

}  // namespace

std::vector<std::string> extra_comments(const Picture* picture, std::span<const Chapter> chapters) {
    std::vector<std::string> comments;
    if (picture != nullptr) {
        // A picture that is given must also have its `bytes` set, as they are dereferenced here.
        const auto block = picture_block(*picture->bytes, picture->format);
        comments.push_back("METADATA_BLOCK_PICTURE=" + base64(block));
    }
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Numbers start at 1 and are padded to three digits, so the first chapter yields
        // CHAPTER001 and, when titled, CHAPTER001NAME.
        const auto number = fmt::format("CHAPTER{:03}", i + 1);
        comments.push_back(fmt::format("{}={}", number, chapter_time(chapters[i].start_ms)));
        if (!chapters[i].title.empty()) {
            comments.push_back(fmt::format("{}NAME={}", number, chapters[i].title));
        }
    }
    return comments;
}

std::vector<std::string> comment_list(const ExportMeta& meta, std::span<const Chapter> chapters,
                                      const Picture* picture) {
    std::vector<std::string> comments;
    // Pointers into `meta` spare copies of the texts; the array order is the order of the
    // comments.
    const std::pair<std::string_view, const std::string*> tags[] = {
        {"TITLE", &meta.title},
        {"ARTIST", &meta.artist},
        {"ALBUM", &meta.album},
        {"COMMENT", &meta.comment},
    };
    for (const auto& [key, value] : tags) {
        if (!value->empty()) {
            comments.push_back(fmt::format("{}={}", key, *value));
        }
    }
    auto extra = extra_comments(picture, chapters);
    // The strings are moved because the base64 picture among them can be large.
    comments.insert(comments.end(), std::make_move_iterator(extra.begin()),
                    std::make_move_iterator(extra.end()));
    return comments;
}

std::vector<std::uint8_t> comment_header_body(std::span<const std::string> comments) {
    std::vector<std::uint8_t> body;
    push_u32_le(body, static_cast<std::uint32_t>(COMMENT_VENDOR.size()));
    push_text(body, COMMENT_VENDOR);
    push_u32_le(body, static_cast<std::uint32_t>(comments.size()));
    for (const auto& comment : comments) {
        push_u32_le(body, static_cast<std::uint32_t>(comment.size()));
        push_text(body, comment);
    }
    return body;
}

std::vector<std::uint8_t> picture_block(std::span<const std::byte> image, PictureFormat kind) {
    constexpr std::uint32_t kFrontCover = 3;
    const auto mime = mime_type(kind);
    std::vector<std::uint8_t> body;
    // 32 covers the eight 4-byte fields: type, MIME length, the five zeros and the image length.
    body.reserve(32 + mime.size() + image.size());
    push_u32_be(body, kFrontCover);
    push_u32_be(body, static_cast<std::uint32_t>(mime.size()));
    push_text(body, mime);
    for (int field = 0; field < 5; ++field) {
        push_u32_be(body, 0);  // description length, width, height, depth, colours
    }
    push_u32_be(body, static_cast<std::uint32_t>(image.size()));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
    body.insert(body.end(), bytes, bytes + image.size());
    return body;
}

std::vector<std::uint8_t> opus_tags(const ExportMeta& meta, std::span<const Chapter> chapters) {
    // `get` yields null when there is no picture, and then no picture comment is made.
    const auto comments = comment_list(meta, chapters, meta.picture.get());
    std::vector<std::uint8_t> packet = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
    const auto body = comment_header_body(comments);
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each started group of 3 bytes takes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            text.push_back(ALPHABET[(group >> shift) & 63]);
        }
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes are left over, and the missing low bits count as zero. The byte 0x4D alone
    // gives the indices 19 and 16, so "TQ=="; 0x4D 0x61 gives "TWE=".
    if (rest > 0) {
        const std::uint32_t group =
            (bytes[i] << 16) | (rest == 2 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0);
        text.push_back(ALPHABET[(group >> 18) & 63]);
        text.push_back(ALPHABET[(group >> 12) & 63]);
        text.push_back(rest == 2 ? ALPHABET[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

}  // namespace codec
