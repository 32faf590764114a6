// The preferences in the program's main window as `vantro` builds it, on an
// X server of the test's own: what was saved is in effect from the start
// (the editor's switches, the menus' check marks, reduced motion), a change
// from the menus or the settings reaches every reader, and the new-file
// sheet's choice is kept in "preferences.json" for the next one.

#include <fstream>
#include <sstream>

#include "app/editor/commands/new_documents.hpp"
#include "app/preferences/persisted.hpp"
#include "app/preferences/preferences.hpp"
#include "app/preferences/recent_files.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "app/ui/chrome/card.hpp"
#include "framework/pack/motion.hpp"

namespace shell::window {
namespace {

using namespace testing;

// The check mark of the first menu item that dispatches `action`; none
// when no item does.
std::optional<bool> checked(const std::vector<fw::MenuItem>& items, std::string_view action) {
    for (const fw::MenuItem& item : items) {
        if (const auto* entry = std::get_if<fw::MenuAction>(&item.kind);
            entry != nullptr && entry->action->name() == action) {
            return entry->checked;
        }
        if (const auto* submenu = std::get_if<fw::Menu>(&item.kind)) {
            if (auto found = checked(submenu->items, action)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

class PreferencesWindow : public SilentMainWindow {
protected:
    fs::path preferences_file() const {
        return home.path() / "zz.zelm.sound" / std::string(::settings::PREFERENCES_FILE_NAME);
    }
    void save_preferences(const ::Preferences& preferences) {
        fs::create_directories(preferences_file().parent_path());
        std::ofstream(preferences_file()) << ::settings::file_text(preferences);
    }
    // The preferences as the file holds them once it holds what `holds`
    // asks for; the test fails when it never does.
    ::Preferences file_once(const std::function<bool(const ::Preferences&)>& holds) {
        std::optional<::Preferences> read;
        const bool seen = run_until([&] {
            std::ifstream file(preferences_file());
            std::stringstream text;
            text << file.rdbuf();
            auto parsed = ::settings::parse_preferences(text.str());
            if (parsed) {
                read = *parsed;
            }
            return read && holds(*read);
        });
        EXPECT_TRUE(seen) << "the preferences file never held the change";
        return read.value_or(::Preferences{});
    }
    std::optional<bool> menu_check(std::string_view action) {
        for (const fw::Menu& menu : qt->app.menus()) {
            if (auto found = checked(menu.items, action)) {
                return found;
            }
        }
        return std::nullopt;
    }
    template <class Action>
    void dispatch(Action action) {
        const auto* main = qt->app.try_global<MainWindow>();
        ASSERT_NE(main, nullptr);
        (void)main->handle.update(qt->app,
                                  [&](fw::Window& w, fw::App&) { fw::dispatch_action(w, action); });
        fw::testing::run_for(50ms);
    }
    fw::Duration card_entry() { return ui::chrome::card_entry(qt->app).duration; }
    // The settings window the program opens, once it has painted.
    fw::testing::RealWindow settings_window() {
        const auto* main = qt->app.try_global<MainWindow>();
        EXPECT_NE(main, nullptr);
        (void)main->handle.update(qt->app, [](fw::Window& w, fw::App&) {
            fw::dispatch_action(w, shell::OpenSettings{});
        });
        fw::qt::QtWindow* shown = nullptr;
        EXPECT_TRUE(run_until([&] {
            const auto* settings = qt->app.try_global<settings::SettingsWindow>();
            shown = settings != nullptr ? qt->platform.window(settings->window.id()) : nullptr;
            return shown != nullptr && shown->frames_presented() > 0;
        })) << "no settings window";
        return fw::testing::RealWindow(shown);
    }
    void open_tone() {
        const fs::path wav = work.path() / "tone.wav";
        make_tone(wav, "1");
        start({wav});
        ASSERT_TRUE(opened(1));
    }
};

// What the profile holds at start: no preferences file, the defaults
// saved, or every switch saved against its default.
enum class Profile : std::uint8_t { Fresh, Defaults, Flipped };

// Each switch shows in the editor, its menu item and the view (the
// spectrum's tools in the tool strip) from the start.
TEST_F(PreferencesWindow, SavedSwitchesAreInEffectFromTheStart) {
    for (const Profile profile : {Profile::Fresh, Profile::Defaults, Profile::Flipped}) {
        SCOPED_TRACE(static_cast<int>(profile));
        const bool flipped = profile == Profile::Flipped;
        ::Preferences saved;
        saved.snap = saved.snap != flipped;
        saved.ripple = saved.ripple != flipped;
        saved.spectrum = saved.spectrum != flipped;
        saved.loop_playback = saved.loop_playback != flipped;
        saved.metronome = saved.metronome != flipped;
        saved.shell.reduce_motion = flipped;
        if (profile == Profile::Fresh) {
            fs::remove(preferences_file());
        } else {
            save_preferences(saved);
        }
        open_tone();
        const auto& live = editor().edit_preferences;
        EXPECT_EQ(live.snap, saved.snap);
        EXPECT_EQ(live.ripple, saved.ripple);
        EXPECT_EQ(live.spectrum, saved.spectrum);
        EXPECT_EQ(menu_check("sound::ToggleSnap"), saved.snap);
        EXPECT_EQ(menu_check("sound::ToggleRipple"), saved.ripple);
        EXPECT_EQ(menu_check("sound::ToggleSpectrum"), saved.spectrum);
        EXPECT_EQ(menu_check("sound::ToggleLoop"), saved.loop_playback);
        EXPECT_EQ(menu_check("sound::ToggleMetronome"), saved.metronome);
        EXPECT_TRUE(run_until([&] { return window->shows({"spectral-box"}) == saved.spectrum; }));
        // Xvfb has no desktop setting that turns animations off.
        EXPECT_EQ(card_entry(), flipped ? fw::Duration(80ms) : fw::Duration(160ms));
        window.reset();
        qt.reset();
    }
}

TEST_F(PreferencesWindow, TheSpectrumCommandTurnsViewMenuAndFileTogether) {
    open_tone();
    for (const bool on : {true, false}) {
        dispatch(sound::ToggleSpectrum{});
        EXPECT_EQ(editor().edit_preferences.spectrum, on);
        EXPECT_EQ(menu_check("sound::ToggleSpectrum"), on);
        EXPECT_TRUE(run_until([&] { return window->shows({"spectral-box"}) == on; }));
        EXPECT_EQ(file_once([&](const ::Preferences& p) { return p.spectrum == on; }).spectrum, on);
    }
}

// The settings pages change the preferences by their road; the editor's
// gestures and the menus follow.
TEST_F(PreferencesWindow, ChangesFromTheSettingsReachTheEditorAndTheMenus) {
    open_tone();
    ::settings::change_app(qt->app, [](::Preferences& p) {
        p.snap = false;
        p.ripple = true;
    });
    fw::testing::run_for(50ms);
    EXPECT_FALSE(editor().edit_preferences.snap);
    EXPECT_TRUE(editor().edit_preferences.ripple);
    EXPECT_EQ(menu_check("sound::ToggleSnap"), false);
    EXPECT_EQ(menu_check("sound::ToggleRipple"), true);
}

// "Sample rate for new files" is the rate of a new file or session made
// without a rate of its own (the start screen's tasks and templates).
TEST_F(PreferencesWindow, NewDocumentsTakeTheStoredRate) {
    ::Preferences saved;
    saved.sample_rate = 44100;
    save_preferences(saved);
    start({});
    update_editor([](Editor& e, EditorContext& cx) {
        sound_app::editor::commands::create_file(e, cx, 0,
                                                 sound_app::editor::commands::FileChannels::Mono);
    });
    ASSERT_TRUE(opened(1));
    EXPECT_EQ(editor().active_document()->history.sample_rate(), 44100u);
    ::settings::change_app(qt->app, [](::Preferences& p) { p.sample_rate = 96000; });
    fw::testing::run_for(50ms);
    update_editor([](Editor& e, EditorContext& cx) {
        sound_app::editor::commands::create_session(e, cx, 0, 2);
    });
    ASSERT_TRUE(opened(2));
    EXPECT_EQ(editor().active_document()->history.sample_rate(), 96000u);
}

// The Appearance page's switch, clicked in the settings window, reaches the
// cards of the main window and the file.
TEST_F(PreferencesWindow, TheReduceMotionSwitchReachesTheCards) {
    open_tone();
    fw::testing::RealWindow settings = settings_window();
    ASSERT_TRUE(settings.click({"settings-Appearance"}));
    for (const bool on : {true, false}) {
        ASSERT_TRUE(settings.click({"reduce-motion"}));
        EXPECT_TRUE(run_until([&] { return fw::pack::reduced_motion(qt->app) == on; }));
        EXPECT_EQ(card_entry(), on ? fw::Duration(80ms) : fw::Duration(160ms));
        EXPECT_EQ(file_once([&](const ::Preferences& p) {
                      return p.shell.reduce_motion == on;
                  }).shell.reduce_motion,
                  on);
    }
}

TEST_F(PreferencesWindow, ReduceMotionShortensTheCardsAtOnce) {
    open_tone();
    EXPECT_EQ(card_entry(), fw::Duration(160ms));
    ::settings::change_shell(qt->app,
                             [](::settings::ShellPreferences& s) { s.reduce_motion = true; });
    EXPECT_EQ(card_entry(), fw::Duration(80ms));
    ::settings::change_shell(qt->app,
                             [](::settings::ShellPreferences& s) { s.reduce_motion = false; });
    EXPECT_EQ(card_entry(), fw::Duration(160ms));
}

// "When the app starts": the last document opens at a start given no
// files, passing over a recent entry that is gone; the start screen
// otherwise.
TEST_F(PreferencesWindow, TheLaunchChoiceOpensTheLastDocumentOrNothing) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    for (const auto launch :
         {::settings::OnLaunch::LastDocument, ::settings::OnLaunch::StartScreen}) {
        SCOPED_TRACE(static_cast<int>(launch));
        ::Preferences saved;
        saved.shell.on_launch = launch;
        save_preferences(saved);
        ::settings::recent::RecentFiles recent{{work.path() / "gone.wav", tone}};
        ASSERT_TRUE(recent.save(preferences_file().parent_path()));
        start({});
        if (launch == ::settings::OnLaunch::LastDocument) {
            ASSERT_TRUE(opened(1));
            const auto& path = editor().active_document()->path;
            ASSERT_TRUE(path);
            EXPECT_TRUE(fs::equivalent(*path, tone)) << *path;
        } else {
            fw::testing::run_for(300ms);
            EXPECT_TRUE(editor().documents.empty());
            EXPECT_TRUE(window->shows({"start-screen"}));
        }
        window.reset();
        qt.reset();
    }
}

// "Recent documents" says how many the start screen lists: a smaller
// choice in the settings takes effect on the screen at once, and a start
// keeps to it although the file still names more.
TEST_F(PreferencesWindow, TheRecentLimitChosenInTheSettingsListsThatManyAtOnce) {
    ::settings::recent::RecentFiles recent;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        make_tone(work.path() / name, "1");
        recent.paths.push_back(work.path() / name);
    }
    save_preferences(::Preferences{});
    ASSERT_TRUE(recent.save(preferences_file().parent_path()));
    start({});
    ASSERT_TRUE(run_until([&] { return window->shows({fw::ElementId("recent", 2)}); }));
    fw::testing::RealWindow settings = settings_window();
    ASSERT_TRUE(settings.click({"recent-limit"}));
    ASSERT_TRUE(settings.click({"menu", fw::ElementId("menu-item", 0)}));  // Don't keep
    EXPECT_TRUE(run_until([&] { return window->shows({"recent-empty"}); }));
    EXPECT_FALSE(window->shows({fw::ElementId("recent", 0)}));
    EXPECT_TRUE(
        ::settings::recent::RecentFiles::load(preferences_file().parent_path()).paths.empty());
    EXPECT_EQ(file_once([](const ::Preferences& p) {
                  return p.shell.recent_limit == 0;
              }).shell.recent_limit,
              0u);

    window.reset();
    qt.reset();
    ::Preferences two;
    two.shell.recent_limit = 2;
    save_preferences(two);
    ASSERT_TRUE(recent.save(preferences_file().parent_path()));
    start({});
    ASSERT_TRUE(run_until([&] { return window->shows({fw::ElementId("recent", 1)}); }));
    fw::testing::run_for(300ms);
    EXPECT_FALSE(window->shows({fw::ElementId("recent", 2)}));
    EXPECT_EQ(editor().recent_files.paths.size(), 2u);
}

// "Show tour" in the settings shows the welcome in the main window, over an
// open document too.
TEST_F(PreferencesWindow, ShowTourBringsTheWelcomeOverAnOpenDocument) {
    ::Preferences welcomed;
    welcomed.shell.welcomed = true;
    save_preferences(welcomed);
    open_tone();
    EXPECT_FALSE(window->shows({"welcome"}));
    fw::testing::RealWindow settings = settings_window();
    ASSERT_TRUE(settings.click({"replay-tour"}));
    EXPECT_TRUE(run_until([&] { return window->shows({"welcome"}); }));
    EXPECT_EQ(editor().documents.size(), 1u);
}

TEST_F(PreferencesWindow, TheNewFileSheetKeepsItsChoiceForTheNextOne) {
    start({});
    window->press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(run_until([&] { return window->shows({"new-file-sheet"}); }));
    ASSERT_TRUE(window->click({"new-rate", 1}));      // 44.1 kHz
    ASSERT_TRUE(window->click({"new-channels", 0}));  // Mono
    ASSERT_TRUE(window->click({"sheet-ok"}));
    ASSERT_TRUE(opened(1));
    const OpenDocument& made = *editor().active_document();
    EXPECT_EQ(made.display_name, "Untitled");
    EXPECT_EQ(made.history.sample_rate(), 44100u);
    EXPECT_EQ(made.history.audio_file()->audio->channel_count(), 1u);
    const ::Preferences stored =
        file_once([](const ::Preferences& p) { return p.sample_rate == 44100 && !p.stereo; });
    EXPECT_EQ(stored.sample_rate, 44100u);
    EXPECT_FALSE(stored.stereo);
    EXPECT_EQ(::settings::app_part(qt->app).sample_rate, 44100u);
    // The next sheet starts from that choice: Create alone makes the same.
    window->press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(run_until([&] { return window->shows({"new-file-sheet"}); }));
    ASSERT_TRUE(window->click({"sheet-ok"}));
    ASSERT_TRUE(opened(2));
    const OpenDocument& next = *editor().active_document();
    EXPECT_EQ(next.history.sample_rate(), 44100u);
    EXPECT_EQ(next.history.audio_file()->audio->channel_count(), 1u);
}

}  // namespace
}  // namespace shell::window
