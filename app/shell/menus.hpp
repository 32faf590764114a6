#pragma once
// The application menus: File, Edit, Effects, Multitrack, Playback, View and
// Help, built from scratch in the current language with check marks that
// mirror the preferences, the appearance and AI Connect, and installed as
// the app's menus (which the title bar's menu strip shows). Rebuilt
// whenever something they show may have changed; they keep no state.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/preferences/preferences.hpp"
#include "base/slots.hpp"
#include "framework/core/app.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/menu.hpp"

namespace shell::menus {

// The menus' texts in one language.
struct MenuTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/menu_texts.def"
#undef I18N_TEXT
    static const MenuTexts& current();
    static const MenuTexts& of(i18n::Language language);
};

// Each field's texts in table order, for the placeholder check.
struct NamedMenuText {
    std::string_view field;
    std::string_view text;
};
std::vector<NamedMenuText> named_texts(i18n::Language language);

// The effect group (0 clean up, 1 volume, 2 tone, 3 room and echo, 4 time
// and pitch) of each catalogue index.
inline constexpr std::array<std::uint8_t, 32> EFFECT_GROUPS = {
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4};

// How the menus learn whether AI Connect is on: an app global that the
// program installs beside the AI Connect session (which lives above this
// module); without it AI Connect is not available and the View menu has no
// submenu for it.
struct AiConnectHook {
    fw::Fn<bool(fw::App&)> is_on;

    static constexpr std::string_view TABLE = "AiConnectHook";
    static constexpr auto slots() { return std::tuple{base::slot("is_on", &AiConnectHook::is_on)}; }
};
static_assert(base::slots_cover<AiConnectHook>());

// What the menus show.
struct MenuInputs {
    std::string_view app_name;
    Preferences preferences;
    ::settings::Appearance appearance = ::settings::Appearance::System;
    // Whether AI Connect is on; none: it is not available.
    std::optional<bool> ai_connect_on;
};

// The menus for those inputs, in the current language.
std::vector<fw::Menu> menu_bar(const MenuInputs& inputs);

// Builds the menus from the app's state and installs them, replacing the
// ones before. Reading the application descriptor before it is installed
// stops the program.
void build_menu_bar(fw::App& app);

}  // namespace shell::menus
