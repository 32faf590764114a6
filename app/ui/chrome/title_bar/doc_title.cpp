/*
 * Lays out badge, name and optional state text in one row and moves the strings out of the
 * `DocTitle`, which is used up by the call. When room runs short the badge and the state text keep
 * their size, and the name gives way.
 */
#include "app/ui/chrome/title_bar/doc_title.hpp"

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace ui::chrome {
namespace {

constexpr float NAME_MAX_WIDTH = 260;
// The room the name keeps before the items after it give up theirs.
constexpr float NAME_KEPT = 140;
constexpr ui::text_style::Preset NAME_TEXT{13, 18, 600};
constexpr ui::text_style::Preset SMALL_TEXT{12, 16, 400};

}  // namespace

fw::AnyElement DocTitle::render(fw::Window&, fw::App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div root =
        fw::div()
            .flex()
            .items_center()
            .gap(8)
            .ml(4)
            .min_w(0)
            .child(fw::div()
                       .size(18)
                       .flex_shrink_0()
                       .rounded(4)
                       .bg(badge)
                       .flex()
                       .items_center()
                       .justify_center()
                       .text_color(palette.on_danger)
                       .child(fw::svg(std::move(icon)).size(12)))
            .child(ui::text_style::apply(
                       ui::fit::fit_label("doc-title", std::move(name)).keep(NAME_KEPT), NAME_TEXT)
                       .text_color(palette.text)
                       .max_w(NAME_MAX_WIDTH));
    // The test is for presence, not for text: an empty string still adds an element. Without a
    // state, `state_id` is ignored.
    if (state) {
        // No shrinking and no wrapping: the state stays whole on one line, at the cost of the
        // name.
        fw::Div state_text = ui::text_style::apply(fw::div(), SMALL_TEXT)
                                 .flex_shrink_0()
                                 .whitespace_nowrap()
                                 .text_color(palette.text_muted)
                                 .child(fw::text(std::move(*state)));
        // Without an id the text is still shown, but cannot be looked up by one.
        if (state_id) {
            state_text = std::move(state_text).id(fw::ElementId(std::move(*state_id)));
        }
        root = std::move(root).child(std::move(state_text));
    }
    return fw::into_any_element(std::move(root));
}

}  // namespace ui::chrome
