/*
 * Renders small sessions to a stereo buffer and checks every frame, length, error or progress
 * value against something worked out separately. SumSession carries its own arithmetic model of
 * the signal path, so a mix can be compared with plain formulas. LatencySession and rendered_whole
 * instead provide a reference made by the engine's own graph, against which windowed streaming and
 * the one-shot mixdown must match exactly. The remaining tests build their sessions inline. In
 * each, a session and a media cache are filled first, because mixdown and MixStream::open take
 * both.
 */
#include "sound/engine/mixdown.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "sound/dsp/float_mode.hpp"
#include "sound/engine/prepare.hpp"
#include "sound/engine/tests/graph_fixture.hpp"

namespace engine::render {
namespace {

using engine::testing::add_media;
using engine::testing::clip_of;
using engine::testing::track_with;
using session::AutoPoint;
using session::Curve;

constexpr std::uint32_t RATE = 48000;
constexpr double PI = std::numbers::pi;

// Progress callback for tests that do not watch progress. Returning false would cancel the
// mixdown, so it answers true whatever it is given.
bool keep_going(float) {
    return true;
}

// Decibels of amplitude to a linear factor: 0 dB gives 1, -20 dB gives 0.1.
double gain_of(double db) {
    return std::pow(10.0, db / 20.0);
}

// Linear from (a, va) to (b, vb), holding outside.
double linear(double f, double a, double va, double b, double vb) {
    // The two early returns also keep the division away from a zero span: if a equals b, one of
    // them has already been taken. Between the ends, (2000, -12) to (12000, 0) gives -6 at frame
    // 7000.
    if (f <= a) {
        return va;
    }
    if (f >= b) {
        return vb;
    }
    return va + (vb - va) * (f - a) / (b - a);
}

session::Automation points(std::vector<AutoPoint> list) {
    session::Automation automation;
    automation.points = std::move(list);
    return automation;
}

// Two tracks, two buses in a chain listed against their order, sends
// before and after the fader, automation on volume, pan, a send level and
// an insert parameter.
struct SumSession {
    // Length of the music clip, which starts at 0. The voice clip ends earlier, at 16000, so this
    // is also the length of the whole mix.
    static constexpr std::uint64_t END = 18000;
    session::Session session{RATE};
    session::MediaCache cache;
    std::shared_ptr<audio::AudioBuffer> mono = engine::testing::sine(RATE, 1, 20000, 440.0f);
    std::shared_ptr<audio::AudioBuffer> stereo;

    SumSession() {
        stereo = engine::testing::sine(RATE, 2, 20000, 660.0f);
        auto channels = stereo->channels();
        // The right channel becomes the left at half level and opposite sign, so swapped or merged
        // channels would show up as a difference.
        for (float& x : channels[1]) {
            x *= -0.5f;
        }
        stereo = std::make_shared<audio::AudioBuffer>(
            audio::AudioBuffer::create(RATE, std::move(channels)).value());
        add_media(session, cache, 1, mono);
        add_media(session, cache, 2, stereo);

        session::Bus into_master;
        into_master.id = 20;
        into_master.name = "B";
        session::Bus into_bus;
        into_bus.id = 10;
        into_bus.name = "A";
        into_bus.strip.volume_db = -2.0f;
        into_bus.strip.pan = 0.2f;
        into_bus.output = session::Output::to_bus(20);
        // Bus 20 stands first although bus 10 feeds it. Mixing the buses in list order would take
        // 20 before its input from 10 is complete.
        session.buses = session::into_shared(std::vector<session::Bus>{into_master, into_bus});
        session.master.volume_db = -1.0f;

        session::Track voice = track_with(1);
        voice.channels = 1;
        // Plays 15000 frames from timeline frame 1000, starting at media frame 200. The last one
        // read is media frame 15199, inside the 20000 available.
        session::Clip clip = clip_of(1, 1000, 15000, 200);
        clip.gain_db = -3.0f;
        voice.clips = session::clips::into_shared({clip});
        voice.strip.pan = 0.3f;
        voice.strip.pan_law = session::PanLaw::Compromise;
        // The level rises from -12 dB to 0 dB between 2000 and 12000 and holds the outer values
        // before and after, which expected() mirrors with linear().
        voice.strip.volume_automation =
            points({{2000, -12.0f, Curve::Linear}, {12000, 0.0f, Curve::Hold}});
        voice.sends.push_back(
            {.bus = 10, .level_db = -10.0f, .pre_fader = false, .automation = {}});

        session::Track music = track_with(2);
        music.clips = session::clips::into_shared({clip_of(2, 0, END)});
        music.strip.pan_automation =
            points({{0, -1.0f, Curve::Linear}, {END, 1.0f, Curve::Linear}});
        session::Insert invert;
        // The static setting is off, so the inversion that expected() counts on between 5000 and
        // 9000 can come only from the lane on parameter 0.
        invert.effect.settings = session::Invert{.on = false};
        invert.automation[0] =
            points({{0, 0.0f, Curve::Hold}, {5000, 1.0f, Curve::Hold}, {9000, 0.0f, Curve::Hold}});
        music.inserts.push_back(invert);
        // Taken before the fader and pan, so the pan sweep of this track must not change what
        // reaches bus 20 through the send.
        music.sends.push_back(
            {.bus = 20,
             .level_db = 0.0f,
             .pre_fader = true,
             .automation = points({{0, -20.0f, Curve::Linear}, {END, 0.0f, Curve::Linear}})});
        music.output = session::Output::to_bus(10);
        session.tracks = session::into_shared(std::vector<session::Track>{voice, music});
    }

    // The mix frame f, worked out from the parts.
    std::pair<double, double> expected(std::uint64_t f) const {
        const double fd = static_cast<double>(f);
        double master_l = 0.0;
        double master_r = 0.0;
        double bus_a_l = 0.0;
        double bus_a_r = 0.0;
        double bus_b_l = 0.0;
        double bus_b_r = 0.0;
        // Voice: clip 1000..16000 from media frame 200, -3 dB; volume
        // automation; compromise pan law at 0.3; post-fader send -10 dB to A.
        if (f >= 1000 && f < 16000) {
            const double x = gain_of(-3.0) * mono->channel(0)[f - 1000 + 200];
            // Interpolation happens in decibels and the result is then turned into a factor. At
            // frame 7000 that is -6 dB, about 0.501; interpolating the factors themselves would
            // give about 0.626.
            const double g = gain_of(linear(fd, 2000, -12.0, 12000, 0.0));
            // Maps pan from -1..1 to 0..1, so 0.3 becomes 0.65. The compromise law is the
            // geometric mean of the constant-power and the linear law, giving about 0.428 on the
            // left and 0.744 on the right here.
            const double p = (0.3 + 1.0) / 2.0;
            const double l = std::sqrt(std::cos(p * PI / 2) * (1 - p)) * x * g;
            const double r = std::sqrt(std::sin(p * PI / 2) * p) * x * g;
            master_l += l;
            master_r += r;
            bus_a_l += l * gain_of(-10.0);
            bus_a_r += r * gain_of(-10.0);
        }
        // Music: inverted where the lane was 1 at the 32-frame control
        // point; pre-fader send to B with automated level; balance pan
        // automated from -1 to 1; into A.
        if (f < END) {
            // The insert reads its lane once per 32 frames, so a switch takes effect at the next
            // multiple of 32. The point at 5000 is first seen at frame 5024, and the one at 9000
            // at frame 9024.
            const std::uint64_t control = f / 32 * 32;
            const double sign = control >= 5000 && control < 9000 ? -1.0 : 1.0;
            const double xl = sign * stereo->channel(0)[f];
            const double xr = sign * stereo->channel(1)[f];
            const double send = gain_of(linear(fd, 0, -20.0, END, 0.0));
            bus_b_l += xl * send;
            bus_b_r += xr * send;
            const double pan = linear(fd, 0, -1.0, END, 1.0);
            // Balance only turns down the side away from the pan and leaves the other at 1: pan
            // 0.5 gives 0.5 on the left and 1 on the right.
            bus_a_l += xl * std::min(1.0 - pan, 1.0);
            bus_a_r += xr * std::min(1.0 + pan, 1.0);
        }
        // A: -2 dB, balance 0.2, into B; B into the master; the master -1 dB.
        bus_b_l += bus_a_l * 0.8 * gain_of(-2.0);
        // By now bus A holds both the voice send and the music, so it can be passed on to B.
        // Balance 0.2 leaves 0.8 on the left and 1 on the right.
        bus_b_r += bus_a_r * 1.0 * gain_of(-2.0);
        master_l += bus_b_l;
        master_r += bus_b_r;
        return {master_l * gain_of(-1.0), master_r * gain_of(-1.0)};
    }
};

// Compares all 18000 frames on both channels, so a wrong gain, pan, route or automation position
// anywhere in the session shows as the largest error.
TEST(Mixdown, EqualsTheSumOfItsParts) {
    SumSession sum;
    const auto mix = mixdown(sum.session, sum.cache, {}, keep_going);
    ASSERT_TRUE(mix) << mix.error().fmt();
    ASSERT_EQ(mix->channel_count(), 2u);
    ASSERT_EQ(mix->frames(), SumSession::END);
    double largest = 0.0;
    double loudest = 0.0;
    for (std::uint64_t f = 0; f < SumSession::END; ++f) {
        const auto [l, r] = sum.expected(f);
        // Keeps the worst deviation instead of asserting per frame, so a failure is reported once
        // and not thousands of times.
        largest =
            std::max({largest, std::abs(mix->channel(0)[f] - l), std::abs(mix->channel(1)[f] - r)});
        loudest = std::max({loudest, std::abs(l), std::abs(r)});
    }
    EXPECT_LT(largest, 1e-6);
    EXPECT_GT(loudest, 0.3);  // the sum is not trivially silent
}

TEST(Mixdown, LengthsFromRangeTailAndRate) {
    SumSession sum;
    struct Case {
        const char* name;
        MixdownOptions options;
        std::uint64_t frames;
    };
    // An end before the start counts as an empty range, leaving 0.5 s of tail, which is 24000
    // frames. A negative or NaN tail counts as none, and 90 s is cut to 60 s. With no rate given,
    // lengths are in frames of the session rate.
    const Case cases[] = {
        {"whole", {}, SumSession::END},
        {"range", {.range = session::Span{100, 1100}, .rate = {}, .tail_seconds = 0.0}, 1000},
        {"backwards range: only the tail",
         {.range = session::Span{5000, 100}, .rate = {}, .tail_seconds = 0.5},
         RATE / 2},
        {"tail limited to 60 s",
         {.range = session::Span{0, 0}, .rate = {}, .tail_seconds = 90.0},
         60 * RATE},
        {"negative tail", {.range = {}, .rate = {}, .tail_seconds = -3.0}, SumSession::END},
        {"NaN tail", {.range = {}, .rate = {}, .tail_seconds = std::nan("")}, SumSession::END},
    };
    for (const auto& c : cases) {
        const auto mix = mixdown(sum.session, sum.cache, c.options, keep_going);
        ASSERT_TRUE(mix) << c.name;
        EXPECT_EQ(mix->frames(), c.frames) << c.name;
    }
    // 44100 Hz mixed at 48000 Hz: the range 0..44100 gives 48000 frames.
    session::Session slower = engine::testing::session_with_tracks(44100, {});
    const auto resampled =
        mixdown(slower, sum.cache,
                {.range = session::Span{0, 44100}, .rate = 48000, .tail_seconds = 0.0}, keep_going);
    ASSERT_TRUE(resampled);
    EXPECT_EQ(resampled->frames(), 48000u);
    EXPECT_EQ(resampled->sample_rate(), 48000u);
}

TEST(Mixdown, AnEmptySessionGivesNoFramesAndNoProgress) {
    session::Session empty(RATE);
    session::MediaCache cache;
    int calls = 0;
    // The callback answers true on any call, so a count of zero means it was not called, rather
    // than that it cancelled the mix.
    const auto mix = mixdown(empty, cache, {}, [&](float) { return ++calls > 0; });
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->channel_count(), 2u);
    EXPECT_EQ(mix->frames(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST(Mixdown, LatencyIsRemovedSoTheMixLinesUpWithTheTimeline) {
    session::Session session(RATE);
    session::MediaCache cache;
    std::vector<float> impulse(8000, 0.0f);
    impulse[3000] = 1.0f;
    add_media(
        session, cache, 1,
        std::make_shared<audio::AudioBuffer>(audio::AudioBuffer::create(RATE, {impulse}).value()));
    session::Track dry = track_with(1);
    dry.clips = session::clips::into_shared({clip_of(1, 0, 8000)});
    // The pitch shifter on this track delays its output, so the dry track has to be delayed to
    // match. The mix must then drop that common delay for the impulse to stay at frame 3000.
    session::Track shifted = track_with(2);
    session::Insert pitch;
    pitch.effect.settings = session::PitchShift{.semitones = 2.0f, .cents = 0.0f};
    shifted.inserts.push_back(pitch);
    session.tracks = session::into_shared(std::vector<session::Track>{dry, shifted});
    const auto mix = mixdown(session, cache, {}, keep_going);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->frames(), 8000u);
    EXPECT_FLOAT_EQ(mix->channel(0)[3000], 1.0f);
    // The frame before must be exactly zero, which rules out an impulse that is early or smeared.
    EXPECT_EQ(mix->channel(0)[2999], 0.0f);
}

// The session of the latency test: an impulse dry and through a pitch
// shift, whose latency the mix takes off.
struct LatencySession {
    session::Session session{RATE};
    session::MediaCache cache;

    LatencySession() {
        std::vector<float> impulse(30000, 0.0f);
        impulse[3000] = 1.0f;
        // Placed well after the impulse, so the render also has to deal with a sample that is not
        // finite, on the dry path and at the input of the shifter.
        impulse[20000] = std::numeric_limits<float>::quiet_NaN();
        add_media(session, cache, 1,
                  std::make_shared<audio::AudioBuffer>(
                      audio::AudioBuffer::create(RATE, {impulse}).value()));
        session::Track dry = track_with(1);
        dry.clips = session::clips::into_shared({clip_of(1, 0, 30000)});
        session::Track shifted = track_with(2);
        session::Clip copy = clip_of(1, 0, 30000);
        // Both clips are built from the same arguments, so the second gets another id to keep the
        // two apart.
        copy.id += 1;
        shifted.clips = session::clips::into_shared({copy});
        session::Insert pitch;
        pitch.effect.settings = session::PitchShift{.semitones = 2.0f, .cents = 0.0f};
        shifted.inserts.push_back(pitch);
        session.tracks = session::into_shared(std::vector<session::Track>{dry, shifted});
    }
};

// The graph rendered whole in blocks of 4096 from frame 0, its latency cut
// off the front and what is not finite made silent: what the mix is.
std::vector<std::vector<float>> rendered_whole(const session::Session& session,
                                               session::MediaCache& cache, std::uint64_t frames) {
    // Held until the function returns, so that all blocks are rendered in the same floating-point
    // mode. The callers compare the result without a tolerance.
    const dsp::SubnormalsFlushed flushed;
    auto graph = prepare(session, cache, RATE, 4096).value();
    // The first latency frames are cut off below, so that many more have to be rendered for the
    // requested number to remain.
    const std::uint64_t total = frames + graph->latency;
    std::vector<std::vector<float>> out(2, std::vector<float>(total, 0.0f));
    const std::span<float> spans[] = {out[0], out[1]};
    for (std::uint64_t done = 0; done < total; done += 4096) {
        // The output starts at timeline frame 0, so the timeline position and the offset into the
        // buffers are both done. The last block is shorter: a total of 22800 frames ends with 2320
        // after five full blocks.
        graph->render(done, std::min<std::uint64_t>(4096, total - done), spans, done);
    }
    for (auto& channel : out) {
        channel.erase(channel.begin(),
                      channel.begin() + static_cast<std::ptrdiff_t>(graph->latency));
        // Besides matching the mix, this makes the comparison possible at all: NaN is not equal to
        // itself, so one left in would fail the == of the vectors.
        std::ranges::replace_if(channel, [](float x) { return !std::isfinite(x); }, 0.0f);
    }
    return out;
}

TEST(MixStream, GivesTheWholeRendersFramesInWindowsOfAnySize) {
    SumSession sum;
    LatencySession delayed;
    // Holds references, so both fixtures must outlive the loop over the cases.
    const struct {
        const char* name;
        const session::Session& session;
        session::MediaCache& cache;
    } cases[] = {{"buses and automation", sum.session, sum.cache},
                 {"latency and a NaN", delayed.session, delayed.cache}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = MixStream::open(
            c.session, c.cache, {.range = std::nullopt, .rate = std::nullopt, .tail_seconds = 0.1});
        ASSERT_TRUE(stream) << stream.error().fmt();
        const auto whole = rendered_whole(c.session, c.cache, (*stream)->frames());
        // Makes sure the NaN at frame 20000 lies inside the compared part. The lengths with the
        // 0.1 s tail are 22800 and 34800 frames.
        ASSERT_GT(whole[0].size(), 20000u);
        // Single frames, sizes below, at and above a block of 4096, and one larger than either
        // mix. The loop takes them in turn.
        const std::uint64_t sizes[] = {1, 777, 4096, 5000, 100000};
        std::vector<std::vector<float>> read(2);
        for (std::uint64_t first = 0, turn = 0; first < (*stream)->frames(); ++turn) {
            const auto window = (*stream)->at(first, sizes[turn % std::size(sizes)]);
            ASSERT_EQ(window.size(), 2u);
            for (std::size_t ch = 0; ch < 2; ++ch) {
                read[ch].insert(read[ch].end(), window[ch].begin(), window[ch].end());
            }
            // Advances by what was returned, not by what was asked for, since a window can hold
            // fewer frames: the request for 100000 exceeds both mixes.
            first += window[0].size();
        }
        // Exact equality: window borders must leave no trace in the samples.
        EXPECT_TRUE(read == whole);
        const auto mix =
            mixdown(c.session, c.cache,
                    {.range = std::nullopt, .rate = std::nullopt, .tail_seconds = 0.1}, keep_going);
        ASSERT_TRUE(mix);
        EXPECT_TRUE(mix->channels() == whole);
        // Reading at the end still gives the channels, each with no frames.
        EXPECT_TRUE((*stream)->at((*stream)->frames(), 10)[0].empty());
    }
}

TEST(Mixdown, SamplesThatAreNotFiniteBecomeSilence) {
    session::Session session(RATE);
    session::MediaCache cache;
    std::vector<float> samples(1000, 0.25f);
    // One NaN and one infinity in a mono clip that feeds both outputs. One is looked up on the
    // left and the other on the right, while frame 30 shows that ordinary samples keep their
    // value.
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[20] = std::numeric_limits<float>::infinity();
    add_media(
        session, cache, 1,
        std::make_shared<audio::AudioBuffer>(audio::AudioBuffer::create(RATE, {samples}).value()));
    session::Track track = track_with(1);
    track.clips = session::clips::into_shared({clip_of(1, 0, 1000)});
    session.tracks = session::into_shared(std::vector<session::Track>{track});
    const auto mix = mixdown(session, cache, {}, keep_going);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->channel(0)[10], 0.0f);
    EXPECT_EQ(mix->channel(1)[20], 0.0f);
    EXPECT_FLOAT_EQ(mix->channel(0)[30], 0.25f);
}

TEST(Mixdown, RefusesTooMuchAudioBeforePreparing) {
    session::Session session(RATE);
    session::MediaCache cache;
    // The session has no tracks, so the refusal follows from the requested length alone. Two
    // channels of 4-byte floats would take about 6 GB.
    const auto too_long = mixdown(
        session, cache, {.range = session::Span{0, 750'000'001}, .rate = {}, .tail_seconds = 0.0},
        keep_going);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind(), audio::AudioError::Kind::Limit);
    EXPECT_EQ(too_long.error().message(), "too much audio to hold in memory");
}

TEST(Mixdown, ProgressRisesToOneAndCancelStopsAfterTheChunk) {
    SumSession sum;
    std::vector<float> seen;
    const auto mix = mixdown(sum.session, sum.cache, {}, [&](float x) {
        seen.push_back(x);
        return true;
    });
    ASSERT_TRUE(mix);
    // One call per chunk: four full chunks cover 16384 frames, and the fifth the remaining 1616.
    ASSERT_EQ(seen.size(), 5u);  // 18000 frames in chunks of 4096
    EXPECT_TRUE(std::ranges::is_sorted(seen));
    EXPECT_EQ(seen.back(), 1.0f);
    int calls = 0;
    // Answers true once and then false. The count staying at 2 shows that no chunk is reported
    // after the cancelling answer.
    const auto cancelled = mixdown(sum.session, sum.cache, {}, [&](float) { return ++calls < 2; });
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind(), audio::AudioError::Kind::Cancelled);
    EXPECT_EQ(calls, 2);
}

// Item 2 of 4, counted from 0, covers 0.5 to 0.75 of the job: (2 + 0.5) / 4 = 0.625 and (2 + 1) /
// 4 = 0.75. The answer of the inner callback is passed back, so 0.75 cancels.
TEST(Mixdown, ScaledProgressCoversOneItemOfSeveral) {
    std::vector<float> job_saw;
    const auto progress = scaled_progress(
        [&](float x) {
            job_saw.push_back(x);
            return x < 0.7f;
        },
        2, 4.0f);
    EXPECT_TRUE(progress(0.5f));
    EXPECT_FALSE(progress(1.0f));
    EXPECT_FLOAT_EQ(job_saw[0], 0.625f);
    EXPECT_FLOAT_EQ(job_saw[1], 0.75f);
}

// Music on one track, a silent take soloed or the music muted: the mix holds
// nothing of the music, not even over its first block.
TEST(Mixdown, ATrackSilencedBySoloOrMuteIsSilentFromTheFirstFrame) {
    enum class Silenced : std::uint8_t { BySoloOfAnother, ByItsMute };
    for (const Silenced how : {Silenced::BySoloOfAnother, Silenced::ByItsMute}) {
        session::Session session(RATE);
        session::MediaCache cache;
        add_media(session, cache, 1, engine::testing::sine(RATE, 2, 12000, 440.0f));
        // The other take is all zeros, so whatever is heard in the mix can only come from the
        // music.
        add_media(session, cache, 2,
                  std::make_shared<audio::AudioBuffer>(
                      audio::AudioBuffer::create(RATE, {std::vector<float>(12000, 0.0f)}).value()));
        session::Track music = track_with(1);
        music.clips = session::clips::into_shared({clip_of(1, 0, 12000)});
        music.strip.mute = how == Silenced::ByItsMute;
        session::Track speech = track_with(2);
        speech.clips = session::clips::into_shared({clip_of(2, 0, 12000)});
        speech.strip.solo = how == Silenced::BySoloOfAnother;
        session.tracks = session::into_shared(std::vector<session::Track>{music, speech});
        const auto mix = mixdown(session, cache, {}, keep_going);
        ASSERT_TRUE(mix) << mix.error().fmt();
        // The peak covers every frame and must be exactly 0. A gain that began open and slid down
        // to silence would leave some of the sine in the first frames.
        float peak = 0.0f;
        for (std::size_t c = 0; c < 2; ++c) {
            for (const float x : mix->channel(c)) {
                peak = std::max(peak, std::abs(x));
            }
        }
        EXPECT_EQ(peak, 0.0f) << static_cast<int>(how);
    }
}

}  // namespace
}  // namespace engine::render
