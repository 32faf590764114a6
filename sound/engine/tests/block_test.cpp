/*
 * Drives the engine without an audio device: a test sends commands through the controller, calls
 * `process` itself in place of the device callback, then checks the samples, the shared state and
 * the tap. Commands take effect at the next `process` call, and their results can be read as soon
 * as it returns. `Rig` bundles one engine with these steps, and the graph helpers supply audio
 * whose output is easy to predict. `ProbeProcessor`, placed in a graph as an insert, shows what
 * the engine does to its processors.
 */
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "sound/engine/controller.hpp"
#include "sound/engine/engine.hpp"
#include "sound/engine/tests/graph_fixture.hpp"

namespace engine {
namespace {

using testing::add_media;
using testing::clip_of;
using testing::track_with;

constexpr std::uint32_t RATE = 48000;

// A processor that counts resets, writes a chosen value over its input,
// and notes the floating-point mode it runs under.
class ProbeProcessor final : public dsp::Processor {
public:
    int resets = 0;
    float overwrite = std::numeric_limits<float>::quiet_NaN();
    bool overwrites = false;
    // The SSE control register as it was inside the latest `process` call; the engine's mode can
    // be read only from there, since the old one is back once the callback returns.
    unsigned mxcsr = 0;

    void process(dsp::ChannelList channels, std::uint64_t start, std::uint64_t end) override {
        mxcsr = _mm_getcsr();
        if (overwrites) {
            for (const auto channel : channels) {
                std::fill(channel.begin() + static_cast<std::ptrdiff_t>(start),
                          channel.begin() + static_cast<std::ptrdiff_t>(end), overwrite);
            }
        }
    }
    void reset() override { ++resets; }
    bool set_param(std::uint64_t, float) override { return false; }
};

// One stereo track playing `audio` from frame 0; audio of one channel goes
// to both.
std::unique_ptr<Graph> graph_playing(std::shared_ptr<audio::AudioBuffer> audio) {
    session::Session session(RATE);
    session::MediaCache cache;
    const std::uint64_t frames = audio->frames();
    add_media(session, cache, 1, std::move(audio));
    session::Track track = track_with(1);
    track.clips = session::clips::into_shared({clip_of(1, 0, frames)});
    session.tracks = session::into_shared(std::vector<session::Track>{track});
    auto graph = engine::render::prepare(session, cache, RATE, 1024);
    EXPECT_TRUE(graph);
    return std::move(*graph);
}

std::shared_ptr<audio::AudioBuffer> audio_of(std::vector<std::vector<float>> channels) {
    return std::make_shared<audio::AudioBuffer>(
        audio::AudioBuffer::create(RATE, std::move(channels)).value());
}

// Sample f is f × 1e-6: where the output came from can be read off it.
std::shared_ptr<audio::AudioBuffer> ramp(std::uint64_t frames) {
    std::vector<float> samples(frames);
    for (std::uint64_t f = 0; f < frames; ++f) {
        samples[f] = static_cast<float>(f) * 1e-6f;
    }
    return audio_of({std::move(samples)});
}

// The probe as the only insert of the graph's only track.
ProbeProcessor* probe_in(Graph& graph) {
    auto probe = std::make_unique<ProbeProcessor>();
    // The raw pointer is taken before ownership passes to the graph. It stays valid as long as
    // that graph lives, which lets a test change and read the probe after the graph has been
    // installed.
    ProbeProcessor* raw = probe.get();
    graph.tracks[0].inserts.clear();
    graph.tracks[0].inserts.push_back(
        {.lanes = {}, .processor = std::move(probe), .enabled = true});
    return raw;
}

// `engine` and `controller` refer into `parts`, so `parts` must be declared before them, and a
// copied or moved rig would still refer to the old one.
struct Rig {
    EngineParts parts = Engine::create(RATE, 1024);
    Engine& engine = parts.engine;
    Controller& controller = parts.controller;

    void install(std::unique_ptr<Graph> graph) {
        ASSERT_TRUE(controller.swap_graph(std::move(graph)));
    }
    void send(Command command) {
        ASSERT_TRUE(controller.send(std::move(command), Criticality::Normal));
    }
    // `frames` frames of `channels` channels.
    std::vector<float> process(std::uint64_t frames, std::size_t channels = 2) {
        // The buffer starts at 7, outside the output range of -1 to 1, so a sample the engine did
        // not write stands out.
        std::vector<float> out(frames * channels, 7.0f);
        engine.process(out, channels);
        return out;
    }
    std::vector<float> drain_tap() {
        std::vector<float> tapped(parts.tap.available());
        parts.tap.pop_some(tapped);
        return tapped;
    }
};

TEST(EngineProcess, DeviceChannelLayouts) {
    Rig rig;
    rig.install(
        graph_playing(audio_of({std::vector<float>(8192, 0.2f), std::vector<float>(8192, 0.6f)})));
    rig.send(command::Play{});
    // One device channel gets the mean of both sides, (0.2 + 0.6) / 2 = 0.4.
    const auto mono = rig.process(4, 1);
    EXPECT_FLOAT_EQ(mono[0], 0.4f);
    const auto four = rig.process(4, 4);
    // Indices 4 to 7 are the second frame of four channels: left, right and two silent ones.
    EXPECT_FLOAT_EQ(four[4], 0.2f);
    EXPECT_FLOAT_EQ(four[5], 0.6f);
    EXPECT_EQ(four[6], 0.0f);
    EXPECT_EQ(four[7], 0.0f);
    // Seven samples of two channels: three frames, the last sample untouched.
    std::vector<float> odd(7, 7.0f);
    rig.engine.process(odd, 2);
    EXPECT_FLOAT_EQ(odd[5], 0.6f);
    EXPECT_EQ(odd[6], 7.0f);
    EXPECT_EQ(rig.engine.position(), 11u);
    EXPECT_EQ(rig.controller.shared()->position.load(), 11u);
    EXPECT_TRUE(rig.controller.shared()->playing.load());
    EXPECT_EQ(rig.controller.shared()->callbacks.load(), 3u);
}

TEST(EngineProcess, OutputIsClampedAndChunkedByTheBlock) {
    Rig rig;
    rig.install(graph_playing(audio_of({std::vector<float>(10000, 3.0f)})));
    rig.send(command::Play{});
    const auto out = rig.process(5000);
    // 5000 frames are more than the engine's 1024, so they are rendered as four full chunks and
    // one of 904. A chunk left out would still hold the 7 of the fill, and unclamped audio would
    // be 3.
    EXPECT_TRUE(std::ranges::all_of(out, [](float x) { return x == 1.0f; }));
    EXPECT_EQ(rig.engine.position(), 5000u);
}

TEST(EngineProcess, AGraphOfASmallerBlockIsRenderedInPieces) {
    session::Session session(RATE);
    session::MediaCache cache;
    add_media(session, cache, 1, ramp(4096));
    session::Track track = track_with(1);
    track.clips = session::clips::into_shared({clip_of(1, 0, 4096)});
    session.tracks = session::into_shared(std::vector<session::Track>{track});
    auto graph = engine::render::prepare(session, cache, RATE, 256);
    ASSERT_TRUE(graph);
    Rig rig;
    rig.install(std::move(*graph));
    rig.send(command::Play{});
    const auto out = rig.process(1024);
    for (std::uint64_t f = 0; f < 1024; ++f) {
        // The engine works in chunks of 1024 and the graph in blocks of 256, so one call takes
        // four pieces. A piece repeated or skipped would show as a jump in the ramp: frame 256 has
        // to be 0.000256.
        ASSERT_FLOAT_EQ(out[2 * f], static_cast<float>(f) * 1e-6f) << f;
    }
}

TEST(EngineProcess, LoopWrapsWithinAChunk) {
    auto parts = Engine::create(RATE, 512);
    ASSERT_TRUE(parts.controller.swap_graph(graph_playing(ramp(4000))));
    ASSERT_TRUE(
        parts.controller.send(command::LoopSpan{1000, 2000, true, true}, Criticality::Normal));
    ASSERT_TRUE(parts.controller.send(command::Seek{1900}, Criticality::Normal));
    ASSERT_TRUE(parts.controller.send(command::Play{}, Criticality::Normal));
    std::vector<float> out(2 * 512);
    parts.engine.process(out, 2);
    // From 1900, 100 frames lead to the loop end at 2000, which is not played itself. Frame 99 is
    // thus 1999, frame 100 is 1000, and the remaining 412 frames end at 1412.
    EXPECT_FLOAT_EQ(out[2 * 99], 1999e-6f);
    EXPECT_FLOAT_EQ(out[2 * 100], 1000e-6f);
    EXPECT_EQ(parts.engine.position(), 1412u);

    // The switch off: the span is ignored; on without a span: no wrap.
    ASSERT_TRUE(
        parts.controller.send(command::LoopSpan{1000, 2000, true, false}, Criticality::Normal));
    ASSERT_TRUE(parts.controller.send(command::Seek{1900}, Criticality::Normal));
    parts.engine.process(out, 2);
    EXPECT_EQ(parts.engine.position(), 2412u);
    ASSERT_TRUE(parts.controller.send(command::LoopSpan{0, 0, false, true}, Criticality::Normal));
    ASSERT_TRUE(parts.controller.send(command::Seek{1900}, Criticality::Normal));
    parts.engine.process(out, 2);
    EXPECT_EQ(parts.engine.position(), 2412u);
}

TEST(EngineProcess, PunchOpensAndClosesTheRecordGate) {
    Rig rig;
    auto take = std::make_shared<TakeState>();
    ASSERT_TRUE(rig.controller.swap_recorder(take));
    rig.send(command::PunchSpan{{48000, 96000, true}});
    rig.send(command::Record{true});
    rig.send(command::Play{});
    bool opened = false;
    for (std::uint64_t chunk = 0; chunk < 100; ++chunk) {
        const std::uint64_t from = rig.engine.position();
        rig.process(1024);
        // The span's start lies inside a chunk: 46 chunks end at 47104 and the next runs to 48128.
        // The gate has to open in that one, with `start_frame` at the exact 48000 rather than the
        // chunk's beginning.
        const bool crosses_start = from < 48000 && from + 1024 > 48000;
        if (crosses_start) {
            EXPECT_TRUE(take->active.load()) << from;
            EXPECT_EQ(take->start_frame.load(), 48000u);
            opened = true;
        }
        if (from + 1024 < 48000) {
            EXPECT_FALSE(take->active.load()) << from;
        }
        // The chunk from 95232 to 96256 passes the end of the span, so the gate has to be closed
        // once it returns. The loop ends here, before its 100 chunks are used up.
        if (from + 1024 >= 96000) {
            EXPECT_FALSE(take->active.load()) << from;
            EXPECT_FALSE(rig.controller.shared()->recording.load());
            break;
        }
        if (from >= 48000) {
            EXPECT_TRUE(rig.controller.shared()->recording.load()) << from;
        }
    }
    EXPECT_TRUE(opened);
}

TEST(EngineProcess, WithoutPunchTheGateOpensAtThePlayPosition) {
    Rig rig;
    auto take = std::make_shared<TakeState>();
    ASSERT_TRUE(rig.controller.swap_recorder(take));
    rig.send(command::Record{true});
    rig.send(command::Seek{5000});
    rig.send(command::Play{});
    rig.process(256);
    EXPECT_TRUE(take->active.load());
    // Recording is armed before the seek, yet the start is where playing begins, not where the
    // transport stood when armed.
    EXPECT_EQ(take->start_frame.load(), 5000u);
}

TEST(EngineProcess, CountInHoldsThePositionAndStopCancelsIt) {
    Rig rig;
    rig.send(command::Seek{3000});
    // At 120 beats a minute a beat is 24000 frames, so 96000 frames are one bar of four.
    rig.send(command::CountIn{{.bpm = 120.0f, .volume = 1.0f, .beats_per_bar = 4}, 96000});
    rig.send(command::Play{});
    // 95 chunks of 1000 leave 1000 frames of the count-in, so it is still active after each of
    // them and the position stays where the seek put it.
    for (int chunk = 0; chunk < 95; ++chunk) {
        rig.process(1000);
        EXPECT_EQ(rig.controller.shared()->position.load(), 3000u);
        EXPECT_TRUE(rig.controller.shared()->count_in_active.load());
    }
    rig.process(1000);  // the count-in's last 1000 frames
    EXPECT_EQ(rig.controller.shared()->position.load(), 3000u);
    EXPECT_FALSE(rig.controller.shared()->count_in_active.load());
    rig.process(1000);
    EXPECT_EQ(rig.engine.position(), 4000u);

    rig.send(command::CountIn{{}, 96000});
    rig.process(500);
    EXPECT_TRUE(rig.controller.shared()->count_in_active.load());
    rig.send(command::Stop{});
    rig.process(500);
    // Had the stop not cancelled it, 95000 of the 96000 frames would remain after two calls of
    // 500.
    EXPECT_EQ(rig.engine.count_in_remaining(), 0u);
    EXPECT_FALSE(rig.controller.shared()->count_in_active.load());
}

TEST(EngineProcess, LocateWhileStoppedPlaysAWindowedSnippetAndTapsNothing) {
    Rig rig;
    rig.install(graph_playing(audio_of({std::vector<float>(20000, 0.5f)})));
    rig.send(command::Locate{10000});
    const auto out = rig.process(4096);
    // The snippet of 3360 frames, 70 ms at this rate, is shaped by half a sine: 0 at its first
    // frame, 1 at frame 1680, nearly 0 at the last. With audio at 0.5 the middle is therefore 0.5.
    const float length = 3360.0f;
    for (std::uint64_t i : {0ull, 1000ull, 1680ull, 3359ull}) {
        const float window = std::sin(static_cast<float>(i) / length * std::numbers::pi_v<float>);
        EXPECT_NEAR(out[2 * i], 0.5f * window, 1e-6f) << i;
    }
    EXPECT_EQ(out[2 * 3360], 0.0f);
    EXPECT_EQ(rig.engine.position(), 10000u);
    EXPECT_EQ(rig.engine.scrub_remaining(), 0u);
    EXPECT_TRUE(rig.drain_tap().empty());
}

TEST(EngineProcess, NanFromAnInsertReachesNeitherTheDeviceNorTheTap) {
    Rig rig;
    auto graph = graph_playing(audio_of({std::vector<float>(8192, 0.5f)}));
    ProbeProcessor* probe = probe_in(*graph);
    probe->overwrites = true;
    rig.install(std::move(graph));
    rig.send(command::Play{});
    for (const float poison :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        probe->overwrite = poison;
        const auto out = rig.process(1024);
        // Infinity has to become 0 as well: clamping alone would turn it into 1.
        EXPECT_TRUE(std::ranges::all_of(out, [](float x) { return x == 0.0f; })) << poison;
        const auto tapped = rig.drain_tap();
        EXPECT_EQ(tapped.size(), 2048u);
        EXPECT_TRUE(std::ranges::all_of(tapped, [](float x) { return x == 0.0f; })) << poison;
    }
}

TEST(EngineProcess, ClicksAreHeardButNotTapped) {
    Rig rig;
    rig.send(command::Metronome{true, {.bpm = 120.0f, .volume = 0.5f, .beats_per_bar = 4}});
    rig.send(command::Play{});
    const auto out = rig.process(1024);
    // Frame 10 is compared because a sine starts at 0, where a click and silence look alike. The
    // expected value is a sine that decays by a factor of e every 6 ms, times the volume of 0.5.
    const double t = 10.0 / RATE;
    const float expected =
        static_cast<float>(std::sin(11058.406140636072 * t) * std::exp(t / -0.006)) * 0.5f;
    EXPECT_FLOAT_EQ(out[20], expected);
    EXPECT_FLOAT_EQ(out[21], expected);
    const auto tapped = rig.drain_tap();
    EXPECT_EQ(tapped.size(), 2048u);
    EXPECT_TRUE(std::ranges::all_of(tapped, [](float x) { return x == 0.0f; }));
    EXPECT_EQ(rig.engine.position(), 1024u);  // no graph: the position still moves
}

TEST(EngineProcess, AFullTapCountsTheChunkAsDropped) {
    Rig rig;
    rig.send(command::Play{});
    // The tap holds one second of stereo: 46 chunks of 1024 fit, the 47th not.
    for (int i = 0; i < 47; ++i) {
        rig.process(1024);
    }
    // The 46 chunks take 47104 of the tap's 48000 frames. The 896 left are too few for another
    // chunk, and it is dropped whole: 1024 are counted, not the 128 that lack room.
    EXPECT_EQ(rig.controller.shared()->dropped_frames.load(), 1024u);
}

TEST(EngineProcess, InputMonitorIsTrimmedGainedAndSkipsNonFiniteSamples) {
    Rig rig;
    auto [producer, consumer] = make_ring<float>(1 << 16);
    ASSERT_TRUE(rig.controller.set_input_monitor(
        std::make_unique<MonitorSource>(std::move(consumer)), 2.0f));
    // 8 chunks of 256 frames queued: only the newest three chunks stay.
    std::vector<float> input(2 * 8 * 256);
    for (std::size_t k = 0; k < input.size(); ++k) {
        input[k] = static_cast<float>(k / 2) * 1e-5f;
    }
    // Of 2048 queued frames the newest 768 stay, so playing starts at frame 1280, which is 5 ×
    // 256. The NaN is put in that frame's left sample: it must come out as 0 while the right one
    // plays at twice its value.
    input[2 * 5 * 256] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(producer.push_some(input), input.size());
    const auto out = rig.process(256);
    EXPECT_EQ(out[0], 0.0f);  // the NaN, skipped
    EXPECT_FLOAT_EQ(out[1], 2.0f * static_cast<float>(5 * 256) * 1e-5f);
    EXPECT_FLOAT_EQ(out[2], 2.0f * static_cast<float>(5 * 256 + 1) * 1e-5f);
}

TEST(EngineProcess, AFreshGraphIsNotResetAgainAndAUsedOneOnce) {
    Rig rig;
    auto graph = graph_playing(audio_of({std::vector<float>(8192, 0.5f)}));
    ProbeProcessor* probe = probe_in(*graph);
    rig.install(std::move(graph));
    // A call of no frames handles the waiting commands without rendering anything.
    rig.process(0);
    EXPECT_EQ(probe->resets, 0);
    rig.send(command::Stop{});
    rig.send(command::Seek{0});
    rig.process(0);
    EXPECT_EQ(probe->resets, 0);  // nothing rendered yet: already at rest
    rig.send(command::Play{});
    rig.process(1024);
    rig.send(command::Seek{0});
    rig.send(command::Stop{});
    rig.send(command::Seek{10});
    rig.process(0);
    // Three commands arrived before one call, and the used graph is reset once for all of them.
    EXPECT_EQ(probe->resets, 1);
}

// Music at 0.5 on track 0, silence on track 1.
std::unique_ptr<Graph> music_and_silence() {
    session::Session session(RATE);
    session::MediaCache cache;
    add_media(session, cache, 1, audio_of({std::vector<float>(RATE, 0.5f)}));
    add_media(session, cache, 2, audio_of({std::vector<float>(RATE, 0.0f)}));
    session::Track music = track_with(1);
    music.clips = session::clips::into_shared({clip_of(1, 0, RATE)});
    // Commands name tracks by position, not by the number given to `track_with`: 1 in `TrackSolo`
    // is this silent track. Soloing it should leave nothing to hear, so any sound must come from
    // the music.
    session::Track speech = track_with(2);
    speech.clips = session::clips::into_shared({clip_of(2, 0, RATE)});
    session.tracks = session::into_shared(std::vector<session::Track>{music, speech});
    auto graph = engine::render::prepare(session, cache, RATE, 1024);
    EXPECT_TRUE(graph);
    return std::move(*graph);
}

float peak_of(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float x : samples) {
        peak = std::max(peak, std::abs(x));
    }
    return peak;
}

// Whatever road the transport takes to a block, a track that mute or the
// solo of another silences is not heard in it; only a change while playing
// fades, over one block.
TEST(EngineProcess, ATrackSilencedBySoloOrMuteIsSilentFromTheFirstFramePlayed) {
    struct Case {
        const char* road;
        void (*commands)(Rig&);  // sent after one played block
    };
    const Case cases[] = {
        {"solo while stopped, then play",
         [](Rig& rig) {
             rig.send(command::Stop{});
             rig.send(command::TrackSolo{1, true});
             rig.send(command::Play{});
         }},
        {"mute while stopped, then play",
         [](Rig& rig) {
             rig.send(command::Stop{});
             rig.send(command::TrackMute{0, true});
             rig.send(command::Play{});
         }},
        {"solo while stopped, then a scrub",
         [](Rig& rig) {
             rig.send(command::Stop{});
             rig.send(command::TrackSolo{1, true});
             rig.send(command::Locate{100});
         }},
        {"solo and a seek while playing",
         [](Rig& rig) {
             // The seek matters: a solo by itself while playing fades over a block, whereas with
             // the seek the next block has to be silent from its first frame.
             rig.send(command::TrackSolo{1, true});
             rig.send(command::Seek{0});
         }},
        {"solo while stopped, then a seek and play",
         [](Rig& rig) {
             rig.send(command::Stop{});
             rig.send(command::TrackSolo{1, true});
             rig.send(command::Seek{5000});
             rig.send(command::Play{});
         }},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.install(music_and_silence());
        rig.send(command::Play{});
        // Shows that the music was heard before the commands; without it, a graph that never plays
        // would pass the test of silence.
        ASSERT_GT(peak_of(rig.process(1024)), 0.4f) << c.road;
        c.commands(rig);
        // Exactly 0 leaves no room for a fade, whose first frames would still be near 0.5.
        EXPECT_EQ(peak_of(rig.process(1024)), 0.0f) << c.road;
    }
}

TEST(EngineProcess, MuteWhilePlayingFadesOverOneBlock) {
    Rig rig;
    rig.install(music_and_silence());
    rig.send(command::Play{});
    rig.process(1024);
    rig.send(command::TrackSolo{1, true});
    const auto out = rig.process(1024);
    // The gain falls by 1/1024 a frame and the first frame is already one step down, so the last
    // of the block reaches 0.
    EXPECT_NEAR(out[0], 0.5f * 1023.0f / 1024.0f, 1e-6f);
    EXPECT_EQ(out[2 * 1023], 0.0f);
}

TEST(EngineProcess, TheCallbackFlushesSubnormalsAndRestoresTheMode) {
    Rig rig;
    auto graph = graph_playing(audio_of({std::vector<float>(8192, 0.5f)}));
    ProbeProcessor* probe = probe_in(*graph);
    rig.install(std::move(graph));
    rig.send(command::Play{});
    const unsigned before = _mm_getcsr();
    rig.process(64);
    // Bit 15 of the register flushes subnormal results to zero and bit 6 treats subnormal inputs
    // as zero.
    constexpr unsigned ftz_daz = (1u << 15) | (1u << 6);
    EXPECT_EQ(probe->mxcsr & ftz_daz, ftz_daz);
    EXPECT_EQ(_mm_getcsr(), before);
}

}  // namespace
}  // namespace engine
