/*
 * Bundles the numeric bounds for decoding into one plain struct with a ready-made set, STANDARD.
 * check_format applies the channel and sample rate bounds and reports the first one broken as an
 * AudioError.
 */
#pragma once
// Stand-in for the decoding limits of the session model until that module
// and the audio core share one error type; removed then.

#include <cstdint>
#include <expected>

#include <fmt/format.h>

#include "audio/audio_error.hpp"

namespace session {

struct DecodeLimits {
    std::uint64_t max_channels;
    std::uint64_t max_samples;
    std::uint64_t max_packets;
    std::uint64_t max_tag_bytes;
    std::uint64_t max_chapters;
    std::uint64_t max_metadata_bytes;
    std::uint32_t min_sample_rate;
    std::uint32_t max_sample_rate;
    std::uint32_t max_damaged_run;
    std::uint32_t max_damaged_total;
    std::uint32_t max_cue_points;

    // Only declared here, because the struct is still incomplete inside its own body; the inline
    // definition below supplies the values.
    static const DecodeLimits STANDARD;

    // Both ends of a range are accepted: with STANDARD, 32 channels at 768000 Hz pass, while 33
    // channels or 999 Hz give a limit error.
    std::expected<void, audio::AudioError> check_format(std::uint32_t sample_rate,
                                                        std::uint64_t channels) const {
        // Zero channels counts as damage rather than a limit, so it is tested on its own before
        // the upper bound.
        if (channels == 0) {
            return std::unexpected(audio::AudioError::damaged("no channels"));
        }
        if (channels > max_channels) {
            return std::unexpected(audio::AudioError::limit(fmt::format("{} channels", channels)));
        }
        if (sample_rate < min_sample_rate || sample_rate > max_sample_rate) {
            return std::unexpected(
                audio::AudioError::limit(fmt::format("sample rate {} Hz", sample_rate)));
        }
        return {};
    }
};

inline constexpr DecodeLimits DecodeLimits::STANDARD{
    .max_channels = 32,
    .max_samples = 1500000000,
    .max_packets = 200000000,
    .max_tag_bytes = 16777216,
    .max_chapters = 20000,
    .max_metadata_bytes = 536870912,
    .min_sample_rate = 1000,
    .max_sample_rate = 768000,
    .max_damaged_run = 64,
    .max_damaged_total = 4096,
    .max_cue_points = 100000,
};

}  // namespace session
