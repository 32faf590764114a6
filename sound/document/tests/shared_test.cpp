/*
 * Pins down how sessions share their records: copying a session copies handles, and a change
 * splits off just the path leading to the changed record. The tests reach records through the
 * `_mut` accessors and `make_mut`, then ask `shares_with` whether two handles still point at one
 * record. Equality is tested apart from sharing, since separately built sessions share nothing and
 * still compare equal.
 */
#include "sound/document/shared.hpp"

#include <gtest/gtest.h>

#include "sound/document/session.hpp"

namespace {

using namespace session;

// Two tracks of two clips each.
Session two_by_two() {
    Session session(48000);
    session.add_track("A", TrackKind::Dialogue);
    session.add_track("B", TrackKind::Music);
    for (std::size_t track = 0; track < 2; ++track) {
        session.add_clip(track, 1, "first", 0, 100);
        session.add_clip(track, 1, "second", 1000, 100);
    }
    return session;
}

TEST(Sharing, ChangingOneClipOfACopyLeavesTheOriginalAndSharesTheRest) {
    const Session original = two_by_two();
    Session copy = original;

    // The change goes down one level at a time: track list, track, clip list, clip. Each level is
    // unshared before it is written, so `original` keeps its own records.
    Track& track = Track::make_mut(copy.tracks_mut()[0]);
    Clip::make_mut(track.clips_mut()[1]).gain_db = -6.0f;

    EXPECT_EQ((*(*original.tracks)[0]->clips)[1]->gain_db, 0.0f);
    EXPECT_EQ((*(*copy.tracks)[0]->clips)[1]->gain_db, -6.0f);
    EXPECT_FALSE(copy.tracks.shares_with(original.tracks));
    EXPECT_TRUE((*copy.tracks)[1].shares_with((*original.tracks)[1]));
    const auto& old_clips = *(*original.tracks)[0]->clips;
    const auto& new_clips = *(*copy.tracks)[0]->clips;
    EXPECT_TRUE(new_clips[0].shares_with(old_clips[0]));
    EXPECT_FALSE(new_clips[1].shares_with(old_clips[1]));
    EXPECT_TRUE(copy.media.shares_with(original.media));
    EXPECT_TRUE(copy.markers.shares_with(original.markers));
    EXPECT_NE(copy, original);
}

TEST(Sharing, AnUnsharedTrackChangesInPlace) {
    Session session = two_by_two();
    // Address taken before the change; this session is the sole owner, so `make_mut` has to return
    // the same record rather than a fresh copy.
    const Track* before = &*(*session.tracks)[0];
    Track& track = Track::make_mut(session.tracks_mut()[0]);
    EXPECT_EQ(&track, before);
    track.name = "renamed";
    EXPECT_EQ((*session.tracks)[0]->name, "renamed");
}

TEST(Sharing, ATrackCopySharesItsClipListUntilItsClipsChange) {
    const Session session = two_by_two();
    const Track& original = *(*session.tracks)[0];
    Track copy = original.clone();
    EXPECT_TRUE(copy.clips.shares_with(original.clips));

    copy.clips_mut().pop_back();
    EXPECT_FALSE(copy.clips.shares_with(original.clips));
    EXPECT_EQ(original.clips->size(), 2u);
    EXPECT_EQ(copy.clips->size(), 1u);
}

TEST(Sharing, EqualityLooksInsideHandles) {
    const Session a = two_by_two();
    const Session b = two_by_two();
    // Built by separate calls, so equal content is the one thing that can make them compare equal.
    EXPECT_FALSE(a.tracks.shares_with(b.tracks));
    EXPECT_EQ(a, b);
    Session c = b;
    EXPECT_EQ(c, b);
    Track::make_mut(c.tracks_mut()[1]).strip.mute = true;
    EXPECT_NE(c, b);
}

TEST(Sharing, IntoSharedKeepsOrderWithOneRecordEach) {
    const auto list = markers::into_shared({Marker{"a", 5, 0, {}}, Marker{"b", 1, 0, {}}});
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->name, "a");
    EXPECT_EQ((*list)[1]->name, "b");
    EXPECT_FALSE((*list)[0].shares_with((*list)[1]));
}

}  // namespace
