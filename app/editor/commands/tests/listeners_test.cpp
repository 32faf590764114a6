/*
 * Checks that actions sent to a window reach the editor's handlers through the listeners on its
 * root element. A key binding or a direct dispatch delivers the action, and the listener runs it
 * with a weak editor handle and a shared command context.
 */
#include <gtest/gtest.h>

#include "app/actions/actions.hpp"
#include "app/editor/commands/listeners.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "framework/testing/element_window.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::Log;
using testing::range;

struct Window {
    explicit Window(CommandFixture& fixture)
        : window(fw::testing::open_element_window(
              fixture.app, {400, 300},
              [weak = fixture.editor->downgrade(), context = std::make_shared<const CommandContext>(
                                                       fixture.context)](fw::Window&, fw::App&) {
                  // The key context must match the one named in the binding, or the key would not
                  // reach the action.
                  fw::Div root = fw::div().id("editor").key_context("SoundEditor");
                  root = listen<sound::Undo>(std::move(root), weak, context);
                  root = listen<shell::Quit>(std::move(root), weak, context);
                  root = listen<sound::OpenEffect>(std::move(root), weak, context);
                  return root;
              })) {
        window.draw();
    }
    fw::testing::TestWindow<fw::testing::ElementRoot> window;
};

TEST(Listeners, AKeyBindingReachesTheHandler) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(2, 5));
    fixture.act(sound::Delete{});
    fixture.app.bind_keys({fw::KeyBinding("ctrl-z", sound::Undo{}, "SoundEditor")});
    Window shown(fixture);
    shown.window.key("ctrl-z");
    // The deletion was step 1, so index 0 shows that the key undid it.
    EXPECT_EQ(fixture.history().current(), 0u);
}

TEST(Listeners, CarryThePayloadAndLeaveOtherActionsToTheApplication) {
    CommandFixture fixture;
    int quits = 0;
    // The editor's table has no handler for Quit, so even with a listener on the root the action
    // must go on to this one.
    fixture.app.on_action<shell::Quit>([&](const shell::Quit&, fw::App&) { ++quits; });
    Window shown(fixture);
    // The 9 must arrive in the log, which shows that the payload is passed along.
    shown.window.dispatch(sound::OpenEffect{9});
    EXPECT_EQ(*fixture.log, (Log{"effect sheet 9"}));
    shown.window.dispatch(shell::Quit{});
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace sound_app::editor::commands
