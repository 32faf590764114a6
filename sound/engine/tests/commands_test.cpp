/*
 * Sends commands through the controller and checks the engine state they leave, without a device
 * or a running callback. Sending queues a command and apply_commands carries out what is queued,
 * so the state checks come after that call. Most tests share a rig that already has a graph
 * installed; those that need their own session or a full queue create the engine directly. Within
 * a test the commands build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/engine/controller.hpp"
#include "sound/engine/engine.hpp"
#include "sound/engine/tests/graph_fixture.hpp"

namespace engine {
namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

// The two references bind into parts, so parts has to stay declared first.
struct Rig {
    EngineParts parts = Engine::create(48000, 1024);
    Engine& engine = parts.engine;
    Controller& controller = parts.controller;

    // A graph goes in before any test command because strip() and several checks dereference
    // engine.graph().
    Rig() {
        EXPECT_TRUE(controller.swap_graph(testing::empty_graph(48000)));
        engine.apply_commands();
    }
    // Applies each command at once, so a test can check its effect on the next line. A failed
    // ASSERT here returns from run(), not from the calling test.
    void run(Command command) {
        ASSERT_TRUE(controller.send(std::move(command), Criticality::Normal));
        engine.apply_commands();
    }
    const GraphStrip& strip(std::size_t track) const { return engine.graph()->tracks[track].strip; }
};

TEST(EngineCommands, StripValuesAreLimitedAndNonFiniteOnesIgnored) {
    struct Case {
        float volume;
        float expected;
    };
    // The cases run in order on the same strip. The NaN case expects -144 because that is what the
    // -200 case left behind, which shows that the old value is kept.
    const Case cases[] = {{-6.0f, -6.0f}, {40.0f, 24.0f}, {-200.0f, -144.0f}, {QUIET_NAN, -144.0f}};
    Rig rig;
    for (const auto& c : cases) {
        rig.run(command::TrackVolume{0, c.volume});
        EXPECT_EQ(rig.strip(0).volume_db, c.expected) << c.volume;
    }
    rig.run(command::TrackPan{1, -3.0f});
    EXPECT_EQ(rig.strip(1).pan, -1.0f);
    rig.run(command::TrackPan{1, QUIET_NAN});
    EXPECT_EQ(rig.strip(1).pan, -1.0f);
    rig.run(command::MasterVolume{99.0f});
    EXPECT_EQ(rig.engine.graph()->master.volume_db, 24.0f);
    // Out of range: nothing happens, nothing fails.
    rig.run(command::TrackVolume{7, 3.0f});
    // The low 32 bits of 1 << 40 are all zero, so an index that was simply cut to 32 bits would
    // become 0 and mute the first track. The check below therefore looks at track 0.
    rig.run(command::TrackMute{narrow_index(1ull << 40), true});
    EXPECT_FALSE(rig.strip(0).mute);
}

TEST(EngineCommands, SoloIsRecomputedEvenForAnIndexOutOfRange) {
    Rig rig;
    rig.run(command::TrackSolo{1, true});
    EXPECT_TRUE(rig.engine.graph()->any_solo);
    // Cleared behind the engine's back; an out-of-range solo still recounts.
    const_cast<GraphStrip&>(rig.strip(1)).solo = false;
    // any_solo was true after the first command, so it can turn false here only if the flag is
    // counted again from the strips, although track 9 does not exist.
    rig.run(command::TrackSolo{9, true});
    EXPECT_FALSE(rig.engine.graph()->any_solo);
}

TEST(EngineCommands, SpansAreKeptOnlyWhenTheyEndAfterTheyStart) {
    Rig rig;
    rig.run(command::LoopSpan{1000, 2000, true, true});
    ASSERT_TRUE(rig.engine.loop_span());
    EXPECT_EQ(rig.engine.loop_span()->end, 2000u);
    // An end equal to the start and an end before it both leave no span, and the valid span set
    // above is dropped rather than kept. The loop switch is separate and stays on.
    for (const std::uint64_t end : {1000u, 500u}) {
        rig.run(command::LoopSpan{1000, end, true, true});
        EXPECT_FALSE(rig.engine.loop_span()) << end;
        EXPECT_TRUE(rig.engine.loop_on());
    }
    rig.run(command::PunchSpan{{48000, 96000, true}});
    EXPECT_TRUE(rig.engine.punch_span());
    // The same span with its last value false removes the stored one.
    rig.run(command::PunchSpan{{48000, 96000, false}});
    EXPECT_FALSE(rig.engine.punch_span());
}

TEST(EngineCommands, LocateScrubsOnlyWhileStoppedAndSeekNever) {
    Rig rig;
    rig.run(command::Seek{500});
    EXPECT_EQ(rig.engine.position(), 500u);
    EXPECT_EQ(rig.engine.scrub_remaining(), 0u);
    rig.run(command::Locate{10000});
    EXPECT_EQ(rig.engine.position(), 10000u);
    EXPECT_EQ(rig.engine.scrub_position(), 10000u);
    // 3360 frames are 70 ms at 48000 Hz.
    EXPECT_EQ(rig.engine.scrub_remaining(), 3360u);
    rig.run(command::Play{});
    EXPECT_EQ(rig.engine.scrub_remaining(), 0u);
    rig.run(command::Locate{20000});
    // While playing, the position right after applying the command is still the old 10000.
    EXPECT_EQ(rig.engine.position(), 10000u);
}

TEST(EngineCommands, MonitorAndClickSettingsAreLimited) {
    Rig rig;
    struct Case {
        float gain;
        float expected;
    };
    // Unlike a strip volume, a NaN gain does not keep the previous value: the case before it set
    // 4, yet 0 is expected.
    for (const auto& [gain, expected] :
         {Case{10.0f, 4.0f}, Case{QUIET_NAN, 0.0f}, Case{-1.0f, 0.0f}}) {
        rig.run(command::InputMonitor{gain, nullptr});
        EXPECT_EQ(rig.engine.monitor_gain(), expected) << gain;
    }
    struct Click {
        ClickConfig given;
        ClickConfig expected;
    };
    const Click clicks[] = {
        {{0.0f, 0.5f, 0}, {20.0f, 0.5f, 1}},
        {{QUIET_NAN, QUIET_NAN, 4}, {120.0f, 0.0f, 4}},
        {{400.0f, 2.0f, 40}, {300.0f, 1.0f, 16}},
    };
    // The rows cover the lower limits, the replacements for NaN (120 bpm, volume 0) and the upper
    // limits. The fields are compared one by one so that a failure shows which limit broke.
    for (const auto& c : clicks) {
        rig.run(command::Metronome{true, c.given});
        ASSERT_TRUE(rig.engine.metronome());
        EXPECT_EQ(rig.engine.metronome()->bpm, c.expected.bpm);
        EXPECT_EQ(rig.engine.metronome()->volume, c.expected.volume);
        EXPECT_EQ(rig.engine.metronome()->beats_per_bar, c.expected.beats_per_bar);
    }
    rig.run(command::Metronome{false, {}});
    EXPECT_FALSE(rig.engine.metronome());
    // The count-in click gets the same lower tempo limit as the metronome, 0 becoming 20, and Stop
    // cancels the frames that remain.
    rig.run(command::CountIn{{0.0f, 1.0f, 4}, 96000});
    EXPECT_EQ(rig.engine.count_in_remaining(), 96000u);
    EXPECT_EQ(rig.engine.count_in_click()->bpm, 20.0f);
    rig.run(command::Stop{});
    EXPECT_EQ(rig.engine.count_in_remaining(), 0u);
}

TEST(EngineCommands, RecordGateClosesOnDisarmStopAndReplacement) {
    Rig rig;
    // The test keeps its own reference to the take, so it can still read the flag after the engine
    // has let go of the recorder.
    auto take = std::make_shared<TakeState>();
    ASSERT_TRUE(rig.controller.swap_recorder(take));
    rig.engine.apply_commands();
    rig.run(command::Record{true});
    EXPECT_TRUE(rig.engine.armed());
    // No audio is processed here, so the test opens the gate by hand before each step that has to
    // close it.
    take->active = true;
    rig.run(command::Record{false});
    EXPECT_FALSE(take->active);
    take->active = true;
    rig.run(command::Stop{});
    EXPECT_FALSE(take->active);
    take->active = true;
    ASSERT_TRUE(rig.controller.swap_recorder(nullptr));
    rig.engine.apply_commands();
    EXPECT_FALSE(take->active);
    EXPECT_EQ(rig.engine.recorder(), nullptr);
}

TEST(EngineCommands, EffectParametersReachTheInsertProcessor) {
    session::Insert gain;
    gain.effect.settings = session::Gain{};
    auto parts = Engine::create(48000, 1024);
    const auto session = testing::session_with_tracks(48000, {testing::track_with(1, {gain})});
    ASSERT_TRUE(parts.controller.swap_graph(testing::graph_of(session, 48000)));
    ASSERT_TRUE(parts.controller.send(command::EffectParam{0, 0, 0, 6.0f}, Criticality::Normal));
    // The track has a single insert, so index 5 matches nothing. The command is still accepted,
    // and the gain set just before must survive it.
    ASSERT_TRUE(parts.controller.send(command::EffectParam{0, 5, 0, 6.0f}, Criticality::Normal));
    parts.engine.apply_commands();
    std::vector<float> left(4800, 0.5f);
    std::vector<float> right(4800, 0.5f);
    const std::span<float> channels[] = {left, right};
    parts.engine.graph()->tracks[0].inserts[0].processor->process(channels, 0, 4800);
    // 6 dB is a factor of about 1.995, so 0.5 becomes about 0.998. Checking the last of 4800
    // frames leaves 0.1 s for any ramp towards the new gain.
    EXPECT_NEAR(left.back(), 0.5f * std::pow(10.0f, 6.0f / 20.0f), 1e-3f);
}

TEST(EngineCommands, ABurstBeyondTheRingIsRefused) {
    auto parts = Engine::create(48000, 1024);
    int refused = 0;
    // Nothing is applied during the loop, so the ring fills: seeks 0 to 255 are queued and the 44
    // from 256 to 299 are refused.
    for (int i = 0; i < 300; ++i) {
        auto sent = parts.controller.send(command::Seek{static_cast<std::uint64_t>(i)},
                                          Criticality::Normal);
        if (!sent) {
            ++refused;
            EXPECT_EQ(sent.error().fmt(), "audio device: the audio thread is not keeping up");
        }
    }
    EXPECT_EQ(refused, 300 - 256);
    parts.engine.apply_commands();
    EXPECT_EQ(parts.engine.position(), 255u);  // applied in order
}

TEST(EngineCreate, LimitsTheBlock) {
    // Block sizes are held between 16 and 8192 frames; a value inside that range passes unchanged.
    EXPECT_EQ(Engine::create(48000, 8).engine.block(), 16u);
    EXPECT_EQ(Engine::create(48000, 100000).engine.block(), 8192u);
    EXPECT_EQ(Engine::create(48000, 1024).engine.block(), 1024u);
}

}  // namespace
}  // namespace engine
