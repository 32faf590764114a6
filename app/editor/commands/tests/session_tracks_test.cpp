/*
 * Checks the commands that change a session's tracks, from duplicating and deleting them to their
 * sends, kinds, crossfades and strip controls. The fixture opens a session when it is made, and
 * its accessors look in the current state at each call, so they show the result of the last
 * command. Commands name a track by id while the checks read it by index, so a test takes the id
 * before the command moves or removes anything. For the live controls the fixture's log is what
 * counts: the order of its lines shows what was sent before the refresh.
 */
#include "app/editor/commands/session_tracks.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/editor/commands/tests/command_fixture.hpp"

namespace sound_app::editor::commands {
namespace {

using editor::testing::ClipSpec;
using editor::testing::session_of;
using testing::CommandFixture;

// Without arguments the session has one track with a clip of 100 frames at 0, and a second track
// without clips. Each pair is the start and length of a clip.
struct TracksFixture : CommandFixture {
    explicit TracksFixture(const std::vector<std::vector<ClipSpec>>& tracks = {{{0, 100}}, {}}) {
        open_session(session_of(tracks));
    }
    const session::Session& session() const { return *history().session(); }
    const session::Track& track(std::size_t index) const { return *(*session().tracks)[index]; }
    std::uint64_t id(std::size_t index) const { return track(index).id; }
    template <class Command>
    void run(Command command) {
        update([&](Editor& editor, EditorContext& cx) { command(editor, cx); });
    }
};

std::vector<std::string> names(const session::Session& session) {
    std::vector<std::string> result;
    for (const auto& track : *session.tracks) {
        result.push_back(track->name);
    }
    return result;
}

TEST(SessionTracks, DuplicatesAreNamedAfterTheirSourceAndTakeFreshIds) {
    TracksFixture fixture({{{0, 100}, {200, 100}}});
    // Opens a second session over the one from the constructor, since the first track needs a name
    // that the copies can be traced by.
    fixture.open_session([] {
        session::Session session = session_of({{{0, 100}, {200, 100}}});
        session::Track::make_mut(session.tracks_mut()[0]).name = "Host";
        return session;
    }());
    const std::uint64_t host = fixture.id(0);
    fixture.run([&](Editor& e, EditorContext& cx) { duplicate_track(e, cx, host); });
    fixture.run([&](Editor& e, EditorContext& cx) { duplicate_track(e, cx, host); });
    // Both copies of "Host" are called "Host copy", so the track is picked by its place and not by
    // its name.
    const std::uint64_t first_copy = fixture.id(2);
    fixture.run([&](Editor& e, EditorContext& cx) { duplicate_track(e, cx, first_copy); });

    // A name already in use is not numbered, and a copy of a copy adds the word once more. That
    // last copy stands at index 3 and is the selected track.
    EXPECT_EQ(names(fixture.session()),
              (std::vector<std::string>{"Host", "Host copy", "Host copy", "Host copy copy"}));
    EXPECT_EQ(fixture.document().selection.track, fixture.id(3));
    EXPECT_EQ(fixture.history().current_step().label.text(), "Duplicate track");
    // Tracks, clips and media must not share an id. The set drops repeats while count doesn't, so
    // the two differ as soon as one id is used twice. The four tracks with two clips each alone
    // give 12.
    std::set<std::uint64_t> ids;
    std::size_t count = 0;
    for (const auto& track : *fixture.session().tracks) {
        ids.insert(track->id);
        ++count;
        for (const auto& clip : *track->clips) {
            ids.insert(clip->id);
            ++count;
        }
    }
    for (const auto& media : *fixture.session().media) {
        ids.insert(media->id);
        ++count;
    }
    EXPECT_EQ(ids.size(), count) << "an id was used twice";
    EXPECT_EQ(fixture.track(3).clips->size(), 2u);
}

TEST(SessionTracks, DeletingTheSelectedTrackLeavesNothingSelectedAndDropsItsMedia) {
    TracksFixture fixture;
    // Selects a span of time, the track and its clip, to tell apart which of them outlive the
    // track.
    Selection selection = testing::range(10, 50);
    selection.track = fixture.id(0);
    selection.clips = {(*fixture.track(0).clips)[0]->id};
    fixture.select(selection);
    const std::uint64_t first = fixture.id(0);
    fixture.run([&](Editor& e, EditorContext& cx) { delete_track(e, cx, first); });

    EXPECT_EQ(fixture.session().tracks->size(), 1u);
    // The track that remains has no clips, so nothing uses the media any more and it goes with the
    // deleted track.
    EXPECT_TRUE(fixture.session().media->empty());
    EXPECT_FALSE(fixture.document().selection.track);
    EXPECT_TRUE(fixture.document().selection.clips.empty());
    // Only what belonged to the track is cleared from the selection; the span from 10 to 50 stays.
    EXPECT_EQ(fixture.document().selection.end, 50u);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Delete track");
}

TEST(SessionTracks, TheRoomSendIsHeldToItsRangeOnTheFirstBus) {
    TracksFixture fixture;
    const std::uint64_t track = fixture.id(0);
    // Even a send that is off makes the room, once.
    fixture.run([&](Editor& e, EditorContext& cx) { set_room_send(e, cx, track, -60.0); });
    ASSERT_EQ(fixture.session().buses->size(), 1u);
    const session::Bus& room = *(*fixture.session().buses)[0];
    EXPECT_EQ(room.name, "Shared room");
    ASSERT_EQ(room.inserts.size(), 1u);
    // The room returns reverb alone, wet 1 and dry 0, so the direct sound isn't added a second
    // time through the send.
    const auto& reverb = std::get<session::Reverb>(room.inserts[0].effect.settings);
    EXPECT_FLOAT_EQ(reverb.wet, 1.0f);
    EXPECT_FLOAT_EQ(reverb.dry, 0.0f);
    // -60 dB counts as off: the bus was made, but the track has no send to it.
    EXPECT_TRUE(fixture.track(0).sends.empty());

    // 9 dB is above the range and is held to 6 dB.
    fixture.run([&](Editor& e, EditorContext& cx) { set_room_send(e, cx, track, 9.0); });
    ASSERT_EQ(fixture.track(0).sends.size(), 1u);
    EXPECT_EQ(fixture.track(0).sends[0].bus, room.id);
    EXPECT_FLOAT_EQ(fixture.track(0).sends[0].level_db, 6.0f);
    // A second value changes the send that is there. Neither a second send nor a second bus may
    // appear.
    fixture.run([&](Editor& e, EditorContext& cx) { set_room_send(e, cx, track, -12.0); });
    ASSERT_EQ(fixture.track(0).sends.size(), 1u);
    EXPECT_FLOAT_EQ(fixture.track(0).sends[0].level_db, -12.0f);
    EXPECT_EQ(fixture.session().buses->size(), 1u);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Room send");
    // Back at -60 dB the send is removed, not kept at a very low level.
    fixture.run([&](Editor& e, EditorContext& cx) { set_room_send(e, cx, track, -60.0); });
    EXPECT_TRUE(fixture.track(0).sends.empty());
}

TEST(SessionTracks, AnotherFirstBusIsTheRoom) {
    TracksFixture fixture;
    fixture.open_session([] {
        // The session already has a bus, under another name than the one the command would give.
        // It has to be used as the room: what counts is being first, not being called "Shared
        // room".
        session::Session session = session_of({{}});
        session::Bus bus;
        bus.id = session.draw_id();
        bus.name = "Plate";
        session.buses.make_mut().emplace_back(std::move(bus));
        return session;
    }());
    const std::uint64_t track = fixture.id(0);
    fixture.run([&](Editor& e, EditorContext& cx) { set_room_send(e, cx, track, -6.0); });
    EXPECT_EQ(fixture.session().buses->size(), 1u);
    ASSERT_EQ(fixture.track(0).sends.size(), 1u);
    EXPECT_EQ(fixture.track(0).sends[0].bus, (*fixture.session().buses)[0]->id);
}

TEST(SessionTracks, MusicDucksAndOtherKindsDoNot) {
    TracksFixture fixture;
    const std::uint64_t track = fixture.id(0);
    // Kinds are given by number: 1 is music and 0 is dialogue. Music gets ducking of 10 dB along
    // with the kind.
    fixture.run([&](Editor& e, EditorContext& cx) { set_track_kind(e, cx, track, 1); });
    EXPECT_EQ(fixture.track(0).kind, session::TrackKind::Music);
    ASSERT_TRUE(fixture.track(0).ducking);
    EXPECT_FLOAT_EQ(fixture.track(0).ducking->amount_db, 10.0f);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Track kind");

    // Changing the kind back also takes away the ducking that came with music.
    fixture.run([&](Editor& e, EditorContext& cx) { set_track_kind(e, cx, track, 0); });
    EXPECT_EQ(fixture.track(0).kind, session::TrackKind::Dialogue);
    EXPECT_FALSE(fixture.track(0).ducking);
    const std::size_t steps = fixture.steps();
    // 4 is not a kind that can be chosen, so nothing changes and no step is added.
    fixture.run([&](Editor& e, EditorContext& cx) { set_track_kind(e, cx, track, 4); });
    EXPECT_EQ(fixture.steps(), steps);
}

TEST(SessionTracks, ACurveFadesEveryOverlapAgain) {
    // The first clip ends at 1000 and the second starts at 800, so they overlap by 200 frames.
    // Both fades must have that length, and curve number 2 gives both the S shape.
    TracksFixture fixture({{{0, 1000}, {800, 1000}}});
    const std::uint64_t track = fixture.id(0);
    fixture.run([&](Editor& e, EditorContext& cx) { set_crossfade_curve(e, cx, track, 2); });
    EXPECT_EQ(fixture.track(0).crossfade, session::FadeShape::SCurve);
    const auto& clips = *fixture.track(0).clips;
    EXPECT_EQ(clips[0]->fade_out.length, 200u);
    EXPECT_EQ(clips[0]->fade_out.shape, session::FadeShape::SCurve);
    EXPECT_EQ(clips[1]->fade_in.length, 200u);
    EXPECT_EQ(clips[1]->fade_in.shape, session::FadeShape::SCurve);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Crossfade curve");
}

// Each live control reaches the playing graph before the refresh, so the
// refresh finds the graph current and builds none.
struct LiveCase {
    const char* name;
    void (*command)(Editor&, EditorContext&, std::uint64_t track);
    std::string sent;  // without the generations
    std::string label;
};

// The first number sent is the track's id. For a strip the next tells the control, 0 for pan, 1
// for mute and 2 for solo, and then comes the value: a pan of 50 is sent as 0.5. Volume has a
// message of its own and stays in decibels.
const LiveCase LIVE_CASES[] = {
    {"pan", [](Editor& e, EditorContext& cx, std::uint64_t t) { set_track_pan(e, cx, t, 50.0); },
     "live strip 1 0 0.500000", "Left and right"},
    {"mute", [](Editor& e, EditorContext& cx, std::uint64_t t) { toggle_track_mute(e, cx, t); },
     "live strip 1 1 1.000000", "Mute"},
    {"solo", [](Editor& e, EditorContext& cx, std::uint64_t t) { toggle_track_solo(e, cx, t); },
     "live strip 1 2 1.000000", "Solo"},
    {"volume",
     [](Editor& e, EditorContext& cx, std::uint64_t t) { set_track_volume(e, cx, t, -6.0); },
     "live volume 1 -6.000000", "Volume"},
};

class LiveControl : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveControl, IsSentBeforeTheRefresh) {
    const LiveCase& c = GetParam();
    TracksFixture fixture;
    // The expected lines have the id 1 written into them, so this must hold before they are
    // compared.
    ASSERT_EQ(fixture.id(0), 1u);
    // Read before the command, because the message names the generation it starts from and the one
    // it leads to.
    const std::uint64_t from = fixture.document().generation;
    fixture.run([&](Editor& e, EditorContext& cx) { c.command(e, cx, 1); });
    const std::string sent = c.sent + " from " + std::to_string(from) + " to " +
                             std::to_string(fixture.document().generation);
    const auto live = std::ranges::find(*fixture.log, sent);
    const auto graph = std::ranges::find(*fixture.log, "graph");
    ASSERT_NE(live, fixture.log->end()) << ::testing::PrintToString(*fixture.log);
    // Both are positions in the same log, so the smaller one was logged first. Without a "graph"
    // line the second is the end of the log, and the check holds as well.
    EXPECT_LT(live, graph);
    EXPECT_EQ(fixture.history().current_step().label.text(), c.label);

    // An unknown track sends nothing.
    fixture.log->clear();
    // No track has the id 99. The log was cleared first, or the line sent by the command above
    // would be found again.
    fixture.run([&](Editor& e, EditorContext& cx) { c.command(e, cx, 99); });
    EXPECT_FALSE(std::ranges::any_of(
        *fixture.log, [](const std::string& line) { return line.starts_with("live"); }));
}

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and each name only once.
INSTANTIATE_TEST_SUITE_P(SessionTracks, LiveControl, ::testing::ValuesIn(LIVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Two controls of one track moved within the coalescing window: each is an
// undo step of its own, and undoing the second leaves the first as moved.
struct TrackControl {
    const char* name;
    void (*set)(Editor&, EditorContext&, std::uint64_t track, double value);
    double value;
    bool (*holds)(const session::Track&);
};

// The expected values can be compared with == because -6, 0.5 and -12 are exact as floats. The pan
// is set as 50 and stored as 0.5.
const TrackControl CONTROLS[] = {
    {"volume", set_track_volume, -6.0,
     [](const session::Track& t) { return t.strip.volume_db == -6.0f; }},
    {"pan", set_track_pan, 50.0, [](const session::Track& t) { return t.strip.pan == 0.5f; }},
    {"room send", set_room_send, -12.0,
     [](const session::Track& t) { return t.sends.size() == 1 && t.sends[0].level_db == -12.0f; }},
};

TEST(SessionTracks, TwoControlsOfOneTrackAreTwoStepsWithinTheCoalescingWindow) {
    for (const TrackControl& first : CONTROLS) {
        for (const TrackControl& second : CONTROLS) {
            // Both loops walk the same array, so equal addresses mean the same control. That
            // leaves six ordered pairs of different controls.
            if (&first == &second) {
                continue;
            }
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            TracksFixture fixture;
            const std::uint64_t track = fixture.id(0);
            const std::size_t before = fixture.steps();
            // No time passes between the two: well within the window.
            fixture.run(
                [&](Editor& e, EditorContext& cx) { first.set(e, cx, track, first.value); });
            fixture.run(
                [&](Editor& e, EditorContext& cx) { second.set(e, cx, track, second.value); });
            EXPECT_EQ(fixture.steps(), before + 2);
            EXPECT_TRUE(second.holds(fixture.track(0)));
            // A single undo must take back the second control only. If the two moves had merged
            // into one step, the first would be gone as well.
            fixture.update([](Editor& e, EditorContext& cx) {
                e.step_history(cx, Editor::HistoryMove::Undo);
            });
            EXPECT_TRUE(first.holds(fixture.track(0)));
            EXPECT_FALSE(second.holds(fixture.track(0)));
        }
    }
}

}  // namespace
}  // namespace sound_app::editor::commands
