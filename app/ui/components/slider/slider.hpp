#pragma once
// The control for one number: a header with the label and the value (a
// click on the value opens a typed entry), and a track with a thumb that
// the pointer, the arrow, Home and End keys, a double click and the reset
// button move. The caller owns the value: every change goes to on_change
// and shows when the caller draws again.

#include <memory>
#include <optional>
#include <string>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/slider/value_entry.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::slider {

using ChangeFn = fw::Fn<void(double, fw::Window&, fw::App&)>;
using SharedChange = std::shared_ptr<ChangeFn>;

// What outlives a frame besides the focus: the open value entry and the
// drag, kept under the id's text followed by "-state".
struct State {
    std::optional<fw::Entity<fw::pack::TextInputState>> editing;
    bool dragging = false;

    static fw::Entity<State> for_element(const fw::ElementId& key, fw::Window& window,
                                         fw::App& app);
    void begin_drag(fw::Context<State>& cx);
    void end_drag(fw::Context<State>& cx);
};

// The track's rectangle as last laid out, under the id's text followed by
// "-track"; empty before the first layout.
struct TrackBounds {
    static elements::BoundsCell for_element(const fw::ElementId& key, fw::Window& window);
};

// The value a pointer at window x gives on the track: linear over the range.
double value_at(double x, const fw::Bounds& track, double min, double max);

// The fractions of the track a value and the default stand at, and the
// span the fill covers (from the default tick, or from the left end).
struct TrackGeometry {
    float value_fraction = 0;
    float default_fraction = 0;
    bool default_tick = false;
    float fill_start = 0;
    float fill_length = 0;

    static TrackGeometry of(double value, double min, double max, double default_value);
};

namespace detail {

struct SliderFields {
    fw::ElementId id_;
    std::string label_;
    std::optional<std::string> unit_{};
    std::optional<tooltip::Tip> tip_{};
    double value_ = 0;
    double min_ = 0;
    double max_ = 1;
    double default_value_ = 0;
    double step_ = 0;
    unsigned decimals_ = 0;
    SharedChange on_change_{};
};

}  // namespace detail

class Slider : private fw::SelfMoveSafe<detail::SliderFields> {
public:
    Slider(fw::ElementId id, std::string label)
        : SelfMoveSafe({.id_ = std::move(id), .label_ = std::move(label)}) {}
    Slider(Slider&&) = default;
    // `x = std::move(x).setter(…)` moves a slider onto itself: it stays whole.
    Slider& operator=(Slider&&) noexcept = default;

    Slider&& unit(std::string unit) && {
        unit_ = std::move(unit);
        return std::move(*this);
    }
    Slider&& tip(tooltip::Tip tip) && {
        tip_ = std::move(tip);
        return std::move(*this);
    }
    Slider&& value(double v) && {
        value_ = v;
        return std::move(*this);
    }
    Slider&& range(double min, double max) && {
        min_ = min;
        max_ = max;
        return std::move(*this);
    }
    Slider&& default_value(double v) && {
        default_value_ = v;
        return std::move(*this);
    }
    // The snapping grid from min and the keyboard's step; 0 snaps nothing.
    Slider&& step(double s) && {
        step_ = s;
        return std::move(*this);
    }
    Slider&& decimals(unsigned n) && {
        decimals_ = n;
        return std::move(*this);
    }
    // Without it the slider is read-only.
    Slider&& on_change(ChangeFn f) && {
        on_change_ = std::make_shared<ChangeFn>(std::move(f));
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline Slider slider(fw::ElementId id, std::string label) {
    return Slider(std::move(id), std::move(label));
}

}  // namespace ui::components::slider
