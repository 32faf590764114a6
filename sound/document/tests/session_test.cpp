/*
 * Exercises the session document model through its public editing calls, checking ids, clip order,
 * crossfades, media reuse and which parts stay shared between copies. Ids come from one counter on
 * the session, so tracks and clips draw from the same sequence and the order of calls in a test
 * fixes the numbers it expects. Copying a session gives a cheap snapshot: tests compare the copy
 * by value to show that nothing changed, or with shares_with to show that a list was not even
 * cloned. Edits go through tracks_mut and make_mut, which detach the edited part from such a copy
 * first.
 */
#include "sound/document/session.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace session;

constexpr std::uint64_t MAX_U64 = std::numeric_limits<std::uint64_t>::max();

// The tracks draw ids 1 to count, so the next id handed out is count + 1. Later tests rely on
// this: after with_tracks(4), the first clip gets id 5.
Session with_tracks(std::size_t count) {
    Session session(48000);
    for (std::size_t i = 0; i < count; ++i) {
        session.add_track("T", TrackKind::Other);
    }
    return session;
}

// Returns the starts in list order without sorting them, so a comparison also checks the order the
// session keeps.
std::vector<std::uint64_t> starts(const Track& track) {
    std::vector<std::uint64_t> result;
    for (const auto& clip : *track.clips) {
        result.push_back(clip->start);
    }
    return result;
}

TEST(Session, ANewSessionIsEmpty) {
    const Session session(48000);
    EXPECT_EQ(session.sample_rate, 48000u);
    EXPECT_TRUE(session.tracks->empty());
    EXPECT_TRUE(session.buses->empty());
    EXPECT_TRUE(session.media->empty());
    EXPECT_TRUE(session.markers->empty());
    EXPECT_TRUE(session.master_inserts.empty());
    EXPECT_EQ(session.master, Strip{});
    EXPECT_EQ(session.next_id, 1u);
    EXPECT_FALSE(session.loop_span || session.punch || session.loudness_target);
    // Two separately built sessions are equal in value but must not point at one common empty
    // list.
    EXPECT_FALSE(session.tracks.shares_with(Session(48000).tracks));
}

TEST(Session, ACounterAtZeroHandsOutOneFirst) {
    Session session(48000);
    // Zero is never handed out as an id: the counter is treated as 1, so the first two draws give
    // 1 and 2 and leave it at 3.
    session.next_id = 0;
    EXPECT_EQ(session.draw_id(), 1u);
    EXPECT_EQ(session.draw_id(), 2u);
    EXPECT_EQ(session.next_id, 3u);
}

TEST(Session, EndFrameIsTheLatestClipEndAndSaturates) {
    Session session = with_tracks(2);
    // Tracks without clips end at frame 0.
    EXPECT_EQ(Session::end_frame(session.tracks), 0u);
    session.add_clip(0, 1, "a", 100, 50);
    // This clip starts later but ends at 130, before the 150 of the first, so the result must come
    // from the ends and not from the last start.
    session.add_clip(1, 1, "b", 120, 10);
    EXPECT_EQ(Session::end_frame(session.tracks), 150u);
    // Wrapping addition would put this end at frame 9 and leave 150 as the maximum; the end has to
    // clamp to MAX_U64 instead.
    session.add_clip(1, 1, "c", MAX_U64, 10);
    EXPECT_EQ(Session::end_frame(session.tracks), MAX_U64);
}

// One insertion: after_index names the track to insert behind, and position is the index where the
// new track must land. An index past the end, such as 9 with three tracks, appends just as nullopt
// does, and an empty session puts the track at 0 either way.
struct AddTrackCase {
    std::size_t existing;
    std::optional<std::size_t> after_index;
    std::size_t position;
};

TEST(Session, AddTrackPlacesTheTrack) {
    const AddTrackCase cases[] = {
        {3, 0, 1},
        {3, 1, 2},
        {3, 2, 3},
        {3, 9, 3},
        {3, std::nullopt, 3},
        {0, 0, 0},
        {0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        Session session = with_tracks(c.existing);
        const std::uint64_t id = session.add_track("new", TrackKind::Dialogue, c.after_index);
        // Stops the test before the lookup below could index past the end of the list.
        ASSERT_EQ(session.tracks->size(), c.existing + 1);
        EXPECT_EQ((*session.tracks)[c.position]->id, id)
            << c.existing << " tracks, expected at " << c.position;
    }
}

TEST(Session, AddTrackSetsChannelsAndDuckingByKind) {
    Session session(48000);
    EXPECT_EQ(session.add_track("Voice", TrackKind::Dialogue), 1u);
    EXPECT_EQ(session.add_track("Music", TrackKind::Music), 2u);
    session.add_track("Fx", TrackKind::Effects);
    EXPECT_EQ(session.next_id, 4u);

    const Track& voice = *(*session.tracks)[0];
    const Track& music = *(*session.tracks)[1];
    const Track& effects = *(*session.tracks)[2];
    EXPECT_EQ(voice.channels, 1u);
    EXPECT_FALSE(voice.ducking);
    EXPECT_EQ(music.channels, 2u);
    ASSERT_TRUE(music.ducking);
    EXPECT_EQ(music.ducking->amount_db, 10.0f);
    EXPECT_EQ(effects.channels, 2u);
    EXPECT_FALSE(effects.ducking);
    for (const Track* track : {&voice, &music, &effects}) {
        EXPECT_TRUE(track->output.is_master());
        EXPECT_EQ(track->crossfade, FadeShape::EqualPower);
        EXPECT_EQ(track->strip, Strip{});
        EXPECT_FALSE(track->armed);
    }
}

TEST(Session, AddClipPastTheLastTrackAddsNothingButUsesTheId) {
    Session session = with_tracks(4);
    const Session before = session;
    // Index 4 is one past the last of the four tracks. The clip is refused, yet id 5 is spent on
    // it.
    const AddedClip added = session.add_clip(4, 1, "lost", 0, 10);
    EXPECT_FALSE(added.added);
    EXPECT_EQ(added.id, 5u);
    EXPECT_EQ(session.next_id, 6u);
    // The counter is the one expected difference, so putting it back lets a whole-session
    // comparison prove that nothing else moved.
    session.next_id = before.next_id;
    EXPECT_EQ(session, before);
}

TEST(Session, AddClipKeepsStartOrderAndPutsEqualStartsAfter) {
    Session session = with_tracks(1);
    session.add_clip(0, 1, "a", 0, 10);
    session.add_clip(0, 1, "c", 200, 10);
    // Both clips start at 100. The one added second must go behind the first, which the ids tell
    // apart because the starts cannot.
    const std::uint64_t first = session.add_clip(0, 1, "b1", 100, 10).id;
    const std::uint64_t second = session.add_clip(0, 1, "b2", 100, 10).id;

    const Track& track = *(*session.tracks)[0];
    EXPECT_EQ(starts(track), (std::vector<std::uint64_t>{0, 100, 100, 200}));
    EXPECT_EQ((*track.clips)[1]->id, first);
    EXPECT_EQ((*track.clips)[2]->id, second);
}

TEST(Session, AddClipFillsDefaultsAndCrossfadesWithTheTrackShape) {
    Session session = with_tracks(1);
    // The shape must be set before the clips are added, because add_clip writes the crossfade with
    // the shape the track has at that moment.
    Track::make_mut(session.tracks_mut()[0]).crossfade = FadeShape::SCurve;
    // Added in reverse order of time, so the second call has to place its clip in front. The clips
    // span 0 to 48000 and 24000 to 72000, which overlap by 24000 frames.
    session.add_clip(0, 7, "later", 24000, 48000);
    session.add_clip(0, 7, "earlier", 0, 48000);

    const auto& clips = *(*session.tracks)[0]->clips;
    const Clip& earlier = *clips[0];
    const Clip& later = *clips[1];
    EXPECT_EQ(earlier.name, "earlier");
    EXPECT_EQ(earlier.fade_out, (Fade{24000, FadeShape::SCurve}));
    EXPECT_EQ(later.fade_in, (Fade{24000, FadeShape::SCurve}));
    // The side with no neighbour keeps the default fade: zero length and EqualPower, not the shape
    // of the track.
    EXPECT_EQ(earlier.fade_in, (Fade{0, FadeShape::EqualPower}));
    EXPECT_EQ(earlier.media, 7u);
    EXPECT_EQ(earlier.offset, 0u);
    EXPECT_EQ(earlier.gain_db, 0.0f);
    EXPECT_EQ(earlier.stretch, 1.0);
    EXPECT_EQ(earlier.pitch_semitones, 0.0f);
    EXPECT_FALSE(earlier.muted);
}

struct Placed {
    std::uint64_t start;
    std::uint64_t length;
};

struct Faded {
    std::uint64_t fade_in;
    std::uint64_t fade_out;
    // Lets EXPECT_EQ compare both fade lengths of a clip in one step.
    friend bool operator==(const Faded&, const Faded&) = default;
};

struct CrossfadeCase {
    const char* what;
    std::vector<Placed> clips;  // in list order
    std::vector<Faded> fades;   // by list position
};

// The fade length is the smaller of the two ends minus the later start: 0 to 1000 against 600 to
// 1600 gives 400, and a contained clip from 100 to 200 gives its full 100. Neighbours are found by
// start, with ties in list order, while the list itself is not rearranged. In "saturating end" a
// wrapped end would fall at 9 and lose the overlap of 5. In "only neighbours" the third clip lies
// inside the first but gets no fade, since the clip before it ends at 110.
TEST(Track, CrossfadeOverlapsFadesNeighboursByTheirOverlap) {
    const std::vector<CrossfadeCase> cases = {
        {"overlap", {{0, 1000}, {600, 1000}}, {{0, 400}, {400, 0}}},
        {"listed out of order", {{600, 1000}, {0, 1000}}, {{400, 0}, {0, 400}}},
        {"contained", {{0, 1000}, {100, 100}}, {{0, 100}, {100, 0}}},
        {"touching", {{0, 100}, {100, 100}}, {{0, 0}, {0, 0}}},
        {"same start", {{0, 100}, {0, 50}, {0, 80}}, {{0, 50}, {50, 50}, {50, 0}}},
        {"saturating end", {{10, MAX_U64}, {20, 5}}, {{0, 5}, {5, 0}}},
        {"only neighbours", {{0, 1000}, {100, 10}, {500, 10}}, {{0, 10}, {10, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        Track track;
        std::vector<Clip> clips;
        for (const auto& placed : c.clips) {
            Clip clip;
            clip.start = placed.start;
            clip.length = placed.length;
            clips.push_back(clip);
        }
        // The local vector does not hide the namespace here, because a name in front of :: is
        // looked up only among namespaces, types and templates.
        track.clips = clips::into_shared(clips);
        track.crossfade_overlaps(FadeShape::Linear);

        ASSERT_EQ(track.clips->size(), c.fades.size()) << c.what;
        for (std::size_t i = 0; i < c.fades.size(); ++i) {
            const Clip& clip = *(*track.clips)[i];
            EXPECT_EQ((Faded{clip.fade_in.length, clip.fade_out.length}), c.fades[i])
                << c.what << ", clip " << i;
            // The shape is compared only where a crossfade was written, since a fade of length
            // zero may still carry its default shape.
            if (c.fades[i].fade_out != 0) {
                EXPECT_EQ(clip.fade_out.shape, FadeShape::Linear) << c.what;
            }
        }
    }
}

TEST(Track, CrossfadeLeavesClipsThatNeedNoChangeShared) {
    Session session = with_tracks(1);
    session.add_clip(0, 1, "a", 0, 100);
    session.add_clip(0, 1, "b", 500, 100);
    const Session before = session;
    // This detaches the track from the snapshot, but the track's clip list stays shared until
    // something writes to it. The clips do not overlap, so the pass must leave that list alone.
    Track& track = Track::make_mut(session.tracks_mut()[0]);
    track.crossfade_overlaps(track.crossfade);
    EXPECT_TRUE(track.clips.shares_with((*before.tracks)[0]->clips));
}

TEST(Session, AddClipsAddsManyWithOneSort) {
    Session session = with_tracks(1);
    session.add_clip(0, 1, "existing", 500, 100);
    // Deliberately unsorted, with two clips at start 0 and one, "b", that overlaps the existing
    // clip.
    const std::vector<NewClip> batch = {
        {1, "c", 900, 10}, {1, "a", 0, 100}, {1, "b", 550, 100}, {1, "a2", 0, 10}};
    const auto added = session.add_clips(0, batch);

    ASSERT_EQ(added.size(), 4u);
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_TRUE(added[i].added);
        // Ids follow batch order, not start order: the track took 1 and the existing clip 2, so
        // the batch gets 3 to 6.
        EXPECT_EQ(added[i].id, 3 + i);
    }
    const Track& track = *(*session.tracks)[0];
    EXPECT_EQ(starts(track), (std::vector<std::uint64_t>{0, 0, 500, 550, 900}));
    // "a" and "a2" both start at 0 and keep their batch order, which puts "a2" second.
    EXPECT_EQ((*track.clips)[1]->name, "a2");
    // The existing clip ends at 600 and "b" starts at 550, so both sides of the crossfade are 50
    // frames long.
    EXPECT_EQ((*track.clips)[2]->fade_out.length, 50u);
    EXPECT_EQ((*track.clips)[3]->fade_in.length, 50u);
}

TEST(Session, AddClipsPastTheLastTrackUsesUpTheirIds) {
    Session session = with_tracks(1);
    const std::vector<NewClip> batch(3, NewClip{1, "x", 0, 10});
    const auto added = session.add_clips(1, batch);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_FALSE(added[0].added || added[1].added || added[2].added);
    // Each refused clip still uses an id: 2, 3 and 4 here, leaving the counter at 5.
    EXPECT_EQ(added[2].id, 4u);
    EXPECT_EQ(session.next_id, 5u);
    EXPECT_TRUE((*session.tracks)[0]->clips->empty());
}

// Filling the whole hash with one byte makes two fingerprints equal exactly when size and
// hash_byte are equal.
MediaRef media(std::uint64_t id, const char* path, std::uint64_t size, std::uint8_t hash_byte) {
    MediaRef ref;
    ref.id = id;
    ref.path = path;
    ref.fingerprint.size = size;
    ref.fingerprint.hash.fill(hash_byte);
    return ref;
}

TEST(Session, InternMediaFindsTheSameContentElsewhere) {
    Session session(48000);
    EXPECT_EQ(session.intern_media(media(1, "/a.wav", 10, 0xAA)), 1u);
    // The path plays no part in the match, so the id already stored comes back and id 2 is not
    // added. The next two calls differ in hash alone and in size alone, and each adds an entry.
    EXPECT_EQ(session.intern_media(media(2, "/b.wav", 10, 0xAA)), 1u);
    EXPECT_EQ(session.intern_media(media(3, "/c.wav", 10, 0xBB)), 3u);
    EXPECT_EQ(session.intern_media(media(4, "/d.wav", 11, 0xAA)), 4u);
    EXPECT_EQ(session.media->size(), 3u);
}

TEST(Session, InternMediaNeverMatchesAnEmptyFile) {
    Session session(48000);
    EXPECT_EQ(session.intern_media(media(1, "/a.wav", 0, 0)), 1u);
    // Path, size and hash all equal the first entry, but a size of zero rules out a match, so both
    // are kept.
    EXPECT_EQ(session.intern_media(media(2, "/a.wav", 0, 0)), 2u);
    EXPECT_EQ(session.media->size(), 2u);
}

TEST(Session, DropUnusedMediaKeepsWhatClipsPlay) {
    Session session = with_tracks(2);
    for (std::uint64_t id : {10, 11, 12, 13}) {
        // The size differs for each id, so the entries are not merged although they share a path.
        session.intern_media(media(id, "/x.wav", id, static_cast<std::uint8_t>(id)));
    }
    session.add_clip(0, 13, "a", 0, 10);
    session.add_clip(1, 11, "b", 0, 10);
    session.add_clip(1, 13, "c", 0, 10);
    session.drop_unused_media();
    ASSERT_EQ(session.media->size(), 2u);
    // The survivors keep their order in the media list; the clips mention 13 first, and twice.
    EXPECT_EQ((*session.media)[0]->id, 11u);
    EXPECT_EQ((*session.media)[1]->id, 13u);

    const Session before = session;
    session.drop_unused_media();
    // With nothing left to drop, the second call must keep the same shared list rather than build
    // an equal one.
    EXPECT_TRUE(session.media.shares_with(before.media));
}

TEST(Automation, SetPointReplacesOrInsertsInOrder) {
    Automation lane;
    lane.points = {
        {100, 1.0f, Curve::Linear}, {200, 2.0f, Curve::Hold}, {300, 3.0f, Curve::Smooth}};
    // A point already sits at 200, so it is replaced, and its curve turns from Hold to Linear. The
    // other three positions are new and land between, before and after the existing points.
    lane.set_point(200, 5.0f);
    lane.set_point(250, 7.0f);
    lane.set_point(50, 0.5f);
    lane.set_point(400, 9.0f);
    const std::vector<AutoPoint> expected = {
        {50, 0.5f, Curve::Linear},  {100, 1.0f, Curve::Linear}, {200, 5.0f, Curve::Linear},
        {250, 7.0f, Curve::Linear}, {300, 3.0f, Curve::Smooth}, {400, 9.0f, Curve::Linear}};
    EXPECT_EQ(lane.points, expected);
}

TEST(Session, AddDefaultCompressorGoesOnTheTrackWithThatId) {
    Session session = with_tracks(2);
    const Session before = session;
    // No track has id 99, so the call changes nothing, not even the id counter.
    session.add_default_compressor(99);
    EXPECT_EQ(session, before);

    // The argument is a track id, not an index: id 2 is the track at index 1.
    session.add_default_compressor(2);
    const Track& track = *(*session.tracks)[1];
    ASSERT_EQ(track.inserts.size(), 1u);
    const Insert& insert = track.inserts[0];
    EXPECT_TRUE(insert.enabled);
    EXPECT_TRUE(insert.automation.empty());
    const auto* compressor = std::get_if<Compressor>(&insert.effect.settings);
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(*compressor, (Compressor{-20.0f, 3.0f, 10.0f, 150.0f, 6.0f, 0.0f}));
    // Only the edited track is detached; the other remains the very object the snapshot holds.
    EXPECT_TRUE((*session.tracks)[0].shares_with((*before.tracks)[0]));
}

TEST(Session, WithTrackCountNamesItsDefaultTracksAndKeepsTheCountWithin1To64) {
    // {n} is replaced by the track's position counted from 1, so the fifth track becomes "Track
    // 5". The second voice track instead gets " 2" after the plain name.
    const DefaultTrackNames names{"Voice", "Music", "Sound effects", "Track {n}"};
    const struct {
        std::size_t count;
        std::vector<std::string> names;
        std::vector<TrackKind> kinds;
    } cases[] = {
        {0, {"Voice"}, {TrackKind::Dialogue}},
        {2, {"Voice", "Voice 2"}, {TrackKind::Dialogue, TrackKind::Dialogue}},
        {6,
         {"Voice", "Voice 2", "Music", "Sound effects", "Track 5", "Track 6"},
         {TrackKind::Dialogue, TrackKind::Dialogue, TrackKind::Music, TrackKind::Effects,
          TrackKind::Other, TrackKind::Other}},
    };
    for (const auto& c : cases) {
        const Session session = Session::with_track_count(44100, c.count, names);
        EXPECT_EQ(session.sample_rate, 44100u);
        std::vector<std::string> got_names;
        std::vector<TrackKind> got_kinds;
        for (const auto& track : *session.tracks) {
            got_names.push_back(track->name);
            got_kinds.push_back(track->kind);
        }
        EXPECT_EQ(got_names, c.names) << c.count;
        EXPECT_EQ(got_kinds, c.kinds) << c.count;
    }
    // 100 is cut to 64, just as the count of 0 above is raised to 1.
    const Session most = Session::with_track_count(48000, 100, names);
    ASSERT_EQ(most.tracks->size(), 64u);
    EXPECT_EQ((*most.tracks)[63]->name, "Track 64");
    EXPECT_EQ((*most.tracks)[63]->id, 64u);
    EXPECT_EQ(most.next_id, 65u);
}

TEST(Session, PodcastEpisodeHasItsTracksMarkersAndTarget) {
    const EpisodeNames names{"Moderation", "Gast", "Musik", "Geräusche", "Intro", "Interview"};
    const Session session = Session::podcast_episode(44100, names);

    ASSERT_EQ(session.tracks->size(), 4u);
    const struct {
        const char* name;
        TrackKind kind;
        std::uint64_t channels;
        bool ducked;
    } expected[] = {
        {"Moderation", TrackKind::Dialogue, 1, false},
        {"Gast", TrackKind::Dialogue, 1, false},
        {"Musik", TrackKind::Music, 2, true},
        {"Geräusche", TrackKind::Effects, 2, false},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const Track& track = *(*session.tracks)[i];
        EXPECT_EQ(track.id, i + 1);
        EXPECT_EQ(track.name, expected[i].name);
        EXPECT_EQ(track.kind, expected[i].kind);
        EXPECT_EQ(track.channels, expected[i].channels);
        EXPECT_EQ(track.ducking.has_value(), expected[i].ducked);
    }
    ASSERT_EQ(session.markers->size(), 2u);
    EXPECT_EQ(*(*session.markers)[0], (Marker{"Intro", 0, 0, ""}));
    // 1323000 is 30 seconds at 44100 frames per second, so the marker position depends on the
    // sample rate.
    EXPECT_EQ(*(*session.markers)[1], (Marker{"Interview", 1323000, 0, ""}));
    EXPECT_EQ(session.loudness_target, (LoudnessTarget{-16.0, -1.0}));
    EXPECT_FALSE(session.loop_span || session.punch);
    // Only the four tracks drew ids; the two markers used none.
    EXPECT_EQ(session.next_id, 5u);
    EXPECT_EQ(session.sample_rate, 44100u);
}

}  // namespace
