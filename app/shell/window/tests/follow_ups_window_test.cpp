// Follow-ups asked for while what they change is being updated or drawn, in
// the program's main window as `vantro` builds it on an X server of the
// test's own: a slider's typed value committed because the focus went
// elsewhere while the sheet is drawn, the start screen's tasks that open a
// sheet from inside the editor's update, and "Write down the speech" asking
// about a missing model from inside the click that asks. Each waits for the
// update or frame to end instead of ending the program.

#include "app/actions/actions.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "app/speech/manager.hpp"
#include "app/speech/manifest.hpp"
#include "app/speech/texts.hpp"
#include "app/ui/chrome/toast/toast.hpp"

#include <QMessageBox>

namespace shell::window {
namespace {

using namespace testing;

class FollowUps : public SilentMainWindow {
public:
    template <class Action>
    void dispatch(Action action) {
        const auto* main = qt->app.try_global<MainWindow>();
        ASSERT_NE(main, nullptr);
        (void)main->handle.update(
            qt->app, [action](fw::Window& w, fw::App&) { fw::dispatch_action(w, action); });
    }

protected:
    void start_with_tone() {
        const fs::path wav = work.path() / "tone.wav";
        make_tone(wav, "1");
        start({wav});
        ASSERT_TRUE(opened(1));
    }
    std::string toast_text() {
        const auto* layer = qt->app.try_global<ui::chrome::toast::ToastLayer>();
        return layer == nullptr || !layer->current ? "" : *layer->current->text;
    }
};

// How the typed entry loses the focus: a click on another control of the
// sheet, or Tab.
enum class Leave : std::uint8_t { ClickTrack, Tab };

struct TypedCase {
    const char* name;
    std::function<void(FollowUps&)> open;
    fw::ElementId sheet;
    fw::ElementId slider;
    const char* typed;
    Leave leave;
    fw::ElementId other_slider;
    const char* shown;
};

class TypedValues : public FollowUps, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedValues, AValueTypedThenLeftReachesTheSheetAfterTheFrame) {
    const TypedCase& c = GetParam();
    start_with_tone();
    c.open(*this);
    ASSERT_TRUE(run_until([&] { return window->shows({c.sheet}); })) << "the sheet never showed";
    ASSERT_TRUE(window->click({c.slider, "value"}));
    window->press(Qt::Key_A, Qt::ControlModifier);
    window->type(c.typed);
    if (c.leave == Leave::Tab) {
        window->press(Qt::Key_Tab);
    } else {
        ASSERT_TRUE(window->click({c.other_slider, "track"}));
    }
    ASSERT_TRUE(run_until([&] {
        return window->text_in(c.slider).find(c.shown) != std::string::npos;
    })) << window->text_in(c.slider);
    EXPECT_TRUE(window->shows({c.sheet}));
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, TypedValues,
    ::testing::Values(
        TypedCase{"GenerateFrequencyThenAClick",
                  [](FollowUps& t) { t.dispatch(sound::Generate{}); }, "generate-sheet",
                  "generate-freq", "880", Leave::ClickTrack, "generate-level", "880 Hz"},
        TypedCase{"GenerateLevelThenTab", [](FollowUps& t) { t.dispatch(sound::Generate{}); },
                  "generate-sheet", "generate-level", "-20", Leave::Tab, "", "-20 dB"},
        TypedCase{"LouderOrQuieterThenTab",
                  [](FollowUps& t) {
                      t.dispatch(
                          sound::OpenEffect{dsp::EffectKind(dsp::EffectKind::Amplify).number()});
                  },
                  "effect-sheet", fw::ElementId("param", 0), "6", Leave::Tab, "", "6"},
        // What a number field must take without ending the program: a value
        // far out of range is held at the end, a signed zero is zero, and
        // what is no number leaves the value as it was.
        TypedCase{"GenerateFrequencyHugeThenTab",
                  [](FollowUps& t) { t.dispatch(sound::Generate{}); }, "generate-sheet",
                  "generate-freq", "99999999999999999999999", Leave::Tab, "", "20000 Hz"},
        TypedCase{"GenerateFrequencyExponentThenTab",
                  [](FollowUps& t) { t.dispatch(sound::Generate{}); }, "generate-sheet",
                  "generate-freq", "1e9", Leave::Tab, "", "440 Hz"},
        TypedCase{"GenerateFrequencyNanThenTab",
                  [](FollowUps& t) { t.dispatch(sound::Generate{}); }, "generate-sheet",
                  "generate-freq", "nan", Leave::Tab, "", "440 Hz"},
        TypedCase{"GenerateLevelMinusZeroThenTab",
                  [](FollowUps& t) { t.dispatch(sound::Generate{}); }, "generate-sheet",
                  "generate-level", "-0", Leave::Tab, "", "0 dB"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

// The task cards and their search hits start the task from inside the
// editor's update; the sheet the task opens comes after it.
enum class Reach : std::uint8_t { Card, SearchHit };

struct TaskCase {
    const char* name;
    const char* card;
    const char* search;
    Reach reach;
    fw::ElementId sheet;
};

class StartTasks : public FollowUps, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(StartTasks, TheTaskOpensItsSheet) {
    const TaskCase& c = GetParam();
    start({});
    // Past the first start's welcome, which covers the screen until it is gone.
    ::settings::change_app(qt->app, [](Preferences& p) { p.shell.welcomed = true; });
    ASSERT_TRUE(run_until([&] { return !window->shows({"welcome"}); }));
    fw::testing::run_for(300ms);
    ASSERT_TRUE(window->shows({"start-tasks"})) << window->text_in("start-screen");
    if (c.reach == Reach::Card) {
        if (!window->shows({c.card})) {
            ASSERT_TRUE(window->click({"see-all"}));
        }
        ASSERT_TRUE(window->click({c.card})) << window->text_in("start-tasks");
    } else {
        window->press(Qt::Key_K, Qt::ControlModifier);
        window->type(c.search);
        ASSERT_TRUE(window->click({fw::ElementId("hit", 0)})) << window->text_in("start-screen");
    }
    ASSERT_TRUE(run_until([&] { return window->shows({c.sheet}); })) << "the task opened nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, StartTasks,
    ::testing::Values(
        TaskCase{"ProcessManyFilesCard", "task-batch", "", Reach::Card, "batch-sheet"},
        TaskCase{"ProcessManyFilesHit", "", "Process many", Reach::SearchHit, "batch-sheet"},
        TaskCase{"MakeATestToneCard", "task-tone", "", Reach::Card, "generate-sheet"},
        TaskCase{"MakeATestToneHit", "", "Make a test tone", Reach::SearchHit, "generate-sheet"}),
    [](const ::testing::TestParamInfo<TaskCase>& info) { return info.param.name; });

class WriteDownTheSpeech : public FollowUps {
protected:
    void click_transcribe() {
        update_editor([](Editor& e, EditorContext& cx) {
            e.panels.panels_shown = true;
            e.panels.right_tab = sound_app::editor::RightTab::Markers;
            cx.notify();
        });
        ASSERT_TRUE(window->click({"transcribe"}));
    }
    ::ml::ModelList list_;
};

TEST_F(WriteDownTheSpeech, AMissingModelIsAskedAboutOverTheWindow) {
    start_with_tone();
    list_.base_url = "https://127.0.0.1:1";
    ::ml::Model small{.id = "speech-small", .name = "small", .version = "1"};
    small.file = {{.name = "model.bin", .size = 3, .sha256 = std::string(64, 'a')}};
    list_.model = {small};
    ml::models::Models::global(qt->app).list = &list_;
    click_transcribe();
    QMessageBox* asked = fw::testing::wait_for_message_box();
    ASSERT_NE(asked, nullptr) << "no question about the model";
    ASSERT_TRUE(
        fw::testing::press_button(*asked, QString::fromStdString(std::string(ml::model_text(24)))));
    fw::testing::run_for(200ms);
    EXPECT_FALSE(ml::models::Models::global(qt->app).prompts_open.contains("speech-small"));
}

TEST_F(WriteDownTheSpeech, ABuildWithoutAModelListSaysSo) {
    start_with_tone();
    ml::models::Models::global(qt->app).list = &list_;  // empty
    click_transcribe();
    ASSERT_TRUE(run_until([&] { return toast_text() == ml::models::NO_MODELS; })) << toast_text();
}

// A window closed by a key of its own goes while Qt is still handing it
// that key: its system window is let go once the handler is done.
TEST_F(FollowUps, TheSettingsWindowClosedByItsOwnKeyLeavesTheProgramRunning) {
    start_with_tone();
    settings::open(qt->app);
    fw::qt::QtWindow* settings = nullptr;
    ASSERT_TRUE(run_until([&] {
        for (const fw::AnyWindowHandle& handle : qt->app.windows()) {
            if (handle.id() != window->get()->app_window()->id()) {
                settings = qt->platform.window(handle.id());
            }
        }
        return settings != nullptr && settings->frames_presented() > 0;
    }));
    fw::testing::RealWindow(settings).press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(run_until([&] { return qt->app.windows().size() == 1; }))
        << "the settings window stayed";
    window->press(Qt::Key_Space);
    ASSERT_TRUE(run_until([&] { return editor().player.playhead > 0; }))
        << "the main window no longer answers";
}

}  // namespace
}  // namespace shell::window
