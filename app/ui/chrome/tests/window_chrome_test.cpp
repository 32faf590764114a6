// The title bar in a real frameless window on a display (Xvfb, started by
// the test command; the test announces _NET_WM_MOVERESIZE on the root
// window as a window manager would): the pointer, moved and pressed by
// xdotool, drags the title bar and the window asks the window system for
// its move; a double click maximises and restores; an edge asks for a
// resize; each caption button does its job. The window's state is read
// back from Qt; the requests are read on the root window, where a window
// manager gets them.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/chrome/title_bar/title_bar.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/testing/real_window/real_window.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome {
namespace {

using namespace std::chrono_literals;

// The window's content: the title bar over an empty page.
struct ChromeView {
    fw::Div render(fw::Window&, fw::Context<ChromeView>& cx) {
        return fw::div()
            .id("page")
            .size_full()
            .flex_col()
            .bg(ui::palette::current(cx.app()).background)
            .child(TitleBar{});
    }
};

// Runs Qt's event loop until `done` or three seconds have passed.
bool run_until(const std::function<bool()>& done) {
    return fw::testing::run_until(done, 3s);
}

// What the root window is asked to do with its children's moves and
// resizes: _NET_WM_MOVERESIZE client messages, as a window manager sees
// them.
class RootWatch {
public:
    // Before Qt first connects: it reads what the window manager supports
    // once.
    RootWatch() : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        move_resize_ = atom("_NET_WM_MOVERESIZE");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"),
                            XCB_ATOM_ATOM, 32, 1, &move_resize_);
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~RootWatch() { xcb_disconnect(connection_); }
    RootWatch(const RootWatch&) = delete;
    RootWatch& operator=(const RootWatch&) = delete;

    // The directions of the requests that arrived for `window` so far
    // (8 moves, 0 to 7 resize from an edge or corner).
    std::vector<std::uint32_t> requests(xcb_window_t window) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == move_resize_ && message->window == window) {
                    seen_.push_back(message->data.data32[2]);
                }
            }
            free(event);
        }
        return seen_;
    }

private:
    xcb_atom_t atom(std::string_view name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return found;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t move_resize_ = XCB_ATOM_NONE;
    std::vector<std::uint32_t> seen_;
};

constexpr std::uint32_t MOVE = 8;
constexpr std::uint32_t SIZE_LEFT = 7;
constexpr std::uint32_t CANCEL = 11;

class WindowChromeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto installed = ui::theme::install_program_themes(qt.app);
        ASSERT_TRUE(installed.has_value()) << installed.error();
        ui::appearance::set_appearance(settings::Appearance::Light, qt.app);
        fw::qt::use_qt_window_services(qt.platform, &assets);
        auto opened = fw::pack::open_window(
            qt.app, {.title = "Chrome", .size = {640, 360}, .frameless = true, .app_id = "vantro"},
            [](fw::Window&, fw::App& app) {
                return app.new_entity<ChromeView>(
                    [](fw::Context<ChromeView>&) { return ChromeView{}; });
            });
        ASSERT_TRUE(opened.has_value());
        id = opened->id();
        window = qt.platform.window(id);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(
            run_until([&] { return window->frames_presented() > 0 && window->isExposed(); }));
    }

    // The centre of an element of the last frame, on the screen.
    QPoint on_screen(const char* element) {
        for (const fw::ElementRecord& record : fw::find_frame(*window->app_window())->records()) {
            if (record.id != nullptr && *record.id == fw::ElementId(element)) {
                const fw::Point centre = record.bounds.at(0.5f, 0.5f);
                return window->mapToGlobal(
                    QPoint(static_cast<int>(centre.x), static_cast<int>(centre.y)));
            }
        }
        ADD_FAILURE() << "no element " << element;
        return {};
    }
    // The pointer, as xdotool moves and presses it ("mousedown 1" ...).
    static void pointer(const std::vector<std::string>& words) {
        QStringList arguments;
        for (const std::string& word : words) {
            arguments << QString::fromStdString(word);
        }
        QProcess xdotool;
        xdotool.start("xdotool", arguments);
        ASSERT_TRUE(xdotool.waitForFinished(5000)) << "xdotool did not finish";
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }
    static std::vector<std::string> at(QPoint p) {
        return {"mousemove", std::to_string(p.x()), std::to_string(p.y())};
    }
    void settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

    RootWatch root;  // first: before Qt connects
    fw::qt::QtApp qt;
    assets::Assets assets;
    fw::WindowId id{};
    fw::qt::QtWindow* window = nullptr;
};

TEST_F(WindowChromeTest, DraggingTheTitleBarAsksForTheSystemsMove) {
    const QPoint bar = on_screen("title-bar-drag");
    std::vector<std::string> drag = at(bar);
    for (const char* word : {"mousedown", "1"}) {
        drag.emplace_back(word);
    }
    pointer(drag);
    EXPECT_TRUE(run_until([&] { return root.requests(window->winId()) == std::vector{MOVE}; }))
        << fmt::format("requests: {}", root.requests(window->winId()));
    // No window manager takes the move over here, so the release cancels it.
    std::vector<std::string> release = at(bar + QPoint(40, 10));
    release.emplace_back("mouseup");
    release.emplace_back("1");
    pointer(release);
    settle();
    // A press on the logo moves nothing.
    std::vector<std::string> press = at(on_screen("title-bar-leading"));
    press.emplace_back("click");
    press.emplace_back("1");
    pointer(press);
    settle();
    EXPECT_EQ(root.requests(window->winId()), (std::vector{MOVE, CANCEL}));
}

TEST_F(WindowChromeTest, ADoubleClickMaximisesAndAnotherRestores) {
    std::vector<std::string> twice = at(on_screen("title-bar-drag"));
    for (const char* word : {"click", "--repeat", "2", "--delay", "60", "1"}) {
        twice.emplace_back(word);
    }
    pointer(twice);
    EXPECT_TRUE(run_until([&] { return window->is_maximized(); }));
    // Past the double-click interval, or the next presses count on as the
    // third and fourth.
    const auto apart = std::chrono::steady_clock::now() + 500ms;
    run_until([&] { return std::chrono::steady_clock::now() > apart; });
    twice = at(on_screen("title-bar-drag"));
    for (const char* word : {"click", "--repeat", "2", "--delay", "60", "1"}) {
        twice.emplace_back(word);
    }
    pointer(twice);
    EXPECT_TRUE(run_until([&] { return !window->is_maximized(); }));
}

TEST_F(WindowChromeTest, TheLeftEdgeAsksForAResize) {
    const QPoint edge = window->mapToGlobal(QPoint(2, 200));
    std::vector<std::string> press = at(edge);
    press.emplace_back("mousedown");
    press.emplace_back("1");
    pointer(press);
    EXPECT_TRUE(run_until([&] { return root.requests(window->winId()) == std::vector{SIZE_LEFT}; }))
        << fmt::format("requests: {}", root.requests(window->winId()));
    std::vector<std::string> release = at(edge);
    release.emplace_back("mouseup");
    release.emplace_back("1");
    pointer(release);
}

TEST_F(WindowChromeTest, EachCaptionButtonDoesItsJob) {
    const auto click = [&](const char* button) {
        std::vector<std::string> words = at(on_screen(button));
        words.emplace_back("click");
        words.emplace_back("1");
        pointer(words);
    };
    click("maximize");
    EXPECT_TRUE(run_until([&] { return window->is_maximized(); }));
    settle();
    click("maximize");
    EXPECT_TRUE(run_until([&] { return !window->is_maximized(); }));
    settle();
    click("minimize");
    EXPECT_TRUE(run_until([&] { return (window->windowStates() & Qt::WindowMinimized) != 0; }));
    window->showNormal();
    ASSERT_TRUE(run_until([&] { return window->isExposed(); }));
    settle();
    click("close");
    EXPECT_TRUE(run_until([&] { return qt.platform.window(id) == nullptr; }));
}

}  // namespace
}  // namespace ui::chrome
