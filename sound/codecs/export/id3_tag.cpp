/*
 * Builds an ID3v2.3 tag in memory. The helpers append to a byte vector they are handed, and a
 * frame's body is gathered in its own vector first because the header written before it needs the
 * finished size. The whole tag works the same way one level up: the frames are collected, then a
 * ten-byte header carrying their total size goes in front.
 */
#include "sound/codecs/export/id3_tag.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace codec::id3 {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t UTF16 = 1;
constexpr std::uint8_t LATIN1 = 0;
constexpr std::uint8_t FRONT_COVER = 3;
// Two flag bits of the CTOC frame: 2 marks the top-level table, 1 marks its entries as ordered.
constexpr std::uint8_t TOP_LEVEL_ORDERED = 3;
// All ones in a CHAP byte offset tells readers to ignore it and use the times.
constexpr std::uint32_t NO_OFFSET = 0xFFFFFFFF;

void put_be32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void put_text(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The byte order mark FF FE and the text in UTF-16 little-endian.
void put_utf16(Bytes& out, std::string_view text) {
    out.push_back(0xFF);
    out.push_back(0xFE);
    base::utf8::for_each_char(text, [&](char32_t code_point, std::string_view) {
        auto put_unit = [&](std::uint32_t unit) {
            out.push_back(static_cast<std::uint8_t>(unit));
            out.push_back(static_cast<std::uint8_t>(unit >> 8));
        };
        // Code points past 16 bits need a surrogate pair: U+1F600 leaves 0xF600, giving D83D and
        // DE00, stored as 3D D8 00 DE.
        if (code_point >= 0x10000) {
            const std::uint32_t value = code_point - 0x10000;
            put_unit(0xD800 + (value >> 10));
            put_unit(0xDC00 + (value & 0x3FF));
        } else {
            put_unit(code_point);
        }
    });
}

void put_frame(Bytes& out, std::string_view id, const Bytes& data) {
    put_text(out, id);
    // The size leaves out the ten header bytes and is plain big-endian in version 2.3, unlike the
    // synchsafe size of the tag.
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
}

Bytes text_frame_data(std::string_view text) {
    Bytes data = {UTF16};
    put_utf16(data, text);
    return data;
}

void put_text_frame(Bytes& out, std::string_view id, std::string_view text) {
    if (!text.empty()) {
        put_frame(out, id, text_frame_data(text));
    }
}

void put_comment(Bytes& out, std::string_view text) {
    if (text.empty()) {
        return;
    }
    // Encoding, language, then an empty description, which in UTF-16 still has its own byte order
    // mark and a two-byte terminator.
    Bytes data = {UTF16, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0};
    put_utf16(data, text);
    put_frame(out, "COMM", data);
}

void put_picture(Bytes& out, const Picture& picture) {
    // The encoding byte governs only the description, so Latin-1 lets a single zero byte end the
    // empty one.
    Bytes data = {LATIN1};
    put_text(data, picture.format == PictureFormat::Png ? "image/png" : "image/jpeg");
    data.push_back(0);
    data.push_back(FRONT_COVER);
    data.push_back(0);  // empty description
    const auto* image = reinterpret_cast<const std::uint8_t*>(picture.bytes->data());
    data.insert(data.end(), image, image + picture.bytes->size());
    put_frame(out, "APIC", data);
}

// Holds times past 32 bits (about 49.7 days) at the maximum instead of letting them wrap.
std::uint32_t milliseconds(std::uint64_t value) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// CTOC refers to chapters by these ids, so both loops in `put_chapters` must build them from the
// same index.
std::string element_id(std::size_t index) {
    return "ch" + std::to_string(index);
}

void put_chapters(Bytes& out, std::span<const Chapter> chapters) {
    if (chapters.empty()) {
        return;
    }
    // The entry count is a single byte in CTOC, hence the cap.
    const std::size_t count = std::min(chapters.size(), MAX_CHAPTERS);
    Bytes toc = {'t', 'o', 'c', 0, TOP_LEVEL_ORDERED, static_cast<std::uint8_t>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        put_text(toc, element_id(i));
        toc.push_back(0);
    }
    put_frame(out, "CTOC", toc);
    for (std::size_t i = 0; i < count; ++i) {
        const Chapter& chapter = chapters[i];
        // With 300 chapters, ch254 is the last one written and takes the end of chapter 299.
        const std::uint64_t end = i + 1 == count ? chapters.back().end_ms : chapter.end_ms;
        Bytes data;
        put_text(data, element_id(i));
        data.push_back(0);
        put_be32(data, milliseconds(chapter.start_ms));
        put_be32(data, milliseconds(end));
        put_be32(data, NO_OFFSET);
        put_be32(data, NO_OFFSET);
        // The title is a complete frame nested inside the CHAP data.
        put_text_frame(data, "TIT2", chapter.title);
        put_frame(out, "CHAP", data);
    }
}

}  // namespace

std::vector<std::uint8_t> tag(const ExportMeta& meta, std::span<const Chapter> chapters) {
    Bytes frames;
    put_text_frame(frames, "TIT2", meta.title);
    put_text_frame(frames, "TPE1", meta.artist);
    put_text_frame(frames, "TALB", meta.album);
    put_comment(frames, meta.comment);
    if (meta.picture) {
        put_picture(frames, *meta.picture);
    }
    put_chapters(frames, chapters);
    if (frames.empty()) {
        return {};
    }
    const auto size = static_cast<std::uint32_t>(frames.size());
    // Seven bits go in each size byte, keeping the top bit clear: 300 becomes 00 00 02 2C. Bits
    // above the 28th would be lost, so the frames must fit `MAX_FRAMES_SIZE`.
    Bytes out = {'I',
                 'D',
                 '3',
                 3,
                 0,
                 0,
                 static_cast<std::uint8_t>((size >> 21) & 0x7F),
                 static_cast<std::uint8_t>((size >> 14) & 0x7F),
                 static_cast<std::uint8_t>((size >> 7) & 0x7F),
                 static_cast<std::uint8_t>(size & 0x7F)};
    out.insert(out.end(), frames.begin(), frames.end());
    return out;
}

}  // namespace codec::id3
