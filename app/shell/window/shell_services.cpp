/*
 * Connects the editor core to one window through three small adapters, handed out by the factories
 * at the end as the core's own interfaces. The shell and the prompter hold a window handle and go
 * through its update, which can fail once the window is gone. The feeds instead hold the window
 * itself, as they serve the editor while the window is still being built.
 */
#include "app/shell/window/shell_services.hpp"

#include <string>
#include <utility>

#include "app/preferences/persisted.hpp"
#include "app/shell/menus.hpp"
#include "app/shell/window/app_hooks.hpp"
#include "app/shell/window/root_view.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "framework/core/window.hpp"

namespace shell::window {

namespace {

class WindowShell final : public sound_app::editor::Shell {
public:
    WindowShell(fw::App& app, fw::AnyWindowHandle window) : app_(app), window_(window) {}

    void rebuild_menu_bar() override { shell::menus::build_menu_bar(app_); }

    // The appearance is read from the window, hence the update; if that fails, the result is
    // dropped and the appearance stays as it was.
    void follow_system_appearance() override {
        (void)window_.update(app_, [](fw::Window& window, fw::App& app) {
            ui::appearance::follow_system(window.appearance(), app);
        });
    }

    void close_window() override {
        (void)window_.update(app_, [](fw::Window& window, fw::App&) { window.remove_window(); });
    }

    void open_settings(fw::App& app, std::string_view page) override {
        open_settings_page(app, page);
    }

private:
    // A plain reference: the app must outlive this object.
    fw::App& app_;
    fw::AnyWindowHandle window_;
};

// Made with the window while it is being built; the editor subscribes as it
// is created there, so the window is at hand without another update of it.
class WindowFeeds final : public sound_app::editor::ChangeFeeds {
public:
    explicit WindowFeeds(fw::Window& window) : window_(window) {}

    fw::Subscription on_preferences(fw::App& app, fw::Fn<void(fw::App&)> changed) override {
        return app.observe_global<::settings::PreferencesGlobal>(std::move(changed));
    }

    fw::Subscription on_appearance(fw::App&, fw::Fn<void(fw::App&)> changed) override {
        // The window's observer also passes the window, which the editor's callback does not take,
        // so this wrapper drops it. It is mutable because calling the moved-in callback may change
        // it.
        return window_.observe_appearance(
            [changed = std::move(changed)](fw::Window&, fw::App& a) mutable { changed(a); });
    }

    fw::Subscription on_ai_session(fw::App& app, fw::Fn<void(fw::App&)> changed) override {
        return app.observe_global<AiConnectStatus>(std::move(changed));
    }

private:
    // Not a handle, so this object must not be used after the window is destroyed.
    fw::Window& window_;
};

class WindowPrompter final : public sound_app::editor::Prompter {
public:
    // Keeps an async handle of the app, since ask() goes on after its caller's access to the app
    // has ended.
    WindowPrompter(fw::App& app, fw::AnyWindowHandle window)
        : app_(app.to_async()), window_(window) {}

    fw::Task<std::optional<std::size_t>> ask(fw::Question question) override {
        // Asked from inside an update of the window (a key, a close): the
        // question goes up once that update is over.
        co_await app_.timer(fw::Duration::zero());
        // Capturing by reference works because the question is a by-value parameter, which lives
        // in the coroutine's frame across the wait above.
        auto asked = window_.update(app_, [&](fw::Window& window, fw::App&) {
            return window.prompt(question.level, std::move(question.message),
                                 std::move(question.detail), std::move(question.answers),
                                 question.keys);
        });
        if (!asked) {
            co_return std::nullopt;  // the window is gone: nobody answers
        }
        // The answer is awaited outside the update, so the window is free to draw the question and
        // take input meanwhile.
        co_return co_await std::move(*asked);
    }

private:
    fw::AsyncApp app_;
    fw::AnyWindowHandle window_;
};

}  // namespace

std::unique_ptr<sound_app::editor::Shell> window_shell(fw::App& app, fw::AnyWindowHandle window) {
    return std::make_unique<WindowShell>(app, window);
}

std::unique_ptr<sound_app::editor::ChangeFeeds> window_feeds(fw::Window& window) {
    return std::make_unique<WindowFeeds>(window);
}

std::unique_ptr<sound_app::editor::Prompter> window_prompter(fw::App& app,
                                                             fw::AnyWindowHandle window) {
    return std::make_unique<WindowPrompter>(app, window);
}

}  // namespace shell::window
