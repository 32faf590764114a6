// The preferences in the program's main window as `vantro` builds it, on an
// X server of the test's own: what was saved is in effect from the start
// (the editor's switches, the menus' check marks, reduced motion), a change
// from the menus or the settings reaches every reader, and the new-file
// sheet's choice is kept in "preferences.json" for the next one.

#include <fstream>
#include <sstream>

#include "app/preferences/persisted.hpp"
#include "app/preferences/preferences.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "app/ui/chrome/card.hpp"

namespace shell::window {
namespace {

using namespace testing;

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
    template <class Action>
    void dispatch(Action action) {
        const auto* main = qt->app.try_global<MainWindow>();
        ASSERT_NE(main, nullptr);
        (void)main->handle.update(qt->app,
                                  [&](fw::Window& w, fw::App&) { fw::dispatch_action(w, action); });
        fw::testing::run_for(50ms);
    }
    fw::Duration card_entry() { return ui::chrome::card_entry(qt->app).duration; }
    void open_tone() {
        const fs::path wav = work.path() / "tone.wav";
        make_tone(wav, "1");
        start({wav});
        ASSERT_TRUE(opened(1));
    }
};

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

}  // namespace
}  // namespace shell::window
