#pragma once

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
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/window.hpp"
#include "framework/view/a11y.hpp"
#include "framework/view/assets.hpp"
#include "framework/view/element.hpp"
#include "framework/view/element_id.hpp"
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
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    ElementKind kind = ElementKind::Div;
    const ElementId* id = nullptr;
    std::uint32_t parent = none;
    Bounds bounds;
    const Style* style = nullptr;
    const TextStyle* text_style = nullptr;         // text and icons: as inherited
    const std::string* text = nullptr;             // text: the whole text
    const std::vector<TextLine>* lines = nullptr;  // text: as painted
    const A11y* a11y = nullptr;
    bool painted = false;
    std::uint32_t mask = 0;  // the content mask it painted in
};

enum class FramePhase : std::uint8_t { Idle, Layout, Prepaint, Paint };

// One node of a frame's accessibility tree: an element with a role, under
// the nearest enclosing one.
struct AccessNode {
    A11y a11y;
    Bounds bounds;
    ElementPath path;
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
    FramePhase phase() const { return phase_; }

    const Scene& scene() const { return scene_; }
    std::span<const ElementRecord> records() const { return records_; }
    // The id path of a record, from the root.
    ElementPath path_of(std::uint32_t record) const;
    // The text style in force at a record of the last frame.
    TextStyle text_style_at(std::uint32_t record) const;
    // The elements of the last frame that have a role.
    std::vector<AccessNode> access_tree() const;

    TextSystem& text_system() const { return *services_.text_system; }
    const TextStyle& text_style() const { return text_styles_.back(); }
    void set_base_text_style(TextStyle style) { base_text_style_ = std::move(style); }
    Canvas& canvas() { return canvas_; }

    template <class S, class F>
    decltype(auto) with_element_state(const ElementId& id, F&& f);

    // ---- for elements
    LayoutEngine& layout() { return layout_; }
    // Layout bounds moved by the offsets in force (anchored elements).
    Bounds layout_bounds(LayoutId id) const {
        return layout_.bounds(id).translated(offsets_.back());
    }
    void push_offset(Point by) { offsets_.push_back(offsets_.back() + by); }
    void pop_offset() { offsets_.pop_back(); }
    void push_id(const ElementId& id) { id_stack_.push_back(id); }
    void pop_id() { id_stack_.pop_back(); }
    const ElementPath& id_path() const { return id_stack_; }
    void push_text_style(const TextStyleRefinement& refinement);
    void pop_text_style() { text_styles_.pop_back(); }
    // Records an element in prepaint and makes it the parent of those
    // recorded until end_record. Equal id paths are a programming error.
    std::uint32_t begin_record(ElementRecord record);
    void end_record() { record_parents_.pop_back(); }
    void mark_painted(std::uint32_t record);
    // Prepaints and paints the element after the main tree, above it, in
    // priority order (then in the order deferred).
    void defer_draw(AnyElement& element, int priority);
    void note_rendered_view(EntityId view) { rendered_views_.insert(view); }
    // An icon's mask at a device-pixel size, cached; none when missing.
    std::optional<Image> svg_mask(const std::string& path, std::uint32_t width,
                                  std::uint32_t height);

private:
    struct StateKey {
        ElementPath path;
        std::type_index type;
        friend bool operator==(const StateKey&, const StateKey&) = default;
    };
    struct StateKeyHash {
        std::size_t operator()(const StateKey& key) const {
            return ElementPathHash{}(key.path) ^ key.type.hash_code();
        }
    };
    using StateMap = std::unordered_map<StateKey, std::unique_ptr<detail::AnyValue>, StateKeyHash>;
    struct Deferred {
        AnyElement* element;
        int priority;
        std::size_t order;
        ElementPath ids;
        std::vector<TextStyle> text_styles;
        std::uint32_t parent_record;
        Point offset;
    };
    // Restores the frame context a deferred element was found in.
    class DeferredScope;

    std::unique_ptr<detail::AnyValue> take_state(const StateKey& key);
    void draw_phases(App& app, AnyElement& root);
    void draw_deferred(App& app);

    Window& window_;
    WindowServices services_;
    std::uint64_t frames_ = 0;
    FramePhase phase_ = FramePhase::Idle;

    std::optional<AnyElement> tree_;
    LayoutEngine layout_;
    Scene scene_;
    Canvas canvas_{scene_};
    std::vector<ElementRecord> records_;
    std::vector<std::uint32_t> record_parents_;
    std::unordered_set<ElementPath, ElementPathHash> seen_paths_;

    ElementPath id_stack_;
    TextStyle base_text_style_;
    std::vector<TextStyle> text_styles_;
    std::vector<Point> offsets_{Point{}};
    std::vector<Deferred> deferred_;

    StateMap states_;
    StateMap next_states_;
    std::unordered_set<StateKey, StateKeyHash> leased_states_;
    std::unordered_set<EntityId> rendered_views_;

    struct IconKey {
        std::string path;
        std::uint32_t width;
        std::uint32_t height;
        friend auto operator<=>(const IconKey&, const IconKey&) = default;
    };
    std::map<IconKey, std::optional<Image>> icons_;
};

// The window's element side, made on first use with the app's
// WindowServices.
WindowFrame& frame_of(Window& window);
// None until the window has drawn.
const WindowFrame* find_frame(const Window& window);

template <class S, class F>
decltype(auto) WindowFrame::with_element_state(const ElementId& id, F&& f) {
    StateKey key{id_stack_, typeid(S)};
    key.path.push_back(id);
    if (leased_states_.contains(key)) {
        FW_FATAL("reentrant call to with_element_state for the same state type and element id");
    }
    std::unique_ptr<detail::AnyValue> slot = take_state(key);
    if (!slot) {
        slot = std::make_unique<detail::Value<std::optional<S>>>();
    }
    leased_states_.insert(key);
    struct PutBack {
        WindowFrame& window;
        StateKey& key;
        std::unique_ptr<detail::AnyValue>& slot;
        ~PutBack() {
            window.leased_states_.erase(key);
            window.next_states_[std::move(key)] = std::move(slot);
        }
    } put_back{*this, key, slot};
    return std::invoke(std::forward<F>(f),
                       static_cast<detail::Value<std::optional<S>>&>(*slot).value);
}

// ---- the element side of a window, for views, components and canvases

// The text system the window measures and shapes with.
TextSystem& text_system(Window& window);
// The text style in force where the current element is.
const TextStyle& text_style(Window& window);
// The painting interface of the frame being drawn.
Canvas& canvas_of(Window& window);

// f(std::optional<S>&) sees the state kept under the current id path plus
// `id`; it lives while an element renders with that path in consecutive
// frames.
template <class S, class F>
decltype(auto) with_element_state(Window& window, const ElementId& id, F&& f) {
    return frame_of(window).with_element_state<S>(id, std::forward<F>(f));
}

}  // namespace fw
