/*
 * Checks the edits on audio files: crop, removal, silence, insert and mix, along with the markers
 * that move with them. Tables hold most cases, each with its input and the exact result. Every
 * edit in the table of edits runs on a copy of a document's state, is committed and then undone,
 * so it is also held to leave the committed samples alone. Separate tests cover resampling, long
 * mixes, sharing of unchanged markers, marker names and the channel mask.
 */
#include "app/editor/core/file_edits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/editor/core/open_document.hpp"
#include "app/editor/core/range_replacement.hpp"

namespace sound_app::editor {
namespace {

using Samples = std::vector<std::vector<float>>;

// The result of create is used without a check, so the channels and rate must be ones it accepts.
session::document::SharedAudio audio_of(Samples channels, std::uint32_t rate = 48000) {
    return *session::document::AudioData::create(rate, std::move(channels));
}

// Channel c holds c * 10 + i at frame i.
Samples counting(std::size_t channels, std::size_t frames) {
    // With six frames, channel 0 runs from 0 to 5 and channel 1 from 10 to 15. No value comes
    // twice, so a result shows which frame and channel each sample came from. Beyond ten frames
    // the channels would overlap.
    Samples result(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            result[c][i] = static_cast<float>(c * 10 + i);
        }
    }
    return result;
}

// A length of 0 makes a point marker, any other a range.
session::Marker marker(std::string name, std::uint64_t start, std::uint64_t length = 0) {
    return {.name = std::move(name), .start = start, .length = length, .note = ""};
}

session::document::File file_of(Samples channels, std::vector<session::Marker> markers = {}) {
    return session::document::File{audio_of(std::move(channels)),
                                   session::into_shared(std::move(markers))};
}

// A mask of 0 picks no channel in particular, which the edits take as all channels.
Selection range(std::uint64_t start, std::uint64_t end, std::uint8_t channels = 0) {
    Selection selection;
    selection.start = start;
    selection.end = end;
    selection.channels = channels;
    return selection;
}

audio::AudioBuffer piece(Samples channels, std::uint32_t rate = 48000) {
    return *audio::AudioBuffer::create(rate, std::move(channels));
}

using Edit = std::function<std::expected<Selection, std::string>(session::document::File&)>;

struct EditCase {
    const char* name;
    // Channel count of the six-frame file the edit runs on, not of the piece pasted into it.
    std::size_t channels;
    Edit edit;
    Samples expected;
    // The selection the edit returns, in frames of the edited file.
    std::uint64_t selected_start;
    std::uint64_t selected_end;
};

// Stands above the table because that copies it while constants are set up in order of definition.
// Its negative samples cannot be mistaken for those of the file.
const audio::AudioBuffer STEREO_PIECE = piece({{-1, -2}, {-3, -4}});

// The end is held to the file's length: 4 to 99 of six frames keeps frames 4 and 5 and selects 0
// to 2. An empty range leaves the samples and the selection as they were. Crop returns a plain
// Selection, which Edit turns into a successful result.
Edit crop(Selection selection) {
    return [selection](session::document::File& file) {
        return audio_edits::File::crop(file, selection);
    };
}
// Takes frames out of every channel whatever the mask says, since cutting only one would leave
// channels of different lengths. The selection shrinks to the point of the cut: removing 4 to 6
// leaves 4 to 4.
Edit removal(Selection selection) {
    return [selection](session::document::File& file) {
        return audio_edits::File::remove_range(file, selection);
    };
}
// Overwrites samples with zero, so the length and the selection stay. An empty range stands for
// the whole file: 2 to 2 with mask 0b10 silences all of the second channel.
Edit silence(Selection selection) {
    return [selection](session::document::File& file) {
        return audio_edits::File::silence_range(file, selection);
    };
}
// Insert puts the clip in place of start to end: 1 to 5 in six frames takes out four and adds two,
// leaving four. Mix does not use the end: 0 to 4 with a two-frame clip changes two frames. Mixed
// in at 5, the clip adds -1 to the last sample, 5, giving 4, and its -2 becomes a seventh frame.
Edit paste(std::uint64_t start, std::uint64_t end, audio::AudioBuffer clip,
           audio_edits::PasteMode mode) {
    // Captures by value, because the table runs the edit long after these arguments are gone.
    return [=](session::document::File& file) {
        return audio_edits::File::insert_or_mix(file, start, end, clip, mode);
    };
}

// A six-frame file: channel 0 is 0..5, channel 1 is 10..15.
const EditCase EDIT_CASES[] = {
    {"crop_keeps_the_middle", 2, crop(range(1, 4)), {{1, 2, 3}, {11, 12, 13}}, 0, 3},
    {"crop_past_the_end_keeps_the_tail", 2, crop(range(4, 99)), {{4, 5}, {14, 15}}, 0, 2},
    {"crop_of_nothing_changes_nothing", 2, crop(range(3, 3)), counting(2, 6), 3, 3},
    {"remove_at_the_start", 2, removal(range(0, 2)), {{2, 3, 4, 5}, {12, 13, 14, 15}}, 0, 0},
    {"remove_at_the_end", 2, removal(range(4, 6)), {{0, 1, 2, 3}, {10, 11, 12, 13}}, 4, 4},
    {"remove_ignores_the_channel_mask",
     2,
     removal(range(1, 2, 0b01)),
     {{0, 2, 3, 4, 5}, {10, 12, 13, 14, 15}},
     1,
     1},
    {"remove_of_nothing_changes_nothing", 2, removal(range(2, 2)), counting(2, 6), 2, 2},
    {"silence_a_range_on_every_channel",
     2,
     silence(range(1, 3)),
     {{0, 0, 0, 3, 4, 5}, {10, 0, 0, 13, 14, 15}},
     1,
     3},
    {"silence_with_no_range_and_mask_0b10_silences_the_second_channel",
     2,
     silence(range(2, 2, 0b10)),
     {{0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}},
     2,
     2},
    {"silence_with_a_mask_of_every_channel_works_on_all",
     2,
     silence(range(4, 6, 0b11)),
     {{0, 1, 2, 3, 0, 0}, {10, 11, 12, 13, 0, 0}},
     4,
     6},
    {"silence_of_a_mono_file_ignores_the_mask",
     1,
     silence(range(0, 2, 0b10)),
     {{0, 0, 2, 3, 4, 5}},
     0,
     2},
    {"insert_at_the_start",
     2,
     paste(0, 0, STEREO_PIECE, audio_edits::PasteMode::Insert),
     {{-1, -2, 0, 1, 2, 3, 4, 5}, {-3, -4, 10, 11, 12, 13, 14, 15}},
     0,
     2},
    {"insert_at_the_end",
     2,
     paste(6, 6, STEREO_PIECE, audio_edits::PasteMode::Insert),
     {{0, 1, 2, 3, 4, 5, -1, -2}, {10, 11, 12, 13, 14, 15, -3, -4}},
     6,
     8},
    {"insert_past_the_end_lands_at_the_end",
     2,
     paste(50, 40, STEREO_PIECE, audio_edits::PasteMode::Insert),
     {{0, 1, 2, 3, 4, 5, -1, -2}, {10, 11, 12, 13, 14, 15, -3, -4}},
     6,
     8},
    {"insert_over_a_range_replaces_it",
     2,
     paste(1, 5, STEREO_PIECE, audio_edits::PasteMode::Insert),
     {{0, -1, -2, 5}, {10, -3, -4, 15}},
     1,
     3},
    {"mix_at_the_start_adds",
     2,
     paste(0, 4, STEREO_PIECE, audio_edits::PasteMode::Mix),
     {{-1, -1, 2, 3, 4, 5}, {7, 7, 12, 13, 14, 15}},
     0,
     2},
    {"mix_over_the_end_lengthens_the_file",
     2,
     paste(5, 5, STEREO_PIECE, audio_edits::PasteMode::Mix),
     {{0, 1, 2, 3, 4, 4, -2}, {10, 11, 12, 13, 14, 12, -4}},
     5,
     7},
    {"mono_piece_into_stereo_goes_on_both_channels",
     2,
     paste(0, 0, piece({{7, 8}}), audio_edits::PasteMode::Insert),
     {{7, 8, 0, 1, 2, 3, 4, 5}, {7, 8, 10, 11, 12, 13, 14, 15}},
     0,
     2},
    {"stereo_piece_into_mono_is_averaged",
     1,
     paste(6, 6, piece({{2, 4}, {4, 8}}), audio_edits::PasteMode::Insert),
     {{0, 1, 2, 3, 4, 5, 3, 6}},
     6,
     8},
    {"stereo_piece_mixed_into_mono_is_averaged",
     1,
     paste(1, 1, piece({{2, 4}, {4, 8}}), audio_edits::PasteMode::Mix),
     {{0, 4, 8, 3, 4, 5}},
     1,
     3},
};

class EditTable : public ::testing::TestWithParam<EditCase> {};

// Each edit runs on a copy of the committed state, as the commands do; the
// step it commits is undone to the very state before.
TEST_P(EditTable, GivesTheSamplesAndSelectionAndUndoesToTheEarlierState) {
    const EditCase& c = GetParam();
    const session::document::Document original(file_of(counting(c.channels, 6)));
    // Gets its own document, so that `original` stays as the measure for the state after the undo.
    OpenDocument document(original, std::nullopt, "six", OpenDocument::standard_size_of());
    const auto* committed = document.history.audio_file();
    const session::document::SharedAudio committed_audio = committed->audio;

    session::document::Document state = document.history.current_state();
    // Refers into `state`, so the edit changes that copy in place and the commit below takes the
    // result along.
    auto& file = std::get<session::document::File>(state.content);
    const auto selection = c.edit(file);
    ASSERT_TRUE(selection) << selection.error();
    EXPECT_EQ(file.audio->buffer().channels(), c.expected);
    EXPECT_EQ(file.audio->sample_rate(), 48000u);
    EXPECT_EQ(selection->start, c.selected_start);
    EXPECT_EQ(selection->end, c.selected_end);
    // The copied state can share its audio with the history, so an edit that wrote into the
    // samples in place would change the step that undo returns to.
    EXPECT_EQ(committed_audio->buffer().channels(), counting(c.channels, 6))
        << "the committed state changed";

    // One fixed time serves the commit and the step back, so the outcome does not hang on the
    // clock.
    const Instant now{};
    // Moves `state` away together with what `file` refers to, so all checks on `file` stand above
    // this line.
    const auto added = document.commit("Edit", std::move(state), *selection, now);
    ASSERT_TRUE(added);
    // An edit that changes no sample adds no step.
    ASSERT_EQ(*added, c.expected != counting(c.channels, 6));
    // Without an added step there is nothing to go back to; the document must then already equal
    // the original. This holds for the crop and the removal of an empty range.
    if (*added) {
        ASSERT_TRUE(document.step(OpenDocument::Direction::Back, now));
    }
    EXPECT_EQ(document.history.current_state(), original);
    EXPECT_EQ(document.history.audio_file()->audio, committed_audio);
}

INSTANTIATE_TEST_SUITE_P(FileEdits, EditTable, ::testing::ValuesIn(EDIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A range whose end lies before its start, as 5 to 1, counts as empty for a removal.
TEST(FileEdits, EditsThatChangeNothingKeepTheSameAudio) {
    session::document::File file = file_of(counting(2, 6));
    const auto before = file.audio;
    (void)audio_edits::File::crop(file, range(2, 2));
    ASSERT_TRUE(audio_edits::File::remove_range(file, range(5, 1)));
    EXPECT_EQ(file.audio, before);
}

// Mono goes onto both channels of a stereo file and stereo is averaged into mono, but a stereo
// piece has no such rule for four channels. The edit then returns an error and leaves the file's
// audio as it was.
TEST(FileEdits, PastingIntoFourChannelsAPieceOfAnotherCountFails) {
    session::document::File file = file_of(counting(4, 6));
    const auto before = file.audio;
    const auto pasted =
        audio_edits::File::insert_or_mix(file, 0, 0, STEREO_PIECE, audio_edits::PasteMode::Insert);
    EXPECT_EQ(pasted.error(), "invalid request: mono or stereo only");
    EXPECT_EQ(file.audio, before);
}

// One second is 44100 frames in the piece and 48000 in the file. The edit converts first and then
// counts in frames of the file, so the selection runs from 100 to 48100 and the length grows from
// 4800 to 52800.
TEST(FileEdits, APieceOfAnotherRateIsResampledAndItsNewLengthSelected) {
    session::document::File file = file_of(Samples(2, std::vector<float>(4800, 0.0f)));
    const Samples second_at_44100(2, std::vector<float>(44100, 0.5f));
    const auto pasted = audio_edits::File::insert_or_mix(
        file, 100, 100, piece(second_at_44100, 44100), audio_edits::PasteMode::Insert);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->start, 100u);
    EXPECT_EQ(pasted->end, 100u + 48000u);
    EXPECT_EQ(file.audio->frames(), 4800u + 48000u);
    EXPECT_EQ(file.audio->sample_rate(), 48000u);
    // The middle of the converted second keeps its level.
    EXPECT_NEAR(file.audio->buffer().channel(1)[100 + 24000], 0.5f, 1e-3f);
    // The frames just before and just after the insertion must still be exactly zero, so the
    // converted piece does not spill into its surroundings.
    EXPECT_EQ(file.audio->buffer().channel(0)[99], 0.0f);
    EXPECT_EQ(file.audio->buffer().channel(0)[100 + 48000], 0.0f);
}

TEST(FileEdits, MixPastingThreeSecondsOneSecondBeforeTheEndOfTwoGivesFour) {
    session::document::File file = file_of(Samples(1, std::vector<float>(2 * 48000, 0.25f)));
    const auto pasted = audio_edits::File::insert_or_mix(
        file, 48000, 48000, piece(Samples(1, std::vector<float>(3 * 48000, 0.5f))),
        audio_edits::PasteMode::Mix);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(file.audio->frames(), 4u * 48000u);
    EXPECT_EQ(file.audio->buffer().channel(0)[47999], 0.25f);
    EXPECT_EQ(file.audio->buffer().channel(0)[48000], 0.75f);
    EXPECT_EQ(file.audio->buffer().channel(0)[3 * 48000], 0.5f);
}

// ---- Marker shift

struct MarkerCase {
    const char* name;
    std::uint64_t start;
    std::uint64_t length;
    // The frames from range_start up to range_end are replaced by `inserted` new ones. Equal
    // bounds make it a pure insertion, and `inserted` of 0 a pure removal.
    std::uint64_t range_start;
    std::uint64_t range_end;
    std::uint64_t inserted;
    // None: the marker is removed.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> after;
};

const MarkerCase MARKER_CASES[] = {
    {"point_at_the_start_of_a_removal_stays", 100, 0, 100, 200, 0, {{100, 0}}},
    {"point_at_the_end_of_a_removal_moves_left", 200, 0, 100, 200, 0, {{100, 0}}},
    {"point_inside_a_removal_goes", 150, 0, 100, 200, 0, std::nullopt},
    {"range_over_the_start_is_cut_at_it", 50, 100, 100, 200, 0, {{50, 50}}},
    {"range_over_the_end_moves_and_shrinks", 150, 150, 100, 200, 0, {{100, 100}}},
    {"range_inside_a_removal_becomes_a_point", 120, 50, 100, 200, 0, {{100, 0}}},
    {"range_holding_the_removal_shrinks", 50, 300, 100, 200, 0, {{50, 200}}},
    {"point_at_an_insertion_moves_right", 100, 0, 100, 100, 10, {{110, 0}}},
    {"range_over_an_insertion_stretches", 50, 100, 100, 100, 10, {{50, 110}}},
    {"range_ending_at_an_insertion_stays", 50, 50, 100, 100, 10, {{50, 50}}},
    {"range_inside_a_replacement_fits_the_new_frames", 120, 50, 100, 200, 30, {{100, 30}}},
    {"marker_before_the_range_stays", 10, 20, 100, 200, 500, {{10, 20}}},
    {"saturating_end_moves_by_the_difference",
     150,
     UINT64_MAX,
     100,
     200,
     0,
     {{100, UINT64_MAX - 200}}},
};

class MarkerTable : public ::testing::TestWithParam<MarkerCase> {};

// Start and end of a marker move separately. With 100 to 200 removed, a marker from 150 to 300 has
// its start pulled to 100 and its end moved to 200, which leaves a length of 100. A point strictly
// inside a removal goes, while a range inside one stays as a point. An insertion at 100 moves a
// point there to the right, but a range ending there stays.
TEST_P(MarkerTable, FollowsTheReplacedFrames) {
    const MarkerCase& c = GetParam();
    // The audio has only four frames although the markers lie far beyond them: in these cases the
    // shift follows from the given frame numbers, not from the audio's length.
    session::document::File file = file_of(counting(1, 4), {marker("m", c.start, c.length)});
    // In the saturating case, start plus length would overflow, so the end is held at UINT64_MAX.
    // It moves left by 100 and the start goes from 150 to 100, which leaves a length of UINT64_MAX
    // - 200.
    audio_edits::shift_markers(file, c.range_start, c.range_end, c.inserted);
    if (!c.after) {
        EXPECT_TRUE(file.markers->empty());
        // With the marker gone there is no first element for the checks below.
        return;
    }
    ASSERT_EQ(file.markers->size(), 1u);
    EXPECT_EQ((*file.markers)[0]->start, c.after->first);
    EXPECT_EQ((*file.markers)[0]->length, c.after->second);
}

INSTANTIATE_TEST_SUITE_P(FileEdits, MarkerTable, ::testing::ValuesIn(MARKER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeping 1000 to 3000 makes frame 1000 the new frame 0, so the marker at 1500 lands on 500 and
// the one at 4000 falls away with its frames.
TEST(FileEdits, CropKeepsTheMarkersInsideAndMovesThemToTheNewStart) {
    session::document::File file =
        file_of(Samples(1, std::vector<float>(5000)), {marker("in", 1500), marker("tail", 4000)});
    const Selection selected = audio_edits::File::crop(file, range(1000, 3000));
    EXPECT_EQ(selected.start, 0u);
    EXPECT_EQ(selected.end, 2000u);
    ASSERT_EQ(file.markers->size(), 1u);
    EXPECT_EQ((*file.markers)[0]->name, "in");
    EXPECT_EQ((*file.markers)[0]->start, 500u);
}

TEST(FileEdits, UnchangedMarkersStayShared) {
    session::document::File file =
        file_of(counting(1, 4), {marker("early", 5), marker("late", 500)});
    // Handles to the old marker and the old list, taken before the shift, because the shift puts a
    // new list into the file.
    const session::Shared<session::Marker> early = (*file.markers)[0];
    const session::SharedList<session::Marker> before = file.markers;
    audio_edits::shift_markers(file, 100, 200, 0);
    // The marker at 5 lies before the removed frames, so the new list takes over the same object.
    // The one at 500 moves to 400 as a new object, and a holder of the old list still sees 500.
    EXPECT_TRUE((*file.markers)[0].shares_with(early));
    EXPECT_EQ((*file.markers)[1]->start, 400u);
    EXPECT_EQ((*before)[1]->start, 500u) << "the old list changed";
}

// The results fit a search that begins at the number of markers plus one. Two markers begin at 3,
// which is taken, so 4 comes out even though "Marker 1" is free. Letter case counts: "marker 2"
// does not block "Marker 2".
TEST(FileEdits, UniqueMarkerNamesSkipTheNamesInUse) {
    const auto two = session::into_shared(
        std::vector<session::Marker>{marker("Marker 2", 0), marker("Marker 3", 0)});
    EXPECT_EQ(markers::unique_name(*two, "Marker"), "Marker 4");
    const auto none = session::into_shared(std::vector<session::Marker>{});
    EXPECT_EQ(markers::unique_name(*none, "Marker"), "Marker 1");
    const auto other = session::into_shared(std::vector<session::Marker>{marker("marker 2", 0)});
    EXPECT_EQ(markers::unique_name(*other, "Marker"), "Marker 2");
}

// A mask that would leave no channel falls back to all of them, so an edit always has something to
// work on. This is also why a mono file ignores 0b10: its only channel follows bit 0, which is not
// set.
TEST(FileEdits, TheChannelMaskPicksChannelsOnlyWhenItLeavesSomeOut) {
    using Picked = std::vector<bool>;
    EXPECT_EQ(audio_edits::selected_channels(0, 2), (Picked{true, true}));
    EXPECT_EQ(audio_edits::selected_channels(0b10, 2), (Picked{false, true}));
    EXPECT_EQ(audio_edits::selected_channels(0b11, 2), (Picked{true, true}));
    EXPECT_EQ(audio_edits::selected_channels(0b100, 2), (Picked{true, true}));  // picks none
    EXPECT_EQ(audio_edits::selected_channels(0b10, 1), (Picked{true}));
    // Bit i mod 8: channel 8 follows bit 0.
    EXPECT_EQ(audio_edits::selected_channels(0b1, 9),
              (Picked{true, false, false, false, false, false, false, false, true}));
}

}  // namespace
}  // namespace sound_app::editor
