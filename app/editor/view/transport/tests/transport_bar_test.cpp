// The transport bar and its tools over hand-made states, through the
// framework's input path: the controls of each transport state, the
// actions their clicks run, the clock and length texts, and the tools per
// document kind, mode and player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/actions/actions.hpp"
#include "app/editor/view/transport/transport_bar.hpp"
#include "app/editor/view/transport/transport_texts.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::transport {
namespace {

using namespace std::chrono_literals;
using ui::testing::ViewWindow;

// Draws the bar from a state the test can replace, below a root that listens for the transport's
// actions. A click's dispatched action rises to the root, which notes its name; tests then compare
// the names, or read what the bar draws after a new state is set.
class TransportBarTest : public ::testing::Test {
protected:
    // Takes and returns the root by value so that one listener after another can be chained on it.
    // An action type without a listener here leaves no trace in `ran`.
    template <class A>
    fw::Div listen(fw::Div root) {
        return std::move(root).on_action<A>(
            [this](const A& a, fw::Window&, fw::App&) { ran.emplace_back(a.name()); });
    }

    ViewWindow open(TransportState initial, fw::Size size = {1400, 120}) {
        // Must come before the window is opened, because the render callback reads the state
        // through `this`. A second call replaces the state that an earlier window's callback would
        // read.
        state.emplace(harness.fake(initial));
        return harness.open(size, [this](fw::Window& w, fw::App& a) {
            const TransportState& now = state->read(w, a);
            fw::Div root = fw::div().id("root").size_full().flex().flex_col().justify_end();
            root = listen<sound::Back>(std::move(root));
            root = listen<sound::PlayPause>(std::move(root));
            root = listen<sound::Forward>(std::move(root));
            root = listen<sound::Stop>(std::move(root));
            root = listen<sound::Record>(std::move(root));
            root = listen<sound::ToggleLoop>(std::move(root));
            root = listen<sound::ToggleMetronome>(std::move(root));
            root = listen<sound::TogglePunch>(std::move(root));
            // A way for the bar to ask for the state again after this render. It holds its own
            // copy of the fake, not a reference into the fixture.
            auto source = [fake = *state](fw::App& app) -> std::optional<TransportState> {
                return fake.get(app);
            };
            return std::move(root).child(transport_bar(now, source, w, a));
        });
    }

    // The ids of the bar's controls, in order.
    std::vector<std::string> controls(ViewWindow& window) {
        std::vector<std::string> ids;
        // Children are told apart by the last id of their path. One that ends in the bar's own id,
        // or in that of the tools row, is not counted as a control.
        for (const auto& child : window.find("transport").children()) {
            const std::string id = child.path().back().text();
            if (id != "transport" && id != "transport-tools") {
                ids.push_back(id);
            }
        }
        return ids;
    }

    ui::testing::ViewHarness harness;
    // Empty until open() fills it, so a test may call set on it only after opening a window.
    std::optional<ui::testing::Fake<TransportState>> state;
    // The names of the actions that reached the root, in the order they ran; tests clear it
    // between phases.
    std::vector<std::string> ran;
};

TEST_F(TransportBarTest, EachTransportStateShowsItsControls) {
    struct Row {
        const char* name;
        TransportState state;
        std::vector<std::string> controls;
        std::string play_title;
        std::optional<std::string> indicator;
    };
    const std::vector<std::string> all = {"back", "play", "forward", "stop-wrap", "record", "time"};
    // During a take the back and forward controls go and the recording indicator joins at the end.
    const std::vector<std::string> taking = {"play", "stop-wrap", "record", "time", "recording"};
    // The count-in row already has a recording time of 2 s, yet shows "Get ready": counting in
    // goes before the elapsed time. 75 min 3 s reads 75:03, as minutes are not carried into hours.
    const Row rows[] = {
        {"stopped", {}, all, "Play", std::nullopt},
        {"playing", {.playing = true}, all, "Pause", std::nullopt},
        {"count-in",
         {.playing = true, .counting_in = true, .recording_for = 2s},
         taking,
         "Pause",
         "Get ready"},
        {"recording",
         {.playing = true, .recording_for = 75min + 3s},
         taking,
         "Pause",
         "Recording 75:03"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto window = open(row.state);
        EXPECT_EQ(controls(window), row.controls);
        // The play button's accessible name carries its state: it offers Pause whenever the
        // transport plays, also during a take.
        EXPECT_EQ(window.find("play").a11y()->name, row.play_title);
        if (row.indicator) {
            EXPECT_EQ(window.find("recording-for").text(), *row.indicator);
        } else {
            EXPECT_FALSE(window.try_find({"recording"}));
        }
        // The record mark: a circle at rest, a rounded square while a take
        // runs (already during the count-in).
        const auto mark = window.find("record").children()[0];
        // The mark keeps its size in both shapes; only the corner radius changes.
        EXPECT_EQ(mark.bounds().size.width, 14.0f);
        EXPECT_EQ(mark.style().corner_radii.top_left, row.state.recording() ? 4.0f : 9999.0f);
    }
}

TEST_F(TransportBarTest, EveryControlRunsItsAction) {
    auto window = open({});
    // Actions go where the focus is, as in the editor, whose area holds it.
    window.key("tab");
    // These are the ids of the buttons themselves, which can differ from those of the bar's
    // children: back-5 sits under back, and stop under stop-wrap.
    for (const char* id : {"back-5", "play", "forward-5", "stop", "record"}) {
        window.click(window.find(id).point(0.5f, 0.5f));
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"sound::Back", "sound::PlayPause", "sound::Forward",
                                             "sound::Stop", "sound::Record"}));
    ran.clear();
    // While recording, play, stop and record still run theirs (each ends
    // the take in its handler).
    state->set(harness.app(), {.playing = true, .recording_for = 1s});
    window.key("tab");  // the focused back button went
    for (const char* id : {"play", "stop", "record"}) {
        window.click(window.find(id).point(0.5f, 0.5f));
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"sound::PlayPause", "sound::Stop", "sound::Record"}));
}

TEST_F(TransportBarTest, TheClockAndLengthFollowThePlayheadAndTheDocument) {
    auto window = open({});
    EXPECT_EQ(window.find("clock").text(), "0:00.0");
    EXPECT_EQ(window.find("of-length").text(), "of 0:00");
    // 187 s is 3 min 7 s, and 24000 frames at 48000 a second add half a second, so the clock reads
    // 3:07.5. The length of 3600 s brings in the hours field.
    state->set(harness.app(),
               {.rate = 48000, .length = 3600 * 48000, .playhead = 187 * 48000 + 24000});
    EXPECT_EQ(window.find("clock").text(), "3:07.5");
    EXPECT_EQ(window.find("of-length").text(), "of 1:00:00");
}

// The ids of the transport tools, in order.
std::vector<std::string> tool_ids(ViewWindow& window) {
    std::vector<std::string> ids;
    // The ids come out in the order of this list, so a comparison of the result shows which tools
    // are present.
    for (const char* id : {"loop", "metronome", "punch", "level"}) {
        if (window.try_find({id})) {
            ids.emplace_back(id);
        }
    }
    return ids;
}

TEST_F(TransportBarTest, TheToolsFollowTheDocumentTheModeAndThePlayer) {
    struct Row {
        const char* name;
        TransportState state;
        std::vector<std::string> tools;
        std::optional<std::string> loudness;
    };
    // A loudness record with no values in it, which differs from a state with no loudness at all:
    // the first draws the line with dashes, the second draws no line.
    const LiveLoudnessValues none{};
    // Shown with one decimal: -14.24 reads -14.2 and -16.05 reads -16.1.
    const LiveLoudnessValues measured{.short_term = -14.24, .integrated = -16.05};
    // The loudness line needs both the advanced mode and a loudness record, so each of the two is
    // also given alone. The punch tool depends on the session flag only.
    const Row rows[] = {
        {"nothing or a file", {}, {"loop", "metronome", "level"}, std::nullopt},
        {"session", {.session = true}, {"loop", "metronome", "punch", "level"}, std::nullopt},
        {"simple with a player",
         {.loudness = measured},
         {"loop", "metronome", "level"},
         std::nullopt},
        {"advanced without a player",
         {.advanced = true},
         {"loop", "metronome", "level"},
         std::nullopt},
        {"advanced, nothing measured",
         {.advanced = true, .loudness = none},
         {"loop", "metronome", "level"},
         "Now - LUFS, whole - LUFS"},
        {"advanced, measured",
         {.advanced = true, .loudness = measured},
         {"loop", "metronome", "level"},
         "Now -14.2 LUFS, whole -16.1 LUFS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto window = open(row.state);
        EXPECT_EQ(tool_ids(window), row.tools);
        const auto level_rows = window.find("level").children();
        // The loudness line is a fourth child of the level tool, below the three that are there in
        // every row.
        EXPECT_EQ(level_rows.size(), row.loudness ? 4u : 3u);
        if (row.loudness) {
            EXPECT_EQ(window.find("loudness").text(), *row.loudness);
        }
    }
}

TEST_F(TransportBarTest, TogglesShowTheirStateAndRunTheirActions) {
    auto window = open({.loop_playback = true, .punch = true, .session = true});
    // Puts the focus inside the window; the actions are dispatched from there and would otherwise
    // not reach the root's listeners.
    window.key("tab");
    // The selected flag is optional, and a missing one counts as off. Loop and punch are set in
    // the state, the metronome is not.
    EXPECT_TRUE(window.find("loop-button").a11y()->selected.value_or(false));
    EXPECT_FALSE(window.find("metronome-button").a11y()->selected.value_or(false));
    EXPECT_TRUE(window.find("punch-button").a11y()->selected.value_or(false));
    for (const char* id : {"loop-button", "metronome-button", "punch-button"}) {
        window.click(window.find(id).point(0.5f, 0.5f));
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"sound::ToggleLoop", "sound::ToggleMetronome",
                                             "sound::TogglePunch"}));
    // While recording the punch button keeps its state but takes no click.
    ran.clear();
    // A recording time of zero still counts as recording: what matters is that a time is present,
    // so the button is disabled from a take's first moment.
    state->set(harness.app(), {.recording_for = 0s, .punch = true, .session = true});
    EXPECT_TRUE(window.find("punch-button").a11y()->selected.value_or(false));
    EXPECT_TRUE(window.find("punch-button").a11y()->disabled);
    window.click(window.find("punch-button").point(0.5f, 0.5f));
    // The cleared list must stay empty, which shows that the click dispatched nothing, beyond the
    // button merely being marked as disabled.
    EXPECT_TRUE(ran.empty());
}

TEST_F(TransportBarTest, TheClickTrackTipSpeaksOfTheTempoAndBeats) {
    auto window = open({.tempo = 96, .beats_per_bar = 3});
    window.hover(window.find("metronome-button").point(0.5f, 0.5f));
    // The tip waits on the test's clock, which moves only by hand, so the clock is advanced and
    // the window drawn again before the tip is looked up.
    harness.app().advance_clock(600ms);
    window.draw();
    const std::string tip = window.find({"tip"}).text();
    EXPECT_NE(tip.find("Click track"), std::string::npos) << tip;
    EXPECT_NE(tip.find("at 96 beats a minute with 3 beats in a bar"), std::string::npos) << tip;
}

TEST_F(TransportBarTest, TheRecordingMeterShowsTheLouderInputWithoutAPeakMark) {
    // A NaN on either side gives way to the other input, and two of them give 0, so the meter is
    // handed a number in each case.
    EXPECT_EQ(input_level(0.2f, 0.5f), 0.5f);
    EXPECT_EQ(input_level(NAN, 0.5f), 0.5f);
    EXPECT_EQ(input_level(0.3f, NAN), 0.3f);
    EXPECT_EQ(input_level(NAN, NAN), 0.0f);
    // The left input alone, 0.1 or -20 dB, would fill two thirds of the track; a full fill shows
    // that the right one was taken. The single child means no peak mark.
    auto window = open({.recording_for = 3s, .input_left = 0.1f, .input_right = 1.0f});
    const auto meter = window.find("input-meter").children()[0];
    ASSERT_EQ(meter.children().size(), 1u);
    EXPECT_NEAR(meter.children()[0].bounds().size.width, meter.bounds().size.width, 0.1f);
}

TEST_F(TransportBarTest, ANarrowBarMovesToolsIntoTheMoreMenuWithoutOverlapping) {
    // 620 is too narrow for the controls and all four tools together. The further frames let the
    // row settle which tools stay before anything is looked up.
    auto window = open({.session = true}, {620, 120});
    window.draw();
    window.draw();
    ASSERT_TRUE(window.try_find({"transport-tools-more-button"})) << window.dump();
    EXPECT_TRUE(window.find("transport-tools-more-button").visible());
    // The More menu builds the items again from the state as it is now.
    std::vector<std::string> hidden;
    // Which tools moved is read from the drawn window, so the test does not depend on exact text
    // widths. The assert below keeps the menu check from passing on an empty list.
    for (const char* id : {"loop", "metronome", "punch", "level"}) {
        if (!window.find(id).visible()) {
            hidden.emplace_back(id);
        }
    }
    ASSERT_FALSE(hidden.empty());
    window.click(window.find("transport-tools-more-button").point(0.5f, 0.5f));
    for (const std::string& id : hidden) {
        bool shown = false;
        // A hidden tool can still be found in the row while the menu holds another element of the
        // same id, so one visible match among all of them is enough.
        for (const auto& found : window.find_all({fw::ElementId(id)})) {
            shown = shown || found.visible();
        }
        EXPECT_TRUE(shown) << id << " in the More menu";
    }
    const fw::Bounds bar = window.find("transport").bounds();
    for (const char* id : {"loop", "metronome", "punch", "level"}) {
        // Only tools still visible are measured: the right edge of each must lie within the bar,
        // with half a pixel left for rounding.
        if (auto item = window.try_find({id}); item && item->visible()) {
            EXPECT_LE(item->bounds().origin.x + item->bounds().size.width,
                      bar.origin.x + bar.size.width + 0.5f)
                << id;
        }
    }
}

// The buttons hand over the action itself: an app whose registry knows no
// name at all still runs every control's command.
TEST_F(TransportBarTest, ControlsNeedNoRegisteredName) {
    // Guards the test's premise: with a name registered, a lookup by name could succeed and the
    // clicks below would prove nothing. In this app dispatch_named would return false.
    ASSERT_TRUE(harness.app().actions().records().empty());
    auto window = open({.session = true});
    window.key("tab");
    for (const char* id : {"stop", "loop-button", "punch-button"}) {
        window.click(window.find(id).point(0.5f, 0.5f));
    }
    EXPECT_EQ(ran,
              (std::vector<std::string>{"sound::Stop", "sound::ToggleLoop", "sound::TogglePunch"}));
}

TEST(TransportTexts, EveryLanguageKeepsThePlaceholders) {
    const auto english = TransportTexts::named(i18n::Language::English);
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = TransportTexts::named(static_cast<i18n::Language>(l));
        // Comparing the list of faults with an empty one, instead of testing a flag, prints the
        // faults themselves, followed by the language's number.
        EXPECT_EQ(ui::texts::placeholder_faults("TransportTexts", english, other),
                  std::vector<std::string>{})
            << l;
    }
}

}  // namespace
}  // namespace sound_app::editor::view::transport
