// Every key binding of the editor's actions, typed by xdotool into the real
// `vantro` window on an X server of the test's own (xvfb-run), reaches the
// command it is bound to: the editor logs each command it runs at the debug
// level ("command sound::Cut"), and the walk waits for that line after each
// key. The keys go in the table's order, with those that leave the sound
// area (the start screen, a sheet, a file dialog, closing the document)
// last, each followed by Escape: into the window a dialog opens, once it
// holds the focus, and the next key once that window has closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/main/tests/display_fixture.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using vantro_testing::xdotool;

struct Binding {
    std::string_view keys;
    std::string_view action;
};

// The editor's bindings and the shell's close, from the program's table.
const std::vector<Binding>& editor_bindings() {
    static const std::vector<Binding> BINDINGS = [] {
        std::vector<Binding> all;
#define SHELL_KEY(keys, action)                              \
    if (std::string_view(#action) == "shell::CloseDocument") \
        all.push_back({keys, #action});
#define EDITOR_KEY(keys, action, context) all.push_back({keys, #action});
#include "app/actions/key_bindings.def"
#undef SHELL_KEY
#undef EDITOR_KEY
        return all;
    }();
    return BINDINGS;
}

// The framework's keystroke ("ctrl-shift-z", "ctrl--", "\\") as xdotool
// names it ("ctrl+shift+z", "ctrl+minus", "backslash").
std::string xdotool_keys(std::string_view keys) {
    static const std::vector<std::pair<std::string_view, std::string_view>> NAMED = {
        {"=", "equal"},
        {"+", "plus"},
        {"-", "minus"},
        {"\\", "backslash"},
        {"backspace", "BackSpace"},
        {"delete", "Delete"},
        {"space", "space"},
        {"home", "Home"},
        {"end", "End"},
        {"left", "Left"},
        {"right", "Right"},
        {"escape", "Escape"},
        {"tab", "Tab"}};
    std::string result;
    std::string_view rest = keys;
    for (std::string_view mod : {"ctrl-", "shift-", "alt-"}) {
        if (rest.starts_with(mod) && rest.size() > mod.size()) {
            result += std::string(mod.substr(0, mod.size() - 1)) + "+";
            rest.remove_prefix(mod.size());
        }
    }
    for (const auto& [ours, theirs] : NAMED) {
        if (rest == ours) {
            return result + std::string(theirs);
        }
    }
    return result + std::string(rest);
}

TEST(XdotoolKeys, NameEveryKeyOfTheTable) {
    EXPECT_EQ(xdotool_keys("ctrl-shift-z"), "ctrl+shift+z");
    EXPECT_EQ(xdotool_keys("ctrl--"), "ctrl+minus");
    EXPECT_EQ(xdotool_keys("ctrl-="), "ctrl+equal");
    EXPECT_EQ(xdotool_keys("\\"), "backslash");
    EXPECT_EQ(xdotool_keys("shift-space"), "shift+space");
    EXPECT_EQ(xdotool_keys("9"), "9");
}

class ActionWalk : public vantro_testing::DisplayFixture {
protected:
    ActionWalk() : DisplayFixture(30s) {}

    void SetUp() override {
        base::testing_support::Process sox(
            "/usr/bin/sox",
            {"-n", "-r", "48000", "-c", "2", "-b", "16", (work.path() / "a.wav").string(), "synth",
             "20", "sine", "440"},
            {});
        ASSERT_EQ(sox.finish(10s).exit_code, 0);
    }

    base::testing_support::Process& editor() {
        auto environment = this->environment();
        environment["PLIX_LOG"] = "debug";
        return start_editor({(work.path() / "a.wav").string()}, environment);
    }

    std::string log() const { return base::testing_support::read_text(data() / "logs/app.log"); }

    // How many times the log names the command `action`.
    std::size_t runs(std::string_view action) const {
        const std::string line = "command " + std::string(action) + "\n";
        const std::string text = log();
        std::size_t count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos;
             at = text.find(line, at + line.size())) {
            ++count;
        }
        return count;
    }

    // Types `keys` into `window` and waits until the command ran once more.
    bool reaches(const std::string& window, const Binding& binding) {
        const std::size_t before = runs(binding.action);
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", xdotool_keys(binding.keys)});
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (runs(binding.action) > before) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    base::testing_support::ScratchFolder work;
};

// The commands that switch the document, open a window of their own or
// leave the sound area, walked last in this order, each followed by Escape:
// into the session and back, the sheets, the file dialogs, closing the new
// session (unchanged: without a question), the start screen. `dialog`:
// the name of the window the command opens, when it opens one.
struct LastAction {
    std::string_view action;
    std::string_view dialog;
};
const std::vector<LastAction> LAST = {
    {"sound::MixView", {}},       {"sound::WaveView", {}},      {"sound::NewSession", {}},
    {"sound::NewFile", {}},       {"sound::Export", {}},        {"sound::Open", "Open"},
    {"sound::SaveAs", "Save As"}, {"shell::CloseDocument", {}}, {"sound::ShowStart", {}}};

TEST_F(ActionWalk, EveryKeyBindingReachesItsCommand) {
    auto& vantro = editor();
    const auto windows = wait_for_windows("a", 1);
    ASSERT_EQ(windows.size(), 1u) << log();
    const std::string window = windows.front();
    ASSERT_TRUE(wait_for_window(std::chrono::steady_clock::now() + 10s));

    for (const Binding& binding : editor_bindings()) {
        if (std::ranges::find(LAST, binding.action, &LastAction::action) == LAST.end()) {
            EXPECT_TRUE(reaches(window, binding)) << binding.keys << " to " << binding.action;
        }
    }
    for (const auto& [action, dialog] : LAST) {
        for (const Binding& binding : editor_bindings()) {
            if (binding.action != action) {
                continue;
            }
            EXPECT_TRUE(reaches(window, binding)) << binding.keys << " to " << action;
            if (dialog.empty()) {
                xdotool({"key", "Escape"});
                continue;
            }
            const std::string opened = wait_for_focused_window(std::string(dialog), {window});
            ASSERT_FALSE(opened.empty()) << action << " opened no window";
            xdotool({"key", "Escape"});
            ASSERT_TRUE(wait_until_closed(opened)) << "Escape left the window of " << action;
        }
    }
    // A document may keep the walk's changes: this walk ends the editor
    // without quitting it.
    vantro.send_signal(SIGKILL);
    (void)vantro.finish(10s);
}

}  // namespace
