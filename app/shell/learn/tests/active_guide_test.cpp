/*
 * Checks the life of the active guide an app holds: following a guide stores it, a step the editor
 * reports lands in its set of performed steps, and ending it takes it away again.
 */
#include "app/shell/learn/active_guide.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "app/editor/core/editor.hpp"
#include "framework/testing/test_app.hpp"

namespace shell::learn {
namespace {

sound_app::editor::guides::ActiveGuide cut_guide() {
    return {.id = std::make_shared<const std::string>("sound-cut"),
            .performed = {"stale"},
            .title = "Cut an interview",
            .steps = {{"select", "Select the part"}, {"delete", "Delete it"}}};
}

TEST(ActiveGuide, FollowedStepsAreDoneAsTheEditorReportsThem) {
    fw::testing::TestApp app;
    EXPECT_EQ(active_guide(app), nullptr);
    end_active_guide(app);  // nothing to end
    // Ending with no guide must not create the global as a side effect.
    EXPECT_EQ(app.try_global<sound_app::editor::guides::GuideState>(), nullptr);
    follow_guide(app, cut_guide());
    ASSERT_NE(active_guide(app), nullptr);
    EXPECT_EQ(active_guide(app)->title, "Cut an interview");
    // The guide was handed over with "stale" in performed, so an empty set shows that following
    // starts from no progress.
    EXPECT_TRUE(active_guide(app)->performed.empty());
    sound_app::editor::Editor::notify_guide(app, "select");
    EXPECT_TRUE(active_guide(app)->contains("select"));
    end_active_guide(app);
    EXPECT_EQ(active_guide(app), nullptr);
}

}  // namespace
}  // namespace shell::learn
