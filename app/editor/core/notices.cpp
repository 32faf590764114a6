// Toasts and the actions reported to the learn panel's guide.
#include <memory>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/guide_state.hpp"

namespace sound_app::editor {

namespace {

// Guides of the editor; other parts of the program have guides of their own.
constexpr std::string_view EDITOR_GUIDE_PREFIX = "sound-";

}  // namespace

void show_toast(Toasts& toasts, std::string text) {
    toasts.show(
        {.text = std::make_shared<const std::string>(std::move(text)), .sticky = Sticky::No});
}

void show_sticky_toast(Toasts& toasts, std::string text) {
    toasts.show(
        {.text = std::make_shared<const std::string>(std::move(text)), .sticky = Sticky::Yes});
}

void Editor::notify_guide(fw::App& app, std::string_view action) {
    const auto* state = app.try_global<learn::GuideState>();
    if (state == nullptr || !state->active || state->active->id == nullptr ||
        !state->active->id->starts_with(EDITOR_GUIDE_PREFIX) || state->active->contains(action)) {
        return;
    }
    app.update_global<learn::GuideState>(
        [&](learn::GuideState& guides, fw::App&) { guides.active->insert(action); });
    app.refresh_windows();
}

}  // namespace sound_app::editor
