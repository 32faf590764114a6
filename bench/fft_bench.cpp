// fft_bench: forward and inverse RealFft transforms per second at the
// power-of-two sizes from 512 to 65536, one thread. The inverse rate
// includes copying its input spectrum back in before every transform.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "sound/dsp/fft/real_fft.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Best rate of three runs of about 0.2 s each.
template <typename Transform>
double transforms_per_second(std::size_t size, Transform transform) {
    const std::size_t batch = std::max<std::size_t>(1, (1u << 22) / size);
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        std::size_t done = 0;
        const auto start = Clock::now();
        double elapsed = 0.0;
        while (elapsed < 0.2) {
            for (std::size_t i = 0; i < batch; ++i)
                transform();
            done += batch;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        }
        best = std::max(best, static_cast<double>(done) / elapsed);
    }
    return best;
}

}  // namespace

int main() {
    double at_2048 = 0.0;
    for (std::size_t size = 512; size <= 65536; size *= 2) {
        const auto fft = dsp::RealFft::create(size).value();
        auto time = fft->make_time_buffer();
        auto bins = fft->make_bin_buffer();
        for (std::size_t i = 0; i < size; ++i)
            time[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
        bool ok = true;
        const double forward =
            transforms_per_second(size, [&] { ok = fft->forward(time, bins) && ok; });
        // The inverse overwrites its bins, so each run starts from a copy
        // of one real spectrum; the copy is counted in the time.
        const auto spectrum = bins;
        const double inverse = transforms_per_second(size, [&] {
            std::copy(spectrum.begin(), spectrum.end(), bins.begin());
            ok = fft->inverse(bins, time) && ok;
        });
        if (!ok) {
            std::fprintf(stderr, "fft_bench: a transform refused its buffers\n");
            return 1;
        }
        std::printf("fft %5zu points: forward %.0f/s, inverse %.0f/s\n", size, forward, inverse);
        if (size == 2048)
            at_2048 = forward;
    }
    std::printf("fft: %.0f transforms/s (forward, 2048 points)\n", at_2048);
}
