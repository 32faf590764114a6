// denoise_bench IN.f32 CHANNELS RATE NOISE_SECONDS: learns a noise profile
// from the first NOISE_SECONDS of raw interleaved 32-bit float audio and
// reduces the noise of all of it with the "Reduce noise" step at its
// defaults. Prints the seconds learning and reduction took (reading
// excluded), then how far the noise-only stretch after its first second
// was lowered, in dB.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/loudness_raw.hpp"
#include "sound/dsp/repair/noise_reduction.hpp"
#include "sound/dsp/steps/process_step.hpp"

namespace {

double rms(const audio::AudioBuffer& buffer, std::uint64_t from, std::uint64_t to) {
    double sum = 0.0;
    for (const auto& channel : buffer.channels()) {
        for (std::uint64_t i = from; i < to; ++i) {
            sum += static_cast<double>(channel[i]) * channel[i];
        }
    }
    return std::sqrt(sum / static_cast<double>((to - from) * buffer.channel_count()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: denoise_bench IN.f32 CHANNELS RATE NOISE_SECONDS\n");
        return 2;
    }
    const auto rate = static_cast<std::uint32_t>(std::atoi(argv[3]));
    const auto noise_frames = static_cast<std::uint64_t>(std::atof(argv[4]) * rate);
    auto buffer = audio::AudioBuffer::from_interleaved(
        rate, static_cast<std::size_t>(std::atoi(argv[2])), read_raw_floats(argv[1]));
    if (!buffer || buffer->frames() < noise_frames || noise_frames <= rate) {
        std::fprintf(stderr, "denoise_bench: not enough audio in %s\n", argv[1]);
        return 1;
    }
    const double before = rms(*buffer, rate, noise_frames);

    const auto start = std::chrono::steady_clock::now();
    auto profile = dsp::learn_noise_profile(buffer->slice(0, noise_frames));
    if (!profile) {
        std::fprintf(stderr, "denoise_bench: %s\n", profile.error().fmt().c_str());
        return 1;
    }
    const auto shared = std::make_shared<const dsp::NoiseProfile>(std::move(*profile));
    const auto reduced = dsp::apply_step(*buffer, dsp::step::ReduceNoise{}, shared);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!reduced) {
        std::fprintf(stderr, "denoise_bench: %s\n", reduced.error().fmt().c_str());
        return 1;
    }
    std::printf("%.4f %.2f\n", took.count(),
                20.0 * std::log10(before / rms(*buffer, rate, noise_frames)));
    return 0;
}
