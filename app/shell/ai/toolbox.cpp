/*
 * Binds the Toolbox interface to the static tool table, the dispatcher and the open-dialog check.
 * The object holds no state, so app_toolbox can hand out a fresh one on each call. The dialog
 * check goes from the editor to the window showing it and on to that window's pack root, and
 * answers false when a link is absent.
 */
#include "app/shell/ai/toolbox.hpp"

#include <algorithm>

#include "app/shell/ai/dispatch.hpp"
#include "framework/pack/root.hpp"

namespace shell::ai {

namespace {

class AppToolbox final : public Toolbox {
public:
    std::span<const assistant::Tool> tools() const override { return assistant::TOOLS; }

    bool has_open_dialog(fw::App& app) const override {
        auto editor = find_editor(app);
        if (!editor) {
            return false;
        }
        const auto window = app.window_showing(editor->id());
        return window && shows_open_dialog(app, window->id());
    }

    Dispatched call(ToolCall call, fw::App& app) override { return dispatch(std::move(call), app); }
};

}  // namespace

std::shared_ptr<Toolbox> app_toolbox() {
    return std::make_shared<AppToolbox>();
}

bool shows_open_dialog(fw::App& app, fw::WindowId window) {
    const auto* roots = app.try_global<fw::pack::detail::Roots>();
    if (roots == nullptr) {
        return false;
    }
    const auto found = roots->by_window.find(window);
    if (found == roots->by_window.end()) {
        return false;
    }
    const auto root = found->second.upgrade(app);
    if (!root) {
        return false;
    }
    return root->update(app, [](fw::pack::Root& pack, fw::Context<fw::pack::Root>&) {
        // A dialog with closing_since set is already on its way out and does not count.
        return std::ranges::any_of(pack.dialogs(), [](const fw::pack::Root::Dialog& dialog) {
            return !dialog.closing_since.has_value();
        });
    });
}

}  // namespace shell::ai
