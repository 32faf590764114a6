// The effect sheet in the program's main window as `vantro` builds it, on
// an X server of the test's own: opened by its command and from the rack's
// row, filled by typed keys and clicks sent through Qt, closed by Escape,
// and its Apply saved into the file, which sox reads back.

#include "app/actions/actions.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"

namespace shell::window {
namespace {

using namespace testing;

// sox's "Maximum amplitude" of the file.
double peak_of(const fs::path& file) {
    const auto stat = run_tool("/usr/bin/sox", {file.string(), "-n", "stat"});
    EXPECT_EQ(stat.exit_code, 0) << stat.err;
    const auto at = stat.err.find("Maximum amplitude:");
    return at == std::string::npos ? -1.0 : std::stod(stat.err.substr(at + 18));
}

class EffectSheetRealWindow : public SilentMainWindow {
protected:
    // The effect command, as a menu item sends it to the focused window.
    void open_effect(dsp::EffectKind kind) {
        const auto* main = qt->app.try_global<MainWindow>();
        ASSERT_NE(main, nullptr);
        (void)main->handle.update(qt->app, [&](fw::Window& w, fw::App&) {
            fw::dispatch_action(w, sound::OpenEffect{kind.number()});
        });
        ASSERT_TRUE(run_until([&] { return window->shows({"effect-sheet"}); }))
            << "the sheet never showed";
    }
    // Replaces the number of the sheet's first row by typing.
    void type_first_row(std::string_view typed) {
        ASSERT_TRUE(window->click({fw::ElementId("param", 0), "value"}));
        window->press(Qt::Key_A, Qt::ControlModifier);
        window->type(typed);
        window->press(Qt::Key_Return);
        fw::testing::run_for(100ms);
    }
    bool sheet_closed() {
        return run_until([&] { return !window->shows({"effect-sheet"}); });
    }
    const OpenDocument& active() { return *editor().active_document(); }
};

TEST_F(EffectSheetRealWindow, TypedValuesReachTheRackAndApplyReachesTheSavedFile) {
    const fs::path wav = work.path() / "tone.wav";
    // A quarter of full scale, so that +6 dB stays clear of clipping.
    ASSERT_EQ(run_tool("/usr/bin/sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", wav.string(),
                                        "synth", "1", "sine", "440", "vol", "0.25"})
                  .exit_code,
              0);
    const double before = peak_of(wav);
    ASSERT_NEAR(before, 0.25, 0.01);
    start({wav});
    ASSERT_TRUE(opened(1));
    // The file as opened: saved, and its loudness measured on the Fixes page.
    ASSERT_TRUE(run_until([&] { return window->shows({"loudness-number"}); }, 20s));
    const double loudness = std::stod(window->text_in("loudness-number"));
    EXPECT_EQ(window->text_in("save-state"), "Saved");

    open_effect(dsp::EffectKind::Amplify);
    EXPECT_EQ(window->text_in("sheet-title"), "Louder or quieter");
    type_first_row("6");
    ASSERT_TRUE(window->click({"effect-rack"}));
    ASSERT_TRUE(sheet_closed());
    ASSERT_EQ(active().rack.size(), 1u);
    EXPECT_EQ(active().rack[0].values, std::vector<float>{6.0f});

    // The rack's row opens the item; Escape leaves it as it was.
    ASSERT_TRUE(window->click({fw::ElementId("rack-name", 0)}));
    ASSERT_TRUE(run_until([&] { return window->shows({"effect-sheet"}); }));
    EXPECT_EQ(window->text_in("effect-rack"), "Update rack");
    type_first_row("3");
    window->press(Qt::Key_Escape);
    ASSERT_TRUE(sheet_closed());
    EXPECT_EQ(active().rack[0].values, std::vector<float>{6.0f});

    // Applied while the Fixes page shows the figures of the file as it was.
    ASSERT_TRUE(window->click({"right-tabs", fw::ElementId(std::uint64_t{0})}));
    ASSERT_TRUE(run_until([&] { return window->shows({"loudness-number"}); }));
    open_effect(dsp::EffectKind::Amplify);
    type_first_row("6");
    ASSERT_TRUE(window->click({"effect-apply"}));
    ASSERT_TRUE(sheet_closed());
    ASSERT_TRUE(run_until(
        [&] { return active().history.current_step().label.text() == "Louder or quieter"; }, 20s));
    // The window shows the change without any input: the title bar says the
    // file is edited, and the Fixes page measures the louder audio.
    EXPECT_TRUE(run_until([&] { return window->text_in("save-state") == "Edited"; }, 5s))
        << window->text_in("save-state");
    EXPECT_TRUE(run_until(
        [&] {
            return window->shows({"loudness-number"}) &&
                   std::abs(std::stod(window->text_in("loudness-number")) - (loudness + 6)) < 0.2;
        },
        20s))
        << window->text_in("loudness-number");
    window->press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(run_until([&] { return active().history.is_at_saved_step(); }, 20s));
    EXPECT_NEAR(peak_of(wav), before * std::pow(10.0, 6.0 / 20.0), 0.01);
}

// The rack's Apply, from the Effects page, changes the file the window
// shows: the title bar says it is edited and the Fixes page measures it
// again.
TEST_F(EffectSheetRealWindow, TheRacksApplyShowsTheFileEditedAndMeasuredAgain) {
    const fs::path wav = work.path() / "tone.wav";
    ASSERT_EQ(run_tool("/usr/bin/sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", wav.string(),
                                        "synth", "1", "sine", "440", "vol", "0.25"})
                  .exit_code,
              0);
    start({wav});
    ASSERT_TRUE(opened(1));
    ASSERT_TRUE(run_until([&] { return window->shows({"loudness-number"}); }, 20s));
    const double loudness = std::stod(window->text_in("loudness-number"));
    open_effect(dsp::EffectKind::Amplify);
    type_first_row("6");
    ASSERT_TRUE(window->click({"effect-rack"}));
    ASSERT_TRUE(sheet_closed());
    ASSERT_TRUE(window->click({"rack-apply"}));
    ASSERT_TRUE(run_until([&] { return active().history.steps().size() == 2; }, 20s));
    EXPECT_TRUE(run_until([&] { return window->text_in("save-state") == "Edited"; }, 5s))
        << window->text_in("save-state");
    ASSERT_TRUE(window->click({"right-tabs", fw::ElementId(std::uint64_t{0})}));
    EXPECT_TRUE(run_until(
        [&] {
            return window->shows({"loudness-number"}) &&
                   std::abs(std::stod(window->text_in("loudness-number")) - (loudness + 6)) < 0.2;
        },
        20s))
        << window->text_in("loudness-number");
}

}  // namespace
}  // namespace shell::window
