// Toasts and the actions reported to the learn panel's guide.
#include <memory>
#include <string_view>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/guide_state.hpp"

namespace sound_app::editor {

namespace {

// Guides of the editor; other parts of the program have guides of their own.
constexpr std::string_view EDITOR_GUIDE_PREFIX = "sound-";

constexpr std::string_view OPEN_SETTINGS = "Open Settings";
constexpr std::string_view AUDIO_SETTINGS_PAGE = "Audio";

}  // namespace

void show_toast(toasts::Toasts& toasts, std::string text) {
    toasts.show({.text = std::make_shared<const std::string>(std::move(text)),
                 .sticky = toasts::Sticky::No,
                 .action = std::nullopt});
}

void show_sticky_toast(toasts::Toasts& toasts, std::string text) {
    toasts.show({.text = std::make_shared<const std::string>(std::move(text)),
                 .sticky = toasts::Sticky::Yes,
                 .action = std::nullopt});
}

// The handler holds the editor weakly, so a toast left on screen does not keep it alive. The
// result of the update is deliberately ignored.
toasts::ToastAction open_audio_settings(fw::WeakEntity<Editor> editor) {
    fw::Fn<void(fw::Window&, fw::App&)> open = [editor = std::move(editor)](fw::Window&,
                                                                            fw::App& app) {
        (void)editor.update(app, [](Editor& e, EditorContext& cx) {
            e.services.shell->open_settings(cx.app(), AUDIO_SETTINGS_PAGE);
        });
    };
    return {.label = std::make_shared<const std::string>(OPEN_SETTINGS),
            .handler = std::make_shared<fw::Fn<void(fw::Window&, fw::App&)>>(std::move(open))};
}

// Records an action once for the running guide. Nothing happens without an active guide, for a
// guide whose id lacks the editor's prefix, or for an action already recorded, so callers may
// report the same action repeatedly without causing redraws.
void Editor::notify_guide(fw::App& app, std::string_view action) {
    const auto* state = app.try_global<guides::GuideState>();
    // The order matters: each test guards the dereference in the next one.
    if (state == nullptr || !state->active || state->active->id == nullptr ||
        !state->active->id->starts_with(EDITOR_GUIDE_PREFIX) || state->active->contains(action)) {
        return;
    }
    app.update_global<guides::GuideState>(
        [&](guides::GuideState& guides, fw::App&) { guides.active->insert(action); });
    // The guide state is global to the app, so all windows are refreshed, not just the editor's
    // view.
    app.refresh_windows();
}

}  // namespace sound_app::editor
