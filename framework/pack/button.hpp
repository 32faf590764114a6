#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/action.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/pack/icons.hpp"
#include "framework/pack/tooltip.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

using ClickHandler = Fn<void(const ClickEvent&, Window&, App&)>;
using ActivateHandler = Fn<void(Window&, App&)>;

enum class ButtonVariant : std::uint8_t { Primary, Secondary, Ghost, Danger };
enum class ButtonSize : std::uint8_t { Small, Medium, Large };

// How one variant and size of button looks in the theme in force.
struct ButtonLook {
    std::optional<Hsla> background;
    Hsla foreground;
    Hsla hover;                  // the background under the pointer
    Hsla active;                 // and while pressed
    std::optional<Hsla> border;  // 1 px
    std::vector<BoxShadow> shadows;
    std::vector<BoxShadow> focus_ring;  // shown after keyboard input
    float height;
    float padding_x;
    float text_size;
    std::optional<float> line_height;  // none: the inherited one
    std::uint16_t weight;
    float icon_size;
    float disabled_opacity;  // of the whole button
    // A toggle switched on: its background and foreground; none keeps the
    // unselected one.
    std::optional<Hsla> selected_background;
    std::optional<Hsla> selected_foreground;
    // The foreground of a disabled button, selected or not; none keeps it.
    std::optional<Hsla> disabled_foreground;
};

// Whether a press of the pointer moves the focus to the button.
enum class PressFocus : std::uint8_t { Takes, Leaves };
// Which buttons Tab reaches: those that can be pressed; every enabled one,
// pressable or not (the trigger of a popover, which its parent presses); or
// all, so a disabled button can still be found.
enum class TabReach : std::uint8_t { Pressable, Enabled, All };
// Whether a disabled button shows its tooltip, so it can be explained.
enum class DisabledTooltip : std::uint8_t { Hidden, Shown };
// Whether a press of the pointer hides the tooltip until the pointer
// leaves, so it does not cover what the press brought about.
enum class PressedTooltip : std::uint8_t { Shown, HiddenUntilLeave };
// Whether Space and Enter with AltGr held still press it: AltGr is a level
// of the keyboard, which some programs do not count as a modifier.
enum class AltGraph : std::uint8_t { Modifies, Ignored };

// What a caller decides about its buttons: their looks, their tooltips'
// look, and how they meet the pointer and the keyboard.
struct ButtonStyle {
    ButtonLook (*look)(App& app, ButtonVariant variant, ButtonSize size);
    TooltipStyler tooltip;  // of the tooltips it makes: a label's, a title's
    PressFocus press;
    TabReach tab;
    DisabledTooltip disabled_tooltip;
    PressedTooltip pressed_tooltip;
    AltGraph alt_graph;
};

// The pack's own buttons, coloured by its theme keys.
extern const ButtonStyle PACK_BUTTONS;

// How the label sits: on one line at its own width; cut with "…" in the
// parent's width, which the button takes and may shrink below; or wrapped
// in the parent's width, the button growing to hold its lines.
enum class LabelFit : std::uint8_t { Natural, Truncated, Wrapped };

namespace detail {

struct ButtonFields {
    ElementId id_;
    std::string label_{};
    std::string a11y_name_{};
    std::optional<std::string> icon_{};
    ButtonVariant variant_ = ButtonVariant::Secondary;
    ButtonSize size_ = ButtonSize::Medium;
    LabelFit fit_ = LabelFit::Natural;
    bool disabled_ = false;
    std::optional<bool> selected_{};
    std::optional<Tooltip> tooltip_{};
    std::optional<std::string> tooltip_title_{};
    std::optional<std::string> shortcut_{};
    ClickHandler on_click_{};
    std::shared_ptr<const Action> action_{};
    const ButtonStyle* style_ = &PACK_BUTTONS;
};

}  // namespace detail

// A push button: label, icon or both; a disabled one takes no input. A
// click, or Enter or Space while it holds the focus, presses it.
class Button : private SelfMoveSafe<detail::ButtonFields> {
public:
    explicit Button(ElementId id) : SelfMoveSafe({.id_ = std::move(id)}) {}

    Button&& label(std::string text) && {
        label_ = std::move(text);
        return std::move(*this);
    }
    Button&& icon(IconName name) && {
        icon_ = icon_path(name);
        return std::move(*this);
    }
    // An asset path such as "icons/plus.svg", drawn before the label.
    Button&& icon(std::string path) && {
        icon_ = std::move(path);
        return std::move(*this);
    }
    Button&& variant(ButtonVariant v) && {
        variant_ = v;
        return std::move(*this);
    }
    Button&& size(ButtonSize s) && {
        size_ = s;
        return std::move(*this);
    }
    // Its looks and conduct; the pack's own by default. The style must
    // outlive the button.
    Button&& style(const ButtonStyle& s) && {
        style_ = &s;
        return std::move(*this);
    }
    Button&& disabled(bool on = true) && {
        disabled_ = on;
        return std::move(*this);
    }
    // A toggle, switched on or off: drawn in the look's selected colours
    // while on, and heard by assistive technology as selected or not.
    Button&& selected(bool on) && {
        selected_ = on;
        return std::move(*this);
    }
    // The label cut with "…" (LabelFit::Truncated).
    Button&& full_width() && {
        fit_ = LabelFit::Truncated;
        return std::move(*this);
    }
    // The label wrapped, so no language's label is cut (LabelFit::Wrapped).
    Button&& wrapping() && {
        fit_ = LabelFit::Wrapped;
        return std::move(*this);
    }
    // What assistive technology calls it; by default the label, else the
    // tooltip's title (an icon-only button needs one of the two).
    Button&& a11y_name(std::string name) && {
        a11y_name_ = std::move(name);
        return std::move(*this);
    }
    Button&& tooltip(Tooltip tip) && {
        tooltip_ = std::move(tip);
        return std::move(*this);
    }
    // A tooltip of the title alone in the style's tooltip look, with the
    // keys of the shortcut, else those bound to the action; a tooltip given
    // whole wins.
    Button&& tooltip(std::string title) && {
        tooltip_title_ = std::move(title);
        return std::move(*this);
    }
    // A key binding such as "ctrl-z", shown in the tooltip when the tooltip
    // names none; with no tooltip, the tooltip is the label and the binding.
    Button&& shortcut(std::string keys) && {
        shortcut_ = std::move(keys);
        return std::move(*this);
    }
    Button&& on_click(ClickHandler f) && {
        on_click_ = std::move(f);
        return std::move(*this);
    }
    Button&& on_click(ActivateHandler f) && {
        if (f) {
            on_click_ = [f = std::move(f)](const ClickEvent&, Window& w, App& a) mutable {
                f(w, a);
            };
        }
        return std::move(*this);
    }
    // Dispatched where the focus is on a press when there is no click
    // handler.
    template <std::derived_from<Action> A>
    Button&& action(A a) && {
        action_ = std::make_shared<A>(std::move(a));
        return std::move(*this);
    }
    // The same with an action held in a table.
    Button&& action(const BoxedAction& a) && {
        action_ = std::shared_ptr<const Action>(a->clone());
        return std::move(*this);
    }

    AnyElement render(Window& window, App& app) &&;
};

inline Button button(ElementId id) {
    return Button(std::move(id));
}

// The tooltip a button shows: its tooltip, with the shortcut put in when
// the tooltip names none; the label and the shortcut when only that is
// given, in the style's tooltip look.
std::optional<Tooltip> tooltip_of(const std::string& label,
                                  const std::optional<std::string>& shortcut,
                                  std::optional<Tooltip> tip, TooltipStyler style);

}  // namespace fw::pack
