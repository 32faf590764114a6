/*
 * Opens windows on a test platform and checks how updates, closing, redrawing, appearance, actions
 * and quitting work together. Window handles can outlive the window and the app, so an update
 * through one gives an error once either is gone. What is asked inside an update, such as removing
 * the window or updating it again, takes effect after that update ends. The outcome is read from
 * the test window's surface, the app's window list, or a log that fixes the order of events.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/testing/test_app.hpp"

// Quit carries no data; SetAppearance carries one std::uint8_t, which its listeners read as
// `value`.
FW_ACTION(shell, Quit)
FW_ACTION_WITH(shell, SetAppearance, std::uint8_t)

namespace fw_tests {
namespace {

using namespace std::chrono_literals;
using fw::AnyWindowHandle;
using fw::App;
using fw::AsyncApp;
using fw::Context;
using fw::Entity;
using fw::Task;
using fw::Window;
using fw::WindowId;
using fw::testing::builds_root;
using fw::testing::TestApp;
using Log = std::vector<std::string>;

struct Editor {
    int edits = 0;
};

// An empty root view, used where a test needs a second window of another type.
struct Settings {};

TEST(Windows, UpdatesReachTheRootViewUntilTheWindowHasClosed) {
    TestApp app;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    auto handle = window.handle();
    auto edits = handle.update(app, [](Editor& editor, Window& w, Context<Editor>&) {
        ++editor.edits;
        // Takes effect after the update, so the editor can still be read on the next line and its
        // count returned.
        w.remove_window();
        return editor.edits;
    });
    ASSERT_TRUE(edits);
    EXPECT_EQ(*edits, 1);
    EXPECT_FALSE(window.is_open());  // removed once the update ended
    EXPECT_TRUE(app.windows().empty());
    // The handle stays usable as a value after the window has closed, and each use of it reports
    // the missing window.
    auto after = handle.update(app, [](Editor&, Window&, Context<Editor>&) {});
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error(), fw::Error::WINDOW_NOT_FOUND);
    EXPECT_EQ(after.error().message(), "window not found");
    EXPECT_EQ(handle.root_view(app).error(), fw::Error::WINDOW_NOT_FOUND);
}

TEST(Windows, ATypedHandleAlsoTakesTheWindowAndAppForm) {
    TestApp app;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    fw::WindowHandle<Editor> handle = window.handle();
    // The closure's parameters choose the form: window and app here, root view, window and context
    // further down.
    auto title = handle.update(app, [](Window& w, fw::App&) {
        w.set_title("Vantro");
        return w.title();
    });
    ASSERT_TRUE(title);
    EXPECT_EQ(*title, "Vantro");
    auto edits = handle.update(app, [](Editor& e, Window&, Context<Editor>&) { return ++e.edits; });
    EXPECT_EQ(edits, 1);
}

TEST(Windows, AClosedWindowReleasesItsRootView) {
    TestApp app;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    // Keeps just a weak handle. The strong one from root_view() is a temporary, and holding on to
    // it would keep the editor alive past the close.
    fw::WeakEntity<Editor> editor = window.handle().root_view(app)->downgrade();
    EXPECT_TRUE(editor.upgrade(app));
    EXPECT_TRUE(window.request_close());
    // The upgrade fails, so the window held the last strong handle to its root view.
    EXPECT_FALSE(editor.upgrade(app));
}

TEST(Windows, AnAsyncUpdateAfterTheAppIsGoneSaysSo) {
    std::optional<AsyncApp> cx;
    std::optional<AnyWindowHandle> handle;
    {
        TestApp app;
        // The object returned by open_window() is a temporary, and its end does not close the
        // window: the update below still succeeds.
        handle = app.open_window({800, 600}, builds_root<Editor>()).handle();
        cx = app.to_async();
        EXPECT_TRUE(handle->update(*cx, [](Window&, App&) {}));
    }
    auto result = handle->update(*cx, [](Window&, App&) {});
    ASSERT_FALSE(result);
    // With app and window both gone, the error names the app, not a window that was not found.
    EXPECT_EQ(result.error(), fw::Error::APP_RELEASED);
}

TEST(Windows, WindowShowingFindsTheWindowWhoseLastFrameRenderedTheView) {
    TestApp app;
    auto main = app.open_window({800, 600}, builds_root<Editor>());
    auto settings = app.open_window({400, 300}, builds_root<Settings>());
    Entity<Editor> panel = app.new_entity<Editor>([](Context<Editor>&) { return Editor{}; });
    Entity<Editor> root = *main.handle().root_view(app);
    // The root view is found without the test reporting any frame.
    EXPECT_EQ(app.window_showing(root.id()), main.handle());
    // The panel exists as an entity, but no window has rendered it yet.
    EXPECT_EQ(app.window_showing(panel.id()), std::nullopt);
    (void)settings.handle().update(
        app, [&](Settings&, Window& w, Context<Settings>&) { w.frame_drawn({panel.id()}); });
    // Reporting a frame with the panel's id is what ties the panel to this window.
    EXPECT_EQ(app.window_showing(panel.id()), settings.handle());
    (void)settings.handle().update(app, [&](Settings&, Window& w, Context<Settings>&) {
        w.frame_drawn({});  // the next frame did not render it
    });
    // Each frame's list replaces the one before, so an empty list takes the panel out again.
    EXPECT_EQ(app.window_showing(panel.id()), std::nullopt);
    EXPECT_TRUE(main.request_close());
    // A closed window no longer counts as showing its root.
    EXPECT_EQ(app.window_showing(root.id()), std::nullopt);
}

TEST(Windows, ANotifyRedrawsOnlyTheWindowsShowingTheView) {
    TestApp app;
    auto main = app.open_window({800, 600}, builds_root<Editor>());
    auto settings = app.open_window({400, 300}, builds_root<Settings>());
    // Reports an empty frame for each open window, which clears its dirty flag and gives the next
    // step a clean start.
    auto draw_all = [&] {
        for (const AnyWindowHandle& handle : app.windows()) {
            (void)handle.update(app, [](Window& w, App&) { w.frame_drawn({}); });
        }
    };
    auto dirty = [&](const AnyWindowHandle& handle) {
        return *handle.update(app, [](Window& w, App&) { return w.is_dirty(); });
    };
    draw_all();
    // The notification comes from the main window's root, so the settings window stays clean.
    main.update([](Editor&, Window&, Context<Editor>& cx) { cx.notify(); });
    EXPECT_TRUE(dirty(main.handle()));
    EXPECT_FALSE(dirty(settings.handle()));
    // Taken while the window is already dirty, to show that a second notify before the frame adds
    // no request.
    std::size_t requests = main.surface().frame_requests;
    main.update([](Editor&, Window&, Context<Editor>& cx) { cx.notify(); });
    EXPECT_EQ(main.surface().frame_requests, requests);  // already waiting for its frame
    draw_all();
    // A change of key bindings belongs to the whole app and so dirties both windows.
    app.bind_keys({fw::KeyBinding("ctrl-q", shell::Quit{})});
    EXPECT_TRUE(dirty(main.handle()));
    EXPECT_TRUE(dirty(settings.handle()));
    draw_all();
    // Resizing dirties the resized window alone, and its viewport follows the new size.
    settings.resize({500, 300});
    EXPECT_TRUE(dirty(settings.handle()));
    EXPECT_FALSE(dirty(main.handle()));
    EXPECT_EQ(*settings.handle().update(
                  app, [](Settings&, Window& w, Context<Settings>&) { return w.viewport(); }),
              (fw::Bounds{{0, 0}, {500, 300}}));
}

// One placement: the primary display's bounds, the size asked for, and the bounds the window
// should get.
struct CentreCase {
    fw::Bounds display;
    fw::Size requested;
    fw::Bounds placed;
};

TEST(Windows, OpenCentredOnThePrimaryDisplayAndCutToIt) {
    // A size larger than the display is cut first and then centred. The first case gives x = (1920
    // - 1440) / 2 = 240 and y = (1080 - 900) / 2 = 90. The third cuts the width from 1440 to 1366,
    // so x = 0 and y = (768 - 600) / 2 = 84. The last adds the display's own origin: 1920 + (1280
    // - 1000) / 2 = 2060.
    std::vector<CentreCase> cases = {
        {{{0, 0}, {1920, 1080}}, {1440, 900}, {{240, 90}, {1440, 900}}},
        {{{0, 0}, {1280, 800}}, {1440, 900}, {{0, 0}, {1280, 800}}},
        {{{0, 0}, {1366, 768}}, {1440, 600}, {{0, 84}, {1366, 600}}},
        {{{1920, 0}, {1280, 1024}}, {1000, 620}, {{2060, 202}, {1000, 620}}},
    };
    for (const CentreCase& c : cases) {
        TestApp app;
        // Set before the window opens, because the bounds are worked out at that point.
        app.test_platform().services().display = c.display;
        auto window = app.open_window(c.requested, builds_root<Editor>());
        EXPECT_EQ(window.surface().bounds, c.placed);
    }
}

TEST(Windows, AWindowThePlatformCannotOpenIsAnErrorAndNotAWindow) {
    TestApp app;
    // Makes the test platform refuse to open a window and give this text as the error.
    app.test_platform().services().window_failure = "no display";
    App& base = app;
    // Uses the free function, whose result can hold the platform's error.
    auto opened = fw::open_window(base, fw::WindowOptions{}, builds_root<Editor>());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "no display");
    // A failed opening leaves no entry in the window list.
    EXPECT_TRUE(app.windows().empty());
}

TEST(Windows, OnlyTitleChangesReachThePlatform) {
    TestApp app;
    auto window = app.open_window(fw::WindowOptions{.title = "Vantro"}, builds_root<Editor>());
    // The window already opens with the first title, so the first and third calls repeat the
    // current one and are dropped. The opening title and two real changes make three.
    for (const char* title : {"Vantro", "a.wav", "a.wav", "Vantro"}) {
        window.update([&](Editor&, Window& w, Context<Editor>&) { w.set_title(title); });
    }
    EXPECT_EQ(window.surface().titles, (std::vector<std::string>{"Vantro", "a.wav", "Vantro"}));
}

TEST(Windows, TheActiveWindowIsTheOneLastOpenedOrActivated) {
    TestApp app;
    auto main = app.open_window({800, 600}, builds_root<Editor>());
    auto settings = app.open_window({400, 300}, builds_root<Settings>());
    EXPECT_EQ(app.active_window(), settings.handle());
    // Activating changes which window is active but not the order of windows(), which stays the
    // order of opening.
    main.update([](Editor&, Window& w, Context<Editor>&) { w.activate(); });
    EXPECT_EQ(app.active_window(), main.handle());
    EXPECT_EQ(app.windows(), (std::vector<AnyWindowHandle>{main.handle(), settings.handle()}));
}

// The shell's rule: when the main window is gone, the app quits, even with
// other windows open.
TEST(Windows, ShouldCloseDecidesAndClosedHooksSeeTheWindowGone) {
    TestApp app;
    Log log;
    auto main = app.open_window({800, 600}, builds_root<Editor>());
    auto settings = app.open_window({400, 300}, builds_root<Settings>());
    // Captured by reference, so the same handler can refuse the first request and allow the
    // second.
    bool may_close = false;
    main.update([&](Editor&, Window& w, Context<Editor>&) {
        w.on_should_close([&](Window& asked, App&) {
            log.push_back("asked " + std::to_string(static_cast<std::uint64_t>(asked.id())));
            return may_close;
        });
    });
    fw::WindowId main_id = main.id();
    // Runs after the window has left the list: closing the settings window logs 1 open, closing
    // the main one logs 0.
    app.on_window_closed([&, main_id](App& a, WindowId closed) {
           log.push_back("closed " + std::to_string(static_cast<std::uint64_t>(closed)) + ", " +
                         std::to_string(a.windows().size()) + " open");
           // Searches by id, since the hook is told of each closed window and must quit for the
           // main one alone.
           bool main_open = std::ranges::any_of(
               a.windows(), [&](const AnyWindowHandle& w) { return w.id() == main_id; });
           if (!main_open) {
               a.quit();
           }
       })
        .detach();
    EXPECT_FALSE(main.request_close());
    EXPECT_TRUE(main.is_open());
    EXPECT_TRUE(settings.request_close());  // no handler: closes
    EXPECT_FALSE(app.is_quitting());
    may_close = true;
    EXPECT_TRUE(main.request_close());
    // No quit hooks are registered, so there is nothing to wait for and the app has quit by the
    // time the request returns.
    EXPECT_TRUE(app.has_quit());
    // The ids follow the order of opening. The settings window has no handler, so no "asked 2"
    // appears.
    EXPECT_EQ(log, (Log{"asked 1", "closed 2, 1 open", "asked 1", "closed 1, 0 open"}));
}

TEST(Windows, QuitAwaitsTheHooksInOrderThenClosesTheWindows) {
    TestApp app;
    Log log;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    app.on_window_closed([&](App&, WindowId) { log.push_back("window closed"); }).detach();
    app.on_app_quit([&](App& a) -> Task<> {
        log.push_back("first hook starts");
        // Holds up the second hook and the closing of the window until the clock has moved by a
        // second.
        co_await a.timer(1s);
        log.push_back("first hook ends");
    });
    app.on_app_quit([&](App&) -> Task<> {
        log.push_back("second hook");
        co_return;
    });
    app.quit();
    app.run_until_parked();
    // Windows stay open while the hooks are awaited, so a hook can still use them.
    EXPECT_TRUE(window.is_open());
    EXPECT_FALSE(app.has_quit());
    App& base = app;
    // The app is quitting but has not quit yet, and already refuses new windows.
    auto refused = fw::open_window(base, fw::WindowOptions{}, builds_root<Settings>());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), fw::Error::APP_QUITTING);
    app.advance_clock(1s);
    EXPECT_FALSE(window.is_open());
    EXPECT_TRUE(app.has_quit());
    EXPECT_EQ(log, (Log{"first hook starts", "first hook ends", "second hook", "window closed"}));
}

TEST(Windows, AppearanceIsTheSystemsUnlessTheWindowHasItsOwn) {
    TestApp app;
    Log log;
    auto main = app.open_window({800, 600}, builds_root<Editor>());
    auto other = app.open_window({400, 300}, builds_root<Settings>());
    // Generic because the two windows have different root types. It passes out the subscription,
    // which the caller must keep for the observer to go on hearing changes.
    auto watch = [&](auto& window, std::string name) {
        return window.update([&log, name](auto&, Window& w, auto&) {
            return w.observe_appearance([&log, name](Window& changed, App&) {
                log.push_back(name +
                              (changed.appearance() == fw::Appearance::Dark ? " dark" : " light"));
            });
        });
    };
    fw::Subscription main_watch = watch(main, "main");
    fw::Subscription other_watch = watch(other, "other");
    // Gives this window its own appearance, so the system's change to dark on the next line
    // reaches the main window alone.
    other.set_appearance(fw::Appearance::Light);
    app.set_system_appearance(fw::Appearance::Dark);
    // Replacing the subscription ends the observation, so the change to dark that follows is not
    // logged.
    other_watch = fw::Subscription();
    other.set_appearance(fw::Appearance::Dark);
    app.set_system_appearance(fw::Appearance::Light);
    EXPECT_EQ(log, (Log{"other light", "main dark", "main light"}));
}

TEST(Actions, TheAppsLatestListenerOfATypeHearsIt) {
    TestApp app;
    Log log;
    // The result tells whether a listener took the action; none is registered yet.
    EXPECT_FALSE(app.dispatch_action(shell::Quit{}));
    app.on_action<shell::SetAppearance>([&](const shell::SetAppearance& a, App&) {
        log.push_back("first " + std::to_string(a.value));
    });
    // Takes the place of the first listener for this type: the dispatch below logs "second 2" and
    // nothing from the first.
    app.on_action<shell::SetAppearance>([&](const shell::SetAppearance& a, App&) {
        log.push_back("second " + std::to_string(a.value));
    });
    EXPECT_TRUE(app.dispatch_action(shell::SetAppearance{2}));
    // Listeners are kept by action type, so one for SetAppearance does not answer Quit.
    EXPECT_FALSE(app.dispatch_action(shell::Quit{}));
    EXPECT_EQ(log, (Log{"second 2"}));
}

TEST(Platform, OpensOnlyHttpsAndMailtoAddresses) {
    TestApp app;
    // The scheme is compared without regard to case, so the upper-case form passes too.
    for (const char* url :
         {"https://vantro.app/support", "HTTPS://vantro.app", "mailto:help@vantro.app"}) {
        EXPECT_TRUE(app.platform().open_url(url)) << url;
    }
    // Covers local files, a script, plain http, a network share and addresses with no scheme at
    // all.
    for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
                            "http://vantro.app", "vantro.app", "smb://host/share"}) {
        auto refused = app.platform().open_url(url);
        ASSERT_FALSE(refused) << url;
        EXPECT_NE(refused.error().message().find("only https and mailto"), std::string::npos);
    }
    // Accepted addresses are recorded as given, upper case included; the refused ones do not
    // appear.
    EXPECT_EQ(app.opened_urls(),
              (std::vector<std::string>{"https://vantro.app/support", "HTTPS://vantro.app",
                                        "mailto:help@vantro.app"}));
}

// A click's handler that asks for its own window again (a command that
// dispatches, a question over the window) waits for the click to be done:
// the requests run after the update, in the order asked, and one that needs
// a value at once is told the window is busy.
TEST(Windows, AnUpdateAskedInsideTheWindowsOwnUpdateRunsAfterItInOrder) {
    TestApp app;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    fw::WindowHandle<Editor> handle = window.handle();
    Log log;
    (void)handle.update(app, [&](Editor& editor, Window&, Context<Editor>&) {
        editor.edits = 1;
        (void)AnyWindowHandle(handle).update(app,
                                             [&log](Window&, App&) { log.push_back("first"); });
        (void)handle.update(app, [&log](Editor& e, Window&, Context<Editor>&) {
            // Reads the count when it runs, not when it was asked for: the outer update sets it to
            // 2 after queueing this.
            log.push_back("second sees " + std::to_string(e.edits));
        });
        // This closure returns a value, which a postponed call could not supply in time, so the
        // update fails at once instead of waiting.
        auto busy = handle.update(app, [](Window&, App&) { return 1; });
        ASSERT_FALSE(busy);
        EXPECT_EQ(busy.error(), fw::Error::BUSY);
        log.push_back("outer done");
        editor.edits = 2;
    });
    EXPECT_EQ(log, (Log{"outer done", "first", "second sees 2"}));
}

TEST(Windows, AnUpdateAskedWhileTheRootViewIsUpdatedWaitsForIt) {
    TestApp app;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    fw::WindowHandle<Editor> handle = window.handle();
    Entity<Editor> root = *handle.root_view(app);
    Log log;
    // Updates the entity directly and not through the window. The window's update needs the same
    // editor, which is in use, so it has to wait as well.
    root.update(app, [&](Editor&, Context<Editor>&) {
        (void)handle.update(app,
                            [&log](Editor&, Window&, Context<Editor>&) { log.push_back("ran"); });
        log.push_back("root done");
    });
    EXPECT_EQ(log, (Log{"root done", "ran"}));
}

TEST(Windows, AWaitingUpdateOfAWindowClosedMeanwhileDoesNothing) {
    TestApp app;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    AnyWindowHandle handle = window.handle();
    bool ran = false;
    (void)handle.update(app, [&](Window& w, App& a) {
        w.remove_window();
        (void)handle.update(a, [&ran](Window&, App&) { ran = true; });
    });
    EXPECT_FALSE(window.is_open());
    EXPECT_FALSE(ran);
}

TEST(WindowsDeathTest, APromptWithoutAnswersIsAProgrammingError) {
    TestApp app;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    // An empty list of answers would leave the user no way to reply.
    EXPECT_DEATH(window.update([](Editor&, Window& w, Context<Editor>&) {
        (void)w.prompt(fw::PromptLevel::Info, "Nothing to say", "", {});
    }),
                 "a prompt needs answers");
    // Answers are counted from 0, so with the single answer "OK" a default of 1 is out of range.
    EXPECT_DEATH(window.update([](Editor&, Window& w, Context<Editor>&) {
        (void)w.prompt(fw::PromptLevel::Info, "Sure?", "", {"OK"}, {.default_answer = 1});
    }),
                 "a prompt needs answers");
}

}  // namespace
}  // namespace fw_tests
