/*
 * Builds the caption buttons afresh on each render from the theme, the language's texts and the
 * window's active and maximised state. `render` works out the colours and picks texts and icons,
 * and `caption_button` turns one such set into an element with a role, an accessible name and a
 * `WindowControl`. Nothing is kept between renders, so a change of state shows with the next one.
 */
#include "app/ui/chrome/title_bar/caption_buttons.hpp"

#include "app/i18n/language.hpp"
#include "app/i18n/text_rows.hpp"
#include "framework/pack/icons.hpp"
#include "framework/pack/theme.hpp"

namespace ui::chrome {
namespace {

using fw::App;
using fw::Window;

// What assistive technology calls the buttons, in each language.
struct CaptionTexts {
// Each row of the .def file becomes one field here. `render` reads `minimize`, `maximize`,
// `restore` and `close`, so rows with these names must stay.
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/chrome/title_bar/caption_texts.def"
#undef I18N_TEXT
    static const CaptionTexts& current();
    static const CaptionTexts& of(i18n::Language language);
};

#define TEXT_FAMILY CaptionTexts
#define TEXT_FAMILY_ROWS "app/ui/chrome/title_bar/caption_texts.def"
#define TEXT_FAMILY_RECORDS CAPTION_TEXTS
#include "app/i18n/text_family.inc"

// The header's CAPTION_BUTTONS_WIDTH repeats this number as 3 * 46 = 138, so the two must change
// together.
constexpr float BUTTON_WIDTH = 46;
constexpr float GLYPH_SIZE = 12;
// Inactive windows show their glyphs dimmed to this share of the alpha.
constexpr float INACTIVE_ALPHA = 0.45f;

struct ButtonLook {
    fw::Hsla hover;
    fw::Hsla pressed;
    std::optional<fw::Hsla> glyph_on_press;  // the glyph's colour on hover and press
};

fw::Div caption_button(const char* id, std::string_view name, fw::pack::IconName glyph,
                       fw::WindowControl control, fw::Hsla glyph_colour, const ButtonLook& look) {
    // Both style functions copy `look`, because the reference leads to a local of `render` and the
    // element outlives that call.
    const auto hover = [look](fw::StyleLayer s) {
        s = std::move(s).bg(look.hover);
        return look.glyph_on_press ? std::move(s).text_color(*look.glyph_on_press) : std::move(s);
    };
    const auto pressed = [look](fw::StyleLayer s) {
        s = std::move(s).bg(look.pressed);
        return look.glyph_on_press ? std::move(s).text_color(*look.glyph_on_press) : std::move(s);
    };
    return fw::div()
        .id(id)
        .role(fw::Role::Button)
        .a11y_name(std::string(name))
        .w(BUTTON_WIDTH)
        .h_full()
        .flex()
        .items_center()
        .justify_center()
        .text_color(glyph_colour)
        .hover(hover)
        .active(pressed)
        .window_control(control)
        .child(fw::pack::icon(glyph, GLYPH_SIZE));
}

}  // namespace

fw::AnyElement CaptionButtons::render(Window& window, App& app) && {
    const fw::pack::Theme& theme = fw::pack::Theme::of(app);
    fw::Hsla glyph = theme.color("foreground");
    if (!window.is_active()) {
        // `glyph` is a copy, so the theme's colour stays as it is; an alpha of 1 becomes 0.45.
        glyph.a *= INACTIVE_ALPHA;
    }
    // A faint veil of white on dark themes and of black on light ones, weaker when pressed (0.04)
    // than on hover (0.07 or 0.06). The empty last field leaves the glyph's colour alone.
    const ButtonLook plain =
        theme.is_dark() ? ButtonLook{fw::hsla(0, 0, 1, 0.07f), fw::hsla(0, 0, 1, 0.04f), {}}
                        : ButtonLook{fw::hsla(0, 0, 0, 0.06f), fw::hsla(0, 0, 0, 0.04f), {}};
    // Opaque reds in both themes. The white glyph replaces the dimmed one too, so it reads clearly
    // on red in an inactive window.
    const ButtonLook close{fw::hex("#C42B1C"), fw::hex("#C83C31"), fw::white()};
    // Read once, so that the name and the icon agree. The id and the control stay "maximize" and
    // `Maximize` in both states.
    const bool maximized = window.is_maximized();
    const CaptionTexts& texts = CaptionTexts::current();
    return fw::into_any_element(
        fw::div()
            .id("caption-buttons")
            .flex()
            .items_center()
            .h_full()
            .flex_shrink_0()
            .child(caption_button("minimize", texts.minimize, fw::pack::IconName::WindowMinimize,
                                  fw::WindowControl::Minimize, glyph, plain))
            .child(caption_button(
                "maximize", maximized ? texts.restore : texts.maximize,
                maximized ? fw::pack::IconName::WindowRestore : fw::pack::IconName::WindowMaximize,
                fw::WindowControl::Maximize, glyph, plain))
            .child(caption_button("close", texts.close, fw::pack::IconName::WindowClose,
                                  fw::WindowControl::Close, glyph, close)));
}

}  // namespace ui::chrome
