// The batch sheet in a real window on a display (Xvfb, started by the test
// command), driven by xdotool's pointer and keys through the X server:
// Tab stays inside the sheet, Escape and Cancel close it, and OK hands on
// what was typed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <string>
#include <vector>

#include "app/editor/sheets/batch/batch_sheet.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/theme.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/testing/real_window/real_window.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::sheets::batch {
namespace {

using namespace std::chrono_literals;

using fw::testing::run_until;

// Runs xdotool and waits for it. The words go over as a list with no shell between, so
// "{n}_{name}" arrives as one word. A failed assertion leaves this function only, and the calling
// test goes on with its next line.
void xdotool(const std::vector<std::string>& words) {
    QStringList arguments;
    for (const std::string& word : words) {
        arguments << QString::fromStdString(word);
    }
    QProcess tool;
    tool.start("xdotool", arguments);
    // False after five seconds, and also when the tool could not be started.
    ASSERT_TRUE(tool.waitForFinished(5000)) << "xdotool did not finish";
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// The editor's place under the sheet: it holds the focus before.
struct Page {
    fw::FocusHandle focus = fw::FocusHandle::create();
    fw::Div render(fw::Window&, fw::Context<Page>&) {
        return fw::div().id("page").size_full().track_focus(focus);
    }
};

class BatchSheetWindow : public ::testing::Test {
protected:
    // Brings up a real window with `Page` as its content and gives the page the focus. The steps
    // are asserted because later ones use their results: the window pointer, for instance, comes
    // from the id of the opened window.
    void SetUp() override {
        const auto installed = ui::theme::install_program_themes(qt.app);
        ASSERT_TRUE(installed.has_value()) << installed.error();
        ui::appearance::set_appearance(settings::Appearance::Light, qt.app);
        fw::qt::use_qt_window_services(qt.platform, &assets);
        auto opened = fw::pack::open_window(
            qt.app, {.title = "Batch", .size = {800, 1000}, .frameless = true, .app_id = "vantro"},
            [this](fw::Window&, fw::App& app) {
                // The entity is also kept in the fixture, so that `page_focused` can ask its focus
                // handle later.
                page = app.new_entity<Page>([](fw::Context<Page>&) { return Page{}; });
                return *page;
            });
        ASSERT_TRUE(opened.has_value());
        handle = opened->id();
        window = qt.platform.window(handle);
        ASSERT_NE(window, nullptr);
        // The pointer and keys act on what is on the screen, so nothing is sent until the window
        // is exposed and has presented a frame.
        ASSERT_TRUE(
            run_until([&] { return window->frames_presented() > 0 && window->isExposed(); }));
        // The page must hold the focus before a sheet opens; otherwise the tests could not see it
        // come back.
        in_window([&](fw::Window& w, fw::App& a) { fw::focus(w, page->read(a).focus); });
        // Keys go where the pointer is, with no window manager here.
        xdotool(at(window->mapToGlobal(QPoint(5, 5))));
    }

    // Runs `f` with the framework's window and app, then lets Qt handle what that caused. `f`
    // returns nothing useful here, so callers carry results out through captured variables.
    template <class F>
    void in_window(F f) {
        (void)fw::AnyWindowHandle(handle).update(qt.app, f);
        // Handles pending events for at most 50 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // Returns the words without running them, so that `click` can append its button press and send
    // both in one xdotool run.
    static std::vector<std::string> at(QPoint p) {
        return {"mousemove", std::to_string(p.x()), std::to_string(p.y())};
    }

    // Looks an element up in the window's present frame, skipping records without an id. Null
    // means that the element is not in that frame. The pointer refers to the frame's own record,
    // so use it before the window draws again.
    const fw::ElementRecord* record(const fw::ElementId& id) {
        for (const fw::ElementRecord& r : fw::find_frame(*window->app_window())->records()) {
            if (r.id != nullptr && *r.id == id) {
                return &r;
            }
        }
        return nullptr;
    }

    // Clicks the middle of an element with the real pointer. Its bounds are in window coordinates,
    // so they are mapped to the screen first, and the position is read before any event is
    // processed.
    void click(const fw::ElementId& id) {
        const fw::ElementRecord* r = record(id);
        ASSERT_NE(r, nullptr) << "no element";
        const fw::Point centre = r->bounds.at(0.5f, 0.5f);
        std::vector<std::string> words =
            at(window->mapToGlobal(QPoint(static_cast<int>(centre.x), static_cast<int>(centre.y))));
        words.emplace_back("click");
        words.emplace_back("1");
        xdotool(words);
        settle();
    }

    void key(const std::string& name) {
        xdotool({"key", name});
        settle();
    }

    // Keeps the event loop running for 150 ms. Input sent through the X server arrives on its own
    // time, so there is no single event to wait for here.
    void settle() {
        const auto until = std::chrono::steady_clock::now() + 150ms;
        run_until([&] { return std::chrono::steady_clock::now() > until; });
    }

    std::size_t sheets() {
        // Stays 0 if the window can no longer run the function.
        std::size_t count = 0;
        in_window([&](fw::Window& w, fw::App& a) {
            count = fw::pack::Root::of(w).read(a).sheet_count();
        });
        return count;
    }

    bool page_focused() {
        bool focused = false;
        in_window([&](fw::Window& w, fw::App& a) { focused = page->read(a).focus.is_focused(w); });
        return focused;
    }

    // Opens the sheet over the page and returns once its title is in a frame, as `click` needs
    // elements that have been drawn. The one favourite has one effect, which the OK test finds
    // again as a chain of size 1.
    void open() {
        in_window([&](fw::Window& w, fw::App& a) {
            sheet = open_batch_sheet(
                Preferences{}, w, a,
                [](fw::App&) {
                    return std::vector<Favourite>{{.name = "Clear voice",
                                                   .items = {{dsp::EffectKind::Invert, {}, true}},
                                                   .preset_id = std::nullopt}};
                },
                [this](fw::Window&, fw::App&, const BatchValues& values) {
                    handed.push_back(values);
                });
        });
        ASSERT_TRUE(run_until([&] { return record(fw::ElementId("sheet-title")) != nullptr; }));
    }

    // Declared first and so destroyed last: the entities below are released while the app still
    // exists.
    fw::qt::QtApp qt;
    ui::assets::Assets assets;
    fw::WindowId handle{};
    fw::qt::QtWindow* window = nullptr;
    std::optional<fw::Entity<Page>> page;
    std::optional<fw::Entity<BatchSheet>> sheet;
    std::vector<BatchValues> handed;
};

// Tab is pressed 20 times and the page must not get the focus on any of them. The sheet is then
// closed by Escape, opened again in the same window and closed by Cancel.
TEST_F(BatchSheetWindow, TabStaysInsideAndEscapeAndCancelCloseIt) {
    open();
    EXPECT_EQ(sheets(), 1u);
    for (int i = 0; i < 20; ++i) {
        key("Tab");
        EXPECT_FALSE(page_focused()) << i;
    }
    key("Escape");
    // Waits for the close instead of checking at once, since the key comes in through the event
    // loop.
    EXPECT_TRUE(run_until([&] { return sheets() == 0; }));
    EXPECT_TRUE(page_focused());

    open();
    click(fw::ElementId("sheet-cancel"));
    EXPECT_TRUE(run_until([&] { return sheets() == 0; }));
    EXPECT_TRUE(page_focused());
    EXPECT_TRUE(handed.empty());
}

TEST_F(BatchSheetWindow, OkHandsOnTheChoicesAndTheTypedTemplate) {
    open();
    // Adds the file straight to the sheet, with no file prompt. The path need not exist, as the
    // batch itself is not run here.
    sheet->update(qt.app, [](BatchSheet& s, fw::Context<BatchSheet>& cx) {
        const std::vector<std::filesystem::path> files{"/music/talk.wav"};
        s.add_files(files);
        // Asks for a redraw, so that the sheet is shown with the file before the clicks below.
        cx.notify();
    });
    settle();
    click(fw::ElementId("batch-fav", 1));
    click(fw::ElementId("batch-format", 3));  // FLAC 16 bit
    click(fw::ElementId("batch-name"));
    // Clears the default text, so that the result is just what is typed next.
    key("ctrl+a");
    key("BackSpace");
    // The delay is 20 ms between keystrokes.
    xdotool({"type", "--delay", "20", "{n}_{name}"});
    settle();
    click(fw::ElementId("sheet-ok"));
    ASSERT_TRUE(run_until([&] { return !handed.empty(); })) << "OK handed nothing";
    EXPECT_EQ(sheets(), 0u);
    EXPECT_EQ(handed[0].files, (std::vector<std::filesystem::path>{"/music/talk.wav"}));
    EXPECT_EQ(handed[0].chain.size(), 1u);
    EXPECT_EQ(handed[0].format, codec::ExportFormat::flac(16));
    EXPECT_EQ(handed[0].name_template, "{n}_{name}");
    // The loudness was not touched, so this is the sheet's default target.
    EXPECT_EQ(handed[0].loudness, (session::LoudnessTarget{-16.0, -1.0}));
}

}  // namespace
}  // namespace sound_app::editor::sheets::batch
