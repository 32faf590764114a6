#pragma once
// The placeholder a view shows where it has nothing to list or draw: an
// icon on a soft tile, a title, a line of explanation and, optionally, one
// button that leads out of the empty situation.

#include <memory>
#include <optional>
#include <string>

#include "framework/view/elements.hpp"

namespace ui::components::empty {

using HandlerFn = fw::Fn<void(fw::Window&, fw::App&)>;

class EmptyState {
public:
    // `icon` is an asset path such as "icons/audio-waveform.svg".
    EmptyState(fw::ElementId id, std::string title, std::string body, std::string icon)
        : id_(std::move(id)),
          title_(std::move(title)),
          body_(std::move(body)),
          icon_(std::move(icon)) {}
    EmptyState(const EmptyState&) = default;
    EmptyState(EmptyState&&) noexcept = default;
    EmptyState& operator=(const EmptyState&) = default;
    // `state = std::move(state).action(…)` moves the placeholder onto
    // itself: it stays whole.
    EmptyState& operator=(EmptyState&& other) noexcept {
        if (this != &other) {
            id_ = std::move(other.id_);
            title_ = std::move(other.title_);
            body_ = std::move(other.body_);
            icon_ = std::move(other.icon_);
            action_label_ = std::move(other.action_label_);
            handler_ = std::move(other.handler_);
        }
        return *this;
    }
    ~EmptyState() = default;

    // The button under the text: its id is the placeholder's followed by
    // "-action".
    EmptyState&& action(std::string label, HandlerFn handler) && {
        action_label_ = std::move(label);
        handler_ = std::make_shared<HandlerFn>(std::move(handler));
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;

private:
    fw::ElementId id_;
    std::string title_;
    std::string body_;
    std::string icon_;
    std::optional<std::string> action_label_;
    std::shared_ptr<HandlerFn> handler_;
};

inline EmptyState empty_state(fw::ElementId id, std::string title, std::string body,
                              std::string icon) {
    return EmptyState(std::move(id), std::move(title), std::move(body), std::move(icon));
}

}  // namespace ui::components::empty
