// The track effect rows and the quick fixes of a session track.
#include <gtest/gtest.h>

#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/commands/track_effects.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;

session::Effect gain() {
    return session::Effect{session::Gain{.db = -3.0f}};
}
session::Effect compressor() {
    return session::Effect{session::Compressor{}};
}
session::Effect hum() {
    return session::Effect{session::HumRemoval{}};
}
session::Effect equalizer() {
    return session::Effect{session::Equalizer{}};
}

// Opens a session of one track that holds the given effects, all switched on. They are inserted
// before the session is opened, so they add no steps of their own.
struct TrackFixture : CommandFixture {
    explicit TrackFixture(const std::vector<session::Effect>& effects = {}) {
        session::Session session = editor::testing::session_of({{}});
        auto& track = session::Track::make_mut(session.tracks_mut()[0]);
        for (const auto& effect : effects) {
            track.inserts.push_back({.effect = effect, .enabled = true, .automation = {}});
        }
        open_session(std::move(session));
    }
    // Reads the track from the current history state, so it shows the result of the last command.
    // Needs the session to be open.
    const session::Track& track() const { return *(*history().session()->tracks)[0]; }
    std::uint64_t id() const { return track().id; }
    // Reduces the chain to the variant index of each effect, in order. Settings and the enabled
    // switch are left out, so the comparison is about kind and place only.
    std::vector<std::size_t> kinds() const {
        std::vector<std::size_t> result;
        for (const auto& insert : track().inserts) {
            result.push_back(insert.effect.index());
        }
        return result;
    }
    template <class Command>
    void run(Command command) {
        update([&](Editor& editor, EditorContext& cx) { command(editor, cx); });
    }
};

// Brings an expected list into the same form as kinds(), so that the two can be compared directly.
std::vector<std::size_t> kinds_of(const std::vector<session::Effect>& effects) {
    std::vector<std::size_t> result;
    for (const auto& effect : effects) {
        result.push_back(effect.index());
    }
    return result;
}

// One switch of a quick fix: the chain before it, the fix with its new state, and the chain
// expected after it.
struct FixCase {
    const char* name;
    std::vector<session::Effect> before;
    TrackFix fix;
    Switched state;
    std::vector<session::Effect> after;
};

// An effect switched on takes a fixed place: hum removal goes first, and the equalizer follows it
// or leads when there is none, ahead of effects added by hand. Switching on what is already there
// adds no second one. Switching off removes each effect of that kind, so compressor, gain,
// compressor leaves just the gain.
const FixCase FIX_CASES[] = {
    {"clearer_voice_after_hum",
     {hum(), compressor()},
     TrackFix::ClearerVoice,
     Switched::On,
     {hum(), equalizer(), compressor()}},
    {"clearer_voice_before_hand_added",
     {gain(), compressor()},
     TrackFix::ClearerVoice,
     Switched::On,
     {equalizer(), gain(), compressor()}},
    {"on_twice_keeps_one",
     {equalizer(), gain()},
     TrackFix::ClearerVoice,
     Switched::On,
     {equalizer(), gain()}},
    {"off_removes_hand_added_too",
     {compressor(), gain(), compressor()},
     TrackFix::EvenOutVolume,
     Switched::Off,
     {gain()}},
    {"hum_goes_first",
     {gain(), compressor()},
     TrackFix::RemoveHum,
     Switched::On,
     {hum(), gain(), compressor()}},
};

class QuickFix : public ::testing::TestWithParam<FixCase> {};

TEST_P(QuickFix, PutsItsEffectInItsPlace) {
    const FixCase& c = GetParam();
    TrackFixture fixture(c.before);
    const std::uint64_t id = fixture.id();
    fixture.run([&](Editor& e, EditorContext& cx) { switch_track_fix(e, cx, id, c.fix, c.state); });
    EXPECT_EQ(fixture.kinds(), kinds_of(c.after));
    // The cast works only as long as the values of TrackFix follow the order of the panel's rows.
    EXPECT_EQ(quick_fix_on(fixture.track(), static_cast<std::size_t>(c.fix)),
              c.state == Switched::On);
}

INSTANTIATE_TEST_SUITE_P(TrackFixes, QuickFix, ::testing::ValuesIn(FIX_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackFixes, TheFixPresetAndItsLabel) {
    TrackFixture fixture;
    const std::uint64_t id = fixture.id();
    fixture.run([&](Editor& e, EditorContext& cx) {
        switch_track_fix(e, cx, id, TrackFix::ReduceNoise, Switched::On);
    });
    // Also checks the kind: std::get throws when the effect is not a gate, and at(0) throws when
    // nothing was added.
    const auto& gate = std::get<session::Gate>(fixture.track().inserts.at(0).effect.settings);
    EXPECT_FLOAT_EQ(gate.threshold_db, -50.0f);
    EXPECT_FLOAT_EQ(gate.reduction_db, -14.0f);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Reduce background noise");
}

// The panel's rows and the fixes the commands put on are one table: each
// fix switched on shows on in its own row and in no other.
TEST(TrackFixes, EachFixShowsOnInItsOwnPanelRow) {
    for (std::size_t row = 0; row < QUICK_FIXES.size(); ++row) {
        const std::optional<TrackFix> fix = track_fix_of_row(row);
        ASSERT_TRUE(fix) << row;
        // A new fixture for each row, so that fixes switched on earlier cannot show up in the rows
        // checked now.
        TrackFixture fixture;
        const std::uint64_t id = fixture.id();
        fixture.run(
            [&](Editor& e, EditorContext& cx) { switch_track_fix(e, cx, id, *fix, Switched::On); });
        for (std::size_t shown = 0; shown < QUICK_FIXES.size(); ++shown) {
            EXPECT_EQ(quick_fix_on(fixture.track(), shown), shown == row)
                << "fix " << row << ", row " << shown;
        }
    }
    // The first index past the table has no fix, which gives an empty result.
    EXPECT_FALSE(track_fix_of_row(QUICK_FIXES.size()));
}

TEST(TrackFixes, DuckingIsResetByItsSwitchAndEndsAtItsFloor) {
    TrackFixture fixture;
    const std::uint64_t id = fixture.id();
    // Setting an amount is enough to put ducking on the track; the switch has not been used yet.
    fixture.run([&](Editor& e, EditorContext& cx) { set_ducking_amount(e, cx, id, 20.0); });
    ASSERT_TRUE(fixture.track().ducking);
    fixture.run([&](Editor& e, EditorContext& cx) {
        // Ducking is already on at 20 dB, yet switching it on again puts the amount back to 10 dB.
        switch_track_fix(e, cx, id, TrackFix::LowerMusic, Switched::On);
    });
    EXPECT_FLOAT_EQ(fixture.track().ducking->amount_db, 10.0f);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Lower music under speech");

    // 0.5 is the lowest amount that is kept. The 0.4 below is not raised to it but takes ducking
    // off the track.
    fixture.run([&](Editor& e, EditorContext& cx) { set_ducking_amount(e, cx, id, 0.5); });
    ASSERT_TRUE(fixture.track().ducking);
    EXPECT_FLOAT_EQ(fixture.track().ducking->amount_db, 0.5f);
    fixture.run([&](Editor& e, EditorContext& cx) { set_ducking_amount(e, cx, id, 0.4); });
    EXPECT_FALSE(fixture.track().ducking);
}

TEST(TrackEffectRows, MoveAndSwitchAsStepsAndIgnoreRowsPastTheEnd) {
    TrackFixture fixture({gain(), compressor()});
    const std::uint64_t id = fixture.id();
    fixture.run([&](Editor& e, EditorContext& cx) {
        // Both commands name row 1, which is the compressor each time: it is switched off there
        // and then moves to row 0, taking its switch along.
        switch_track_effect(e, cx, id, 1, Switched::Off);
        move_track_effect_up(e, cx, id, 1);
    });
    EXPECT_EQ(fixture.kinds(), kinds_of({compressor(), gain()}));
    EXPECT_FALSE(fixture.track().inserts[0].enabled) << "the switch moves with its effect";
    EXPECT_EQ(fixture.history().current_step().label.text(), "Track effects");

    const std::size_t steps = fixture.steps();
    // With two effects the rows are 0 and 1. Row 0 cannot go any higher, and rows 2 and 5 do not
    // exist, so all four commands must pass without a step and without an error message.
    fixture.run([&](Editor& e, EditorContext& cx) {
        move_track_effect_up(e, cx, id, 0);
        move_track_effect_up(e, cx, id, 2);
        switch_track_effect(e, cx, id, 5, Switched::Off);
        remove_track_effect(e, cx, id, 2);
    });
    EXPECT_EQ(fixture.steps(), steps);
    EXPECT_FALSE(fixture.toasted("That did not work."));
}

TEST(TrackEffectRows, AParameterDragIsSentBeforeTheRefresh) {
    TrackFixture fixture({gain()});
    const std::uint64_t id = fixture.id();
    fixture.run([&](Editor& e, EditorContext& cx) {
        set_track_effect_params_live(e, cx, id, 0, session::Effect{session::Gain{.db = -6.0f}});
    });
    // The log keeps its lines in the order they were written, so the positions of two lines tell
    // which came first.
    const auto live = std::ranges::find_if(
        *fixture.log, [](const std::string& line) { return line.starts_with("live effect"); });
    // The iterator must point at a real line before its position is compared, so a missing one
    // ends the test here.
    ASSERT_NE(live, fixture.log->end());
    EXPECT_LT(live, std::ranges::find(*fixture.log, "graph"));
}

}  // namespace
}  // namespace sound_app::editor::commands
