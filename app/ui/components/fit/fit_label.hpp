#pragma once
// A one-line label that fits the width it gets: shown whole when it fits,
// cut with "…" and the whole text as its tooltip when it does not, and not
// painted at all (keeping its place) below an optional width.

#include <memory>
#include <optional>
#include <string>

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

// Styled like any container: the caller's styles go on the label's box.
class FitLabel : public fw::Styled<FitLabel> {
public:
    FitLabel(fw::ElementId id, std::string text) : id_(std::move(id)), text_(std::move(text)) {}
    FitLabel(FitLabel&&) = default;
    // `label = std::move(label).hide_below(80)` moves a label onto itself:
    // it stays whole, as a div does.
    FitLabel& operator=(FitLabel&& other) noexcept {
        if (this != &other) {
            id_ = std::move(other.id_);
            text_ = std::move(other.text_);
            hide_below_ = other.hide_below_;
            keep_ = other.keep_;
            base_ = std::move(other.base_);
        }
        return *this;
    }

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

private:
    fw::ElementId id_;
    std::string text_;
    std::optional<float> hide_below_;
    std::optional<float> keep_;
    fw::Div base_;
};

inline FitLabel fit_label(fw::ElementId id, std::string text) {
    return FitLabel(std::move(id), std::move(text));
}

}  // namespace ui::fit
