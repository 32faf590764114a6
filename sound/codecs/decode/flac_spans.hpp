#pragma once
// A long native FLAC file decoded in independent spans on the pool. Each
// span after the first begins at a frame whose header and whole frame pass
// their CRCs; each is decoded on its own, and what it decoded, its damaged
// frames among it, is handed to the file's decode state span by span in
// file order, so the result, the damage counted and the failures are the
// one-pass decoding's. Where the frames' numbers lay the spans end to end
// within the room the stated length makes, each span decodes straight into
// its place in the output, and one that does not fill it exactly has its
// samples moved on hand-over. The spans share the decode's sample limit, and
// each byte of the file is decoded once, damaged or not.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "sound/codecs/decode/byte_source.hpp"
#include "sound/codecs/decode/packet_decoding.hpp"

namespace codec {

// Where a native FLAC file's frames begin, and its stream description.
struct FlacLayout {
    std::uint64_t frames_start = 0;
    // The 34 bytes of the STREAMINFO block.
    std::vector<std::uint8_t> stream_info;
};

// The layout of a source that begins with "fLaC" and a STREAMINFO block;
// none for anything else.
std::expected<std::optional<FlacLayout>, AudioError> read_flac_layout(ByteSource& source);

// The first place at or after `from` in `bytes` where a frame begins whose
// header and body pass their CRCs and whose first two bytes are `sync` (the
// stream's blocking strategy); none without one, and none where candidates
// whose frames did not check out used up the search's steps (a few times the
// window's length), since a span start that is not found only costs speed.
std::optional<std::size_t> verified_frame_start(std::span<const std::uint8_t> bytes,
                                                std::size_t from, std::uint16_t sync);

// Decodes the source's audio into `state` in spans; none where the file is
// too short to split or no frame boundary was found, and the caller decodes
// it in one pass.
std::optional<std::expected<void, AudioError>> decode_flac_spans(ByteSource& source,
                                                                 DecodeState& state);

}  // namespace codec
