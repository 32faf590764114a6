/*
 * Checks that Editor::notify_guide records an action only while an editor guide is active and
 * tells observers only when the record changes, and that toasts reach the log with their text and
 * kind.
 */
#include <gtest/gtest.h>

#include "app/editor/core/guide_state.hpp"
#include "app/editor/core/tests/fake_services.hpp"

namespace sound_app::editor {
namespace {

using testing::EditorFixture;
using testing::Log;

guides::GuideState guide(std::string id) {
    return {.active = guides::ActiveGuide{.id = std::make_shared<const std::string>(std::move(id)),
                                          .performed = {}}};
}

TEST(Notices, AnEditorGuideRecordsAnActionOnceAndIsNotifiedOnce) {
    fw::testing::TestApp app;
    app.set_global(guide("sound-first-edit"));
    int changes = 0;
    auto watch = app.observe_global<guides::GuideState>([&](fw::App&) { ++changes; });
    Editor::notify_guide(app, "cut");
    // "cut" is already in the set, so this call changes nothing and the observer's count stays at
    // one.
    Editor::notify_guide(app, "cut");
    EXPECT_EQ(app.global<guides::GuideState>().active->performed,
              (std::set<std::string, std::less<>>{"cut"}));
    EXPECT_EQ(changes, 1);
}

TEST(Notices, WithoutAnEditorGuideNothingIsRecorded) {
    // Near misses of an id such as "sound-first-edit": empty, the bare word without its dash,
    // another prefix, and a capital letter.
    for (const char* id : {"", "sound", "shell-welcome", "Sound-cut"}) {
        fw::testing::TestApp app;
        app.set_global(guide(id));
        int changes = 0;
        auto watch = app.observe_global<guides::GuideState>([&](fw::App&) { ++changes; });
        Editor::notify_guide(app, "cut");
        EXPECT_TRUE(app.global<guides::GuideState>().active->performed.empty()) << id;
        EXPECT_EQ(changes, 0) << id;
    }
    fw::testing::TestApp app;
    Editor::notify_guide(app, "cut");  // no guide state at all
    // The state now exists but has no active guide; the call must leave it that way.
    app.set_global(guides::GuideState{});
    Editor::notify_guide(app, "cut");
    EXPECT_FALSE(app.global<guides::GuideState>().active);
}

TEST(Notices, ToastsCarryTheirTextAndStickiness) {
    EditorFixture fx;
    fx.update([](Editor& editor, EditorContext&) {
        show_toast(*editor.services.toasts, "Saved as a.wav");
        show_sticky_toast(*editor.services.toasts, "Saving failed: disk full");
    });
    EXPECT_EQ(*fx.log, (Log{"toast Saved as a.wav", "sticky toast Saving failed: disk full"}));
}

}  // namespace
}  // namespace sound_app::editor
