#pragma once
// A headless window whose editor area holds the focus, for opening sheets
// over it and driving them through the framework's input path.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::sheets::testing {

class SheetTest : public ::testing::Test {
protected:
    // 800 px wide and `height` tall.
    explicit SheetTest(float height = 600)
        : window(harness.open({800, height}, [this](fw::Window&, fw::App&) {
              return fw::div().id("editor-area").size_full().track_focus(base_focus);
          })) {
        window.update([&](auto&, fw::Window& w, auto&) { fw::focus(w, base_focus); });
    }

    // Lets an opener's or a confirm's work finish and draws the result.
    void settle() {
        harness.app().run_until_parked();
        window.draw();
    }

    std::size_t sheets_open() {
        return fw::pack::Root::of(window.window()).read(harness.app()).sheet_count();
    }
    static std::size_t sheets_open(fw::Window& window, fw::App& app) {
        return fw::pack::Root::of(window).read(app).sheet_count();
    }

    void click(std::initializer_list<fw::ElementId> path) {
        window.click(window.find(path).point(0.5, 0.5));
        window.draw();
    }

    bool focus_back() { return window.focused() == base_focus; }

    // Types `typed` over the value entry of the slider `control` and
    // commits it with Enter.
    void enter(const char* control, const std::string& typed) {
        click({control, "value"});
        window.key("ctrl-a");
        window.key("backspace");
        window.type_text(typed);
        window.key("enter");
        window.draw();
    }

    // Types over the text of the focused input.
    void replace_text(std::string text) {
        window.key("ctrl-a");
        window.key("backspace");
        window.type_text(std::move(text));
        window.draw();
    }

    ui::testing::ViewHarness harness;
    fw::FocusHandle base_focus = fw::FocusHandle::create();
    ui::testing::ViewWindow window;
};

}  // namespace sound_app::editor::sheets::testing
