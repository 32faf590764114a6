// spectrogram_complete_bench: the spectrum of an hour of 48 kHz stereo noise
// in a 1920-pixel view, run as the waveform view runs it (each frame asks
// for its missing tiles, the background computes them, the next frame asks
// again) until every column shows its own transform: at "zoom all" from
// nothing, then zoomed in to half a hop a pixel at ten places, then at
// "zoom all" again. Prints the time to complete each view, the tile map's
// bytes, and last "spectrogram-complete: A ms" (the slowest view).
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "app/editor/view/spectrogram/spectrogram.hpp"

namespace {

namespace sg = sound_app::editor::view::spectrogram;
using Clock = std::chrono::steady_clock;

// Ten seconds of noise shared 360 times over.
audio::AudioBuffer an_hour() {
    constexpr std::uint32_t rate = 48000;
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    std::vector<std::vector<float>> piece(2, std::vector<float>(10 * rate));
    for (auto& channel : piece) {
        for (float& sample : channel) {
            sample = noise(random);
        }
    }
    audio::AudioBuffer hour = *audio::AudioBuffer::create(rate, piece);
    const audio::AudioBuffer ten = hour;
    for (int i = 1; i < 360; ++i) {
        hour = *hour.spliced(hour.frames(), hour.frames(), ten);
    }
    return hour;
}

// Milliseconds until the view is complete, or -1 when it never is.
double complete_ms(sg::State& state, const sg::View& view, const audio::AudioBuffer& audio) {
    std::vector<fw::Image> released;
    const auto start = Clock::now();
    for (int frame = 0; frame < 10000; ++frame) {
        const auto requests = sg::request_missing(state, view);
        if (requests.empty()) {
            break;
        }
        sg::receive(state, {}, sound_app::editor::jobs::spectrogram_tiles(requests, audio));
        (void)sg::image(state, view, released);
        released.clear();
    }
    (void)sg::image(state, view, released);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return sg::is_complete(state, view) ? ms : -1;
}

}  // namespace

int main() {
    const audio::AudioBuffer audio = an_hour();
    const double frames = static_cast<double>(audio.frames());
    const sg::View all{.channel = 0,
                       .scroll = 0,
                       .zoom = frames / 1920,
                       .width = 1920,
                       .height = 350,
                       .frames = audio.frames(),
                       .sample_rate = audio.sample_rate()};
    sg::State state;
    double slowest = 0;
    bool incomplete = false;
    const auto report = [&](const char* what, double ms) {
        std::printf("%-28s %9.1f ms  (%5.1f MB of tiles)\n", what, ms,
                    static_cast<double>(state.tiles.stored_bytes()) / 1e6);
        incomplete = incomplete || ms < 0;
        slowest = std::max(slowest, ms);
    };
    report("zoom all, from nothing", complete_ms(state, all, audio));
    for (int place = 0; place < 10; ++place) {
        sg::View close = all;
        close.zoom = sg::HOP / 2.0;
        close.scroll = (place + 0.5) / 10 * frames;
        char what[64];
        std::snprintf(what, sizeof what, "half a hop a pixel at %d0 %%", place);
        report(what, complete_ms(state, close, audio));
    }
    report("zoom all again", complete_ms(state, all, audio));
    if (incomplete) {
        std::printf("spectrogram-complete: a view never completed\n");
        return 1;
    }
    std::printf("spectrogram-complete: %.1f ms\n", slowest);
    return 0;
}
