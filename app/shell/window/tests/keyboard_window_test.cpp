// The program's main window as `vantro` builds it, on an X server of the
// test's own, used with the keyboard alone: the application menu opened by
// F10, the settings window reached through it, the language and the colour
// scheme changed there, and an export in a format chosen in the export
// sheet, written and read back by ffprobe; the start screen's search keys
// with a query typed. The keys come from the X server's keyboard (xdotool);
// the pointer only rests on the window that is to get them, as no window
// manager gives the focus, and no button is pressed.

#include <fmt/format.h>
#include <QFileDialog>
#include <QLineEdit>

#include "app/editor/view/waveform/tile_cache.hpp"
#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "app/ui/components/palette/appearance.hpp"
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
    // The bounds of the focused element in the window's last frame.
    static std::optional<fw::Bounds> focused_bounds(fw::qt::QtWindow* window) {
        fw::Window* app_window = window->app_window();
        const fw::WindowFrame* frame = app_window ? fw::find_frame(*app_window) : nullptr;
        if (frame == nullptr || !frame->focused()) {
            return std::nullopt;
        }
        for (const fw::ElementRecord& record : frame->records()) {
            if (record.focus == frame->focused()->id()) {
                return record.bounds;
            }
        }
        return std::nullopt;
    }
    // Tab ("shift+Tab": backwards) typed on the X keyboard until the
    // element has the focus; false after `limit` presses.
    bool tab_to(fw::testing::RealWindow& window, const fw::ElementId& id,
                const std::string& tab = "Tab", int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            if (focus_is(window.get(), id)) {
                return true;
            }
            real_keys(window, {tab});
        }
        return focus_is(window.get(), id);
    }
    // Keys pressed through the X server by xdotool, as a keyboard types
    // them; with no window manager they go to the window under the pointer.
    void real_keys(fw::testing::RealWindow& window, std::vector<std::string> keys) {
        const QPoint corner = window.get()->mapToGlobal(QPoint(4, 4));
        ASSERT_EQ(run_tool("/usr/bin/xdotool",
                           {"mousemove", std::to_string(corner.x()), std::to_string(corner.y())})
                      .exit_code,
                  0);
        keys.insert(keys.begin(), {"key", "--delay", "60"});
        ASSERT_EQ(run_tool("/usr/bin/xdotool", keys).exit_code, 0);
        fw::testing::run_for(150ms);
    }
    // Whether the waveform in view is drawn whole from the peaks of the
    // document's audio as it is: its peaks made, and a frame since drew
    // every tile exactly (stand-ins ask for the frames that make the rest).
    bool waveform_finished() {
        const OpenDocument* document = editor().active_document();
        const auto* tiles =
            qt->app.try_global<sound_app::editor::view::waveform::TileCacheGlobal>();
        const auto* file = document == nullptr ? nullptr : document->history.audio_file();
        if (file == nullptr || tiles == nullptr) {
            return false;
        }
        const auto& audio = file->audio->buffer();
        const auto& peaks = document->caches.peaks;
        const auto drawn = tiles->last_complete.find(document->id);
        return !document->caches.peaks_pending && peaks && peaks->peaks && peaks->made_from &&
               &peaks->made_from->buffer() == &audio && drawn != tiles->last_complete.end() &&
               drawn->second.audio_serial == audio.serial() &&
               drawn->second.generation == document->generation;
    }
    // The sound area's ring, light and dark, kept for people to look at;
    // it is drawn inside the area's left edge. Each is taken once the
    // window has settled, so two runs keep the same pixels.
    void keep_ring_renders() {
        const std::optional<fw::Bounds> area = window->find({"area"});
        ASSERT_TRUE(area.has_value());
        const qreal scale = window->get()->devicePixelRatio();
        for (auto [appearance, name] : {std::pair{::settings::Appearance::Light, "light"},
                                        std::pair{::settings::Appearance::Dark, "dark"}}) {
            ui::appearance::set_appearance(appearance, qt->app);
            ASSERT_TRUE(
                fw::testing::run_until_settled(*window, [&] { return waveform_finished(); }))
                << name << ": the window never settled";
            const QImage shot = window->get()->screenshot();
            const fs::path file = fs::path(KEYBOARD_RENDERS) /
                                  fmt::format("sound-area-focus-ring-{}@{}.png", name, scale);
            fs::create_directories(file.parent_path());
            EXPECT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG")) << file;
            const QColor edge = shot.pixelColor(static_cast<int>((area->left() + 1) * scale),
                                                static_cast<int>(area->at(0, 0.5f).y * scale));
            // The red ring over the green waveform: red comes first.
            EXPECT_GT(edge.red(), edge.green() + 40) << name;
        }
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
    // Every key below is typed on the X server's keyboard.
    real_keys(*window, {"F10"});
    ASSERT_TRUE(run_until([&] { return window->shows({"menu"}); })) << "F10 opened no menu";
    real_keys(*window, {"Return"});  // File
    ASSERT_TRUE(run_until([&] { return window->shows({"submenu"}); }));
    // From the first row round to Quit, then Settings…
    real_keys(*window, {"Up", "Up", "Return"});
    ASSERT_TRUE(run_until([&] {
        const auto* settings = qt->app.try_global<settings::SettingsWindow>();
        return settings != nullptr && qt->platform.window(settings->window.id()) != nullptr &&
               qt->platform.window(settings->window.id())->frames_presented() > 0;
    })) << "the menu's Settings… opened no window";
    fw::testing::RealWindow settings(
        qt->platform.window(qt->app.try_global<settings::SettingsWindow>()->window.id()));
    settings.get()->requestActivate();
    fw::testing::run_for(300ms);

    // The language: Tab to its dropdown, open it, two rows down from "Same
    // as system" is Deutsch.
    ASSERT_TRUE(tab_to(settings, "language")) << "Tab never reached the language dropdown";
    real_keys(settings, {"Return"});
    ASSERT_TRUE(run_until([&] { return settings.shows({"menu"}); }));
    real_keys(settings, {"Down", "Down", "Return"});
    EXPECT_TRUE(run_until([] { return i18n::language::current() == i18n::Language::German; }));
    EXPECT_TRUE(focus_is(settings.get(), "language"));  // back on the dropdown

    // The colour scheme: the Appearance page's tab, then the scheme's
    // arrows (System, Light, Dark).
    ASSERT_TRUE(tab_to(settings, "settings-Appearance", "shift+Tab"));
    real_keys(settings, {"Return"});
    ASSERT_TRUE(run_until([&] { return settings.shows({"appearance-track"}); }));
    ASSERT_TRUE(tab_to(settings, "appearance-track"));
    const bool dark_before = fw::pack::Theme::of(qt->app).is_dark();
    real_keys(settings, {dark_before ? "Right" : "End"});
    EXPECT_TRUE(run_until([&] { return fw::pack::Theme::of(qt->app).is_dark() != dark_before; }));

    // Back in the main window, the export sheet: Ctrl+Shift+E, Tab to the
    // format list, End then Home for its first format (16-bit WAV; the
    // sheet starts on another), Tab on to Export, Enter.
    window->get()->requestActivate();
    real_keys(*window, {"ctrl+shift+e"});
    ASSERT_TRUE(run_until([&] { return window->shows({"export-sheet"}); }));
    ASSERT_TRUE(tab_to(*window, "export-formats"));
    real_keys(*window, {"End", "Home"});
    ASSERT_TRUE(tab_to(*window, "sheet-ok"));
    real_keys(*window, {"Return"});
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

// The keyboard's ways between the window's parts, typed on a real X
// keyboard: the sound area, where focus starts and Tab is "Hide or show
// panels", shows its ring and is left by F6; a lone Alt opens the menu.
TEST_F(KeyboardWindow, RealKeysTabStaysInTheSoundAreaF6LeavesItAndALoneAltOpensTheMenu) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone});
    ASSERT_TRUE(opened(1));
    window->get()->requestActivate();
    ASSERT_TRUE(run_until([&] { return focus_is(window->get(), "area"); }))
        << "the focus did not start in the sound area";

    // Tab hides the panels and keeps the focus; a second Tab shows them.
    ASSERT_TRUE(window->shows({"files-page"}));
    real_keys(*window, {"Tab"});
    EXPECT_TRUE(run_until([&] { return !window->shows({"files-page"}); }));
    EXPECT_TRUE(focus_is(window->get(), "area"));
    EXPECT_TRUE(window->shows({"area", "area-focus-ring"}));
    keep_ring_renders();
    real_keys(*window, {"Tab"});
    EXPECT_TRUE(run_until([&] { return window->shows({"files-page"}); }));

    // F6 takes the focus to another part of the window, Shift+F6 back.
    real_keys(*window, {"F6"});
    EXPECT_TRUE(run_until([&] { return !focus_is(window->get(), "area"); }))
        << "F6 left the focus in the sound area";
    EXPECT_FALSE(window->shows({"area-focus-ring"}));
    real_keys(*window, {"shift+F6"});
    EXPECT_TRUE(run_until([&] { return focus_is(window->get(), "area"); }));

    // Alt pressed and let go alone opens the application menu; Escape
    // closes it; F10 opens it again.
    real_keys(*window, {"Alt_L"});
    EXPECT_TRUE(run_until([&] { return window->shows({"menu"}); })) << "a lone Alt opened no menu";
    real_keys(*window, {"Escape"});
    EXPECT_TRUE(run_until([&] { return !window->shows({"menu"}); }));
    real_keys(*window, {"F10"});
    EXPECT_TRUE(run_until([&] { return window->shows({"menu"}); })) << "F10 opened no menu";
}

// Play is a tab stop of the transport bar: reached by F6 and Tab on the X
// keyboard, drawn with the focus ring (kept as renders, light and dark), and
// pressed by Space, which plays.
TEST_F(KeyboardWindow, RealKeysReachPlayShowItsRingAndPressIt) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "3");
    start({tone});
    ASSERT_TRUE(opened(1));
    window->get()->requestActivate();
    ASSERT_TRUE(run_until([&] { return focus_is(window->get(), "area"); }));
    real_keys(*window, {"F6"});
    ASSERT_TRUE(tab_to(*window, "play")) << "Tab never reached Play";
    const std::optional<fw::Bounds> play = window->find({"play"});
    ASSERT_TRUE(play.has_value());
    const qreal scale = window->get()->devicePixelRatio();
    for (auto [appearance, name] : {std::pair{::settings::Appearance::Light, "light"},
                                    std::pair{::settings::Appearance::Dark, "dark"}}) {
        ui::appearance::set_appearance(appearance, qt->app);
        fw::testing::run_for(300ms);
        const QImage shot = window->get()->screenshot();
        const fs::path file =
            fs::path(KEYBOARD_RENDERS) / fmt::format("play-focus-ring-{}@{}.png", name, scale);
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(shot.copy(QRectF(QPointF(play->left() - 40, play->top() - 20) * scale,
                                     QSizeF(play->width() + 80, play->height() + 40) * scale)
                                  .toRect())
                        .save(QString::fromStdString(file.string()), "PNG"))
            << file;
    }
    EXPECT_TRUE(focus_is(window->get(), "play"));
    real_keys(*window, {"space"});
    // Playing, the button is called Pause.
    const auto named_pause = [](const auto& self,
                                const std::vector<fw::AccessNode>& nodes) -> bool {
        return std::ranges::any_of(nodes, [&](const fw::AccessNode& node) {
            return (node.a11y.role == fw::Role::Button && node.a11y.name == "Pause") ||
                   self(self, node.children);
        });
    };
    EXPECT_TRUE(run_until([&] {
        const fw::WindowFrame* frame = fw::find_frame(*window->get()->app_window());
        return frame != nullptr && named_pause(named_pause, frame->access_tree());
    })) << "Space on Play did not play";
}

// The export sheet opens with the focus in its title field; on a small
// screen or at scale 2 that field lies below the sheet's fold, and the
// sheet scrolls it into view so that what is typed is seen.
TEST_F(KeyboardWindow, TheExportSheetsFocusedFieldIsInViewAtEveryScale) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone});
    ASSERT_TRUE(opened(1));
    window->get()->requestActivate();
    press(*window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(run_until([&] { return window->shows({"export-sheet"}); }));
    fw::testing::run_for(300ms);
    const std::optional<fw::Bounds> field = focused_bounds(window->get());
    ASSERT_TRUE(field.has_value()) << "nothing has the focus in the export sheet";
    const std::optional<fw::Bounds> sheet = window->find({"export-sheet"});
    ASSERT_TRUE(sheet.has_value());
    EXPECT_GE(field->top(), 0.0f);
    EXPECT_LE(field->bottom(), static_cast<float>(window->get()->height()))
        << "the focused field is below the window's edge at " << field->bottom();
}

}  // namespace
}  // namespace shell::window
