/*
 * Weighs the length a container states against what the file's bytes could hold, and derives from
 * it whether to refuse the file and how much room to make. declared_frames turns the track's
 * duration into frames, and believable_frames caps that at the result of frames_bytes_can_hold and
 * marks it as cut. The capped value then goes to check_declared_format and frames_to_reserve,
 * which both treat a cut length more cautiously than an honest one. After decoding,
 * log_short_length compares the uncapped statement with what came out.
 */
#include "sound/codecs/decode/stated_length.hpp"

#include "base/log.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "sound/codecs/decode/packet_decoding.hpp"

namespace codec {
namespace {

constexpr std::string_view LOG_TARGET = "codec::decode";

// The most frames any codec packs into one byte of a file: a FLAC frame of
// silence holds 65535 frames in some 20 bytes.
constexpr std::uint64_t MOST_FRAMES_PER_BYTE = 4096;

// Codecs whose every frame is at least as long as its bit rate says, with
// the lowest bit rate their frame headers can state.
struct LowestBitRate {
    AVCodecID codec;
    std::uint64_t bits_per_second;
};
constexpr std::array<LowestBitRate, 3> LOWEST_BIT_RATES = {{
    {AV_CODEC_ID_MP3, 8000},
    {AV_CODEC_ID_MP2, 8000},
    {AV_CODEC_ID_MP1, 32000},
}};

// The most frames one byte of the track's codec can hold.
std::uint64_t most_frames_per_byte(const AVCodecParameters& parameters) {
    const auto lowest =
        std::ranges::find(LOWEST_BIT_RATES, parameters.codec_id, &LowestBitRate::codec);
    if (lowest == LOWEST_BIT_RATES.end() || parameters.sample_rate <= 0) {
        // Without a known lowest rate the general bound applies; the FLAC case above, 65535 / 20
        // or about 3277 frames a byte, stays below it.
        return MOST_FRAMES_PER_BYTE;
    }
    const auto rate = static_cast<std::uint64_t>(parameters.sample_rate);
    // Rounded up, because rounding down could cut an honest length: 44100 Hz at 8000 bits per
    // second is 44.1 frames a byte, so 45. The result is at least 1, which the division in
    // frames_bytes_can_hold relies on.
    return (rate * 8 + lowest->bits_per_second - 1) / lowest->bits_per_second;
}

// The most frames the file's bytes can hold: exact for codecs of a fixed
// sample size, for the others what the codec packs into them at its most
// compact.
std::uint64_t frames_bytes_can_hold(const AVCodecParameters& parameters, std::uint64_t bytes,
                                    std::uint64_t channels) {
    const int bits = av_get_bits_per_sample(parameters.codec_id);
    if (bits > 0 && channels > 0) {
        // 4000 bytes of 16-bit stereo give 32000 / 32 = 1000 frames. Header bytes are counted as
        // sound, so the bound errs on the generous side.
        return bytes * 8 / (static_cast<std::uint64_t>(bits) * channels);
    }
    const std::uint64_t per_byte = most_frames_per_byte(parameters);
    return bytes > std::numeric_limits<std::uint64_t>::max() / per_byte
               ? std::numeric_limits<std::uint64_t>::max()
               : bytes * per_byte;
}

}  // namespace

std::optional<std::uint64_t> described_channels(const AVChannelLayout& layout) {
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
        // One bit stands for one speaker: the stereo mask 0x3 gives 2. An empty mask gives 0, not
        // none.
        return static_cast<std::uint64_t>(std::popcount(layout.u.mask));
    }
    if (layout.nb_channels > 0) {
        return static_cast<std::uint64_t>(layout.nb_channels);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> declared_frames(const AVFormatContext& context,
                                             const AVStream& track) {
    if (track.duration <= 0 || track.duration == AV_NOPTS_VALUE ||
        track.codecpar->sample_rate <= 0 ||
        context.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        // A duration guessed from the bit rate would pass off an estimate as the header's word.
        return std::nullopt;
    }
    // A duration of 10000 in units of 1/1000 s at 48000 Hz becomes 480000 frames.
    const auto frames =
        av_rescale_q(track.duration, track.time_base, AVRational{1, track.codecpar->sample_rate});
    if (frames < 0) {
        // The duration was positive, so a negative result means the rescaling overflowed; the
        // largest value lets the cap in believable_frames deal with it.
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(frames);
}

std::optional<StatedLength> believable_frames(const AVFormatContext& context, const AVStream& track,
                                              std::optional<std::uint64_t> file_bytes) {
    const auto declared = declared_frames(context, track);
    if (!declared) {
        return std::nullopt;
    }
    const auto channels = described_channels(track.codecpar->ch_layout);
    if (!file_bytes || !channels) {
        // With nothing to measure against, the statement stands and is not marked as cut.
        return StatedLength{*declared};
    }
    const std::uint64_t most = frames_bytes_can_hold(*track.codecpar, *file_bytes, *channels);
    return StatedLength{std::min(*declared, most), *declared > most};
}

std::expected<void, AudioError> check_declared_format(const AVStream& track,
                                                      std::optional<StatedLength> stated,
                                                      const DecodeLimits& limits) {
    const auto channels = described_channels(track.codecpar->ch_layout);
    const int rate = track.codecpar->sample_rate;
    if (!channels || rate <= 0) {
        return {};
    }
    if (auto format = limits.check_format(static_cast<std::uint32_t>(rate), *channels); !format) {
        return format;
    }
    // Dividing the limit avoids an overflow in frames times channels. With a limit of 100 samples
    // and 3 channels, 33 frames pass and 34 are refused.
    if (stated && !stated->cut && stated->frames > limits.max_samples / *channels) {
        return std::unexpected(too_much_audio());
    }
    return {};
}

std::uint64_t frames_to_reserve(const AVStream& track, const StatedLength& stated,
                                std::optional<std::uint64_t> file_bytes,
                                const DecodeLimits& limits) {
    const std::uint64_t channels = described_channels(track.codecpar->ch_layout).value_or(1);
    const std::uint64_t most = limits.max_samples / std::max<std::uint64_t>(channels, 1);
    if (!stated.cut) {
        return std::min(stated.frames, most);
    }
    const auto bit_rate = static_cast<double>(track.codecpar->bit_rate);
    if (!file_bytes || !(bit_rate > 0.0) || track.codecpar->sample_rate <= 0) {
        // Room is a matter of speed here, so without a usable bit rate none is asked for.
        return 0;
    }
    // 16000 bytes at 128000 bits per second are one second, so 44100 frames at 44100 Hz.
    const double frames =
        static_cast<double>(*file_bytes) * 8.0 * track.codecpar->sample_rate / bit_rate;
    // The minimum is taken before the conversion, since converting a double too large for the
    // integer type is undefined.
    return static_cast<std::uint64_t>(
        std::min({frames, static_cast<double>(stated.frames), static_cast<double>(most)}));
}

void log_short_length(const AVFormatContext& context, const AVStream& track,
                      std::uint64_t decoded) {
    const auto declared = declared_frames(context, track);
    if (declared && *declared > decoded) {
        base::log::info(LOG_TARGET, "the file states {} frames and holds {}", *declared, decoded);
    }
}

}  // namespace codec
