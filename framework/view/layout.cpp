/*
 * Works out the size and place of the boxes in a tree kept as flat arrays, where an id is an index
 * and children are added before their parents. compute and compute_at run compute_node down from a
 * root, which hands a box to its leaf measure, to flex (blocks included) or to grid. A box may be
 * measured several times, with answers cached under their inputs, before an arranging pass writes
 * child frames relative to the parent. finish then turns those frames into absolute bounds, so
 * absolute positions are stale until it has run. Styles are held by pointer and have to outlive
 * the computing.
 */
#include "framework/view/layout.hpp"

#include <algorithm>
#include <cmath>

namespace fw {
namespace {

bool is_row(FlexDirection d) {
    return d == FlexDirection::Row || d == FlexDirection::RowReverse;
}

bool is_reverse(FlexDirection d) {
    return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse;
}

// The minimum wins over the maximum, as in CSS.
float clamp_size(float v, std::optional<float> least, std::optional<float> most) {
    if (most) {
        v = std::min(v, *most);
    }
    // Applied last so that it can undo the maximum: 50 with at most 30 and at least 40 becomes 30,
    // then 40.
    if (least) {
        v = std::max(v, *least);
    }
    return v;
}

// CSS's aspect-ratio (width / height): a box with one of its sizes known
// takes the other from the ratio.
void apply_aspect_ratio(const Style& s, std::optional<float>& width, std::optional<float>& height) {
    const std::optional<float>& ratio = s.rare_layout->aspect_ratio;
    // A ratio of zero or less counts as none, which also keeps the division below defined.
    if (!ratio || *ratio <= 0) {
        return;
    }
    // With ratio 2, a width of 100 gives a height of 50. When both sizes are known, or neither,
    // nothing changes.
    if (width && !height) {
        height = *width / *ratio;
    } else if (height && !width) {
        width = *height * *ratio;
    }
}

// An unknown size stays unknown, and a known one stops at zero: 10 less 16 of padding is 0, not
// -6.
std::optional<float> minus(std::optional<float> v, float amount) {
    return v ? std::optional(std::max(*v - amount, 0.0f)) : std::nullopt;
}

// The space to offer a child on one axis. A known container size makes it definite; otherwise what
// the container was offered is passed on, less the margins.
AvailableSpace room(std::optional<float> known, AvailableSpace avail, float margins) {
    return known ? AvailableSpace::definite(std::max(*known - margins, 0.0f))
                 : avail.minus(margins);
}

}  // namespace

// One in-flow child of a flex container, along the container's axes.
struct LayoutEngine::Item {
    LayoutId id;
    const Style* style;
    Align align;
    // Neither the margins nor the auto flags have initializers. emplace_back() value-initializes
    // the item, which zeroes them, and items without rare layout rely on that.
    float margin_main_start, margin_main_end, margin_cross_start, margin_cross_end;
    bool auto_main_start, auto_main_end, auto_cross_start, auto_cross_end;
    // size_main and size_cross come from the style or its aspect ratio. cross_known also counts a
    // stretch to a known container, clamped to the limits; when empty, the cross size has to be
    // worked out later.
    std::optional<float> size_main, size_cross, cross_known;
    std::optional<float> min_main, max_main, min_cross, max_cross;
    // The main size goes through three stages: basis before limits, hypothetical after clamping,
    // and target, which starts as the hypothetical size and is what growing or shrinking changes.
    float basis = 0;
    float hypothetical = 0;
    float target = 0;
    float cross = 0;
    float baseline = 0;
    float main_pos = 0;
    float cross_pos = 0;
    // How far clamping moved the target from the wanted size in the current round of
    // flex_resolve_lengths; its sign decides which items freeze.
    float violation = 0;
    bool frozen = false;
    bool arranged = false;  // laid out where its cross size was measured

    float margins_main() const { return margin_main_start + margin_main_end; }
    float margins_cross() const { return margin_cross_start + margin_cross_end; }
};

// A run of items as a half-open index range, from begin up to but not including end.
struct LayoutEngine::Line {
    std::size_t begin;
    std::size_t end;
    float main = 0;  // what its items and gaps take, once placed
    float cross = 0;
    float baseline = 0;  // of the items aligned on it, from the line's top
    float offset = 0;
};

struct LayoutEngine::Scratch {
    std::vector<Item> items;
    std::vector<Line> lines;
};

// Lends a flex container the item lists of its depth, whose memory
// earlier containers left.
class LayoutEngine::ScratchLease {
public:
    // Takes the lists at the current depth and goes one deeper, so a container measured inside
    // this one gets other lists and cannot disturb the items being worked on. The lists sit behind
    // unique_ptr, so their addresses hold when scratch_ itself grows.
    explicit ScratchLease(LayoutEngine& engine) : engine_(engine) {
        if (engine_.scratch_depth_ == engine_.scratch_.size()) {
            engine_.scratch_.push_back(std::make_unique<Scratch>());
        }
        scratch_ = engine_.scratch_[engine_.scratch_depth_++].get();
    }
    // Clearing a vector keeps its capacity for the next container at this depth. Leases end in the
    // reverse order of their start, which keeps the depth count right.
    ~ScratchLease() {
        scratch_->items.clear();
        scratch_->lines.clear();
        --engine_.scratch_depth_;
    }
    // A copy would clear the lists and lower the depth a second time.
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& operator*() { return *scratch_; }

private:
    LayoutEngine& engine_;
    Scratch* scratch_;
};

// Defaulted here, where Scratch is complete, since destroying the unique_ptrs to it needs the full
// type.
LayoutEngine::LayoutEngine() = default;
LayoutEngine::~LayoutEngine() = default;

// Ids handed out before this call no longer name anything, as they are indices into nodes_. The
// scratch lists are kept for the next tree.
void LayoutEngine::clear() {
    nodes_.clear();
    caches_.clear();
    children_.clear();
    measures_.clear();
}

// The kids must already have nodes, which are both read and written here. Their ids are appended
// in one run, so the parent needs just the first index and a count.
LayoutId LayoutEngine::add_node(const Style& style, std::span<const LayoutId> kids) {
    auto first = static_cast<std::uint32_t>(children_.size());
    bool has_out_of_flow = false;
    // A block stacks its items at their own heights: given the height they
    // add up to, it places them as it does without one, unless a gap or an
    // item's height is a share of that height.
    bool height_from_content =
        style.display == Display::Block && style.row_gap.unit() != Length::Unit::Fraction;
    for (LayoutId kid : kids) {
        children_.push_back(kid);  // a box has a few: one push each costs less than an insert
        Node& child = nodes_[kid];
        const Style& ks = *child.style;
        // Hidden and out-of-flow children take no height in the flow, so they cannot spoil
        // height_from_content.
        const bool placed = out_of_flow(ks.position) || ks.display == Display::None;
        has_out_of_flow =
            has_out_of_flow || (out_of_flow(ks.position) && ks.display != Display::None);
        // A block around a wrapped text keeps the flag, but a child 50 % tall clears it, because
        // its height depends on the one given. Once cleared, it is cleared for the ancestors too,
        // since they read it from their children.
        height_from_content = height_from_content &&
                              (placed || (child.height_from_content && !ks.rare_layout.is_set() &&
                                          ks.height.unit() != Length::Unit::Fraction));
        // What is placed against the window (a popup opened from inside a
        // scroll container) is none of the container's content: counted,
        // it would let the container scroll under its own popup.
        child.in_parent_extent = ks.display != Display::None && ks.position != Position::Fixed;
    }
    // The -1 marks a node without a measure function; compute_node tells leaves from containers by
    // it.
    nodes_.push_back(Node{&style, first, static_cast<std::uint32_t>(kids.size()), -1, {}, {}});
    nodes_.back().has_out_of_flow = has_out_of_flow;
    nodes_.back().height_from_content = height_from_content;
    return static_cast<LayoutId>(nodes_.size() - 1);
}

// The leaf's measure function must already be the last entry of measures_, because its index is
// taken from there.
LayoutId LayoutEngine::add_measured_leaf(const Style& style, MeasureReads reads) {
    nodes_.push_back(Node{&style, 0, 0, static_cast<std::int32_t>(measures_.size() - 1), {}, {}});
    // A measure that reads just the width gives the same height whatever height is offered. That
    // lets compute_leaf share cache entries, and lets a row lay the leaf's block out in one go.
    nodes_.back().measures_width_only = reads == MeasureReads::WidthOnly;
    nodes_.back().height_from_content = reads == MeasureReads::WidthOnly;
    return static_cast<LayoutId>(nodes_.size() - 1);
}

// The measure ignores its inputs and returns the size it captured. The flag is set afterwards so
// that measure_leaf does not add padding and border to a size that already holds them.
LayoutId LayoutEngine::add_sized_leaf(const Style& style, Size border_box, float baseline) {
    LayoutId id = add_leaf(
        style, [border_box, baseline](std::optional<float>, std::optional<float>, AvailableSpace,
                                      AvailableSpace) { return Measured{border_box, baseline}; });
    nodes_[id].measures_border_box = true;
    return id;
}

// Percentages on all four sides, top and bottom included, go by the parent's width, as in CSS. In
// a parent 200 wide, 10 % padding with a border of 1 gives 21; a side that does not resolve counts
// as 0 plus its border.
Edges<float> LayoutEngine::padding_and_border(const Style& s,
                                              std::optional<float> parent_width) const {
    auto side = [&](const Length& l, float border) {
        return resolve(l, parent_width).value_or(0) + border;
    };
    return {side(s.padding.top, s.border_widths.top), side(s.padding.right, s.border_widths.right),
            side(s.padding.bottom, s.border_widths.bottom),
            side(s.padding.left, s.border_widths.left)};
}

// Padding is asked for on every pass that gets past the cache, so a result that cannot change is
// kept on the node.
Edges<float> LayoutEngine::node_padding(Node& node, std::optional<float> parent_width) const {
    if (node.fixed_pad) {
        return node.pad;
    }
    const Edges<Length>& p = node.style->padding;
    Edges<float> pad = padding_and_border(*node.style, parent_width);
    auto fixed = [](const Length& l) { return l.unit() != Length::Unit::Fraction; };
    // A percentage on any side depends on the parent's width, which can differ from one pass to
    // the next, so such padding is worked out anew.
    if (fixed(p.top) && fixed(p.right) && fixed(p.bottom) && fixed(p.left)) {
        node.fixed_pad = true;
        node.pad = pad;
    }
    return pad;
}

void LayoutEngine::compute(LayoutId root, Size viewport) {
    viewport_ = viewport;
    const Style& s = *nodes_[root].style;
    float width = resolve(s.width, viewport.width).value_or(viewport.width);
    Input in{width, resolve(s.height, viewport.height), AvailableSpace::definite(width),
             AvailableSpace::definite(viewport.height), viewport.width};
    // Without a height of its own, the root is measured first and then arranged at the height its
    // content came to. The width is known in both passes, since it falls back to the viewport's.
    if (!in.height) {
        in.height = compute_node(root, in, false).height;
    }
    compute_node(root, in, true);
    nodes_[root].frame = {{0, 0}, {width, *in.height}};
    // Runs once the whole tree is arranged, because a box's absolute place needs the final frames
    // of all its ancestors.
    finish(root, {0, 0});
}

// How far the children reach from the box's own top left, which is where their frames are measured
// from. The extent starts at zero, so a child lying wholly above or left of that corner adds
// nothing.
Size LayoutEngine::content_extent(LayoutId id) const {
    // While a snapshot is replayed, the extents come from it, indexed from the first id it covers.
    if (replay_ != nullptr) {
        return replay_->extents[id - replay_->first];
    }
    Size extent;
    for (LayoutId child : children(nodes_[id])) {
        const Node& node = nodes_[child];
        if (node.in_parent_extent) {
            extent.width = std::max(extent.width, node.frame.right());
            extent.height = std::max(extent.height, node.frame.bottom());
        }
    }
    return extent;
}

// Copies the results of the nodes from first to last, both included: 10 to 14 gives five entries.
// last must not come before first, or the count wraps round. finish has to have run, as absolute
// bounds are read.
void LayoutEngine::snapshot(LayoutId first, LayoutId last, LayoutSnapshot& taken) const {
    taken.first = first;
    const std::size_t count = last - first + 1;
    // Sized first and written by index: a view's snapshot holds thousands of nodes.
    taken.bounds.resize(count);
    taken.extents.resize(count);
    taken.baselines.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const LayoutId id = first + static_cast<LayoutId>(i);
        taken.bounds[i] = nodes_[id].absolute;
        taken.extents[i] = content_extent(id);
        taken.baselines[i] = nodes_[id].baseline;
    }
}

// Lays a tree out in a given size rather than the viewport. The height is known from the start, so
// no measuring pass over the root comes first, and viewport_ keeps the value the last compute gave
// it.
void LayoutEngine::compute_at(LayoutId root, Size size) {
    const Style& s = *nodes_[root].style;
    float width = resolve(s.width, size.width).value_or(size.width);
    float height = resolve(s.height, size.height).value_or(size.height);
    Input in{width, height, AvailableSpace::definite(width), AvailableSpace::definite(height),
             size.width};
    compute_node(root, in, true);
    nodes_[root].frame = {{0, 0}, {width, height}};
    finish(root, {0, 0});
}

// Adds up the origins from the root down: a child at (5, 5) in a parent whose absolute origin is
// (10, 20) lands at (15, 25).
void LayoutEngine::finish(LayoutId id, Point parent_origin) {
    Node& node = nodes_[id];
    node.absolute = node.frame.translated(parent_origin);
    for (LayoutId child : children(node)) {
        finish(child, node.absolute.origin);
    }
}

// Returns the border-box size of a box. When measuring, the size is all that is wanted and may
// come from the cache; when arranging, child frames and baselines are written as well.
Size LayoutEngine::compute_node(LayoutId id, const Input& in, bool arrange) {
    Node& node = nodes_[id];
    if (node.measure >= 0) {
        return compute_leaf(node, in, arrange);
    }
    // An arranging pass over a container cannot be answered from the cache, because the entry
    // holds a size and not the frames that have to be written.
    if (!arrange && node.cache != NO_CACHE) {
        if (const Size* size = remembered(node, in)) {
            return *size;
        }
    }
    const Style& s = *node.style;
    Edges<float> pad = node_padding(node, in.parent_width);
    Size size;
    if (s.display == Display::Grid) {
        size = grid(id, in, pad, arrange);
    } else {
        size = flex(id, in, pad, arrange);
    }
    if (arrange) {
        // Out-of-flow children come last, since their insets go by the container's finished size.
        // They are skipped when measuring, as they do not change that size.
        if (nodes_[id].has_out_of_flow) {
            place_absolute(id, size);
        }
    } else {
        remember(nodes_[id], in, size);
    }
    return size;
}

// Matches all the inputs exactly. The pointer leads into caches_, so it has to be read before
// another node gets its first cache and the array may move.
const Size* LayoutEngine::remembered(const Node& node, const Input& in) const {
    const MeasureCache& cache = caches_[node.cache];
    for (std::size_t i = 0; i < cache.count; ++i) {
        if (cache.entries[i].input == in) {
            return &cache.entries[i].output;
        }
    }
    return nullptr;
}

// A node gets its cache at its first remembered measure. The entries form a ring: next points at
// the slot to write, and once all are filled the oldest is overwritten.
void LayoutEngine::remember(Node& node, const Input& in, Size size) {
    if (node.cache == NO_CACHE) {
        node.cache = static_cast<std::uint32_t>(caches_.size());
        caches_.emplace_back();
    }
    MeasureCache& cache = caches_[node.cache];
    cache.entries[cache.next] = CacheEntry{in, size};
    cache.next = static_cast<std::uint8_t>((cache.next + 1) % cache.entries.size());
    cache.count =
        static_cast<std::uint8_t>(std::min<std::size_t>(cache.count + 1, cache.entries.size()));
}

// Arranging measures unless the last measure was at the same inputs: it
// sets the baseline, and the leaf keeps what it measured last (a text its
// wrapped lines) for prepaint.
Size LayoutEngine::compute_leaf(Node& node, const Input& in, bool arrange) {
    // For a leaf that reads just the width, the height inputs are blanked, so measures at one
    // width and different heights share one entry.
    const Input key = node.measures_width_only
                          ? Input{in.width, std::nullopt, in.avail_width,
                                  AvailableSpace::max_content(), in.parent_width}
                          : in;
    if (node.cache != NO_CACHE) {
        const Size* own = arrange ? last_measure(node, key) : remembered(node, key);
        if (own != nullptr) {
            // The cache holds the leaf's own height, and a given height replaces it only on the
            // way out. The same entry can therefore serve a call with a height and one without.
            return {own->width, in.height.value_or(own->height)};
        }
    }
    const Size own = measure_leaf(node, in);
    if (!arrange) {
        remember(node, key, own);
    }
    // A measure made while arranging is not stored, so the newest entry no longer describes what
    // the leaf last measured. Left true, the flag would let a later arranging pass skip a measure
    // the leaf needs.
    node.newest_entry_is_last_measure = !arrange;
    return {own.width, in.height.value_or(own.height)};
}

const Size* LayoutEngine::last_measure(const Node& node, const Input& key) const {
    if (!node.newest_entry_is_last_measure) {
        return nullptr;
    }
    const MeasureCache& cache = caches_[node.cache];
    // The newest entry sits just before next. Adding the size first keeps the index from going
    // below zero: in a ring of four with next at 0, it gives 3.
    const CacheEntry& newest =
        cache.entries[(cache.next + cache.entries.size() - 1) % cache.entries.size()];
    return newest.input == key ? &newest.output : nullptr;
}

// The measure function works on the content box, so padding and border come off the inputs and go
// back on the result. With 8 on both sides, a width of 100 reaches it as 84.
Size LayoutEngine::measure_leaf(Node& node, const Input& in) {
    const Edges<float> pad = node_padding(node, in.parent_width);
    float pad_x = pad.left + pad.right;
    float pad_y = pad.top + pad.bottom;
    Measured m = measures_[node.measure](minus(in.width, pad_x), minus(in.height, pad_y),
                                         in.avail_width.minus(pad_x), in.avail_height.minus(pad_y));
    if (node.measures_border_box) {
        // The size already includes the padding, so it is not added again. A leaf that reports no
        // baseline sits on its bottom edge.
        node.baseline = m.baseline.value_or(m.size.height);
        return {in.width.value_or(m.size.width), m.size.height};
    }
    node.baseline = pad.top + m.baseline.value_or(m.size.height);
    // The height is the leaf's own even when one was given; compute_leaf puts the given height in.
    return {in.width.value_or(m.size.width + pad_x), m.size.height + pad_y};
}

// ---- flex: one function per step of CSS's flex layout algorithm

// What one flex container's layout knows before it looks at its items.
struct LayoutEngine::FlexBox {
    const Style* style;
    bool block;  // display block: a column whose items stretch and do not flex
    FlexDirection dir;
    bool row;
    bool wraps;
    std::optional<float> inner_w, inner_h;  // the content box, when known
    std::optional<float> inner_main, inner_cross;
    // What the items' percentages resolve against: the content box, or
    // the height a measure of the content gives.
    std::optional<float> percent_h, percent_main, percent_cross;
    AvailableSpace avail_main, avail_cross;
    float main_gap, cross_gap;

    float main_of(Size size) const { return row ? size.width : size.height; }
    float cross_of(Size size) const { return row ? size.height : size.width; }
};

// Translates width and height into main and cross once, so the later steps need not ask about the
// direction. A block becomes a column without wrapping.
LayoutEngine::FlexBox LayoutEngine::flex_box(const Style& s, const Input& in,
                                             const Edges<float>& pad) const {
    FlexBox box{};
    box.style = &s;
    box.block = s.display == Display::Block;
    box.dir = box.block ? FlexDirection::Column : s.direction;
    box.row = is_row(box.dir);
    box.wraps = !box.block && s.wrap == FlexWrap::Wrap;
    box.inner_w = minus(in.width, pad.left + pad.right);
    box.inner_h = minus(in.height, pad.top + pad.bottom);
    const AvailableSpace avail_w = in.avail_width.minus(pad.left + pad.right);
    const AvailableSpace avail_h = in.avail_height.minus(pad.top + pad.bottom);
    box.inner_main = box.row ? box.inner_w : box.inner_h;
    box.inner_cross = box.row ? box.inner_h : box.inner_w;
    // When the height is open, percentages can still go by the height that flex_automatic_minimum
    // passes along. Without either, a percentage height has nothing to go by.
    box.percent_h = box.inner_h ? box.inner_h : minus(in.percent_height, pad.top + pad.bottom);
    box.percent_main = box.row ? box.inner_w : box.percent_h;
    box.percent_cross = box.row ? box.percent_h : box.inner_w;
    box.avail_main = box.row ? avail_w : avail_h;
    box.avail_cross = box.row ? avail_h : avail_w;
    box.main_gap = resolve(box.row ? s.column_gap : s.row_gap, box.inner_main).value_or(0);
    box.cross_gap = resolve(box.row ? s.row_gap : s.column_gap, box.inner_cross).value_or(0);
    return box;
}

// Turns sizes along the axes back into width and height. The parent width passed on is the content
// width in both directions, because percentage padding goes by width.
LayoutEngine::Input LayoutEngine::flex_input(const FlexBox& box, const Item& it,
                                             std::optional<float> main, std::optional<float> cross,
                                             AvailableSpace main_room) const {
    AvailableSpace cross_room = room(box.inner_cross, box.avail_cross, it.margins_cross());
    return box.row ? Input{main, cross, main_room, cross_room, box.inner_w}
                   : Input{cross, main, cross_room, main_room, box.inner_w};
}

// An item's border box with its main size known or not.
Size LayoutEngine::flex_measure(const FlexBox& box, const Item& it, std::optional<float> main,
                                std::optional<float> cross, AvailableSpace main_room) {
    return compute_node(it.id, flex_input(box, it, main, cross, main_room), false);
}

// While a row arranges, an item whose height its content gives, and which
// keeps that height (no stretching, no baseline to find first), is laid out
// once, as it is measured, instead of measured and laid out again.
Size LayoutEngine::flex_measure_across(const FlexBox& box, Item& it, bool arrange) {
    const AvailableSpace main_room = AvailableSpace::definite(it.target);
    // A stretched item gets its final cross size from the line, which is not known yet, so
    // arranging it now would be wasted work.
    const bool stretched = it.align == Align::Stretch && !it.auto_cross_start && !it.auto_cross_end;
    if (!arrange || !box.row || stretched || it.align == Align::Baseline ||
        !nodes_[it.id].height_from_content) {
        return flex_measure(box, it, it.target, std::nullopt, main_room);
    }
    // Tells flex to set just the frame later on. flex_cross_sizes takes this back when the limits
    // change the measured height.
    it.arranged = true;
    return compute_node(it.id, flex_input(box, it, it.target, std::nullopt, main_room), true);
}

// The least main size an item may shrink to when it sets no minimum and its overflow is visible.
// This is what keeps a text from being squeezed narrower than its longest unbreakable piece.
float LayoutEngine::flex_automatic_minimum(const FlexBox& box, const Item& it) {
    float content = 0;
    if (!box.row && it.size_main) {
        // Its content at its own definite height: what fills a percentage
        // of it (a text input's field, 100 % tall) counts at that height.
        AvailableSpace cross_room = room(box.inner_cross, box.avail_cross, it.margins_cross());
        // The height is left open so that the content's own height comes out, while the last field
        // gives percentages a height to go by.
        Input ci{it.cross_known, std::nullopt, cross_room, AvailableSpace::min_content(),
                 box.inner_w,    it.size_main};
        content = compute_node(it.id, ci, false).height;
    } else {
        content = box.main_of(
            flex_measure(box, it, std::nullopt, it.cross_known, AvailableSpace::min_content()));
    }
    // A size the style gives caps the minimum: content 80 wide in an item given 50 yields 50, so
    // the item can still get down to its own size.
    return it.size_main ? std::min(content, *it.size_main) : content;
}

void LayoutEngine::flex_item_margins_and_limits(const FlexBox& box, const RareLayout& rare,
                                                Item& it) const {
    const bool row = box.row;
    static constexpr Edges<Length> NO_MARGINS = Edges<Length>::all(px(0));
    // Without margins the zeros and false flags from emplacing already hold. Percentage margins go
    // by the content width on both axes; an auto margin counts as 0 here and gets its share in
    // flex_place_items.
    if (rare.margin != NO_MARGINS) {
        auto margin = [&](const Length& l) { return resolve(l, box.inner_w).value_or(0); };
        const Length& m_main_start = row ? rare.margin.left : rare.margin.top;
        const Length& m_main_end = row ? rare.margin.right : rare.margin.bottom;
        const Length& m_cross_start = row ? rare.margin.top : rare.margin.left;
        const Length& m_cross_end = row ? rare.margin.bottom : rare.margin.right;
        it.margin_main_start = margin(m_main_start);
        it.margin_main_end = margin(m_main_end);
        it.margin_cross_start = margin(m_cross_start);
        it.margin_cross_end = margin(m_cross_end);
        it.auto_main_start = m_main_start.is_auto();
        it.auto_main_end = m_main_end.is_auto();
        it.auto_cross_start = m_cross_start.is_auto();
        it.auto_cross_end = m_cross_end.is_auto();
    }
    // Limits along the main axis go by the main size and those across by the cross size. For
    // heights that is percent_h, so a percentage limit can work where the height is merely passed
    // along.
    it.min_main = resolve(row ? rare.min_width : rare.min_height, box.percent_main);
    it.max_main = resolve(row ? rare.max_width : rare.max_height, box.percent_main);
    it.min_cross = resolve(row ? rare.min_height : rare.min_width, box.percent_cross);
    it.max_cross = resolve(row ? rare.max_height : rare.max_width, box.percent_cross);
}

// Items: margins, sizes and limits along the axes, the flex base size and
// the hypothetical main size of each in-flow child.
void LayoutEngine::flex_items(const FlexBox& box, const Node& node, std::vector<Item>& items) {
    const bool row = box.row;
    const std::span<const LayoutId> kids = children(node);
    for (std::size_t k = 0; k < kids.size(); ++k) {
        const LayoutId child = kids[k];
        if (k + 1 < kids.size()) {
            // The styles live in the elements, away from the nodes.
            const Node& next = nodes_[kids[k + 1]];
            // The next child's style is fetched while this one is worked on. A prefetch is only a
            // hint, so results do not depend on it.
            __builtin_prefetch(next.style);
            __builtin_prefetch(reinterpret_cast<const char*>(next.style) + 64);
        }
        const Style& cs = *nodes_[child].style;
        // These take no part in the flow, so an item's index can differ from its child's.
        // place_absolute handles the out-of-flow ones.
        if (cs.display == Display::None || out_of_flow(cs.position)) {
            continue;
        }
        // Built in place: measuring it recurses into other containers, whose
        // item lists are their own.
        Item& it = items.emplace_back();
        it.id = child;
        it.style = &cs;
        // Margins, limits and aspect ratios are rare: an item without them
        // keeps the defaults its emplacing gave.
        const bool rare = cs.rare_layout.is_set();
        if (rare) {
            flex_item_margins_and_limits(box, *cs.rare_layout, it);
        }
        std::optional<float> width = resolve(cs.width, box.inner_w);
        std::optional<float> height = resolve(cs.height, box.percent_h);
        if (rare) {
            apply_aspect_ratio(cs, width, height);
        }
        it.size_main = row ? width : height;
        it.size_cross = row ? height : width;
        // A block's items stretch whatever they ask for. In a flex container, an item set to Auto
        // follows the container's align_items.
        it.align = box.block
                       ? Align::Stretch
                       : (cs.align_self == Align::Auto ? box.style->align_items : cs.align_self);
        // Items of a column sit one below the other and share no baseline, so the alignment falls
        // back to the start.
        if (!row && it.align == Align::Baseline) {
            it.align = Align::Start;
        }

        it.cross_known = it.size_cross
                             ? std::optional(clamp_size(*it.size_cross, it.min_cross, it.max_cross))
                             : std::nullopt;
        bool stretched = it.align == Align::Stretch && !it.auto_cross_start && !it.auto_cross_end;
        // With one line and a known cross size, the stretched size is known before measuring, so a
        // text in a column wraps at its final width. A wrapping container has to wait for the size
        // of its lines.
        if (!it.cross_known && stretched && box.inner_cross && !box.wraps) {
            it.cross_known =
                clamp_size(*box.inner_cross - it.margins_cross(), it.min_cross, it.max_cross);
            if (rare) {
                std::optional<float> main = it.size_main;
                // The function takes width before height, so the arguments swap with the
                // direction. The stretched size is known, so only the main size can be filled in:
                // stretched to 100 high with ratio 2, a row's item becomes 200 wide.
                apply_aspect_ratio(cs, row ? main : it.cross_known, row ? it.cross_known : main);
                it.size_main = main;
            }
        }

        // The base size comes from the first of these that is known: the basis, the style's main
        // size, the measured content. A block skips the basis, as its items do not flex.
        std::optional<float> basis = box.block ? std::nullopt : resolve(cs.basis, box.inner_main);
        if (!basis) {
            basis = it.size_main;
        }
        if (!basis) {
            basis =
                box.main_of(flex_measure(box, it, std::nullopt, it.cross_known,
                                         room(box.inner_main, box.avail_main, it.margins_main())));
        }
        it.basis = *basis;
        it.hypothetical = clamp_size(it.basis, it.min_main, it.max_main);
        // The target keeps this value when flex_resolve_lengths does not run, that is in a block
        // or when the main size is unknown.
        it.target = it.hypothetical;
    }
}

// Lines: break where the next item no longer fits.
void LayoutEngine::flex_lines(const FlexBox& box, const std::vector<Item>& items,
                              std::vector<Line>& lines) {
    if (!box.wraps) {
        lines.push_back(Line{0, items.size()});
        return;
    }
    // With neither a known main size nor definite room there is no limit, and the items stay on
    // one line.
    std::optional<float> limit = box.inner_main ? box.inner_main : box.avail_main.as_definite();
    Line line{0, 0};
    float used = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        float outer = items[i].hypothetical + items[i].margins_main();
        // The test that the line has an item lets one wider than the limit have a line to itself,
        // instead of leaving an empty line before it. With limit 100 and gap 10, items of 40 make
        // 90 after two; a third would make 140 and starts a new line.
        if (box.wraps && limit && line.end > line.begin && used + box.main_gap + outer > *limit) {
            lines.push_back(line);
            line = Line{i, i};
            used = 0;
        }
        used += (line.end > line.begin ? box.main_gap : 0) + outer;
        line.end = i + 1;
    }
    // The last line is added even when it is empty, so there is at least one line and the later
    // size() - 1 cannot wrap round.
    lines.push_back(line);
}

// Flexible lengths of one line: grow or shrink the items into the main
// size, freezing those that hit their limits.
void LayoutEngine::flex_resolve_lengths(const FlexBox& box, std::vector<Item>& items,
                                        const Line& line) {
    // The caller must have checked that the main size is known.
    const float inner_main = *box.inner_main;
    // Taking at least 1 before subtracting gives an empty line zero gaps; an unsigned 0 - 1 would
    // wrap round to a huge count.
    float gaps =
        box.main_gap * static_cast<float>(std::max<std::size_t>(line.end - line.begin, 1) - 1);
    float used = gaps;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        used += items[i].hypothetical + items[i].margins_main();
    }
    // The direction is settled once, from the clamped sizes, and holds for all the rounds below.
    const bool growing = used < inner_main;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        float factor = growing ? it.style->grow : it.style->shrink;
        // Items that cannot move in this direction are out from the start and keep their
        // hypothetical size: those with a zero factor, and those whose limit already pushed them
        // the other way.
        it.frozen = factor == 0 || used == inner_main || (growing && it.basis > it.hypothetical) ||
                    (!growing && it.basis < it.hypothetical);
        const Overflow main_overflow = box.row ? it.style->overflow_x : it.style->overflow_y;
        // Done only when shrinking, because it can cost another measure of the content. The result
        // stays in min_main, so the clamping below honours it like a minimum from the style.
        if (!growing && !it.frozen && !it.min_main && main_overflow == Overflow::Visible) {
            it.min_main = flex_automatic_minimum(box, it);
        }
    }
    // Frozen items count at their final size and the others at their base size, so every round
    // shares out afresh what the frozen ones left.
    auto free_space = [&] {
        float taken = gaps;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& it = items[i];
            taken += it.margins_main() + (it.frozen ? it.target : it.basis);
        }
        return inner_main - taken;
    };
    const float initial_free = free_space();
    // A round either ends the loop or freezes at least one item, since a total that is not zero
    // has an item that moved the same way. The loop therefore stops after at most one round per
    // item.
    while (true) {
        float factors = 0;
        float scaled = 0;
        bool any = false;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& it = items[i];
            if (!it.frozen) {
                any = true;
                factors += growing ? it.style->grow : it.style->shrink;
                scaled += it.style->shrink * it.basis;
            }
        }
        if (!any) {
            break;
        }
        float remaining = free_space();
        // Factors that add up to less than 1 claim just that part of the space: a single item with
        // grow 0.5 and 100 free takes 50.
        if (factors < 1 && std::abs(initial_free * factors) < std::abs(remaining)) {
            remaining = initial_free * factors;
        }
        float violation = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            if (it.frozen) {
                continue;
            }
            float wanted = it.basis;
            if (growing && factors > 0) {
                // With 60 to share, items with grow 1 and 2 get 20 and 40.
                wanted += remaining * it.style->grow / factors;
            } else if (!growing && scaled > 0) {
                // Shrinking is weighted by base size, so that small items do not vanish first.
                // When 30 are missing, bases of 100 and 200 with equal shrink lose 10 and 20.
                wanted += remaining * it.style->shrink * it.basis / scaled;
            }
            it.target = std::max(clamp_size(wanted, it.min_main, it.max_main), 0.0f);
            // Two items with base 0 and grow 1 in 300 want 150 each. If the first may be at most
            // 50, its violation is -100 and it freezes; the next round gives the second 250.
            it.violation = it.target - wanted;
            violation += it.violation;
        }
        // Freeze what the clamping moved the way the total moved, or
        // everything when nothing moved.
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            if (!it.frozen && (violation == 0 || (violation > 0 && it.violation > 0) ||
                               (violation < 0 && it.violation < 0))) {
                it.frozen = true;
            }
        }
        if (violation == 0) {
            break;
        }
    }
}

// Cross sizes of the items and baselines, then the cross size of each line.
void LayoutEngine::flex_cross_sizes(const FlexBox& box, std::vector<Item>& items,
                                    std::vector<Line>& lines, bool arrange) {
    const bool row = box.row;
    bool any_baseline = false;
    for (Item& it : items) {
        // Settled in flex_items, with the limits already applied.
        if (it.cross_known) {
            it.cross = *it.cross_known;
        } else {
            // Local copies, because the ratio has to go by the resolved target; size_main may
            // still hold the size before growing or shrinking.
            std::optional<float> main = it.target;
            std::optional<float> cross;
            if (it.style->rare_layout.is_set()) {
                apply_aspect_ratio(*it.style, row ? main : cross, row ? cross : main);
            }
            if (!cross) {
                cross = box.cross_of(flex_measure_across(box, it, arrange));
            }
            it.cross = clamp_size(*cross, it.min_cross, it.max_cross);
            // Held to its limits, it is laid out again at its final size.
            it.arranged = it.arranged && it.cross == *cross;
        }
        if (row && it.align == Align::Baseline) {
            // A baseline is set by arranging, not by measuring, so the item is arranged here at a
            // provisional origin. flex gives it its real frame later.
            arrange_child(it.id, {{0, 0}, {it.target, it.cross}}, box.inner_w);
            it.baseline = nodes_[it.id].baseline;
            any_baseline = true;
        }
    }
    if (lines.size() == 1 && box.inner_cross && !any_baseline) {
        // The one line takes the container's cross size: no item need be read.
        lines[0].baseline = 0;
        lines[0].cross = *box.inner_cross;
        return;
    }
    for (Line& line : lines) {
        float tallest = 0;
        float above = 0;
        float below = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& it = items[i];
            if (row && it.align == Align::Baseline) {
                // Items that share a baseline can need more room than the tallest of them. Heights
                // 30 and 24 with baselines at 10 and 20 have 20 above and 20 below, so the line is
                // 40.
                above = std::max(above, it.margin_cross_start + it.baseline);
                below = std::max(
                    below, it.cross + it.margins_cross() - it.margin_cross_start - it.baseline);
            } else {
                tallest = std::max(tallest, it.cross + it.margins_cross());
            }
        }
        line.baseline = above;
        // A sole line takes the container's known cross size even when its items are taller; they
        // then overflow it.
        line.cross = (lines.size() == 1 && box.inner_cross) ? *box.inner_cross
                                                            : std::max(tallest, above + below);
    }
}

// Lines across the cross axis (align-content); gives the lines' total
// cross size.
float LayoutEngine::flex_lines_cross(const FlexBox& box, const std::vector<Line>& lines) {
    float lines_cross = box.cross_gap * static_cast<float>(lines.size() - 1);
    for (const Line& line : lines) {
        lines_cross += line.cross;
    }
    return lines_cross;
}

// The outer size of a line along the main axis: targets, margins and the gaps between items. It
// has to run after the lengths are resolved, since it reads the targets.
float LayoutEngine::flex_line_main(const FlexBox& box, const std::vector<Item>& items,
                                   const Line& line) {
    float used =
        box.main_gap * static_cast<float>(std::max<std::size_t>(line.end - line.begin, 1) - 1);
    for (std::size_t i = line.begin; i < line.end; ++i) {
        used += items[i].target + items[i].margins_main();
    }
    return used;
}

float LayoutEngine::flex_content_main(const FlexBox& box, const std::vector<Item>& items,
                                      const std::vector<Line>& lines) {
    float content_main = 0;
    for (const Line& line : lines) {
        content_main = std::max(content_main, flex_line_main(box, items, line));
    }
    return content_main;
}

float LayoutEngine::flex_align_lines(const FlexBox& box, std::vector<Line>& lines) {
    // Summed before any stretching. flex uses the sum only when the cross size is not given, and
    // in that case no line is stretched.
    const float lines_cross = flex_lines_cross(box, lines);
    float line_start = 0;
    float line_extra_gap = 0;
    // A single line already has the container's cross size from flex_cross_sizes. Having more than
    // one also keeps the division for SpaceBetween defined.
    if (box.inner_cross && lines.size() > 1) {
        float extra = *box.inner_cross - lines_cross;
        switch (box.style->align_content) {
            case AlignContent::Stretch:
                if (extra > 0) {
                    for (Line& line : lines) {
                        // Two lines of 30 in a cross size of 100 without a gap leave 40, so both
                        // become 50.
                        line.cross += extra / static_cast<float>(lines.size());
                    }
                }
                break;
            case AlignContent::Start:
                break;
            case AlignContent::Center:
                // This may be negative: lines that are too tall together then stick out equally at
                // both ends.
                line_start = extra / 2;
                break;
            case AlignContent::End:
                line_start = extra;
                break;
            case AlignContent::SpaceBetween:
                line_extra_gap = std::max(extra, 0.0f) / static_cast<float>(lines.size() - 1);
                break;
        }
    }
    float offset = line_start;
    for (Line& line : lines) {
        line.offset = offset;
        offset += line.cross + box.cross_gap + line_extra_gap;
    }
    return lines_cross;
}

// Positions along the main axis (auto margins, justify-content), then across
// each line (align-self, auto margins, baselines); gives the widest line's
// main size.
float LayoutEngine::flex_place_items(const FlexBox& box, std::vector<Item>& items,
                                     std::vector<Line>& lines) {
    float content_main = 0;
    for (Line& line : lines) {
        line.main = flex_line_main(box, items, line);
        content_main = std::max(content_main, line.main);
    }
    // When the main size is open, the longest line sets it, so that line has no free space and
    // shorter ones do.
    const float container_main = box.inner_main.value_or(content_main);
    for (const Line& line : lines) {
        std::size_t count = line.end - line.begin;
        float used = line.main;
        int auto_margins = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            auto_margins += int(items[i].auto_main_start) + int(items[i].auto_main_end);
        }
        float free = container_main - used;
        float share = 0;
        float pos = 0;
        float extra = 0;
        // Auto margins take the free space before justify sees it: one auto margin before the last
        // item pushes that item to the end. When nothing is free they stay 0 and justify applies.
        if (auto_margins > 0 && free > 0) {
            share = free / static_cast<float>(auto_margins);
        } else {
            switch (box.block ? Justify::Start : box.style->justify) {
                case Justify::Start:
                    break;
                case Justify::Center:
                    pos = free / 2;
                    break;
                case Justify::End:
                    pos = free;
                    break;
                case Justify::SpaceBetween:
                    // One item alone has no gap to widen and stays at the start; overflowing items
                    // keep their normal gaps.
                    extra = count > 1 ? std::max(free, 0.0f) / static_cast<float>(count - 1) : 0;
                    break;
                case Justify::SpaceAround:
                    extra = std::max(free, 0.0f) / static_cast<float>(count);
                    // With 60 free and three items, the extra between them is 20 and the line
                    // starts 10 in, half of it.
                    pos = extra / 2;
                    break;
            }
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            pos += it.margin_main_start + (it.auto_main_start ? share : 0);
            // A reversed direction mirrors the position from the far end: an item of 30 at
            // position 0 in 100 lands at 70.
            it.main_pos = is_reverse(box.dir) ? container_main - pos - it.target : pos;
            pos += it.target + it.margin_main_end + (it.auto_main_end ? share : 0) + box.main_gap +
                   extra;

            // Tests the item's own size and not cross_known, so an item in a wrapped line, whose
            // height is known only now, stretches as well.
            bool stretched = it.align == Align::Stretch && !it.size_cross && !it.auto_cross_start &&
                             !it.auto_cross_end;
            if (stretched) {
                it.cross = clamp_size(line.cross - it.margins_cross(), it.min_cross, it.max_cross);
            }
            float free_cross = line.cross - it.cross - it.margins_cross();
            float at = it.margin_cross_start;
            // Auto margins across the line come before the alignment: two of them centre the item,
            // one at the start pushes it to the end, and one at the end leaves it at the start.
            if (it.auto_cross_start && it.auto_cross_end) {
                at += free_cross / 2;
            } else if (it.auto_cross_start) {
                at += free_cross;
            } else if (!it.auto_cross_end) {
                switch (it.align) {
                    case Align::End:
                        at += free_cross;
                        break;
                    case Align::Center:
                        at += free_cross / 2;
                        break;
                    case Align::Baseline:
                        // Assigned and not added, because line.baseline already includes the start
                        // margin of the item that reaches highest above it.
                        at = line.baseline - it.baseline;
                        break;
                    default:
                        break;
                }
            }
            it.cross_pos = line.offset + at;
        }
    }
    return content_main;
}

Size LayoutEngine::flex(LayoutId id, const Input& in, const Edges<float>& pad, bool arrange) {
    if (nodes_[id].child_count == 0) {
        // No items (a swatch, a bar): its padding and border, or the size it is given.
        Size size{in.width.value_or(pad.left + pad.right),
                  in.height.value_or(pad.top + pad.bottom)};
        if (arrange) {
            nodes_[id].baseline = size.height;
        }
        return size;
    }
    // A block with one plain child is common enough to skip the item and line lists. Rare layout
    // rules the shortcut out, because block_of_one does not look at margins, limits or ratios.
    if (nodes_[id].child_count == 1 && nodes_[id].style->display == Display::Block) {
        const Style& only = *nodes_[children_[nodes_[id].first_child]].style;
        if (only.position == Position::Relative && only.display != Display::None &&
            !only.rare_layout.is_set()) {
            return block_of_one(id, in, pad, arrange);
        }
    }
    const FlexBox box = flex_box(*nodes_[id].style, in, pad);
    ScratchLease scratch(*this);
    std::vector<Item>& items = (*scratch).items;
    std::vector<Line>& lines = (*scratch).lines;

    flex_items(box, nodes_[id], items);
    flex_lines(box, items, lines);
    // With an open main size there is no space to share out, and items of a block do not flex, so
    // both keep their hypothetical sizes.
    if (box.inner_main && !box.block) {
        for (const Line& line : lines) {
            flex_resolve_lengths(box, items, line);
        }
    }
    // Comes after the main sizes because a text's height depends on the width it ended up with.
    flex_cross_sizes(box, items, lines, arrange);
    // Measuring needs only the sizes; positions are for arranging.
    const float lines_cross = arrange ? flex_align_lines(box, lines) : flex_lines_cross(box, lines);
    const float content_main =
        arrange ? flex_place_items(box, items, lines) : flex_content_main(box, items, lines);

    Size size = box.row ? Size{content_main, lines_cross} : Size{lines_cross, content_main};
    // A given size wins over the content, which may then overflow. Only a size worked out from the
    // content gets the padding added.
    size.width = in.width.value_or(size.width + pad.left + pad.right);
    size.height = in.height.value_or(size.height + pad.top + pad.bottom);
    if (arrange) {
        for (const Item& it : items) {
            Point at = box.row ? Point{pad.left + it.main_pos, pad.top + it.cross_pos}
                               : Point{pad.left + it.cross_pos, pad.top + it.main_pos};
            Size border_box = box.row ? Size{it.target, it.cross} : Size{it.cross, it.target};
            // The inside of this item was laid out while it was measured, so just its frame is
            // missing.
            if (it.arranged) {
                place_child(it.id, {at, border_box}, box.inner_w);
            } else {
                arrange_child(it.id, {at, border_box}, box.inner_w);
            }
        }
        // The first item's baseline, moved by its place in the box, serves as the container's own.
        // It is read after the loop above because that loop sets the frame.
        nodes_[id].baseline = items.empty()
                                  ? size.height
                                  : nodes_[items[0].id].frame.top() + nodes_[items[0].id].baseline;
    }
    return size;
}

// The steps of flex for that one item, each as flex works it out: a column
// whose item stretches across, takes its own height and sits at the top left
// of the content box. Every sum is formed as flex forms it, so that the
// sizes are the same to the bit.
Size LayoutEngine::block_of_one(LayoutId id, const Input& in, const Edges<float>& pad,
                                bool arrange) {
    const LayoutId child = children_[nodes_[id].first_child];
    const Style& cs = *nodes_[child].style;
    const std::optional<float> inner_w = minus(in.width, pad.left + pad.right);
    const std::optional<float> size_cross = resolve(cs.width, inner_w);
    // No limits are applied, since the caller lets in just children without rare layout.
    const std::optional<float> cross_known = size_cross ? size_cross : inner_w;
    // The rest is worked out only where it is read: most of these blocks
    // hold a text measured across a known width.
    auto inner_h = [&] { return minus(in.height, pad.top + pad.bottom); };
    auto cross_room = [&] { return room(inner_w, in.avail_width.minus(pad.left + pad.right), 0); };

    std::optional<float> basis;
    // A percentage height alone needs the container's height, so other units skip working it out.
    if (cs.height.unit() == Length::Unit::Fraction) {
        const std::optional<float> inner = inner_h();
        basis = resolve(cs.height, inner ? inner : minus(in.percent_height, pad.top + pad.bottom));
    } else {
        basis = resolve(cs.height, std::nullopt);
    }
    if (!basis) {
        const AvailableSpace main_room =
            room(inner_h(), in.avail_height.minus(pad.top + pad.bottom), 0);
        // Measured at the final width when that is known, so a text wraps here as it will when
        // arranged, and the leaf can reuse this measure if its inputs match.
        basis =
            compute_node(child, Input{cross_known, std::nullopt, cross_room(), main_room, inner_w},
                         false)
                .height;
    }
    const float target = *basis;
    float cross = 0;
    if (cross_known) {
        cross = *cross_known;
    } else {
        // Neither the child nor the block has a width yet, so the child's content gives it,
        // measured at the height just found.
        cross = compute_node(child,
                             Input{std::nullopt, target, cross_room(),
                                   AvailableSpace::definite(target), inner_w},
                             false)
                    .width;
    }
    // The known content width is the line's size even when the child is wider. The added zeros
    // stand where flex adds margins.
    const float line_cross = inner_w ? *inner_w : std::max(std::max(0.0f, cross + 0), 0.0f);
    const float content_main = std::max(0.0f, target + 0);
    Size size{0.0f + line_cross, content_main};
    size.width = in.width.value_or(size.width + pad.left + pad.right);
    size.height = in.height.value_or(size.height + pad.top + pad.bottom);
    if (arrange) {
        // Stretched unless it gives its own width.
        const float across = size_cross ? cross : line_cross;
        arrange_child(child, {{pad.left + 0, pad.top + 0}, {across, target}}, inner_w);
        nodes_[id].baseline = nodes_[child].frame.top() + nodes_[child].baseline;
    }
    return size;
}

// Lays the in-flow children out in columns of equal width, filled row by row, with each row as
// tall as its tallest cell. Rows are sized one after another, because a row's top depends on those
// before it.
Size LayoutEngine::grid(LayoutId id, const Input& in, const Edges<float>& pad, bool arrange) {
    const Node& node = nodes_[id];
    const Style& s = *node.style;
    // At least one column, so neither the gap count nor the division by columns can go wrong.
    const std::size_t columns = std::max<std::size_t>(s.rare_layout->grid_columns, 1);
    const std::optional<float> inner_w = minus(in.width, pad.left + pad.right);
    const std::optional<float> inner_h = minus(in.height, pad.top + pad.bottom);
    const float column_gap = resolve(s.column_gap, inner_w).value_or(0);
    const float row_gap = resolve(s.row_gap, inner_h).value_or(0);
    const float gaps = column_gap * static_cast<float>(columns - 1);

    std::vector<LayoutId> cells;
    for (LayoutId child : children(node)) {
        const Style& cs = *nodes_[child].style;
        if (cs.display != Display::None && !out_of_flow(cs.position)) {
            cells.push_back(child);
        }
    }
    auto margins_x = [&](const Style& cs) {
        const Edges<Length>& m = cs.rare_layout->margin;
        return resolve(m.left, inner_w).value_or(0) + resolve(m.right, inner_w).value_or(0);
    };
    auto margins_y = [&](const Style& cs) {
        const Edges<Length>& m = cs.rare_layout->margin;
        return resolve(m.top, inner_w).value_or(0) + resolve(m.bottom, inner_w).value_or(0);
    };

    float cell_w = 0;
    if (inner_w) {
        // With 320 inside, three columns and gaps of 10, a cell is (320 - 20) / 3 = 100 wide. Gaps
        // wider than the grid leave cells of 0.
        cell_w = std::max((*inner_w - gaps) / static_cast<float>(columns), 0.0f);
    } else {
        for (LayoutId cell : cells) {
            Input ci{std::nullopt, std::nullopt, in.avail_width, AvailableSpace::max_content(),
                     inner_w};
            // With an open width, the widest cell at its content size, margins included, sets the
            // width of all the columns.
            cell_w = std::max(cell_w,
                              compute_node(cell, ci, false).width + margins_x(*nodes_[cell].style));
        }
    }
    auto cell_width = [&](const Style& cs) {
        // The style's width goes by the cell and not by the grid, so 50 % in a cell of 100 is 50.
        // Otherwise the child fills the cell less its margins.
        return resolve(cs.width, cell_w).value_or(std::max(cell_w - margins_x(cs), 0.0f));
    };

    float y = 0;
    // The last row may be short: seven cells in three columns make rows of 3, 3 and 1.
    for (std::size_t row_start = 0; row_start < cells.size(); row_start += columns) {
        std::size_t row_end = std::min(row_start + columns, cells.size());
        float row_h = 0;
        for (std::size_t i = row_start; i < row_end; ++i) {
            const Style& cs = *nodes_[cells[i]].style;
            std::optional<float> w = cell_width(cs);
            std::optional<float> h = resolve(cs.height, inner_h);
            apply_aspect_ratio(cs, w, h);
            if (!h) {
                Input ci{w, std::nullopt, AvailableSpace::definite(*w),
                         AvailableSpace::max_content(), inner_w};
                h = compute_node(cells[i], ci, false).height;
            }
            row_h = std::max(row_h, *h + margins_y(cs));
        }
        if (arrange) {
            // A second loop, because a cell without a height of its own stretches to the row
            // height, which is known only once the whole row has been measured.
            for (std::size_t i = row_start; i < row_end; ++i) {
                const Style& cs = *nodes_[cells[i]].style;
                std::optional<float> w = cell_width(cs);
                std::optional<float> h = resolve(cs.height, inner_h);
                apply_aspect_ratio(cs, w, h);
                // In cells of 100 with gaps of 10, the third column starts 220 from the content's
                // left edge.
                float x = pad.left + static_cast<float>(i - row_start) * (cell_w + column_gap) +
                          resolve(cs.rare_layout->margin.left, inner_w).value_or(0);
                float top = pad.top + y + resolve(cs.rare_layout->margin.top, inner_w).value_or(0);
                arrange_child(cells[i], {{x, top}, {*w, h.value_or(row_h - margins_y(cs))}},
                              inner_w);
            }
        }
        // The gap goes between rows only, so y ends as the content height with no gap left over at
        // the bottom.
        y += row_h + (row_end < cells.size() ? row_gap : 0);
    }
    if (arrange) {
        nodes_[id].baseline = cells.empty()
                                  ? in.height.value_or(y)
                                  : nodes_[cells[0]].frame.top() + nodes_[cells[0]].baseline;
    }
    float content_w = cell_w * static_cast<float>(columns) + gaps;
    return {in.width.value_or(content_w + pad.left + pad.right),
            in.height.value_or(y + pad.top + pad.bottom)};
}

// Lays the child out at exactly the size of its frame and then records the frame. The frame is a
// border box measured from the parent's top left.
void LayoutEngine::arrange_child(LayoutId child, Bounds frame,
                                 std::optional<float> parent_inner_width) {
    Input ci{frame.width(), frame.height(), AvailableSpace::definite(frame.width()),
             AvailableSpace::definite(frame.height()), parent_inner_width};
    compute_node(child, ci, true);
    place_child(child, frame, parent_inner_width);
}

void LayoutEngine::place_child(LayoutId child, Bounds frame,
                               std::optional<float> parent_inner_width) {
    Node& node = nodes_[child];
    node.frame = frame;
    const Style& cs = *node.style;
    // Relative insets move the finished frame alone. The siblings and the parent's size were
    // worked out without them, so nothing else shifts.
    if (cs.position == Position::Relative && cs.rare_layout.is_set()) {
        const Edges<Length>& inset = cs.rare_layout->inset;
        std::optional<float> parent_w = parent_inner_width;
        // Left wins when both sides are given; right counts only without it and moves the box the
        // other way.
        if (auto left = resolve(inset.left, parent_w)) {
            node.frame.origin.x += *left;
        } else if (auto right = resolve(inset.right, parent_w)) {
            node.frame.origin.x -= *right;
        }
        if (auto top = resolve(inset.top, std::nullopt)) {
            node.frame.origin.y += *top;
        } else if (auto bottom = resolve(inset.bottom, std::nullopt)) {
            node.frame.origin.y -= *bottom;
        }
    }
}

// Absolute children sit in the padding box, by their insets, or where the
// content starts when they have none.
void LayoutEngine::place_absolute(LayoutId id, Size size) {
    const Node& node = nodes_[id];
    const Style& s = *node.style;
    // The containing block is the box without its borders, in the same coordinates as the child
    // frames. The sizes stop at 0 when the borders are wider than the box.
    const Bounds block{
        {s.border_widths.left, s.border_widths.top},
        {std::max(size.width - s.border_widths.left - s.border_widths.right, 0.0f),
         std::max(size.height - s.border_widths.top - s.border_widths.bottom, 0.0f)}};
    // Where the content starts, worked out once and only when asked: most
    // absolute boxes have insets and need not know.
    std::optional<Edges<float>> pad;
    auto content_start = [&]() -> const Edges<float>& {
        if (!pad) {
            pad = padding_and_border(s, std::nullopt);
        }
        return *pad;
    };
    for (LayoutId child : children(node)) {
        const Style& cs = *nodes_[child].style;
        if (!out_of_flow(cs.position) || cs.display == Display::None) {
            continue;
        }
        const RareLayout& rare = *cs.rare_layout;
        const float cb_w = block.width();
        const float cb_h = block.height();
        std::optional<float> left = resolve(rare.inset.left, cb_w);
        std::optional<float> right = resolve(rare.inset.right, cb_w);
        std::optional<float> top = resolve(rare.inset.top, cb_h);
        std::optional<float> bottom = resolve(rare.inset.bottom, cb_h);
        float ml = resolve(rare.margin.left, cb_w).value_or(0);
        float mr = resolve(rare.margin.right, cb_w).value_or(0);
        float mt = resolve(rare.margin.top, cb_w).value_or(0);
        float mb = resolve(rare.margin.bottom, cb_w).value_or(0);

        std::optional<float> w = resolve(cs.width, cb_w);
        std::optional<float> h = resolve(cs.height, cb_h);
        // Insets on both sides stretch a box that has no width: in 200, with 10 on the left and 20
        // on the right, it gets 170 without margins.
        if (!w && left && right) {
            w = std::max(cb_w - *left - *right - ml - mr, 0.0f);
        }
        if (!h && top && bottom) {
            h = std::max(cb_h - *top - *bottom - mt - mb, 0.0f);
        }
        apply_aspect_ratio(cs, w, h);
        // A side still open is measured from the content, within the room its insets and margins
        // leave.
        if (!w || !h) {
            const bool fixed = cs.position == Position::Fixed;
            // A fixed box, such as a popup opened from a small container, is offered the
            // viewport's room where that is larger, so its content is not wrapped to the
            // container's width.
            const float room_w = fixed ? std::max(viewport_.width, cb_w) : cb_w;
            const float room_h = fixed ? std::max(viewport_.height, cb_h) : cb_h;
            Input ci{w, h,
                     AvailableSpace::definite(
                         std::max(room_w - left.value_or(0) - right.value_or(0) - ml - mr, 0.0f)),
                     AvailableSpace::definite(
                         std::max(room_h - top.value_or(0) - bottom.value_or(0) - mt - mb, 0.0f)),
                     cb_w};
            Size measured = compute_node(child, ci, false);
            w = w.value_or(measured.width);
            h = h.value_or(measured.height);
        }
        *w = clamp_size(*w, resolve(rare.min_width, cb_w), resolve(rare.max_width, cb_w));
        *h = clamp_size(*h, resolve(rare.min_height, cb_h), resolve(rare.max_height, cb_h));

        // Left wins over right. With right 10 in a block ending at 200, a box 50 wide starts at
        // 140; without either inset it starts where the content does.
        float x = left    ? block.left() + *left + ml
                  : right ? block.right() - *right - *w - mr
                          : content_start().left + ml;
        float y = top      ? block.top() + *top + mt
                  : bottom ? block.bottom() - *bottom - *h - mb
                           : content_start().top + mt;
        Input ci{*w, *h, AvailableSpace::definite(*w), AvailableSpace::definite(*h), cb_w};
        // Arranged at the final size, which the limits may have moved away from the measured one.
        compute_node(child, ci, true);
        // Written directly and not through place_child, because the insets are already part of x
        // and y.
        nodes_[child].frame = {{x, y}, {*w, *h}};
    }
}

}  // namespace fw
