/*
 * Builds the main window's title bar as one flex row and the document title that can be placed in
 * it. title_bar takes its slots by value and moves their elements into the row: leading items, a
 * stretching drag area, trailing items, then the three caption buttons. The optional centre lies
 * outside that flow, so it takes no width from the others. Colours are read from the theme on each
 * call, so a bar built earlier keeps its old ones.
 */
#include "app/shell/window/title_bar.hpp"

#include <string>
#include <utility>

#include "framework/pack/theme.hpp"

namespace shell::window {

namespace {

// The button has no click handler; what it does is carried by the window control it is marked
// with. It is 46 wide and as high as the bar.
fw::AnyElement caption_button(const char* id, const char* icon, fw::WindowControl control,
                              fw::App& app) {
    // The colour is computed here and captured by value, because the hover closure is kept in the
    // element after this function has returned.
    const fw::Hsla hover = fw::pack::theme_color(app, "foreground").opacity(0.08f);
    return fw::into_any_element(
        fw::div()
            .id(id)
            .window_control(control)
            .w(46)
            .h_full()
            .flex()
            .items_center()
            .justify_center()
            .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
            .child(fw::svg(icon).size(16)));
}

}  // namespace

fw::AnyElement title_bar(TitleBarSlots slots, fw::App& app) {
    auto leading = fw::div().flex().items_center().gap(2).pl(8);
    // Each child call consumes the builder and gives it back, so the result has to be assigned
    // again. Empty slots leave just the padding.
    for (auto& item : slots.leading) {
        leading = std::move(leading).child(std::move(item));
    }
    auto trailing = fw::div().flex().items_center().gap(6).pr(8);
    for (auto& item : slots.trailing) {
        trailing = std::move(trailing).child(std::move(item));
    }
    auto bar = fw::div()
                   .id("title-bar")
                   .relative()
                   .flex()
                   .items_center()
                   .h(TITLE_BAR_HEIGHT)
                   .flex_shrink_0()
                   .bg(fw::pack::theme_color(app, "title_bar.background"))
                   .border_b(1)
                   .border_color(fw::pack::theme_color(app, "title_bar.border"))
                   .child(std::move(leading))
                   .child(fw::div()
                              .id("title-drag")
                              .flex_1()
                              .h_full()
                              .window_control(fw::WindowControl::Drag));
    // Being absolute, the element starts at half the bar's width and is then pulled back by 130,
    // which centres content 260 wide. In a bar 1200 wide it starts at 600 - 130 = 470 and such
    // content ends at 730; content of another width sits off centre.
    if (slots.center) {
        bar = std::move(bar).child(fw::div()
                                       .absolute()
                                       .top(0)
                                       .bottom(0)
                                       .left(fw::relative(0.5f))
                                       .flex()
                                       .items_center()
                                       .child(fw::div().ml(-130).child(std::move(*slots.center))));
    }
    // The drag area before these takes up the free width, which keeps them at the right edge.
    return fw::into_any_element(std::move(bar)
                                    .child(std::move(trailing))
                                    .child(caption_button("minimize", "icons/window-minimize.svg",
                                                          fw::WindowControl::Minimize, app))
                                    .child(caption_button("maximize", "icons/window-maximize.svg",
                                                          fw::WindowControl::Maximize, app))
                                    .child(caption_button("close", "icons/window-close.svg",
                                                          fw::WindowControl::Close, app)));
}

// The name stays on one line and is cut with an ellipsis beyond 320, while the zero minimum width
// lets the whole group shrink in a narrow bar. The views are copied into strings, so the element
// does not depend on the caller's text.
fw::AnyElement doc_title(std::string_view name, std::string_view state, fw::Hsla badge,
                         std::string_view icon, fw::App& app) {
    return fw::into_any_element(
        fw::div()
            .id("doc-title")
            .flex()
            .items_center()
            .gap(6)
            .px(6)
            .min_w(0)
            .child(fw::svg(std::string(icon)).size(14))
            .child(fw::div()
                       .text_size(13)
                       .line_height(18)
                       .font_weight(500)
                       .whitespace_nowrap()
                       .max_w(320)
                       .overflow_hidden()
                       .text_ellipsis()
                       .child(std::string(name)))
            .child(fw::div()
                       .id("save-state")
                       .flex()
                       .items_center()
                       .gap(4)
                       .text_size(12)
                       .line_height(16)
                       .text_color(fw::pack::theme_color(app, "muted.foreground"))
                       .whitespace_nowrap()
                       .child(fw::div().size(6).rounded_full().bg(badge))
                       .child(std::string(state))));
}

}  // namespace shell::window
