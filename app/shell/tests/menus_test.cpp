// The application menus as a golden tree (every menu, item, action, check
// mark and the shortcut the key bindings give it; every item is enabled:
// the menus carry no enabled rule, each command decides when it runs), and
// how the check marks, AI Connect and the language change it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/actions/actions.hpp"
#include "app/actions/key_bindings.hpp"
#include "app/i18n/language.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/menus.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "framework/testing/test_app.hpp"
#include "sound/dsp/effects/interface_text.hpp"

namespace shell::menus {
namespace {

// The first binding of an action, as its key caps read ("Ctrl+Z").
std::string shortcut_of(const fw::Action& action) {
    // Built once, on the first call, with the shell's bindings ahead of the editor's. The search
    // below stops at its first match, so an action bound in both lists shows the shell's keys.
    static const std::vector<fw::KeyBinding> BINDINGS = [] {
        std::vector<fw::KeyBinding> all = shell_bindings();
        for (fw::KeyBinding& binding : editor_bindings()) {
            all.push_back(std::move(binding));
        }
        return all;
    }();
    for (const fw::KeyBinding& binding : BINDINGS) {
        if (binding.action->equals(action)) {
            return ui::components::kbd::format_keystroke(binding.keystroke.text());
        }
    }
    return "";
}

// Adds the value of the two payload actions this dump tells apart, so that items sharing one
// action name stay distinct: the Dark item reads "shell::SetAppearance(2)". The cast gives null
// for another action type, and the name then stands alone.
std::string payload_of(const fw::Action& action) {
    if (const auto* effect = dynamic_cast<const sound::OpenEffect*>(&action)) {
        return "(" + std::to_string(effect->value) + ")";
    }
    if (const auto* appearance = dynamic_cast<const shell::SetAppearance*>(&action)) {
        return "(" + std::to_string(appearance->value) + ")";
    }
    return "";
}

// One line per item: indentation by depth, then the label, the action, a
// check mark and the shortcut.
void dump(const std::vector<fw::MenuItem>& items, int depth, std::ostringstream& out) {
    for (const fw::MenuItem& item : items) {
        // Two spaces per level: a menu's own items are at depth 1, and a submenu's items at depth
        // 2 get four spaces, as in "    Dark".
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
        if (std::holds_alternative<fw::MenuSeparator>(item.kind)) {
            out << "---\n";
        } else if (const auto* submenu = std::get_if<fw::Menu>(&item.kind)) {
            out << submenu->name << " >\n";
            dump(submenu->items, depth + 1, out);
        } else if (const auto* action = std::get_if<fw::MenuAction>(&item.kind)) {
            out << action->label << " | " << action->action->name() << payload_of(*action->action);
            if (action->checked) {
                out << " | checked";
            }
            // An action without a binding gets no trailing " | ", so its line ends right after the
            // label, the action and a possible check mark.
            if (std::string keys = shortcut_of(*action->action); !keys.empty()) {
                out << " | " << keys;
            }
            out << "\n";
        } else {
            out << "system menu\n";
        }
    }
}

// Starts the recursion: menu names stand unindented, which lets a test tell a menu from an item of
// the same name. Each line ends in a newline, the last one too, so the golden file needs a final
// newline as well.
std::string dump(const std::vector<fw::Menu>& menus) {
    std::ostringstream out;
    for (const fw::Menu& menu : menus) {
        out << menu.name << "\n";
        dump(menu.items, 1, out);
    }
    return out.str();
}

// A file that can't be opened gives an empty text, so the comparison with a filled tree fails
// instead of passing unnoticed.
std::string golden() {
    std::ifstream file(MENU_BAR_GOLDEN);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

MenuInputs defaults() {
    return {.app_name = "Vantro", .preferences = {}, .appearance = {}, .ai_connect_on = {}};
}

class MenusTest : public ::testing::Test {
protected:
    // The language and the effect translator are shared by the whole process. Both are set before
    // each test and put back after it, so a test that switches to German leaves nothing behind for
    // the next.
    void SetUp() override {
        i18n::language::store(0);
        dsp::set_translate(ui::texts::translate_effect_text);
    }
    void TearDown() override {
        i18n::language::store(0);
        dsp::set_translate(nullptr);
    }
};

TEST_F(MenusTest, TheMenusWithTheirDefaultsAreTheGoldenTree) {
    MenuInputs inputs = defaults();
    // False means a session that is off, so its submenu is part of the golden tree; the empty
    // default would leave the submenu out.
    inputs.ai_connect_on = false;
    const std::string tree = dump(menu_bar(inputs));
    EXPECT_EQ(tree, golden()) << tree;
}

TEST_F(MenusTest, CheckMarksFollowThePreferencesAndTheAppearance) {
    MenuInputs inputs = defaults();
    inputs.preferences.snap = false;
    inputs.preferences.ripple = true;
    inputs.preferences.loop_playback = true;
    inputs.preferences.metronome = true;
    inputs.preferences.spectrum = true;
    inputs.preferences.shell.mode = settings::Mode::Advanced;
    inputs.appearance = settings::Appearance::Dark;
    const std::string tree = dump(menu_bar(inputs));
    // The newline at the end of each text is part of the check: "  Snap | sound::ToggleSnap\n" is
    // found only when neither a check mark nor a shortcut follows the action. The System line
    // shows in the same way that Dark alone took the mark from it.
    for (const char* line :
         {"  Snap | sound::ToggleSnap\n", "  Close gaps | sound::ToggleRipple | checked\n",
          "  Loop | sound::ToggleLoop | checked | L\n",
          "  Click track | sound::ToggleMetronome | checked\n",
          "  Spectrum | sound::ToggleSpectrum | checked | Shift+D\n",
          "  Advanced mode | sound::ToggleMode | checked\n",
          "    System | shell::SetAppearance(0)\n",
          "    Dark | shell::SetAppearance(2) | checked\n"}) {
        EXPECT_NE(tree.find(line), std::string::npos) << line << tree;
    }
}

TEST_F(MenusTest, TheAiConnectSubmenuIsThereOnlyWhenTheSessionIsAndSaysWhatATurnWouldDo) {
    const auto view_of = [](std::optional<bool> ai_on) {
        MenuInputs inputs = defaults();
        inputs.ai_connect_on = ai_on;
        return menu_bar(inputs).at(5);
    };
    EXPECT_EQ(view_of(std::nullopt).items.size(), 13u);
    const fw::Menu off = view_of(false);
    // The 13 usual items, then a separator at index 13 and the submenu at index 14. The test stops
    // here on another count, because the lines below index into the list.
    ASSERT_EQ(off.items.size(), 15u);
    EXPECT_TRUE(std::holds_alternative<fw::MenuSeparator>(off.items[13].kind));
    const auto first_label = [](const fw::Menu& view) {
        const auto& submenu = std::get<fw::Menu>(view.items.back().kind);
        return std::get<fw::MenuAction>(submenu.items.front().kind).label;
    };
    EXPECT_EQ(first_label(off), "Turn On for This Session");
    EXPECT_EQ(first_label(view_of(true)), "Turn Off AI Connect");
}

TEST_F(MenusTest, AnotherLanguageChangesEveryLabelEffectsAndGroupsToo) {
    i18n::language::store(1);  // German
    const std::string tree = dump(menu_bar(defaults()));
    for (const char* line : {"Datei\n", "  Neue Audiodatei… | sound::NewFile | Ctrl+N\n",
                             "  Lautstärke >\n", "  Bereinigen >\n"}) {
        EXPECT_NE(tree.find(line), std::string::npos) << line << tree;
    }
    // The effect names come from the catalogue's translated texts.
    const fw::Menu effects = menu_bar(defaults()).at(2);
    // Refers into `effects`, a copy taken out of the temporary menu list, so the reference stays
    // valid for the check below.
    const auto& clean_up = std::get<fw::Menu>(effects.items[4].kind);
    EXPECT_EQ(std::get<fw::MenuAction>(clean_up.items.front().kind).label,
              ui::texts::translate_effect_text("Reduce noise"));
    // A menu name fills a whole line, and the newline in front keeps an indented item from
    // matching. The first menu has no line before it, hence the separate look at the start of the
    // tree.
    EXPECT_EQ(tree.find("\nEdit\n"), std::string::npos);
    EXPECT_TRUE(tree.starts_with("Datei\n"));
}

TEST_F(MenusTest, EveryLanguageKeepsTheEnglishPlaceholdersAndGivesEveryText) {
    const std::vector<NamedMenuText> english = named_texts(i18n::Language::English);
    std::vector<ui::texts::NamedText> english_texts;
    for (const NamedMenuText& t : english) {
        english_texts.push_back({t.field, t.text});
    }
    // Starts at 1 because 0 is English, the reference the other languages are compared with.
    for (std::uint8_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        std::vector<ui::texts::NamedText> other;
        for (const NamedMenuText& t : named_texts(static_cast<i18n::Language>(l))) {
            EXPECT_FALSE(t.text.empty()) << t.field;
            other.push_back({t.field, t.text});
        }
        EXPECT_TRUE(ui::texts::placeholder_faults("menus", english_texts, other).empty());
    }
}

TEST_F(MenusTest, BuildingInstallsTheMenusAndReplacesTheOnesBefore) {
    services::set_app(services::APP_INFO);
    fw::testing::TestApp app;
    // A menu that must disappear: if building appended to the list, there would be eight menus and
    // "Old" would come first.
    app.set_menus({fw::Menu{"Old", {}}});
    settings::Appearance light = settings::Appearance::Light;
    app.set_global(light);
    build_menu_bar(app);
    ASSERT_EQ(app.menus().size(), 7u);
    EXPECT_EQ(app.menus().front().name, "File");
    const std::string tree = dump(app.menus());
    EXPECT_NE(tree.find("  Quit Vantro | shell::Quit | Ctrl+Q\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("    Light | shell::SetAppearance(1) | checked\n"), std::string::npos);
    // No preferences installed: their defaults (Snap on, the rest off).
    EXPECT_NE(tree.find("  Snap | sound::ToggleSnap | checked\n"), std::string::npos);
    // Without the hook global there is no session to ask, so the submenu is missing altogether
    // rather than shown as off.
    EXPECT_EQ(tree.find("AI Connect"), std::string::npos);
    // With the session's hook the state is asked at each build.
    bool on = false;
    // The hook holds `on` by reference, so changing the variable changes its answer without
    // installing it again; the menus show the new answer after the next build.
    app.set_global(AiConnectHook{[&on](fw::App&) { return on; }});
    build_menu_bar(app);
    EXPECT_NE(dump(app.menus()).find("Turn On for This Session"), std::string::npos);
    on = true;
    build_menu_bar(app);
    EXPECT_NE(dump(app.menus()).find("Turn Off AI Connect"), std::string::npos);
}

}  // namespace
}  // namespace shell::menus
