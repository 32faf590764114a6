// The export sheet as the main window opens it from the Export command:
// filled by keys and the pointer, confirmed into the save prompt and the
// written file, or closed by Escape with nothing asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/actions/actions.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"

namespace shell::window {
namespace {

namespace fs = std::filesystem;

using base::testing_support::command_output;

// Members initialise in declaration order before the constructor body runs: `w` has to precede
// `window`, which it opens, and the body can already use `window.id()`. Destruction goes the other
// way, so the scratch folder outlasts both.
struct ExportWindow {
    ExportWindow() {
        // As the main window's build installs them.
        w.fx.app.set_global(MainWindow{fw::AnyWindowHandle(window.id())});
        // The global gets a downgraded handle; the fixture's `editor` remains the one it was made
        // from.
        w.fx.app.set_global(sound_app::editor::EditorGlobal{w.fx.editor->downgrade()});
        w.open_document();
        settle();
    }
    // Queued work runs first, then the draw, so that lookups and clicks after this see a frame
    // that includes its results.
    void settle() {
        w.fx.app.run_until_parked();
        window.draw();
    }
    void open_sheet() {
        window.dispatch(sound::Export{});
        settle();
    }

    base::testing_support::ScratchFolder scratch;
    testing::WindowFixture w;
    ui::testing::ViewWindow window = w.open({1440, 900});
};

TEST(ExportSheetWindow, TheCommandOpensTheSheetAndItsValuesReachTheExport) {
    ExportWindow f;
    f.open_sheet();
    ASSERT_TRUE(f.window.try_find({"export-sheet"}));
    EXPECT_TRUE(f.window.find("export-title").focused());
    // Selects the title's existing text so that typing replaces it; the exact match on the written
    // tag below depends on this.
    f.window.key("ctrl-a");
    f.window.type_text("Pilot");
    f.window.draw();
    f.window.click(f.window.find("export-format-flac16").point(0.5, 0.5));
    f.window.draw();
    f.window.click(f.window.find("sheet-ok").point(0.5, 0.5));
    f.settle();
    EXPECT_FALSE(f.window.try_find({"export-sheet"}));
    auto& prompt = f.w.fx.app.prompts().expect_save_path();
    // The chosen format gives the extension, while the stem stays "a": the typed title goes into
    // the tag, not the file name.
    EXPECT_EQ(prompt.request().suggested_name, "a.flac");
    EXPECT_EQ(prompt.request().folder, "/music");
    // Chosen without an extension: "pilot" has to come out on disk as "pilot.flac".
    prompt.choose(f.scratch.path() / "pilot");
    f.settle();
    const fs::path written = f.scratch.path() / "pilot.flac";
    ASSERT_TRUE(fs::is_regular_file(written));
    // `p=0` leaves the section name out of ffprobe's output, so the bare title and a newline are
    // all that is compared.
    EXPECT_EQ(command_output("ffprobe -v error -show_entries format_tags=title -of csv=p=0 '" +
                             written.string() + "'"),
              "Pilot\n");
}

TEST(ExportSheetWindow, EscapeClosesTheSheetAndAsksNothing) {
    ExportWindow f;
    f.open_sheet();
    ASSERT_TRUE(f.window.try_find({"export-sheet"}));
    f.window.key("escape");
    f.settle();
    EXPECT_FALSE(f.window.try_find({"export-sheet"}));
    // Counted after `settle()`, so a prompt raised by work that Escape queued would show up here
    // too.
    EXPECT_EQ(f.w.fx.app.prompts().pending(), 0u);
}

}  // namespace
}  // namespace shell::window
