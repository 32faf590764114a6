// loudness_bench IN.f32 CHANNELS RATE: the loudness statistics of raw
// interleaved 32-bit float audio with dsp::analyze_loudness. Prints the
// seconds the measurement took (reading excluded), then the integrated
// loudness, the loudness range and the true peak.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/loudness_raw.hpp"
#include "sound/dsp/loudness/loudness.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: loudness_bench IN.f32 CHANNELS RATE\n");
        return 2;
    }
    const auto samples = read_raw_floats(argv[1]);
    const auto buffer =
        audio::AudioBuffer::from_interleaved(static_cast<std::uint32_t>(std::atoi(argv[3])),
                                             static_cast<std::size_t>(std::atoi(argv[2])), samples);
    if (!buffer || buffer->frames() == 0) {
        std::fprintf(stderr, "loudness_bench: no audio in %s\n", argv[1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto stats = dsp::analyze_loudness(*buffer);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!stats || !stats->integrated_lufs || !stats->loudness_range_lu) {
        std::fprintf(stderr, "loudness_bench: nothing measured\n");
        return 1;
    }
    std::printf("%.4f %.2f %.2f %.2f\n", took.count(), *stats->integrated_lufs,
                *stats->loudness_range_lu, stats->true_peak_dbtp);
    return 0;
}
