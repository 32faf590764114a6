#include "sound/dsp/resample.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <soxr.h>

#include "base/par.hpp"

namespace dsp {
namespace {

struct SoxrDeleter {
    void operator()(soxr_t converter) const { soxr_delete(converter); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

std::expected<Converter, AudioError> make_converter(std::uint32_t source, std::uint32_t target) {
    // The standard high-quality linear-phase recipe, which keeps the phase
    // of everything in the pass band; the library removes its own delay.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    Converter converter(soxr_create(source, target, 1, &error, &io, &quality, &runtime));
    if (error != nullptr) {
        return std::unexpected(AudioError::invalid(error));
    }
    return converter;
}

// Input goes to the converter in pieces: handed all at once, it would copy
// the whole channel into its own queue, growing it step by step.
constexpr std::size_t PIECE_FRAMES = std::size_t{1} << 15;

// Feeds the whole channel, then flushes the converter's tail, writing at
// most output.size() samples.
std::expected<void, AudioError> convert_channel(std::uint32_t source, std::uint32_t target,
                                                const AudioBuffer& buffer, std::size_t channel,
                                                std::vector<float>& output) {
    auto converter = VANTRO_TRY(make_converter(source, target));
    const auto frames = static_cast<std::size_t>(buffer.frames());
    std::vector<float> input(PIECE_FRAMES);
    std::size_t read = 0;
    std::size_t written = 0;
    while (written < output.size()) {
        const bool input_left = read < frames;
        std::size_t used = 0;
        std::size_t made = 0;
        const std::size_t piece = std::min(frames - read, PIECE_FRAMES);
        buffer.read(channel, read, std::span(input.data(), piece));
        const soxr_error_t error =
            soxr_process(converter.get(), input_left ? input.data() : nullptr, piece, &used,
                         output.data() + written, output.size() - written, &made);
        if (error != nullptr) {
            return std::unexpected(AudioError::invalid(error));
        }
        read += used;
        written += made;
        if (!input_left && made == 0) {
            break;
        }
    }
    return {};
}

}  // namespace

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
    if (source_rate == target_rate) {
        return buffer;
    }
    if (buffer.channel_count() == 0 || buffer.frames() == 0) {
        return AudioBuffer::silent(target_rate, buffer.channel_count(), 0);
    }
    if (source_rate == 0) {
        return std::unexpected(AudioError::invalid("sample rate 0"));
    }
    const std::uint64_t length = resampled_length(buffer.frames(), source_rate, target_rate);
    // Zeroed at full length: should the converter ever give fewer frames,
    // the end reads as silence and the length still holds.
    AudioBuffer::Channels output(buffer.channel_count(),
                                 std::vector<float>(static_cast<std::size_t>(length)));
    // Channels are independent; each gets a converter of its own on the pool.
    std::vector<std::optional<AudioError>> failures(buffer.channel_count());
    base::par::for_each(0, buffer.channel_count(), [&](std::size_t c) {
        auto converted = convert_channel(source_rate, target_rate, buffer, c, output[c]);
        if (!converted) {
            failures[c] = converted.error();
        }
    });
    for (auto& failure : failures) {
        if (failure) {
            return std::unexpected(std::move(*failure));
        }
    }
    return AudioBuffer::create(target_rate, std::move(output));
}

}  // namespace dsp
