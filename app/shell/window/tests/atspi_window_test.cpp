// The program's windows as a screen reader meets them: the main window as
// `vantro` builds it, on an X server and a session bus of the test's own
// (whose accessibility bus Qt's bridge joins), read and driven by pyatspi in
// another process over AT-SPI.

#include <fmt/format.h>
#include <QCoreApplication>
#include <QProcess>

#include "app/actions/actions.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/app_hooks.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"

namespace shell::window {
namespace {

using namespace testing;

struct Node {
    int depth = 0;
    std::string role, name, states, value;
    bool has(std::string_view state) const {
        for (std::size_t at = 0; at <= states.size();) {
            const std::size_t end = std::min(states.find(',', at), states.size());
            if (states.substr(at, end - at) == state) {
                return true;
            }
            at = end + 1;
        }
        return false;
    }
};

std::vector<Node> parse(const std::string& out) {
    std::vector<Node> nodes;
    const QString all = QString::fromStdString(out);
    for (const QString& row : all.split('\n', Qt::SkipEmptyParts)) {
        const QStringList cells = row.split('\t');
        if (cells.size() == 5 && !cells[0].isEmpty() && cells[0][0].isDigit()) {
            nodes.push_back({cells[0].toInt(), cells[1].toStdString(), cells[2].toStdString(),
                             cells[3].toStdString(), cells[4].toStdString()});
        }
    }
    return nodes;
}

// Roles a user acts on; each must be named, and reachable by keys.
bool interactive(const Node& node) {
    static constexpr std::string_view ROLES[] = {"push button", "check box", "radio button",
                                                 "page tab",    "slider",    "text",
                                                 "menu item",   "list item", "combo box"};
    return std::ranges::find(ROLES, node.role) != std::end(ROLES);
}

// Names that say nothing of what a control does.
bool says_nothing(const std::string& name) {
    return name.size() <= 1 || name == "…" || name == "...";
}

class AtSpiWindow : public SilentMainWindow {
protected:
    // Runs a pyatspi script on this application while the windows keep
    // drawing; gives what it printed.
    std::string run_script(const char* script, QStringList arguments,
                           const std::function<void(const std::string&)>& on_output = {}) {
        QProcess reader;
        // Debian's interpreter: python3-pyatspi installs for it.
        arguments.prepend(QCoreApplication::applicationName());
        arguments.prepend(script);
        reader.start("/usr/bin/python3", arguments);
        std::string out;
        const bool ended = run_until(
            [&] {
                out += reader.readAllStandardOutput().toStdString();
                if (on_output) {
                    on_output(out);
                }
                return reader.state() == QProcess::NotRunning;
            },
            60s);
        out += reader.readAllStandardOutput().toStdString();
        EXPECT_TRUE(ended) << "the AT-SPI script did not end in 60 s\n" << out;
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        return out;
    }
    std::vector<Node> tree() { return parse(run_script(READ_ATSPI, {})); }
    void dispatch(const fw::Action& action) {
        const auto* main = qt->app.try_global<MainWindow>();
        ASSERT_NE(main, nullptr);
        (void)main->handle.update(
            qt->app, [&action](fw::Window& w, fw::App&) { fw::dispatch_action(w, action); });
    }

    // Every control in the windows read is named by what it does and is a
    // focus stop, or (inside a list or menu) reached by arrows.
    static void expect_named_and_focusable(const std::vector<Node>& nodes, std::string_view where) {
        for (const Node& node : nodes) {
            // Disabled controls are no focus stops.
            if (!interactive(node) || !node.has("showing") || !node.has("sensitive")) {
                continue;
            }
            EXPECT_FALSE(says_nothing(node.name))
                << where << ": a " << node.role << " named \"" << node.name << "\"";
            const bool by_arrows = node.role == "menu item" || node.role == "list item" ||
                                   node.role == "radio button" || node.role == "page tab";
            // The caption buttons are no tab stops, as on every desktop: the
            // window's own keys (Alt+F4, Super+Up) do what they do.
            static constexpr std::string_view CAPTION[] = {"Minimize", "Maximize", "Restore",
                                                           "Close"};
            const bool caption = node.role == "push button" && node.depth == 2 &&
                                 std::ranges::find(CAPTION, node.name) != std::end(CAPTION);
            EXPECT_TRUE(by_arrows || caption || node.has("focusable"))
                << where << ": " << node.role << " \"" << node.name << "\" takes no focus";
        }
    }
    static std::string dump(const std::vector<Node>& nodes) {
        std::string out;
        for (const Node& n : nodes) {
            out += fmt::format("{}{}\t{}\t{}\t{}\n", std::string(2 * n.depth, ' '), n.role, n.name,
                               n.states, n.value);
        }
        return out;
    }
    static const Node* find(const std::vector<Node>& nodes, std::string_view role,
                            std::string_view name) {
        for (const Node& node : nodes) {
            if (node.role == role && node.name == name) {
                return &node;
            }
        }
        return nullptr;
    }
};

// The main window with a file open, then its export sheet over it, then
// the settings window beside it.
TEST_F(AtSpiWindow, TheMainWindowASheetAndSettingsAreNamedFocusableAndModal) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone});
    ASSERT_TRUE(opened(1));
    fw::testing::run_for(500ms);
    const std::vector<Node> main = tree();
    ASSERT_GT(main.size(), 20u);
    expect_named_and_focusable(main, "main window");
    struct Expected {
        std::string_view role, name, state;
    };
    const Expected expected[] = {
        {"panel", "Single file / Multitrack", "focusable"},  // segmented: a radio group
        {"panel", "Simple / Advanced", "focusable"},
        {"page tab list", "Left panel", "focusable"},
        {"page tab list", "Right panel", "focusable"},
        {"push button", "Minimize", "pressable"},  // the window's caption buttons
        {"push button", "Maximize", "pressable"},
        {"push button", "Close", "pressable"},
        {"panel", "tone", "focusable"},  // the sound area
        {"progress bar", "Level", "showing"},
        {"push button", "Play", "focusable"},
    };
    for (const Expected& e : expected) {
        const Node* node = find(main, e.role, e.name);
        if (node == nullptr) {
            ADD_FAILURE() << "no " << e.role << " \"" << e.name << "\" in\n" << dump(main);
            continue;
        }
        EXPECT_TRUE(node->has(e.state)) << e.role << " " << e.name << ": " << node->states;
    }
    EXPECT_EQ(find(main, "image", ""), nullptr) << "an unnamed picture";
    EXPECT_EQ(find(main, "panel", ""), nullptr) << dump(main);

    // The application menu, opened by F10, and its submenu: popup menus
    // named by what opened them.
    window->press(Qt::Key_F10);
    ASSERT_TRUE(run_until([&] { return window->shows({"menu"}); }));
    window->press(Qt::Key_Return);
    ASSERT_TRUE(run_until([&] { return window->shows({"submenu"}); }));
    fw::testing::run_for(200ms);
    const std::vector<Node> menus = tree();
    std::vector<std::string> named;
    for (const Node& node : menus) {
        if (node.role == "popup menu") {
            EXPECT_FALSE(node.name.empty()) << dump(menus);
            named.push_back(node.name);
        }
    }
    EXPECT_EQ(named.size(), 2u) << dump(menus);
    window->press(Qt::Key_Escape);
    window->press(Qt::Key_Escape);
    ASSERT_TRUE(run_until([&] { return !window->shows({"menu"}); }));

    // The export sheet: a dialog named by its title, nothing behind it.
    window->press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(run_until([&] { return window->shows({"export-sheet"}); }));
    fw::testing::run_for(300ms);
    const std::vector<Node> sheet = tree();
    expect_named_and_focusable(sheet, "export sheet");
    bool dialog = false;
    for (const Node& node : sheet) {
        dialog = dialog || (node.role == "dialog" && !node.name.empty());
    }
    EXPECT_TRUE(dialog) << dump(sheet);
    EXPECT_EQ(find(sheet, "push button", "Home"), nullptr) << dump(sheet);
    EXPECT_EQ(find(sheet, "panel", "tone"), nullptr);
    window->press(Qt::Key_Escape);
    ASSERT_TRUE(run_until([&] { return !window->shows({"export-sheet"}); }));

    // The settings window beside it: its dropdowns named by their labels.
    open_settings_page(qt->app, "General");
    ASSERT_TRUE(run_until([&] {
        const auto* settings = qt->app.try_global<settings::SettingsWindow>();
        return settings != nullptr && qt->platform.window(settings->window.id()) != nullptr &&
               qt->platform.window(settings->window.id())->frames_presented() > 0;
    }));
    fw::testing::run_for(500ms);
    const std::vector<Node> both = tree();
    expect_named_and_focusable(both, "settings");
    EXPECT_NE(find(both, "page tab list", "Settings"), nullptr) << dump(both);
    EXPECT_NE(find(both, "push button", "Language"), nullptr) << dump(both);
    EXPECT_NE(find(both, "panel", "Simple / Advanced"), nullptr) << dump(both);
}

// A screen reader sets the generate sheet's frequency through Value and the
// export sheet's title through EditableText, and hears of each change and
// of a page tab chosen meanwhile; the effect and marker rows it then meets.
TEST_F(AtSpiWindow, AScreenReaderSetsASliderAndATitleAndHearsTheChanges) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone});
    ASSERT_TRUE(opened(1));
    dispatch(sound::Generate{});
    ASSERT_TRUE(run_until([&] { return window->shows({"generate-sheet"}); }));
    fw::testing::run_for(300ms);
    // A quarter of 20–20000 Hz, then one step of 1 Hz up.
    std::string out = run_script(DRIVE_ATSPI, {"Frequency", "-", ""});
    EXPECT_NE(out.find("\nincrease\tTrue\n"), std::string::npos) << out;
    EXPECT_NE(out.find("event\tobject:property-change:accessible-value\tslider\tFrequency"),
              std::string::npos)
        << out;
    const std::vector<Node> after = parse(out.substr(out.find("\nafter\n")));
    const Node* frequency = find(after, "slider", "Frequency");
    ASSERT_NE(frequency, nullptr) << out;
    EXPECT_EQ(frequency->value, "5016/20..20000");
    // Escape closes the sheet, once the last set has settled.
    for (int i = 0; i < 3 && window->shows({"generate-sheet"}); ++i) {
        window->press(Qt::Key_Escape);
        run_until([&] { return !window->shows({"generate-sheet"}); }, 1000ms);
    }
    ASSERT_FALSE(window->shows({"generate-sheet"}));

    window->press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(run_until([&] { return window->shows({"export-sheet"}); }));
    fw::testing::run_for(300ms);
    out = run_script(DRIVE_ATSPI, {"-", "Title", "take two"});
    EXPECT_NE(out.find("\ntext\ttake two\n"), std::string::npos) << out;
    EXPECT_NE(out.find("event\tobject:text-changed"), std::string::npos) << out;
    window->press(Qt::Key_Escape);
    ASSERT_TRUE(run_until([&] { return !window->shows({"export-sheet"}); }));

    // The left panel's Effects tab chosen while it listens.
    bool chosen = false;
    out = run_script(DRIVE_ATSPI, {"-", "-", ""}, [&](const std::string& so_far) {
        if (!chosen && so_far.find("\nacted") != std::string::npos) {
            chosen = true;
            update_editor([](Editor& e, EditorContext& cx) {
                e.panels.left_tab = sound_app::editor::LeftTab::Effects;
                cx.notify();
            });
        }
    });
    EXPECT_TRUE(chosen) << out;
    update_editor([](Editor& e, EditorContext& cx) {
        e.panels.right_tab = sound_app::editor::RightTab::Markers;
        cx.notify();
    });
    dispatch(sound::AddMarker{});
    fw::testing::run_for(300ms);
    // The effect rows of the left panel and the marker rows, each a node.
    const std::vector<Node> rows = tree();
    expect_named_and_focusable(rows, "effects and markers");
    for (const char* row : {"Louder or quieter", "Marker 1"}) {
        const Node* node = find(rows, "list item", row);
        ASSERT_NE(node, nullptr) << row << "\n" << dump(rows);
        EXPECT_TRUE(node->has("focusable")) << row;
    }
    EXPECT_NE(out.find("event\tobject:state-changed:selected\tpage tab\tEffects\t1"),
              std::string::npos)
        << out;
}

// Where the desktop says a button lies is where the X server shows it: the
// window's place on the screen and the button's bounds, both in the
// screen's pixels, at scale 1 and (in a second run) at scale 2.
TEST_F(AtSpiWindow, ExtentsAreWhereTheXServerShowsTheControl) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "1");
    start({tone});
    ASSERT_TRUE(opened(1));
    // Away from the screen's corner, so that the window's origin counts.
    window->get()->setPosition(60, 40);
    fw::testing::run_for(300ms);
    const std::optional<fw::Bounds> button = window->find({"export"});
    ASSERT_TRUE(button.has_value());
    // X's own view of the window: its origin in the screen's pixels.
    const auto geometry = run_tool("/usr/bin/xdotool", {"getwindowgeometry", "--shell",
                                                        std::to_string(window->get()->winId())});
    ASSERT_EQ(geometry.exit_code, 0) << geometry.err;
    EXPECT_NE(geometry.out.find("X="), std::string::npos) << geometry.out;
    int x = 0;
    int y = 0;
    for (const QString& line : QString::fromStdString(geometry.out).split('\n')) {
        if (line.startsWith("X=")) {
            x = line.mid(2).toInt();
        } else if (line.startsWith("Y=")) {
            y = line.mid(2).toInt();
        }
    }
    const std::string out = run_script(EXTENTS_ATSPI, {"push button", "Export"});
    const QStringList cells = QString::fromStdString(out).trimmed().split('\t');
    ASSERT_EQ(cells.size(), 4) << out;
    const double scale = window->get()->devicePixelRatio();
    EXPECT_NEAR(cells[0].toInt(), x + button->left() * scale, 2) << out;
    EXPECT_NEAR(cells[1].toInt(), y + button->top() * scale, 2) << out;
    EXPECT_NEAR(cells[2].toInt(), button->width() * scale, 2) << out;
    EXPECT_NEAR(cells[3].toInt(), button->height() * scale, 2) << out;
}

// The start screen, first under the welcome sheet (a dialog, alone in the
// tree), then once welcomed.
TEST_F(AtSpiWindow, TheStartScreenAndItsWelcomeAreNamedAndFocusable) {
    start({});
    fw::testing::run_for(500ms);
    ASSERT_TRUE(window->shows({"welcome"}));
    const std::vector<Node> welcome = tree();
    expect_named_and_focusable(welcome, "welcome");
    bool dialog = false;
    for (const Node& node : welcome) {
        dialog = dialog || (node.role == "dialog" && !node.name.empty());
    }
    EXPECT_TRUE(dialog) << dump(welcome);
    EXPECT_NE(find(welcome, "push button", "Language"), nullptr) << dump(welcome);
    EXPECT_EQ(find(welcome, "push button", "Home"), nullptr) << dump(welcome);

    ::settings::change_app(qt->app, [](Preferences& p) { p.shell.welcomed = true; });
    ASSERT_TRUE(run_until([&] { return !window->shows({"welcome"}); }));
    fw::testing::run_for(300ms);
    const std::vector<Node> start_screen = tree();
    ASSERT_GT(start_screen.size(), 10u);
    expect_named_and_focusable(start_screen, "start screen");
    EXPECT_EQ(find(start_screen, "panel", ""), nullptr) << dump(start_screen);
}

}  // namespace
}  // namespace shell::window
