// The application menus in the program's main window as `vantro` builds
// it, on an X server of the test's own: rows answer the pointer where they
// are drawn, whatever overlay (a toast) is shown over the window.

#include "app/shell/window/tests/main_window_fixture.hpp"
#include "app/ui/chrome/toast/toast.hpp"

namespace shell::window {
namespace {

using namespace testing;

class MenusWindow : public SilentMainWindow {
protected:
    void show_toast(std::string text) {
        ui::toast::show({.text = std::make_shared<const std::string>(std::move(text)),
                         .sticky = sound_app::editor::Sticky::No,
                         .action = std::nullopt},
                        qt->app);
        ASSERT_TRUE(run_until([&] { return window->shows({"toast-card"}); }));
    }
    // Whether the pointer on the menu's row `row` (then a click on it, when
    // `click`) opens the submenu whose first item is `first`.
    bool opens(std::size_t row, std::string_view first, bool click) {
        if (!window->shows({"menu"})) {
            // As a hand does: onto the button, long enough for its tooltip,
            // then a click.
            const auto button = window->find({"app-menu"});
            EXPECT_TRUE(button);
            if (!button) {
                return false;
            }
            window->move_to(button->at(0.5f, 0.5f));
            fw::testing::run_for(1500ms);
            window->click_at(button->at(0.5f, 0.5f));
        }
        EXPECT_TRUE(run_until([&] { return window->shows({fw::ElementId("menu-item", row)}); }));
        const auto bounds = window->find({"menu", fw::ElementId("menu-item", row)});
        if (!bounds) {
            return false;
        }
        window->move_to(bounds->at(0.5f, 0.5f));
        if (click) {
            window->click_at(bounds->at(0.5f, 0.5f));
        }
        const bool opened = run_until(
            [&] {
                return window->shows({"submenu"}) && window->text_in("submenu").starts_with(first);
            },
            2000ms);
        EXPECT_TRUE(opened) << "opened: " << window->text_in("submenu");
        return opened;
    }
};

TEST_F(MenusWindow, RowsAnswerWherePaintedWithAToastShown) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "1");
    start({wav});
    ASSERT_TRUE(opened(1));
    for (const bool toast : {false, true}) {
        SCOPED_TRACE(toast);
        if (toast) {
            show_toast("Saved as tone.wav");
        }
        for (const bool click : {false, true}) {
            SCOPED_TRACE(click);
            EXPECT_TRUE(opens(2, "Fix my recording", click)) << "Effects";
            EXPECT_TRUE(opens(1, "Undo", click)) << "Edit";
            EXPECT_TRUE(opens(5, "Single file", click)) << "View";
        }
        window->press(Qt::Key_Escape);
        window->press(Qt::Key_Escape);
        ASSERT_TRUE(run_until([&] { return !window->shows({"menu"}); }));
    }
    // A toast that comes while the menu is open.
    ui::toast::ToastLayer::dismiss(qt->app);
    EXPECT_TRUE(opens(5, "Single file", false));
    show_toast("Saved as tone.wav");
    EXPECT_TRUE(opens(2, "Fix my recording", false)) << "Effects";
    EXPECT_TRUE(opens(1, "Undo", false)) << "Edit";
}

}  // namespace
}  // namespace shell::window
