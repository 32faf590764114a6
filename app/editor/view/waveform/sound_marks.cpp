/*
 * Builds the overlay elements for markers and the playhead, each placed absolutely at coordinates
 * the caller has worked out, and the style for measuring label text. The chip and the measuring
 * style share one preset, so a width measured with that style fits the text as the chip draws it.
 */
#include "app/editor/view/waveform/sound_marks.hpp"

#include <utility>

#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::view::waveform {

namespace {

// Size, line height and weight, in that order as label_measure_style reads them.
constexpr ui::text_style::Preset SMALL{12, 16, 400};
constexpr ui::text_style::Preset SMALL_STRONG{12, 16, 600};

}  // namespace

// The width follows the name up to place.name_width, plus the padding on both sides: at most 160 +
// 2 * 6 = 172 px by default.
fw::AnyElement marker_flag(const FlagPlace& place, const std::string& name,
                           fw::Div::MouseDownFn press, const ui::palette::Palette& palette) {
    return fw::into_any_element(
        ui::text_style::apply(fw::div()
                                  .id(place.id)
                                  .absolute()
                                  .left(place.left)
                                  .top(place.top)
                                  .h(18)
                                  .px(MARKER_FLAG_PADDING)
                                  .rounded(6)
                                  .bg(palette.marker)
                                  .text_color(palette.on_marker)
                                  .cursor_pointer()
                                  .tooltip([](fw::Window&, fw::App& a) {
                                      // Looked up when the tip is built, so it follows the
                                      // language in use at that moment.
                                      return ui::components::tooltip::Tip::build(
                                          {.label = std::string(WaveTexts::current().flag_tip)}, a);
                                  })
                                  .on_mouse_down(fw::MouseButton::Left, std::move(press))
                                  .child(fw::div().max_w(place.name_width).truncate().child(name)),
                              SMALL_STRONG));
}

// The text never wraps, so the chip grows to the right from chip.left, 4 px wider than the text on
// each side.
fw::AnyElement playhead_chip(fw::ElementId id, PlayheadChip chip, float top,
                             const ui::palette::Palette& palette) {
    return fw::into_any_element(ui::text_style::apply(fw::div()
                                                          .id(std::move(id))
                                                          .absolute()
                                                          .left(chip.left)
                                                          .top(top)
                                                          .px(4)
                                                          .rounded(4)
                                                          .whitespace_nowrap()
                                                          .bg(palette.primary)
                                                          .text_color(palette.on_primary)
                                                          .child(std::move(chip.text)),
                                                      SMALL));
}

// Starts from the window's own style, so whatever is not set here, such as the font family, stays
// as the window has it. The line height is a length of 16 px, not a multiple of the size.
fw::TextStyle label_measure_style(fw::Window& window) {
    fw::TextStyle style = fw::text_style(window);
    style.size = SMALL.size;
    style.line_height = {.value = SMALL.line_height, .relative = false};
    style.weight = SMALL.weight;
    return style;
}

}  // namespace sound_app::editor::view::waveform
