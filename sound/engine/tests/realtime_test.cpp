// The callback path allocates and frees nothing, whatever the session
// holds and whatever commands arrive.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/testing/allocation_counter.hpp"
#include "sound/engine/controller.hpp"
#include "sound/engine/engine.hpp"
#include "sound/engine/tests/graph_fixture.hpp"

namespace engine {
namespace {

using session::AutoPoint;
using session::Curve;
using testing::add_media;
using testing::clip_of;

// One rate serves the session, the test tones, prepare() and Engine::create(). It is also the time
// unit here: RATE frames are one second, RATE / 2 is 24000.
constexpr std::uint32_t RATE = 48000;

// Commands hold owned payloads, so a list of them cannot be copied from an
// initializer list.
template <class... Kinds>
std::vector<Command> commands(Kinds... kinds) {
    // The comma fold appends left to right, so the commands are sent in the order they are
    // written, which matters for pairs such as CountIn before Play.
    std::vector<Command> list;
    (list.emplace_back(std::move(kinds)), ...);
    return list;
}

// Expands to one default-built effect per variant alternative. The position in the result equals
// the variant index, which is what lets FullSession pick kinds by number.
template <std::size_t... I>
std::vector<session::Effect> effects_of(std::index_sequence<I...>) {
    return {session::Effect{std::variant_alternative_t<I, session::Effect::Settings>{}}...};
}

// One insert of every effect kind there is.
std::vector<session::Effect> every_effect() {
    return effects_of(std::make_index_sequence<std::variant_size_v<session::Effect::Settings>>{});
}

// Runs from `from` at frame 0 to `to` at 24000 and back to `from` at 48000. The curve passed in is
// set on the first point only; the other two stay Linear and Hold.
session::Automation lane(float from, float to, Curve curve) {
    session::Automation automation;
    automation.points = {AutoPoint{0, from, curve}, AutoPoint{RATE / 2, to, Curve::Linear},
                         AutoPoint{RATE, from, Curve::Hold}};
    return automation;
}

// Only entry 0 of the automation is filled, with the same 0 to 1 lane whatever the effect kind.
session::Insert automated(session::Effect effect, bool enabled = true) {
    session::Insert insert;
    insert.effect = std::move(effect);
    insert.enabled = enabled;
    insert.automation[0] = lane(0.0f, 1.0f, Curve::Smooth);
    return insert;
}

session::Strip automated_strip() {
    session::Strip strip;
    strip.volume_automation = lane(-12.0f, 0.0f, Curve::Linear);
    strip.pan_automation = lane(-1.0f, 1.0f, Curve::Smooth);
    return strip;
}

// Every track kind, one- and two-channel tracks,
// ducking, clips with every fade shape, pre- and post-fader sends with
// level automation, a chain of buses, every effect kind as an automated
// insert (one disabled) on tracks, buses and the master, and volume and
// pan automation on every strip.
struct FullSession {
    session::Session session{RATE};
    session::MediaCache cache;

    // Signal runs from track index 2 to bus 100 to bus 101, while both sends of each track and the
    // pre-fader send of bus 100 feed the buses as well. The media must be added before graph() is
    // called, because prepare() gets the session and the cache together.
    FullSession() {
        add_media(session, cache, 1, testing::sine(RATE, 1, 2 * RATE, 220.0f));
        add_media(session, cache, 2, testing::sine(RATE, 2, 2 * RATE, 330.0f));
        session::Bus first;
        first.id = 100;
        first.name = "first";
        first.strip = automated_strip();
        first.output = session::Output::to_bus(101);
        first.sends.push_back({.bus = 101,
                               .level_db = -6.0f,
                               .pre_fader = true,
                               .automation = lane(-20, 0, Curve::Hold)});
        session::Bus second;
        second.id = 101;
        second.name = "second";
        second.strip = automated_strip();
        // The numbers used below are positions in the Settings variant, so reordering its
        // alternatives silently changes which effect sits where. The list needs at least 14
        // entries for effects[13] to exist.
        const auto effects = every_effect();
        first.inserts = {automated(effects[12]), automated(effects[6])};  // reverb, compressor
        second.inserts = {automated(effects[13])};                        // echo
        // Bus 101 is listed before bus 100 although 100 feeds it, so the list order is the reverse
        // of the signal flow.
        session.buses = session::into_shared(std::vector<session::Bus>{second, first});
        session.master = automated_strip();
        session.master_inserts = {automated(effects[7])};  // limiter

        const session::TrackKind kinds[] = {
            session::TrackKind::Dialogue, session::TrackKind::Music, session::TrackKind::Effects,
            session::TrackKind::Ambience, session::TrackKind::Other};
        const std::uint64_t channels[] = {1, 2, 2, 1, 2};
        std::vector<session::Track> tracks;
        for (std::size_t k = 0; k < 5; ++k) {
            session::Track track = testing::track_with(k + 1);
            track.kind = kinds[k];
            track.channels = channels[k];
            track.strip = automated_strip();
            // Four pan laws over five tracks: 0, 1, 2, 3 and 0 again.
            track.strip.pan_law = static_cast<session::PanLaw>(k % 4);
            // Clips a and b use opposite media: 1 and 2 on even k, 2 and 1 on odd k. One- and
            // two-channel sources therefore both meet one- and two-channel tracks.
            session::Clip a = clip_of(1 + k % 2, 1000 * k, RATE);
            a.id = 10 * k + 1;
            // Over the five tracks each shape from 0 to 4 is used once as a fade-in and once as a
            // fade-out. The last track wraps: k = 4 fades in with shape 4 and out with shape 0.
            a.fade_in = {4000, static_cast<session::FadeShape>(k)};
            a.fade_out = {4000, static_cast<session::FadeShape>((k + 1) % 5)};
            session::Clip b = clip_of(2 - k % 2, RATE / 2 + 1000 * k, RATE, 500);
            b.id = 10 * k + 2;
            track.clips = session::clips::into_shared({a, b});
            // Even tracks send pre-fader to bus 100 and post-fader to bus 101, odd tracks the
            // other way round. Only the send to bus 100 has a level lane, so fixed levels are
            // covered too.
            track.sends.push_back({.bus = 100,
                                   .level_db = -3.0f,
                                   .pre_fader = k % 2 == 0,
                                   .automation = lane(-30, 0, Curve::Linear)});
            track.sends.push_back(
                {.bus = 101, .level_db = -9.0f, .pre_fader = k % 2 == 1, .automation = {}});
            // Track k takes effects 4k to 4k + 3, so five tracks have room for 20 kinds; a 21st
            // would need another track or more inserts each. The disabled insert is effect 5, the
            // second on track k = 1.
            for (std::size_t e = 4 * k; e < 4 * k + 4 && e < effects.size(); ++e) {
                track.inserts.push_back(automated(effects[e], e != 5));
            }
            if (k == 1) {
                track.ducking = session::Ducking{.amount_db = 12.0f};
            }
            if (k == 2) {
                track.output = session::Output::to_bus(100);
            }
            tracks.push_back(std::move(track));
        }
        session.tracks = session::into_shared(std::move(tracks));
    }

    // Builds a fresh graph on each call, so the test can swap in several. A failure is reported
    // with EXPECT because ASSERT cannot be used in a function that returns a value; the result is
    // then null.
    std::unique_ptr<Graph> graph() {
        auto graph = engine::render::prepare(session, cache, RATE, 1024);
        EXPECT_TRUE(graph) << graph.error().fmt();
        return graph ? std::move(*graph) : nullptr;
    }
};

TEST(Realtime, TheCallbackAllocatesAndFreesNothing) {
    FullSession full;
    auto parts = Engine::create(RATE, 1024);
    Engine& engine = parts.engine;
    Controller& controller = parts.controller;
    auto first = full.graph();
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->latency, 0u);  // the pitch shifter: delay lines are in use
    ASSERT_TRUE(controller.swap_graph(std::move(first)));
    auto [monitor_in, monitor_out] = make_ring<float>(1 << 15);
    ASSERT_TRUE(controller.set_input_monitor(
        std::make_unique<MonitorSource>(std::move(monitor_out)), 1.0f));
    ASSERT_TRUE(controller.swap_recorder(std::make_shared<TakeState>()));

    const ClickConfig click{.bpm = 137.0f, .volume = 0.5f, .beats_per_bar = 3};
    // What arrives before each callback, by callback number.
    const auto commands_for = [&](int callback) -> std::vector<Command> {
        switch (callback % 40) {
            case 0:
                // With the block sizes below, the first two callbacks cover 1024 + 480 = 1504
                // frames, so a count-in of 3000 ends inside the third, not on a block edge.
                return commands(command::CountIn{click, 3000}, command::Play{});
            case 3:
                return commands(command::Metronome{true, click}, command::TrackSolo{1, true});
            case 6:
                return commands(command::TrackMute{0, true}, command::TrackVolume{2, -10.0f},
                                command::TrackPan{3, 0.5f}, command::MasterVolume{-3.0f});
            case 9:
                return commands(command::EffectParam{2, 1, 0, 0.25f}, command::TrackSolo{1, false},
                                command::TrackMute{0, false});
            case 12:
                // The punch span lies inside the loop span. The seek at step 20 goes to 70000,
                // past the loop's end at 40000.
                return commands(command::LoopSpan{20000, 40000, true, true},
                                command::PunchSpan{{25000, 30000, true}}, command::Record{true});
            case 20:
                return commands(command::Seek{70000});
            case 25:
                return commands(command::Stop{}, command::Locate{5000});
            case 30:
                return commands(command::Record{false}, command::Play{});
            case 35:
                return commands(command::Stop{});
            default:
                return {};
        }
    };
    const std::size_t channel_choices[] = {2, 1, 2, 4};
    // 4096 is four times the 1024 given to Engine::create() and prepare(), and 17 is a tiny odd
    // block. The buffer below has room for the largest block at four channels.
    const std::uint64_t frame_choices[] = {1024, 480, 4096, 17, 1024, 2048};
    std::vector<float> output(4096 * 4);
    std::vector<float> input(2 * 1024, 0.01f);
    std::vector<float> tapped(1 << 16);
    for (int callback = 0; callback < 400; ++callback) {
        for (Command& command : commands_for(callback)) {
            ASSERT_TRUE(controller.send(std::move(command), Criticality::Normal));
        }
        if (callback % 100 == 50) {  // a new graph while playing
            ASSERT_TRUE(controller.swap_graph(full.graph()));
        }
        // Falls on steps 35 and 15 of the script in turn: just after a Stop, and while Record is
        // on.
        if (callback % 100 == 75) {
            ASSERT_TRUE(controller.swap_recorder(std::make_shared<TakeState>()));
        }
        monitor_in.push_some(input);
        const std::size_t channels = channel_choices[callback % 4];
        const std::uint64_t frames = frame_choices[callback % 6];
        const std::span<float> out = std::span(output).first(frames * channels);
        {
            // The inner block holds only process() and the checks. Building commands and graphs,
            // filling the monitor ring and draining returns allocate or free as they like outside
            // it.
            const base::testing_support::AllocationCounter counter;
            engine.process(out, channels);
            EXPECT_EQ(counter.allocations(), 0u) << "callback " << callback;
            EXPECT_EQ(counter.frees(), 0u) << "callback " << callback;
        }
        parts.tap.pop_some(tapped);
        controller.drain_returns();
    }
    // Shows that playback moved, so the zero counts do not come from an idle engine. The last
    // command goes out before callback 395, which leaves time for it to be acknowledged by the
    // end.
    EXPECT_GT(controller.shared()->position.load(), 0u);
    EXPECT_EQ(controller.unacknowledged(), 0u);
}

}  // namespace
}  // namespace engine
