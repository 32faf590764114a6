/*
 * Checks how a session becomes a render graph: which clips, sends and inserts are taken over, how
 * positions are converted to the graph's rate, and which sessions are refused. Most clip tests go
 * through ClipSession, which pairs a one-track session with a cache holding its media. Processed
 * copies of the audio live in that cache between calls to prepare, so several tests prepare twice
 * and compare the audio pointers. The helpers convert_points, RatePair, build_inserts and
 * build_sends are also tested on their own.
 */
#include "sound/engine/prepare.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/engine/tests/graph_fixture.hpp"

namespace engine::render {
namespace {

using engine::testing::sine;
using engine::testing::track_with;

// Media of RATE frames lasts one second, so the processed length of a stretched clip is simply the
// stretch times 8000.
constexpr std::uint32_t RATE = 8000;

// The first argument is the clip's id. The media is fixed at 1, the entry that ClipSession
// creates, so a test using another one has to set it itself.
session::Clip clip_of(std::uint64_t id, std::uint64_t start, std::uint64_t length) {
    session::Clip clip;
    clip.id = id;
    clip.media = 1;
    clip.start = start;
    clip.length = length;
    return clip;
}

// One track of the clips over media 1, which the cache holds.
struct ClipSession {
    session::Session session{RATE};
    session::MediaCache cache;

    // A media_rate other than the session's makes prepare resample the audio, even when the clip
    // has no stretch or pitch change.
    explicit ClipSession(std::vector<session::Clip> clips, std::uint32_t media_rate = RATE,
                         std::uint64_t media_frames = RATE) {
        session::Track track = track_with(1);
        track.clips = session::clips::into_shared(std::move(clips));
        session.tracks = session::into_shared(std::vector<session::Track>{std::move(track)});
        session::MediaRef media;
        media.id = 1;
        session.media = session::into_shared(std::vector<session::MediaRef>{media});
        // The audio is stored under the id of the media entry above; the clips find it through
        // that number.
        cache.insert(1, sine(media_rate, 2, media_frames));
    }
    auto prepare(std::uint32_t at = RATE) {
        // Qualified because the member of the same name hides the free function here.
        return engine::render::prepare(session, cache, at, 1024);
    }
};

TEST(Prepare, AnEmptySessionGivesAGraphWithOnlyTheMasterMeter) {
    session::Session session(48000);
    session::MediaCache cache;
    const auto graph = prepare(session, cache, 48000, 1024).value();
    EXPECT_TRUE(graph->tracks.empty());
    EXPECT_TRUE(graph->buses.empty());
    EXPECT_EQ(graph->meters->size(), 1u);
    EXPECT_EQ(graph->end_frame, 0u);
    // The master buffers exist even without tracks: two channels, each with one block of the size
    // asked for.
    EXPECT_EQ(graph->master_buffers.size(), 2u);
    EXPECT_EQ(graph->master_buffers[0].size(), 1024u);
}

TEST(Prepare, StretchAndPitchRanges) {
    struct Case {
        double stretch;
        float pitch;
        std::string error;  // empty: accepted
    };
    // Both limits are inclusive: 0.1 to 10 for stretch and -36 to 36 semitones for pitch. NaN
    // needs its own case because every ordered comparison with it is false, so a check written as
    // "below or above" would let it through.
    const Case cases[] = {
        {0.1, 0.0f, {}},
        {10.0, 0.0f, {}},
        {0.0999, 0.0f, "damaged audio data: clip stretch or pitch out of range"},
        {10.01, 0.0f, "damaged audio data: clip stretch or pitch out of range"},
        {std::numeric_limits<double>::quiet_NaN(), 0.0f,
         "damaged audio data: clip stretch or pitch out of range"},
        {1.0, 36.0f, {}},
        {1.0, -36.0f, {}},
        {1.0, 36.5f, "damaged audio data: clip stretch or pitch out of range"},
        {1.0, -36.5f, "damaged audio data: clip stretch or pitch out of range"},
    };
    for (const auto& c : cases) {
        auto clip = clip_of(1, 0, 4000);
        clip.stretch = c.stretch;
        clip.pitch_semitones = c.pitch;
        ClipSession fixture({clip});
        const auto graph = fixture.prepare();
        if (c.error.empty()) {
            ASSERT_TRUE(graph) << c.stretch << " " << c.pitch << ": " << graph.error().fmt();
            const auto& audio = *(*graph)->tracks[0].clips[0].audio;
            // The processed copy covers the whole media, not just the 4000 frames the clip plays:
            // 0.1 gives 800 frames and 10 gives 80000. A change of pitch alone keeps 8000.
            EXPECT_EQ(audio.frames(), static_cast<std::uint64_t>(std::llround(c.stretch * RATE)))
                << c.stretch;
        } else {
            ASSERT_FALSE(graph) << c.stretch << " " << c.pitch;
            EXPECT_EQ(graph.error().fmt(), c.error);
            // A refused clip must leave no processed copy behind in the cache.
            EXPECT_EQ(fixture.cache.derived_count(), 0u);
        }
    }
}

TEST(Prepare, AShortStretchedClipIsPaddedProcessedAndCut) {
    struct Case {
        std::uint64_t media_frames;
        double stretch;
        float pitch;
    };
    // Far under the engine's shortest output at 8 kHz.
    const Case cases[] = {{200, 1.5, 0.0f}, {200, 1.0, 3.0f}, {50, 0.5, -2.0f}};
    for (const auto& c : cases) {
        auto clip = clip_of(1, 0, 100);
        clip.stretch = c.stretch;
        clip.pitch_semitones = c.pitch;
        ClipSession fixture({clip}, RATE, c.media_frames);
        const auto graph = fixture.prepare();
        ASSERT_TRUE(graph) << c.media_frames << ": " << graph.error().fmt();
        const auto& audio = *(*graph)->tracks[0].clips[0].audio;
        // The padding must be cut off again, so the lengths are those of the media alone: 300, 200
        // and 25 frames. In the last case that is less than the clip's own length of 100.
        EXPECT_EQ(audio.frames(), static_cast<std::uint64_t>(std::llround(
                                      c.stretch * static_cast<double>(c.media_frames))));
        float peak = 0.0f;
        for (const float s : audio.channel(0)) {
            EXPECT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
        }
        // Cutting at the wrong place could leave the right number of frames but nothing except
        // padding, which the length check would not notice.
        EXPECT_GT(peak, 0.0f) << "the clip's own audio, not only padding";
    }
}

TEST(Prepare, ProcessedCopiesAreSharedReusedAndDroppedWhenNoClipPlaysThem) {
    auto first = clip_of(1, 0, 4000);
    first.stretch = 1.5;
    auto second = clip_of(2, 10000, 4000);
    second.stretch = 1.5;
    ClipSession fixture({first, second});
    const auto graph = fixture.prepare().value();
    // Compares pointers, not samples: both clips must refer to the very same buffer.
    EXPECT_EQ(graph->tracks[0].clips[0].audio, graph->tracks[0].clips[1].audio);
    EXPECT_EQ(fixture.cache.derived_count(), 1u);
    const auto again = fixture.prepare().value();
    EXPECT_EQ(again->tracks[0].clips[0].audio, graph->tracks[0].clips[0].audio);

    // Another setting: the old copy goes, the new one stays.
    auto& track = session::Track::make_mut(fixture.session.tracks_mut()[0]);
    for (auto& clip : track.clips_mut()) {
        session::Clip::make_mut(clip).stretch = 2.0;
    }
    const auto changed = fixture.prepare().value();
    // Still one copy: the one for 1.5 was dropped when no clip needed it, and the one for 2.0 was
    // added. Without the dropping, each new setting tried would stay in memory.
    EXPECT_EQ(fixture.cache.derived_count(), 1u);
    EXPECT_EQ(changed->tracks[0].clips[0].audio->frames(), 16000u);
    EXPECT_NE(graph->tracks[0].clips[0].audio, nullptr);  // the old graph keeps its audio
}

// Media entries that share one decoded copy, as those naming one file do,
// share its processed copies too: one resampling for both, also when only
// one of them was prepared before.
TEST(Prepare, MediaSharingTheirAudioShareTheirProcessedCopies) {
    auto first = clip_of(1, 0, 4000);
    auto second = clip_of(2, 10000, 4000);
    second.media = 2;
    // Media at 4000 Hz in a session at 8000 Hz, so a resampled copy is made although the clip has
    // no stretch.
    ClipSession fixture({first}, RATE / 2);
    const auto graph = fixture.prepare().value();
    ASSERT_EQ(graph->tracks[0].clips.size(), 1u);
    const auto resampled = graph->tracks[0].clips[0].audio;

    auto& track = session::Track::make_mut(fixture.session.tracks_mut()[0]);
    track.clips = session::clips::into_shared(std::vector<session::Clip>{first, second});
    auto media = *fixture.session.media->front();
    media.id = 2;
    fixture.session.media = session::into_shared(
        std::vector<session::MediaRef>{*fixture.session.media->front(), media});
    // Stores under id 2 the same decoded buffer that id 1 has. Sharing depends on this being one
    // buffer, not two with equal contents.
    fixture.cache.insert(2, *fixture.cache.find(1));
    const auto both = fixture.prepare().value();
    ASSERT_EQ(both->tracks[0].clips.size(), 2u);
    // Both must be the copy from the first call, made when only media 1 was in use, so the second
    // entry causes no further resampling.
    EXPECT_EQ(both->tracks[0].clips[0].audio, resampled);
    EXPECT_EQ(both->tracks[0].clips[1].audio, resampled);
    EXPECT_EQ(resampled->sample_rate(), RATE);
}

TEST(Prepare, MutedClipsAreLeftOutButCountForTheEnd) {
    auto muted = clip_of(2, 20000, 8000);
    muted.muted = true;
    // Three ways to treat a clip: the first plays, the second is muted, and the third has no
    // length and so nothing to play.
    ClipSession fixture({clip_of(1, 0, 4000), muted, clip_of(3, 5000, 0)});
    const auto graph = fixture.prepare().value();
    ASSERT_EQ(graph->tracks[0].clips.size(), 1u);
    // The muted clip still sets the end, 20000 + 8000 = 28000, so muting does not shorten the
    // session. The longest clip, however, is taken from those that play: 4000, not 8000.
    EXPECT_EQ(graph->end_frame, 28000u);
    EXPECT_EQ(graph->tracks[0].max_clip_length, 4000u);
}

TEST(Prepare, FramesAndAutomationConvertToTheGraphRate) {
    ClipSession fixture({clip_of(1, 44100, 4410)}, 44100, 44100);
    // ClipSession creates its session at 8000 Hz. The clip and the automation below are meant in
    // frames at 44100 Hz, so the rate has to be changed before preparing.
    fixture.session.sample_rate = 44100;
    auto& track = session::Track::make_mut(fixture.session.tracks_mut()[0]);
    // Listed with the later point first, so the result shows sorting as well as conversion.
    track.strip.volume_automation.points = {{44100, -6.0f, session::Curve::Linear},
                                            {22050, -3.0f, session::Curve::Hold}};
    auto prepared = fixture.prepare(48000);
    ASSERT_TRUE(prepared) << prepared.error().fmt();
    const auto& graph = *prepared;
    const auto& clip = graph->tracks[0].clips[0];
    // Positions and lengths scale by 48000 / 44100: 44100 becomes 48000, 4410 becomes 4800, and
    // the point at 22050 moves to 24000. The audio is resampled to match; otherwise the clip would
    // play at the wrong speed.
    EXPECT_EQ(clip.start, 48000u);
    EXPECT_EQ(clip.length, 4800u);
    EXPECT_EQ(clip.audio->sample_rate(), 48000u);
    const auto& points = graph->tracks[0].strip.volume_automation;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (engine::GraphPoint{24000, -3.0f, session::Curve::Hold}));
    EXPECT_EQ(points[1].at, 48000u);
}

TEST(ConvertPoints, DropsNonFiniteValuesAndSortsStably) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Three of the six points have a NaN or infinite value and are dropped. Two of the others
    // share position 100 and must keep their listed order, 2.0 before 3.0, since the order of
    // points at one position decides which value comes last.
    const std::vector<session::AutoPoint> points = {{300, 1.0f}, {100, nan},  {100, 2.0f},
                                                    {200, inf},  {100, 3.0f}, {0, -inf}};
    const auto converted = convert_points(points, RatePair(48000, 48000));
    ASSERT_EQ(converted.size(), 3u);
    EXPECT_EQ(converted[0].value, 2.0f);
    EXPECT_EQ(converted[1].value, 3.0f);
    EXPECT_EQ(converted[2].at, 300u);
    // A rate of 0 counts as 1, and the product does not overflow.
    EXPECT_EQ(RatePair(48000, 0).convert(2), 96000u);
    // The target rate comes first, then the source rate. 2^60 * 48000 does not fit 64 bits, so the
    // product needs a wider type or a split calculation. The exact quotient ends in 286.8, and the
    // fraction is cut off, not rounded.
    EXPECT_EQ(RatePair(48000, 44100).convert(std::uint64_t{1} << 60), 1254880549231942286u);
    // Here the result itself, 2^64, is one more than the type can hold. It stops at the maximum
    // instead of wrapping to 0.
    EXPECT_EQ(RatePair(2, 1).convert(std::uint64_t{1} << 63),
              std::numeric_limits<std::uint64_t>::max());
}

TEST(Prepare, APitchShifterOfAWideRackShiftsTheTwoChannelsItIsGiven) {
    // A track mixes at most two channels, whatever it declares; a shifter
    // built for more would leave the two it gets untouched.
    session::Insert pitch;
    pitch.effect.settings = session::PitchShift{.semitones = 12.0f, .cents = 0.0f};
    const std::vector<session::Insert> rack = {pitch};
    // Declares six channels, while the process call below passes two.
    const auto inserts = build_inserts(rack, 48000, 6, RatePair(48000, 48000));
    ASSERT_EQ(inserts.size(), 1u);

    const auto input = sine(48000, 2, 48000, 220.0f);
    std::vector<float> left(input->channel(0).begin(), input->channel(0).end());
    std::vector<float> right = left;
    const std::span<float> channels[] = {left, right};
    inserts[0].processor->process(channels, 0, left.size());
    double difference = 0.0;
    // Processing was done in place, so the original input serves for comparison. An octave up
    // turns 220 Hz into 440 Hz, which gives a clear mean difference; an untouched left channel
    // would give 0.
    for (std::size_t i = 0; i < left.size(); ++i) {
        difference += std::abs(left[i] - input->channel(0)[i]);
    }
    EXPECT_GT(difference / static_cast<double>(left.size()), 0.05);
}

TEST(Prepare, LatencyCompensationCountsEnabledInsertsOnly) {
    session::Insert pitch;
    pitch.effect.settings = session::PitchShift{.semitones = 2.0f, .cents = 0.0f};
    session::Insert disabled = pitch;
    disabled.enabled = false;
    const auto session = engine::testing::session_with_tracks(
        48000, {track_with(1, {pitch}), track_with(2), track_with(3, {disabled})});
    const auto graph = engine::testing::graph_of(session, 48000);
    // Read from the processor instead of written as a number, so the test still holds if the
    // shifter's delay changes.
    const std::uint64_t latency = graph->tracks[0].inserts[0].processor->latency();
    ASSERT_GT(latency, 0u);
    EXPECT_EQ(graph->latency, latency);
    // The slowest track waits for nobody and needs no delay lines. The other two get one per
    // channel, as long as the shifter's latency. The track with the disabled insert is among them,
    // because an insert that does not run delays nothing.
    EXPECT_TRUE(graph->tracks[0].delay_lines.empty());
    for (const std::size_t t : {1u, 2u}) {
        ASSERT_EQ(graph->tracks[t].delay_lines.size(), 2u) << t;
        EXPECT_EQ(graph->tracks[t].delay_lines[0].size(), latency) << t;
    }
}

TEST(Prepare, TracksFeedTheirBusAndSendsToMissingBusesAreLeftOut) {
    session::Bus bus;
    bus.id = 50;
    session::Send to_bus;
    to_bus.bus = 50;
    auto routed = track_with(1);
    routed.output = session::Output::to_bus(50);
    routed.sends = {to_bus};
    auto session = engine::testing::session_with_tracks(48000, {routed, track_with(2)});
    session.buses = session::into_shared(std::vector<session::Bus>{bus});
    const auto graph = engine::testing::graph_of(session, 48000);
    EXPECT_TRUE(graph->tracks[0].output_is_bus);
    // The graph refers to buses by position in the list, not by id: bus 50 is the first and
    // becomes 0.
    EXPECT_EQ(graph->tracks[0].output_bus, 0u);
    ASSERT_EQ(graph->tracks[0].sends.size(), 1u);
    EXPECT_FALSE(graph->tracks[1].output_is_bus);
    // Two tracks, one bus and the master have a meter each.
    EXPECT_EQ(graph->meters->size(), 4u);
    EXPECT_EQ(graph->bus_order, (std::vector<std::uint64_t>{0}));

    session::Send to_nothing;
    to_nothing.bus = 77;
    // The send without a target stands first, so the valid one must come through after a skipped
    // entry and still point at bus 0.
    const std::vector<session::Send> sends = {to_nothing, to_bus};
    const auto built = build_sends(*session.buses, sends, RatePair(48000, 48000));
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].bus, 0u);
}

TEST(Prepare, InvalidSessionsAndBusLoopsFailUnchanged) {
    session::Bus a;
    a.id = 1;
    a.output = session::Output::to_bus(2);
    session::Bus b;
    b.id = 2;
    b.output = session::Output::to_bus(1);
    session::Session session(48000);
    // Bus 1 feeds 2 and 2 feeds 1, so there is no order in which each bus is complete before it is
    // passed on. prepare reports this as an error.
    session.buses = session::into_shared(std::vector<session::Bus>{a, b});
    session::MediaCache cache;
    EXPECT_EQ(prepare(session, cache, 48000, 1024).error().fmt(),
              "damaged audio data: buses feed each other in a loop");
}

TEST(SessionFromAudio, WrapsABufferAsOneTrack) {
    struct Case {
        std::size_t channels;
        std::uint32_t buffer_rate;
        std::uint64_t track_channels;
        std::uint32_t session_rate;
    };
    // The track gets at least one and at most two channels, so 0 becomes 1 and 6 becomes 2, while
    // the media entry keeps the true count. The session takes the buffer's rate, not that of the
    // graph.
    const Case cases[] = {{0, 44100, 1, 44100}, {1, 48000, 1, 48000}, {6, 48000, 2, 48000}};
    for (const auto& c : cases) {
        // A buffer without channels cannot hold frames, so its length is 0 and the clip that wraps
        // it is empty. Preparing it must still succeed below.
        auto buffer = std::make_shared<audio::AudioBuffer>(
            audio::AudioBuffer::silent(c.buffer_rate, c.channels, c.channels == 0 ? 0 : 100));
        const auto wrapped = session_from_audio(buffer);
        const auto& session = wrapped.session;
        EXPECT_EQ(session.sample_rate, c.session_rate);
        EXPECT_EQ(session.next_id, 10u);
        ASSERT_EQ(session.tracks->size(), 1u);
        const auto& track = *(*session.tracks)[0];
        EXPECT_EQ(track.id, 2u);
        EXPECT_EQ(track.name, "file");
        EXPECT_EQ(track.channels, c.track_channels);
        const auto& clip = *(*track.clips)[0];
        EXPECT_EQ(clip.id, 3u);
        EXPECT_EQ(clip.media, 1u);
        EXPECT_EQ(clip.length, c.channels == 0 ? 0u : 100u);
        EXPECT_EQ((*session.media)[0]->channels, c.channels);
        // The cache must hold the caller's own buffer under the clip's media id, since prepare
        // looks the audio up there.
        EXPECT_EQ(*wrapped.cache->cache.find(1), buffer);
        const auto graph = with_prepared(session, *wrapped.cache, 48000);
        ASSERT_TRUE(graph) << graph.error().fmt();
        // No block size is passed to with_prepared, so 1024 is its own choice.
        EXPECT_EQ((*graph)->block, 1024u);
    }
}

}  // namespace
}  // namespace engine::render
