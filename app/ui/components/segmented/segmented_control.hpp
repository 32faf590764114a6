#pragma once
// A row of mutually exclusive choices drawn as segments on a shared track.
// The owner keeps the choice: a press on a segment, or the arrows, Home and
// End while the control holds the focus, report a new index to on_change.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::segmented {

using ChangeFn = fw::Fn<void(std::size_t, fw::Window&, fw::App&)>;

namespace detail {

struct SegmentOptionFields {
    std::optional<std::string> label_{};
    std::optional<tooltip::Tip> tip_{};
    std::optional<std::string> icon_{};
};

}  // namespace detail

class SegmentOption : private fw::SelfMoveSafe<detail::SegmentOptionFields> {
public:
    SegmentOption() = default;
    SegmentOption(const SegmentOption&) = default;
    SegmentOption(SegmentOption&&) noexcept = default;
    SegmentOption& operator=(const SegmentOption&) = default;
    // `option = std::move(option).icon(…)` moves an option onto itself: it
    // stays whole.
    SegmentOption& operator=(SegmentOption&&) noexcept = default;
    ~SegmentOption() = default;

    SegmentOption&& label(std::string text) && {
        label_ = std::move(text);
        return std::move(*this);
    }
    SegmentOption&& tip(tooltip::Tip tip) && {
        tip_ = std::move(tip);
        return std::move(*this);
    }
    // An asset path such as "icons/layers.svg", drawn before the label.
    SegmentOption&& icon(std::string path) && {
        icon_ = std::move(path);
        return std::move(*this);
    }

    const std::optional<std::string>& label_text() const { return label_; }
    const std::optional<tooltip::Tip>& tip_record() const { return tip_; }
    const std::optional<std::string>& icon_path() const { return icon_; }
    // The label, else the tip's text, else nothing.
    std::string accessible_name() const;
};

inline SegmentOption option() {
    return SegmentOption();
}

enum class Density : std::uint8_t { Normal, Compact };

// A segment's estimated width, not measuring its text: 2 × padding, 16
// for an icon, 24 for a label, 6 more with both.
float segment_estimate(const SegmentOption& option, Density density);
// The control's: 4 px of padding plus the sum of the segments and their
// 2 px gaps, or with wrapping the widest segment.
float control_min_width(const std::vector<SegmentOption>& options, Density density, bool wrap);

namespace detail {

struct SegmentedControlFields {
    fw::ElementId id_;
    std::vector<SegmentOption> options_{};
    std::size_t selected_ = 0;
    std::shared_ptr<ChangeFn> on_change_{};
    Density density_ = Density::Normal;
    bool full_width_ = false;
    bool wrap_ = false;
};

}  // namespace detail

class SegmentedControl : private fw::SelfMoveSafe<detail::SegmentedControlFields> {
public:
    explicit SegmentedControl(fw::ElementId id) : SelfMoveSafe({.id_ = std::move(id)}) {}
    SegmentedControl(SegmentedControl&&) = default;
    // `control = std::move(control).option(…)` in a loop stays whole.
    SegmentedControl& operator=(SegmentedControl&&) noexcept = default;

    SegmentedControl&& option(SegmentOption option) && {
        options_.push_back(std::move(option));
        return std::move(*this);
    }
    SegmentedControl&& selected(std::size_t index) && {
        selected_ = index;
        return std::move(*this);
    }
    SegmentedControl&& on_change(ChangeFn f) && {
        on_change_ = std::make_shared<ChangeFn>(std::move(f));
        return std::move(*this);
    }
    SegmentedControl&& density(Density d) && {
        density_ = d;
        return std::move(*this);
    }
    // Fills the parent's width; the segments share it equally.
    SegmentedControl&& full_width(bool on = true) && {
        full_width_ = on;
        return std::move(*this);
    }
    // The segments may wrap onto further lines.
    SegmentedControl&& wrap(bool on = true) && {
        wrap_ = on;
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline SegmentedControl segmented_control(fw::ElementId id) {
    return SegmentedControl(std::move(id));
}

}  // namespace ui::components::segmented
