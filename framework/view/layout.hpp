#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "framework/core/fn.hpp"
#include "framework/view/geometry.hpp"
#include "framework/view/style.hpp"

namespace fw {

using LayoutId = std::uint32_t;

// The room an auto-sized box may take on one axis.
struct AvailableSpace {
    enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0;

    static AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static AvailableSpace min_content() { return {Kind::MinContent, 0}; }
    static AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
    bool is_definite() const { return kind == Kind::Definite; }
    std::optional<float> as_definite() const {
        return is_definite() ? std::optional(value) : std::nullopt;
    }
    AvailableSpace minus(float amount) const {
        return is_definite() ? definite(std::max(value - amount, 0.0f)) : *this;
    }
    friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

// What a leaf (text, an image) reports of itself.
struct Measured {
    Size size;
    std::optional<float> baseline;  // from the top; none: the bottom
};

// Known sizes (border box; none when auto) and the room for the others.
using MeasureFn = Fn<Measured(std::optional<float> known_width, std::optional<float> known_height,
                              AvailableSpace width, AvailableSpace height)>;

// What a leaf's measure reads: a line of text takes its width from the room
// across and its height from its lines, whatever height it is given.
enum class MeasureReads : std::uint8_t { BothAxes, WidthOnly };

// What a laid-out subtree (the nodes first..last, built in one go) gave,
// kept so that its elements can be prepainted and painted again in a later
// frame without being laid out.
struct LayoutSnapshot {
    LayoutId first = 0;
    std::vector<Bounds> bounds;
    std::vector<Size> extents;
    std::vector<float> baselines;
};

// Our flexbox: a tree of boxes built bottom-up each frame (children before
// their parent), then laid out at once from the root.
class LayoutEngine {
public:
    LayoutEngine();
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    void clear();
    void set_rem_size(float rem) { rem_ = rem; }
    float rem_size() const { return rem_; }

    // `style` must live until the frame's layout is read.
    LayoutId add_node(const Style& style, std::span<const LayoutId> children);
    // The measure is built in the engine's list, not moved there: a frame
    // adds a leaf for every text.
    template <class F>
    LayoutId add_leaf(const Style& style, F&& measure,
                      MeasureReads reads = MeasureReads::BothAxes) {
        measures_.emplace_back(std::forward<F>(measure));
        return add_measured_leaf(style, reads);
    }
    // A leaf whose border box is the size, wherever the style does not say
    // otherwise: a subtree laid out in an earlier frame.
    LayoutId add_sized_leaf(const Style& style, Size border_box, float baseline);

    // The root takes the viewport's width and its own height unless its
    // style says otherwise.
    void compute(LayoutId root, Size viewport);
    // Lays out a root of its own (a uniform list's row) at the size, unless
    // its style gives one.
    void compute_at(LayoutId root, Size size);

    // Window coordinates of the border box, once computed.
    Bounds bounds(LayoutId id) const {
        return replay_ != nullptr ? replay_->bounds[id - replay_->first] : nodes_[id].absolute;
    }
    // How far the children reach from the border box's top left (what a
    // scroll container scrolls over); those placed against the window
    // reach nowhere.
    Size content_extent(LayoutId id) const;
    // Distance from the top of the border box to the first baseline.
    float baseline(LayoutId id) const {
        return replay_ != nullptr ? replay_->baselines[id - replay_->first] : nodes_[id].baseline;
    }
    std::size_t node_count() const { return nodes_.size(); }
    const Style& style_of(LayoutId id) const { return *nodes_[id].style; }

    // The results of the nodes first..last, once computed, into `taken`,
    // whose memory the next frame's snapshot reuses.
    void snapshot(LayoutId first, LayoutId last, LayoutSnapshot& taken) const;
    // While set, bounds, extents and baselines are read from the snapshot:
    // its elements' layout ids are those of the frame it was taken in.
    const LayoutSnapshot* set_replay(const LayoutSnapshot* snapshot) {
        return std::exchange(replay_, snapshot);
    }

private:
    struct Input {
        std::optional<float> width;
        std::optional<float> height;
        AvailableSpace avail_width;
        AvailableSpace avail_height;
        std::optional<float> parent_width;  // the containing box's width, for padding
        // What the children's percentage heights resolve against while the
        // height is not given: the box's own definite height, when its
        // content is measured for its automatic minimum.
        std::optional<float> percent_height = std::nullopt;
        friend bool operator==(const Input&, const Input&) = default;
    };
    struct CacheEntry {
        Input input;
        Size output;
    };
    // A node's last measurements, the oldest replaced first.
    struct MeasureCache {
        std::array<CacheEntry, 3> entries;
        std::uint8_t count = 0;
        std::uint8_t next = 0;
    };
    static constexpr std::uint32_t NO_CACHE = UINT32_MAX;
    struct Node {
        const Style* style;
        std::uint32_t first_child;
        std::uint32_t child_count;
        std::int32_t measure;  // index into measures_, or -1
        Bounds frame;          // relative to the parent's border box
        Bounds absolute;
        float baseline = 0;
        // Into caches_, once measured: most nodes never are, and the passes
        // that visit every node read fewer cache lines without it.
        std::uint32_t cache = NO_CACHE;
        // Padding and border, once known not to depend on the parent's width.
        bool fixed_pad = false;
        bool measures_border_box = false;
        // A leaf measured for the width alone: the heights it is given are
        // left out of its cache's inputs, so that a box given its height
        // finds what its content measured before.
        bool measures_width_only = false;
        // Laid out the same at the height its content measures as with no
        // height given, whatever the room down: a block of text lines. A
        // row arranges such an item while it measures its height.
        bool height_from_content = false;
        // A leaf whose newest cache entry is what its last measure gave: the
        // leaf still holds what that measure found (a text its lines).
        bool newest_entry_is_last_measure = false;
        // Whether a child is placed by its insets: most boxes have none to look for.
        bool has_out_of_flow = false;
        // Whether it counts in its parent's content extent, known once the
        // parent is added.
        bool in_parent_extent = false;
        Edges<float> pad{};
    };
    struct Item;
    struct Line;
    struct Scratch;
    class ScratchLease;
    struct FlexBox;

    // A leaf measured by the last of measures_.
    LayoutId add_measured_leaf(const Style& style, MeasureReads reads);
    Size compute_node(LayoutId id, const Input& in, bool arrange);
    Size compute_leaf(Node& node, const Input& in, bool arrange);
    // The leaf's own height, before a given height replaces it.
    Size measure_leaf(Node& node, const Input& in);
    const Size* remembered(const Node& node, const Input& in) const;
    // What the leaf's last measure gave, when it was measured with `key`.
    const Size* last_measure(const Node& node, const Input& key) const;
    void remember(Node& node, const Input& in, Size size);
    // Flex layout, its steps in the order flex calls them (layout.cpp).
    Size flex(LayoutId id, const Input& in, const Edges<float>& pad, bool arrange);
    // What flex gives a block around one in-flow child without margins or
    // limits (a text in a box), without its item and line lists.
    Size block_of_one(LayoutId id, const Input& in, const Edges<float>& pad, bool arrange);
    FlexBox flex_box(const Style& s, const Input& in, const Edges<float>& pad) const;
    Input flex_input(const FlexBox& box, const Item& it, std::optional<float> main,
                     std::optional<float> cross, AvailableSpace main_room) const;
    Size flex_measure(const FlexBox& box, const Item& it, std::optional<float> main,
                      std::optional<float> cross, AvailableSpace main_room);
    // An item's border box at its main size, its cross size not given.
    Size flex_measure_across(const FlexBox& box, Item& it, bool arrange);
    // The size below which an item does not shrink unless its style gives
    // a minimum: its content's (CSS's `min-height: auto`), no more than its
    // specified size.
    float flex_automatic_minimum(const FlexBox& box, const Item& it);
    void flex_items(const FlexBox& box, const Node& node, std::vector<Item>& items);
    void flex_item_margins_and_limits(const FlexBox& box, const RareLayout& rare, Item& it) const;
    void flex_lines(const FlexBox& box, const std::vector<Item>& items, std::vector<Line>& lines);
    void flex_resolve_lengths(const FlexBox& box, std::vector<Item>& items, const Line& line);
    void flex_cross_sizes(const FlexBox& box, std::vector<Item>& items, std::vector<Line>& lines,
                          bool arrange);
    float flex_align_lines(const FlexBox& box, std::vector<Line>& lines);
    static float flex_lines_cross(const FlexBox& box, const std::vector<Line>& lines);
    static float flex_line_main(const FlexBox& box, const std::vector<Item>& items,
                                const Line& line);
    static float flex_content_main(const FlexBox& box, const std::vector<Item>& items,
                                   const std::vector<Line>& lines);
    float flex_place_items(const FlexBox& box, std::vector<Item>& items, std::vector<Line>& lines);
    Size grid(LayoutId id, const Input& in, const Edges<float>& pad, bool arrange);
    void place_absolute(LayoutId id, Size size);
    // Lays the child out at its final size and places it, moved by its
    // insets when it is relative.
    void arrange_child(LayoutId child, Bounds frame, std::optional<float> parent_inner_width);
    void place_child(LayoutId child, Bounds frame, std::optional<float> parent_inner_width);
    void finish(LayoutId id, Point parent_origin);

    std::span<const LayoutId> children(const Node& node) const {
        return {children_.data() + node.first_child, node.child_count};
    }
    std::optional<float> resolve(const Length& l, std::optional<float> parent) const {
        return l.resolve(parent, rem_);
    }
    Edges<float> padding_and_border(const Style& s, std::optional<float> parent_width) const;
    Edges<float> node_padding(Node& node, std::optional<float> parent_width) const;

    std::vector<Node> nodes_;
    std::vector<MeasureCache> caches_;
    std::vector<LayoutId> children_;
    std::vector<MeasureFn> measures_;
    // Item lists of flex containers being laid out, one a nesting depth,
    // kept for their capacity; those below the depth are in use.
    std::vector<std::unique_ptr<Scratch>> scratch_;
    std::size_t scratch_depth_ = 0;
    float rem_ = 16;
    Size viewport_;  // of the last compute(): the room of fixed boxes
    const LayoutSnapshot* replay_ = nullptr;
};

}  // namespace fw
