#pragma once
// The placeholder a view shows where it has nothing to list or draw: an
// icon on a soft tile, a title, a line of explanation and, optionally, one
// button that leads out of the empty situation.

#include <memory>
#include <optional>
#include <string>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::empty {

using HandlerFn = fw::Fn<void(fw::Window&, fw::App&)>;

namespace detail {

struct EmptyStateFields {
    fw::ElementId id_;
    std::string title_;
    std::string body_;
    std::string icon_;
    std::optional<std::string> action_label_{};
    std::shared_ptr<HandlerFn> handler_{};
};

}  // namespace detail

class EmptyState : private fw::SelfMoveSafe<detail::EmptyStateFields> {
public:
    // `icon` is an asset path such as "icons/audio-waveform.svg".
    EmptyState(fw::ElementId id, std::string title, std::string body, std::string icon)
        : SelfMoveSafe({.id_ = std::move(id),
                        .title_ = std::move(title),
                        .body_ = std::move(body),
                        .icon_ = std::move(icon)}) {}
    EmptyState(const EmptyState&) = default;
    EmptyState(EmptyState&&) noexcept = default;
    EmptyState& operator=(const EmptyState&) = default;
    // `state = std::move(state).action(…)` moves the placeholder onto
    // itself: it stays whole.
    EmptyState& operator=(EmptyState&&) noexcept = default;
    ~EmptyState() = default;

    // The button under the text: its id is the placeholder's followed by
    // "-action".
    EmptyState&& action(std::string label, HandlerFn handler) && {
        action_label_ = std::move(label);
        handler_ = std::make_shared<HandlerFn>(std::move(handler));
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline EmptyState empty_state(fw::ElementId id, std::string title, std::string body,
                              std::string icon) {
    return EmptyState(std::move(id), std::move(title), std::move(body), std::move(icon));
}

}  // namespace ui::components::empty
