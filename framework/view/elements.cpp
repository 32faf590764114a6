/*
 * Lays out, records and draws the built-in elements, from text and boxes to lists, pictures and
 * anchored overlays. request_layout leaves a layout id in the element, prepaint turns that id into
 * bounds and a record, and paint draws from both, so the phases must run in this order on the same
 * element. What is in force for the content (ids, text styles, offsets, masks, opacity) sits on
 * stacks of the frame and the canvas, and is popped in the reverse order of its pushes. Scrolling
 * ties frames together: listeners change a ScrollHandle and ask for a refresh, and the next
 * prepaint places the content by the new offset.
 */
#include "framework/view/elements.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fw {
namespace {

// Text has no box style of its own, so its layout leaves use this default one.
const Style LEAF_STYLE{};

// An element's id is in force while it records and paints itself.
class IdScope {
public:
    IdScope(Window& window, const ElementId* id) : window_(window), id_(id) {
        if (id_) {
            frame_of(window_).push_id(*id_);
        }
    }
    ~IdScope() {
        if (id_) {
            frame_of(window_).pop_id();
        }
    }
    IdScope(const IdScope&) = delete;
    IdScope& operator=(const IdScope&) = delete;

private:
    Window& window_;
    const ElementId* id_;
};

// Hidden elements keep their layout and record but paint nothing.
bool paints(const Style& style) {
    return style.display != Display::None && style.visibility != Visibility::Hidden;
}

ElementRecord styled_record(ElementKind kind, const ElementId* id, Bounds bounds,
                            const Style& style) {
    ElementRecord record;
    record.kind = kind;
    record.id = id;
    record.bounds = bounds;
    // Only the address is stored. The callers here pass their own style_ member, which lives as
    // long as the element.
    record.style = &style;
    return record;
}

// Records an element without children under its own id.
std::uint32_t begin_leaf_record(Window& window, const ElementId* id, const ElementRecord& record) {
    IdScope scope(window, id);
    std::uint32_t index = frame_of(window).begin_record(record);
    frame_of(window).end_record();
    return index;
}

}  // namespace

AnyElement into_any_element(std::string content) {
    return into_any_element(Text(std::move(content)));
}

AnyElement into_any_element(const char* content) {
    return into_any_element(std::string(content));
}

// ---- Text

LayoutId Text::request_layout(Window& window, App&) {
    // The style is the one in force at this point of the walk, with what the enclosing divs have
    // pushed.
    style_ = text_style(window);
    TextSystem& texts = text_system(window);
    const ShapedLine& shaped = texts.shape_line(text_, {style_.family, style_.weight}, style_.size);
    // Kept here: measuring and painting read the element, not the cache.
    width_ = shaped.width;
    ascent_ = shaped.ascent;
    descent_ = shaped.descent;
    // A newline rules out the one-line shortcut, whatever the width.
    breaks_ = text_.find('\n') != std::string::npos;
    // measure() needs this width in just this combination, so other texts skip the lookup.
    if (style_.white_space == WhiteSpace::NoWrap && style_.overflow == TextOverflow::Ellipsis) {
        ellipsis_width_ = texts.ellipsis_width(style_);
    }
    // The callback holds `this` and runs when the layout is computed, so the element must stay at
    // its address until then.
    layout_ = frame_of(window).layout().add_leaf(
        LEAF_STYLE,
        [this, &texts](std::optional<float> known_width, std::optional<float>, AvailableSpace width,
                       AvailableSpace) { return measure(texts, known_width, width); });
    return layout_;
}

// No width means unlimited room. A text 80 wide is one line at 100; one 120 wide is not, unless it
// may not wrap. This is the common case, and it spares a call to wrap().
bool Text::one_line_at(std::optional<float> width) const {
    const bool nowrap = style_.white_space == WhiteSpace::NoWrap;
    return !breaks_ && (nowrap || !width || width_ <= *width);
}

std::vector<TextLine> Text::lines_at(TextSystem& texts, std::optional<float> width) const {
    if (one_line_at(width)) {
        return {TextLine{0, text_.size(), width_, {}}};
    }
    // A NoWrap text gets here only because it has a newline. It is given no width, so that the
    // room does not break its lines.
    const bool nowrap = style_.white_space == WhiteSpace::NoWrap;
    return texts.wrap(text_, style_, nowrap ? std::nullopt : width);
}

// Called by the layout, possibly several times with different room. A width the layout has fixed
// comes first, then a definite available width; min-content asks with 0 for the narrowest
// wrapping, and other kinds set no limit.
Measured Text::measure(TextSystem& texts, std::optional<float> known_width, AvailableSpace width) {
    const float line_height = style_.line_height_px();
    // The space left over in the line is split evenly above and below the glyphs. With a line
    // height of 20, ascent 12 and descent 4, the baseline lies at (20 - 12 - 4) / 2 + 12 = 14.
    const float baseline = (line_height - ascent_ - descent_) / 2 + ascent_;
    std::optional<float> limit = known_width;
    if (!limit && width.kind == AvailableSpace::Kind::Definite) {
        limit = width.value;
    } else if (!limit && width.kind == AvailableSpace::Kind::MinContent) {
        limit = 0.0f;
    }
    const bool nowrap = style_.white_space == WhiteSpace::NoWrap;
    float widest = 0;
    std::size_t count = 1;
    if (one_line_at(limit)) {
        widest = width_;  // no lines to build
    } else {
        // The lines are kept with the limit they were wrapped at, so that prepaint can take them
        // if the final width is the same. A later call that wraps again replaces them.
        measured_lines_ = lines_at(texts, limit);
        measured_limit_ = limit;
        for (const TextLine& line : measured_lines_) {
            widest = std::max(widest, line.width);
        }
        count = measured_lines_.size();
    }
    if (nowrap && style_.overflow == TextOverflow::Ellipsis && limit) {
        // A cut line is as narrow as the room, down to the ellipsis alone.
        widest = std::min(widest, std::max(*limit, ellipsis_width_));
    }
    float height = line_height * static_cast<float>(count);
    return {{known_width.value_or(widest), height}, baseline};
}

void Text::prepaint(Window& window, App&) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    TextSystem& texts = text_system(window);
    // The slack absorbs rounding in the layout. A text 80 wide in bounds of 79.995 would otherwise
    // wrap its last word, though it was measured as one line.
    const float width = bounds_.width() + 0.01f;
    if (one_line_at(width)) {
        lines_.assign(1, TextLine{0, text_.size(), width_, {}});
    } else if (measured_limit_ && std::abs(*measured_limit_ - bounds_.width()) < 0.01f) {
        take_lines(std::move(measured_lines_));  // wrapped at this width in layout
    } else {
        take_lines(lines_at(texts, width));
    }
    // The measured lines may have been moved away, so the limit must not vouch for them any
    // longer.
    measured_limit_.reset();
    if (style_.overflow == TextOverflow::Ellipsis) {
        for (TextLine& line : lines_) {
            if (line.width > bounds_.width() + 0.01f) {
                std::string_view shown(text_.data() + line.start, line.end - line.start);
                // The view covers just this line of text_. The width is replaced too, because
                // paint aligns the line by what is shown and not by the full text.
                line.truncated = texts.truncate(shown, style_, bounds_.width());
                line.width = texts.line_width(line.truncated, style_);
            }
        }
    }
    ElementRecord record;
    record.kind = ElementKind::Text;
    record.bounds = bounds_;
    // The record points into this element for its style and text, so text_ and style_ must not
    // change while the frame's records are read.
    record.text_style = &style_;
    record.text = &text_;
    record.lines = lines_;
    record_ = frame_of(window).begin_record(record);
    frame_of(window).end_record();
}

void Text::take_lines(std::vector<TextLine> lines) {
    // Moves the lines one by one into the storage lines_ already uses, and with them their
    // truncated strings.
    lines_.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

void Text::paint(Window& window, App&) {
    frame_of(window).mark_painted(record_);
    // As inherited now: a state layer above may change the colour.
    const Hsla color = text_style(window).color;
    const float line_height = style_.line_height_px();
    // Must be the formula measure() uses, or the glyphs would sit off the baseline the layout
    // aligned by.
    const float baseline = (line_height - ascent_ - descent_) / 2 + ascent_;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const TextLine& line = lines_[i];
        // A truncated line brings its own string; the others are cut out of text_ by their range.
        std::string shown =
            line.is_truncated() ? line.truncated : text_.substr(line.start, line.end - line.start);
        float x = bounds_.left();
        if (style_.align == TextAlign::Center) {
            x += (bounds_.width() - line.width) / 2;
        } else if (style_.align == TextAlign::Right) {
            x += bounds_.width() - line.width;
        }
        // With a top of 100, a line height of 20 and a baseline of 14, the second line (i = 1) is
        // drawn at 134.
        float y = bounds_.top() + line_height * static_cast<float>(i) + baseline;
        canvas_of(window).glyphs({{x, y},
                                  std::move(shown),
                                  {style_.family, style_.weight},
                                  style_.size,
                                  color,
                                  line.width});
    }
}

// ---- Div

// The id and text style of a div are in force for itself and what is inside.
class Div::Scope {
public:
    // `text` is the div's text style as it lays out, or as a state layer
    // paints it.
    Scope(Window& window, const Div& div, const OutOfLine<TextStyleRefinement>& text)
        : id_(window, div.id_.get()), window_(window), pushed_(text.is_set() && !text->empty()) {
        if (pushed_) {
            frame_of(window_).push_text_style(*text);
        }
    }
    Scope(Window& window, const Div& div) : Scope(window, div, div.style_.text) {}
    // Pops only what the constructor pushed. This body runs before id_ is destroyed, so the text
    // style goes first and the id after it, the reverse of how they came.
    ~Scope() {
        if (pushed_) {
            frame_of(window_).pop_text_style();
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    // Declared first so that the id is pushed before the text style.
    IdScope id_;
    Window& window_;
    bool pushed_;
};

// The last frame's tree goes in the next frame: its elements are cold.
Div::~Div() {
    // destroy() leaves null pointers behind, so the later destruction of children_ finds nothing
    // more to do. Walking the children here allows the next one to be prefetched.
    for_each_prefetching(children_, [](AnyElement& child) { child.destroy(); });
}

LayoutId Div::request_layout(Window& window, App& app) {
    Scope scope(window, *this);
    // The children's ids go on a stack the frame keeps, not a vector per div.
    std::vector<LayoutId>& ids = frame_of(window).child_layout_ids();
    // Nested divs share the stack, each using the part above its own `base`. If a parent has
    // pushed two ids, a child div starts at 2, pushes its three children, adds its node from
    // entries 2 to 4 and cuts the stack back to 2.
    const std::size_t base = ids.size();
    for_each_prefetching(children_, [&](AnyElement& child) {
        // The child must be done with the stack before its own id goes on it, so the call and the
        // push stay separate.
        LayoutId id = child.request_layout(window, app);
        ids.push_back(id);
    });
    layout_ = frame_of(window).layout().add_node(
        style_, std::span<const LayoutId>(ids.data() + base, ids.size() - base));
    // Back to the parent's entries, which the caller continues to fill. The span above is read
    // from data() after the children ran, as their pushes can move the storage.
    ids.resize(base);
    return layout_;
}

void Div::prepaint(Window& window, App& app) {
    // The id must be in force before prepare_scroll, which may look up the scroll state kept under
    // it.
    Scope scope(window, *this);
    WindowFrame& frame = frame_of(window);
    bounds_ = frame.layout_bounds(layout_);
    ElementRecord record = styled_record(ElementKind::Div, id_.get(), bounds_, style_);
    record.a11y = a11y_.get();
    if (interactivity_ && interactivity_->focus) {
        record.focus = interactivity_->focus->id();
    }
    record_ = frame.begin_record(record);
    // Hidden elements get no hitbox.
    const bool hit = paints(style_);
    // Comes before begin_interactive, since it can create interactivity_ and adds the wheel and
    // thumb listeners to it. A plain scrolling div thus becomes interactive here.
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
    // The mask is the div's own box and is pushed before the scroll offset, which is meant for the
    // children.
    if (style_.clips()) {
        frame.push_prepaint_mask(bounds_);
    }
    const ScrollHandle* scroll = scroll_in_force();
    if (scroll != nullptr) {
        Point offset = scroll->offset();
        // Scrolling down moves the content up: at an offset of 30, a child laid out at y 100 is
        // prepainted at y 70.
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
    // `hit` was settled once above, so the calls that begin and end the hidden part and the
    // interactive part match.
    if (!hit) {
        frame.end_hidden();
    }
    if (interactivity_ && hit) {
        frame.end_interactive(*interactivity_);
    }
    frame.end_record();
}

void Div::paint(Window& window, App& app) {
    // Returning here leaves out the children as well, so the whole subtree stays unpainted.
    if (!paints(style_)) {
        return;
    }
    // The layout was made with style_; the style taken here affects the drawing, while the bounds
    // stay as they are.
    const Style& style = interactivity_
                             ? frame_of(window).paint_interactive(*interactivity_, style_, record_)
                             : style_;
    // A layer's text colour reaches the text and icons inside.
    Scope scope(window, *this, style.text);
    Canvas& canvas = canvas_of(window);
    canvas.push_opacity(style.opacity);
    frame_of(window).mark_painted(record_);
    // Shadows go below the box. Both are drawn before the div's own mask is pushed, so the mask
    // does not cut the shadow, which reaches outside the bounds.
    canvas.shadows(bounds_, style.corner_radii, style.rare_looks->shadows);
    canvas.quad({bounds_, style.corner_radii, style.background, style.border_widths,
                 style.border_color, style.border_style});
    if (style.clips()) {
        canvas.push_mask(bounds_, style.corner_radii);
    }
    // The content of a scroll container is a scroll layer; its scroll bar
    // stays where it is.
    std::optional<ScrollLayerMark> layer = style.rare_looks->scroll_layer;
    // The div's own scrolling replaces a layer mark set in the style, with the same negated offset
    // as in prepaint.
    if (const ScrollHandle* scroll = scroll_in_force(); scroll != nullptr) {
        layer = ScrollLayerMark{scroll->layer_id(), {-scroll->offset().x, -scroll->offset().y}};
    }
    // Without a clip there is no edge for the moving content to end at, so no layer is made.
    if (!style.clips()) {
        layer.reset();
    }
    if (layer) {
        canvas.push_scroll_layer(bounds_, layer->id, layer->offset);
    }
    for_each_prefetching(children_, [&](AnyElement& child) { child.paint(window, app); });
    if (layer) {
        // push_scroll_layer is undone by pop_mask, as a mask is; this leaves the div's own clip in
        // force.
        canvas.pop_mask();
    }
    // Drawn after the children, so the thumb lies on top of them, and still within the div's clip.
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
                // One press starts a move and a second one zooms. A third in a row does neither,
                // but still has its default prevented.
                if (e.click_count == 2) {
                    w.zoom();
                } else if (e.click_count == 1) {
                    w.start_system_move();
                }
                prevent_default(w);  // the focus stays where it is
            });
    }
    // Preventing the default of the press also tells a Drag area around this button to leave the
    // press alone.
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
                // Not reached: Drag has returned before this listener is made.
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
    // Past this test the content is taller than a view of positive height, so the division below
    // cannot be by zero.
    if (content.height <= view.height || view.height <= 0) {
        return std::nullopt;
    }
    // The thumb takes the share of the view that the view takes of the content: a view of 200 over
    // a content of 800 gives 50. A content of 10000 would give 4, which is raised to 16 so that
    // the thumb can still be grabbed.
    float length = std::max(view.height * view.height / content.height, THUMB_MIN);
    float travel = view.height - length;
    // The offset is mapped onto the room the thumb can move in. With a view of 200 and a thumb of
    // 50, half of the largest offset puts it 75 below the top. The drag listener in
    // paint_scrollbar does the inverse, so the two must change together.
    float top = scroll.max_offset().y > 0 ? travel * scroll.offset().y / scroll.max_offset().y : 0;
    return Bounds{{box.right() - THUMB_WIDTH - 2, box.top() + top}, {THUMB_WIDTH, length}};
}

// A wheel over the container scrolls it along its scrolling axes (a
// positive delta moves the content down and right) and goes no further,
// unless everything fits.
PhasedListener<ScrollWheelEvent> wheel_listener(ScrollHandle scroll, bool x, bool y) {
    return {DispatchPhase::Bubble,
            [scroll = std::move(scroll), x, y](const ScrollWheelEvent& e, Window& w, App&) mutable {
                // Read when the event comes, so the limits are those last stored in the handle.
                Point most = scroll.max_offset();
                if (!(x && most.x > 0) && !(y && most.y > 0)) {
                    return;  // everything fits: an outer container may take it
                }
                Point delta = e.pixel_delta();
                Point at = scroll.offset();
                // The delta is subtracted: at y 40, a delta of 15 gives 25. An axis that does not
                // scroll here keeps its offset, and clamping holds the result within the content.
                Point to = scroll.clamped({x ? at.x - delta.x : at.x, y ? at.y - delta.y : at.y});
                if (to != at) {
                    scroll.set_offset(to);
                    w.refresh();
                }
                // Reached even when the offset did not change: a container at its end keeps the
                // wheel, so an outer one does not start to move under the pointer.
                stop_propagation(w);
            }};
}

ScrollHandle kept_scroll(Window& window) {
    // The state is found by the id in force; Div and UniformList both push theirs before calling.
    // The code relies on copies of a handle sharing one state: listeners write through their
    // copies, and the next frame reads the offset from the one kept here.
    return with_element_state<ScrollHandle>(window, "scroll",
                                            [](std::optional<ScrollHandle>& state) {
                                                if (!state) {
                                                    state.emplace();
                                                }
                                                return *state;
                                            });
}

}  // namespace

// The innermost scroll container under the pointer takes the wheel; its
// thumb can be dragged.
void Div::prepare_scroll(Window& window) {
    // A div without listeners has no interactivity yet, but the handle and the scroll listeners
    // need a place.
    if (!interactivity_) {
        interactivity_.emplace();
    }
    std::optional<ScrollHandle>& handle = interactivity_->scrolling;
    // A handle given by the caller wins over the one kept under the id. With neither, the offset
    // would have nowhere to live between frames, hence the fatal error.
    if (interactivity_->scroll) {
        handle = interactivity_->scroll;
    } else if (id_) {
        handle = kept_scroll(window);
    } else {
        FW_FATAL("a scroll container needs an id or a ScrollHandle");
    }
    const Size content = frame_of(window).layout().content_extent(layout_);
    // Stores this frame's sizes in the handle before the children are prepainted; the thumb is
    // later measured from them.
    handle->set_extent(bounds_.size, content);
    interactivity_->scroll_wheel.push_back(wheel_listener(
        *handle, style_.overflow_x == Overflow::Scroll, style_.overflow_y == Overflow::Scroll));
    interactivity_->mouse_down.push_back(
        {DispatchPhase::Bubble, MouseButton::Left,
         [scroll = *handle, box = bounds_](const MouseDownEvent& e, Window& w, App&) {
             std::optional<Bounds> thumb = thumb_of(box, scroll);
             if (thumb && thumb->contains(e.position)) {
                 // The distance from the thumb's top to the pointer, so that the thumb does not
                 // jump when the drag starts: a press at y 185 on a thumb whose top is at 175
                 // stores 10.
                 scroll.thumb_grab() = e.position.y - thumb->top();
                 prevent_default(w);
                 stop_propagation(w);
                 // The next frame sees the grab in paint_scrollbar and registers the listeners
                 // that do the dragging.
                 w.refresh();
             }
         }});
}

void Div::paint_scrollbar(Window& window) {
    // Filled by prepare_scroll in the prepaint of the same frame.
    const ScrollHandle& handle = *interactivity_->scrolling;
    std::optional<Bounds> thumb = thumb_of(bounds_, handle);
    if (!thumb) {
        return;
    }
    canvas_of(window).quad(
        Quad::filled(*thumb, hsla(0, 0, 0.5f, 0.5f), Corners::all(THUMB_WIDTH / 2)));
    // Without a grab the thumb is only drawn, and moves of the pointer cost no listener.
    if (!handle.thumb_grab()) {
        return;
    }
    // While the thumb is held: every move drags it, a left release lets go.
    on_mouse_event<MouseMoveEvent>(
        window, [scroll = handle, box = bounds_, length = thumb->height()](
                    const MouseMoveEvent& e, DispatchPhase phase, Window& w, App&) mutable {
            // Handled in the capture phase, before the bubble listeners, and with no test of the
            // position, so the drag goes on when the pointer leaves the thumb. The grab is checked
            // again because a release may have come since this frame was painted.
            if (phase != DispatchPhase::Capture || !scroll.thumb_grab()) {
                return;
            }
            float travel = box.height() - length;
            // With the box's top at 100, its height 200, a thumb of 50 and a grab of 10, a pointer
            // at y 185 gives a top of 75. That is half of the travel of 150, so the offset becomes
            // half of its maximum.
            float top = std::clamp(e.position.y - *scroll.thumb_grab() - box.top(), 0.0f, travel);
            float y = travel > 0 ? top / travel * scroll.max_offset().y : 0;
            scroll.set_offset(scroll.clamped({scroll.offset().x, y}));
            w.refresh();
            stop_propagation(w);
        });
    on_mouse_event<MouseUpEvent>(
        window, [scroll = handle](const MouseUpEvent& e, DispatchPhase phase, Window& w, App&) {
            if (phase == DispatchPhase::Capture && e.button == MouseButton::Left) {
                // The release is not stopped, so other listeners still get it. The refresh paints
                // a frame that no longer registers the drag listeners.
                scroll.thumb_grab().reset();
                w.refresh();
            }
        });
}

// ---- UniformList

LayoutId UniformList::request_layout(Window& window, App&) {
    // The height follows from the count alone: 1000 rows of 24 make 24000, and no row is built for
    // it. The width is taken from the room offered, or 0 when that is not definite.
    const float content = row_height_ * static_cast<float>(count_);
    layout_ = frame_of(window).layout().add_leaf(
        style_,
        [content](std::optional<float> known_width, std::optional<float> known_height,
                  AvailableSpace width, AvailableSpace) -> Measured {
            return {{known_width.value_or(width.is_definite() ? width.value : 0),
                     known_height.value_or(content)},
                    std::nullopt};
        });
    return layout_;
}

void UniformList::prepaint(Window& window, App& app) {
    WindowFrame& frame = frame_of(window);
    bounds_ = frame.layout_bounds(layout_);
    ElementRecord record = styled_record(ElementKind::Div, nullptr, bounds_, style_);
    record.id = &id_;
    record.a11y = &a11y_;
    // Pushed before the scroll state is looked up, since kept_scroll finds it by this id, and
    // popped after the rows and the record are done.
    frame.push_id(id_);
    record_ = frame.begin_record(record);
    scroll_ = tracked_ ? *tracked_ : kept_scroll(window);
    // The content is as wide as the list, so there is nothing to scroll sideways.
    scroll_->set_extent(bounds_.size, {bounds_.width(), row_height_ * static_cast<float>(count_)});
    // Leaves the list with one wheel listener, the one for the handle chosen above.
    interactivity_.scroll_wheel.clear();
    interactivity_.scroll_wheel.push_back(wheel_listener(*scroll_, false, true));
    const bool shown = paints(style_);
    if (shown) {
        frame.begin_interactive(interactivity_, bounds_, record_,
                                style_.rare_looks->cursor.has_value());
    }
    // The rows that meet the list's bounds and the masks in force.
    Bounds visible =
        bounds_.intersect(frame.prepaint_mask().value_or(bounds_)).intersect(window.viewport());
    // Rows are placed and picked by the same offset, read once here after the extent is set.
    const float offset = scroll_->offset().y;
    std::size_t first = 0;
    std::size_t end = 0;
    if (shown && row_height_ > 0 && !visible.empty()) {
        // The visible strip in content coordinates. With the list at y 100, fully visible and 200
        // high, rows of 24 and an offset of 60, it runs from 60 to 260. Row 2 (60 / 24 = 2.5,
        // rounded down) is the first and row 10 the last, as `end` is 260 / 24 rounded up, 11.
        float top = visible.top() - bounds_.top() + offset;
        float bottom = visible.bottom() - bounds_.top() + offset;
        // The lower bound of 0 comes before the cast, as a negative float has no defined value as
        // an unsigned integer.
        first = static_cast<std::size_t>(std::max(std::floor(top / row_height_), 0.0f));
        end = std::min(count_, static_cast<std::size_t>(std::ceil(bottom / row_height_)));
        // If the strip lies past the last row, `end` is the count and `first` would exceed it; the
        // range becomes empty instead.
        first = std::min(first, end);
    }
    rows_.clear();
    // Lists nested in the rows read this mask, and so build only what shows through this list as
    // well.
    frame.push_prepaint_mask(bounds_);
    for (std::size_t i = first; i < end; ++i) {
        AnyElement& row = rows_.emplace_back(build_(i, window, app));
        // Rows are not children in the list's layout, which is already computed. Each is a layout
        // root of its own, computed here at the list's width and the fixed row height.
        LayoutId id = row.request_layout(window, app);
        frame.layout().compute_at(id, {bounds_.width(), row_height_});
        // In the example above, row 2 goes to 100 + 48 - 60 = 88, partly above the list's top.
        Point at{bounds_.left(), bounds_.top() + static_cast<float>(i) * row_height_ - offset};
        // `at` is already in window coordinates, while a pushed offset adds to the one in force.
        // Taking that one out leaves exactly `at`.
        frame.push_offset(at - frame.offset());
        row.prepaint(window, app);
        frame.pop_offset();
    }
    frame.pop_prepaint_mask();
    if (shown) {
        frame.end_interactive(interactivity_);
    }
    frame.end_record();
    frame.pop_id();
}

void UniformList::paint(Window& window, App& app) {
    if (!paints(style_)) {
        return;
    }
    WindowFrame& frame = frame_of(window);
    Canvas& canvas = canvas_of(window);
    const Style& style = frame.paint_interactive(interactivity_, style_, record_);
    canvas.push_opacity(style.opacity);
    frame.mark_painted(record_);
    canvas.quad({bounds_, style.corner_radii, style.background, style.border_widths,
                 style.border_color, style.border_style});
    // Pushed whatever the overflow style says, because the first and last rows can reach past the
    // edges.
    canvas.push_mask(bounds_, style.corner_radii);
    if (scroll_) {
        canvas.push_scroll_layer(bounds_, scroll_->layer_id(), {0, -scroll_->offset().y});
    }
    // The rows paint under the same id as in prepaint, so that state looked up by id is the same
    // in both.
    frame.push_id(id_);
    for (AnyElement& row : rows_) {
        row.paint(window, app);
    }
    frame.pop_id();
    if (scroll_) {
        // Closes the scroll layer; the pop after it closes the list's own mask.
        canvas.pop_mask();
    }
    canvas.pop_mask();
    canvas.pop_opacity();
}

// ---- Img

LayoutId Img::request_layout(Window& window, App&) {
    const auto natural =
        Size{static_cast<float>(image_.width()), static_cast<float>(image_.height())};
    layout_ = frame_of(window).layout().add_leaf(
        style_,
        [natural](std::optional<float> known_width, std::optional<float> known_height,
                  AvailableSpace, AvailableSpace) -> Measured {
            // An image of 400 by 200 has the ratio 2: a known width of 100 gives a height of 50,
            // and a known height of 100 a width of 200. An image without height counts as square.
            float ratio = natural.height > 0 ? natural.width / natural.height : 1;
            if (known_width && !known_height) {
                // An image of no width has the ratio 0, which must not be divided by.
                return {{*known_width, ratio > 0 ? *known_width / ratio : 0}, std::nullopt};
            }
            if (known_height && !known_width) {
                return {{*known_height * ratio, *known_height}, std::nullopt};
            }
            // With both sides known the ratio plays no part; with neither, the image keeps its
            // pixel size, one unit per pixel.
            return {{known_width.value_or(natural.width), known_height.value_or(natural.height)},
                    std::nullopt};
        });
    return layout_;
}

void Img::prepaint(Window& window, App&) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    ElementRecord record =
        styled_record(ElementKind::Image, id_ ? &*id_ : nullptr, bounds_, style_);
    record.a11y = &a11y_;
    record_ = begin_leaf_record(window, record.id, record);
}

void Img::paint(Window& window, App&) {
    if (!paints(style_)) {
        return;
    }
    Canvas& canvas = canvas_of(window);
    canvas.push_opacity(style_.opacity);
    frame_of(window).mark_painted(record_);
    canvas.shadows(bounds_, style_.corner_radii, style_.rare_looks->shadows);
    // Fill stretches the image to the bounds, so the corner radii can go with the image itself and
    // no mask is needed.
    if (fit_ == ObjectFit::Fill) {
        canvas.image(bounds_, image_, style_.corner_radii);
    } else {
        // At least 1, so an empty image does not divide by zero.
        float sx = bounds_.width() / static_cast<float>(std::max(image_.width(), 1u));
        float sy = bounds_.height() / static_cast<float>(std::max(image_.height(), 1u));
        // An image of 400 by 200 in a box of 100 by 100 has the scales 0.25 and 0.5. Contain takes
        // 0.25 and draws 100 by 50, starting 25 below the top. The other fits take 0.5 and draw
        // 200 by 100, starting 50 left of the box.
        float scale = fit_ == ObjectFit::Contain ? std::min(sx, sy) : std::max(sx, sy);
        Size size{static_cast<float>(image_.width()) * scale,
                  static_cast<float>(image_.height()) * scale};
        Bounds dest{{bounds_.left() + (bounds_.width() - size.width) / 2,
                     bounds_.top() + (bounds_.height() - size.height) / 2},
                    size};
        // Cuts off what reaches past the box, and rounds the box's corners where the image covers
        // them.
        canvas.push_mask(bounds_, style_.corner_radii);
        canvas.image(dest, image_);
        canvas.pop_mask();
    }
    canvas.pop_opacity();
}

// ---- Svg

LayoutId Svg::request_layout(Window& window, App&) {
    text_style_ = text_style(window);
    // The icon's own text settings go over the inherited ones, so a colour set on the icon wins.
    style_.text->apply_to(text_style_, window.rem_size());
    // A node without children or a measure callback: the size comes from the style, not from the
    // drawing.
    layout_ = frame_of(window).layout().add_node(style_, {});
    return layout_;
}

void Svg::prepaint(Window& window, App&) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    ElementRecord record = styled_record(ElementKind::Svg, id_ ? &*id_ : nullptr, bounds_, style_);
    record.text_style = &text_style_;
    record_ = begin_leaf_record(window, record.id, record);
}

void Svg::paint(Window& window, App&) {
    if (!paints(style_)) {
        return;
    }
    frame_of(window).mark_painted(record_);
    // Rasterised at device pixels, so that icons stay sharp at scale 2.
    const float scale = window.scale_factor();
    // Rounded up so that a partly covered pixel is still drawn: 15.3 at scale 2 is 30.6, which
    // makes 31 pixels.
    auto width = static_cast<std::uint32_t>(std::ceil(bounds_.width() * scale));
    auto height = static_cast<std::uint32_t>(std::ceil(bounds_.height() * scale));
    std::optional<Image> image = frame_of(window).svg_image(path_, width, height, colors_);
    // Nothing has been pushed on the canvas yet, so this return leaves no pop undone.
    if (!image) {
        return;
    }
    Canvas& canvas = canvas_of(window);
    canvas.push_opacity(style_.opacity);
    if (colors_ == SvgColors::Own) {
        canvas.image(bounds_, *image);
    } else {
        // Worked out again instead of using text_style_, because a div above may be painting with
        // the text colour of a state layer.
        TextStyle now = text_style(window);
        style_.text->apply_to(now, window.rem_size());
        // The image serves as a mask here, and the text colour is what shows.
        canvas.svg_mask(bounds_, *image, now.color);
    }
    canvas.pop_opacity();
}

// ---- CanvasElement

LayoutId CanvasElement::request_layout(Window& window, App&) {
    layout_ = frame_of(window).layout().add_node(style_, {});
    return layout_;
}

void CanvasElement::prepaint(Window& window, App& app) {
    bounds_ = frame_of(window).layout_bounds(layout_);
    ElementRecord record =
        styled_record(ElementKind::Canvas, id_ ? &*id_ : nullptr, bounds_, style_);
    // In force while the callback runs, so that state it looks up is kept under this element's id.
    IdScope scope(window, id_ ? &*id_ : nullptr);
    record_ = frame_of(window).begin_record(record);
    // Called between begin_record and end_record, so what it records lies inside this element. It
    // runs for a hidden canvas too, unlike the paint callback.
    if (prepaint_) {
        prepaint_(bounds_, window, app);
    }
    frame_of(window).end_record();
}

void CanvasElement::paint(Window& window, App& app) {
    if (!paints(style_)) {
        return;
    }
    IdScope scope(window, id_ ? &*id_ : nullptr);
    canvas_of(window).push_opacity(style_.opacity);
    frame_of(window).mark_painted(record_);
    if (paint_) {
        paint_(bounds_, window, app);
    }
    canvas_of(window).pop_opacity();
}

// ---- Deferred

LayoutId Deferred::request_layout(Window& window, App& app) {
    // The child's layout id is passed on as it is: the wrapper adds no node, and the child takes
    // its usual place in the layout.
    return child_.request_layout(window, app);
}

void Deferred::prepaint(Window& window, App&) {
    // The child is not prepainted here but handed to the frame with its priority. An AnyElement
    // cannot be copied, so the frame works with this very child, which must live until it is
    // drawn.
    frame_of(window).defer_draw(child_, priority_);
}

// ---- Anchored

LayoutId Anchored::request_layout(Window& window, App& app) {
    std::vector<LayoutId> ids;
    ids.reserve(children_.size());
    for (AnyElement& child : children_) {
        ids.push_back(child.request_layout(window, app));
    }
    // Set before the node is added and over whatever the style said, so the content is out of the
    // flow and takes no room among its siblings.
    style_.position = Position::Fixed;
    layout_ = frame_of(window).layout().add_node(style_, ids);
    return layout_;
}

Point Anchored::place(Size size, Point at, const Bounds& window) const {
    bool right = anchor_ == Corner::TopRight || anchor_ == Corner::BottomRight;
    bool bottom = anchor_ == Corner::BottomLeft || anchor_ == Corner::BottomRight;
    // The offset pushes away from the anchored corner, so its sign turns with the side. For `at.x`
    // 300, a width of 120 and an offset of 8, the left edge is at 308 when anchored left and at
    // 172 when anchored right.
    auto origin = [&](bool from_right, bool from_bottom) {
        return Point{from_right ? at.x - size.width - offset_.x : at.x + offset_.x,
                     from_bottom ? at.y - size.height - offset_.y : at.y + offset_.y};
    };
    Point p = origin(right, bottom);
    if (fit_ == AnchoredFit::SwitchAnchor) {
        // The axes flip independently, and each at most once. In a window from 0 to 400, a box 120
        // wide anchored left at 350 would end at 470, so it is anchored right and starts at 230.
        if ((!right && p.x + size.width > window.right()) || (right && p.x < window.left())) {
            right = !right;
        }
        if ((!bottom && p.y + size.height > window.bottom()) || (bottom && p.y < window.top())) {
            bottom = !bottom;
        }
        p = origin(right, bottom);
    }
    // Applies to every fit, and also catches a box that fits on neither side. The left and top
    // edges are applied last and win: a box 500 wide in a window of 400 starts at the left edge
    // and runs out on the right.
    p.x = std::max(std::min(p.x, window.right() - size.width), window.left());
    p.y = std::max(std::min(p.y, window.bottom() - size.height), window.top());
    return p;
}

void Anchored::prepaint(Window& window, App& app) {
    Bounds laid = frame_of(window).layout_bounds(layout_);
    // Without a given position the place the layout chose serves as the anchor point.
    Point origin = place(laid.size, position_.value_or(laid.origin), window.viewport());
    bounds_ = {origin, laid.size};
    ElementRecord record;
    record.kind = ElementKind::Anchored;
    record.bounds = bounds_;
    record.style = &style_;
    record_ = frame_of(window).begin_record(record);
    // The children were laid out from laid.origin, so they are shifted by the distance the box was
    // moved.
    frame_of(window).push_offset(origin - laid.origin);
    for (AnyElement& child : children_) {
        child.prepaint(window, app);
    }
    frame_of(window).pop_offset();
    frame_of(window).end_record();
}

void Anchored::paint(Window& window, App& app) {
    frame_of(window).mark_painted(record_);
    for (AnyElement& child : children_) {
        child.paint(window, app);
    }
}

}  // namespace fw
