// spectrogram_view_bench RUNS: the spectrum image of a 1920×350 view
// rebuilt from tiles already present, at three zooms (one hop per pixel, a
// quarter hop, eight hops), each run a new scroll so the key changes and
// the whole image is made again, handed over as an fw::Image. Prints the
// median of each zoom and, last, "spectrogram-view: A ms" (the slowest
// median).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/editor/view/spectrogram/spectrogram.hpp"

namespace {

namespace sg = sound_app::editor::view::spectrogram;
using Clock = std::chrono::steady_clock;

constexpr float WIDTH = 1920;
constexpr float HEIGHT = 350;

double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
}

dsp::SpectrogramTile noise_tile(std::uint64_t tile, std::mt19937& random) {
    std::uniform_int_distribution<int> level(0, 255);
    dsp::SpectrogramTile t{.channel = 0,
                           .tile = tile,
                           .bytes = std::vector<std::uint8_t>(sg::TILE_BYTES),
                           .first_column = tile * sg::HOPS_PER_TILE,
                           .columns = sg::HOPS_PER_TILE,
                           .rows = sg::BINS};
    for (std::uint8_t& b : t.bytes) {
        b = static_cast<std::uint8_t>(level(random));
    }
    return t;
}

double rebuild_ms(double zoom, int runs) {
    const std::uint64_t frames = 3600ull * 48000;
    sg::State state;
    sg::View view{.channel = 0,
                  .scroll = 0,
                  .zoom = zoom,
                  .width = WIDTH,
                  .height = HEIGHT,
                  .frames = frames,
                  .sample_rate = 48000};
    // Every tile the runs' views read, present before timing.
    const double reach = (WIDTH * zoom + runs) / sg::HOP;
    std::mt19937 random(1);
    for (std::uint64_t t = 0; t <= static_cast<std::uint64_t>(reach) / sg::HOPS_PER_TILE + 1; ++t) {
        state.tiles.insert(noise_tile(t, random));
    }
    std::vector<fw::Image> released;
    std::vector<double> times;
    std::uint64_t check = 0;
    for (int run = 0; run < runs; ++run) {
        view.scroll = run;
        const auto start = Clock::now();
        const fw::Image image = sg::image(state, view, released);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        check += image.pixels()[(static_cast<std::size_t>(run) * 4097) % image.pixels().size()];
        released.clear();
    }
    if (check == 0) {
        std::abort();  // every pixel background: the tiles were not read
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 50;
    double slowest = 0;
    for (const double zoom : {512.0, 128.0, 4096.0}) {
        const double ms = rebuild_ms(zoom, runs);
        std::printf("zoom %.0f frames/px: %.2f ms\n", zoom, ms);
        slowest = std::max(slowest, ms);
    }
    std::printf("spectrogram-view: %.2f ms\n", slowest);
    return 0;
}
