// The editor's tick as the main window runs it: the autosave journal is
// considered on every twelfth tick only.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/shell/window/main_window.hpp"
#include "app/shell/window/tests/window_fixture.hpp"

namespace shell::window {
namespace {

using namespace std::chrono_literals;
using testing::WindowFixture;

// The fake journal logs every entry the editor tries to open; with no
// delays, an edited document is tried on every slow tick.
TEST(EditorTick, TheJournalIsConsideredOnEveryTwelfthTick) {
    WindowFixture w;
    w.open_document();
    w.fx.update([](sound_app::editor::Editor& e, sound_app::editor::EditorContext&) {
        e.services.tick = EditorTick{};
        auto& journal = e.active_document()->journal;
        journal.interval = 0s;
        journal.quiet_time = 0s;
    });
    w.edit("Marker");
    const auto tries = [&] { return std::ranges::count(*w.fx.log, std::string("journal 1")); };
    for (int tick = 1; tick <= 36; ++tick) {
        w.fx.app.advance_clock(40ms);
        EXPECT_EQ(tries(), tick / 12) << "after tick " << tick;
    }
}

}  // namespace
}  // namespace shell::window
