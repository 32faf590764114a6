#pragma once
// The settings window: one top-level window of its own, with the page list
// at the left and the current page's body beside it. `settings::open`
// brings it to the front (opening it first when there is none);
// `settings::open_page` also shows a page.

#include <optional>
#include <vector>

#include "app/shell/settings/pages.hpp"
#include "framework/core/subscription.hpp"
#include "framework/view/elements.hpp"

namespace shell::settings {

// The window's view: the current page and the application's page list,
// copied once when the view is made.
class Settings {
public:
    Settings(fw::Window& window, fw::Context<Settings>& cx);

    fw::AnyElement render(fw::Window& window, fw::Context<Settings>& cx);

    const settings::Page& page() const { return page_; }
    const fw::FocusHandle& focus_handle() const { return focus_; }
    void show(const settings::Page& page, fw::Context<Settings>& cx);

private:
    fw::AnyElement nav_item(const settings::Page& page, bool narrow, fw::Window& window,
                            fw::Context<Settings>& cx);

    settings::Page page_ = settings::Page::general();
    std::vector<settings::AppPage> pages_;
    std::vector<fw::Subscription> subscriptions_;
    fw::FocusHandle focus_;
};

}  // namespace shell::settings

namespace shell::settings {

inline constexpr fw::Size WINDOW_SIZE{760, 540};
inline constexpr fw::Size MINIMUM_SIZE{480, 400};
// Narrower windows show the page list as icons.
inline constexpr float NARROW_BELOW = 640;

// The open settings window, remembered by the app; stale once the window
// closed, which the next opening finds out.
struct SettingsWindow {
    fw::AnyWindowHandle window;
    fw::WeakEntity<shell::settings::Settings> view;
};

// Brings the settings window to the front, opening it first when there is
// none: the one entry point of every "Settings…" command.
void open(fw::App& app);
// Opens it as `open` does, then shows the page.
void open_page(const Page& page, fw::App& app);

}  // namespace shell::settings
