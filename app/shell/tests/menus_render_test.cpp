// The application menus as the title bar's menu strip shows them, every
// menu and submenu open in turn, in every language: no label cut, with
// "…" or otherwise, and no shortcut running out of its row. The renders of
// the longest languages are kept under build/.../renders/app_shell_menus/.
#include <gtest/gtest.h>

#include <string>

#include "app/i18n/language.hpp"
#include "app/shell/menus.hpp"
#include "app/ui/chrome/title_bar/menu_strip.hpp"
#include "app/ui/chrome/title_bar/title_bar.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"
#include "framework/pack/popup_menu.hpp"
#include "sound/dsp/effects/interface_text.hpp"

namespace shell::menus {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;
using ui::testing::renders::Renders;

class MenuRenders : public ::testing::Test {
protected:
    void SetUp() override {
        Renders::use_qt_services(harness);
        dsp::set_translate(ui::texts::translate_effect_text);
    }
    void TearDown() override {
        i18n::language::store(0);
        dsp::set_translate(nullptr);
    }

    // What is open now: every text fits, and no label is cut with "…".
    void expect_whole(ViewWindow& window, const std::string& open) {
        SCOPED_TRACE(open);
        for (const fw::testing::UnfitText& unfit : window.texts_not_fitting()) {
            ADD_FAILURE() << describe(unfit);
        }
        for (std::size_t row = 0; row < 40; ++row) {
            for (const auto& item : window.find_all({fw::ElementId("menu-item", row)})) {
                for (const std::string& line : item.lines()) {
                    EXPECT_TRUE(!line.ends_with("…") || item.text().find(line) != std::string::npos)
                        << line << " of " << item.text();
                }
            }
        }
    }

    void shoot(ViewWindow& window, const std::string& state, i18n::Language language) {
        if (!ui::testing::renders::is_long_language(language)) {
            return;
        }
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::LANGUAGE_VARIANTS) {
            renders.shoot(harness, window, "menu",
                          state + "-" + std::string(i18n::language_code(language)), variant);
        }
        harness.set_theme(ui::testing::Theme::Light);
        window.set_scale_factor(1);
        window.draw();
    }

    ViewHarness harness;
    Renders renders{"app_shell_menus"};
};

// The compact strip, as the main window has it: one button whose menu
// lists the seven, each opening its own, and their submenus (the effect
// groups, the appearance, AI Connect).
TEST_F(MenuRenders, EveryMenuInEveryLanguage) {
    ViewWindow window = harness.open({1200, 800}, [](fw::Window&, fw::App& a) {
        return fw::div()
            .size_full()
            .flex_col()
            .bg(ui::palette::current(a).background)
            .child(ui::chrome::TitleBar{.menu = ui::chrome::MenuMode::Compact});
    });
    std::size_t opened = 0;
    for (std::uint8_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        i18n::language::store(l);
        harness.app().set_menus(menu_bar(
            {.app_name = "Vantro", .preferences = {}, .appearance = {}, .ai_connect_on = false}));
        window.draw();
        window.click(window.find({"app-menu"}).point(0.5f, 0.5f));
        const std::vector<fw::Menu> menus = harness.app().menus();
        for (std::size_t menu = 0; menu < menus.size(); ++menu) {
            window.hover(window.find({"menu", fw::ElementId("menu-item", menu)}).point(0.5f, 0.5f));
            const std::string name = std::to_string(menu);
            expect_whole(window, menus[menu].name);
            shoot(window, name, language);
            ++opened;
            const std::vector<fw::pack::MenuItem> rows =
                fw::pack::collapse_separators(ui::chrome::popup_items(menus[menu].items));
            for (std::size_t row = 0; row < rows.size(); ++row) {
                if (rows[row].kind != fw::pack::MenuItem::Kind::Submenu) {
                    continue;
                }
                window.hover(window.find_all({"submenu", fw::ElementId("menu-item", row)})
                                 .front()
                                 .point(0.5f, 0.5f));
                expect_whole(window, menus[menu].name + " > " + rows[row].label);
                shoot(window, name + "-" + std::to_string(row), language);
                ++opened;
            }
        }
        window.click(window.find({"app-menu"}).point(0.5f, 0.5f));  // closes it
    }
    // The seven menus and the submenus of Effects, View and AI Connect.
    EXPECT_GE(opened, 7u * i18n::LANGUAGE_COUNT * 2);
}

}  // namespace
}  // namespace shell::menus
