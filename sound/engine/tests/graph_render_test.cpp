#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/dsp/dynamics/dynamics.hpp"
#include "sound/engine/graph.hpp"
#include "sound/engine/mixdown.hpp"
#include "sound/engine/tests/graph_fixture.hpp"

namespace engine {
namespace {

using testing::add_media;
using testing::clip_of;
using testing::track_with;

constexpr std::uint32_t RATE = 48000;

std::shared_ptr<audio::AudioBuffer> constant(std::size_t channels, std::uint64_t frames,
                                             std::vector<float> values) {
    std::vector<std::vector<float>> data;
    for (std::size_t c = 0; c < channels; ++c) {
        data.emplace_back(frames, values[c]);
    }
    return std::make_shared<audio::AudioBuffer>(
        audio::AudioBuffer::create(RATE, std::move(data)).value());
}

struct Mix {
    std::vector<float> left;
    std::vector<float> right;
};

// `frames` frames of the graph from frame 0, in blocks of `block`.
Mix render(Graph& graph, std::uint64_t frames, std::uint64_t block = 1024) {
    Mix mix{std::vector<float>(frames), std::vector<float>(frames)};
    const std::span<float> output[] = {mix.left, mix.right};
    for (std::uint64_t at = 0; at < frames; at += block) {
        graph.render(at, std::min(block, frames - at), output, at);
    }
    return mix;
}

// A session of one track per clip, every track a pass-through at 0 dB
// (stereo tracks pan by balance, centred: gain 1).
struct Rig {
    session::Session session{RATE};
    session::MediaCache cache;
    std::vector<session::Track> tracks;

    Rig() { tracks.reserve(8); }

    session::Track& add_track(std::uint64_t channels, session::Clip clip,
                              std::shared_ptr<audio::AudioBuffer> audio) {
        add_media(session, cache, clip.media, std::move(audio));
        session::Track track = track_with(tracks.size() + 1);
        track.channels = channels;
        track.clips = session::clips::into_shared({std::move(clip)});
        tracks.push_back(std::move(track));
        return tracks.back();
    }
    std::unique_ptr<Graph> graph(std::uint64_t block = 1024) {
        session.tracks = session::into_shared(tracks);
        auto graph = engine::render::prepare(session, cache, RATE, block);
        EXPECT_TRUE(graph) << graph.error().fmt();
        return graph ? std::move(*graph) : nullptr;
    }
};

TEST(GraphRender, FadesTogetherLongerThanTheClipShareIt) {
    Rig rig;
    session::Clip clip = clip_of(1, 0, 100);
    clip.fade_in = {80, session::FadeShape::Linear};
    clip.fade_out = {80, session::FadeShape::Linear};
    rig.add_track(2, clip, constant(1, 100, {1.0f}));
    const Mix mix = render(*rig.graph(), 100);
    // Fades of 50 and 50: up to the middle and down again.
    EXPECT_FLOAT_EQ(mix.left[0], 0.5f / 50.0f);
    EXPECT_FLOAT_EQ(mix.left[49], 49.5f / 50.0f);
    EXPECT_FLOAT_EQ(mix.left[50], 49.5f / 50.0f);
    EXPECT_FLOAT_EQ(mix.left[99], 0.5f / 50.0f);
}

TEST(GraphRender, FadeShapesAtTheirFirstAndLastFrames) {
    struct Case {
        session::FadeShape shape;
        float first;  // u = 0.125
    };
    const Case cases[] = {
        {session::FadeShape::Linear, 0.125f},
        {session::FadeShape::EqualPower, std::sin(0.125f * 3.14159265f / 2.0f)},
        {session::FadeShape::Logarithmic, 1.0f - 0.875f * 0.875f * 0.875f},
        {session::FadeShape::Exponential, 0.125f * 0.125f * 0.125f},
        {session::FadeShape::SCurve, 0.5f - 0.5f * std::cos(0.125f * 3.14159265f)},
    };
    for (const auto& c : cases) {
        Rig rig;
        session::Clip clip = clip_of(1, 10, 12);
        clip.fade_in = {4, c.shape};
        clip.fade_out = {4, c.shape};
        rig.add_track(2, clip, constant(1, 100, {1.0f}));
        const Mix mix = render(*rig.graph(), 30);
        EXPECT_EQ(mix.left[9], 0.0f);
        EXPECT_NEAR(mix.left[10], c.first, 1e-6f) << static_cast<int>(c.shape);
        EXPECT_FLOAT_EQ(mix.left[15], 1.0f);
        EXPECT_NEAR(mix.left[21], c.first, 1e-6f) << static_cast<int>(c.shape);
        EXPECT_EQ(mix.left[22], 0.0f);
    }
}

TEST(GraphRender, ClipsPlayOnlyTheAudioTheyHave) {
    Rig rig;
    rig.add_track(2, clip_of(1, 0, 500, 200), constant(1, 300, {1.0f}));
    rig.add_track(2, clip_of(2, 0, 500, 400), constant(1, 300, {1.0f}));
    const Mix mix = render(*rig.graph(), 600);
    // The first runs out of audio after 100 frames; the second has none.
    EXPECT_FLOAT_EQ(mix.left[99], 1.0f);
    EXPECT_EQ(mix.left[100], 0.0f);
    EXPECT_EQ(mix.left[0], 1.0f);
}

// An edited file's audio is made of pieces of shared samples, which the
// render must read across, within a block as at its edges.
TEST(GraphRender, AudioOfSeveralPiecesPlaysAsTheSameSamplesInOne) {
    for (const auto [audio_channels, track_channels] :
         {std::pair{1u, 2u}, std::pair{2u, 1u}, std::pair{2u, 2u}}) {
        SCOPED_TRACE(audio_channels * 10 + track_channels);
        const auto whole = testing::sine(RATE, audio_channels, 300000, 997.0f);
        // A short copied run between two shared ones: three pieces.
        auto pieces = std::make_shared<audio::AudioBuffer>(
            whole->spliced(100000, 100500, whole->slice(100000, 100500)).value());
        ASSERT_EQ(pieces->piece_count(), 3u);
        session::Clip clip = clip_of(1, 300, 290000, 37);
        clip.fade_in = {5000, session::FadeShape::EqualPower};
        clip.fade_out = {5000, session::FadeShape::Linear};
        Rig with_whole;
        with_whole.add_track(track_channels, clip, whole);
        Rig with_pieces;
        with_pieces.add_track(track_channels, clip, pieces);
        const Mix expected = render(*with_whole.graph(), 300000);
        const Mix got = render(*with_pieces.graph(), 300000);
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.right, expected.right);
    }
}

TEST(GraphRender, ChannelsMeetTracksOfOtherWidths) {
    Rig rig;
    rig.add_track(1, clip_of(1, 0, 64), constant(2, 64, {0.2f, 0.6f}));  // (L + R) / 2
    rig.add_track(2, clip_of(2, 100, 64), constant(1, 64, {0.5f}));
    const Mix mix = render(*rig.graph(), 200);
    // The one-channel track at constant power, centred.
    const float centre = std::cos(0.5f * 3.14159265f / 2.0f);
    EXPECT_NEAR(mix.left[10], 0.4f * centre, 1e-6f);
    EXPECT_NEAR(mix.right[10], 0.4f * centre, 1e-6f);
    // A mono clip on a two-channel track: both channels at full gain.
    EXPECT_FLOAT_EQ(mix.left[110], 0.5f);
    EXPECT_FLOAT_EQ(mix.right[110], 0.5f);
}

TEST(GraphRender, SoloSilencesTheOthersButNotThePostFaderSendsOfTheSoloed) {
    Rig rig;
    session::Bus bus;
    bus.id = 50;
    bus.name = "bus";
    bus.strip.mute = true;  // a muted bus still feeds its pre-fader sends
    session::Bus reverb;
    reverb.id = 60;
    reverb.name = "reverb";
    bus.sends.push_back({.bus = 60, .level_db = 0.0f, .pre_fader = true, .automation = {}});
    rig.session.buses = session::into_shared(std::vector<session::Bus>{bus, reverb});
    session::Track& soloed = rig.add_track(2, clip_of(1, 0, 2048), constant(1, 2048, {0.25f}));
    soloed.strip.solo = true;
    soloed.sends.push_back({.bus = 50, .level_db = 0.0f, .pre_fader = false, .automation = {}});
    session::Track& other = rig.add_track(2, clip_of(2, 0, 2048), constant(1, 2048, {0.5f}));
    other.sends.push_back({.bus = 60, .level_db = 0.0f, .pre_fader = true, .automation = {}});
    auto graph = rig.graph();
    const Mix mix = render(*graph, 2048);
    // Soloed track (0.25) plus, through the muted bus's pre-fader send, the
    // reverb bus (0.25); nothing of the other track.
    EXPECT_FLOAT_EQ(mix.left[2000], 0.5f);
    EXPECT_FLOAT_EQ(mix.right[2000], 0.5f);
}

TEST(GraphRender, LatencyCompensationKeepsTracksAligned) {
    Rig rig;
    session::Insert pitch;
    pitch.effect.settings = session::PitchShift{.semitones = 3.0f, .cents = 0.0f};
    session::Track& shifted = rig.add_track(2, clip_of(1, 0, 16000), constant(1, 16000, {0.0f}));
    shifted.inserts.push_back(pitch);
    std::vector<std::vector<float>> data = {std::vector<float>(16000, 0.0f)};
    data[0][100] = 1.0f;
    rig.add_track(2, clip_of(2, 0, 16000),
                  std::make_shared<audio::AudioBuffer>(
                      audio::AudioBuffer::create(RATE, std::move(data)).value()));
    auto graph = rig.graph();
    ASSERT_GT(graph->latency, 0u);
    ASSERT_LT(graph->latency, 15000u);
    const Mix mix = render(*graph, 16000);
    const std::uint64_t at = 100 + graph->latency;
    EXPECT_FLOAT_EQ(mix.left[at], 1.0f);
    EXPECT_EQ(mix.left[100], 0.0f);
}

// A stereo buffer of silence with one impulse per channel at `at`.
std::shared_ptr<audio::AudioBuffer> impulses(std::uint64_t frames, std::uint64_t at, float left,
                                             float right) {
    std::vector<std::vector<float>> data(2, std::vector<float>(frames, 0.0f));
    data[0][at] = left;
    data[1][at] = right;
    return std::make_shared<audio::AudioBuffer>(
        audio::AudioBuffer::create(RATE, std::move(data)).value());
}

// Stereo tracks behind none, one and two look-ahead limiters: each lacks a
// different share of the graph's latency, and every channel of every track
// must come out at the same frame.
struct UnequalLatencies {
    static constexpr std::uint64_t FRAMES = 4096;
    static constexpr std::uint64_t IMPULSE_AT = 100;
    // A different size per track and channel, so that the sum at one frame
    // proves each arrived there.
    static constexpr float SIZES[3][2] = {{0.01f, 0.02f}, {0.04f, 0.08f}, {0.16f, 0.32f}};
    Rig rig;

    UnequalLatencies() {
        for (std::uint64_t t = 0; t < 3; ++t) {
            session::Track& track =
                rig.add_track(2, clip_of(t + 1, 0, FRAMES),
                              impulses(FRAMES, IMPULSE_AT, SIZES[t][0], SIZES[t][1]));
            for (std::uint64_t n = 0; n < t; ++n) {
                session::Insert limiter;
                limiter.effect.settings = session::Limiter{};
                track.inserts.push_back(limiter);
            }
        }
    }
    static float sum(std::size_t channel) {
        return SIZES[0][channel] + SIZES[1][channel] + SIZES[2][channel];
    }
};

// Every sample but the one at `at` is silent, and that one holds `value`.
void expect_only_at(std::span<const float> channel, std::uint64_t at, float value,
                    const char* what) {
    ASSERT_LT(at, channel.size()) << what;
    EXPECT_NEAR(channel[at], value, 1e-6f) << what;
    for (std::uint64_t f = 0; f < channel.size(); ++f) {
        if (f != at && channel[f] != 0.0f) {
            ADD_FAILURE() << what << ": " << channel[f] << " at frame " << f
                          << ", expected only at " << at;
            return;
        }
    }
}

TEST(GraphRender, TracksOfUnequalLatencyStayAlignedOnEveryChannel) {
    UnequalLatencies session;
    auto graph = session.rig.graph();
    ASSERT_NE(graph, nullptr);
    const std::uint64_t one = dsp::LimiterProcessor::lookahead_for(static_cast<float>(RATE));
    ASSERT_EQ(graph->latency, 2 * one);
    const Mix mix = render(*graph, UnequalLatencies::FRAMES);
    const std::uint64_t at = UnequalLatencies::IMPULSE_AT + graph->latency;
    expect_only_at(mix.left, at, UnequalLatencies::sum(0), "left");
    expect_only_at(mix.right, at, UnequalLatencies::sum(1), "right");
}

TEST(GraphRender, AMixdownOfTracksOfUnequalLatencyIsAlignedAtTheirOwnTime) {
    UnequalLatencies session;
    session.rig.session.tracks = session::into_shared(session.rig.tracks);
    const auto mix = engine::render::mixdown(session.rig.session, session.rig.cache, {},
                                             [](float) { return true; });
    ASSERT_TRUE(mix) << mix.error().fmt();
    ASSERT_EQ(mix->channel_count(), 2u);
    // The mixdown takes the graph's latency off: the impulses are where the
    // clips hold them.
    expect_only_at(mix->channel(0), UnequalLatencies::IMPULSE_AT, UnequalLatencies::sum(0), "left");
    expect_only_at(mix->channel(1), UnequalLatencies::IMPULSE_AT, UnequalLatencies::sum(1),
                   "right");
}

TEST(GraphRender, DialogueDucksMusicTowardsTheDuckingGain) {
    Rig rig;
    session::Track& dialogue = rig.add_track(2, clip_of(1, 0, RATE), constant(1, RATE, {0.01f}));
    dialogue.kind = session::TrackKind::Dialogue;
    session::Track& music =
        rig.add_track(2, clip_of(2, 0, 3 * RATE), constant(1, 3 * RATE, {1.0f}));
    music.kind = session::TrackKind::Music;
    music.ducking = session::Ducking{.amount_db = 12.0f};
    auto graph = rig.graph();
    const Mix mix = render(*graph, 3 * RATE);
    const float duck_gain = std::pow(10.0f, -12.0f / 20.0f);
    // 50 ms attack: after 0.5 s fully ducked (plus the dialogue itself).
    EXPECT_NEAR(mix.left[RATE / 2], duck_gain + 0.01f, 1e-3f);
    // One attack time constant in: 1 - 1/e of the way down.
    const float after_tau = 1.0f + (1.0f - std::exp(-1.0f)) * (duck_gain - 1.0f);
    EXPECT_NEAR(mix.left[RATE / 20], after_tau + 0.01f, 2e-3f);
    // The follower takes 0.4 × ln(0.01 / 0.0056) ≈ 0.23 s to fall below the
    // threshold once the dialogue stops; the music is still held down there
    // and back up long after with the 600 ms release.
    EXPECT_LT(mix.left[RATE + RATE / 5], duck_gain + 0.01f);
    EXPECT_GT(mix.left[3 * RATE - 1], 0.95f);
}

TEST(GraphRender, MetersHoldPeaksUntilTakenAndTheLastBlocksRms) {
    Rig rig;
    rig.add_track(2, clip_of(1, 0, 1024), constant(2, 1024, {0.5f, -0.25f}));
    auto graph = rig.graph();
    (void)render(*graph, 1024);
    const auto [left, right] = graph->meters->take_peak(0);
    EXPECT_FLOAT_EQ(left, 0.5f);
    EXPECT_FLOAT_EQ(right, 0.25f);
    EXPECT_FLOAT_EQ(graph->meters->rms(0).first, 0.5f);
    EXPECT_FLOAT_EQ(graph->meters->rms(0).second, 0.25f);
    EXPECT_FLOAT_EQ(graph->meters->take_peak(1).first, 0.5f);  // master
    EXPECT_EQ(graph->meters->take_peak(0).first, 0.0f);
    std::vector<float> after(1024);
    const std::span<float> output[] = {after, after};
    graph->render(1024, 1024, output, 0);  // silence after the clip: RMS follows
    EXPECT_EQ(graph->meters->rms(0).first, 0.0f);
}

TEST(GraphRender, ResetClearsSignalMemoryAndSettleOnlyAfterRendering) {
    Rig rig;
    session::Insert echo;
    echo.effect.settings = session::Echo{};
    session::Track& track = rig.add_track(2, clip_of(1, 0, 512), constant(1, 512, {0.5f}));
    track.inserts.push_back(echo);
    auto graph = rig.graph();
    EXPECT_FALSE(graph->holds_signal);
    Mix tail{std::vector<float>(48000), std::vector<float>(48000)};
    const std::span<float> output[] = {tail.left, tail.right};
    graph->render(0, 1024, output, 0);
    EXPECT_TRUE(graph->holds_signal);
    graph->settle();
    EXPECT_FALSE(graph->holds_signal);
    // Nothing of the echo is left to hear at the echo's delay.
    std::ranges::fill(tail.left, 0.0f);
    for (std::uint64_t at = 20000; at < 40000; at += 1024) {
        graph->render(at, 1024, output, at - 20000);
    }
    EXPECT_TRUE(std::ranges::all_of(tail.left, [](float x) { return x == 0.0f; }));
}

}  // namespace
}  // namespace engine
