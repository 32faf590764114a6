// Key events as the X server reports them (evdev keycode + 8 and the core
// modifier mask), sent through Qt's own QKeyEvent, translated on US and
// German layouts.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>
#include <string>

#include "framework/qt/gui_app.hpp"
#include "framework/qt/key_translator.hpp"

namespace fw::qt {
namespace {

// Evdev codes of the keys the table presses, plus 8 as X numbers them.
constexpr std::uint32_t KEY_Q = 16 + 8, KEY_E = 18 + 8, KEY_Y = 21 + 8, KEY_Z = 44 + 8,
                        KEY_2 = 3 + 8, KEY_7 = 8 + 8, KEY_EQUAL = 13 + 8, KEY_MINUS = 12 + 8,
                        KEY_GRAVE = 41 + 8, KEY_BRACKET_RIGHT = 27 + 8, KEY_SPACE = 57 + 8,
                        KEY_LEFT = 105 + 8, KEY_F5 = 63 + 8, KEY_SHIFT = 42 + 8,
                        KEY_SEMICOLON = 39 + 8, KEY_ENTER = 28 + 8;

using namespace x11_mask;

struct Case {
    const char* layout;
    std::uint32_t keycode;
    std::uint32_t mask;
    std::string key;
    std::optional<std::string> key_char;
    Modifiers mods;
};

Modifiers with(bool control, bool alt, bool shift, bool alt_graph) {
    Modifiers m;
    m.control = control;
    m.alt = alt;
    m.shift = shift;
    m.alt_graph = alt_graph;
    return m;
}

const Modifiers NONE;
const Modifiers CTRL = with(true, false, false, false);
const Modifiers SHIFT_ONLY = with(false, false, true, false);
const Modifiers ALTGR = with(false, false, false, true);
const Modifiers CTRL_SHIFT = with(true, false, true, false);
const Modifiers ALT_ONLY = with(false, true, false, false);

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.layout << " keycode " << c.keycode << " mask " << c.mask;
}

class KeyTranslationTest : public ::testing::TestWithParam<Case> {};

// The keystroke a synthetic QKeyEvent carrying X's keycode and mask gives.
std::optional<Keystroke> press(KeyTranslator& keys, std::uint32_t keycode, std::uint32_t mask) {
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, keycode, 0, mask);
    return keys.press(event.nativeScanCode(), event.nativeModifiers());
}

TEST_P(KeyTranslationTest, GivesUnshiftedKeyAndProducedCharacter) {
    ensure_gui_app();
    const Case& c = GetParam();
    auto keys = KeyTranslator::create(c.layout);
    ASSERT_TRUE(keys.has_value());
    std::optional<Keystroke> typed = press(*keys, c.keycode, c.mask);
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->key, c.key);
    EXPECT_EQ(typed->key_char, c.key_char);
    EXPECT_EQ(typed->mods, c.mods);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyTranslationTest,
    ::testing::Values(
        Case{"us", KEY_Z, 0, "z", "z", NONE}, Case{"us", KEY_Z, SHIFT, "z", "Z", SHIFT_ONLY},
        Case{"us", KEY_Z, CONTROL, "z", "z", CTRL},
        Case{"us", KEY_Z, CONTROL | SHIFT, "z", "Z", CTRL_SHIFT},
        Case{"us", KEY_EQUAL, SHIFT, "=", "+", SHIFT_ONLY},
        Case{"us", KEY_2, SHIFT, "2", "@", SHIFT_ONLY},
        Case{"us", KEY_SPACE, 0, "space", " ", NONE},
        Case{"us", KEY_ENTER, 0, "enter", std::nullopt, NONE},
        Case{"us", KEY_LEFT, 0, "left", std::nullopt, NONE},
        Case{"us", KEY_F5, CONTROL, "f5", std::nullopt, CTRL},
        // US right Alt is plain Alt: no third level.
        Case{"us", KEY_Q, ALT, "q", "q", ALT_ONLY},
        // German: y and z trade places, AltGr is a level of its own.
        Case{"de", KEY_Z, 0, "y", "y", NONE}, Case{"de", KEY_Y, 0, "z", "z", NONE},
        Case{"de", KEY_Q, LEVEL3, "q", "@", ALTGR}, Case{"de", KEY_E, LEVEL3, "e", "€", ALTGR},
        Case{"de", KEY_7, LEVEL3, "7", "{", ALTGR}, Case{"de", KEY_MINUS, LEVEL3, "ß", "\\", ALTGR},
        Case{"de", KEY_MINUS, 0, "ß", "ß", NONE}, Case{"de", KEY_BRACKET_RIGHT, 0, "+", "+", NONE},
        Case{"de", KEY_BRACKET_RIGHT, LEVEL3, "+", "~", ALTGR},
        Case{"de", KEY_SEMICOLON, SHIFT, "ö", "Ö", SHIFT_ONLY},
        Case{"de", KEY_2, CONTROL | SHIFT, "2", "\"", CTRL_SHIFT},
        // Dead keys name their cap and produce nothing on their own.
        Case{"de", KEY_GRAVE, 0, "^", std::nullopt, NONE},
        Case{"de", KEY_EQUAL, 0, "´", std::nullopt, NONE}));

TEST(KeyTranslation, DeadKeyComposesWithTheNextKey) {
    ensure_gui_app();
    auto keys = KeyTranslator::create("de");
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(press(*keys, KEY_GRAVE, 0)->key_char, std::nullopt);
    std::optional<Keystroke> composed = press(*keys, KEY_E, 0);
    ASSERT_TRUE(composed.has_value());
    EXPECT_EQ(composed->key, "e");
    EXPECT_EQ(composed->key_char, "ê");
    // The sequence is over: the next e is plain.
    EXPECT_EQ(press(*keys, KEY_E, 0)->key_char, "e");
    // Acute, then Shift (a modifier alone is no keystroke), then A.
    EXPECT_EQ(press(*keys, KEY_EQUAL, 0)->key_char, std::nullopt);
    EXPECT_EQ(press(*keys, KEY_SHIFT, 0), std::nullopt);
    EXPECT_EQ(press(*keys, 30 + 8, SHIFT)->key_char, "Á");
}

TEST(KeyTranslation, TheActiveLayoutComesWithTheEvent) {
    auto keys = KeyTranslator::create("us,de");
    ASSERT_TRUE(keys.has_value());
    const std::uint32_t second = 1u << GROUP_SHIFT;
    EXPECT_EQ(press(*keys, KEY_Z, 0)->key, "z");
    EXPECT_EQ(press(*keys, KEY_Z, second)->key, "y");
    EXPECT_EQ(press(*keys, KEY_MINUS, second)->key_char, "ß");
    EXPECT_EQ(press(*keys, KEY_MINUS, second | LEVEL3)->key_char, "\\");
    EXPECT_EQ(press(*keys, KEY_MINUS, 0)->key_char, "-");
}

TEST(KeyTranslation, ShortcutsOnALayoutWithoutLatinLettersTakeTheFirstLatinLayoutsKey) {
    constexpr std::uint32_t KEY_C = 46 + 8;
    const std::uint32_t second = 1u << GROUP_SHIFT;
    for (const char* layouts : {"us,ru", "ru,us"}) {
        auto keys = KeyTranslator::create(layouts);
        ASSERT_TRUE(keys.has_value());
        const std::uint32_t russian = std::string_view(layouts) == "us,ru" ? second : 0;
        EXPECT_EQ(press(*keys, KEY_C, russian)->key, "с") << layouts;  // Cyrillic es
        EXPECT_EQ(press(*keys, KEY_C, russian | CONTROL)->key, "c") << layouts;
        EXPECT_EQ(press(*keys, KEY_C, russian | CONTROL | SHIFT)->key, "c") << layouts;
        EXPECT_EQ(press(*keys, KEY_C, russian | ALT)->key, "c") << layouts;
        // The typed text stays the active layout's.
        EXPECT_EQ(press(*keys, KEY_C, russian | CONTROL)->key_char, "с") << layouts;
    }
    // A Latin layout keeps its own keys: Ctrl+Z on German is Ctrl+Y's key.
    auto keys = KeyTranslator::create("us,de");
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(press(*keys, KEY_Z, second | CONTROL)->key, "y");
    // Only Russian: nothing to fall back to.
    auto alone = KeyTranslator::create("ru");
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(press(*alone, KEY_C, CONTROL)->key, "с");
}

TEST(KeyTranslation, AnUnknownLayoutIsAnError) {
    auto keys = KeyTranslator::create("no-such-layout");
    ASSERT_FALSE(keys.has_value());
    EXPECT_NE(keys.error().message().find("no-such-layout"), std::string_view::npos);
}

}  // namespace
}  // namespace fw::qt
