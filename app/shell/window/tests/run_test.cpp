// The start-up preferences as the run sequence installs them, and the quit
// sequence: the editor asks about unsaved documents before the app quits.

#include <gtest/gtest.h>

#include "app/preferences/persisted.hpp"
#include "app/shell/window/run.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "framework/pack/theme.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace shell::window {
namespace {

using testing::WindowFixture;

// Installing must reach four places at once: the current language, the theme, the mode and the
// stored preferences, which have to read back equal to what was passed in.
TEST(InstallPreferences, LanguageModeAndAppearanceFollowTheStoredChoices) {
    struct Case {
        std::uint8_t language;
        i18n::Language want_language;
        settings::Appearance appearance;
        bool dark;
        ::settings::Mode mode;
        // None where the system chooses.
        const char* reverb_title;
    };
    // The test's environment has no preferred language of the seven.
    const Case cases[] = {
        {::settings::FOLLOW_SYSTEM, i18n::system_language(), settings::Appearance::Dark, true,
         ::settings::Mode::Advanced, nullptr},
        {1, i18n::Language::German, settings::Appearance::Light, false, ::settings::Mode::Simple,
         "Raumklang"},
        {9, i18n::Language::Romanian, settings::Appearance::Dark, true, ::settings::Mode::Simple,
         "Sunet de cameră"},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(static_cast<int>(c.language));
        WindowFixture w;
        Preferences preferences;
        preferences.shell.language = c.language;
        preferences.shell.appearance = c.appearance;
        preferences.shell.mode = c.mode;
        install_preferences(w.fx.app, preferences);
        EXPECT_EQ(i18n::language::current(), c.want_language);
        EXPECT_EQ(fw::pack::Theme::of(w.fx.app).is_dark(), c.dark);
        EXPECT_EQ(ui::appearance::current_mode(w.fx.app), c.mode);
        EXPECT_EQ(::settings::app_part(w.fx.app), preferences);
        // The row that follows the system has no fixed title to expect, so only the rows with a
        // chosen language check the effect's text.
        if (c.reverb_title != nullptr) {
            EXPECT_EQ(dsp::EffectKind(dsp::EffectKind::Reverb).title()(), c.reverb_title);
        }
    }
    // The language and the translate hook are set without an app, so they outlive the fixtures.
    // Without this reset, later tests in the same process would start in Romanian.
    i18n::language::store(0);
    dsp::set_translate(nullptr);
}

// A language picked in the settings reaches the effect texts at once, in
// both directions.
TEST(InstallPreferences, TheEffectTextsFollowALanguageChange) {
    WindowFixture w;
    Preferences preferences;
    preferences.shell.language = 1;
    install_preferences(w.fx.app, preferences);
    // Made once, while German is installed, and used through every change below, so its texts must
    // be looked up at each call and not kept from its creation.
    const dsp::EffectKind echo(dsp::EffectKind::Echo);
    // This goes through the settings change and not a second install, so the change alone has to
    // update the effect texts.
    const auto change_to = [&](std::uint8_t language) {
        ::settings::change_shell(w.fx.app, [language](::settings::ShellPreferences& shell) {
            shell.language = language;
        });
    };
    change_to(2);
    EXPECT_EQ(echo.title()(), "Écho");
    EXPECT_EQ(echo.param_specs()[3].label(), "Rebondir de gauche à droite");
    change_to(0);
    EXPECT_EQ(echo.title()(), "Echo");
    EXPECT_EQ(echo.param_specs()[3].label(), "Bounce left and right");
    change_to(1);
    EXPECT_EQ(echo.param_specs()[3].display(1), "An");
    i18n::language::store(0);
    dsp::set_translate(nullptr);
}

// No MainWindow global is set here, so there is no window in which to ask and quitting does not
// wait.
TEST(Quit, WithoutAMainWindowTheAppQuitsAtOnce) {
    WindowFixture w;
    quit(w.fx.app);
    w.fx.app.run_until_parked();
    EXPECT_TRUE(w.fx.app.has_quit());
}

TEST(Quit, UnsavedWorkIsAskedAboutFirstAndCancelKeepsTheApp) {
    WindowFixture w;
    auto window = w.open();
    // Unlike the test above, both the window and the editor are registered as globals before quit
    // is called.
    w.fx.app.set_global(MainWindow{window.handle()});
    w.fx.app.set_global(sound_app::editor::EditorGlobal{w.fx.editor->downgrade()});
    w.open_document();
    w.edit("Cut");
    w.fx.log->clear();

    quit(w.fx.app);
    w.fx.app.run_until_parked();
    // The answer below needs a waiting question, so the test stops here if none was asked.
    ASSERT_EQ(w.fx.prompter->pending.size(), 1u);
    EXPECT_FALSE(w.fx.app.has_quit());
    w.fx.prompter->answer(2);  // Cancel
    w.fx.app.run_until_parked();
    EXPECT_FALSE(w.fx.app.has_quit());

    // The second quit must ask afresh, which shows that a cancelled quit leaves nothing behind
    // that blocks the next one.
    quit(w.fx.app);
    w.fx.app.run_until_parked();
    w.fx.prompter->answer(1);  // Don't save
    w.fx.app.run_until_parked();
    EXPECT_TRUE(w.fx.app.has_quit());
}

}  // namespace
}  // namespace shell::window
