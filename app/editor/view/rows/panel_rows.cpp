#include "app/editor/view/rows/panel_rows.hpp"

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace sound_app::editor::view {

namespace {

constexpr ui::text_style::Preset SMALL{12, 16, 400};
constexpr ui::text_style::Preset SMALL_BOLD{12, 16, 600};

}  // namespace

fw::Div panel_row(std::string_view name, std::uint64_t index, fw::Window&, fw::App& app) {
    const fw::Hsla hover = ui::palette::current(app).hover_overlay;
    return fw::div()
        .id(fw::ElementId(std::string(name), index))
        .flex()
        .flex_row()
        .items_center()
        .min_h(32)
        .px(8)
        .gap(8)
        .rounded(6)
        .cursor_pointer()
        .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); });
}

fw::Div caption(std::string text, fw::Window&, fw::App& app) {
    return ui::text_style::apply(fw::div()
                                     .pt(10)
                                     .pb(10)
                                     .px(8)
                                     .whitespace_normal()
                                     .text_color(ui::palette::current(app).text_muted)
                                     .child(std::move(text)),
                                 SMALL);
}

fw::Div section_heading(std::string text, fw::Window&, fw::App& app) {
    return ui::text_style::apply(fw::div()
                                     .pt(14)
                                     .pb(6)
                                     .px(8)
                                     .text_color(ui::palette::current(app).text_muted)
                                     .child(std::move(text)),
                                 SMALL_BOLD);
}

}  // namespace sound_app::editor::view
