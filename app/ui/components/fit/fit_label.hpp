#pragma once
// A one-line label that fits the width it gets: shown whole when it fits,
// cut with "…" and the whole text as its tooltip when it does not, and not
// painted at all (keeping its place) below an optional width.

#include <memory>
#include <optional>
#include <string>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::fit {

// What the label's last measuring found.
struct FitFlags {
    bool overflowing = false;  // wider than its space
    bool hidden = false;       // overflowing, in less space than hide_below
    friend bool operator==(const FitFlags&, const FitFlags&) = default;
};

// The decision for a text of `width` in `available` px: half a pixel of
// tolerance; hidden only strictly below hide_below.
FitFlags decide_fit(float width, float available, std::optional<float> hide_below);

namespace detail {

struct FitLabelFields {
    fw::ElementId id_;
    std::string text_;
    std::optional<float> hide_below_{};
    std::optional<float> keep_{};
    fw::Div base_{};
};

}  // namespace detail

// Styled like any container: the caller's styles go on the label's box.
class FitLabel : public fw::Styled<FitLabel>, private fw::SelfMoveSafe<detail::FitLabelFields> {
public:
    FitLabel(fw::ElementId id, std::string text)
        : SelfMoveSafe({.id_ = std::move(id), .text_ = std::move(text)}) {}
    FitLabel(FitLabel&&) = default;
    // `label = std::move(label).hide_below(80)` moves a label onto itself:
    // it stays whole, as a div does.
    FitLabel& operator=(FitLabel&&) noexcept = default;

    fw::Style& style_mut() { return base_.style_mut(); }

    // Below this width an overflowing text is hidden instead of cut.
    FitLabel&& hide_below(float px) && {
        hide_below_ = px;
        return std::move(*this);
    }

    // It gives up no room until narrower than this width (or its whole
    // text, when that is less): what it needs first, measured the frame
    // before, so that the row around it takes the room from elsewhere.
    FitLabel&& keep(float px) && {
        keep_ = px;
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline FitLabel fit_label(fw::ElementId id, std::string text) {
    return FitLabel(std::move(id), std::move(text));
}

}  // namespace ui::fit
