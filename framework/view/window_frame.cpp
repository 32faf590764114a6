/*
 * Draws a window's frames and answers queries about the last one. A draw takes one element tree
 * through layout, prepaint and paint: prepaint fills the records and the list of deferred
 * elements, paint fills the scene. Elements work against shared stacks of ids, text styles,
 * offsets and record parents, which must be popped as they were pushed. When a reused view no
 * longer fits after layout, the phases start over with every view rendered. Element state moves
 * from states_ to next_states_ as it is asked for, and what is not carried over goes at the end of
 * the frame.
 */
#include "framework/view/window_frame.hpp"

#include <algorithm>

namespace fw {

// Swaps the stacks saved by defer_draw for those in force and puts the old ones back at the end.
// Record parents, offsets and dispatch nodes restart with one entry, as only the top counts. The
// prepaint masks restart empty, so a deferred element is not clipped by the containers around the
// place where it was deferred.
class WindowFrame::DeferredScope {
public:
    DeferredScope(WindowFrame& window, const Deferred& deferred)
        : window_(window),
          ids_(std::exchange(window.id_stack_, deferred.ids)),
          text_styles_(std::exchange(window.text_styles_, deferred.text_styles)),
          parents_(std::exchange(window.record_parents_, {deferred.parent_record})),
          offsets_(std::exchange(window.offsets_, {deferred.offset})),
          nodes_(std::exchange(window.node_stack_, {deferred.dispatch_parent})),
          masks_(std::exchange(window.prepaint_masks_, {})) {
        // The id stack was replaced as a whole, so no fingerprint of the old prefixes may count as
        // known; pop_id lowers the count only for single pops.
        window.fingerprinted_ = 0;
    }
    ~DeferredScope() {
        window_.id_stack_ = std::move(ids_);
        window_.fingerprinted_ = 0;
        window_.text_styles_ = std::move(text_styles_);
        window_.record_parents_ = std::move(parents_);
        window_.offsets_ = std::move(offsets_);
        window_.node_stack_ = std::move(nodes_);
        window_.prepaint_masks_ = std::move(masks_);
    }
    DeferredScope(const DeferredScope&) = delete;
    DeferredScope& operator=(const DeferredScope&) = delete;

private:
    WindowFrame& window_;
    ElementPath ids_;
    std::vector<TextStyle> text_styles_;
    std::vector<std::uint32_t> parents_;
    std::vector<Point> offsets_;
    std::vector<std::uint32_t> nodes_;
    std::vector<Bounds> masks_;
};

WindowFrame::WindowFrame(Window& window, WindowServices services)
    : window_(window), services_(services) {
    // text_system() dereferences this pointer without a check, so a frame must not exist without
    // it. The assets and the SVG renderer may be null; svg_image tests for them.
    if (services_.text_system == nullptr) {
        FW_FATAL("windows draw only with a text system in the app's WindowServices");
    }
}

WindowFrame::~WindowFrame() = default;

WindowFrame& make_frame(Window& window) {
    WindowServices* services = window.app().try_global<WindowServices>();
    if (services == nullptr) {
        FW_FATAL("windows draw only once the app has WindowServices");
    }
    // The frame holds its own copy of the services: pointers changed later in the global do not
    // reach a window that already has its frame.
    window.set_extension(std::make_unique<WindowFrame>(window, *services));
    return static_cast<WindowFrame&>(*window.extension());
}

// Unlike frame_of this makes no frame, so the result can be null.
const WindowFrame* find_frame(const Window& window) {
    return static_cast<const WindowFrame*>(window.extension());
}

TextSystem& text_system(Window& window) {
    return frame_of(window).text_system();
}

const TextStyle& text_style(Window& window) {
    return frame_of(window).text_style();
}

Canvas& canvas_of(Window& window) {
    return frame_of(window).canvas();
}

std::optional<Bounds> last_bounds(Window& window, const ElementPath& path) {
    return frame_of(window).last_bounds(path);
}

std::optional<Bounds> WindowFrame::last_bounds(const ElementPath& below) {
    ElementPath path = id_stack_;
    path.insert(path.end(), below.begin(), below.end());
    std::optional<Bounds> last;
    // Only paths asked for in the last frame are known here. A first ask therefore gets nothing,
    // even for an element that was already drawn; finish_watched_bounds then sees given and laid
    // differ and asks for another frame.
    if (auto known = watched_bounds_.find(path); known != watched_bounds_.end()) {
        last = known->second.laid;
    }
    const std::size_t asked_at = id_stack_.size();
    auto [asked, added] = asked_bounds_.try_emplace(
        std::move(path), AskedBounds{.asked_at = asked_at, .given = last, .laid = std::nullopt});
    // A repeated ask in one frame leaves the first entry as it is and is not listed again. The
    // pointers stay good while the map grows, because an unordered_map does not move its elements.
    if (added && !asked->first.empty()) {
        asked_by_last_id_[asked->first.back()].push_back(&*asked);
    }
    return last;
}

namespace {

// Whether `laid` is `asked` with more ids between its first `asked_at` ids
// and the rest.
bool laid_under(const ElementPath& laid, const ElementPath& asked, std::size_t asked_at) {
    // With asked {a, b, c} and asked_at 1, laid {a, x, b, c} matches: the first id is equal, and
    // so are the last two. A laid path of the same length is refused, since the caller compares
    // exact paths itself.
    if (asked_at >= asked.size() || laid.size() <= asked.size()) {
        return false;
    }
    const auto below = static_cast<std::ptrdiff_t>(asked.size() - asked_at);
    return std::equal(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(asked_at),
                      laid.begin()) &&
           std::equal(asked.end() - below, asked.end(), laid.end() - below);
}

}  // namespace

// The element being recorded, at the id path in force, for the asks it
// answers: exactly at the path asked, or the first under more ids.
void WindowFrame::note_laid_bounds(Bounds bounds) {
    // Needs a non-empty id stack. Looking up by the last id leaves only the few asks that could
    // match this element.
    auto asks = asked_by_last_id_.find(id_stack_.back());
    if (asks == asked_by_last_id_.end()) {
        return;
    }
    for (BoundsMap::value_type* entry : asks->second) {
        auto& [asked, ask] = *entry;
        if (ask.laid_exactly) {
            continue;
        }
        // An exact match replaces bounds found under more ids, whichever came first, and is then
        // final. Without one, the first match under more ids stays.
        if (id_stack_ == asked) {
            ask.laid = bounds;
            ask.laid_exactly = true;
        } else if (!ask.laid && laid_under(id_stack_, asked, ask.asked_at)) {
            ask.laid = bounds;
        }
    }
}

// Keeps the bounds asked for this frame for the next; one that moved draws
// again.
void WindowFrame::finish_watched_bounds() {
    bool moved = false;
    // An element that had bounds and was not laid out this time counts as moved too, since none
    // differs from its old bounds.
    for (const auto& [path, ask] : asked_bounds_) {
        moved = moved || ask.laid != ask.given;
    }
    watched_bounds_ = std::move(asked_bounds_);
    // A moved-from map is only known to be valid, so it is cleared explicitly. asked_by_last_id_
    // holds pointers to the entries just moved and must go with them.
    asked_bounds_.clear();
    asked_by_last_id_.clear();
    if (moved) {
        window_.refresh();
    }
}

// Climbs to the root and then reverses. Records without an id are skipped, so such an element gets
// the path of those above it. An id pushed without a record, as ViewIdScope does, is not in the
// path.
ElementPath WindowFrame::path_of(std::uint32_t record) const {
    ElementPath path;
    for (std::uint32_t at = record; at != ElementRecord::NONE; at = records_[at].parent) {
        if (records_[at].id != nullptr) {
            path.push_back(*records_[at].id);
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

TextStyle WindowFrame::text_style_at(std::uint32_t record) const {
    // Text and icons carry the style they inherited; for other records it is worked out from the
    // ancestors' styles.
    if (records_[record].text_style != nullptr) {
        return *records_[record].text_style;
    }
    std::vector<const Style*> chain;
    for (std::uint32_t at = record; at != ElementRecord::NONE; at = records_[at].parent) {
        if (records_[at].style != nullptr) {
            chain.push_back(records_[at].style);
        }
    }
    TextStyle style = base_text_style_;
    // Outermost first, so that an inner element's refinement overrides those around it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->text->apply_to(style, window_.rem_size());
    }
    return style;
}

namespace {

bool is_blank(const std::string& text) {
    // Empty text counts as blank too, as the search then finds nothing.
    return text.find_first_not_of(" \t\n") == std::string::npos;
}

// What a record shows assistive technology: its role, or a text.
std::optional<A11y> access_of(const ElementRecord& r) {
    if (!r.painted) {
        return std::nullopt;  // hidden, or never reached
    }
    // A blank text is not shown as text, but it can still show through a role of its own below.
    if (r.kind == ElementKind::Text && r.text != nullptr && !is_blank(*r.text)) {
        A11y a;
        a.role = Role::StaticText;
        a.name = *r.text;
        return a;
    }
    if (r.a11y != nullptr && r.a11y->role) {
        return *r.a11y;
    }
    return std::nullopt;
}

// Joins the texts below the node with single spaces: the texts "Save" and "all" give "Save all".
// Nodes of other roles add the texts inside them, not their own names.
void append_text_inside(const AccessNode& node, std::string& out) {
    for (const AccessNode& child : node.children) {
        if (child.a11y.role == Role::StaticText) {
            out += out.empty() ? "" : " ";
            out += child.a11y.name;
        } else {
            append_text_inside(child, out);
        }
    }
}

// The first text inside the node, in tree order: a dialog's title.
const std::string* first_text_inside(const AccessNode& node) {
    // Depth first; the pointer leads into the tree and holds only while the nodes stay where they
    // are.
    for (const AccessNode& child : node.children) {
        if (child.a11y.role == Role::StaticText) {
            return &child.a11y.name;
        }
        if (const std::string* found = first_text_inside(child)) {
            return found;
        }
    }
    return nullptr;
}

// Names the unnamed nodes that take their name from their content (an
// unnamed dialog by its title), and numbers the nodes that share a path.
void finish_nodes(std::vector<AccessNode>& nodes,
                  std::unordered_map<ElementPath, std::uint32_t, ElementPathHash>& seen) {
    for (AccessNode& node : nodes) {
        // The count starts at 0 for each path and runs through the whole tree, because seen is
        // passed down: three texts sharing one path get 0, 1 and 2.
        node.ordinal = seen[node.path]++;
        if (node.a11y.name.empty() && node.a11y.role && named_by_content(*node.a11y.role)) {
            append_text_inside(node, node.a11y.name);
        } else if (node.a11y.name.empty() && node.a11y.role == Role::Dialog) {
            if (const std::string* title = first_text_inside(node)) {
                node.a11y.name = *title;
            }
        }
        finish_nodes(node.children, seen);
    }
}

}  // namespace

std::vector<AccessNode> WindowFrame::access_tree() const {
    // Records come parents first, so each node's enclosing node is built
    // before it; nodes are kept by record until they are nested.
    std::vector<std::optional<AccessNode>> nodes(records_.size());
    // For each record, the nearest record above it that became a node, or NONE when it belongs at
    // the root.
    std::vector<std::uint32_t> owner(records_.size(), ElementRecord::NONE);
    std::vector<std::uint32_t> order;
    std::vector<bool> hidden(records_.size());
    for (std::uint32_t i = 0; i < records_.size(); ++i) {
        const ElementRecord& r = records_[i];
        std::uint32_t up = r.parent;
        // Skips parents that made no node. With a dialog as record 0, a plain div as 1 and a text
        // as 2, nodes[1] is empty, so the text takes owner[1], which is 0.
        std::uint32_t enclosing = up == ElementRecord::NONE ? ElementRecord::NONE
                                  : nodes[up]               ? up
                                                            : owner[up];
        // Hiding passes to everything below, whereas an unpainted record only loses its own node.
        hidden[i] = (up != ElementRecord::NONE && hidden[up]) || (r.a11y && r.a11y->hidden);
        if (hidden[i]) {
            owner[i] = enclosing;
            continue;
        }
        if (std::optional<A11y> a = access_of(r)) {
            AccessNode node;
            node.a11y = std::move(*a);
            node.bounds = r.bounds;
            node.path = path_of(i);
            node.focusable = r.focus != 0;
            node.focused = node.focusable && focused_ && r.focus == focused_->id();
            node.focus = r.focus;
            nodes[i] = std::move(node);
            order.push_back(i);
        }
        owner[i] = enclosing;
    }
    std::vector<AccessNode> roots;
    // Last record first: children have higher indices than their parent, so a node has all its
    // children by the time it is moved out, and its parent's slot is still filled. Inserting at
    // the front brings siblings back into tree order.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        AccessNode node = std::move(*nodes[*it]);
        std::uint32_t parent = owner[*it];
        std::vector<AccessNode>& siblings =
            parent == ElementRecord::NONE ? roots : nodes[parent]->children;
        siblings.insert(siblings.begin(), std::move(node));
    }
    std::unordered_map<ElementPath, std::uint32_t, ElementPathHash> seen;
    finish_nodes(roots, seen);
    return roots;
}

// Relies on a non-empty stack; draw_phases starts it with the base style.
void WindowFrame::push_text_style(const TextStyleRefinement& refinement) {
    // Refined where it lies: a push of the style in force copies it once.
    text_styles_.push_back(text_styles_.back());
    refinement.apply_to(text_styles_.back(), window_.rem_size());
}

PathFingerprint WindowFrame::id_path_fingerprint() {
    if (id_stack_.empty()) {
        return {};
    }
    id_fingerprints_.resize(id_stack_.size());
    // Only the ids pushed since the last call are worked out. At depth 4, popping one id and
    // pushing a sibling's leaves three prefixes known, so the loop runs once.
    for (; fingerprinted_ < id_stack_.size(); ++fingerprinted_) {
        const PathFingerprint above =
            fingerprinted_ == 0 ? PathFingerprint{} : id_fingerprints_[fingerprinted_ - 1];
        id_fingerprints_[fingerprinted_] = above.then(id_stack_[fingerprinted_]);
    }
    return id_fingerprints_.back();
}

std::uint32_t WindowFrame::begin_record(const ElementRecord& record) {
#ifndef NDEBUG
    // Checked in debug builds only, and only for elements with an id. insert tells whether the
    // fingerprint was new in this attempt.
    if (record.id != nullptr && !seen_paths_.insert(id_path_fingerprint())) {
        FW_FATAL("two elements have the id path " + path_text(id_stack_));
    }
#endif
    if (!asked_bounds_.empty() && record.id != nullptr) {
        note_laid_bounds(record.bounds);
    }
    // The parent passed in is overwritten with the one in force. Appending before the children are
    // recorded gives a parent a lower index than its children, which access_tree depends on.
    records_.push_back(record);
    records_.back().parent = record_parents_.empty() ? ElementRecord::NONE : record_parents_.back();
    auto index = static_cast<std::uint32_t>(records_.size() - 1);
    record_parents_.push_back(index);
    return index;
}

void WindowFrame::mark_painted(std::uint32_t record) {
    records_[record].painted = true;
    records_[record].mask = canvas_.mask_index();
    canvas_.set_element(record);
}

void WindowFrame::defer_draw(AnyElement& element, int priority) {
    // Ids and text styles are copied because the stacks will have changed by the time the element
    // is drawn. The element itself is kept by pointer and must stay in place until the frame is
    // painted.
    deferred_.push_back({&element, priority, deferred_.size(), id_stack_, text_styles_,
                         record_parents_.empty() ? ElementRecord::NONE : record_parents_.back(),
                         offsets_.back(), node_stack_.empty() ? 0 : node_stack_.back()});
}

WindowFrame::StateAsk WindowFrame::StateAsk::of(const ElementPath& parent, const ElementId& id,
                                                std::type_index type) {
    // The hash is worked out without building the child's path. key() passes the same value on, so
    // a stored key and a later ask for it agree.
    return {parent, id, type, ElementPathHash::of_child(parent, id) ^ type.hash_code()};
}

bool WindowFrame::StateAsk::asks_for(const StateKey& key) const {
    // The cheap comparisons come first. The length test also guards what follows: it rules out an
    // empty path before back() and one too short for std::equal.
    return key.hash == hash && key.type == type && key.path.size() == parent.size() + 1 &&
           key.path.back() == id && std::equal(parent.begin(), parent.end(), key.path.begin());
}

WindowFrame::StateKey WindowFrame::StateAsk::key() const {
    ElementPath path;
    path.reserve(parent.size() + 1);
    path.insert(path.end(), parent.begin(), parent.end());
    path.push_back(id);
    return {std::move(path), type, hash};
}

WindowFrame::StateMap::value_type& WindowFrame::claim_state(const StateAsk& ask) {
    // Found here when it was asked for earlier in the frame, including by an attempt that was
    // given up, as draw_phases does not clear next_states_.
    if (auto found = next_states_.find(ask); found != next_states_.end()) {
        return *found;
    }
    if (auto last = states_.find(ask); last != states_.end()) {
        // Extracting moves the map node itself, so neither the path nor the value is copied and
        // their addresses stay the same.
        return *next_states_.insert(states_.extract(last)).position;
    }
    return *next_states_.emplace(ask.key(), nullptr).first;
}

std::optional<Image> WindowFrame::svg_image(const std::string& path, std::uint32_t width,
                                            std::uint32_t height, SvgColors colors) {
    IconKey key{path, width, height, colors};
    if (auto found = icons_.find(key); found != icons_.end()) {
        return found->second;
    }
    std::optional<Image> mask;
    if (services_.assets != nullptr && services_.svg != nullptr && width > 0 && height > 0) {
        if (std::optional<std::string> bytes = services_.assets->load(path)) {
            mask = colors == SvgColors::Mask ? services_.svg->render(*bytes, width, height)
                                             : services_.svg->render_colors(*bytes, width, height);
        }
    }
    // A failure is kept as well: an asset that is missing or does not render is not tried again
    // for the same key.
    icons_.emplace(std::move(key), mask);
    return mask;
}

std::unordered_set<EntityId> WindowFrame::draw(App& app, AnyElement root) {
    if (phase_ != FramePhase::Idle) {
        FW_FATAL("a window cannot draw while it draws a frame");
    }
    ++frames_;
    const Size viewport = window_.viewport().size;
    const float scale = window_.scale_factor();
    // Both exchanges run before the test below. Written inside the ||, the second could be skipped
    // and leave an old scale behind.
    const bool resized = std::exchange(last_viewport_, viewport) != viewport;
    const bool rescaled = std::exchange(last_scale_, scale) != scale;
    render_all_views_ = window_.views_invalid_for_frame() || resized || rescaled;
    {
        // The frame before last is gone (tree_ is the last frame's): its
        // arena takes this frame's elements.
        ElementArena& arena = arenas_[frames_ % 2];
        // Frame 7 resets arenas_[1], while the tree of frame 6 stays in arenas_[0] until this
        // frame has been drawn.
        arena.reset();
        ArenaScope scope(arena);
        app.update([&](App& a) {
            // At most two attempts are made; the result of the second is not looked at.
            if (!draw_phases(a, root)) {
                render_all_views_ = true;  // a reused view would not fit where it stood
                draw_phases(a, root);
            }
        });
    }
    tree_ = std::move(root);  // the last frame's tree, and its listeners, go now
    end_frame_of_view_caches();
    // Elements of a reused view did not ask for their state, so it has to be carried over before
    // the next step drops what is left in states_.
    keep_state_of_reused_views();
    states_ = std::move(next_states_);
    next_states_.clear();
    text_system().trim_cache();
    return std::move(rendered_views_);
}

bool WindowFrame::draw_phases(App& app, AnyElement& root) {
    const Size viewport = window_.viewport().size;
    ++attempts_;
    // From here on, whatever an earlier attempt or frame collected is cleared, since this may be
    // the second run for one frame.
    reused_views_.clear();
    rendered_caches_.clear();
    access_log_.clear();
    noted_.clear();
    views_rendered_ = 0;
    views_reused_ = 0;
    layout_.clear();
    layout_.set_rem_size(window_.rem_size());
    std::size_t last_records = records_.size();
    records_.clear();
    records_.reserve(last_records);
    record_parents_.clear();
    seen_paths_.clear();
    deferred_.clear();
    rendered_views_.clear();
    id_stack_.clear();
    fingerprinted_ = 0;
    // One entry at the bottom of each stack lets back() be read with nothing pushed.
    text_styles_ = {base_text_style_};
    offsets_ = {Point{}};
    begin_frame_interaction();

    phase_ = FramePhase::Layout;
    LayoutId root_layout = root.request_layout(window_, app);
    layout_.compute(root_layout, viewport);
    // Asked as soon as sizes are known and before prepaint, so an attempt given up has not begun a
    // new scene.
    if (!reused_views_kept_their_bounds()) {
        phase_ = FramePhase::Idle;
        return false;
    }
    // Taken after compute, when the nodes have their final layout, for use in later frames that
    // reuse these views.
    for (ViewCache* cache : rendered_caches_) {
        layout_.snapshot(cache->first, cache->root, cache->layout);
    }

    phase_ = FramePhase::Prepaint;
    root.prepaint(window_, app);
    // Stable, so equal priorities keep the order in which they were deferred: priorities 1, 0, 1
    // run as the second, the first, then the third.
    std::stable_sort(deferred_.begin(), deferred_.end(),
                     [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
    // Deferred elements may defer more; those come after, in order.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        // Copied, because an element that defers more during its prepaint can make the vector grow
        // and move its entries.
        Deferred d = deferred_[i];
        DeferredScope scope(*this, d);
        d.element->prepaint(window_, app);
    }

    // Comes after the main tree and the deferred elements have prepainted, so hover follows this
    // frame's hitboxes and is settled before paint.
    update_hover();
    draw_tooltip(app, false);

    phase_ = FramePhase::Paint;
    std::size_t last_primitives = scene_.primitives.size();
    canvas_.begin_frame(viewport);
    scene_.primitives.reserve(last_primitives);
    root.paint(window_, app);
    draw_deferred(app);
    draw_tooltip(app, true);
    end_frame_interaction(app);
    // Reached only by an attempt that was completed, when all elements asked for have had their
    // chance to be recorded.
    finish_watched_bounds();
    phase_ = FramePhase::Idle;
    return true;
}

// Paints in the order prepaint used: sorted by priority, then those deferred during that pass,
// whatever their priority. Each gets its own context and its own canvas layer.
void WindowFrame::draw_deferred(App& app) {
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        Deferred d = deferred_[i];
        DeferredScope scope(*this, d);
        Canvas::Layer layer = canvas_.begin_layer();
        d.element->paint(window_, app);
        canvas_.end_layer(std::move(layer));
    }
}

}  // namespace fw
