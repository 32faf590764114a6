// Hitboxes, hover, mouse and key dispatch, focus and actions of a window's
// frames.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "framework/view/window_frame.hpp"

namespace fw {

namespace {

// The platform's double-click rules, as in tests.
constexpr auto DOUBLE_CLICK_INTERVAL = std::chrono::milliseconds(400);
// Straight-line distance, limit included: a second press 3 to the right of and 4 below the first
// is exactly 5 away and still counts.
constexpr float DOUBLE_CLICK_DISTANCE = 5;

// False for everything but a press or a release, so a move with the left button held is not "left"
// here.
bool is_left(const InputEvent& event) {
    if (const auto* down = std::get_if<MouseDownEvent>(&event)) {
        return down->button == MouseButton::Left;
    }
    if (const auto* up = std::get_if<MouseUpEvent>(&event)) {
        return up->button == MouseButton::Left;
    }
    return false;
}

// Whether an event has a position is decided at compile time from its type, so each event type
// with a `position` member is covered without being named here.
std::optional<Point> position_of(const InputEvent& event) {
    return std::visit(
        [](const auto& e) -> std::optional<Point> {
            if constexpr (requires { e.position; }) {
                return e.position;
            } else {
                return std::nullopt;
            }
        },
        event);
}

// Runs an element's listeners of one phase in list order. It does not look at propagate_: once an
// element has its turn, all its matching listeners run, even if the first one stops the event. The
// callers test the flag between elements.
template <class E, class L>
void run_phased(FrameVector<L>& listeners, const E& event, DispatchPhase phase, Window& window,
                App& app) {
    for (auto& l : listeners) {
        if (l.phase != phase) {
            continue;
        }
        // Only listener types that have a `button` are filtered by it, and an unset button takes
        // every button.
        if constexpr (requires { l.button; }) {
            if (l.button && *l.button != event.button) {
                continue;
            }
        }
        l.listener(event, window, app);
    }
}

// An element's mouse listeners for one event and phase.
void run_element_mouse(Interactivity& it, const InputEvent& event, DispatchPhase phase,
                       Window& window, App& app) {
    std::visit(
        [&](const auto& e) {
            using E = std::remove_cvref_t<decltype(e)>;
            if constexpr (std::is_same_v<E, MouseDownEvent>) {
                run_phased(it.mouse_down, e, phase, window, app);
            } else if constexpr (std::is_same_v<E, MouseUpEvent>) {
                run_phased(it.mouse_up, e, phase, window, app);
            } else if constexpr (std::is_same_v<E, MouseMoveEvent>) {
                run_phased(it.mouse_move, e, phase, window, app);
            } else if constexpr (std::is_same_v<E, ScrollWheelEvent>) {
                run_phased(it.scroll_wheel, e, phase, window, app);
            } else if constexpr (std::is_same_v<E, PinchEvent>) {
                run_phased(it.pinch, e, phase, window, app);
            }
        },
        event);
}

}  // namespace

// ---- focus handles

FocusHandle FocusHandle::create() {
    // The counter is atomic, so handles created on different threads still get different ids. The
    // first id is 1.
    static std::atomic<FocusId> next{1};
    return FocusHandle(std::make_shared<State>(State{next++, true}));
}

// A window without a frame has nothing focused, so the answer is false. Handles are compared by
// id, so copies of one handle are equal here.
bool FocusHandle::is_focused(const Window& window) const {
    const WindowFrame* frame = find_frame(window);
    return frame != nullptr && frame->focused() && frame->focused()->id() == id();
}

bool FocusHandle::contains_focused(const Window& window) const {
    const WindowFrame* frame = find_frame(window);
    return frame != nullptr && frame->contains_focused(id());
}

// ---- prepaint and paint

void WindowFrame::begin_frame_interaction() {
    // What is cleared here points at elements or holds indexes of the previous frame, so it goes
    // together: a hitbox or node index kept across this call would name something else. Focus, a
    // pending press and a drag stay, as they are kept by id, path and value and may outlive a
    // frame.
    tooltip_.reset();
    for (Hitbox& hitbox : hitboxes_) {
        // The buffers of old paths are kept for begin_interactive to fill again; a path that never
        // allocated has nothing worth keeping.
        if (hitbox.path.capacity() > 0) {
            spare_paths_.push_back(std::move(hitbox.path));
        }
    }
    hitboxes_.clear();
    hovered_.clear();
    hovered_list_.clear();
    hover_dependent_.clear();
    prepaint_masks_.clear();
    groups_.clear();
    nodes_.clear();
    nodes_.push_back({});  // the root, where dispatch starts without a focus
    // The root stays at the bottom of the stack for the whole frame, so node_stack_.back() is
    // valid even outside every element with a node.
    node_stack_ = {0};
    root_node_ = 0;
    focusable_.clear();
    hidden_depth_ = 0;
    mouse_entries_.clear();
    window_listeners_.clear();
    has_active_styles_ = false;
    has_focus_styles_ = false;
    has_drag_styles_ = false;
}

// Each mask is stored already cut by those around it, so the last one alone is the whole clip. A
// mask from x 0 to 100 followed by one from 50 to 200 stores 50 to 100.
void WindowFrame::push_prepaint_mask(const Bounds& bounds) {
    prepaint_masks_.push_back(prepaint_masks_.empty() ? bounds
                                                      : prepaint_masks_.back().intersect(bounds));
}

// Pairs with end_interactive: the node and the group pushed here stay open until that call, and
// elements begun in between become their descendants.
void WindowFrame::begin_interactive(Interactivity& it, const Bounds& bounds, std::uint32_t record,
                                    bool has_cursor) {
    // These indexes count for one frame only. They are reset first because an element may get no
    // hitbox, group or node this time, and paint_interactive would otherwise look up a stale one.
    it.hitbox = Interactivity::NONE;
    it.group_hitbox = Interactivity::NONE;
    it.dispatch_node = Interactivity::NONE;
    it.layered.reset();
    if (it.wants_dispatch_node()) {
        // The index is taken before the push, so it is the new node's own. A parent is pushed
        // before its children and so has the lower index; the searches that go by tree order, such
        // as focus_trap and tab_stops, build on that.
        it.dispatch_node = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({node_stack_.back(), &it});
        node_stack_.push_back(it.dispatch_node);
        // With a node of its own, record 0 takes over from node 0 as the place where keys and
        // actions go while nothing is focused.
        if (record == 0) {
            root_node_ = it.dispatch_node;
        }
        // A hidden element keeps its node but is not entered as focusable, so
        // end_frame_interaction drops a focus it held. If several elements share a handle, the
        // last one entered stands for it.
        if (it.focus && hidden_depth_ == 0) {
            focusable_[it.focus->id()] = it.dispatch_node;
            // The bounds and the scroll containers around the element are at hand only during this
            // walk, so they are noted for reveal_focused, which runs once the frame's interaction
            // ends.
            if (reveal_focus_ && focused_ && focused_->id() == it.focus->id()) {
                focused_bounds_ = bounds;
                focused_scrollers_ = scrollers_;
            }
        }
    }
    if (hidden_depth_ == 0 && it.wants_hitbox(has_cursor)) {
        // Cut to the current mask, so that a part scrolled or clipped out of view does not react
        // to the pointer.
        Bounds clipped =
            prepaint_masks_.empty() ? bounds : bounds.intersect(prepaint_masks_.back());
        Hitbox hitbox{clipped, it.occludes, record, node_stack_.back(), &it, {}};
        // Only an element with an id gets a path. Hitbox indexes change from frame to frame, and
        // the path is what recognises an element again in a later one.
        if (records_[record].id != nullptr) {
            // A used buffer is moved in first so that the copy of id_stack_ can reuse its capacity
            // instead of allocating.
            if (!spare_paths_.empty()) {
                hitbox.path = std::move(spare_paths_.back());
                spare_paths_.pop_back();
            }
            hitbox.path = id_stack_;
        }
        it.hitbox = static_cast<std::uint32_t>(hitboxes_.size());
        hitboxes_.push_back(std::move(hitbox));
        // check_hover_change asks for a repaint only when the hover of one of these hitboxes
        // differs from what was painted.
        if (it.depends_on_hover()) {
            hover_dependent_.push_back(it.hitbox);
        }
    }
    if (it.active_style) {
        has_active_styles_ = true;
        // The pressed look is found by comparing the element's path with those of the press, and
        // without an id there is no path to compare.
        if (records_[record].id == nullptr) {
            FW_FATAL("an element with an active style needs an id");
        }
    }
    // A click needs the same element under the press and the release, and the two are matched by
    // path, which takes an id.
    if (!it.click.empty() && records_[record].id == nullptr) {
        FW_FATAL("an element with a click listener needs an id");
    }
    // The tooltip's target is remembered as a path as well, so that it is still recognised after a
    // new frame.
    if (it.tooltip && records_[record].id == nullptr) {
        FW_FATAL("an element with a tooltip needs an id");
    }
    if (it.focus_visible_style) {
        has_focus_styles_ = true;
    }
    if (it.drag_over_style) {
        has_drag_styles_ = true;
    }
    // The group has to be open already, so it belongs to an enclosing element, and the innermost
    // one of that name wins. The lookup comes before this element's own group is pushed below; an
    // element that names its own group thus gets an outer one and not itself.
    if (it.group_hover_name) {
        auto found = groups_.find(*it.group_hover_name);
        if (found != groups_.end() && !found->second.empty()) {
            it.group_hitbox = found->second.back();
            hover_dependent_.push_back(it.group_hitbox);
        }
    }
    // end_interactive tests the same condition before it pops, which keeps the pushes and pops
    // matched for elements without a hitbox.
    if (it.group && it.hitbox != Interactivity::NONE) {
        groups_[*it.group].push_back(it.hitbox);
    }
}

// it.hitbox and it.dispatch_node decide what is popped, so they must still be as begin_interactive
// left them, and calls must nest like the elements do.
void WindowFrame::end_interactive(Interactivity& it) {
    if (it.group && it.hitbox != Interactivity::NONE) {
        groups_[*it.group].pop_back();
    }
    if (it.dispatch_node != Interactivity::NONE) {
        node_stack_.pop_back();
    }
}

// Adds a hitbox without an element: update_hover can take a cursor from its record, while the
// loops that call listeners skip it by its null pointer. It never occludes what lies below.
void WindowFrame::add_cursor_hitbox(const Bounds& bounds, std::uint32_t record) {
    if (hidden_depth_ > 0) {
        return;
    }
    Bounds clipped = prepaint_masks_.empty() ? bounds : bounds.intersect(prepaint_masks_.back());
    hitboxes_.push_back({clipped, false, record, node_stack_.back(), nullptr, {}});
}

// Returns the given style when no layer applies, else a copy kept in the element. The layers run
// in the order group hover, hover, active, focus-visible, drag-over, so where two set the same
// property the later one wins. The copy lasts until begin_interactive resets it.
const Style& WindowFrame::paint_interactive(Interactivity& it, const Style& style,
                                            std::uint32_t record) {
    // Entered in paint order, which run_mouse_listeners walks forwards for the capture phase and
    // backwards for the bubble phase.
    if (it.hitbox != Interactivity::NONE && it.wants_mouse()) {
        mouse_entries_.push_back({&it, 0});
    }
    bool hovered = it.hover_style && is_hovered(it.hitbox);
    bool group_hovered = it.group_hover_style && is_hovered(it.group_hitbox);
    bool active = false;
    // Compared by path, as the press may have begun in an earlier frame whose hitboxes were
    // numbered differently.
    if (it.active_style && press_ && press_->down.button == MouseButton::Left) {
        const ElementPath& path = hitboxes_[it.hitbox].path;
        active = std::find(press_->paths.begin(), press_->paths.end(), path) != press_->paths.end();
    }
    // A focus taken by mouse shows no focus style until keyboard input changes the modality, and
    // set_modality then repaints.
    bool focus_visible = it.focus_visible_style && it.focus && focused_ &&
                         focused_->id() == it.focus->id() && modality_ == InputModality::Keyboard;
    bool drag_over = it.drag_over_style && dragging_files_ && is_hovered(it.hitbox);
    if (!hovered && !group_hovered && !active && !focus_visible && !drag_over) {
        return style;
    }
    it.layered = style;
    if (group_hovered) {
        it.group_hover_style(*it.layered);
    }
    if (hovered) {
        it.hover_style(*it.layered);
    }
    if (active) {
        it.active_style(*it.layered);
    }
    if (focus_visible) {
        it.focus_visible_style(*it.layered);
    }
    if (drag_over) {
        it.drag_over_style(*it.layered);
    }
    // The record now points at the layered copy, so that later readers, such as the cursor lookup
    // in update_hover, see the layers too. The pointer leads into the element's Interactivity,
    // which must stay in place as long as the record is read.
    records_[record].style = &*it.layered;
    return *it.layered;
}

// Window listeners share one order with the elements. A null element marks such an entry, and the
// index says which function to call: the third listener added gets index 2.
void WindowFrame::add_window_mouse_listener(
    Fn<void(const InputEvent&, DispatchPhase, Window&, App&)> f) {
    window_listeners_.push_back(std::move(f));
    mouse_entries_.push_back({nullptr, static_cast<std::uint32_t>(window_listeners_.size() - 1)});
}

// Goes from the last hitbox, the topmost, down to the first; whatever contains the pointer is
// hovered until something occludes the rest. With hitboxes 0, 1 and 2 under the pointer and 1
// occluding, 2 and 1 are hovered, 0 is not, and hovered_list_ is {2, 1}.
void WindowFrame::update_hover() {
    hovered_.assign(hitboxes_.size(), false);
    hovered_list_.clear();
    cursor_.reset();
    // Without a known pointer nothing is hovered, but hovered_ already has one entry for each
    // hitbox, so lookups by index stay in range.
    if (!mouse_position_) {
        window_.set_cursor(Cursor::Arrow);
        return;
    }
    bool blocked = false;
    for (std::size_t i = hitboxes_.size(); i-- > 0;) {
        const Hitbox& h = hitboxes_[i];
        if (blocked || !h.bounds.contains(*mouse_position_)) {
            continue;
        }
        hovered_[i] = true;
        hovered_list_.push_back(static_cast<std::uint32_t>(i));
        // The topmost hovered style that names a cursor decides; one that names none leaves the
        // choice to those below it.
        if (!cursor_ && records_[h.record].style != nullptr &&
            records_[h.record].style->rare_looks->cursor) {
            cursor_ = records_[h.record].style->rare_looks->cursor;
        }
        // Set only after this hitbox was counted, so an occluding element is itself hovered.
        blocked = h.occludes;
    }
    window_.set_cursor(cursor_.value_or(Cursor::Arrow));
}

void WindowFrame::end_frame_interaction(App&) {
    // Notes the hover this frame was drawn with, in the order of hover_dependent_, because
    // check_hover_change compares the two lists position by position.
    painted_hover_.clear();
    for (std::uint32_t h : hover_dependent_) {
        painted_hover_.push_back(is_hovered(h));
    }
    if (focused_ && !focusable_.contains(focused_->id())) {
        focused_.reset();  // its element was not rendered
    }
    if (reveal_focus_ && focused_) {
        reveal_focused();
    }
    // Cleared whether or not anything moved: a focus change scrolls its element into view once,
    // and later frames leave the user's own scrolling alone.
    reveal_focus_ = false;
    focused_scrollers_.clear();
}

namespace {

// The change of a scroll offset along one axis that brings [start, end] into
// [view_start, view_end]: its far edge first, then its near edge, so that an
// element larger than the view shows its start.
float reveal_by(float start, float end, float view_start, float view_end) {
    // With a view from 0 to 100, an element from 120 to 150 gives 50 and then ends at 100. One
    // that already ends inside the view gives 0 here.
    float by = std::max(end - view_end, 0.0f);
    // An element from 20 to 150 got 50 above, which would put its start at -30; taking 30 back
    // leaves 20, and the start lands on 0. One from -30 to 10 got 0 and ends with -30.
    if (start - by < view_start) {
        by -= view_start - (start - by);
    }
    return by;
}

}  // namespace

// Innermost first: each container moves by what the element lies outside
// its viewport, and the element moves with it for the containers further out.
void WindowFrame::reveal_focused() {
    Bounds target = focused_bounds_;
    bool moved = false;
    for (auto s = focused_scrollers_.rbegin(); s != focused_scrollers_.rend(); ++s) {
        const Point before = s->handle.offset();
        Point offset = before;
        offset.x +=
            reveal_by(target.left(), target.right(), s->viewport.left(), s->viewport.right());
        offset.y +=
            reveal_by(target.top(), target.bottom(), s->viewport.top(), s->viewport.bottom());
        // Clamped before the comparison: near the end of its content a container moves less than
        // asked, and the target may shift only by the movement that really takes place.
        offset = s->handle.clamped(offset);
        if (offset != before) {
            s->handle.set_offset(offset);
            // A larger offset moves the content up or left, hence the old offset minus the new
            // one: going from 10 to 40 shifts the target by -30.
            target = target.translated({before.x - offset.x, before.y - offset.y});
            moved = true;
        }
    }
    // The current frame was laid out with the old offsets, so the new ones need another frame to
    // show.
    if (moved) {
        window_.refresh();
    }
}

// ---- hover

void WindowFrame::check_hover_change(App& app) {
    // Copied because update_hover overwrites the list. The copy is what tells which elements were
    // entered or left.
    std::vector<std::uint32_t> before = hovered_list_;
    update_hover();
    if (before == hovered_list_) {
        return;  // what the last move decided still holds
    }
    bool repaint = false;
    // Compared with the painted frame, so moving between elements whose looks do not depend on
    // hover calls their listeners but draws nothing.
    for (std::size_t i = 0; i < hover_dependent_.size(); ++i) {
        if (painted_hover_[i] != is_hovered(hover_dependent_[i])) {
            repaint = true;
        }
    }
    // Entered and left, in hitbox order.
    std::vector<std::uint32_t> changed;
    // set_symmetric_difference needs sorted ranges, and hovered_list_ runs from the top down. {5,
    // 2} before and {5, 3} now leave {2, 3}: 2 was left and 3 entered.
    std::ranges::sort(before);
    std::vector<std::uint32_t> now = hovered_list_;
    std::ranges::sort(now);
    std::ranges::set_symmetric_difference(before, now, std::back_inserter(changed));
    for (std::uint32_t i : changed) {
        Interactivity* it = hitboxes_[i].element;
        if (it != nullptr && it->hover_listener) {
            // hovered_ holds the new state, so the listener gets true when its element was entered
            // and false when it was left.
            it->hover_listener(hovered_[i], window_, app);
        }
    }
    if (repaint) {
        window_.refresh();
    }
}

// ---- tooltips

namespace {
constexpr auto TOOLTIP_DELAY = std::chrono::milliseconds(500);
constexpr float TOOLTIP_GAP = 6;
}  // namespace

// Raising the generation makes a wait under way stale even when no tooltip is up yet. The window
// is refreshed only if one was showing, since each press, release and wheel step comes through
// here.
void WindowFrame::hide_tooltip() {
    ++tooltip_generation_;
    tooltip_timer_.reset();
    if (tooltip_shown_) {
        tooltip_shown_ = false;
        window_.refresh();
    }
}

// The pointer moved: over the element it shows for, a shown tooltip stays;
// anywhere else it hides, and a rest of 500 ms over an element with a
// tooltip shows that one.
void WindowFrame::update_tooltip_target(App& app) {
    std::optional<ElementPath> target;
    for (std::uint32_t i : hovered_list_) {  // topmost first
        const Hitbox& h = hitboxes_[i];
        if (h.element != nullptr && h.element->tooltip) {
            // Kept as a path because the next frame numbers its hitboxes anew.
            target = h.path;
            break;
        }
    }
    if (tooltip_shown_ && target == tooltip_target_) {
        return;
    }
    // This also drops a wait under way, so while no tooltip is shown each move starts the 500 ms
    // again, even within the same element.
    hide_tooltip();
    tooltip_target_ = std::move(target);
    if (!tooltip_target_) {
        return;
    }
    // The task holds the window by handle and not by reference, since it runs on after this call.
    // Keeping the task in tooltip_timer_ lets hide_tooltip drop it.
    tooltip_timer_ = app.spawn([window = AnyWindowHandle(window_.id()),
                                generation = tooltip_generation_](AsyncApp cx) -> Task<> {
        co_await cx.timer(TOOLTIP_DELAY);
        (void)window.update(cx, [generation](Window& w, App&) {
            WindowFrame& frame = frame_of(w);
            // The generation differs if the tooltip was hidden or aimed at something else during
            // the wait; this wait then shows nothing.
            if (frame.tooltip_generation_ == generation && frame.tooltip_target_) {
                frame.tooltip_shown_ = true;
                frame.tooltip_at_ = frame.mouse_position_.value_or(Point{});
                w.refresh();
            }
        });
    });
}

// Placed at the x the pointer had when the tooltip appeared and just under the given bounds: a
// bottom edge at 40 puts it at y 46. draw_tooltip may still move it to fit the window.
void WindowFrame::set_tooltip(AnyElement tooltip, const Bounds& below) {
    tooltip_ = std::move(tooltip);
    tooltip_origin_ = {tooltip_at_.x, below.bottom() + TOOLTIP_GAP};
}

// After the main tree and the deferred elements: the tooltip laid out at its
// own size, kept inside the window, prepainted (paint = false) or painted
// above everything.
void WindowFrame::draw_tooltip(App& app, bool paint) {
    // The call with paint = false has to come first in a frame, as it lays out and places the
    // content that the painting call draws.
    if (!tooltip_) {
        return;
    }
    if (paint) {
        Canvas::Layer layer = canvas_.begin_layer();
        tooltip_->paint(window_, app);
        canvas_.end_layer(std::move(layer));
        return;
    }
    // Aligned to the start, the content keeps its own size on the cross axis instead of being
    // stretched to the window.
    tooltip_wrapper_.display = Display::Flex;
    tooltip_wrapper_.align_items = Align::Start;
    LayoutId content = tooltip_->request_layout(window_, app);
    LayoutId root = layout_.add_node(tooltip_wrapper_, std::span<const LayoutId>(&content, 1));
    const Bounds viewport = window_.viewport();
    layout_.compute(root, viewport.size);
    Bounds laid = layout_.bounds(content);
    // The inner max keeps the upper limit from going below 0, as std::clamp requires; a tooltip
    // larger than the window then starts at 0. One 200 wide, asked for at x 700 in a window 800
    // wide, moves to 600.
    Point at{
        std::clamp(tooltip_origin_.x, 0.0f, std::max(viewport.width() - laid.width(), 0.0f)),
        std::clamp(tooltip_origin_.y, 0.0f, std::max(viewport.height() - laid.height(), 0.0f))};
    // The layout has already placed the content at laid.origin, so only the difference is pushed,
    // and it must be popped again before anything else is prepainted.
    push_offset(at - laid.origin);
    tooltip_->prepaint(window_, app);
    pop_offset();
}

// ---- mouse

void WindowFrame::dispatch(const InputEvent& event, App& app) {
    // Both flags belong to a single event, so they are reset before any listener of this one can
    // run.
    propagate_ = true;
    default_prevented_ = false;
    if (std::holds_alternative<KeyDownEvent>(event)) {
        dispatch_key_down(std::get<KeyDownEvent>(event), app);
    } else if (std::holds_alternative<KeyUpEvent>(event)) {
        dispatch_key_up(std::get<KeyUpEvent>(event), app);
    } else if (const auto* text = std::get_if<TextInputEvent>(&event)) {
        set_modality(InputModality::Keyboard);
        insert_text(text->text, app);
    } else if (const auto* preedit = std::get_if<TextPreeditEvent>(&event)) {
        set_modality(InputModality::Keyboard);
        // Text being composed goes to the focused element alone. Without a focus it is dropped and
        // does not fall back to the root as keys do.
        std::uint32_t node = focused_ ? node_of(focused_->id()) : Interactivity::NONE;
        if (node != Interactivity::NONE && nodes_[node].element->text_preedit) {
            nodes_[node].element->text_preedit(preedit->text, window_, app);
        }
    } else if (std::holds_alternative<FileDragMoveEvent>(event) ||
               std::holds_alternative<FileDropEvent>(event) ||
               std::holds_alternative<FileDragExitEvent>(event)) {
        dispatch_file_drag(event, app);
    } else {
        dispatch_mouse(event, app);
    }
}

void WindowFrame::dispatch_mouse(const InputEvent& original, App& app) {
    // Copied because count_clicks writes the click count into the event, and the listeners must
    // see that count.
    InputEvent event = original;
    set_modality(InputModality::Mouse);
    // The hover is brought up to the event's position before anything else, since the listeners,
    // the press and the click all ask hovered_ what lies under the pointer.
    follow_pointer(event, app);
    count_clicks(event, app);
    // Read before the listeners run, so that begin_press can tell whether one of them moved the
    // focus.
    const std::optional<FocusId> focus_before =
        focused_ ? std::optional(focused_->id()) : std::nullopt;
    run_mouse_listeners(event, app);
    // The drag, the press and the release below are handled even if a listener stopped the event:
    // stop_propagation ends the walk over the listeners, not the click or the drag.
    if (const auto* move = std::get_if<MouseMoveEvent>(&event); move && drag_) {
        if (move->pressed_button == MouseButton::Left) {
            move_drag(move->position);
        } else {
            drag_.reset();  // released where the window did not see it
            window_.refresh();
        }
    }
    if (const auto* down = std::get_if<MouseDownEvent>(&event); down && is_left(event)) {
        begin_press(*down, focus_before);
    } else if (const auto* up = std::get_if<MouseUpEvent>(&event); up && is_left(event)) {
        end_press(*up, app);
    }
}

// The hover and the tooltip follow the pointer; anything but a move hides
// the tooltip.
void WindowFrame::follow_pointer(const InputEvent& event, App& app) {
    // An event at the known position is no movement: the hover is not worked out again and a
    // waiting tooltip keeps its time.
    if (std::optional<Point> at = position_of(event); at && at != mouse_position_) {
        mouse_position_ = at;
        check_hover_change(app);
        if (std::holds_alternative<MouseMoveEvent>(event)) {
            update_tooltip_target(app);
        }
    }
    if (!std::holds_alternative<MouseMoveEvent>(event)) {
        hide_tooltip();  // a press, a release or the wheel
    }
}

// A press soon after one of the same button close by counts on from it; a
// release has its press's count.
void WindowFrame::count_clicks(InputEvent& event, App& app) {
    if (auto* down = std::get_if<MouseDownEvent>(&event)) {
        // Presses at 0, 300 and 600 ms on one spot count 1, 2 and 3, because each is measured from
        // the one before it and not from the first. Another at 1100 ms comes 500 ms later and
        // starts again at 1.
        Instant now = app.now();
        bool again = last_down_ && last_down_->button == down->button &&
                     now - last_down_at_ <= DOUBLE_CLICK_INTERVAL &&
                     std::hypot(down->position.x - last_down_->position.x,
                                down->position.y - last_down_->position.y) <= DOUBLE_CLICK_DISTANCE;
        down->click_count = again ? last_down_->click_count + 1 : 1;
        // Stored with its new count, from which the next press counts on.
        last_down_ = *down;
        last_down_at_ = now;
    } else if (auto* up = std::get_if<MouseUpEvent>(&event)) {
        // Without any press seen so far, a release counts as 1.
        up->click_count = last_down_ ? last_down_->click_count : 1;
    }
}

// The capture phase from the root, then the bubble phase back, over the
// hovered elements and the window's listeners, until one stops it.
void WindowFrame::run_mouse_listeners(const InputEvent& event, App& app) {
    // Listeners may register none during dispatch (no frame is drawn inside
    // an update), so the entries stay put.
    for (const MouseEntry& entry : mouse_entries_) {
        if (!propagate_) {
            break;
        }
        // A window listener is called wherever the pointer is, an element only while it is
        // hovered.
        if (entry.element == nullptr) {
            window_listeners_[entry.window_listener](event, DispatchPhase::Capture, window_, app);
        } else if (is_hovered(entry.element->hitbox)) {
            run_element_mouse(*entry.element, event, DispatchPhase::Capture, window_, app);
        }
    }
    // The same entries from the back. A stop in the capture phase leaves propagate_ false, so this
    // loop then ends at once.
    for (auto entry = mouse_entries_.rbegin(); entry != mouse_entries_.rend(); ++entry) {
        if (!propagate_) {
            break;
        }
        if (entry->element == nullptr) {
            window_listeners_[entry->window_listener](event, DispatchPhase::Bubble, window_, app);
        } else if (is_hovered(entry->element->hitbox)) {
            run_element_mouse(*entry->element, event, DispatchPhase::Bubble, window_, app);
        }
    }
}

// A left press remembers the elements under it for the click its release
// makes.
void WindowFrame::begin_press(const MouseDownEvent& down, std::optional<FocusId> focus_before) {
    PendingPress press{down, {}};
    std::uint32_t top = Interactivity::NONE;
    // Going upwards leaves the topmost hovered hitbox in `top`. Every hovered element with an id
    // is noted, not just that one, as any of them may have a click listener.
    for (std::uint32_t i = 0; i < hitboxes_.size(); ++i) {
        if (hovered_[i]) {
            top = i;
            if (!hitboxes_[i].path.empty()) {
                press.paths.push_back(hitboxes_[i].path);
            }
        }
    }
    press_ = std::move(press);
    // A press outside every focusable element clears the focus (Space must
    // not press the last button again), unless a listener moved it.
    const std::optional<FocusId> focus_now =
        focused_ ? std::optional(focused_->id()) : std::nullopt;
    // The order of the tests matters, because focus_nearest_focusable moves the focus as it
    // answers. prevent_default skips both that and the blur, so a listener can keep a press from
    // changing the focus at all.
    if (!default_prevented_ && (top == Interactivity::NONE || !focus_nearest_focusable(top)) &&
        focus_now == focus_before) {
        blur();
    }
    if (has_active_styles_) {
        window_.refresh();
    }
}

// A left release ends a drag, or clicks the elements pressed and released
// on, from the top, until one stops it.
void WindowFrame::end_press(const MouseUpEvent& up, App& app) {
    // Taken out before any click listener runs, so the press is over whichever way this function
    // ends.
    std::optional<PendingPress> press = std::exchange(press_, std::nullopt);
    if (has_active_styles_) {
        window_.refresh();
    }
    // Called for each left release, so a drag that never got going is cleared too; that one
    // returns false and the click goes ahead.
    if (end_drag(up, app)) {
        press.reset();  // a drag is no click
    }
    if (!press) {
        return;
    }
    // The click is an event of its own: a listener that stopped the release does not stop the
    // click as well.
    propagate_ = true;
    ClickEvent click{press->down, up};
    for (std::size_t i = hitboxes_.size(); i-- > 0 && propagate_;) {
        Hitbox& h = hitboxes_[i];
        // Matched by path, as a new frame may have come between press and release. Pressing on one
        // button and releasing on another clicks neither, but an element with an id and a click
        // listener that was hovered both times is clicked.
        if (!hovered_[i] || h.element == nullptr || h.element->click.empty() ||
            std::find(press->paths.begin(), press->paths.end(), h.path) == press->paths.end()) {
            continue;
        }
        for (auto& listener : h.element->click) {
            listener(click, window_, app);
        }
    }
}

// ---- files dragged from elsewhere

void WindowFrame::dispatch_file_drag(const InputEvent& event, App& app) {
    if (const auto* over = std::get_if<FileDragMoveEvent>(&event)) {
        dragging_files_ = true;
        if (mouse_position_ != over->position) {
            mouse_position_ = over->position;
            // Only the hover state is updated: unlike check_hover_change this calls no hover
            // listeners, so elements are not told of a pointer that carries files.
            update_hover();
            if (has_drag_styles_) {
                window_.refresh();  // the drag-over layers follow the pointer
            }
        }
        return;
    }
    // A drop and an exit both end the drag. The old value tells whether drag-over layers may still
    // be showing and need the repaint below.
    const bool was_dragging = std::exchange(dragging_files_, false);
    if (const auto* drop = std::get_if<FileDropEvent>(&event)) {
        // The drop's own position decides who gets the files, and it may differ from that of the
        // last move.
        mouse_position_ = drop->position;
        update_hover();
        // The innermost element that takes files gets them.
        for (std::size_t i = hitboxes_.size(); i-- > 0;) {
            Interactivity* it = hitboxes_[i].element;
            if (hovered_[i] && it != nullptr && it->drop_paths) {
                it->drop_paths(drop->paths, drop->position, window_, app);
                break;
            }
        }
    }
    if (was_dragging && has_drag_styles_) {
        window_.refresh();
    }
}

// ---- focus

void WindowFrame::set_modality(InputModality modality) {
    // Nearly every input comes through here, so only a real change repaints, and only if a focused
    // element could look different for it.
    if (modality_ != modality) {
        modality_ = modality;
        if (has_focus_styles_ && focused_) {
            window_.refresh();
        }
    }
}

void WindowFrame::tell_focus_lost() {
    // Must run before focused_ changes, as it finds the element that is losing the focus through
    // it. An element missing from the current frame is not told.
    std::uint32_t node = focused_ ? node_of(focused_->id()) : Interactivity::NONE;
    if (node == Interactivity::NONE || !nodes_[node].element->focus_lost) {
        return;
    }
    // The listener is the last frame's: it is told only while that frame
    // stands, and outside whatever update moved the focus.
    Interactivity* element = nodes_[node].element;
    window_.app().defer([window = window_.handle(), element, frame = frames_](App& app) {
        (void)window.update(app, [element, frame](Window& w, App& a) {
            const WindowFrame* now = find_frame(w);
            if (now != nullptr && now->frame_count() == frame) {
                element->focus_lost(w, a);
            }
        });
    });
}

void WindowFrame::focus(const FocusHandle& handle) {
    // Focusing what already has the focus does nothing: no listener is told, nothing scrolls and
    // no frame is asked for.
    if (!focused_ || focused_->id() != handle.id()) {
        tell_focus_lost();
        focused_ = handle;
        // Where the element lies is learned in the next frame's prepaint, so only the wish is
        // noted here.
        reveal_focus_ = true;
        window_.refresh();
    }
}

void WindowFrame::blur() {
    if (focused_) {
        tell_focus_lost();
        focused_.reset();
        window_.refresh();
    }
}

// NONE for an id that the current frame does not hold as focusable, which includes hidden
// elements.
std::uint32_t WindowFrame::node_of(FocusId id) const {
    auto found = focusable_.find(id);
    return found != focusable_.end() ? found->second : Interactivity::NONE;
}

// Falls back to the root, so keys and actions have a place to start without a focus. Code that
// must reach only the focused element calls node_of instead.
std::uint32_t WindowFrame::focus_node() const {
    std::uint32_t node = focused_ ? node_of(focused_->id()) : Interactivity::NONE;
    return node != Interactivity::NONE ? node : root_node_;
}

// Climbs from the focused node to the root. An element contains itself, so this is also true when
// the id itself has the focus.
bool WindowFrame::contains_focused(FocusId id) const {
    std::uint32_t target = node_of(id);
    if (target == Interactivity::NONE || !focused_) {
        return false;
    }
    for (std::uint32_t at = node_of(focused_->id()); at != Interactivity::NONE;
         at = nodes_[at].parent) {
        if (at == target) {
            return true;
        }
    }
    return false;
}

// Ordered from the root down: node 5 inside node 2 gives {0, 2, 5}. Callers walk it forwards to
// capture and backwards to bubble, and skip 0, which is pushed without an element.
std::vector<std::uint32_t> WindowFrame::path_to(std::uint32_t node) const {
    std::vector<std::uint32_t> path;
    if (nodes_.empty()) {
        return path;  // before the first frame
    }
    for (std::uint32_t at = node; at != Interactivity::NONE; at = nodes_[at].parent) {
        path.push_back(at);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// ---- values dragged inside the window

void WindowFrame::begin_drag(std::shared_ptr<const void> value, std::type_index type, Point from) {
    // The drag is only pending at first: until move_drag has seen enough movement, a release still
    // counts as a click. A drag already held is replaced.
    drag_ = Drag{std::move(value), type, from};
}

void WindowFrame::move_drag(Point to) {
    // Going from (0, 0) to (2, 3) is about 3.6 and not yet a drag; (4, 0) is. Once moving, the
    // drag stays so even if the pointer returns to its start.
    constexpr float start_distance = 4;
    if (!drag_->moving &&
        std::hypot(to.x - drag_->from.x, to.y - drag_->from.y) >= start_distance) {
        drag_->moving = true;
    }
    if (drag_->moving) {
        window_.refresh();  // previews follow the pointer
    }
}

// Returns whether a drag was moving, not whether the value was taken: letting go over nothing is
// still true, so that end_press makes no click of it.
bool WindowFrame::end_drag(const MouseUpEvent& up, App& app) {
    std::optional<Drag> drag = std::exchange(drag_, std::nullopt);
    if (!drag || !drag->moving) {
        return false;
    }
    window_.refresh();
    // The innermost element under the pointer that takes the value's type.
    for (std::uint32_t i : hovered_list_) {
        Interactivity* it = hitboxes_[i].element;
        if (it == nullptr) {
            continue;
        }
        // An element that takes only other types is passed over, and the search goes on with the
        // one below.
        for (DropListener& drop : it->drops) {
            if (drop.type == drag->type) {
                // The listener gets a bare pointer. The local `drag` owns the value, which
                // therefore lives at least as long as this call.
                drop.listener(drag->value.get(), up.position, window_, app);
                return true;
            }
        }
    }
    return true;
}

// Climbs from the dispatch node the hitbox lies in, so a press on a label inside a button can
// focus the button. It stops before node 0, which has no element to ask.
bool WindowFrame::focus_nearest_focusable(std::uint32_t hitbox) {
    for (std::uint32_t at = hitboxes_[hitbox].node; at != Interactivity::NONE && at != 0;
         at = nodes_[at].parent) {
        if (nodes_[at].element->focus) {
            focus(*nodes_[at].element->focus);
            reveal_focus_ = false;  // what was pressed is in view
            return true;
        }
    }
    return false;
}

void WindowFrame::focus_next() {
    move_focus(TabDirection::Forward);
}

void WindowFrame::focus_prev() {
    move_focus(TabDirection::Backward);
}

// The last trap in tree order wins, so an inner or later one overrides those before it. The result
// 0 means no trap, and lies_in then lets every node through.
std::uint32_t WindowFrame::focus_trap() const {
    std::uint32_t trap = 0;
    for (std::uint32_t n = 1; n < nodes_.size(); ++n) {
        if (nodes_[n].element->traps_focus) {
            trap = n;
        }
    }
    return trap;
}

// A node lies in itself.
bool WindowFrame::lies_in(std::uint32_t node, std::uint32_t ancestor) const {
    for (std::uint32_t n = node; n != Interactivity::NONE; n = nodes_[n].parent) {
        if (n == ancestor) {
            return true;
        }
    }
    // Ancestor 0 holds everything, even when the walk started from NONE.
    return ancestor == 0;
}

std::vector<std::uint32_t> WindowFrame::tab_stops(std::uint32_t within) const {
    const std::uint32_t trap = focus_trap();
    std::vector<std::uint32_t> stops;
    for (std::uint32_t n = 1; n < nodes_.size(); ++n) {
        const auto& focus = nodes_[n].element->focus;
        // Comparing with node_of leaves out hidden elements, which have no entry, and counts a
        // handle shared by several elements once, at the node that stands for it.
        if (focus && is_tab_stop(*nodes_[n].element) && node_of(focus->id()) == n &&
            lies_in(n, trap) && lies_in(n, within)) {
            stops.push_back(n);
        }
    }
    return stops;
}

// From the focused tab stop to the next or previous one, wrapping round; from
// none, to the first or the last.
void WindowFrame::move_focus(TabDirection direction) {
    std::vector<std::uint32_t> stops = tab_stops(0);
    if (stops.empty()) {
        return;
    }
    // A focus that is no tab stop, or lies outside the trap, is not found in the list and is
    // treated like no focus.
    std::uint32_t current = focused_ ? node_of(focused_->id()) : Interactivity::NONE;
    auto at = std::find(stops.begin(), stops.end(), current);
    std::uint32_t target = 0;
    if (direction == TabDirection::Forward) {
        // With stops {3, 5, 8}, forward from 5 goes to 8, from 8 round to 3, and from none to 3.
        target = at == stops.end() || at + 1 == stops.end() ? stops.front() : *(at + 1);
    } else {
        // With the same stops, backward from 3 goes round to 8, and from none to 8.
        target = at == stops.end() || at == stops.begin() ? stops.back() : *(at - 1);
    }
    focus(*nodes_[target].element->focus);
}

// From the region that holds the focus to the next or previous one that has
// a tab stop, wrapping round; from none, to the first or the last.
void WindowFrame::move_region(TabDirection direction) {
    const std::uint32_t trap = focus_trap();
    std::vector<std::uint32_t> regions;
    for (std::uint32_t n = 1; n < nodes_.size(); ++n) {
        // A region without a reachable tab stop is left out, so the tab_stops(target).front() at
        // the end always has an element to return.
        if (nodes_[n].element->focus_region && lies_in(n, trap) && !tab_stops(n).empty()) {
            regions.push_back(n);
        }
    }
    if (regions.empty()) {
        return;
    }
    const std::uint32_t focus_at = focused_ ? node_of(focused_->id()) : Interactivity::NONE;
    // The innermost region holding the focus: the last in tree order.
    auto at = regions.end();
    // The loop does not stop at the first match: with region 4 inside region 2 and the focus in 4,
    // both match and the later one, 4, is kept.
    for (auto r = regions.begin(); r != regions.end(); ++r) {
        if (focus_at != Interactivity::NONE && lies_in(focus_at, *r)) {
            at = r;
        }
    }
    std::uint32_t target = 0;
    if (direction == TabDirection::Forward) {
        target = at == regions.end() || at + 1 == regions.end() ? regions.front() : *(at + 1);
    } else {
        target = at == regions.end() || at == regions.begin() ? regions.back() : *(at - 1);
    }
    focus(*nodes_[tab_stops(target).front()].element->focus);
}

bool WindowFrame::open_menu_bar(App& app) {
    const std::uint32_t trap = focus_trap();
    // Searched from the last node back, and only inside the trap, so a menu bar outside a trapping
    // element stays closed. The root is not asked.
    for (std::uint32_t n = static_cast<std::uint32_t>(nodes_.size()); n-- > 1;) {
        if (nodes_[n].element->menu_key && lies_in(n, trap)) {
            nodes_[n].element->menu_key(window_, app);
            return true;
        }
    }
    return false;
}

// ---- keys and actions

std::vector<KeyContext> WindowFrame::context_stack() const {
    // The outermost context comes first and that of the focused element last; match and
    // keystrokes_for both get it in this order.
    std::vector<KeyContext> stack;
    for (std::uint32_t n : path_to(focus_node())) {
        if (n != 0 && nodes_[n].element->key_context) {
            stack.push_back(*nodes_[n].element->key_context);
        }
    }
    return stack;
}

void WindowFrame::dispatch_key_down(const KeyDownEvent& event, App& app) {
    set_modality(InputModality::Keyboard);
    hide_tooltip();
    // Worked out once: the key listeners and a binding's action follow this path even if one of
    // the listeners moves the focus.
    std::vector<std::uint32_t> path = path_to(focus_node());
    // 1. key-down listeners, capture then bubble
    for (std::uint32_t n : path) {
        if (n != 0 && propagate_) {
            run_phased(nodes_[n].element->key_down, event, DispatchPhase::Capture, window_, app);
        }
    }
    for (auto n = path.rbegin(); n != path.rend() && propagate_; ++n) {
        if (*n != 0) {
            run_phased(nodes_[*n].element->key_down, event, DispatchPhase::Bubble, window_, app);
        }
    }
    const Modifiers& m = event.keystroke.mods;
    // A stopped key reaches neither the bindings nor Tab; its text still goes in.
    if (propagate_) {
        // 2. bindings
        std::vector<KeyContext> contexts = context_stack();
        // A matching binding uses up the key whether or not anything handles its action: neither
        // the focus keys nor text insertion follow.
        if (const KeyBinding* binding = app.key_map().match(event.keystroke, contexts)) {
            propagate_ = true;
            dispatch_action_on(path, *binding->action, app);
            return;
        }
        // 3. Tab traversal, the regions, the menu bar
        const std::string& key = event.keystroke.key;
        const TabDirection direction = m.shift ? TabDirection::Backward : TabDirection::Forward;
        // Shift is not tested here because it only sets the direction. Tab with Control goes on to
        // the next test.
        if (key == "tab" && !m.control && !m.alt && !m.platform) {
            move_focus(direction);
            return;
        }
        // Control+Tab and plain F6 both move by region, backwards with Shift. F6 with Control
        // matches neither.
        if (((key == "tab" && m.control) || (key == "f6" && !m.control)) && !m.alt && !m.platform) {
            move_region(direction);
            return;
        }
        // Only F10 without modifiers. If no element takes the menu key, the key goes on to the
        // text step.
        if (key == "f10" && m == Modifiers{} && open_menu_bar(app)) {
            return;
        }
    }
    // 4. text insertion into the focused input, unless a listener prevented
    // it; Control, Alt and Super make no text (AltGr does).
    if (event.keystroke.key_char && !default_prevented_ && !m.control && !m.alt && !m.platform &&
        event.keystroke.key != "enter" && event.keystroke.key != "escape" &&
        event.keystroke.key != "backspace") {
        // Enter, Escape and Backspace are kept out even when they carry a character, so a text
        // input has to handle them as keys or actions.
        insert_text(*event.keystroke.key_char, app);
    }
}

// Text goes to the focused element alone, never to its ancestors, and is dropped if that element
// takes none. Typed keys and TextInputEvent both end here.
void WindowFrame::insert_text(const std::string& text, App& app) {
    std::uint32_t node = focused_ ? node_of(focused_->id()) : Interactivity::NONE;
    if (node != Interactivity::NONE && nodes_[node].element->text_input && !text.empty()) {
        nodes_[node].element->text_input(text, window_, app);
    }
}

void WindowFrame::dispatch_key_up(const KeyUpEvent& event, App& app) {
    // Follows the focus at the time of the release: if it moved while the key was down, the new
    // element gets the key-up without having had the key-down.
    std::vector<std::uint32_t> path = path_to(focus_node());
    for (std::uint32_t n : path) {
        if (n != 0 && propagate_) {
            run_phased(nodes_[n].element->key_up, event, DispatchPhase::Capture, window_, app);
        }
    }
    for (auto n = path.rbegin(); n != path.rend() && propagate_; ++n) {
        if (*n != 0) {
            run_phased(nodes_[*n].element->key_up, event, DispatchPhase::Bubble, window_, app);
        }
    }
}

// Returns whether the action was handled. The phases have opposite defaults: an action passes a
// capture listener unless it stops it, but ends at the first bubble listener unless that one
// passes it on.
bool WindowFrame::dispatch_action_on(std::span<const std::uint32_t> path, const Action& action,
                                     App& app) {
    const std::type_index type = action.type();
    // Key or mouse listeners may have left the flag false before this action was sent, so it
    // starts afresh.
    propagate_ = true;
    for (std::uint32_t n : path) {
        if (n == 0) {
            continue;
        }
        for (ActionListener& l : nodes_[n].element->actions) {
            // The flag is tested for each listener, so unlike in run_phased a stop also holds back
            // the remaining listeners of the same element.
            if (l.phase == DispatchPhase::Capture && l.type == type && propagate_) {
                l.listener(action, window_, app);
            }
        }
    }
    if (!propagate_) {
        return true;
    }
    for (auto n = path.rbegin(); n != path.rend(); ++n) {
        if (*n == 0) {
            continue;
        }
        for (ActionListener& l : nodes_[*n].element->actions) {
            if (l.phase != DispatchPhase::Bubble || l.type != type) {
                continue;
            }
            // Cleared before each listener, so every one of them has to ask anew for the action to
            // go on.
            action_propagates_ = false;
            l.listener(action, window_, app);
            if (!action_propagates_ || !propagate_) {
                return true;  // handled
            }
        }
    }
    // Nothing on the path kept the action, so the app's own handling gives the answer.
    return app.dispatch_action(action);
}

void WindowFrame::dispatch_action(const Action& action, App& app) {
    std::vector<std::uint32_t> path = path_to(focus_node());
    dispatch_action_on(path, action, app);
}

void WindowFrame::dispatch_action_from(FocusId from, const Action& action, App& app) {
    std::uint32_t node = node_of(from);
    // A handle that is not in the current frame sends the action along the root's path instead of
    // losing it.
    std::vector<std::uint32_t> path = path_to(node != Interactivity::NONE ? node : root_node_);
    dispatch_action_on(path, action, app);
}

// False if the id is not in the frame or its element takes no value. Ancestors are not asked and
// the focus does not move.
bool WindowFrame::set_access_value(FocusId focus, double value, App& app) {
    const std::uint32_t node = node_of(focus);
    if (node == Interactivity::NONE || !nodes_[node].element->access_set_value) {
        return false;
    }
    nodes_[node].element->access_set_value(value, window_, app);
    return true;
}

bool WindowFrame::set_access_text(FocusId focus, const std::string& text, App& app) {
    const std::uint32_t node = node_of(focus);
    if (node == Interactivity::NONE || !nodes_[node].element->access_set_text) {
        return false;
    }
    nodes_[node].element->access_set_text(text, window_, app);
    return true;
}

// ---- free functions

// By value, as input is: a screen reader's request that arrives while the
// window is busy waits for it.
void set_access_value(App& app, WindowId id, FocusId focus, double value) {
    (void)AnyWindowHandle(id).update(app, [focus, value](Window& window, App& a) {
        // Tested when the update runs, which may be later than the request.
        if (find_frame(window) != nullptr) {
            (void)frame_of(window).set_access_value(focus, value, a);
        }
    });
}

void set_access_text(App& app, WindowId id, FocusId focus, const std::string& text) {
    (void)AnyWindowHandle(id).update(app, [focus, text](Window& window, App& a) {
        if (find_frame(window) != nullptr) {
            (void)frame_of(window).set_access_text(focus, text, a);
        }
    });
}

void dispatch_input(App& app, WindowId id, const InputEvent& event) {
    // By value: input that arrives while the window is busy waits for it.
    (void)AnyWindowHandle(id).update(app, [event](Window& window, App& a) {
        // Before the first frame there are no hitboxes or nodes to deliver to, so the input is
        // dropped.
        if (find_frame(window) == nullptr || frame_of(window).frame_count() == 0) {
            return;
        }
        frame_of(window).dispatch(event, a);
    });
}

void stop_propagation(Window& window) {
    frame_of(window).stop_propagation();
}

// Holds back the built-in reaction only, such as the focus change of a press or the text of a key;
// the other listeners still run.
void prevent_default(Window& window) {
    frame_of(window).prevent_default();
}

// For a bubble action listener that wants those further out, and in the end the app, to get the
// action as well.
void propagate(Window& window) {
    frame_of(window).propagate_action();
}

void focus(Window& window, const FocusHandle& handle) {
    frame_of(window).focus(handle);
}

void blur(Window& window) {
    frame_of(window).blur();
}

std::optional<FocusHandle> focused(Window& window) {
    return frame_of(window).focused();
}

void focus_next(Window& window) {
    frame_of(window).focus_next();
}

void focus_prev(Window& window) {
    frame_of(window).focus_prev();
}

InputModality input_modality(Window& window) {
    return frame_of(window).modality();
}

void dispatch_action(Window& window, const Action& action) {
    frame_of(window).dispatch_action(action, window.app());
}

void dispatch_action_from(Window& window, const FocusHandle& from, const Action& action) {
    frame_of(window).dispatch_action_from(from.id(), action, window.app());
}

// Uses the key contexts of the present focus, so the answer can change when the focus moves.
std::vector<Keystroke> bindings_for_action(Window& window, const Action& action) {
    return window.app().key_map().keystrokes_for(action, frame_of(window).context_stack());
}

}  // namespace fw
