#pragma once
// A row of elements that never overflows its space: items that do not fit
// are taken out one at a time in a fixed order, and a More button at the
// end opens a popup holding them, as a menu of their entries or as a panel
// of elements a builder gives. Widths are measured after layout, so each
// frame fits with the widths of an earlier one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/components/menu/menu.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::overflow {

// The More button's width, added with a gap when anything is taken out.
inline constexpr float MORE_WIDTH = 28;

struct OverflowItem {
    fw::AnyElement element;
    std::optional<menu::MenuItem> menu_item;
    // A divider: shown only between two shown items it divides, so that
    // taking items out never leaves two dividers side by side or one at an
    // end.
    bool separator = false;
};

// What the row learns across frames, kept under its id.
struct Measure {
    std::vector<std::optional<float>> widths;  // of each item; none until measured
    std::optional<float> available;            // the usable width; none until measured
};

// The width the items not hidden take with their gaps, plus the More
// button when any is hidden; an unmeasured width counts as 0.
float required_width(const Measure& measure, const std::vector<bool>& hidden, float gap);

enum class TakeOutOrder : std::uint8_t { FirstFirst, LastFirst };

struct Fit {
    std::vector<bool> hidden;
    bool overflowing = false;  // too wide even with every eligible item out
};

// Which items go: candidates in `order`, each eligible one taken out while
// the rest is wider than the space plus half a pixel. An unmeasured space
// takes nothing out.
// `separators` marks the dividers (none: no item is one): each is hidden
// unless a shown item precedes it since the last shown divider and another
// follows it.
Fit fit_items(const Measure& measure, const std::vector<bool>& eligible, float gap,
              TakeOutOrder order, const std::vector<bool>& separators = {});

using PanelBuilder = fw::Fn<std::vector<std::optional<fw::AnyElement>>(fw::Window&, fw::App&)>;

namespace detail {

struct OverflowRowFields {
    fw::ElementId id_;
    std::vector<OverflowItem> items_{};
    float gap_ = 0;
    float reserve_ = 0;
    std::optional<float> end_x_{};
    std::optional<fw::AnyElement> trailing_{};
    std::shared_ptr<PanelBuilder> panel_{};
    bool align_start_ = false;
    bool occlude_ = false;
};

}  // namespace detail

class OverflowRow : private fw::SelfMoveSafe<detail::OverflowRowFields> {
public:
    explicit OverflowRow(fw::ElementId id) : SelfMoveSafe({.id_ = std::move(id)}) {}
    OverflowRow(OverflowRow&&) = default;
    // `row = std::move(row).item(…)` in a loop moves the row onto itself: it
    // stays whole.
    OverflowRow& operator=(OverflowRow&&) noexcept = default;

    // An element that is dropped when it does not fit, or listed in the More
    // menu by its entry.
    template <class E>
    OverflowRow&& item(E&& element, std::optional<menu::MenuItem> entry = std::nullopt) && {
        items_.push_back({fw::into_any_element(std::forward<E>(element)), std::move(entry)});
        return std::move(*this);
    }
    // A divider between items, never listed in the More menu.
    template <class E>
    OverflowRow&& separator(E&& element) && {
        items_.push_back({fw::into_any_element(std::forward<E>(element)), std::nullopt, true});
        return std::move(*this);
    }
    OverflowRow&& gap(float px) && {
        gap_ = px;
        return std::move(*this);
    }
    // Width kept free, taken from the measured space.
    OverflowRow&& reserve(float px) && {
        reserve_ = px;
        return std::move(*this);
    }
    // A window x at which the usable space ends.
    OverflowRow&& end_x(float x) && {
        end_x_ = x;
        return std::move(*this);
    }
    // Placed after the row, taking the space left over.
    template <class E>
    OverflowRow&& trailing(E&& element) && {
        trailing_.emplace(fw::into_any_element(std::forward<E>(element)));
        return std::move(*this);
    }
    // The panel kind: element k of what the builder gives shows in the
    // popup while item k is taken out.
    OverflowRow&& overflow_content(PanelBuilder builder) && {
        panel_ = std::make_shared<PanelBuilder>(std::move(builder));
        return std::move(*this);
    }
    // Items sit at the start and are taken out from the end.
    OverflowRow&& align_start(bool on = true) && {
        align_start_ = on;
        return std::move(*this);
    }
    // The row blocks the pointer from what lies behind it.
    OverflowRow&& occlude(bool on = true) && {
        occlude_ = on;
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;

private:
    fw::AnyElement more_box(fw::Window& window, fw::App& app, std::vector<menu::MenuItem> entries,
                            std::vector<bool> hidden);
};

inline OverflowRow overflow_row(fw::ElementId id) {
    return OverflowRow(std::move(id));
}

}  // namespace ui::components::overflow
