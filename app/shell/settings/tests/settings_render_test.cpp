// Every page of the settings window and the About dialog drawn by the Qt
// back end, offscreen, light and dark at scale 1 and 2, kept under
// build/.../renders/shell_settings/ for people to look at; a few pixels of
// each render are checked.
#include <gtest/gtest.h>

#include <string>

#include "app/i18n/language.hpp"
#include "app/shell/settings/about.hpp"
#include "app/shell/settings/tests/fixture.hpp"
#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"
#include "framework/pack/theme.hpp"

namespace shell::settings::testing {
namespace {

using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// The shared settings fixture with a Renders of its own. Each test opens one window and shoots it
// again in every variant, so the state set up before the window opens is seen in all of its
// pictures.
class SettingsRenders : public SettingsTest {
protected:
    void SetUp() override {
        // Runs ahead of the base SetUp, so whatever that one builds already meets the Qt services
        // on the harness.
        Renders::use_qt_services(harness);
        SettingsTest::SetUp();
        ui::chrome::logo::install_source(app(), std::string(services::APP_INFO.logo_svg));
    }

    // Draws the window in every variant and checks the page list, the
    // title and that no text runs past the page's column.
    void shoot_page(ViewWindow& window, std::string_view state) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            // The shot is taken before the colours and bounds below are read. They are compared
            // with this variant's picture, and a colour read earlier would belong to the variant
            // drawn before it.
            const Shot shot = renders.shoot(harness, window, "settings", state, variant);
            const fw::Hsla sidebar = fw::pack::theme_color(app(), "sidebar.background");
            const fw::Bounds list = window.find("settings-pages").bounds();
            // A point four in from the list's lower left corner, where the bare sidebar colour has
            // to show. A list from x 0 down to y 860 is sampled at (4, 856).
            EXPECT_TRUE(shot.shows({list.left() + 4, list.bottom() - 4}, sidebar));
            const fw::Bounds title = window.find("settings-title").bounds();
            // The title is judged by how much of it differs from the background, not by its shape,
            // so one limit serves every language and both themes.
            EXPECT_GT(shot.ink(title, fw::pack::theme_color(app(), "background")), 20);
            const fw::Bounds page = window.find("settings-page").bounds();
            for (const fw::testing::ElementRef& text : window.find_all({"settings-page", "text"})) {
                // Half a unit is left for rounding: with the page ending at 760, a text ending at
                // 760.5 passes and one at 760.6 fails. EXPECT lets the loop go on, so one run
                // names each text that is too wide.
                EXPECT_LE(text.bounds().right(), page.right() + 0.5F) << text.text();
            }
        }
    }

    Renders renders{"shell_settings"};
};

::ml::Model offered(std::string id, std::uint64_t size, std::string project) {
    ::ml::Model made{.id = id, .name = id, .version = "1"};
    made.project = std::move(project);
    made.weights_licence = "MIT";
    // 64 hex digits is the length of a SHA-256 sum. The size is only a number in the entry; no
    // file is written here.
    made.file = {{.name = "model.bin", .size = size, .sha256 = std::string(64, 'a')}};
    return made;
}

// The three models are put in three different states, one untouched, one with a partial file and
// one downloading, so a single picture of the Models page shows them side by side.
TEST_F(SettingsRenders, EveryPage) {
    install_ai();
    ai->now = {.on = true, .allowed_for_session = true, .clients = {"Claude"}, .notice = "Copied"};
    model_list.model = {
        offered("speech-base", 148'000'000, "https://github.com/ggml-org/whisper.cpp"),
        offered("speech-small", 488'000'000, "https://github.com/ggml-org/whisper.cpp"),
        offered("speech-best", 1'620'000'000, "https://huggingface.co/openai/whisper")};
    offer_models({"speech-base", "speech-small", "speech-best"});
    // The division gives 488, a millionth of the size the list states, so the file counts as begun
    // and not as complete.
    write_model_file(model_list.model[1], 488'000'000 / 1'000'000);  // a partial file
    // Progress is kept by model id as a fraction, here 41.6 percent. Writing it directly shows a
    // running download without a server.
    ml::models::Models::global(app()).downloads["speech-best"] = 0.416F;
    has_recent = true;
    ViewWindow window = open_settings({760, 860});
    for (std::string_view page :
         {"General", "Appearance", "Audio", "Editing", "AiConnect", "Models", "About"}) {
        // The names are parts of element ids and not the titles on screen, so the same click works
        // in any language.
        click(window, "settings-" + std::string(page));
        shoot_page(window, page);
        ui::testing::renders::in_every_language(harness, window, renders, "settings",
                                                std::string(page));
    }
}

TEST_F(SettingsRenders, NarrowAndGerman) {
    ::settings::change_shell(app(), [](::settings::ShellPreferences& s) { s.language = 1; });
    install_ai();
    ViewWindow window = open_settings({600, 540});
    // No click comes before this shot, so it takes the page the window opens on.
    shoot_page(window, "narrow-german");
    // The pages whose choices come from the shell's and the editor's texts,
    // and those with the longest of the settings' own sentences.
    for (std::string_view page : {"Appearance", "Audio", "AiConnect", "About"}) {
        click(window, "settings-" + std::string(page));
        shoot_page(window, "narrow-german-" + std::string(page));
    }
}

// The page list in every language: each page's title whole, on one line or
// wrapped onto two, never cut.
TEST_F(SettingsRenders, EveryLanguagesPageList) {
    install_ai();
    model_list.model = {
        offered("speech-base", 148'000'000, "https://github.com/ggml-org/whisper.cpp")};
    offer_models({"speech-base"});
    ViewWindow window = open_settings({760, 860});
    // One window stays open through all the languages, so each change has to reach a window
    // already drawn. Language 0 is put back after the loop.
    for (std::uint8_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        ::settings::change_shell(app(), [l](::settings::ShellPreferences& s) { s.language = l; });
        const std::string code(i18n::language_code(static_cast<i18n::Language>(l)));
        SCOPED_TRACE(code);
        shoot_page(window, "pages-" + code);
        for (std::string_view page :
             {"General", "Appearance", "Audio", "Editing", "AiConnect", "Models", "About"}) {
            EXPECT_TRUE(
                ui::testing::renders::texts_inside(window, {"settings-" + std::string(page)}))
                << page;
        }
    }
    ::settings::change_shell(app(), [](::settings::ShellPreferences& s) { s.language = 0; });
}

TEST_F(SettingsRenders, AboutDialog) {
    ViewWindow window = harness.open({520, 360}, [](fw::Window&, fw::App& a) {
        return fw::div().size_full().bg(fw::pack::theme_color(a, "background"));
    });
    // Opened once, ahead of the loop, over a window that holds nothing but the background; the
    // same dialog is then redrawn in each variant.
    settings::open_about_dialog(window.window(), app());
    for (const ui::testing::renders::RenderVariant& variant :
         ui::testing::renders::RENDER_VARIANTS) {
        SCOPED_TRACE(variant.name());
        const Shot shot = renders.shoot(harness, window, "about-dialog", "open", variant);
        const fw::Bounds logo = window.find({"about-dialog", "about-logo"}).bounds();
        // Bounds are in layout units and not in device pixels, so the width is 64 at scale 2 as
        // well as at scale 1.
        EXPECT_EQ(logo.size.width, 64);
        EXPECT_GT(shot.ink(window.find({"about-dialog", "about-name"}).bounds(),
                           fw::pack::theme_color(app(), "background")),
                  20);
    }
}

}  // namespace
}  // namespace shell::settings::testing
