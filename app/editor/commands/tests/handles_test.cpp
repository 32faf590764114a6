/*
 * Checks the helpers that reach the editor from outside its own update: after an await, from a
 * deferred call, from an element callback and when a window is about to close. They start from a
 * weak handle or from the registered global, and they do nothing once the editor is gone. Those
 * that pass a window to their body also need an open one whose frame has noted the editor as
 * rendered, which EditorWindow provides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/commands/handles.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "framework/pack/tests/pack_window.hpp"
#include "framework/view/window_frame.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::range;

// A pack window whose frames count as showing the editor, as the main
// window's do.
struct EditorWindow {
    // The window keeps only the editor's id and no handle, so it does not keep the editor alive
    // when a test releases it.
    explicit EditorWindow(CommandFixture& fixture)
        : window(fw::pack::testing::open_pack_window(
              fixture.app, {400, 300}, [id = fixture.editor->id()](fw::Window& w, fw::App&) {
                  // Without this note the window would not count as showing the editor, and bodies
                  // that need the editor's window would not run.
                  fw::frame_of(w).note_rendered_view(id);
                  return fw::div().id("editor");
              })) {
        // The note is made while a frame is built, so one is drawn before the test goes on.
        window.draw();
    }
    fw::testing::TestWindow<fw::pack::Root> window;
};

// The body keeps a reference to runs, so the counter must outlive every call that may still be
// pending.
WindowBody counting_body(int& runs) {
    return [&runs](Editor&, EditorContext&, fw::Window&) { ++runs; };
}

// Dropping the fixture's handle is followed by a run of the app until it is idle, so that the
// release is complete before the test continues.
void release_editor(CommandFixture& fixture) {
    fixture.editor.reset();
    fixture.app.run_until_parked();
}

TEST(Handles, AfterAnAwaitTheEditorIsUpdatedInItsWindow) {
    CommandFixture fixture;
    EditorWindow shown(fixture);
    int runs = 0;
    update_in_editor_window(fixture.editor->downgrade(), fixture.app.to_async(),
                            counting_body(runs));
    // The count is checked without running the app in between, so the body has to run during the
    // call itself.
    EXPECT_EQ(runs, 1);
}

TEST(Handles, AfterAnAwaitNothingRunsWithoutTheEditorOrItsWindow) {
    CommandFixture fixture;
    int runs = 0;
    // Shown in no window.
    update_in_editor_window(fixture.editor->downgrade(), fixture.app.to_async(),
                            counting_body(runs));
    // The first call had an editor but no window. From here it is the other way round: the window
    // stays and the editor goes.
    EditorWindow shown(fixture);
    const fw::WeakEntity<Editor> weak = fixture.editor->downgrade();
    release_editor(fixture);
    update_in_editor_window(weak, fixture.app.to_async(), counting_body(runs));
    EXPECT_EQ(runs, 0);
}

TEST(Handles, TheWindowClosingWhileAPromptIsOpenDropsTheAnswer) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    std::optional<EditorWindow> shown(std::in_place, fixture);
    int runs = 0;
    // Two answers: one before the window closes, one after.
    for (const int seconds : {1, 3}) {
        fixture.app
            .spawn([&, seconds, weak = fixture.editor->downgrade()](fw::AsyncApp cx) -> fw::Task<> {
                // The answers come due at 1 and 3 seconds. The clock stops at 2, the window
                // closes, and the clock moves on to 4, so the second task wakes with the editor
                // alive but its window gone.
                co_await cx.timer(std::chrono::seconds(seconds));
                update_in_editor_window(weak, cx, counting_body(runs));
            })
            .detach();
    }
    fixture.app.advance_clock(std::chrono::seconds(2));
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(shown->window.request_close());
    fixture.app.run_until_parked();
    fixture.app.advance_clock(std::chrono::seconds(2));
    EXPECT_EQ(runs, 1);
}

TEST(Handles, ADeferredCallRunsAfterTheUpdateOnTheRegisteredEditor) {
    CommandFixture fixture;
    EditorWindow shown(fixture);
    int runs = 0;
    // The editor is on screen, but this helper finds it through the global, which is not set yet,
    // so the call is dropped without an error.
    defer_to_editor(fixture.app, counting_body(runs));
    fixture.app.run_until_parked();
    EXPECT_EQ(runs, 0);  // no editor registered yet

    fixture.app.set_global(EditorGlobal{fixture.editor->downgrade()});
    std::vector<std::string> order;
    // The call is made before "update" is noted, yet it has to come second: the body must wait
    // until the running update has ended.
    fixture.update([&](Editor&, EditorContext& cx) {
        defer_to_editor(cx.app(),
                        [&](Editor&, EditorContext&, fw::Window&) { order.push_back("deferred"); });
        order.push_back("update");
    });
    fixture.app.run_until_parked();
    EXPECT_EQ(order, (std::vector<std::string>{"update", "deferred"}));
}

TEST(Handles, TheWindowMayCloseOnceTheEditorIsGoneOrTheAppQuits) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(1, 3));
    // This leaves an unsaved change, which is why closing is held back at first. Once the editor
    // is released, nothing is left to ask about.
    fixture.act(sound::Delete{});
    const fw::WeakEntity<Editor> weak = fixture.editor->downgrade();
    EXPECT_FALSE(may_close_window(weak, fixture.app));  // it asks first
    release_editor(fixture);
    EXPECT_TRUE(may_close_window(weak, fixture.app));
}

TEST(Handles, ElementCallbacksAndBuildersDoNothingOnceTheEditorIsGone) {
    CommandFixture fixture;
    EditorWindow shown(fixture);
    fixture.open_file(counting(2, 10));
    // The callback takes the element's value as its last argument, so pressing with 4 selects 0 to
    // 4.
    auto click = editor_callback<std::size_t>(
        fixture.editor->downgrade(),
        [](Editor& editor, EditorContext& cx, fw::Window&, std::size_t channel) {
            editor.select(cx, range(0, channel));
        });
    auto build = [&] {
        return build_from_editor<std::string>(
            fixture.editor->downgrade(), fixture.app, [](Editor& editor, EditorContext&) {
                return std::vector<std::string>{editor.active_document()->display_name};
            });
    };
    auto press = [&](std::size_t value) {
        (void)fw::AnyWindowHandle(shown.window.handle())
            .update(fixture.app, [&](fw::Window& w, fw::App& a) { click(value, w, a); });
    };
    press(4);
    EXPECT_EQ(fixture.document().selection, range(0, 4));
    EXPECT_EQ(build(), (std::vector<std::string>{"file"}));
    release_editor(fixture);
    // The callback was built before the release and holds only a weak handle, so this press finds
    // no editor.
    press(6);
    EXPECT_TRUE(build().empty());
}

}  // namespace
}  // namespace sound_app::editor::commands
