/*
 * Changes the sample rate of planar float audio through the soxr library. The public entry point
 * answers the cases that need no conversion itself. Otherwise it works out the output length,
 * builds a converter for that one call and has it fill a buffer already sized to that length.
 * Errors from soxr come back as AudioError values, and a unique_ptr releases the converter on
 * every path.
 */
#include "audio/dsp/resample.hpp"

#include <memory>
#include <type_traits>
#include <vector>

#include <soxr.h>

namespace dsp {
namespace {

struct SoxrDeleter {
    void operator()(soxr_t converter) const { soxr_delete(converter); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

std::expected<Converter, AudioError> make_converter(std::uint32_t source, std::uint32_t target,
                                                    std::size_t channels) {
    // Planar float in and out; the standard high-quality linear-phase
    // recipe, which keeps the phase of everything in the pass band.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // The argument is the thread count, so soxr spreads the work over no further threads.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    Converter converter(soxr_create(source, target, static_cast<unsigned>(channels), &error, &io,
                                    &quality, &runtime));
    if (error != nullptr) {
        return std::unexpected(AudioError::invalid(error));
    }
    return converter;
}

// Feeds the whole input, then flushes the converter's tail, writing at
// most `length` frames per channel into `output`.
std::expected<void, AudioError> convert(soxr_t converter, const AudioBuffer::Channels& input,
                                        AudioBuffer::Channels& output, std::uint64_t length) {
    // The first channel's length stands for all of them, so there must be at least one channel and
    // all must be equally long.
    const std::size_t frames = input.front().size();
    std::vector<const float*> in(input.size());
    std::vector<float*> out(output.size());
    std::size_t read = 0;
    std::uint64_t written = 0;
    while (written < length) {
        for (std::size_t c = 0; c < input.size(); ++c) {
            in[c] = input[c].data() + read;
            out[c] = output[c].data() + written;
        }
        // A null input pointer tells soxr that the input has ended, which makes it hand out the
        // frames its filter still holds.
        const bool input_left = read < frames;
        std::size_t used = 0;
        std::size_t made = 0;
        const soxr_error_t error =
            soxr_process(converter, input_left ? in.data() : nullptr, frames - read, &used,
                         out.data(), static_cast<std::size_t>(length - written), &made);
        if (error != nullptr) {
            return std::unexpected(AudioError::invalid(error));
        }
        read += used;
        written += made;
        // While input is left, a round that makes nothing is normal because the filter is still
        // filling. Once the input is used up it means the tail is drained, and going on would loop
        // for ever.
        if (!input_left && made == 0) {
            break;
        }
    }
    return {};
}

}  // namespace

// Rounds the scaled length up so that a partial last frame gets a place: 1000 frames from 44100 to
// 48000 give 1088 and a remainder, hence 1089. `source_rate` must not be 0.
std::uint64_t resampled_length(std::uint64_t frames, std::uint32_t source_rate,
                               std::uint32_t target_rate) {
    const std::uint64_t product = frames * target_rate;
    return product / source_rate + (product % source_rate != 0 ? 1 : 0);
}

std::expected<AudioBuffer, AudioError> resample(const AudioBuffer& buffer,
                                                std::uint32_t target_rate) {
    if (target_rate == 0) {
        return std::unexpected(AudioError::invalid("sample rate 0"));
    }
    const std::uint32_t source_rate = buffer.sample_rate();
    // The samples go through unchanged under the new rate. This test precedes the one for a zero
    // source rate, so an empty buffer with rate 0 is not refused there.
    if (buffer.channel_count() == 0 || buffer.frames() == 0 || source_rate == target_rate) {
        return AudioBuffer::create(target_rate, buffer.channels());
    }
    if (source_rate == 0) {
        return std::unexpected(AudioError::invalid("sample rate 0"));
    }
    const std::uint64_t length = resampled_length(buffer.frames(), source_rate, target_rate);
    auto converter = make_converter(source_rate, target_rate, buffer.channel_count());
    if (!converter) {
        return std::unexpected(converter.error());
    }
    // Zeroed at full length: should the converter ever give fewer frames,
    // the end reads as silence and the length still holds.
    AudioBuffer::Channels output(buffer.channel_count(),
                                 std::vector<float>(static_cast<std::size_t>(length)));
    if (auto converted = convert(converter->get(), buffer.channels(), output, length);
        !converted) {
        return std::unexpected(converted.error());
    }
    return AudioBuffer::create(target_rate, std::move(output));
}

}  // namespace dsp
