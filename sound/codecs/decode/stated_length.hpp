#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "sound/buffer/audio_error.hpp"
#include "sound/document/validate.hpp"

extern "C" {
#include <libavformat/avformat.h>
}

// The length a container states for its audio, which both decoders take as
// a hint only: never more than the file's bytes can hold, so that a lying
// header neither refuses a short file nor takes memory for audio that is
// not there.
namespace codec {

using audio::AudioError;
using session::DecodeLimits;

// The channel count the track's description gives, none without one.
std::optional<std::uint64_t> described_channels(const AVChannelLayout& layout);

// The frame count the container states in its headers; estimates made from
// the bit rate are no statement.
std::optional<std::uint64_t> declared_frames(const AVFormatContext& context, const AVStream& track);

struct StatedLength {
    std::uint64_t frames = 0;
    // The header states more than the bytes can hold: it lies, and the
    // length is no reason to refuse the file.
    bool cut = false;
};

std::optional<StatedLength> believable_frames(const AVFormatContext& context, const AVStream& track,
                                              std::optional<std::uint64_t> file_bytes);

// A believable stated length over the memory limit refuses the file before
// it is decoded; one that was cut decodes what is there, and the limit then
// holds for what is really decoded.
std::expected<void, AudioError> check_declared_format(const AVStream& track,
                                                      std::optional<StatedLength> stated,
                                                      const DecodeLimits& limits);

// The room to make for the audio: the stated length, or in place of one
// that was cut, what the bytes hold at the bit rate the track states (no
// room without one), never past the memory limit.
std::uint64_t frames_to_reserve(const AVStream& track, const StatedLength& stated,
                                std::optional<std::uint64_t> file_bytes,
                                const DecodeLimits& limits);

// Logs a stated length that the decoding did not reach: a lying header or
// a file cut short.
void log_short_length(const AVFormatContext& context, const AVStream& track, std::uint64_t decoded);

}  // namespace codec
