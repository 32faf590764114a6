// The application menus in the program's main window as `vantro` builds
// it, on an X server of the test's own, under xdotool's pointer: rows
// answer the pointer where they are drawn, whatever overlay (a toast, a
// tooltip, an open submenu) is shown over the window.

#include <QPoint>
#include <QProcess>
#include <QWindow>

#include "app/shell/window/tests/main_window_fixture.hpp"
#include "app/ui/chrome/toast/toast.hpp"

namespace shell::window {
namespace {

using namespace testing;

void xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    ASSERT_TRUE(tool.waitForFinished(5000)) << "xdotool did not finish";
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

class MenusWindow : public SilentMainWindow {
protected:
    // The X server's pointer onto `at` of the window, then the events it
    // sent handled.
    void point_at(fw::Point at) {
        const QPoint global =
            window->get()->mapToGlobal(QPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
        xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
        fw::testing::run_for(150ms);
    }
    // A press and release of `button` (4 and 5: the wheel) where the
    // pointer is.
    void press_button(int button) {
        xdotool({"click", QString::number(button)});
        fw::testing::run_for(150ms);
    }
    void show_toast(std::string text) {
        ui::chrome::toast::show({.text = std::make_shared<const std::string>(std::move(text)),
                                 .sticky = toasts::Sticky::No,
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
            point_at(button->at(0.5f, 0.5f));
            fw::testing::run_for(1500ms);
            press_button(1);
        }
        EXPECT_TRUE(run_until([&] { return window->shows({fw::ElementId("menu-item", row)}); }));
        const auto bounds = window->find({"menu", fw::ElementId("menu-item", row)});
        if (!bounds) {
            return false;
        }
        point_at(bounds->at(0.5f, 0.5f));
        if (click) {
            press_button(1);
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
    ui::chrome::toast::ToastLayer::dismiss(qt->app);
    EXPECT_TRUE(opens(5, "Single file", false));
    show_toast("Saved as tone.wav");
    EXPECT_TRUE(opens(2, "Fix my recording", false)) << "Effects";
    EXPECT_TRUE(opens(1, "Undo", false)) << "Edit";
}

// The wheel over a menu whose rows all show moves none of them, however
// tall the submenu open beside it: the row under a still pointer stays the
// row it highlights and opens.
TEST_F(MenusWindow, TheWheelLeavesRowsUnderAStillPointer) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "1");
    start({wav});
    ASSERT_TRUE(opened(1));
    ASSERT_TRUE(opens(5, "Single file", false)) << "View";
    const auto view = window->find({"menu", fw::ElementId("menu-item", 5)});
    ASSERT_TRUE(view);
    for (const int wheel : {5, 5, 4}) {
        press_button(wheel);
        const auto now = window->find({"menu", fw::ElementId("menu-item", 5)});
        ASSERT_TRUE(now);
        EXPECT_EQ(now->top(), view->top()) << "after the wheel's button " << wheel;
    }
    point_at(view->at(0.5f, 0.6f));
    EXPECT_TRUE(window->text_in("submenu").starts_with("Single file"))
        << window->text_in("submenu");
    EXPECT_TRUE(opens(2, "Fix my recording", false)) << "Effects";
}

}  // namespace
}  // namespace shell::window
