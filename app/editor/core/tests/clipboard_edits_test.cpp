/*
 * Drives the editor's clipboard, delete, split, deselect and zoom commands as a user would and
 * checks the samples, selection, history and messages they leave behind. File tests go through a
 * fixture that opens one document and clears the log, so what is logged later comes from the
 * test's own commands. Session tests use a separate fixture with tracks and clips. A freshly
 * opened document has one history step, so a count of one means nothing was edited and two means
 * one edit. Pastes and zooms run from tables of cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/guide_state.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"

namespace sound_app::editor {
namespace {

using Samples = std::vector<std::vector<float>>;
using testing::Log;

// Channel c holds c * 10 + i at frame i.
Samples counting(std::size_t channels, std::size_t frames) {
    Samples result(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            // counting(2, 6) gives 0 to 5 and 10 to 15, so a sample's value tells its channel and
            // frame. This holds up to 10 frames; beyond that the values of neighbouring channels
            // overlap. Whole numbers this small are exact in a float, so results can be compared
            // with ==.
            result[c][i] = static_cast<float>(c * 10 + i);
        }
    }
    return result;
}

Selection range(std::uint64_t start, std::uint64_t end) {
    // Everything but the two ends keeps its default. Equal ends make a cursor rather than a range.
    Selection selection;
    selection.start = start;
    selection.end = end;
    return selection;
}

// Opens the given samples as the active document and wraps each command in an update, which
// supplies the context the editor needs. The accessors read the present state on each call, so ask
// again after a command instead of keeping an earlier reference.
struct FileFixture : testing::EditorFixture {
    explicit FileFixture(Samples samples, std::uint32_t rate = 48000) {
        update([&](Editor& editor, EditorContext& cx) {
            auto audio = *session::document::AudioData::create(rate, std::move(samples));
            editor.push_document(cx,
                                 OpenDocument(testing::file_with_markers(audio, {}), std::nullopt,
                                              "file", OpenDocument::standard_size_of()),
                                 OpenDocument::NO_TASK);
        });
        // Whatever opening the document logged is dropped here; tests that expect an empty log
        // rely on it.
        log->clear();
    }
    const OpenDocument& document() const { return *read().active_document(); }
    const Samples& samples() const {
        return document().history.audio_file()->audio->buffer().channels();
    }
    void select(Selection selection) {
        update([&](Editor& editor, EditorContext& cx) { editor.select(cx, std::move(selection)); });
    }
    // Takes any command that needs only the context. Paste also needs a mode, so it has its own
    // helper.
    void run(void (Editor::*command)(EditorContext&)) {
        update([&](Editor& editor, EditorContext& cx) { (editor.*command)(cx); });
    }
    void paste(audio_edits::PasteMode mode) {
        update([&](Editor& editor, EditorContext& cx) { editor.paste(cx, mode); });
    }
    void undo() {
        update([](Editor& editor, EditorContext& cx) {
            editor.step_history(cx, Editor::HistoryMove::Undo);
        });
    }
    bool toasted(std::string_view text) const {
        // The whole entry has to match, prefix included; a message that merely contains the text
        // does not count.
        return std::ranges::find(*log, "toast " + std::string(text)) != log->end();
    }
};

// Every case starts from counting(2, 6), copies one range, selects another and pastes there.
struct PasteCase {
    const char* name;
    Selection copied;
    Selection target;
    audio_edits::PasteMode mode;
    Samples expected;
    std::uint64_t selected_start;
    std::uint64_t selected_end;
    std::string_view label;
};

// In the first case frames 0 and 1 replace frames 3 and 4, so 0 1 2 3 4 5 becomes 0 1 2 0 1 5. In
// the last, the copied 2 3 4 is mixed in at frame 4: 4 + 2 = 6, 5 + 3 = 8, and the 4 has nothing
// under it and lengthens the file to 7 frames. The copied length decides how much is mixed, not
// the two frames of the target range.
const PasteCase PASTE_CASES[] = {
    {"over_a_selection_replaces_it",
     range(0, 2),
     range(3, 5),
     audio_edits::PasteMode::Insert,
     {{0, 1, 2, 0, 1, 5}, {10, 11, 12, 10, 11, 15}},
     3,
     5,
     texts::PASTE},
    {"at_the_cursor_inserts",
     range(4, 6),
     range(1, 1),
     audio_edits::PasteMode::Insert,
     {{0, 4, 5, 1, 2, 3, 4, 5}, {10, 14, 15, 11, 12, 13, 14, 15}},
     1,
     3,
     texts::PASTE},
    {"at_the_end_appends",
     range(0, 1),
     range(6, 6),
     audio_edits::PasteMode::Insert,
     {{0, 1, 2, 3, 4, 5, 0}, {10, 11, 12, 13, 14, 15, 10}},
     6,
     7,
     texts::PASTE},
    {"over_near_the_end_lengthens_the_file",
     range(2, 5),
     range(4, 6),
     audio_edits::PasteMode::Mix,
     {{0, 1, 2, 3, 6, 8, 4}, {10, 11, 12, 13, 26, 28, 14}},
     4,
     7,
     texts::PASTE_OVER},
};

class Pastes : public ::testing::TestWithParam<PasteCase> {};

TEST_P(Pastes, SelectThePastedAudioAndUndoToTheFileBefore) {
    const PasteCase& c = GetParam();
    FileFixture fx(counting(2, 6));
    // A copy of the state from before the paste, to hold the undone document against.
    const session::document::Document before = fx.document().history.current_state();
    fx.select(c.copied);
    fx.run(&Editor::copy);
    EXPECT_TRUE(fx.toasted(texts::COPIED));
    fx.select(c.target);
    fx.paste(c.mode);
    EXPECT_EQ(fx.samples(), c.expected);
    EXPECT_EQ(fx.document().selection.start, c.selected_start);
    EXPECT_EQ(fx.document().selection.end, c.selected_end);
    EXPECT_EQ(fx.document().history.current_step().label.text(), c.label);
    fx.undo();
    EXPECT_EQ(fx.document().history.current_state(), before);
    EXPECT_EQ(fx.document().history.audio_file()->audio,
              std::get<session::document::File>(before.content).audio);
    // Undo also brings back the selection from just before the paste, which is the target and not
    // the copied range.
    EXPECT_EQ(fx.document().selection, c.target);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(ClipboardEdits, Pastes, ::testing::ValuesIn(PASTE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardEdits, PastingIntoAFileOfAnotherRateAndChannelCountConvertsTheClipboard) {
    FileFixture fx(Samples(1, std::vector<float>(24000, 0.5f)), 24000);
    fx.select(range(0, 24000));
    fx.run(&Editor::copy);
    ASSERT_TRUE(fx.read().clipboard.audio);
    // Copying keeps the source's rate. The conversion waits for the paste, when the target's
    // format is known.
    EXPECT_EQ(fx.read().clipboard.audio->sample_rate(), 24000u);

    // The clipboard belongs to the editor: the second document gets it.
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The second document is silent, so any sound found in it later came from the clipboard.
        auto audio =
            *session::document::AudioData::create(48000, Samples(2, std::vector<float>(4800)));
        editor.push_document(cx,
                             OpenDocument(testing::file_with_markers(audio, {}), std::nullopt,
                                          "stereo", OpenDocument::standard_size_of()),
                             OpenDocument::NO_TASK);
    });
    fx.select(range(100, 100));
    fx.paste(audio_edits::PasteMode::Insert);
    EXPECT_EQ(fx.document().selection.start, 100u);
    // One second is 24000 frames at the clipboard's rate and 48000 at the document's, so the
    // selection and the file both grow by 48000.
    EXPECT_EQ(fx.document().selection.end, 100u + 48000u);
    ASSERT_EQ(fx.samples().size(), 2u);
    EXPECT_EQ(fx.samples()[0].size(), 4800u + 48000u);
    // Read in the middle of the pasted second, well away from its edges, where resampling a sudden
    // start or end could ripple.
    EXPECT_NEAR(fx.samples()[0][100 + 24000], 0.5f, 1e-3f);
    EXPECT_EQ(fx.samples()[0], fx.samples()[1]) << "mono goes on both channels";
}

TEST(ClipboardEdits, PastingIntoFourChannelsIsRefusedWithItsReason) {
    FileFixture fx(counting(4, 6));
    fx.update([](Editor& editor, EditorContext&) {
        // The clipboard is filled directly with stereo audio, so the four channels that cause the
        // refusal are those of the open document.
        editor.clipboard.audio = std::make_shared<const audio::AudioBuffer>(
            *audio::AudioBuffer::create(48000, counting(2, 2)));
    });
    fx.paste(audio_edits::PasteMode::Insert);
    EXPECT_TRUE(fx.toasted("invalid request: mono or stereo only"));
    EXPECT_EQ(fx.document().history.steps().size(), 1u);
}

TEST(ClipboardEdits, CopyWithoutARangeOrInASessionKeepsTheClipboardQuietly) {
    FileFixture fx(counting(1, 6));
    // Equal ends leave nothing to copy. The command then does nothing, without even a message.
    fx.select(range(2, 2));
    fx.run(&Editor::copy);
    EXPECT_FALSE(fx.read().clipboard.audio);
    EXPECT_TRUE(fx.log->empty());
}

TEST(ClipboardEdits, InASessionPasteTellsOfTheEmptyClipboardAndCopyDoesNothing) {
    testing::SessionFixture session(testing::session_of({{{0, 100}}}));
    session.update([](Editor& editor, EditorContext& cx) {
        // The paste comes first, while the clipboard is still empty; the copy after it has a real
        // range to work with and still must not fill it.
        editor.paste(cx, audio_edits::PasteMode::Insert);
        Selection selection;
        selection.start = 0;
        selection.end = 50;
        editor.select(cx, selection);
        editor.copy(cx);
    });
    // The whole log is compared, so this also shows that the copy said nothing.
    EXPECT_EQ(*session.log, (Log{"toast Nothing has been copied yet."}));
    EXPECT_FALSE(session.read().clipboard.audio);
}

TEST(ClipboardEdits, DeleteRemovesTheRangeAndTellsTheGuide) {
    FileFixture fx(counting(2, 6));
    // A guide is made active with no actions noted yet, so those found later were put there by the
    // delete.
    fx.app.set_global(guides::GuideState{
        .active = guides::ActiveGuide{std::make_shared<const std::string>("sound-basics"), {}}});
    fx.select(range(1, 3));
    fx.run(&Editor::delete_selection);
    EXPECT_EQ(fx.samples(), (Samples{{0, 3, 4, 5}, {10, 13, 14, 15}}));
    // The removed range shrinks to a cursor where it began.
    EXPECT_EQ(fx.document().selection, range(1, 1));
    EXPECT_EQ(fx.document().history.current_step().label.text(), texts::DELETE);
    const auto& guide = fx.app.global<guides::GuideState>().active;
    // One delete counts as both actions, so a guide waiting for either of them can move on.
    EXPECT_TRUE(guide->contains("cut") && guide->contains("trim"));
    fx.undo();
    EXPECT_EQ(fx.samples(), counting(2, 6));
}

TEST(ClipboardEdits, SplitCutsTheClipsUnderThePlayheadOnly) {
    // Clips are given as start and length: the first track has 0 to 100 and 200 to 300, the second
    // 50 to 150.
    testing::SessionFixture fx(testing::session_of({{{0, 100}, {200, 100}}, {{50, 100}}}));
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.player.playhead = 100;  // the end of a clip: no split there
        editor.split(cx);
    });
    EXPECT_EQ(fx.steps(), 2u);
    // The clip from 50 to 150 is now 50 to 100 and 100 to 150. The first track still has the two
    // clips it began with.
    EXPECT_EQ((*fx.session().tracks)[1]->clips->size(), 2u);
    EXPECT_EQ((*fx.session().tracks)[0]->clips->size(), 2u);
    // The part after the cut ends up selected.
    EXPECT_EQ(fx.document().selection.clips, (std::vector<std::uint64_t>{fx.clip_id(1, 1)}));

    fx.update([](Editor& editor, EditorContext& cx) {
        // The first split left a clip selected, and a selection affects which clips are split, so
        // it is cleared to test the playhead alone.
        editor.select(cx, Selection{});
        editor.player.playhead = 400;
        editor.split(cx);
    });
    EXPECT_EQ(fx.log->back(), "toast No clip under the playhead to split.");
    EXPECT_EQ(fx.steps(), 2u);

    // This clip ends at 100 while the playhead still stands at 400.
    const std::uint64_t away = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        Selection selection;
        selection.clips = {away};
        editor.select(cx, selection);
        editor.split(cx);
    });
    EXPECT_EQ(fx.steps(), 2u) << "a selected clip away from the playhead is not split";
    // The clip is also no longer selected, although the history gained no step.
    EXPECT_TRUE(fx.document().selection.clips.empty());
}

TEST(ClipboardEdits, DeselectCollapsesTheRangeKeepingTrackAndChannels) {
    FileFixture fx(counting(2, 6));
    Selection selection = range(1, 4);
    selection.track = 3;
    selection.channels = 0b10;
    // The band is the one part of this selection that deselecting drops besides the range: the
    // expected value below leaves it unset.
    selection.band = Band{100.0f, 200.0f};
    fx.select(selection);
    fx.run(&Editor::deselect);
    Selection expected = range(1, 1);
    expected.track = 3;
    expected.channels = 0b10;
    EXPECT_EQ(fx.document().selection, expected);
}

struct ZoomCase {
    const char* name;
    std::size_t frames;
    double frames_per_pixel;
    std::vector<double> factors;
    double expected;
};

// Zooming divides the frames per pixel by each factor in turn. 60 / 64 / 64 would be about 0.015,
// so it stops at 1/32, and the further factor 2 changes nothing. 1 / 0.5 = 2 is already past the
// outer limit of 1.875, where a view 800 pixels wide shows 1500 frames, one and a half times the
// file.
const ZoomCase ZOOM_CASES[] = {
    {"in_twice_quarters_the_frames_per_pixel", 48000, 60.0, {2.0, 2.0}, 15.0},
    {"in_stops_at_a_32nd_of_a_frame", 48000, 60.0, {64.0, 64.0, 2.0}, 1.0 / 32.0},
    {"out_stops_where_the_file_fits_with_room", 1000, 1.0, {0.5, 0.5, 0.5}, 1.875},
};

class Zooms : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(Zooms, StayWithinTheirLimits) {
    const ZoomCase& c = GetParam();
    FileFixture fx(Samples(1, std::vector<float>(c.frames)));
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.active_document()->view.frames_per_pixel = c.frames_per_pixel;
        for (const double factor : c.factors) {
            editor.zoom_by(cx, factor);
        }
    });
    EXPECT_DOUBLE_EQ(fx.document().view.frames_per_pixel, c.expected);
    // Zooming changes the view and not the audio, so it must not add a step that undo would have
    // to pass.
    EXPECT_EQ(fx.document().history.steps().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ClipboardEdits, Zooms, ::testing::ValuesIn(ZOOM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardEdits, ZoomKeepsTheFrameUnderThePlayheadOrTheViewCentre) {
    // Long enough that neither the zoom limits nor the file's end come into play, so the scroll
    // follows from the fixed frame alone.
    FileFixture fx(Samples(1, std::vector<float>(480000)));
    fx.update([](Editor& editor, EditorContext& cx) {
        DocumentView& view = editor.active_document()->view;
        view.frames_per_pixel = 100.0;
        view.scroll = 10000.0;
        editor.player.playhead = 30000;  // 200 px into the view
        editor.zoom_by(cx, 2.0);
    });
    // The playhead keeps its place 200 pixels in: at 50 frames per pixel the view must start at
    // 30000 - 10000 = 20000.
    EXPECT_DOUBLE_EQ(fx.document().view.scroll, 30000.0 - 200.0 * 50.0);
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.player.playhead = 0;  // left of the view: its centre stays
        editor.zoom_by(cx, 2.0);
    });
    // The view is 800 pixels wide, so its centre is 400 pixels in, at frame 40000. At 25 frames
    // per pixel it stays there if the scroll becomes 30000.
    const double centre_before = 20000.0 + 400.0 * 50.0;
    EXPECT_DOUBLE_EQ(fx.document().view.scroll + 400.0 * 25.0, centre_before);
}

}  // namespace
}  // namespace sound_app::editor
