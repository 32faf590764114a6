/*
 * Builds the side panels' rows and small texts as plain elements whose colours come from the app's
 * current palette at the time of the call. pressable_row() starts from panel_row() and adds the
 * focus, the handlers and the accessible name, so a change to the plain row reaches both kinds.
 */
#include "app/editor/view/rows/panel_rows.hpp"

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace sound_app::editor::view::rows {

namespace {

// Size, line height and weight: each line of a caption adds 16 px to its height.
constexpr ui::text_style::Preset SMALL{12, 16, 400};
constexpr ui::text_style::Preset SMALL_BOLD{12, 16, 600};

}  // namespace

fw::Div panel_row(std::string_view name, std::uint64_t index, fw::Window&, fw::App& app) {
    // Copied into the hover closure, which runs after this call has returned.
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

// The same (id_name, index) pair keys both the element and its focus handle, so it has to be
// unique in the window and stay the same from one build to the next for the row to keep its focus.
fw::Div pressable_row(std::string_view id_name, std::uint64_t index, std::string name,
                      fw::Fn<void(fw::Window&, fw::App&)> on_press, fw::Window& window,
                      fw::App& app) {
    // The click and key handlers share this one callable, which lives as long as either of them
    // does.
    auto press = std::make_shared<fw::Fn<void(fw::Window&, fw::App&)>>(std::move(on_press));
    fw::Div row =
        panel_row(id_name, index, window, app)
            .role(fw::Role::ListItem)
            .a11y_name(std::move(name))
            .track_focus(ui::elements::keyed_focus_handle(
                fw::ElementId(std::string(id_name), index), window))
            .on_click([press](const fw::ClickEvent&, fw::Window& w, fw::App& a) { (*press)(w, a); })
            .on_key_down([press](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                if (ui::elements::activates(e)) {
                    // Runs only for an activating key, so the other keys still reach the handlers
                    // further out.
                    fw::stop_propagation(w);
                    fw::prevent_default(w);
                    (*press)(w, a);
                }
            });
    return ui::elements::with_focus_ring(std::move(row), ui::palette::current(app));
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

}  // namespace sound_app::editor::view::rows
