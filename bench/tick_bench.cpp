// The editor's tick while a 16-track session plays without a device: each
// tick pumps the engine for the 40 ms that passed (16 clips mixed), follows
// the playhead and renews the meters, the live loudness and the level
// history. The tick body is timed and the heap allocations made during it
// are counted, after a warm-up of one second. Prints
//   tick: A ms, B allocations
// with A the slowest tick and B the allocations of all steady ticks.
//
//     tick_bench [SECONDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/editor/core/play/playback.hpp"
#include "app/editor/core/tests/fake_services.hpp"

namespace {

// Counted only while the tick runs, on the thread that runs it.
thread_local bool counting = false;
std::atomic<std::uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    if (counting) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace sound_app::editor;
using namespace std::chrono_literals;
using Watch = std::chrono::steady_clock;

constexpr std::size_t TRACKS = 16;
constexpr std::uint32_t RATE = play::HEADLESS_RATE;

struct Timing {
    std::vector<double> ms;
    std::uint64_t allocations = 0;
    bool steady = false;
};

OpenDocument sixteen_tracks(std::uint64_t frames) {
    session::Session session(RATE);
    for (std::size_t t = 0; t < TRACKS; ++t) {
        session.add_track("track " + std::to_string(t + 1), session::TrackKind::Other);
        const std::uint64_t media = session.intern_media({.id = session.draw_id(),
                                                          .path = "/media.wav",
                                                          .relative = std::nullopt,
                                                          .fingerprint = {},
                                                          .sample_rate = RATE,
                                                          .channels = 1,
                                                          .frames = frames});
        session.add_clip(t, media, "clip", 0, frames);
    }
    OpenDocument document(session::document::Document(std::move(session)), std::nullopt, "session",
                          OpenDocument::standard_size_of());
    auto& cache = *document.caches.render_state;
    const std::lock_guard lock(cache.lock);
    for (const auto& media : *document.history.session()->media) {
        std::vector<float> samples(media->frames);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.2f * static_cast<float>((i * 7919) % 2000) / 2000.0f - 0.1f;
        }
        cache.cache.put(media->id,
                        std::make_shared<const audio::AudioBuffer>(
                            audio::AudioBuffer::create(RATE, {std::move(samples)}).value()));
    }
    return document;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    ::setenv("SOUND_NO_AUDIO", "", 1);
    fw::testing::TestApp app;
    auto log = std::make_shared<testing::Log>();
    auto timing = std::make_shared<Timing>();
    play::PlaybackPreferences preferences;
    EditorServices services = testing::fake_services(app, log);
    auto engine = std::make_unique<play::EnginePlayback>(
        play::PlaybackConfig{.host = nullptr,
                             .preferences = [&] { return preferences; },
                             .take_folder = std::filesystem::temp_directory_path()},
        *services.clock);
    play::EnginePlayback* playback = engine.get();
    services.playback = std::move(engine);
    services.tick = [timing](Editor& editor, EditorContext& cx) {
        const std::uint64_t before = allocations.load();
        counting = true;
        const auto start = Watch::now();
        play::tick(editor, cx);
        const auto took = std::chrono::duration<double, std::milli>(Watch::now() - start).count();
        counting = false;
        if (timing->steady) {
            timing->ms.push_back(took);
            timing->allocations += allocations.load() - before;
        }
    };
    auto editor = std::make_optional(Editor::create(app, std::move(services)));

    const std::uint64_t frames = std::uint64_t{RATE} * static_cast<std::uint64_t>(seconds + 10);
    editor->update(app, [&](Editor& e, EditorContext& cx) {
        e.push_document(cx, sixteen_tracks(frames), OpenDocument::NO_TASK);
    });
    app.run_until_parked();
    editor->update(app, [](Editor& e, EditorContext& cx) { play::play_pause(e, cx); });
    app.run_until_parked();
    app.advance_clock(1s);  // the graph installed, the meters filled
    if (!playback->player || !playback->player->playing()) {
        std::fprintf(stderr, "tick: the session did not start playing\n");
        return 1;
    }
    timing->steady = true;
    for (int i = 0; i < seconds * 25; ++i) {
        app.advance_clock(40ms);
    }
    timing->steady = false;
    if (!playback->player->playing() || timing->ms.empty()) {
        std::fprintf(stderr, "tick: playback stopped before the end\n");
        return 1;
    }
    std::vector<double> sorted = timing->ms;
    std::ranges::sort(sorted);
    std::printf("ticks: %zu, median %.3f ms, 99th percentile %.3f ms\n", sorted.size(),
                sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100]);
    std::printf("tick: %.3f ms, %llu allocations\n", sorted.back(),
                static_cast<unsigned long long>(timing->allocations));
    editor.reset();
    return 0;
}
