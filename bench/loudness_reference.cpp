// loudness_reference IN.f32 CHANNELS RATE: what a plain libebur128 program
// measures of raw interleaved 32-bit float audio (integrated loudness,
// loudness range and true peak with one meter for all channels), printed
// like loudness_bench.
#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/loudness_raw.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: loudness_reference IN.f32 CHANNELS RATE\n");
        return 2;
    }
    const auto samples = read_raw_floats(argv[1]);
    const auto channels = static_cast<unsigned>(std::atoi(argv[2]));
    const auto rate = static_cast<unsigned long>(std::atol(argv[3]));
    // The clock starts after the file is read and before the meter is created, so setup, measuring
    // and teardown all count towards the printed time.
    const auto start = std::chrono::steady_clock::now();
    ebur128_state* meter = ebur128_init(
        channels, rate,
        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
    // Testing for zero channels here keeps the division below defined.
    if (meter == nullptr || channels == 0) {
        std::fprintf(stderr, "loudness_reference: the meter refused the audio\n");
        return 1;
    }
    // Integer division drops an incomplete last frame: 7 samples in 2 channels give 3 frames.
    const std::size_t frames = samples.size() / channels;
    const std::size_t chunk = rate / 10;
    // Feeds a tenth of a second at a time, with the last piece cut to what remains: 10,000 frames
    // at 48,000 Hz go in as 4,800, 4,800 and 400.
    for (std::size_t at = 0; at < frames; at += chunk) {
        ebur128_add_frames_float(meter, samples.data() + at * channels,
                                 std::min(chunk, frames - at));
    }
    double integrated = 0.0;
    double range = 0.0;
    double peak = 0.0;
    ebur128_loudness_global(meter, &integrated);
    ebur128_loudness_range(meter, &range);
    // True peak is kept per channel as linear amplitude, so the loudest channel decides the
    // result.
    for (unsigned c = 0; c < channels; ++c) {
        double channel_peak = 0.0;
        ebur128_true_peak(meter, c, &channel_peak);
        peak = std::max(peak, channel_peak);
    }
    // The meter's state ends here, so all results are read out before it.
    ebur128_destroy(&meter);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Converts the linear peak to decibels: 0.5 prints as -6.02, and digital silence as minus
    // infinity.
    std::printf("%.4f %.2f %.2f %.2f\n", took.count(), integrated, range, 20.0 * std::log10(peak));
    return 0;
}
