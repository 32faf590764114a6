// Views that did not change since the frame before are neither rendered nor
// laid out again: their element trees, kept in arenas of their own, are
// prepainted and painted again over the layout they got then.
#include <algorithm>

#include "framework/view/window_frame.hpp"

namespace fw {

// Gives null when the view was already drawn in this attempt, so its one kept tree is not used
// twice. Whether it is continuous is settled on its first attempt in a frame and stays for later
// ones: last drawn in frame 7, a view is continuous in 8 but not in 9.
ViewCache* WindowFrame::view_cache(EntityId view) {
    std::unique_ptr<ViewCache>& slot = view_caches_[view];
    if (!slot) {
        slot = std::make_unique<ViewCache>();
    }
    ViewCache& cache = *slot;
    if (cache.drawn_attempt == attempts_) {
        return nullptr;
    }
    if (cache.drawn_frame != frames_) {
        cache.continuous = cache.drawn_frame + 1 == frames_;
        cache.drawn_frame = frames_;
    }
    cache.drawn_attempt = attempts_;
    cache.reused = false;
    cache.leaf.reset();
    return &cache;
}

bool WindowFrame::can_reuse(const ViewCache& cache) const {
    if (render_all_views_ || !cache.reusable || !cache.content || !cache.continuous ||
        cache.path != id_stack_ || !(cache.text_style == text_styles_.back())) {
        return false;
    }
    const std::unordered_set<EntityId>& changed = window_.changed_for_frame();
    // Walks the smaller side: 2 changes against 50 dependencies take two binary searches, which
    // rely on end_view_render having sorted them; 300 changes against 5 take five hash lookups.
    if (changed.size() < cache.depends.size()) {
        return std::ranges::none_of(
            changed, [&](EntityId id) { return std::ranges::binary_search(cache.depends, id); });
    }
    return std::ranges::none_of(cache.depends, [&](EntityId id) { return changed.contains(id); });
}

void WindowFrame::mark_reused(ViewCache& cache) {
    cache.reused = true;
    reused_views_.push_back(&cache);
    ++views_reused_;
}

// Stands one leaf in for the whole kept subtree, with the size and baseline its root had, so the
// layout around it has something to place.
LayoutId WindowFrame::reuse_layout(ViewCache& cache) {
    mark_reused(cache);
    // The views inside it are drawn too, from what they kept.
    for (EntityId id : cache.noted) {
        rendered_views_.insert(id);
        noted_.push_back(id);
        if (auto inner = view_caches_.find(id); inner != view_caches_.end()) {
            // Nested views are marked as drawn here because nothing else asks for them under a
            // reused view; otherwise end_frame_of_view_caches would erase their caches.
            ViewCache& nested = *inner->second;
            if (nested.drawn_attempt != attempts_) {
                nested.continuous = true;  // it was drawn wherever this one was
                nested.drawn_frame = frames_;
                nested.drawn_attempt = attempts_;
                nested.leaf.reset();
                mark_reused(nested);
            }
        }
    }
    // A view around it that renders depends on what this one read.
    if (std::vector<EntityId>* log = window_.app().access_log(); log == &access_log_) {
        // Without this, the outer view could later be reused although something read in here had
        // changed.
        log->insert(log->end(), cache.depends.begin(), cache.depends.end());
    }
    const Bounds& bounds = cache.layout.bounds.back();
    cache.leaf =
        layout_.add_sized_leaf(*cache.root_style, bounds.size, cache.layout.baselines.back());
    return *cache.leaf;
}

WindowFrame::ViewRenderStart WindowFrame::begin_view_render(ViewCache& cache, App& app) {
    if (cache.rendered_frame == frames_) {
        // Rendered by an earlier attempt at this frame: that tree goes.
        cache.content.reset();
    } else if (cache.content) {
        // Last frame's tree stays alive in its own arena until the frame ends, and the new one is
        // built in the other.
        cache.retired = std::move(cache.content);
        cache.content.reset();
        cache.arena ^= 1;
    }
    // Emptied only once the tree that lived in it is destroyed, either above or at the end of an
    // earlier frame.
    cache.arenas[cache.arena].reset();
    cache.rendered_frame = frames_;
    rendered_caches_.push_back(&cache);
    ++views_rendered_;
    return {app.set_access_log(&access_log_), access_log_.size(), noted_.size(),
            layout_.node_count(), window_.wants_animation_frame()};
}

void WindowFrame::end_view_render(ViewCache& cache, App& app, const ViewRenderStart& start,
                                  LayoutId root) {
    app.set_access_log(start.log);
    // What lies past the marks from begin_view_render was read by this view or by views inside it:
    // a log of 14 entries with the mark at 10 gives the last four.
    auto access = access_log_.begin() + static_cast<std::ptrdiff_t>(start.access);
    cache.depends.assign(access, access_log_.end());
    std::ranges::sort(cache.depends);
    auto [from, to] = std::ranges::unique(cache.depends);
    cache.depends.erase(from, to);
    cache.noted.assign(noted_.begin() + static_cast<std::ptrdiff_t>(start.noted), noted_.end());
    if (start.log == nullptr) {
        access_log_.clear();  // the outermost view: nobody around it reads these
    }
    cache.path = id_stack_;
    cache.text_style = text_styles_.back();
    cache.root = root;
    cache.first = static_cast<LayoutId>(std::min<std::size_t>(start.nodes, root));
    cache.root_style = &layout_.style_of(root);
    // A render that animates draws again each frame.
    cache.reusable = !start.animating && !window_.wants_animation_frame();
}

void WindowFrame::prepaint_view(ViewCache& cache, App& app) {
    if (cache.reused) {
        // Layout reads answer from the kept snapshot meanwhile; the outer one is put back because
        // reused views nest.
        const LayoutSnapshot* outer = layout_.set_replay(&cache.layout);
        cache.content->prepaint(window_, app);
        layout_.set_replay(outer);
        return;
    }
    const std::size_t nodes = layout_.node_count();
    const std::size_t deferred = deferred_.size();
    cache.content->prepaint(window_, app);
    // What prepaint lays out or defers reads this frame's layout: it cannot
    // be prepainted again over the layout kept.
    if (layout_.node_count() != nodes || deferred_.size() != deferred) {
        cache.reusable = false;
    }
}

void WindowFrame::paint_view(ViewCache& cache, App& app) {
    // A freshly rendered view reads the live layout, even when called under a replay.
    const LayoutSnapshot* outer = layout_.set_replay(cache.reused ? &cache.layout : nullptr);
    cache.content->paint(window_, app);
    layout_.set_replay(outer);
}

bool WindowFrame::reused_views_kept_their_bounds() const {
    for (const ViewCache* cache : reused_views_) {
        // The layout around the leaf may have moved or stretched it, and the kept positions hold
        // only at the old bounds. Nested views have no leaf and go by the view around them.
        if (cache->leaf && layout_.bounds(*cache->leaf) != cache->layout.bounds.back()) {
            return false;
        }
    }
    return true;
}

void WindowFrame::keep_state_of_reused_views() {
    if (reused_views_.empty()) {
        return;
    }
    std::vector<ElementId> scopes;
    for (const auto& [view, cache] : view_caches_) {
        if (cache->reused && cache->drawn_frame == frames_) {
            scopes.emplace_back(std::string("view"), static_cast<std::uint64_t>(view));
        }
    }
    for (auto it = states_.begin(); it != states_.end();) {
        const bool kept = std::ranges::any_of(it->first.path, [&](const ElementId& id) {
            return std::ranges::find(scopes, id) != scopes.end();
        });
        // State already carried over in this frame wins over the older one.
        if (kept && !next_states_.contains(it->first)) {
            next_states_.emplace(it->first, std::move(it->second));
            it = states_.erase(it);
        } else {
            ++it;
        }
    }
}

void WindowFrame::end_frame_of_view_caches() {
    for (auto it = view_caches_.begin(); it != view_caches_.end();) {
        ViewCache& cache = *it->second;
        // The tree replaced in this frame is freed here, before a later render empties its arena.
        cache.retired.reset();
        if (cache.drawn_frame != frames_) {
            it = view_caches_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace fw
