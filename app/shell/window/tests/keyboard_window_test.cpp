// The program's main window as `vantro` builds it, on an X server of the
// test's own, used with the keyboard alone: the application menu opened by
// F10, the settings window reached through it, the language and the colour
// scheme changed there, and an export in a format chosen in the export
// sheet, written and read back by ffprobe; the start screen's search keys
// with a query typed. No pointer event is sent.

#include <QFileDialog>
#include <QLineEdit>

#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/window_frame.hpp"

namespace shell::window {
namespace {

using namespace testing;

class KeyboardWindow : public testing::SilentMainWindow {
protected:
    // Whether the focused element of the window's last frame has an id path
    // ending with `id`.
    static bool focus_is(fw::qt::QtWindow* window, const fw::ElementId& id) {
        fw::Window* app_window = window->app_window();
        const fw::WindowFrame* frame = app_window ? fw::find_frame(*app_window) : nullptr;
        if (frame == nullptr || !frame->focused()) {
            return false;
        }
        for (const fw::ElementRecord& record : frame->records()) {
            if (record.focus == frame->focused()->id() && record.id != nullptr &&
                *record.id == id) {
                return true;
            }
        }
        return false;
    }
    // Tab (with Shift, backwards) until the element has the focus; false
    // after `limit` presses.
    static bool tab_to(fw::testing::RealWindow& window, const fw::ElementId& id,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier, int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            if (focus_is(window.get(), id)) {
                return true;
            }
            window.press(Qt::Key_Tab, modifiers);
            fw::testing::run_for(30ms);
        }
        return focus_is(window.get(), id);
    }
    void press(fw::testing::RealWindow& window, Qt::Key key,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window.press(key, modifiers);
        fw::testing::run_for(60ms);
    }
};

TEST_F(KeyboardWindow, MenuSettingsLanguageColourSchemeAndAnExportWithoutThePointer) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone});
    ASSERT_TRUE(opened(1));
    ASSERT_EQ(i18n::language::current(), i18n::Language::English);

    // F10 opens the application menu; its first row (File) is highlighted.
    press(*window, Qt::Key_F10);
    ASSERT_TRUE(run_until([&] { return window->shows({"menu"}); })) << "F10 opened no menu";
    press(*window, Qt::Key_Return);  // File
    ASSERT_TRUE(run_until([&] { return window->shows({"submenu"}); }));
    press(*window, Qt::Key_Up);  // from the first row round to Quit
    press(*window, Qt::Key_Up);  // Settings…
    press(*window, Qt::Key_Return);
    ASSERT_TRUE(run_until([&] {
        const auto* settings = qt->app.try_global<::settings::SettingsWindow>();
        return settings != nullptr && qt->platform.window(settings->window.id()) != nullptr &&
               qt->platform.window(settings->window.id())->frames_presented() > 0;
    })) << "the menu's Settings… opened no window";
    fw::testing::RealWindow settings(
        qt->platform.window(qt->app.try_global<::settings::SettingsWindow>()->window.id()));
    settings.get()->requestActivate();

    // The language: Tab to its dropdown, open it, two rows down from "Same
    // as system" is Deutsch.
    ASSERT_TRUE(tab_to(settings, "language")) << "Tab never reached the language dropdown";
    press(settings, Qt::Key_Return);
    ASSERT_TRUE(run_until([&] { return settings.shows({"menu"}); }));
    press(settings, Qt::Key_Down);
    press(settings, Qt::Key_Down);
    press(settings, Qt::Key_Return);
    EXPECT_TRUE(run_until([] { return i18n::language::current() == i18n::Language::German; }));
    EXPECT_TRUE(focus_is(settings.get(), "language"));  // back on the dropdown

    // The colour scheme: the Appearance page's tab, then the scheme's
    // arrows (System, Light, Dark).
    ASSERT_TRUE(tab_to(settings, "settings-Appearance", Qt::ShiftModifier));
    press(settings, Qt::Key_Return);
    ASSERT_TRUE(run_until([&] { return settings.shows({"appearance-track"}); }));
    ASSERT_TRUE(tab_to(settings, "appearance-track"));
    const bool dark_before = fw::pack::Theme::of(qt->app).is_dark();
    press(settings, dark_before ? Qt::Key_Right : Qt::Key_End);
    EXPECT_TRUE(run_until([&] { return fw::pack::Theme::of(qt->app).is_dark() != dark_before; }));

    // Back in the main window, the export sheet: Ctrl+Shift+E, Tab to the format list, Home for its
    // first format (16-bit WAV; the sheet starts on another), Tab on to
    // Export, Enter.
    window->get()->requestActivate();
    press(*window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(run_until([&] { return window->shows({"export-sheet"}); }));
    ASSERT_TRUE(tab_to(*window, "export-formats"));
    press(*window, Qt::Key_End);  // the last format of the list
    press(*window, Qt::Key_Home);
    ASSERT_TRUE(tab_to(*window, "sheet-ok"));
    press(*window, Qt::Key_Return);
    QFileDialog* dialog = fw::testing::wait_for_file_dialog();
    ASSERT_NE(dialog, nullptr) << "Export asked for no file";
    const fs::path target = work.path() / "tone-export.wav";
    fw::testing::run_for(200ms);  // the dialog fills its name field once shown
    // The name typed into the dialog's own field, as a user would.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(target.string()));
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(run_until([&] { return fs::exists(target) && fs::file_size(target) > 44; }, 20s));
    const auto probed = run_tool(
        "/usr/bin/ffprobe",
        {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", target.string()});
    EXPECT_EQ(probed.exit_code, 0) << probed.err;
    EXPECT_EQ(probed.out, "pcm_s16le\n");
}

// Ctrl+F and Ctrl+K while a query is typed find the field again and keep
// the query: what it found stays, and typing goes on in the field.
TEST_F(KeyboardWindow, TheSearchKeysKeepTheTypedQuery) {
    start({});
    ::settings::change_app(qt->app, [](Preferences& p) { p.shell.welcomed = true; });
    ASSERT_TRUE(run_until([&] { return !window->shows({"welcome"}); }));
    press(*window, Qt::Key_K, Qt::ControlModifier);
    window->type("zq");
    ASSERT_TRUE(run_until([&] { return window->shows({"search-none"}); }))
        << window->text_in("start-screen");
    for (const auto& [key, name] :
         {std::pair{Qt::Key_F, "Ctrl+F"}, std::pair{Qt::Key_K, "Ctrl+K"}}) {
        press(*window, key, Qt::ControlModifier);
        fw::testing::run_for(100ms);
        EXPECT_TRUE(window->shows({"search-none"})) << name << " emptied the query";
    }
    press(*window, Qt::Key_Backspace);
    press(*window, Qt::Key_Backspace);
    window->type("test tone");
    EXPECT_TRUE(run_until([&] {
        return window->text_in(fw::ElementId("hit", 0)).find("test tone") != std::string::npos;
    })) << window->text_in("start-screen");
}

}  // namespace
}  // namespace shell::window
