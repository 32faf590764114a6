// The engine playing a large session in real-time blocks: 64 stereo tracks
// of speech-like audio, each with an equaliser, a compressor whose
// threshold is automated, a gate and one of eight colour effects, with
// volume and pan automation and a send to one of two effect buses with
// level automation; the buses feed the master, which has a limiter. The
// engine renders it in 1024-frame callbacks at 48 kHz on one thread and
// the program prints how much of one core real time needs (best of RUNS),
// first for the mixer alone (every insert switched off), last for the whole.
//
//     engine_bench [RUNS [SECONDS]]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "sound/dsp/synth_voice.hpp"
#include "sound/engine/controller.hpp"
#include "sound/engine/engine.hpp"
#include "sound/engine/prepare.hpp"

namespace {

// Session, media, graph and engine all get this one rate, so clip lengths, media lengths and
// automation positions count the same frames.
constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t BLOCK = 1024;
constexpr std::size_t TRACK_COUNT = 64;
// The 64 tracks share four stereo buffers: k % 4 + 1 gives each buffer 16 tracks, so the cache
// holds four recordings and not 64.
constexpr std::size_t VOICES = 4;

using session::AutoPoint;
using session::Curve;

// Picks by k % 8, so 64 tracks carry each effect eight times; track 9, for example, gets the echo.
session::Effect colour(std::size_t k) {
    using namespace session;
    switch (k % 8) {
        case 0:
            return Effect{Reverb{}};
        case 1:
            return Effect{Echo{}};
        case 2:
            return Effect{Chorus{}};
        case 3:
            return Effect{Flanger{}};
        case 4:
            return Effect{Phaser{}};
        case 5:
            return Effect{Distortion{}};
        case 6:
            return Effect{DeEsser{}};
        default:
            return Effect{GraphicEq{.b125 = 3.0f}};
    }
}

// Puts a point every 24000 frames (half a second), alternating between the two values and starting
// with `from`. For 20 s (960000 frames) that is 40 points, the last at 936000 with the value `to`.
// Zero frames give an empty lane.
session::Automation sweep(std::uint64_t frames, float from, float to) {
    session::Automation lane;
    for (std::uint64_t at = 0; at < frames; at += RATE / 2) {
        lane.points.push_back({at, (at / (RATE / 2)) % 2 == 0 ? from : to, Curve::Smooth});
    }
    return lane;
}

session::Insert insert_of(session::Effect effect) {
    session::Insert insert;
    insert.effect = std::move(effect);
    return insert;
}

// Whether the inserts of the session run.
enum class Inserts : std::uint8_t { On, Off };

// Holds the session together with the cache its media ids point into; prepare() in run_once reads
// both.
struct Bench {
    session::Session session{RATE};
    session::MediaCache cache;

    Bench(double seconds, Inserts inserts) {
        // main computes its frame count with the same expression, so the clips end where the
        // rendered time ends.
        const auto frames = static_cast<std::uint64_t>(seconds * RATE);
        std::vector<session::Bus> buses;
        for (std::uint64_t b = 0; b < 2; ++b) {
            session::Bus bus;
            // The sends below address the buses as 500 + k % 2, so these ids and that expression
            // must change together.
            bus.id = 500 + b;
            bus.name = "bus";
            bus.inserts = {insert_of(b == 0 ? session::Effect{session::Reverb{}}
                                            : session::Effect{session::Echo{}})};
            buses.push_back(std::move(bus));
        }
        session.master_inserts = {insert_of(session::Effect{session::Limiter{}})};
        // Inserts are switched off, not left out, so both measurements use the same session and
        // differ in these flags alone. This has to happen before the buses are moved into the
        // shared list.
        for (auto& bus : buses) {
            bus.inserts.front().enabled = inserts == Inserts::On;
        }
        session.master_inserts.front().enabled = inserts == Inserts::On;
        session.buses = session::into_shared(std::move(buses));
        std::vector<session::MediaRef> media;
        for (std::uint64_t v = 0; v < VOICES; ++v) {
            // No two of the eight channels are made from the same arguments: v = 3 gives 200 and 7
            // on the left, 215 and 8 on the right.
            auto left = dsp::synth_voice(seconds, 110.0f + 30.0f * v, 1 + 2 * v);
            auto right = dsp::synth_voice(seconds, 125.0f + 30.0f * v, 2 + 2 * v);
            if (!left || !right) {
                std::fprintf(stderr, "engine: no test voice\n");
                std::exit(1);
            }
            audio::AudioBuffer::Channels channels = {std::move(*left).take_channels().front(),
                                                     std::move(*right).take_channels().front()};
            auto buffer = audio::AudioBuffer::create(RATE, std::move(channels));
            session::MediaRef ref;
            ref.id = v + 1;
            ref.sample_rate = RATE;
            ref.channels = 2;
            // Read before the buffer is moved into the cache below. The id v + 1 must equal the
            // cache key and the value the clips refer to.
            ref.frames = buffer->frames();
            media.push_back(ref);
            cache.insert(v + 1, std::make_shared<const audio::AudioBuffer>(std::move(*buffer)));
        }
        session.media = session::into_shared(std::move(media));
        std::vector<session::Track> tracks;
        for (std::size_t k = 0; k < TRACK_COUNT; ++k) {
            session::Track track;
            track.id = 1000 + k;
            track.name = "track";
            track.channels = 2;
            session::Clip clip;
            clip.id = 10000 + k;
            clip.media = k % VOICES + 1;
            clip.length = frames;
            // Each fade is 4800 frames (0.1 s). main allows no less than one second, so both fit
            // into the shortest clip.
            clip.fade_in = {RATE / 10, session::FadeShape::EqualPower};
            clip.fade_out = {RATE / 10, session::FadeShape::SCurve};
            track.clips = session::clips::into_shared({clip});
            track.strip.volume_automation = sweep(frames, -12.0f, 0.0f);
            track.strip.pan_automation = sweep(frames, -0.5f, 0.5f);
            session::Insert compressor = insert_of(session::Effect{session::Compressor{}});
            compressor.automation[0] = sweep(frames, -30.0f, -10.0f);
            track.inserts = {insert_of(session::Effect{session::Equalizer{.high_pass = true}}),
                             std::move(compressor), insert_of(session::Effect{session::Gate{}}),
                             insert_of(colour(k))};
            for (auto& insert : track.inserts) {
                insert.enabled = inserts == Inserts::On;
            }
            // Even tracks feed the reverb bus and odd tracks the echo bus, 32 each. The send is
            // taken after the fader, so the volume automation also shapes what the buses receive.
            track.sends.push_back({.bus = 500 + k % 2,
                                   .level_db = -12.0f,
                                   .pre_fader = false,
                                   .automation = sweep(frames, -20.0f, -6.0f)});
            tracks.push_back(std::move(track));
        }
        session.tracks = session::into_shared(std::move(tracks));
    }
};

// CPU time of the calling thread, not wall time: waiting while other programs run does not count,
// and neither would work done on another thread.
double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds the engine's callbacks take to play the session once.
double run_once(Bench& bench, std::uint64_t frames) {
    // A new graph and engine for every run, so no effect tail or play position carries over.
    // Building them is not timed.
    auto graph = engine::render::prepare(bench.session, bench.cache, RATE, BLOCK);
    if (!graph) {
        std::fprintf(stderr, "engine: %s\n", graph.error().fmt().c_str());
        std::exit(1);
    }
    auto parts = engine::Engine::create(RATE, BLOCK);
    // The graph goes in before Play, and Play is not sent if the graph was refused.
    if (!parts.controller.swap_graph(std::move(*graph)) ||
        !parts.controller.send(engine::command::Play{}, engine::Criticality::Normal)) {
        std::fprintf(stderr, "engine: the graph was not taken\n");
        std::exit(1);
    }
    std::vector<float> output(2 * BLOCK);
    std::vector<float> tapped(2 * BLOCK);
    double spent = 0.0;
    // Rounds up to whole blocks: 960000 frames take 938 callbacks, the last reaching 512 frames
    // past the end.
    for (std::uint64_t done = 0; done < frames; done += BLOCK) {
        const double start = thread_seconds();
        parts.engine.process(output, 2);
        spent += thread_seconds() - start;
        parts.tap.pop_some(tapped);  // the player empties the tap meanwhile
    }
    return spent;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to one run, so `best` below is replaced
    // at least once.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 20.0;
    const auto frames = static_cast<std::uint64_t>(seconds * RATE);
    // Builds one session per mode and plays it `runs` times. The result is a percentage of real
    // time: 1.5 s spent on 20 s of audio gives 7.5.
    const auto best_share = [&](Inserts inserts, const char* what) {
        Bench bench(seconds, inserts);
        double best = 1e300;
        for (int run = 0; run < runs; ++run) {
            const double spent = run_once(bench, frames);
            std::printf("%s, run %d: %.3f s of one core for %.1f s of audio\n", what, run + 1,
                        spent, seconds);
            // Other load on the machine can add time but hardly remove it, so the smallest run is
            // the nearest to the real cost.
            best = std::min(best, spent);
        }
        return 100.0 * best / seconds;
    };
    const double mixer = best_share(Inserts::Off, "mixer alone");
    const double whole = best_share(Inserts::On, "with inserts");
    std::printf("mixer alone: %.1f %% of one core\n", mixer);
    std::printf("engine: %.1f %% of one core\n", whole);
    return 0;
}
