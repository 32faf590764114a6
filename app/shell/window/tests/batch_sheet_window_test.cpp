// The batch sheet opened by its action in the main window's root, driven
// through the framework's input path: Escape, Cancel, the trapped focus, and
// OK handing the batch to the command, which writes the new file.
#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/pack/root.hpp"
#include "sound/codecs/export/export_file.hpp"

namespace shell::window {
namespace {

using base::testing_support::ScratchFolder;
using testing::WindowFixture;

// Shared setup for the tests here. The members at the bottom are built before the constructor body
// runs, so the window is already open when the body publishes its handle and takes the first
// focus.
struct BatchInWindow {
    BatchInWindow() {
        w.fx.app.set_global(MainWindow{fw::AnyWindowHandle(window.id())});
        w.fx.app.set_global(sound_app::editor::EditorGlobal{w.fx.editor->downgrade()});
        // A press on the empty editor gives the window's root the focus, as
        // a person's first click would.
        window.click({10, 900});
        window.draw();
        root_focus = window.focused();
    }

    std::size_t sheets() {
        return fw::pack::Root::of(window.window()).read(w.fx.app).sheet_count();
    }

    // Opening takes three steps in this order: dispatch the action, let the queued work run until
    // it is idle, then draw so the lookups that follow see the sheet's elements.
    void open_sheet() {
        window.dispatch(sound::Batch{});
        w.fx.app.run_until_parked();
        window.draw();
    }

    void click(std::initializer_list<fw::ElementId> path) {
        window.click(window.find(path).point(0.5, 0.5));
        window.draw();
    }

    // An element that is not found counts as not focused, so asking for rows the sheet does not
    // show is harmless. A focusable control with an id not listed here makes the Tab loop fail
    // when focus reaches it.
    bool focus_in_sheet() {
        const auto on = [&](std::initializer_list<fw::ElementId> path) {
            const auto found = window.try_find(path);
            return found && found->focused();
        };
        bool any = on({"batch-add"}) || on({"batch-name"}) || on({"sheet-cancel"}) ||
                   on({"sheet-ok"}) || on({"batch-loudness"});
        for (std::uint64_t i = 0; i < 16; ++i) {
            any = any || on({fw::ElementId("batch-fav", i)}) ||
                  on({fw::ElementId("batch-format", i)}) || on({"batch-loudness", i});
        }
        return any;
    }

    fw::testing::TestPrompts& prompts() { return w.fx.app.prompts(); }

    bool focus_back() { return window.focused() == root_focus; }

    WindowFixture w;
    // Opened from w, so it must stay declared after it; destruction then runs in reverse and the
    // window goes first.
    ui::testing::ViewWindow window = w.open({1280, 1100});
    ScratchFolder inputs;
    ScratchFolder outputs;
    // Empty when nothing took the focus. Two empty values would compare equal in focus_back, which
    // is why the first test asserts a value before relying on it.
    std::optional<fw::FocusHandle> root_focus;
};

// Writes half a second of stereo sine: 24,000 frames at 48,000 per second. The ASSERT macros
// return from this helper only, so the calling test carries on after a failure here.
void write_tone(const std::filesystem::path& path) {
    audio::AudioBuffer::Channels channels(2, std::vector<float>(24'000));
    for (auto& channel : channels) {
        for (std::size_t i = 0; i < channel.size(); ++i) {
            channel[i] = 0.2F * std::sin(0.05F * static_cast<float>(i));
        }
    }
    auto buffer = audio::AudioBuffer::create(48'000, std::move(channels));
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(
        codec::export_file(*buffer, codec::ExportFormat::wav(codec::PcmFormat::I16), {}, {}, path));
}

TEST(BatchSheetInWindow, EscapeAndCancelCloseItAndTheFocusStaysInside) {
    BatchInWindow t;
    ASSERT_TRUE(t.root_focus.has_value());
    t.open_sheet();
    ASSERT_EQ(t.sheets(), 1u);
    EXPECT_EQ(t.window.find("sheet-title").text(), "Batch processing");
    // Every Tab lands on a control of the sheet, never on the window below.
    for (int i = 0; i < 25; ++i) {
        t.window.key("tab");
        t.window.draw();
        EXPECT_TRUE(t.focus_in_sheet()) << i;
    }
    t.window.key("escape");
    t.window.draw();
    EXPECT_EQ(t.sheets(), 0u);
    EXPECT_TRUE(t.focus_back());

    t.open_sheet();
    t.click({"sheet-cancel"});
    EXPECT_EQ(t.sheets(), 0u);
    EXPECT_TRUE(t.focus_back());
    // Neither way of closing may leave an entry in the log.
    EXPECT_TRUE(t.w.fx.log->empty());
}

TEST(BatchSheetInWindow, OkAsksForTheFolderAndTheBatchWritesTheNewFile) {
    BatchInWindow t;
    write_tone(t.inputs / "talk.wav");
    t.open_sheet();
    t.click({"batch-add"});
    // The answer is the folder, not the file, so the row checked below shows that its contents
    // were listed.
    t.prompts().expect_open_paths().choose({t.inputs.path()});
    t.w.fx.app.run_until_parked();
    t.window.draw();
    EXPECT_EQ(t.window.find({fw::ElementId("batch-file", 0)}).text(), "talk.wav");
    t.click({"batch-name"});
    // Clears whatever the field holds, so the typed pattern is the whole name.
    t.window.key("ctrl-a");
    t.window.key("backspace");
    t.window.type_text("{n}-{name}-clean");
    t.window.draw();
    t.click({"sheet-ok"});
    // The sheet is gone before the output folder is chosen.
    EXPECT_EQ(t.sheets(), 0u);
    auto& folder = t.prompts().expect_open_paths();
    EXPECT_TRUE(folder.request().directories);
    folder.choose({t.outputs.path()});
    t.w.fx.app.run_until_parked();
    // For the first file {n} gives 01 and {name} gives talk, so the pattern yields 01-talk-clean.
    EXPECT_TRUE(std::filesystem::is_regular_file(t.outputs / "01-talk-clean.wav"));
    EXPECT_NE(std::ranges::find(*t.w.fx.log, "toast 1 files processed."), t.w.fx.log->end());
    // The source must still be in its own folder after the batch.
    EXPECT_TRUE(std::filesystem::is_regular_file(t.inputs / "talk.wav"));
}

}  // namespace
}  // namespace shell::window
