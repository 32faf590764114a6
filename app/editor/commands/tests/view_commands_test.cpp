/*
 * Runs the zoom, navigation, channel, switch, mode and repair commands on a test editor and checks
 * the state they leave behind. Most tests open a document, give it a known scroll and zoom with
 * `set_view`, send an action through the fixture and read the result back. Opening comes before
 * `set_view`, because the view belongs to the active document and a newly opened one has its own.
 * The expected numbers follow from the view width of 1000 pixels and the rate of the document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/commands/view_commands.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/preferences/persisted.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::Log;
using testing::range;

// A document view 1000 pixels wide.
void set_view(CommandFixture& fixture, double scroll, double zoom) {
    // The active document is dereferenced without a check, so a file or session must already be
    // open.
    fixture.update([&](Editor& editor, EditorContext&) {
        DocumentView& view = editor.active_document()->view;
        // With the width fixed, frames in view are simply 1000 times the zoom: 48 frames per pixel
        // show 48000 frames.
        view.view_width = 1000.0f;
        view.scroll = scroll;
        view.frames_per_pixel = zoom;
    });
}
// Asked anew for each check, so it follows the active document when a test opens another one.
const DocumentView& view(const CommandFixture& fixture) {
    return fixture.document().view;
}

TEST(Zoom, InStopsAtAThirtySecondOfAFramePerPixelAndOutAtTwoThirdsOfTheView) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 48000));
    set_view(fixture, 0.0, 48.0);
    // Twenty steps are meant to overshoot the limit. From 48 to 1/32 is a factor of 1536, so each
    // step has to zoom by at least about 1.45 for the limit to be reached.
    for (int i = 0; i < 20; ++i) {
        fixture.act(sound::ZoomIn{});
    }
    // 1/32 is exact in binary, so plain equality holds once the zoom is clamped to the limit.
    EXPECT_EQ(view(fixture).frames_per_pixel, 1.0 / 32.0);
    for (int i = 0; i < 20; ++i) {
        fixture.act(sound::ZoomOut{});
    }
    // This is 72 frames per pixel, at which the 48000 frames take up about 667 of the 1000 pixels.
    EXPECT_DOUBLE_EQ(view(fixture).frames_per_pixel, 1.5 * 48000.0 / 1000.0);
}

TEST(Zoom, KeepsAVisiblePlayheadAtItsPixelElseTheMiddle) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 480000));
    set_view(fixture, 1000.0, 100.0);
    // Frame 26000, inside the visible range of 1000 to 101000.
    fixture.set_playhead(1000 + 100 * 250);  // pixel 250
    fixture.act(sound::ZoomIn{});
    // Turns the playhead back into a pixel with the new scroll and zoom, so the check holds for
    // any zoom step size.
    EXPECT_DOUBLE_EQ((static_cast<double>(fixture.read().player.playhead) - view(fixture).scroll) /
                         view(fixture).frames_per_pixel,
                     250.0);

    // The first zoom kept frame 26000 at pixel 250, so the scroll is still well above 0 and this
    // frame lies left of the view.
    fixture.set_playhead(0);  // out of view now
    // Worked out before the zoom, which changes both of the values it is made from.
    const double middle = view(fixture).scroll + 500.0 * view(fixture).frames_per_pixel;
    fixture.act(sound::ZoomIn{});
    EXPECT_DOUBLE_EQ(view(fixture).scroll + 500.0 * view(fixture).frames_per_pixel, middle);
}

TEST(Zoom, ToSelectionFillsNinetySixPercentWithTwoPercentBeforeIt) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 480000));
    set_view(fixture, 0.0, 100.0);
    fixture.select(range(100000, 200000));
    fixture.act(sound::ZoomSelection{});
    // The 100000 selected frames spread over 960 pixels, about 104.2 frames each.
    EXPECT_DOUBLE_EQ(view(fixture).frames_per_pixel, 100000.0 / 960.0);
    // The lead is two percent of the selection's length, not of the view: 2000 frames, which is
    // 19.2 pixels at this zoom.
    EXPECT_DOUBLE_EQ(view(fixture).scroll, 100000.0 - 2000.0);
}

TEST(Zoom, ToSelectionWithACursorChangesNothing) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 480000));
    set_view(fixture, 1234.0, 100.0);
    // Start and end are equal, so there is no length to fit; dividing it by 960 would give a zoom
    // of zero.
    fixture.select(range(5000, 5000));
    fixture.act(sound::ZoomSelection{});
    EXPECT_EQ(view(fixture).frames_per_pixel, 100.0);
    EXPECT_EQ(view(fixture).scroll, 1234.0);
}

TEST(Zoom, ToSelectionInASessionFitsTheFirstSelectedClip) {
    CommandFixture fixture;
    // The pair is the clip's start and length, so it runs from frame 48000 to 144000.
    fixture.open_session(editor::testing::session_of({{{48000, 96000}}}));
    set_view(fixture, 0.0, 100.0);
    Selection clip;
    // Clips are selected by id, so the id is read from the session's first track instead of being
    // assumed.
    clip.clips = {(*(*fixture.history().session()->tracks)[0]->clips)[0]->id};
    fixture.select(clip);
    fixture.act(sound::ZoomSelection{});
    EXPECT_DOUBLE_EQ(view(fixture).frames_per_pixel, 96000.0 / 960.0);
    // Two percent of the clip's 96000 frames is 1920, which puts the scroll at 46080.
    EXPECT_DOUBLE_EQ(view(fixture).scroll, 48000.0 - 1920.0);
}

TEST(Zoom, ShowEverythingShowsAtLeastASecondOfAFileAndTenSecondsOfASession) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 100));
    set_view(fixture, 50.0, 3.0);
    fixture.act(sound::ZoomAll{});
    // The 100 frames are far less than a second, so the one second minimum of 48000 frames
    // decides: 50 frames per pixel.
    EXPECT_DOUBLE_EQ(view(fixture).frames_per_pixel, 48000.0 / 960.0);
    EXPECT_EQ(view(fixture).scroll, 0.0);

    fixture.open_session(session::Session(48000));
    set_view(fixture, 50.0, 3.0);
    // `set_view` leaves the lane scroll alone, so it is moved here to show that the command resets
    // it too.
    fixture.update([](Editor& editor, EditorContext&) {
        editor.active_document()->view.lane_scroll = 120.0f;
    });
    fixture.act(sound::ZoomAll{});
    // An empty session has no clip end to go by, so ten seconds at 48000 decide: 500 frames per
    // pixel.
    EXPECT_DOUBLE_EQ(view(fixture).frames_per_pixel, 480000.0 / 960.0);
    EXPECT_EQ(view(fixture).lane_scroll, 0.0f);

    // A session with a clip ending at 20 s shows 21 s.
    fixture.open_session(editor::testing::session_of({{{0, 960000}}}));
    set_view(fixture, 50.0, 3.0);
    fixture.act(sound::ZoomAll{});
    // The clip's 960000 frames plus one second of 48000 make 1008000, or 1050 frames per pixel.
    EXPECT_DOUBLE_EQ(view(fixture).frames_per_pixel, 1008000.0 / 960.0);
}

TEST(Navigation, ForwardAndBackMoveFiveSecondsNeverBeforeTheStart) {
    CommandFixture fixture;
    // A rate other than 48000 shows that the five seconds are counted at the document's own rate.
    fixture.open_file(counting(1, 44100 * 20), 44100);
    set_view(fixture, 0.0, 1000.0);
    fixture.set_playhead(3 * 44100);
    fixture.act(sound::Forward{});
    EXPECT_EQ(fixture.read().player.playhead, 8u * 44100u);
    // From 8 seconds the first step back reaches 3; the second would reach minus 2 and stops at 0.
    fixture.act(sound::Back{});
    fixture.act(sound::Back{});
    EXPECT_EQ(fixture.read().player.playhead, 0u);
}

TEST(Navigation, GoToEndOfALongDocumentPutsTheEndInTheMiddleOfTheView) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 480000));
    set_view(fixture, 0.0, 10.0);  // 10000 frames in view
    fixture.act(sound::GoEnd{});
    EXPECT_EQ(fixture.read().player.playhead, 480000u);
    // Half of the 10000 visible frames come before the end, so the right half of the view lies
    // past it.
    EXPECT_DOUBLE_EQ(view(fixture).scroll, 480000.0 - 5000.0);
    fixture.act(sound::GoStart{});
    EXPECT_EQ(fixture.read().player.playhead, 0u);
    // The start is not centred the same way: the scroll stops at 0 instead of going to minus 5000.
    EXPECT_EQ(view(fixture).scroll, 0.0);
}

TEST(Navigation, APlayheadAlreadyInViewKeepsTheScroll) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 480000));
    set_view(fixture, 100000.0, 10.0);
    fixture.set_playhead(100000);
    fixture.act(sound::Forward{});  // to 340000, out of view
    // Five seconds are 240000 frames. The frame brought into view lands a tenth of the way in,
    // 1000 frames or 100 pixels from the left edge.
    EXPECT_DOUBLE_EQ(view(fixture).scroll, 340000.0 - 1000.0);
    fixture.set_playhead(341000);
    fixture.update(
        [](Editor& editor, EditorContext&) { reveal_frame(*editor.active_document(), 341000); });
    // Frame 341000 is at pixel 200 of the view that starts at 339000. Placing it anew would have
    // moved the scroll to 340000.
    EXPECT_DOUBLE_EQ(view(fixture).scroll, 339000.0);
}

// One click on a channel button and the mask it should leave. Bit n stands for channel n, and a
// mask of 0 means all channels are on.
struct ChannelClick {
    std::uint8_t mask;
    std::size_t channels;
    std::size_t channel;
    std::uint8_t expected;
};

TEST(ChannelButtons, FollowTheMaskRule) {
    // With three channels all on, the full mask is 7; taking out bit 1 leaves 5, and a second
    // click completes it to 7 again, which is stored as 0. Turning off the last channel that is on
    // would leave nothing, so in stereo the other one comes on instead.
    const ChannelClick cases[] = {
        {0, 2, 0, 2},                              // both on, click L: only R
        {2, 2, 1, 1},                              // only R on, click R: the other channel
        {1, 2, 0, 2},                              // only L on, click L: only R
        {1, 2, 1, 0},                              // only L on, click R: both, stored as 0
        {0, 1, 0, 0},                              // a mono file's one channel stays on
        {0, 3, 1, 5}, {5, 3, 1, 0}, {0, 2, 7, 0},  // no such channel
    };
    for (const ChannelClick& c : cases) {
        // The mask is printed as an int because a `uint8_t` would be streamed as a character.
        EXPECT_EQ(mask_after_click(c.mask, c.channels, c.channel), c.expected)
            << int(c.mask) << " of " << c.channels << ", channel " << c.channel;
    }
}

TEST(ChannelButtons, AClickSelectsWithTheNewMask) {
    CommandFixture fixture;
    fixture.open_file(counting(2, 10));
    fixture.select(range(2, 4));
    // Both channels are on at first, so clicking channel 0 leaves only channel 1, whose bit has
    // the value 2.
    fixture.update([](Editor& editor, EditorContext& cx) { click_channel(editor, cx, 0); });
    EXPECT_EQ(fixture.document().selection.channels, 2);
    EXPECT_EQ(fixture.steps(), 1u);
}

// A switch action with two member pointers, one to the stored preference and one to the editor's
// live copy, so that a single loop can check that both change together.
struct SwitchCase {
    fw::BoxedAction action;
    bool ::Preferences::* stored;
    bool EditPreferences::* live;
};

TEST(Switches, FlipTheirPreferenceAndRebuildTheMenuBar) {
    const SwitchCase cases[] = {
        {sound::ToggleSnap{}, &::Preferences::snap, &EditPreferences::snap},
        {sound::ToggleRipple{}, &::Preferences::ripple, &EditPreferences::ripple},
        {sound::ToggleSpectrum{}, &::Preferences::spectrum, &EditPreferences::spectrum},
    };
    for (const SwitchCase& c : cases) {
        // A new fixture for each switch keeps the log empty of earlier toggles, which the count of
        // one below relies on.
        CommandFixture fixture;
        // Read instead of assumed, so the test does not depend on a preference's default.
        const bool before = settings::app_part(fixture.app).*c.stored;
        fixture.act(*c.action);
        EXPECT_EQ(settings::app_part(fixture.app).*c.stored, !before) << c.action->name();
        EXPECT_EQ(fixture.read().edit_preferences.*c.live, !before) << c.action->name();
        EXPECT_EQ(std::ranges::count(*fixture.log, "menu bar"), 1) << c.action->name();
        fixture.act(*c.action);
        EXPECT_EQ(settings::app_part(fixture.app).*c.stored, before) << c.action->name();
    }
}

// Reads the mode by copying the stored value into shell preferences, which works for both kinds of
// stored value the next test uses.
settings::Mode stored_mode(fw::App& app) {
    settings::ShellPreferences shell;
    app.global<settings::PreferencesGlobal>().value->copy_to(shell);
    return shell.mode;
}

TEST(Switches, AdvancedModeFlipsTheStoredMode) {
    // The first pass uses the preferences the fixture sets up, the second replaces them with a
    // complete `Preferences` record before any action runs.
    for (const bool whole_record : {false, true}) {
        CommandFixture fixture;
        if (whole_record) {
            fixture.app.set_global(settings::PreferencesGlobal{settings::persisted(Preferences{})});
        }
        fixture.act(sound::ToggleMode{});
        EXPECT_EQ(stored_mode(fixture.app), settings::Mode::Advanced);
        fixture.act(sound::ToggleMode{});
        EXPECT_EQ(stored_mode(fixture.app), settings::Mode::Simple);
    }
}

TEST(Switches, PanelsFlipTheEditorsFlag) {
    CommandFixture fixture;
    EXPECT_TRUE(fixture.read().panels.panels_shown);
    fixture.act(sound::TogglePanels{});
    EXPECT_FALSE(fixture.read().panels.panels_shown);
}

TEST(Modes, SwitchingToMultitrackAndBackKeepsAudioMarkersAndHistory) {
    CommandFixture fixture;
    fixture.open_file(counting(2, 1000), 48000, {300});
    fixture.select(range(100, 200));
    // A real edit, so the history has more in it than the opened file when the modes are switched.
    fixture.act(sound::Delete{});
    const OpenDocument& file = fixture.document();
    // Copied out before the switch, so the later checks need not go through `file` once a second
    // document has joined the list.
    const std::uint32_t file_id = file.id;
    const auto audio = file.history.audio_file()->audio;
    const auto markers = file.history.audio_file()->markers;
    const std::size_t steps = file.history.steps().size();
    const std::uint64_t generation = file.generation;

    fixture.act(sound::MixView{});
    ASSERT_TRUE(fixture.history().is_session());
    EXPECT_EQ(fixture.document().display_name, "Untitled session.zsound");
    // The session is added beside the file; the file's document is not turned into it.
    EXPECT_EQ(fixture.read().documents.size(), 2u);

    fixture.act(sound::WaveView{});
    const OpenDocument& back = fixture.document();
    EXPECT_EQ(back.id, file_id);
    // The same buffers (the same serial), not copies, and the same history.
    EXPECT_EQ(back.history.audio_file()->audio, audio);
    EXPECT_EQ(back.history.audio_file()->audio->serial(), audio->serial());
    EXPECT_EQ(back.history.audio_file()->markers, markers);
    EXPECT_EQ(back.history.steps().size(), steps);
    // The same generation shows that changing modes does not count as a change to the file.
    EXPECT_EQ(back.generation, generation);

    // The session made is still there and comes back.
    fixture.act(sound::MixView{});
    EXPECT_TRUE(fixture.history().is_session());
    // Still two: the second switch returned to the existing session instead of making another.
    EXPECT_EQ(fixture.read().documents.size(), 2u);
}

TEST(Modes, SingleFileWithoutAnyOpenFileSaysHowToOpenOne) {
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    fixture.act(sound::WaveView{});
    EXPECT_TRUE(fixture.toasted("No single file is open. Double-click a clip to open its file."));
}

TEST(RepairSwitch, UndoesOrRedoesOnlyTheRepair) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    // The step is committed under this text, the same label the repair has in the current
    // language.
    const std::string_view repair = app_texts::AppTexts::current().fix_recording;
    fixture.update([&](Editor& editor, EditorContext& cx) {
        // A separate value to edit; the history gets it only through the commit, as step 1 after
        // the opened state at 0.
        session::document::Document state = editor.active_document()->history.current_state();
        std::get<session::document::File>(state.content).audio =
            *session::document::AudioData::create(48000, counting(1, 5));
        (void)editor.active_document()->commit(repair, std::move(state), range(0, 0),
                                               editor.services.clock->now());
        editor.refresh_after_edit(cx);
    });
    auto flip = [&](RepairSide side) {
        fixture.update([&](Editor& editor, EditorContext& cx) {
            switch_repair_before_after(editor, cx, side);
        });
    };
    // Each side is also asked for while it is already showing. After at step 1 stays at 1, and the
    // second Before stays at 0, so a repeated click does nothing more.
    flip(RepairSide::After);
    EXPECT_EQ(fixture.history().current(), 1u);
    flip(RepairSide::Before);
    EXPECT_EQ(fixture.history().current(), 0u);
    flip(RepairSide::Before);
    EXPECT_EQ(fixture.history().current(), 0u);
    flip(RepairSide::After);
    EXPECT_EQ(fixture.history().current(), 1u);
}

}  // namespace
}  // namespace sound_app::editor::commands
