// spectrogram_bench SECONDS: computes every spectrogram tile of SECONDS of a
// mono 48 kHz tone over noise, three times, and prints the best rate in
// tiles per second.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "sound/dsp/analysis/spectrogram.hpp"

// Builds one noisy tone and one transform, then times three identical passes over the tiles and
// keeps the fastest. Making the input and the transform stays outside the clock, so the rate
// covers little more than the tile calls. It exits with 2 on a wrong argument count and 1 when the
// transform cannot be created.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spectrogram_bench SECONDS\n");
        return 2;
    }
    // Fractions work: 0.5 gives 24000 frames.
    const auto frames = static_cast<std::size_t>(std::atof(argv[1]) * 48000.0);
    std::vector<float> samples(frames);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    // A step of 0.0654 radians a sample at 48 kHz is a tone of about 500 Hz.
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0654f) + noise(random);
    }
    const auto stft = dsp::Stft::create(dsp::SPECTROGRAM_SIZE, dsp::SPECTROGRAM_HOP);
    if (!stft) {
        return 1;
    }
    const std::uint64_t columns = dsp::spectrogram_column_count(frames);
    // Rounds up, so a partly filled last tile counts: one column more than a full tile gives two.
    const std::uint64_t tiles =
        (columns + dsp::SPECTROGRAM_TILE_WIDTH - 1) / dsp::SPECTROGRAM_TILE_WIDTH;
    double best = 1e30;
    std::uint64_t checksum = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t t = 0; t < tiles; ++t) {
            const auto tile = dsp::spectrogram_tile(*stft, samples, 0, t);
            // Reading a byte of each tile, printed at the end, keeps the computed results in use.
            checksum += tile.bytes[tile.bytes.size() / 2];
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("%llu tiles in %.3f s (check %llu)\n", static_cast<unsigned long long>(tiles), best,
                static_cast<unsigned long long>(checksum));
    std::printf("spectrogram: %.1f tiles/s\n", static_cast<double>(tiles) / best);
    return 0;
}
