// The tool strips over hand-made states, through the framework's input
// path: the items per document kind, selection, preference and mode; the
// channel and spectral tool highlights; what each click runs; the repair's
// before/after comparison over a real history; and the summary line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/actions/actions.hpp"
#include "app/editor/core/history.hpp"
#include "app/editor/core/open_document.hpp"
#include "app/editor/view/tools/tool_strip.hpp"
#include "app/editor/view/tools/tool_texts.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::tools {
namespace {

using ui::testing::ViewWindow;

// Fixture whose commands write a line to ran instead of touching an editor. A test opens a window
// on a ToolStripState, clicks or swaps the state, then compares ran, entries or the ids in the
// strip. The callbacks capture this, so the log belongs to one test at a time.
class ToolStripTest : public ::testing::Test {
protected:
    ToolStripTest() {
        commands->set_spectral_tool = [this](SpectralTool tool, fw::Window&, fw::App&) {
            // Logged as a number, so the expected "tool 0" to "tool 2" also pin the values of the
            // enumerators behind the three tool buttons.
            ran.push_back("tool " + std::to_string(static_cast<int>(tool)));
        };
        commands->find_noise = [this](fw::Window&, fw::App&) { ran.emplace_back("find noise"); };
        commands->channel_click = [this](std::uint8_t channel, fw::Window&, fw::App&) {
            // to_string promotes the uint8_t to int, so channel 1 is logged as "channel 1" and not
            // as a control character.
            ran.push_back("channel " + std::to_string(channel));
        };
        commands->spectral_fix = [this](SpectralFix fix, fw::Window&, fw::App&) {
            ran.push_back("fix " + std::to_string(static_cast<int>(fix)));
        };
        commands->clip_time = [this](fw::Window&, fw::App&) { ran.emplace_back("clip time"); };
        commands->jump_to_history_step = [this](FixStep step, fw::Window&, fw::App&) {
            ran.push_back("jump " + std::to_string(static_cast<int>(step)));
        };
    }

    // Action buttons call no ToolCommands callback: they dispatch at the focused element. A
    // listener on the root sees the action as it travels up, and logs its name beside the
    // callbacks' lines.
    template <class A>
    fw::Div listen(fw::Div root) {
        return std::move(root).on_action<A>(
            [this](const A& a, fw::Window&, fw::App&) { ran.emplace_back(a.name()); });
    }

    // Builds the strip in a window from a replaceable state. The closure runs again for each draw
    // and reads the state through the fake, so a later state->set changes what find and click see
    // without a new window.
    ViewWindow open(ToolStripState initial) {
        // The state has to exist before the window opens, because the closure dereferences it. A
        // second open in the same test, as in the table loop, replaces the earlier state.
        state.emplace(harness.fake(initial));
        return harness.open({1600, 80}, [this](fw::Window& w, fw::App& a) {
            ToolStrip strip = tool_strip(state->read(w, a), commands, w, a);
            summary = strip.summary;
            fw::Div row = fw::div().id("strip").flex().flex_row().items_center().gap(4);
            // Cleared on each draw; otherwise the flags of successive draws would pile up behind
            // one another.
            entries.clear();
            for (ui::components::overflow::OverflowItem& item : strip.items) {
                // Taken in strip order, so index i of entries describes the i-th item, separators
                // included.
                entries.push_back(item.menu_item.has_value());
                row = std::move(row).child(std::move(item.element));
            }
            fw::Div root = fw::div().id("root").p(10).child(std::move(row));
            root = listen<sound::ToggleSpectrum>(std::move(root));
            root = listen<sound::FixRecording>(std::move(root));
            root = listen<sound::AddTrack>(std::move(root));
            root = listen<sound::InsertAudio>(std::move(root));
            root = listen<sound::Split>(std::move(root));
            root = listen<sound::ToggleSnap>(std::move(root));
            root = listen<sound::ToggleRipple>(std::move(root));
            root = listen<sound::MixToFile>(std::move(root));
            return root;
        });
    }

    // The strip's items in order: their ids, "|" for a separator.
    static std::string items(ViewWindow& window) {
        std::string out;
        for (const auto& child : window.find("strip").children()) {
            // A separator has no id of its own, so the last id on its path is that of the
            // enclosing row, "strip". That is how it is told apart from a button.
            const std::string id = child.path().back().text();
            out += (out.empty() ? "" : " ") + (id == "strip" ? std::string("|") : id);
        }
        return out;
    }

    static bool active(ViewWindow& window, const char* id) {
        // An element that reports no selected state counts as not active.
        return window.find(id).a11y()->selected.value_or(false);
    }

    ui::testing::ViewHarness harness;
    std::optional<ui::testing::Fake<ToolStripState>> state;
    SharedToolCommands commands = std::make_shared<ToolCommands>();
    std::vector<std::string> ran;
    std::string summary;
    // Whether each item has an entry for the tool row's More menu.
    std::vector<bool> entries;
};

// Each row opens a fresh window and compares the whole sequence, so a misplaced separator fails as
// surely as a missing button.
TEST_F(ToolStripTest, EachDocumentKindAndStateShowsItsItems) {
    struct Row {
        const char* name;
        ToolStripState state;
        const char* items;
    };
    // The rows vary one condition at a time: left and right appear for exactly two channels, the
    // band's four fixes need the spectrum as well as the band, and the session's snap and ripple
    // need advanced mode.
    const Row rows[] = {
        {"nothing open", {}, ""},
        {"mono file", {.file = FileStrip{.channels = 1}}, "spectrum | fix-recording"},
        {"stereo file",
         {.file = FileStrip{.channels = 2}},
         "spectrum | channel-left channel-right | fix-recording"},
        {"six channels", {.file = FileStrip{.channels = 6}}, "spectrum | fix-recording"},
        {"spectrum shown",
         {.file = FileStrip{.channels = 2, .spectrum = true}},
         "spectrum | spectral-box spectral-paint spectral-outline find-noise | channel-left "
         "channel-right | fix-recording"},
        {"band selected",
         {.file = FileStrip{.channels = 1, .spectrum = true, .band = true}},
         "spectrum | spectral-box spectral-paint spectral-outline find-noise | spectral-quieter "
         "spectral-repair spectral-remove spectral-keep"},
        {"band with the spectrum hidden",
         {.file = FileStrip{.channels = 1, .band = true}},
         "spectrum | fix-recording"},
        {"after the repair",
         {.file = FileStrip{.channels = 1, .fix_step = FixStep::After}},
         "spectrum | fix-recording fix-compare"},
        {"session",
         {.session = SessionStrip{.tracks = 2}},
         "add-track insert-audio split | mix-to-file"},
        {"session with a clip",
         {.session = SessionStrip{.selected_clips = 1}},
         "add-track insert-audio split clip-time | mix-to-file"},
        {"advanced session",
         {.session = SessionStrip{.advanced = true}},
         "add-track insert-audio split | snap ripple | mix-to-file"},
        {"advanced session with clips",
         {.session = SessionStrip{.selected_clips = 3, .advanced = true}},
         "add-track insert-audio split clip-time | snap ripple | mix-to-file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto window = open(row.state);
        EXPECT_EQ(items(window), row.items);
    }
}

// Reads highlights through the accessibility state, which tool_button sets from the same flag that
// gives the tint.
TEST_F(ToolStripTest, HighlightsFollowThePreferencesTheToolAndTheChannels) {
    auto window =
        open({.file = FileStrip{.channels = 2, .spectrum = true, .tool = SpectralTool::Paint}});
    EXPECT_TRUE(active(window, "spectrum"));
    EXPECT_FALSE(active(window, "spectral-box"));
    EXPECT_TRUE(active(window, "spectral-paint"));
    EXPECT_FALSE(active(window, "spectral-outline"));
    struct Mask {
        std::uint8_t mask;
        bool left, right;
    };
    // Mask 0 stands for all channels yet lights neither button, while 3 names both channels and
    // lights both. Mask 2 lights only the right one: bit 0 is clear and bit 1 is set.
    for (const Mask m :
         {Mask{0, false, false}, Mask{1, true, false}, Mask{2, false, true}, Mask{3, true, true}}) {
        state->set(harness.app(), {.file = FileStrip{.channels = 2, .channel_mask = m.mask}});
        EXPECT_EQ(active(window, "channel-left"), m.left) << int(m.mask);
        EXPECT_EQ(active(window, "channel-right"), m.right) << int(m.mask);
    }
    state->set(harness.app(), {.session = SessionStrip{.snap = true, .advanced = true}});
    EXPECT_TRUE(active(window, "snap"));
    EXPECT_FALSE(active(window, "ripple"));
    // A button that is no toggle is built with the default active = false.
    EXPECT_FALSE(active(window, "add-track"));
}

TEST_F(ToolStripTest, EveryButtonRunsItsCommand) {
    // Spectrum and band together bring up the four fixes, which take the place of fix-recording.
    // That button therefore gets its click in the next state.
    auto window = open({.file = FileStrip{.channels = 2, .spectrum = true, .band = true}});
    // Puts the focus inside the strip, so dispatched actions start below the root and reach its
    // listeners. Mouse presses do not move the focus, so one tab serves the whole loop.
    window.key("tab");
    for (const char* id : {"spectrum", "spectral-box", "spectral-paint", "spectral-outline",
                           "find-noise", "channel-left", "channel-right", "spectral-quieter",
                           "spectral-repair", "spectral-remove", "spectral-keep"}) {
        window.click(window.find(id).point(0.5f, 0.5f));
    }
    // The order matches the click order. The fix numbers 0 to 3 follow the buttons: quieter,
    // repair, remove, keep.
    EXPECT_EQ(ran, (std::vector<std::string>{"sound::ToggleSpectrum", "tool 0", "tool 1", "tool 2",
                                             "find noise", "channel 0", "channel 1", "fix 0",
                                             "fix 1", "fix 2", "fix 3"}));
    ran.clear();
    state->set(harness.app(), {.file = FileStrip{.channels = 1}});
    window.key("tab");
    window.click(window.find("fix-recording").point(0.5f, 0.5f));
    state->set(harness.app(), {.session = SessionStrip{.selected_clips = 1, .advanced = true}});
    window.key("tab");  // the focused button went with the file strip
    for (const char* id :
         {"add-track", "insert-audio", "split", "clip-time", "snap", "ripple", "mix-to-file"}) {
        window.click(window.find(id).point(0.5f, 0.5f));
    }
    EXPECT_EQ(ran,
              (std::vector<std::string>{
                  "sound::FixRecording", "sound::AddTrack", "sound::InsertAudio", "sound::Split",
                  "clip time", "sound::ToggleSnap", "sound::ToggleRipple", "sound::MixToFile"}));
}

TEST_F(ToolStripTest, EveryButtonHasAnEntryForTheMoreMenu) {
    auto window = open({.file = FileStrip{.channels = 2, .fix_step = FixStep::Before}});
    // entries is filled by the build closure, so a draw has to have run before it is compared.
    window.draw();
    // spectrum | L R | fix-recording fix-compare
    EXPECT_EQ(entries, (std::vector<bool>{true, false, true, true, false, true, false}));
}

TEST_F(ToolStripTest, TheComparisonShowsTheSideAndAsksForTheOther) {
    auto window = open({.file = FileStrip{.channels = 1, .fix_step = FixStep::After}});
    const auto segments = window.find("fix-compare").children();
    // Stops the test here if the control has fewer than two segments, since segments[0] is indexed
    // next.
    ASSERT_GE(segments.size(), 2u);
    // The state is After, so the second segment is selected. Clicking the first reports index 0,
    // which is cast to FixStep and logged as "jump 0".
    window.click(segments[0].point(0.5f, 0.5f));
    EXPECT_EQ(ran, std::vector<std::string>{"jump 0"});
}

// Only the labels and the position in the history matter to the lookup, so every step carries the
// same document state of ten silent frames.
TEST(ToolStripLogic, TheRepairStepIsFoundBeforeOrAfterTheCurrentStep) {
    const std::string_view repair = "Fix my recording";
    const session::document::SharedAudio audio =
        *session::document::AudioData::create(48000, {std::vector<float>(10, 0.0f)});
    const session::document::Document state(session::document::File{audio, {}});
    history::History h(state, history::Label::fixed("Opened"), OpenDocument::standard_size_of());
    // The first step is never taken for the repair, whatever its label.
    history::History first(state, history::Label::fixed(repair), OpenDocument::standard_size_of());
    EXPECT_EQ(fix_step_state(first, repair), std::nullopt);

    EXPECT_EQ(fix_step_state(h, repair), std::nullopt);
    h.push(history::Label::fixed(repair), state, {}, {});
    // The steps are now Opened and the repair, with the current index at 1: the current label
    // matches.
    EXPECT_EQ(fix_step_state(h, repair), FixStep::After);
    ASSERT_TRUE(h.step_back());
    // Stepping back leaves the repair in the list as the redo step. The current index is 0 and
    // steps[1] carries the label, which means Before.
    EXPECT_EQ(fix_step_state(h, repair), FixStep::Before);
    // Another language's label does not match.
    EXPECT_EQ(fix_step_state(h, "Meine Aufnahme reparieren"), std::nullopt);
    // A new edit after undoing replaces the redo step: no comparison.
    h.push(history::Label::fixed("Gain"), state, {}, {});
    EXPECT_EQ(fix_step_state(h, repair), std::nullopt);
    // An edit after the repair ends it too.
    h.push(history::Label::fixed(repair), state, {}, {});
    h.push(history::Label::owned("Silence"), state, {}, {});
    // The steps are Opened, Gain, the repair, Silence. The current one is Silence and nothing
    // follows it; the repair one step back is not looked at.
    EXPECT_EQ(fix_step_state(h, repair), std::nullopt);
}

TEST(ToolStripLogic, AChannelClickTurnsOneChannelOnOrOff) {
    struct Row {
        std::uint8_t current, channel;
        std::size_t count;
        std::uint8_t next;
    };
    // In {2, 0, 2, 0}, 2 ^ 1 gives 3, which is every channel and is stored as 0. In {2, 1, 2, 1}
    // the only channel that is on gets clicked, so the other takes over. With six channels, 0
    // expands to 63, and clearing bit 2 leaves 59, or 0b111011.
    const Row rows[] = {
        {0, 0, 2, 2},                // all on: left off
        {0, 1, 2, 1}, {1, 0, 2, 2},  // only left on: the others instead
        {1, 1, 2, 0},                // left then right: all, stored as 0
        {2, 0, 2, 0}, {2, 1, 2, 1}, {0, 2, 6, 0b111011},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(toggled_channel_mask(r.current, r.channel, r.count), r.next)
            << int(r.current) << " " << int(r.channel);
    }
}

TEST(ToolStripLogic, TheSummaryLineNamesChannelsRateAndLength) {
    struct Row {
        ToolStripState state;
        const char* text;
    };
    // The first file lasts 59.9 seconds and reads 0:59, so the length is cut and not rounded. The
    // rate is rounded to one decimal, 22.05 to 22.1, and a whole number drops it. A rate of 0
    // still gives a length: 59 frames read as 59 seconds.
    const Row rows[] = {
        {{.file = FileStrip{.channels = 2, .rate = 44100, .frames = 44100 * 599 / 10}},
         "Stereo, 44.1 kHz, 0:59"},
        {{.file = FileStrip{.channels = 1, .rate = 48000, .frames = 3600 * 48000}},
         "Mono, 48 kHz, 1:00:00"},
        {{.file = FileStrip{.channels = 6, .rate = 22050, .frames = 3599 * 22050}},
         "Many channels, 22.1 kHz, 59:59"},
        {{.file = FileStrip{.channels = 0, .rate = 11025, .frames = 0}},
         "Many channels, 11.0 kHz, 0:00"},
        {{.file = FileStrip{.channels = 1, .rate = 0, .frames = 59}}, "Mono, 0 kHz, 0:59"},
        {{.session = SessionStrip{.tracks = 3, .rate = 48000}}, "3 tracks, 48 kHz"},
        {{}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(summary_line(row.state), row.text);
    }
}

TEST(ToolTexts, EveryLanguageKeepsThePlaceholders) {
    const auto english = ToolTexts::named(i18n::Language::English);
    // Starts at 1, so the language with value 0 is not compared. summary_line fills "n" and "rate"
    // by name, so a translation without one of them would lose that number from the line.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = ToolTexts::named(static_cast<i18n::Language>(l));
        EXPECT_EQ(ui::texts::placeholder_faults("ToolTexts", english, other),
                  std::vector<std::string>{})
            << l;
    }
}

}  // namespace
}  // namespace sound_app::editor::view::tools
