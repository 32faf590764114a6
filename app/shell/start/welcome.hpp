#pragma once
// The welcome sheet laid over the start screen on the first start: the
// start choice between the simple and the advanced mode, the language, the
// appearance, and Start or Skip. It keeps nothing: the start screen holds
// the choice until Start, and the preferences hold the language, the
// appearance and `welcomed`.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/view/elements.hpp"

namespace shell::home {

// One card of the start choice.
struct ChoiceCard {
    std::string_view id;  // "new" or "pro"
    std::string title;
    std::string_view description;
    std::string_view icon;
    bool selected = false;
    std::function<void(fw::Window&, fw::App&)> on_click;

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

// One entry of the sheet's language menu: "Same as system (…)" first, then
// the seven languages by their own names; `value` is the preferences'
// language byte.
struct LanguageChoice {
    std::string label;
    std::uint8_t value;
};
std::vector<LanguageChoice> language_choices();

enum class WelcomeEnd : std::uint8_t { Start, Skip };

struct WelcomeSheet {
    std::string app_name;
    std::string craft;
    std::string_view icon;
    fw::Hsla product_colour;
    bool advanced = false;
    std::function<void(bool advanced, fw::Window&, fw::App&)> on_choose;
    std::function<void(WelcomeEnd, fw::Window&, fw::App&)> on_finish;

    // The overlay "welcome" over the whole screen, the sheet in its middle.
    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace shell::home
