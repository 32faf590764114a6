#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/window.hpp"
#include "framework/view/a11y.hpp"
#include "framework/view/assets.hpp"
#include "framework/view/element.hpp"
#include "framework/view/element_id.hpp"
#include "framework/view/input.hpp"
#include "framework/view/interactivity.hpp"
#include "framework/view/layout.hpp"
#include "framework/view/scene.hpp"
#include "framework/view/style.hpp"
#include "framework/view/text_system.hpp"

namespace fw {

// What windows draw with, as an App global; the back end (or the test
// harness) sets it.
struct WindowServices {
    TextSystem* text_system = nullptr;
    AssetSource* assets = nullptr;  // optional
    SvgRenderer* svg = nullptr;     // optional
};

enum class ElementKind : std::uint8_t { Div, Text, Image, Svg, Canvas, Anchored };

// What the last frame knew of one element, for queries and the
// accessibility tree. The pointers reach into that frame's element tree.
struct ElementRecord {
    static constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

    ElementKind kind = ElementKind::Div;
    const ElementId* id = nullptr;
    std::uint32_t parent = NONE;
    Bounds bounds;
    const Style* style = nullptr;
    const TextStyle* text_style = nullptr;  // text and icons: as inherited
    const std::string* text = nullptr;      // text: the whole text
    std::span<const TextLine> lines;        // text: as painted
    const A11y* a11y = nullptr;
    FocusId focus = 0;  // the focus it tracks; 0: none
    bool painted = false;
    std::uint32_t mask = 0;  // the content mask it painted in
};

enum class FramePhase : std::uint8_t { Idle, Layout, Prepaint, Paint };

// What a view rendered, kept so that a frame in which nothing it read
// changed reuses it: its element tree (in arenas of its own, which outlive
// the frame's), the entities its render read (its own, the views inside it,
// what they read), and the layout it got. A reused view is neither rendered
// nor laid out; it is prepainted and painted again from what it kept.
struct ViewCache {
    // The tree in content lives in arenas[arena]; the other one held the
    // tree before, retired until the frame that replaced it ends.
    ElementArena arenas[2];
    int arena = 0;
    std::optional<AnyElement> content;
    std::optional<AnyElement> retired;

    std::vector<EntityId> depends;  // sorted, unique
    std::vector<EntityId> noted;    // views and state entities its render noted
    ElementPath path;               // where it stood, with its own scope
    TextStyle text_style;           // the one it inherited
    const Style* root_style = nullptr;
    LayoutId root = 0;      // in the frame it was laid out
    LayoutSnapshot layout;  // that frame's layout of its nodes
    // May the kept output be used again: no animation asked for in render,
    // nothing laid out or deferred in prepaint (those read the layout of
    // the frame they run in).
    bool reusable = false;

    std::uint64_t drawn_frame = 0;     // the last frame that drew it
    std::uint64_t drawn_attempt = 0;   // and its attempt (a frame drawn again)
    std::uint64_t rendered_frame = 0;  // the last frame that rendered it
    bool continuous = false;           // the frame before drew it too
    bool reused = false;               // in the frame drawn last
    std::optional<LayoutId> leaf;      // reused in place: its node in that frame
    LayoutId first = 0;                // its first node in the frame it was laid out
};

// One node of a frame's accessibility tree: a painted element with a role
// (or a text), under the nearest enclosing one. Elements without an id of
// their own share their parent's path; `ordinal` tells apart the nodes of
// one path, in tree order.
struct AccessNode {
    A11y a11y;
    Bounds bounds;
    ElementPath path;
    std::uint32_t ordinal = 0;
    bool focusable = false;
    bool focused = false;
    FocusId focus = 0;  // the focus it tracks, by which a setter finds it
    std::vector<AccessNode> children;
};

// The element side of a window: its frames and the state that outlives
// them (element state keyed by id path, the last frame's tree, records and
// scene). The window owns it; frame_of gives it.
class WindowFrame final : public detail::WindowExtension {
public:
    WindowFrame(Window& window, WindowServices services);
    ~WindowFrame() override;
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    Window& window() const { return window_; }
    // Lays out, prepaints and paints one frame of `root`; gives the views
    // it rendered.
    std::unordered_set<EntityId> draw(App& app, AnyElement root);
    std::uint64_t frame_count() const { return frames_; }
    // How many views the last frame rendered, and how many it reused.
    std::size_t views_rendered() const { return views_rendered_; }
    std::size_t views_reused() const { return views_reused_; }
    FramePhase phase() const { return phase_; }

    const Scene& scene() const { return scene_; }
    std::span<const ElementRecord> records() const { return records_; }
    // The id path of a record, from the root.
    ElementPath path_of(std::uint32_t record) const;
    // The text style in force at a record of the last frame.
    TextStyle text_style_at(std::uint32_t record) const;
    // The painted elements of the last frame that have a role, and its
    // texts; buttons, tabs, menu items and the like without a name are
    // named by the text inside them.
    std::vector<AccessNode> access_tree() const;

    TextSystem& text_system() const { return *services_.text_system; }
    const TextStyle& text_style() const { return text_styles_.back(); }
    void set_base_text_style(TextStyle style) { base_text_style_ = std::move(style); }
    Canvas& canvas() { return canvas_; }

    template <class S, class F>
    decltype(auto) with_element_state(const ElementId& id, F&& f);
    // See fw::last_bounds.
    std::optional<Bounds> last_bounds(const ElementPath& below);

    // ---- for elements
    LayoutEngine& layout() { return layout_; }
    // A stack of layout ids for elements gathering their children's.
    std::vector<LayoutId>& child_layout_ids() { return child_layout_ids_; }
    // Layout bounds moved by the offsets in force (anchored elements).
    Bounds layout_bounds(LayoutId id) const {
        return layout_.bounds(id).translated(offsets_.back());
    }
    void push_offset(Point by) { offsets_.push_back(offsets_.back() + by); }
    // The offset in force (from anchoring and scrolling).
    Point offset() const { return offsets_.back(); }
    void pop_offset() { offsets_.pop_back(); }
    // A scroll container's viewport while its content prepaints: the
    // focused element is scrolled into view inside those around it.
    void push_scroller(const ScrollHandle& handle, Bounds viewport) {
        scrollers_.push_back({handle, viewport});
    }
    void pop_scroller() { scrollers_.pop_back(); }
    void push_id(const ElementId& id) { id_stack_.push_back(id); }
    void pop_id() {
        id_stack_.pop_back();
        fingerprinted_ = std::min(fingerprinted_, id_stack_.size());
    }
    const ElementPath& id_path() const { return id_stack_; }
    void push_text_style(const TextStyleRefinement& refinement);
    void pop_text_style() { text_styles_.pop_back(); }
    // Records an element in prepaint and makes it the parent of those
    // recorded until end_record. Equal id paths are a programming error.
    std::uint32_t begin_record(const ElementRecord& record);
    void end_record() { record_parents_.pop_back(); }
    void mark_painted(std::uint32_t record);
    // Prepaints and paints the element after the main tree, above it, in
    // priority order (then in the order deferred).
    void defer_draw(AnyElement& element, int priority);
    void note_rendered_view(EntityId view) {
        rendered_views_.insert(view);
        noted_.push_back(view);
    }

    // ---- for views (ViewElement)

    // The view's cache, marked as drawn by this frame; none when the frame
    // drew the view already (a view shown twice).
    ViewCache* view_cache(EntityId view);
    // Whether the view's kept output stands here: nothing it read changed,
    // it stands where it stood, and the frame before drew it.
    bool can_reuse(const ViewCache& cache) const;
    // The node standing for a reused view: its old size.
    LayoutId reuse_layout(ViewCache& cache);
    // Renders the view into its cache and lays it out: render(App&) gives
    // its element.
    template <class F>
    LayoutId render_view(ViewCache& cache, App& app, F&& render);
    void prepaint_view(ViewCache& cache, App& app);
    void paint_view(ViewCache& cache, App& app);
    // An SVG asset at a device-pixel size, as a mask or in its own colours,
    // cached; none when missing.
    std::optional<Image> svg_image(const std::string& path, std::uint32_t width,
                                   std::uint32_t height, SvgColors colors);

    // ---- interaction (dispatch.cpp)

    // In prepaint: the element's hitbox (clipped by the masks in force),
    // its dispatch node, and its hover group while its children prepaint.
    void begin_interactive(Interactivity& it, const Bounds& bounds, std::uint32_t record,
                           bool has_cursor);
    void end_interactive(Interactivity& it);
    // A hitbox for an element without interactivity that sets a cursor.
    void add_cursor_hitbox(const Bounds& bounds, std::uint32_t record);
    // What prepaints between these lies inside an invisible element: it
    // gets no hitbox and cannot take the focus.
    void begin_hidden() { ++hidden_depth_; }
    void end_hidden() { --hidden_depth_; }
    void push_prepaint_mask(const Bounds& bounds);
    void pop_prepaint_mask() { prepaint_masks_.pop_back(); }
    std::optional<Bounds> prepaint_mask() const {
        return prepaint_masks_.empty() ? std::nullopt : std::optional(prepaint_masks_.back());
    }
    // In paint: the element's listeners join the dispatch order here, and
    // its style as painted, with the layers that apply.
    const Style& paint_interactive(Interactivity& it, const Style& style, std::uint32_t record);
    // In paint: a listener of every mouse event of its type until the next
    // frame, wherever the pointer is.
    void add_window_mouse_listener(Fn<void(const InputEvent&, DispatchPhase, Window&, App&)> f);

    bool is_hovered(std::uint32_t hitbox) const {
        return hitbox < hovered_.size() && hovered_[hitbox];
    }
    std::optional<Point> mouse_position() const { return mouse_position_; }
    std::optional<Cursor> cursor() const { return cursor_; }
    InputModality modality() const { return modality_; }

    // A value dragged inside the window: it starts with a left press on its
    // element and moves once the pointer went 4 px from the press.
    void begin_drag(std::shared_ptr<const void> value, std::type_index type, Point from);
    // The value being dragged now (moved past the start), when it is a T.
    const void* dragged(std::type_index type) const {
        return drag_ && drag_->moving && drag_->type == type ? drag_->value.get() : nullptr;
    }

    // Handles one input event (inside an update of the window).
    void dispatch(const InputEvent& event, App& app);
    void stop_propagation() { propagate_ = false; }
    void prevent_default() { default_prevented_ = true; }
    void propagate_action() { action_propagates_ = true; }
    bool default_prevented() const { return default_prevented_; }

    void focus(const FocusHandle& handle);
    void blur();
    const std::optional<FocusHandle>& focused() const { return focused_; }
    bool contains_focused(FocusId id) const;
    // In tree order, wrapping.
    void focus_next();
    void focus_prev();
    enum class TabDirection : std::uint8_t { Forward, Backward };
    void move_focus(TabDirection direction);
    // To the first tab stop of the next focus region.
    void move_region(TabDirection direction);
    // From the focus (or the root), capture then bubble, then the app.
    void dispatch_action(const Action& action, App& app);
    void dispatch_action_from(FocusId from, const Action& action, App& app);
    // The contexts from the root to the focus.
    std::vector<KeyContext> context_stack() const;
    // Runs the access setter of the element tracking `focus`; false when it
    // has none.
    bool set_access_value(FocusId focus, double value, App& app);
    bool set_access_text(FocusId focus, const std::string& text, App& app);

private:
    struct Hitbox {
        Bounds bounds;
        bool occludes = false;
        std::uint32_t record = 0;
        std::uint32_t node = 0;            // the dispatch node it is in
        Interactivity* element = nullptr;  // none for a cursor alone
        ElementPath path;                  // for elements with an id
    };
    struct DispatchNode {
        std::uint32_t parent = Interactivity::NONE;
        Interactivity* element = nullptr;  // none for the root
    };
    // A listener of the last frame in paint order: an element's (over its
    // hitbox) or the window's.
    struct MouseEntry {
        Interactivity* element = nullptr;
        std::uint32_t window_listener = 0;
    };
    struct PendingPress {
        MouseDownEvent down;
        std::vector<ElementPath> paths;  // the pressed elements with ids
    };

    void begin_frame_interaction();
    void hide_tooltip();
    void update_tooltip_target(App& app);
    void draw_tooltip(App& app, bool paint);
    void end_frame_interaction(App& app);
    void update_hover();
    void check_hover_change(App& app);
    void dispatch_mouse(const InputEvent& event, App& app);
    // dispatch_mouse's steps, in order.
    void follow_pointer(const InputEvent& event, App& app);
    void count_clicks(InputEvent& event, App& app);
    void run_mouse_listeners(const InputEvent& event, App& app);
    void begin_press(const MouseDownEvent& down, std::optional<FocusId> focus_before);
    void end_press(const MouseUpEvent& up, App& app);
    void dispatch_key_down(const KeyDownEvent& event, App& app);
    void dispatch_key_up(const KeyUpEvent& event, App& app);
    void dispatch_file_drag(const InputEvent& event, App& app);
    void insert_text(const std::string& text, App& app);
    bool dispatch_action_on(std::span<const std::uint32_t> path, const Action& action, App& app);
    // Root first, to the node.
    std::vector<std::uint32_t> path_to(std::uint32_t node) const;
    std::uint32_t focus_node() const;
    std::uint32_t node_of(FocusId id) const;
    // Gives whether there was one.
    bool focus_nearest_focusable(std::uint32_t hitbox);
    // The element that tracks the focus being left hears of it after the
    // update that moves the focus.
    void tell_focus_lost();
    void set_modality(InputModality modality);
    // Scrolls the containers around the focused element so that it shows.
    void reveal_focused();
    // The last node that traps the focus; 0 (the root) for none.
    std::uint32_t focus_trap() const;
    // Whether `node` is `ancestor` or lies inside it (all lie in the root).
    bool lies_in(std::uint32_t node, std::uint32_t ancestor) const;
    // The tab stops inside `within` and the trap, in tree order.
    std::vector<std::uint32_t> tab_stops(std::uint32_t within) const;
    // Runs the menu-key listener of the last element that has one.
    bool open_menu_bar(App& app);
    static bool is_tab_stop(const Interactivity& it) {
        return it.tab_stop.value_or(it.focus && it.focus->is_tab_stop());
    }
    struct StateKey {
        ElementPath path;
        std::type_index type;
        // Of the path and the type, computed once: each state is looked up
        // in two maps and moved to a third every frame, and a path hashes
        // every name in it.
        std::size_t hash;
        friend bool operator==(const StateKey& a, const StateKey& b) {
            return a.hash == b.hash && a.type == b.type && a.path == b.path;
        }
    };
    // A state asked for: the element `id` under `parent`, its path copied
    // only when the state is new.
    struct StateAsk {
        const ElementPath& parent;
        const ElementId& id;
        std::type_index type;
        std::size_t hash;
        static StateAsk of(const ElementPath& parent, const ElementId& id, std::type_index type);
        bool asks_for(const StateKey& key) const;
        StateKey key() const;
    };
    struct StateKeyHash {
        using is_transparent = void;
        std::size_t operator()(const StateKey& key) const { return key.hash; }
        std::size_t operator()(const StateAsk& ask) const { return ask.hash; }
    };
    struct StateKeyEqual {
        using is_transparent = void;
        bool operator()(const StateKey& a, const StateKey& b) const { return a == b; }
        bool operator()(const StateAsk& a, const StateKey& b) const { return a.asks_for(b); }
        bool operator()(const StateKey& a, const StateAsk& b) const { return b.asks_for(a); }
    };
    using StateMap = std::unordered_map<StateKey, std::unique_ptr<detail::AnyValue>, StateKeyHash,
                                        StateKeyEqual>;
    struct Deferred {
        AnyElement* element;
        int priority;
        std::size_t order;
        ElementPath ids;
        std::vector<TextStyle> text_styles;
        std::uint32_t parent_record;
        Point offset;
        std::uint32_t dispatch_parent;  // keys and actions bubble from it as from where it stands
    };
    // Restores the frame context a deferred element was found in.
    class DeferredScope;
    // The fingerprint of the id path in force, from its parent's.
    PathFingerprint id_path_fingerprint();

    // The key's entry among this frame's states: the one this frame already
    // has, the last frame's moved over (its node reused), or a new empty one.
    StateMap::value_type& claim_state(const StateAsk& ask);
    // False when a reused view did not get the size it had: the frame must
    // be drawn again with every view rendered.
    bool draw_phases(App& app, AnyElement& root);
    bool reused_views_kept_their_bounds() const;
    // Element state of reused views lives on, as if they had asked for it.
    void keep_state_of_reused_views();
    void end_frame_of_view_caches();
    struct ViewRenderStart {
        std::vector<EntityId>* log;
        std::size_t access;
        std::size_t noted;
        std::size_t nodes;
        bool animating;
    };
    void mark_reused(ViewCache& cache);
    ViewRenderStart begin_view_render(ViewCache& cache, App& app);
    void end_view_render(ViewCache& cache, App& app, const ViewRenderStart& start, LayoutId root);
    void draw_deferred(App& app);

    Window& window_;
    WindowServices services_;
    std::uint64_t frames_ = 0;
    FramePhase phase_ = FramePhase::Idle;

    // The frame being drawn builds its elements in arenas_[frames_ % 2]; the
    // other holds the last frame's tree.
    ElementArena arenas_[2];
    std::optional<AnyElement> tree_;
    LayoutEngine layout_;
    std::vector<LayoutId> child_layout_ids_;
    Scene scene_;
    Canvas canvas_{scene_};
    std::vector<ElementRecord> records_;
    std::vector<std::uint32_t> record_parents_;
    // The id paths of this frame's elements, by fingerprint: a copy of
    // each path would cost more than the rest of the check.
    FingerprintSet seen_paths_;

    ElementPath id_stack_;
    // The fingerprints of its prefixes, the first `fingerprinted_` of them
    // known: an element's adds its own id to its parent's.
    std::vector<PathFingerprint> id_fingerprints_;
    std::size_t fingerprinted_ = 0;
    TextStyle base_text_style_;
    std::vector<TextStyle> text_styles_;
    std::vector<Point> offsets_{Point{}};
    std::vector<Deferred> deferred_;

    std::unordered_map<EntityId, std::unique_ptr<ViewCache>> view_caches_;
    std::vector<ViewCache*> reused_views_;     // in this frame
    std::vector<ViewCache*> rendered_caches_;  // in this frame
    std::vector<EntityId> access_log_;         // what the views being rendered read
    std::vector<EntityId> noted_;              // what this frame noted as rendered
    bool render_all_views_ = true;             // this frame
    std::uint64_t attempts_ = 0;               // of drawing a frame's phases
    Size last_viewport_;
    float last_scale_ = 0;
    std::size_t views_rendered_ = 0;
    std::size_t views_reused_ = 0;
    // The bounds of the elements views asked for, by the path asked (the
    // asking id path and the ids below it): as the last frame laid them out,
    // and as this frame asks for them and lays them out.
    struct AskedBounds {
        std::size_t asked_at = 0;  // the length of the asking id path
        std::optional<Bounds> given;
        std::optional<Bounds> laid;
        bool laid_exactly = false;  // at the path asked, not under more ids
    };
    using BoundsMap = std::unordered_map<ElementPath, AskedBounds, ElementPathHash>;
    BoundsMap watched_bounds_;
    BoundsMap asked_bounds_;
    // This frame's asks by the last id of their path, for the records.
    std::unordered_map<ElementId, std::vector<BoundsMap::value_type*>, ElementIdHash>
        asked_by_last_id_;
    void note_laid_bounds(Bounds bounds);
    void finish_watched_bounds();

    StateMap states_;
    StateMap next_states_;
    // The keys of the states being used now (a few nested calls at most).
    std::vector<const StateKey*> leased_states_;
    std::unordered_set<EntityId> rendered_views_;

    struct IconKey {
        std::string path;
        std::uint32_t width;
        std::uint32_t height;
        SvgColors colors;
        friend auto operator<=>(const IconKey&, const IconKey&) = default;
    };
    std::map<IconKey, std::optional<Image>> icons_;

    // ---- interaction: this frame's
    std::vector<Hitbox> hitboxes_;
    // The last frame's hitbox paths, their room (and their ids' names')
    // kept for this frame's: a copy of a path per hitbox each frame would
    // allocate and free it again.
    std::vector<ElementPath> spare_paths_;
    std::vector<bool> hovered_;
    std::vector<std::uint32_t> hovered_list_;     // the hovered hitboxes, topmost first
    std::vector<std::uint32_t> hover_dependent_;  // hitboxes whose hover changes paint
    std::vector<bool> painted_hover_;             // their hover as painted
    std::vector<Bounds> prepaint_masks_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> groups_;
    std::vector<DispatchNode> nodes_;
    std::vector<std::uint32_t> node_stack_;
    // The root view's root element's node: where dispatch starts without a focus.
    std::uint32_t root_node_ = 0;
    std::unordered_map<FocusId, std::uint32_t> focusable_;
    struct Scroller {
        ScrollHandle handle;
        Bounds viewport;
    };
    std::vector<Scroller> scrollers_;  // around what prepaints now, outermost first
    // The focused element's bounds and the scroll containers around it, as
    // this frame laid them out.
    Bounds focused_bounds_;
    std::vector<Scroller> focused_scrollers_;
    // The focus moved other than by a press: the next frame scrolls it into view.
    bool reveal_focus_ = false;
    std::uint32_t hidden_depth_ = 0;
    std::vector<MouseEntry> mouse_entries_;
    std::vector<Fn<void(const InputEvent&, DispatchPhase, Window&, App&)>> window_listeners_;
    bool has_active_styles_ = false;
    bool has_drag_styles_ = false;
    bool dragging_files_ = false;
    bool has_focus_styles_ = false;
    // ---- interaction: across frames
    std::optional<Point> mouse_position_;
    std::optional<Cursor> cursor_;
    std::optional<PendingPress> press_;
    struct Drag {
        std::shared_ptr<const void> value;
        std::type_index type;
        Point from;
        bool moving = false;
    };
    std::optional<Drag> drag_;
    // On a move with the left button held; on a left release, true when it
    // ended a drag (which is no click).
    void move_drag(Point to);
    bool end_drag(const MouseUpEvent& up, App& app);
    std::optional<MouseDownEvent> last_down_;
    Instant last_down_at_{};
    std::optional<FocusHandle> focused_;
    InputModality modality_ = InputModality::Mouse;
    bool propagate_ = true;
    bool default_prevented_ = false;
    bool action_propagates_ = false;
    // The element the pointer rests on that has a tooltip, and the tooltip.
    std::optional<ElementPath> tooltip_target_;
    std::uint64_t tooltip_generation_ = 0;
    std::optional<Task<>> tooltip_timer_;
    bool tooltip_shown_ = false;
    Point tooltip_at_;  // the pointer where it showed
    std::optional<AnyElement> tooltip_;
    Point tooltip_origin_;
    Style tooltip_wrapper_;

public:
    // For Div::prepaint: the tooltip shows for this element now.
    bool shows_tooltip_for(std::uint32_t hitbox) const {
        return tooltip_shown_ && tooltip_target_ && hitbox < hitboxes_.size() &&
               hitboxes_[hitbox].path == *tooltip_target_;
    }
    void set_tooltip(AnyElement tooltip, const Bounds& below);
};

// The window's element side, made on first use with the app's
// WindowServices.
WindowFrame& make_frame(Window& window);
inline WindowFrame& frame_of(Window& window) {
    // Only the element side sets a window's extension.
    if (detail::WindowExtension* extension = window.extension()) {
        return static_cast<WindowFrame&>(*extension);
    }
    return make_frame(window);
}
// None until the window has drawn.
const WindowFrame* find_frame(const Window& window);

namespace detail {
template <class T>
struct IsEntity : std::false_type {};
template <class T>
struct IsEntity<Entity<T>> : std::true_type {};
}  // namespace detail

template <class E, class F>
void on_mouse_event(Window& window, F f) {
    frame_of(window).add_window_mouse_listener([f = std::move(f)](const InputEvent& event,
                                                                  DispatchPhase phase, Window& w,
                                                                  App& app) mutable {
        if (const E* e = std::get_if<E>(&event)) {
            f(*e, phase, w, app);
        }
    });
}

template <class S, class F>
decltype(auto) WindowFrame::with_element_state(const ElementId& id, F&& f) {
    const StateAsk ask = StateAsk::of(id_stack_, id, typeid(S));
    if (std::ranges::any_of(leased_states_,
                            [&](const StateKey* leased) { return ask.asks_for(*leased); })) {
        FW_FATAL("reentrant call to with_element_state for the same state type and element id");
    }
    StateMap::value_type& entry = claim_state(ask);
    if (!entry.second) {
        entry.second = std::make_unique<detail::Value<std::optional<S>>>();
    }
    leased_states_.push_back(&entry.first);
    struct Release {
        WindowFrame& window;
        const StateKey* key;
        ~Release() { std::erase(window.leased_states_, key); }
    } release{*this, &entry.first};
    std::optional<S>& state = static_cast<detail::Value<std::optional<S>>&>(*entry.second).value;
    if constexpr (detail::IsEntity<S>::value) {
        // An entity kept as element state counts as rendered by this frame:
        // its notify draws the window again (a slider's drag state).
        struct Note {
            WindowFrame& frame;
            std::optional<S>& state;
            ~Note() {
                if (state) {
                    frame.note_rendered_view(state->id());
                }
            }
        } note{*this, state};
        return std::invoke(std::forward<F>(f), state);
    } else {
        return std::invoke(std::forward<F>(f), state);
    }
}

template <class F>
LayoutId WindowFrame::render_view(ViewCache& cache, App& app, F&& render) {
    ViewRenderStart start = begin_view_render(cache, app);
    LayoutId root;
    {
        ArenaScope scope(cache.arenas[cache.arena]);
        cache.content.emplace(std::invoke(std::forward<F>(render), app));
        root = cache.content->request_layout(window_, app);
    }
    end_view_render(cache, app, start, root);
    return root;
}

// ---- the element side of a window, for views, components and canvases

// Input from the platform (or the test harness) for one window, handled in
// an update of it: mouse listeners over their hitboxes, keys along the focus
// path, bindings, Tab. Ignored before the window's first frame.
void dispatch_input(App& app, WindowId window, const InputEvent& event);
// Assistive technology's requests, inside an update of the window.
void set_access_value(App& app, WindowId window, FocusId focus, double value);
void set_access_text(App& app, WindowId window, FocusId focus, const std::string& text);

// For listeners: ends the event's capture and bubble phases (and keeps a key
// from the bindings and Tab).
void stop_propagation(Window& window);
// Suppresses the default of the event: the focus a left press gives.
void prevent_default(Window& window);
// An action's bubble listener lets the action go on to the next one.
void propagate(Window& window);

// `f(const E&, DispatchPhase, Window&, App&)` sees every E until the next
// frame; registered in paint (a canvas's paint callback).
template <class E, class F>
void on_mouse_event(Window& window, F f);

void focus(Window& window, const FocusHandle& handle);
void blur(Window& window);
std::optional<FocusHandle> focused(Window& window);
void focus_next(Window& window);
void focus_prev(Window& window);
InputModality input_modality(Window& window);
// Starts at the focus, or at the root view's root element when nothing is
// focused: capture root to target, bubble back, then the app's listener.
void dispatch_action(Window& window, const Action& action);
void dispatch_action_from(Window& window, const FocusHandle& from, const Action& action);
// The keystrokes bound to the action where the focus is, for tooltips.
std::vector<Keystroke> bindings_for_action(Window& window, const Action& action);

// The value of type T being dragged inside the window, for a preview at the
// pointer and for the look of the elements that take it; none while nothing
// is dragged, or before the pointer moved 4 px from the press.
template <class T>
const T* dragged(Window& window) {
    return static_cast<const T*>(frame_of(window).dragged(typeid(T)));
}

// The text system the window measures and shapes with.
TextSystem& text_system(Window& window);
// The text style in force where the current element is.
const TextStyle& text_style(Window& window);
// The painting interface of the frame being drawn.
Canvas& canvas_of(Window& window);

// In render: the window-coordinate bounds that the element at `path` (below
// the current id path, so a view names its own elements by their ids) had
// in the last frame; none before it was drawn. When this frame lays it out
// elsewhere the window draws again, so a view placing something by it (a
// popup by its trigger, a marker by a label) catches up within a frame.
// An element not at `path` itself but under parents with ids of their own
// that the caller had not entered yet (a component rendered at once, then
// placed inside them) is found too: the first laid out whose id path is the
// current one, more ids, then `path`.
std::optional<Bounds> last_bounds(Window& window, const ElementPath& path);
inline std::optional<Bounds> last_bounds(Window& window, const ElementId& id) {
    return last_bounds(window, ElementPath{id});
}

// f(std::optional<S>&) sees the state kept under the current id path plus
// `id`; it lives while an element renders with that path in consecutive
// frames.
template <class S, class F>
decltype(auto) with_element_state(Window& window, const ElementId& id, F&& f) {
    return frame_of(window).with_element_state<S>(id, std::forward<F>(f));
}

}  // namespace fw
