#pragma once
// A small card listing a guide's steps: a heading, a numbered row per step
// with a tick once done, a hint under the step that is due, a close button,
// and a "Done" button once every step is done. The owner marks steps and
// hides the card; the card only asks to close.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::checklist {

using CloseFn = fw::Fn<void(fw::Window&, fw::App&)>;

namespace detail {

struct ChecklistItemFields {
    std::string text_;
    bool done_ = false;
};

}  // namespace detail

class ChecklistItem : private fw::SelfMoveSafe<detail::ChecklistItemFields> {
public:
    explicit ChecklistItem(std::string text) : SelfMoveSafe({.text_ = std::move(text)}) {}
    ChecklistItem(const ChecklistItem&) = default;
    ChecklistItem(ChecklistItem&&) noexcept = default;
    ChecklistItem& operator=(const ChecklistItem&) = default;
    // `item = std::move(item).done()` moves an item onto itself: it stays
    // whole.
    ChecklistItem& operator=(ChecklistItem&&) noexcept = default;
    ~ChecklistItem() = default;

    ChecklistItem&& done(bool on = true) && {
        done_ = on;
        return std::move(*this);
    }

    const std::string& text() const { return text_; }
    bool is_done() const { return done_; }
};

// The first step not done; none when every step is (or there are none).
std::optional<std::size_t> current_step(const std::vector<ChecklistItem>& items);

namespace detail {

struct ChecklistFields {
    fw::ElementId id_;
    std::string title_;
    std::vector<ChecklistItem> items_{};
    std::optional<std::string> hint_{};
    std::shared_ptr<CloseFn> on_close_{};
};

}  // namespace detail

class Checklist : private fw::SelfMoveSafe<detail::ChecklistFields> {
public:
    Checklist(fw::ElementId id, std::string title)
        : SelfMoveSafe({.id_ = std::move(id), .title_ = std::move(title)}) {}
    Checklist(Checklist&&) = default;
    // `list = std::move(list).item(…)` in a loop stays whole.
    Checklist& operator=(Checklist&&) noexcept = default;

    Checklist&& item(ChecklistItem item) && {
        items_.push_back(std::move(item));
        return std::move(*this);
    }
    // Shown under the current step only.
    Checklist&& hint(std::string text) && {
        hint_ = std::move(text);
        return std::move(*this);
    }
    // The close button and the final "Done" button call it; without it
    // neither exists.
    Checklist&& on_close(CloseFn f) && {
        on_close_ = std::make_shared<CloseFn>(std::move(f));
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline Checklist checklist(fw::ElementId id, std::string title) {
    return Checklist(std::move(id), std::move(title));
}

}  // namespace ui::components::checklist
