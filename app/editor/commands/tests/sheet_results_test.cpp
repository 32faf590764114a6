// The sheets' confirmed values reaching the document: a clip's speed and
// pitch, renames, file info and cover, the conversion job; and what the
// openers read.

#include "app/editor/commands/sheet_results.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/editor/commands/tests/command_fixture.hpp"

namespace sound_app::editor::commands {
namespace {

using editor::testing::session_of;
using testing::CommandFixture;
using testing::counting;
using testing::range;

// Works only while the open document is a session, since the pointer that session() gives is
// dereferenced unchecked.
const session::Session& session_now(const CommandFixture& fixture) {
    return *fixture.history().session();
}

// Needs a first track with at least one clip. The tests call it anew for each check, so that they
// read the state after the latest update and not a clip from before it.
const session::Clip& first_clip(const CommandFixture& fixture) {
    return *session_now(fixture).tracks->front()->clips->front();
}

std::uint64_t first_clip_id(CommandFixture& fixture) {
    return first_clip(fixture).id;
}

// Acts on whichever clip is first at the time of the call. The id is looked up before the update
// begins and captured by value in a local, so the command gets an id as the sheet would hand it
// over.
void retime(CommandFixture& fixture, double stretch, double pitch) {
    const std::uint64_t id = first_clip_id(fixture);
    fixture.update(
        [&](Editor& e, EditorContext& cx) { apply_clip_time(e, cx, id, stretch, pitch); });
}

// The three later calls run on the clip the earlier ones have already stretched, so the test also
// shows that each factor counts from the unstretched 48000 and does not pile up.
TEST(ClipTime, TheLengthFollowsTheFactorWithinItsLimits) {
    CommandFixture fixture;
    fixture.open_session(session_of({{{.start = 0, .length = 48000}}}));
    retime(fixture, 1.5, 0);
    EXPECT_EQ(first_clip(fixture).length, 72000u);
    EXPECT_EQ(first_clip(fixture).stretch, 1.5);
    EXPECT_EQ(fixture.history().steps().back().label.text(), "Speed and pitch");
    const auto steps = fixture.steps();
    retime(fixture, 1.5, 0);  // the same values again: the length stays
    EXPECT_EQ(first_clip(fixture).length, 72000u);
    EXPECT_EQ(fixture.steps(), steps);
    // Both values lie outside their limits: 0.1 is raised to 0.25 and 30 semitones are lowered to
    // 24. The length becomes 48000 * 0.25 = 12000; taken from the current 72000 it would have been
    // 18000.
    retime(fixture, 0.1, 30);
    EXPECT_EQ(first_clip(fixture).stretch, 0.25);
    EXPECT_EQ(first_clip(fixture).length, 12000u);
    EXPECT_EQ(first_clip(fixture).pitch_semitones, 24.0F);
    // Values that are not finite fall back to the neutral 1.0 and 0 instead of the nearest limit,
    // so minus infinity does not end as the lowest pitch.
    retime(fixture, NAN, -INFINITY);
    EXPECT_EQ(first_clip(fixture).stretch, 1.0);
    EXPECT_EQ(first_clip(fixture).pitch_semitones, 0.0F);
}

TEST(ClipTime, FadesAreHeldWithinTheNewLength) {
    session::Session session = session_of({{{.start = 0, .length = 48000}}});
    // Tracks and clips are reached through make_mut, one level at a time, and edited before the
    // session is moved into the fixture, so the fades belong to the opened state and add no step.
    auto& track = session::Track::make_mut(session.tracks_mut()[0]);
    auto& clip = session::Clip::make_mut(track.clips_mut()[0]);
    // The fades fill the clip exactly: 40000 + 8000 = 48000. Any shorter length therefore forces
    // at least one of them to give way.
    clip.fade_in.length = 40000;
    clip.fade_out.length = 8000;
    CommandFixture fixture;
    fixture.open_session(std::move(session));
    retime(fixture, 0.5, 0);
    EXPECT_EQ(first_clip(fixture).length, 24000u);
    // The fade in is served first and cut to the whole new length of 24000, which leaves 0 for the
    // fade out. They are not scaled in proportion, which would give 20000 and 4000.
    EXPECT_EQ(first_clip(fixture).fade_in.length, 24000u);
    EXPECT_EQ(first_clip(fixture).fade_out.length, 0u);
}

TEST(ClipTime, AClipGoneOrAFileAddsNoStep) {
    CommandFixture fixture;
    fixture.open_session(session_of({{{.start = 0, .length = 48000}}}));
    fixture.update([](Editor& e, EditorContext& cx) { apply_clip_time(e, cx, 999, 2, 0); });
    // Opening the session accounts for the one step, so a count of 1 means that the unknown id 999
    // added nothing.
    EXPECT_EQ(fixture.steps(), 1u);
    fixture.open_file(counting(1, 100));
    fixture.update([](Editor& e, EditorContext& cx) { apply_clip_time(e, cx, 1, 2, 0); });
    EXPECT_EQ(fixture.steps(), 1u);
}

// The update callback hands back no value here, so the answer is carried out through the captured
// optional, which stays empty when there is nothing to open on.
std::optional<ClipTimeStart> clip_start(CommandFixture& fixture) {
    std::optional<ClipTimeStart> start;
    fixture.update([&](Editor& e, EditorContext&) { start = clip_time_start(e); });
    return start;
}

TEST(ClipTime, TheButtonAsksForAClipAndOpensOnTheFirstSelected) {
    CommandFixture fixture;
    EXPECT_FALSE(clip_start(fixture));
    EXPECT_TRUE(fixture.toasted("Click a clip first."));
    fixture.open_session(
        session_of({{{.start = 0, .length = 48000}, {.start = 50000, .length = 10}}}));
    const auto& clips = *session_now(fixture).tracks->front()->clips;
    Selection selection;
    // The selection names the later clip first, the reverse of the order on the track. Only then
    // can the check tell the first selected clip from the first clip of the track.
    selection.clips = {clips[1]->id, clips[0]->id};
    fixture.select(selection);
    const auto start = clip_start(fixture);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->clip, clips[1]->id);
    EXPECT_EQ(start->stretch, 1.0);
    selection.clips = {12345};
    fixture.select(selection);
    // The message from the very first call is still in the log and has to go before its absence
    // can be checked. A selected id without a clip gives no start, but no message either.
    fixture.log->clear();
    EXPECT_FALSE(clip_start(fixture));
    EXPECT_FALSE(fixture.toasted("Click a clip first."));
}

TEST(Rename, MarkersAndTracksByIndexAndId) {
    CommandFixture fixture;
    // The markers lie at 100 and 500, so index 1 is the second one. Markers are named by their
    // index, tracks by their id.
    fixture.open_file(counting(1, 1000), 48000, {100, 500});
    fixture.update(
        [](Editor& e, EditorContext& cx) { apply_name(e, cx, RenameTarget::Marker, 1, "Chorus"); });
    EXPECT_EQ(fixture.history().audio_file()->markers->at(1)->name, "Chorus");
    EXPECT_EQ(fixture.history().steps().back().label.text(), "Rename");
    const auto steps = fixture.steps();
    // Neither target exists: the file has two markers, so index 3 is past the end, and it has no
    // tracks at all. Both renames must leave the history as it is.
    fixture.update([](Editor& e, EditorContext& cx) {
        apply_name(e, cx, RenameTarget::Marker, 3, "Past the end");
        apply_name(e, cx, RenameTarget::Track, 1, "No tracks in a file");
    });
    EXPECT_EQ(fixture.steps(), steps);

    fixture.open_session(session_of({{}, {}}));
    const std::uint64_t second = session_now(fixture).tracks->at(1)->id;
    fixture.update([&](Editor& e, EditorContext& cx) {
        apply_name(e, cx, RenameTarget::Track, second, "Guest");
    });
    EXPECT_EQ(session_now(fixture).tracks->at(1)->name, "Guest");
    // Only the track with the given id changes; its neighbour keeps the name it was built with.
    EXPECT_EQ(session_now(fixture).tracks->at(0)->name, "T1");
    EXPECT_EQ(current_name(fixture.read(), RenameTarget::Track, second), "Guest");
    EXPECT_FALSE(current_name(fixture.read(), RenameTarget::Track, 999));
    EXPECT_FALSE(current_name(fixture.read(), RenameTarget::Marker, 0)) << "no markers";
}

// The bytes must be ones that from_bytes accepts, because its result is dereferenced without a
// check.
session::document::Picture picture_of(std::vector<std::byte> bytes) {
    return *session::document::Picture::from_bytes(
        std::make_shared<const std::vector<std::byte>>(std::move(bytes)));
}

// Eight head bytes followed by filler, enough for the checks here though no image could be decoded
// from it. The size must be at least 8, or the head would be written past the end of the vector.
std::vector<std::byte> png_bytes(std::size_t size) {
    std::vector<std::byte> bytes(size, std::byte{7});
    const unsigned char head[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::ranges::transform(head, bytes.begin(), [](unsigned char c) { return std::byte{c}; });
    return bytes;
}

TEST(FileInfo, TagsAndCoverAreOneStepEachAndUnchangedValuesNone) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 100));
    auto values = *info_start(fixture.read());
    EXPECT_EQ(values.tags.title, "");
    EXPECT_FALSE(values.cover);
    // Applying the values just as they were read changes nothing, so the count stays at the one
    // step from opening.
    fixture.update([&](Editor& e, EditorContext& cx) { apply_info_sheet(e, cx, values); });
    EXPECT_EQ(fixture.steps(), 1u);
    values.tags.title = "Episode 1";
    values.tags.artist = "Me";
    fixture.update([&](Editor& e, EditorContext& cx) { apply_info_sheet(e, cx, values); });
    EXPECT_EQ(fixture.steps(), 2u);
    EXPECT_EQ(fixture.history().steps().back().label.text(), "File info");
    EXPECT_EQ(info_start(fixture.read())->tags.title, "Episode 1");
    // The tags still equal those stored by the previous call, so this third step is for the cover
    // alone. That is why the undo below takes the cover away and leaves the title.
    values.cover = picture_of(png_bytes(64));
    fixture.update([&](Editor& e, EditorContext& cx) { apply_info_sheet(e, cx, values); });
    EXPECT_EQ(fixture.steps(), 3u);
    EXPECT_EQ(info_start(fixture.read())->cover, values.cover);
    fixture.act(sound::Undo{});
    EXPECT_FALSE(info_start(fixture.read())->cover);
    EXPECT_EQ(info_start(fixture.read())->tags.title, "Episode 1");
}

TEST(FileInfo, CoverFilesAreRefusedByTheirSizeBeforeTheyAreReadAndByTheirKind) {
    const base::testing_support::ScratchFolder scratch;
    // The stream is closed when the lambda returns, so the bytes are in the file before the caller
    // reads it.
    auto write = [&](const char* name, const std::vector<std::byte>& bytes) {
        std::ofstream out(scratch.path() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return scratch.path() / name;
    };
    EXPECT_TRUE(read_cover_file(write("small.png", png_bytes(2000))));
    // At 2000 bytes this is as large as the file accepted above, so it is the content and not the
    // size that gets it refused.
    EXPECT_FALSE(read_cover_file(write("gif.gif", std::vector<std::byte>(2000, std::byte{'G'}))));
    // 300 MB, sparse: the size alone refuses it, so nothing is read.
    const auto huge = scratch.path() / "huge.png";
    write("huge.png", png_bytes(16));
    std::filesystem::resize_file(huge, 300'000'000);
    EXPECT_FALSE(read_cover_file(huge));
    EXPECT_FALSE(
        read_cover_file(write("limit.png", png_bytes(session::document::PICTURE_LIMIT + 1))));
    // The limit itself is still allowed; one byte more, as above, is refused.
    EXPECT_TRUE(read_cover_file(write("edge.png", png_bytes(session::document::PICTURE_LIMIT))));
    // A folder and a missing path give an empty result like any other refusal, without an
    // exception reaching the caller.
    EXPECT_FALSE(read_cover_file(scratch.path()));
    EXPECT_FALSE(read_cover_file(scratch.path() / "absent.png"));
}

TEST(Convert, TheOpenerReadsTheFileAndASessionIsLeftAlone) {
    CommandFixture fixture;
    EXPECT_FALSE(convert_start(fixture.read()));
    fixture.open_file(counting(6, 10), 44100);
    // A file with six channels opens the sheet on 2, while a mono file below stays at 1.
    EXPECT_EQ(convert_start(fixture.read())->channels, 2u);
    EXPECT_EQ(convert_start(fixture.read())->rate, 44100u);
    fixture.open_file(counting(1, 10), 22050);
    EXPECT_EQ(convert_start(fixture.read())->channels, 1u);
    fixture.open_session(session_of({{}}));
    EXPECT_FALSE(convert_start(fixture.read()));
    fixture.update([](Editor& e, EditorContext& cx) { start_convert(e, cx, 1, 48000); });
    EXPECT_TRUE(fixture.log->empty());
}

TEST(Convert, AStereoFileBecomesMonoAtTheNewRateAsOneStep) {
    CommandFixture fixture;
    // The marker sits at 22050 of 44100 frames, half a second in. At 48000 frames a second the
    // same moment is frame 24000, which is checked at the end.
    fixture.open_file(counting(2, 44100), 44100, {44100 / 2});
    fixture.update([](Editor& e, EditorContext& cx) { start_convert(e, cx, 1, 48000); });
    EXPECT_EQ(fixture.document().jobs.busy_label, "Sample rate and channels");
    // The first job has not finished, as run_until_parked comes later, so this second request is
    // turned away with a message. Its 2 channels and 22050 must not show in the result.
    fixture.update([](Editor& e, EditorContext& cx) { start_convert(e, cx, 2, 22050); });
    EXPECT_TRUE(fixture.toasted("Working on Sample rate and channels\u2026"));
    fixture.app.run_until_parked();
    const auto& file = *fixture.history().audio_file();
    EXPECT_EQ(file.audio->channel_count(), 1u);
    EXPECT_EQ(file.audio->sample_rate(), 48000u);
    EXPECT_EQ(file.markers->front()->start, 24000u);
    EXPECT_EQ(fixture.history().steps().back().label.text(), "Sample rate and channels");
}

}  // namespace
}  // namespace sound_app::editor::commands
