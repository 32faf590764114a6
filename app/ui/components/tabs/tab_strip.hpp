#pragma once
// The row of document tabs: one tab per open document, the selected one
// highlighted, each with a close button that doubles as the unsaved-changes
// dot. The strip only draws; the owner decides what selecting and closing
// mean. With the strip focused the arrows, Home and End move the selection.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::tabs {

using IndexFn = fw::Fn<void(std::size_t, fw::Window&, fw::App&)>;

struct Navigation {
    bool changed = false;
    std::size_t index = 0;
    friend bool operator==(const Navigation&, const Navigation&) = default;
};

// The index a key moves to among `count` choices from `current`: "left"
// and "up" step back, "right" and "down" forward, "home" and "end" to the
// ends; no wrapping. A current index past the end counts as the end.
Navigation nav_index(std::string_view key, std::size_t current, std::size_t count);

namespace detail {

struct TabFields {
    std::string key_;
    std::string label_;
    bool modified_ = false;
};

}  // namespace detail

class Tab : private fw::SelfMoveSafe<detail::TabFields> {
public:
    // `key` is the tab's stable identity within the strip: its element id
    // follows it when tabs move.
    Tab(std::string key, std::string label)
        : SelfMoveSafe({.key_ = std::move(key), .label_ = std::move(label)}) {}
    Tab(const Tab&) = default;
    Tab(Tab&&) noexcept = default;
    Tab& operator=(const Tab&) = default;
    // `tab = std::move(tab).modified()` moves a tab onto itself: it stays
    // whole.
    Tab& operator=(Tab&&) noexcept = default;
    ~Tab() = default;

    // Unsaved changes: a dot instead of the cross, "Not saved" in its tooltip.
    Tab&& modified(bool on = true) && {
        modified_ = on;
        return std::move(*this);
    }

    const std::string& key() const { return key_; }
    const std::string& label() const { return label_; }
    bool is_modified() const { return modified_; }
};

namespace detail {

struct TabStripFields {
    fw::ElementId id_;
    std::vector<Tab> tabs_{};
    std::size_t selected_ = 0;
    std::shared_ptr<IndexFn> on_select_{};
    std::shared_ptr<IndexFn> on_close_{};
};

}  // namespace detail

class TabStrip : private fw::SelfMoveSafe<detail::TabStripFields> {
public:
    explicit TabStrip(fw::ElementId id) : SelfMoveSafe({.id_ = std::move(id)}) {}
    TabStrip(TabStrip&&) = default;
    // `strip = std::move(strip).tab(…)` in a loop stays whole.
    TabStrip& operator=(TabStrip&&) noexcept = default;

    TabStrip&& tab(Tab tab) && {
        tabs_.push_back(std::move(tab));
        return std::move(*this);
    }
    // An index past the last tab highlights none.
    TabStrip&& selected(std::size_t index) && {
        selected_ = index;
        return std::move(*this);
    }
    TabStrip&& on_select(IndexFn f) && {
        on_select_ = std::make_shared<IndexFn>(std::move(f));
        return std::move(*this);
    }
    TabStrip&& on_close(IndexFn f) && {
        on_close_ = std::make_shared<IndexFn>(std::move(f));
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline TabStrip tab_strip(fw::ElementId id) {
    return TabStrip(std::move(id));
}

}  // namespace ui::components::tabs
