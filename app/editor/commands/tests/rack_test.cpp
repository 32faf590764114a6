// The single file's effect rack and the effect entry points that reach
// it, and their session branches.
#include "app/editor/commands/rack.hpp"

#include <gtest/gtest.h>

#include "app/editor/commands/favourites.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/favourites.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;

// An item of the given kind with that kind's own default values, for tests that care which items
// are in the rack and not how they sound.
RackItem item(dsp::EffectKind kind, bool on = true) {
    return RackItem{.fx = kind, .values = kind.default_params(), .on = on};
}

// Twice as loud.
RackItem doubling(bool on = true) {
    // A gain of 6.0206 dB is a factor of 10^(6.0206 / 20), about 2, so a sample of 0.1 comes out
    // near 0.2.
    return RackItem{.fx = dsp::EffectKind::Amplify, .values = {6.0206f}, .on = on};
}

// Starts with the built-in presets among the favourites, as the tests of saved favourites need
// both sorts. A favourite saved by a test comes after them, so it is found at size() - 1.
struct RackFixture : CommandFixture {
    RackFixture() {
        update([](Editor& editor, EditorContext&) {
            editor.favourites = favourites::builtin_presets();
        });
    }
    const std::vector<RackItem>& rack() const { return document().rack; }
    template <class Command>
    auto run(Command command) {
        // Hands back what the command returns, which the tests of open_effect and
        // default_favourite_name check.
        return update([&](Editor& editor, EditorContext& cx) { return command(editor, cx); });
    }
    // Effects are computed in background jobs, and a finished one may queue another, so the queue
    // is asked again after each run. Only then does the app run until parked, to bring the results
    // into the document. Samples and steps are not ready before that.
    void finish_jobs() {
        while (app.queued_background_jobs() > 0) {
            app.run_background();
        }
        app.run_until_parked();
    }
    // Opens a session of one track without clips and selects that track, since effects and
    // favourites go to the selected track.
    void open_session_with_track() {
        open_session(editor::testing::session_of({{}}));
        Selection on_track;
        on_track.track = (*history().session()->tracks)[0]->id;
        select(on_track);
    }
    std::size_t track_effects() const { return (*history().session()->tracks)[0]->inserts.size(); }
};

TEST(EffectRack, AddingReplacesTheEditedItemKeepingItsSwitchOrAppends) {
    RackFixture fixture;
    fixture.open_file(testing::Samples(1, std::vector<float>(4800, 0.1f)));
    for (const RackItem& added : {item(dsp::EffectKind::Gate), item(dsp::EffectKind::Echo),
                                  item(dsp::EffectKind::Compressor, false)}) {
        // No index means that nothing is being edited, so each item is appended.
        fixture.run([&](Editor& e, EditorContext& cx) { add_to_rack(e, cx, added, std::nullopt); });
    }
    EXPECT_TRUE(fixture.toasted("Added to the effect rack."));
    // Adding an item also brings the effects tab to the front.
    EXPECT_EQ(fixture.read().panels.right_tab, RightTab::Effects);

    // Index 2 holds the compressor, which was added switched off. Its kind and values are
    // replaced, but it stays off although the new item says on.
    fixture.run([](Editor& e, EditorContext& cx) { add_to_rack(e, cx, doubling(), 2); });
    ASSERT_EQ(fixture.rack().size(), 3u);
    EXPECT_EQ(fixture.rack()[2].fx, dsp::EffectKind::Amplify);
    EXPECT_EQ(fixture.rack()[2].values, doubling().values);
    EXPECT_FALSE(fixture.rack()[2].on);

    // Three items end at index 2, so 5 names none of them. The item is appended instead of lost,
    // and this time keeps its own switch.
    fixture.run([](Editor& e, EditorContext& cx) { add_to_rack(e, cx, doubling(), 5); });
    ASSERT_EQ(fixture.rack().size(), 4u);
    EXPECT_TRUE(fixture.rack()[3].on);
    EXPECT_EQ(fixture.steps(), 1u) << "the rack is no part of the history";
}

TEST(EffectRack, ApplyRunsTheItemsThatAreOnAsOneStep) {
    RackFixture fixture;
    fixture.open_file(testing::Samples(1, std::vector<float>(4800, 0.1f)));
    // Both items double the level and the second is switched off, so 0.1 has to end at 0.2. With
    // both running it would be 0.4.
    fixture.run([](Editor& e, EditorContext& cx) {
        add_to_rack(e, cx, doubling(), std::nullopt);
        add_to_rack(e, cx, doubling(), std::nullopt);
        switch_rack_item(e, cx, 1, Switched::Off);
        apply_rack(e, cx);
    });
    fixture.finish_jobs();
    ASSERT_EQ(fixture.steps(), 2u) << ::testing::PrintToString(*fixture.log);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Effect rack");
    EXPECT_NEAR(fixture.samples()[0][100], 0.2f, 1e-4f);
    EXPECT_EQ(fixture.rack().size(), 2u) << "the rack stays for the next run";
}

TEST(EffectRack, RowsMoveAndGo) {
    RackFixture fixture;
    fixture.open_file(testing::Samples(1, std::vector<float>(480, 0.1f)));
    // Traced: Gate, Echo; moving row 1 up gives Echo, Gate; moving row 0 up changes nothing, as it
    // is already at the top; removing row 1 leaves Echo; row 7 doesn't exist and is ignored.
    fixture.run([](Editor& e, EditorContext& cx) {
        add_to_rack(e, cx, item(dsp::EffectKind::Gate), std::nullopt);
        add_to_rack(e, cx, item(dsp::EffectKind::Echo), std::nullopt);
        move_rack_item_up(e, cx, 1);
        move_rack_item_up(e, cx, 0);
        remove_rack_item(e, cx, 1);
        remove_rack_item(e, cx, 7);
    });
    ASSERT_EQ(fixture.rack().size(), 1u);
    EXPECT_EQ(fixture.rack()[0].fx, dsp::EffectKind::Echo);
}

TEST(EffectRack, ApplyFromTheSheetIsNamedAfterTheKindAndTellsTheGuide) {
    RackFixture fixture;
    fixture.open_file(testing::Samples(1, std::vector<float>(4800, 0.1f)));
    fixture.run([](Editor& e, EditorContext& cx) { apply_effect_from_sheet(e, cx, doubling()); });
    fixture.finish_jobs();
    // The step takes the name of the effect kind, where a run of the rack is called "Effect rack".
    EXPECT_EQ(fixture.history().current_step().label.text(), "Louder or quieter");
    EXPECT_NEAR(fixture.samples()[0][10], 0.2f, 1e-4f);
}

TEST(EffectRack, TheDefaultFavouriteNameCountsOnlyTheUsersOwn) {
    RackFixture fixture;
    fixture.run([](Editor& e, EditorContext& cx) {
        (void)save_favourite(e, cx, "One", {doubling()});
        (void)save_favourite(e, cx, "Two", {doubling()});
    });
    // Two saved favourites make the next number 3. The presets put in by the fixture are in the
    // same list but don't count.
    EXPECT_EQ(fixture.run([](Editor& e, EditorContext&) { return default_favourite_name(e); }),
              "My favourite 3");
}

TEST(EffectRack, AFavouriteReplacesAFilesRackWithAllItsItems) {
    RackFixture fixture;
    fixture.open_file(testing::Samples(1, std::vector<float>(480, 0.1f)));
    fixture.run([](Editor& e, EditorContext& cx) {
        add_to_rack(e, cx, item(dsp::EffectKind::Echo), std::nullopt);
        (void)save_favourite(e, cx, "Four",
                             {item(dsp::EffectKind::Gate), item(dsp::EffectKind::Stretch),
                              item(dsp::EffectKind::Limiter), item(dsp::EffectKind::Speed)});
    });
    // A saved favourite goes to the end of the list, behind the presets.
    const std::size_t four = fixture.read().favourites.size() - 1;
    fixture.run([&](Editor& e, EditorContext& cx) { click_favourite(e, cx, four); });
    // Four items and not five: the Echo that was in the rack is gone. Stretch is kept here,
    // although a session track leaves it out.
    ASSERT_EQ(fixture.rack().size(), 4u);
    EXPECT_EQ(fixture.rack()[1].fx, dsp::EffectKind::Stretch);
    EXPECT_TRUE(fixture.toasted("Four is in the effect rack. Preview it, then apply."));
}

TEST(EffectRack, AFavouriteOnASessionTrackAddsItsLiveItemsSwitchedOn) {
    RackFixture fixture;
    fixture.open_session_with_track();
    // One item for each rule: Gate can run live but is saved switched off, while Stretch changes
    // the length and can't run on a track.
    fixture.run([](Editor& e, EditorContext& cx) {
        (void)save_favourite(e, cx, "Mixed",
                             {item(dsp::EffectKind::Gate, false), item(dsp::EffectKind::Stretch)});
    });
    const std::size_t mixed = fixture.read().favourites.size() - 1;
    fixture.run([&](Editor& e, EditorContext& cx) { click_favourite(e, cx, mixed); });
    ASSERT_EQ(fixture.track_effects(), 1u);
    // The Gate was saved off and is on now: the switch stored in the favourite isn't taken over to
    // a track.
    EXPECT_TRUE((*fixture.history().session()->tracks)[0]->inserts[0].enabled);
    EXPECT_TRUE(fixture.toasted("1 effects change the length and were left out of the track."));
    EXPECT_EQ(fixture.read().panels.right_tab, RightTab::Effects);
}

TEST(OpenEffect, AFileOpensTheKindsSheet) {
    RackFixture fixture;
    // With no document open there is nothing to apply an effect to, so the answer is the empty
    // alternative and no sheet.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fixture.run(
        [](Editor& e, EditorContext& cx) { return open_effect(e, cx, dsp::EffectKind::Gate); })));
    fixture.open_file(testing::Samples(1, std::vector<float>(480, 0.1f)));
    const EffectSheetTarget target = fixture.run(
        [](Editor& e, EditorContext& cx) { return open_effect(e, cx, dsp::EffectKind::FadeIn); });
    ASSERT_TRUE(std::holds_alternative<FileEffectSheet>(target));
    EXPECT_EQ(std::get<FileEffectSheet>(target).kind, dsp::EffectKind::FadeIn);
}

TEST(OpenEffect, ASessionAddsALiveKindToTheSelectedTrackUpToItsLimit) {
    RackFixture fixture;
    // Opened without selecting its track, which is what the first refusal below depends on.
    fixture.open_session(editor::testing::session_of({{}}));
    auto open = [&](dsp::EffectKind kind) {
        return fixture.run([&](Editor& e, EditorContext& cx) { return open_effect(e, cx, kind); });
    };
    EXPECT_TRUE(std::holds_alternative<std::monostate>(open(dsp::EffectKind::Amplify)));
    EXPECT_TRUE(fixture.toasted("Select a track first."));

    fixture.open_session_with_track();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(open(dsp::EffectKind::FadeIn)));
    EXPECT_TRUE(fixture.toasted(
        "This effect changes the length, so it works on a single file, not live on a track."));
    EXPECT_EQ(fixture.track_effects(), 0u);

    // Unlike in a file, the effect is added to the track at once, and the sheet is given its index
    // in order to edit it there.
    const EffectSheetTarget added = open(dsp::EffectKind::Amplify);
    ASSERT_TRUE(std::holds_alternative<TrackEffectSheet>(added));
    EXPECT_EQ(std::get<TrackEffectSheet>(added).index, 0u);
    const auto& inserts = (*fixture.history().session()->tracks)[0]->inserts;
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<session::Gain>(inserts[0].effect.settings));

    // Starts at 1 because the track already holds one effect; after the loop it is exactly full.
    for (std::size_t i = 1; i < TRACK_EFFECT_LIMIT; ++i) {
        (void)open(dsp::EffectKind::Amplify);
    }
    const std::size_t steps = fixture.steps();
    // One more than the limit must add neither an effect nor an undo step, only the toast.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(open(dsp::EffectKind::Amplify)));
    EXPECT_EQ(fixture.track_effects(), TRACK_EFFECT_LIMIT);
    EXPECT_EQ(fixture.steps(), steps);
    EXPECT_TRUE(fixture.toasted("A track holds at most 32 effects. Remove one to add another."));
}

}  // namespace
}  // namespace sound_app::editor::commands
