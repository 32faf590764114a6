#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/codecs/export/export_meta.hpp"

// The metadata that FLAC and Opus files carry alike: the tags and chapters as
// comments of the form KEY=value, and the cover picture as a picture block.
namespace codec {

// Written in front of the comments of every FLAC and Opus file.
inline constexpr std::string_view COMMENT_VENDOR = "audio-core";

// The comments that follow the tags: the picture as a base64 comment (only
// when one is given; Opus files carry it so), then each chapter's start and,
// when it has one, its title.
std::vector<std::string> extra_comments(const Picture* picture, std::span<const Chapter> chapters);

// TITLE, ARTIST, ALBUM and COMMENT for the texts that are not empty, then
// `extra_comments`. Values are copied as they are, "=" and line breaks too.
std::vector<std::string> comment_list(const ExportMeta& meta, std::span<const Chapter> chapters,
                                      const Picture* picture);

// The vendor, the count and each comment, lengths 32-bit little-endian, no
// framing bit: FLAC's VORBIS_COMMENT block body and the OpusTags packet after
// its magic.
std::vector<std::uint8_t> comment_header_body(std::span<const std::string> comments);

// The front-cover picture block (FLAC's PICTURE body, and what the Opus
// picture comment encodes): type 3, the MIME type, no description, no sizes,
// then the image bytes as stored.
std::vector<std::uint8_t> picture_block(std::span<const std::byte> image, PictureFormat kind);

// The whole OpusTags packet: its magic and the comment header body of the
// tags, the picture and the chapters.
std::vector<std::uint8_t> opus_tags(const ExportMeta& meta, std::span<const Chapter> chapters);

// Standard base64 (RFC 4648) with "=" padding and no line breaks.
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace codec
