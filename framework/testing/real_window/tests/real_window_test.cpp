// The real-window driver on a display (Xvfb, started by the test command):
// what it types reaches a real text input of the pack as the user would
// have typed it, punctuation and capitals included.
#include "framework/testing/real_window/real_window.hpp"

#include <gtest/gtest.h>

#include <string>

#include "framework/pack/icons.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"

namespace fw::testing {
namespace {

struct Form {
    Entity<pack::TextInputState> input;

    Div render(Window&, Context<Form>&) {
        return div().size_full().p(8).child(pack::text_input("typed", input).width(480));
    }
};

TEST(RealWindowType, TheTextReachesAFocusedTextInputAsTyped) {
    qt::QtApp qt;
    static pack::PackAssets assets;
    qt::use_qt_window_services(qt.platform, &assets);
    std::optional<Entity<pack::TextInputState>> input;
    auto opened =
        pack::open_window(qt.app, {.title = "Typing", .size = {520, 80}}, [&](Window&, App& a) {
            input = pack::TextInputState::create(a);
            return a.new_entity<Form>([&](Context<Form>&) { return Form{*input}; });
        });
    ASSERT_TRUE(opened.has_value());
    RealWindow window(qt.platform.window(opened->id()));
    ASSERT_NE(window.get(), nullptr);
    ASSERT_TRUE(run_until([&] { return window.get()->frames_presented() > 0; }));
    ASSERT_TRUE(window.click({"typed"}));

    const std::string texts[] = {
        "take-2.final, 10:30 a/b (mix)",
        "Hello World",                  // capitals, shifted
        "~!@#$%^&*_+{}|\"<>?`=[]\\;'",  // the rest of a US keyboard's punctuation
        "Grüße, Ärger",                 // Latin-1 from UTF-8
    };
    for (const std::string& text : texts) {
        (void)input->update(qt.app,
                            [](pack::TextInputState& state, Context<pack::TextInputState>& cx) {
                                state.set_text("", cx);
                            });
        window.type(text);
        ASSERT_TRUE(run_until([&] { return input->read(qt.app).text() == text; }, 2000ms))
            << "typed \"" << text << "\", the input holds \"" << input->read(qt.app).text() << '"';
    }
}

}  // namespace
}  // namespace fw::testing
