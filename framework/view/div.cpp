#include "framework/view/div.hpp"

#include <algorithm>
#include <cmath>

#include "framework/view/element_parts.hpp"

namespace fw {

using detail::DivElement;

// The id and text style of a div are in force for itself and what is inside.
class DivElement::Scope {
public:
    // `text` is the div's text style as it lays out, or as a state layer
    // paints it. Inlined: every phase of every div makes one, and most
    // have neither an id nor a text style to push.
    [[gnu::always_inline]] Scope(Window& window, const DivElement& div,
                                 const OutOfLine<TextStyleRefinement>& text)
        : id_(window, div.id_.get()), window_(window), pushed_(text.is_set() && !text->empty()) {
        if (pushed_) {
            frame_of(window_).push_text_style(*text);
        }
    }
    [[gnu::always_inline]] Scope(Window& window, const DivElement& div)
        : Scope(window, div, div.style_.text) {}
    [[gnu::always_inline]] ~Scope() {
        if (pushed_) {
            frame_of(window_).pop_text_style();
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    detail::IdScope id_;
    Window& window_;
    bool pushed_;
};

// The last frame's tree goes in the next frame: its elements are cold.
DivElement::~DivElement() {
    for_each_prefetching(children_, [](AnyElement& child) { child.destroy(); });
}

void Div::release() noexcept {
    ElementDeleter{in_arena_}(std::exchange(div_, nullptr));
}

LayoutId DivElement::request_layout(Window& window, App& app) {
    Scope scope(window, *this);
    // The children's ids go on a stack the frame keeps, not a vector per div.
    std::vector<LayoutId>& ids = frame_of(window).child_layout_ids();
    const std::size_t base = ids.size();
    for_each_prefetching(children_, [&](AnyElement& child) {
        LayoutId id = child.request_layout(window, app);
        ids.push_back(id);
    });
    layout_ = frame_of(window).layout().add_node(
        style_, std::span<const LayoutId>(ids.data() + base, ids.size() - base));
    ids.resize(base);
    return layout_;
}

void DivElement::prepaint(Window& window, App& app) {
    Scope scope(window, *this);
    WindowFrame& frame = frame_of(window);
    bounds_ = frame.layout_bounds(layout_);
    ElementRecord record = detail::styled_record(ElementKind::Div, id_.get(), bounds_, style_);
    record.a11y = a11y_.get();
    if (interactivity_ && interactivity_->focus) {
        record.focus = interactivity_->focus->id();
    }
    record_ = frame.begin_record(record);
    // Hidden elements get no hitbox.
    const bool hit = detail::paints(style_);
    if (scrolls() && hit) {
        prepare_scroll(window);
    }
    if (interactivity_ && hit) {
        frame.begin_interactive(*interactivity_, bounds_, record_,
                                style_.rare_looks->cursor.has_value());
        if (interactivity_->tooltip && frame.shows_tooltip_for(interactivity_->hitbox)) {
            frame.set_tooltip(interactivity_->tooltip(window, app), bounds_);
        }
    } else if (hit && style_.rare_looks->cursor) {
        frame.add_cursor_hitbox(bounds_, record_);
    }
    // Nor does anything inside, which cannot take the focus either: a
    // hidden item kept only to be measured takes no press or Tab meant for
    // what is shown.
    if (!hit) {
        frame.begin_hidden();
    }
    if (style_.clips()) {
        frame.push_prepaint_mask(bounds_);
    }
    const ScrollHandle* scroll = scroll_in_force();
    if (scroll != nullptr) {
        Point offset = scroll->offset();
        frame.push_offset({-offset.x, -offset.y});
        frame.push_scroller(*scroll, bounds_);
    }
    for_each_prefetching(children_, [&](AnyElement& child) { child.prepaint(window, app); });
    if (scroll != nullptr) {
        frame.pop_scroller();
        frame.pop_offset();
    }
    if (style_.clips()) {
        frame.pop_prepaint_mask();
    }
    if (!hit) {
        frame.end_hidden();
    }
    if (interactivity_ && hit) {
        frame.end_interactive(*interactivity_);
    }
    frame.end_record();
}

void DivElement::paint(Window& window, App& app) {
    if (!detail::paints(style_)) {
        return;
    }
    const Style& style = interactivity_
                             ? frame_of(window).paint_interactive(*interactivity_, style_, record_)
                             : style_;
    // A layer's text colour reaches the text and icons inside.
    Scope scope(window, *this, style.text);
    Canvas& canvas = canvas_of(window);
    canvas.push_opacity(style.opacity);
    frame_of(window).mark_painted(record_);
    if (style.rare_looks.is_set()) {
        canvas.shadows(bounds_, style.corner_radii, style.rare_looks->shadows);
    }
    canvas.quad({bounds_, style.corner_radii, style.background, style.border_widths,
                 style.border_color, style.border_style});
    if (style.clips()) {
        canvas.push_mask(bounds_, style.corner_radii);
    }
    // The content of a scroll container is a scroll layer; its scroll bar
    // stays where it is.
    std::optional<ScrollLayerMark> layer = style.rare_looks->scroll_layer;
    if (const ScrollHandle* scroll = scroll_in_force(); scroll != nullptr) {
        layer = ScrollLayerMark{scroll->layer_id(), {-scroll->offset().x, -scroll->offset().y}};
    }
    if (!style.clips()) {
        layer.reset();
    }
    if (layer) {
        canvas.push_scroll_layer(bounds_, layer->id, layer->offset);
    }
    for_each_prefetching(children_, [&](AnyElement& child) { child.paint(window, app); });
    if (layer) {
        canvas.pop_mask();
    }
    if (scroll_in_force() != nullptr) {
        paint_scrollbar(window);
    }
    if (style.clips()) {
        canvas.pop_mask();
    }
    canvas.pop_opacity();
}

// ---- window controls

Div&& Div::window_control(WindowControl control) && {
    if (control == WindowControl::Drag) {
        return std::move(*this).on_mouse_down(
            MouseButton::Left, [](const MouseDownEvent& e, Window& w, App&) {
                // A control inside the area claimed the press (every
                // clickable element prevents a press's default): it is
                // that control's, not a move.
                if (frame_of(w).default_prevented()) {
                    return;
                }
                if (e.click_count == 2) {
                    w.zoom();
                } else if (e.click_count == 1) {
                    w.start_system_move();
                }
                prevent_default(w);  // the focus stays where it is
            });
    }
    return std::move(*this)
        .on_mouse_down(MouseButton::Left,
                       [](const MouseDownEvent&, Window& w, App&) { prevent_default(w); })
        .on_click([control](const ClickEvent&, Window& w, App& app) {
            switch (control) {
                case WindowControl::Minimize:
                    w.minimize();
                    break;
                case WindowControl::Maximize:
                    w.zoom();
                    break;
                case WindowControl::Close:
                    // As if the system asked: at the top level, not inside
                    // this window's update.
                    app.foreground().post(
                        [id = w.id()](App& a) { (void)a.request_window_close(id); });
                    break;
                case WindowControl::Drag:
                    break;
            }
        });
}

// ---- scroll containers

namespace {

constexpr float THUMB_WIDTH = 6;
constexpr float THUMB_MIN = 16;

// The vertical thumb over the container's right edge; none when everything
// fits.
std::optional<Bounds> thumb_of(const Bounds& box, const ScrollHandle& scroll) {
    Size content = scroll.content_size();
    Size view = scroll.viewport_size();
    if (content.height <= view.height || view.height <= 0) {
        return std::nullopt;
    }
    float length = std::max(view.height * view.height / content.height, THUMB_MIN);
    float travel = view.height - length;
    float top = scroll.max_offset().y > 0 ? travel * scroll.offset().y / scroll.max_offset().y : 0;
    return Bounds{{box.right() - THUMB_WIDTH - 2, box.top() + top}, {THUMB_WIDTH, length}};
}

}  // namespace

// The innermost scroll container under the pointer takes the wheel; its
// thumb can be dragged.
void DivElement::prepare_scroll(Window& window) {
    if (!interactivity_) {
        interactivity_.emplace();
    }
    std::optional<ScrollHandle>& handle = interactivity_->scrolling;
    if (interactivity_->scroll) {
        handle = interactivity_->scroll;
    } else if (id_) {
        handle = detail::kept_scroll(window);
    } else {
        FW_FATAL("a scroll container needs an id or a ScrollHandle");
    }
    const Size content = frame_of(window).layout().content_extent(layout_);
    handle->set_extent(bounds_.size, content);
    interactivity_->scroll_wheel.push_back(detail::wheel_listener(
        *handle, style_.overflow_x == Overflow::Scroll, style_.overflow_y == Overflow::Scroll));
    interactivity_->mouse_down.push_back(
        {DispatchPhase::Bubble, MouseButton::Left,
         [scroll = *handle, box = bounds_](const MouseDownEvent& e, Window& w, App&) {
             std::optional<Bounds> thumb = thumb_of(box, scroll);
             if (thumb && thumb->contains(e.position)) {
                 scroll.thumb_grab() = e.position.y - thumb->top();
                 prevent_default(w);
                 stop_propagation(w);
                 w.refresh();
             }
         }});
}

void DivElement::paint_scrollbar(Window& window) {
    const ScrollHandle& handle = *interactivity_->scrolling;
    std::optional<Bounds> thumb = thumb_of(bounds_, handle);
    if (!thumb) {
        return;
    }
    canvas_of(window).quad(
        Quad::filled(*thumb, hsla(0, 0, 0.5f, 0.5f), Corners::all(THUMB_WIDTH / 2)));
    if (!handle.thumb_grab()) {
        return;
    }
    // While the thumb is held: every move drags it, a left release lets go.
    on_mouse_event<MouseMoveEvent>(
        window, [scroll = handle, box = bounds_, length = thumb->height()](
                    const MouseMoveEvent& e, DispatchPhase phase, Window& w, App&) mutable {
            if (phase != DispatchPhase::Capture || !scroll.thumb_grab()) {
                return;
            }
            float travel = box.height() - length;
            float top = std::clamp(e.position.y - *scroll.thumb_grab() - box.top(), 0.0f, travel);
            float y = travel > 0 ? top / travel * scroll.max_offset().y : 0;
            scroll.set_offset(scroll.clamped({scroll.offset().x, y}));
            w.refresh();
            stop_propagation(w);
        });
    on_mouse_event<MouseUpEvent>(
        window, [scroll = handle](const MouseUpEvent& e, DispatchPhase phase, Window& w, App&) {
            if (phase == DispatchPhase::Capture && e.button == MouseButton::Left) {
                scroll.thumb_grab().reset();
                w.refresh();
            }
        });
}

}  // namespace fw
