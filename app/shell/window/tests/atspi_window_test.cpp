// The program's windows as a screen reader meets them: the main window as
// `vantro` builds it, on an X server and a session bus of the test's own
// (whose accessibility bus Qt's bridge joins), read and driven by pyatspi in
// another process over AT-SPI.

#include <fmt/format.h>
#include <QCoreApplication>
#include <QProcess>

#include <map>

#include "app/actions/actions.hpp"
#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/app_hooks.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "framework/view/window_frame.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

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
    // A one-second tone, opened as the program opens a file it is given.
    bool open_tone() {
        const fs::path tone = work.path() / "tone.wav";
        make_tone(tone, "1");
        start({tone});
        return opened(1);
    }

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

// What the keyboard reaches of the window, from the frame the window last
// drew: the node that holds the focus, and every focus stop of a part.
class FocusAudit {
public:
    explicit FocusAudit(fw::testing::RealWindow& window) : window_(window) {}

    std::vector<fw::AccessNode> nodes() const {
        const fw::WindowFrame* frame = fw::find_frame(*window_.get()->app_window());
        return frame == nullptr ? std::vector<fw::AccessNode>{} : frame->access_tree();
    }
    // The focused node's path and name; an empty path when nothing has it.
    // An element that holds the focus unseen by the access tree is named
    // UNSEEN, as a screen reader would have it: nothing.
    static constexpr std::string_view UNSEEN = "(not in the access tree)";
    std::pair<std::string, std::string> focused() const {
        std::pair<std::string, std::string> found;
        visit(nodes(), {}, [&](const fw::AccessNode& node, const fw::AccessNode*) {
            if (node.focused) {
                found = {fw::path_text(node.path), node.a11y.name};
            }
        });
        const fw::WindowFrame* frame = fw::find_frame(*window_.get()->app_window());
        if (!found.first.empty() || frame == nullptr || !frame->focused()) {
            return found;
        }
        const auto records = frame->records();
        for (std::uint32_t i = 0; i < records.size(); ++i) {
            if (records[i].focus == frame->focused()->id()) {
                return {fw::path_text(frame->path_of(i)), std::string(UNSEEN)};
            }
        }
        return found;
    }
    // The focus stops whose path passes through `scope`, by path: what Tab
    // must reach. A radio, page tab, list item or menu item inside a group
    // that takes the focus is reached by arrows from the group instead.
    std::map<std::string, std::string> stops(const fw::ElementId& scope) const {
        std::map<std::string, std::string> out;
        visit(nodes(), {}, [&](const fw::AccessNode& node, const fw::AccessNode* group) {
            const bool by_arrows = group != nullptr && arrow_role(node);
            // A sheet's card holds the focus only until Tab moves it in.
            const bool card = node.a11y.role == fw::Role::Dialog;
            if (node.focusable && !by_arrows && !card && within(node.path, scope)) {
                out.emplace(fw::path_text(node.path), node.a11y.name);
            }
        });
        return out;
    }
    static bool within(const fw::ElementPath& path, const fw::ElementId& scope) {
        return std::ranges::find(path, scope) != path.end();
    }
    bool focus_within(const fw::ElementId& scope) const {
        bool inside = false;
        visit(nodes(), {}, [&](const fw::AccessNode& node, const fw::AccessNode*) {
            inside = inside || (node.focused && within(node.path, scope));
        });
        return inside;
    }

private:
    static bool arrow_role(const fw::AccessNode& node) {
        using enum fw::Role;
        return node.a11y.role == Radio || node.a11y.role == Tab || node.a11y.role == ListItem ||
               node.a11y.role == MenuItem;
    }
    // Each node with the nearest focusable ancestor that groups it.
    template <class Visit>
    static void visit(const std::vector<fw::AccessNode>& nodes, const fw::AccessNode* group,
                      const Visit& on_node) {
        for (const fw::AccessNode& node : nodes) {
            on_node(node, group);
            visit(node.children, node.focusable ? &node : group, on_node);
        }
    }

    fw::testing::RealWindow& window_;
};

// How a surface stays: a sheet is modal (Escape closes it and the focus goes
// back), a part of the window stays among the others.
enum class Kind : std::uint8_t { Sheet, Part };

class AtSpiAudit;

// One thing a user opens, as a user opens it, and what it must show.
struct Surface {
    std::string_view label;
    // Where the focus is taken first (the control the surface opens from);
    // null: where it is, the sound area for the first.
    void (*prepare)(AtSpiAudit&) = nullptr;
    void (*open)(AtSpiAudit&) = nullptr;
    fw::ElementId shown;
    Kind kind = Kind::Sheet;
    // What Tab must go round in a part of the window; a sheet's is its card.
    std::optional<fw::ElementId> region = std::nullopt;
    // A sheet's Cancel, pressed by `presses_cancel` once Tab reaches it;
    // null for a sheet whose footer has none.
    const char* cancel = "sheet-cancel";
    Qt::Key presses_cancel = Qt::Key_Return;
    // Nodes, by role and name, that the screen reader must meet there.
    std::vector<std::pair<std::string_view, std::string_view>> meets = {};
};

class AtSpiAudit : public AtSpiWindow {
public:
    // The tone open with the keys at its sound area, where each walk starts.
    bool open_tone_at_the_sound_area() {
        if (!open_tone()) {
            return false;
        }
        window->get()->requestActivate();
        return run_until([&] { return focus().focused().first.ends_with("area"); });
    }
    // The window the keys go to and the audit reads: the main window, or
    // another once `keys_to` named it.
    fw::testing::RealWindow& on() { return other ? *other : *window; }
    void keys_to(fw::qt::QtWindow* to) { other.emplace(to); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        on().press(key, modifiers);
        fw::testing::run_for(40ms);
    }
    void act(const fw::Action& action) {
        dispatch(action);
        fw::testing::run_for(100ms);
    }
    // Tab (F6 out of the sound area, whose Tab shows and hides the panels)
    // until the focused node is named `target` or has an id path ending
    // with it; false after `limit` keys.
    bool tab_to(std::string_view target, int limit = 120) {
        const auto there = [&] {
            const auto [path, name] = focus().focused();
            return name == target || path == target || path.ends_with(fmt::format("/{}", target));
        };
        for (int i = 0; i < limit && !there(); ++i) {
            press(in_sound_area() ? Qt::Key_F6 : Qt::Key_Tab);
        }
        return there();
    }
    // The page tab `page` of the tab list named `list`, chosen by arrows.
    bool choose_page(std::string_view list, std::string_view page) {
        if (!tab_to(list)) {
            return false;
        }
        press(Qt::Key_Home);
        for (int i = 0; i < 8 && !page_selected(list, page); ++i) {
            press(Qt::Key_Right);
        }
        fw::testing::run_for(200ms);
        return page_selected(list, page);
    }
    FocusAudit focus() { return FocusAudit(on()); }

    void audit(const Surface& surface);

private:
    std::optional<fw::testing::RealWindow> other;

    bool in_sound_area() {
        return focus().focused().first.ends_with("area") ||
               focus().focused().first.find("/area/") != std::string::npos;
    }
    // Whether the tab list named `list` has its page tab `page` selected.
    bool page_selected(std::string_view list, std::string_view page) {
        bool selected = false;
        const auto look = [&](const auto& self, const std::vector<fw::AccessNode>& nodes,
                              bool inside) -> void {
            for (const fw::AccessNode& node : nodes) {
                selected = selected || (inside && node.a11y.role == fw::Role::Tab &&
                                        node.a11y.name == page && node.a11y.selected == true);
                self(self, node.children,
                     inside || (node.a11y.role == fw::Role::TabList && node.a11y.name == list));
            }
        };
        look(look, focus().nodes(), false);
        return selected;
    }
    void expect_read_by_a_screen_reader(const Surface& surface);
    void expect_tab_goes_round(const Surface& surface, const fw::ElementId& scope);
    void expect_keys_leave_the_sheet(const Surface& surface, const std::string& opened_from);
};

// Roles whose value or state a screen reader reads out: a slider or a
// progress bar its numbers, a text field that it can be typed in.
void expect_values_told(const std::vector<Node>& nodes, std::string_view where) {
    for (const Node& node : nodes) {
        if ((node.role == "slider" || node.role == "progress bar") && node.has("showing")) {
            EXPECT_FALSE(node.value.empty()) << where << ": " << node.role << " " << node.name;
        }
        if (node.role == "text" && node.has("showing") && node.has("focusable")) {
            EXPECT_TRUE(node.has("editable")) << where << ": text " << node.name;
        }
    }
}

void AtSpiAudit::expect_read_by_a_screen_reader(const Surface& surface) {
    const std::vector<Node> nodes = tree();
    ASSERT_FALSE(nodes.empty());
    expect_named_and_focusable(nodes, surface.label);
    expect_values_told(nodes, surface.label);
    for (const auto& [role, name] : surface.meets) {
        EXPECT_NE(find(nodes, role, name), nullptr)
            << surface.label << ": no " << role << " \"" << name << "\" in\n"
            << dump(nodes);
    }
    if (surface.kind == Kind::Sheet) {
        EXPECT_TRUE(std::ranges::any_of(
            nodes, [](const Node& n) { return n.role == "dialog" && !says_nothing(n.name); }))
            << surface.label << ": no named dialog in\n"
            << dump(nodes);
        // What lies behind a sheet is out of the screen reader's way.
        EXPECT_EQ(find(nodes, "push button", "Play"), nullptr) << surface.label;
    }
}

// Tab from where the focus is until it comes round: it reaches every focus
// stop of the surface and (in a sheet) never leaves it; Shift+Tab then goes
// back the way Tab came.
void AtSpiAudit::expect_tab_goes_round(const Surface& surface, const fw::ElementId& scope) {
    const std::map<std::string, std::string> stops = focus().stops(scope);
    EXPECT_FALSE(stops.empty()) << surface.label << ": nothing takes the focus";
    std::vector<std::string> order;
    for (int i = 0; i < 160; ++i) {
        press(in_sound_area() ? Qt::Key_F6 : Qt::Key_Tab);
        const auto [path, name] = focus().focused();
        if (path.empty()) {
            ADD_FAILURE() << surface.label << ": Tab lost the focus after " << order.back();
            return;
        }
        EXPECT_NE(name, FocusAudit::UNSEEN) << surface.label << ": Tab reached " << path;
        if (surface.kind == Kind::Sheet) {
            EXPECT_TRUE(focus().focus_within(scope)) << surface.label << ": Tab left for " << path;
        }
        if (std::ranges::find(order, path) != order.end()) {
            break;
        }
        order.push_back(path);
    }
    for (const auto& [path, name] : stops) {
        EXPECT_NE(std::ranges::find(order, path), order.end())
            << surface.label << ": Tab never reaches \"" << name << "\" (" << path << ")";
    }
    if (surface.kind == Kind::Sheet && order.size() >= 2) {
        const std::string at = focus().focused().first;
        const auto here = std::ranges::find(order, at);
        ASSERT_NE(here, order.end());
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        const std::string& back = here == order.begin() ? order.back() : *(here - 1);
        EXPECT_EQ(focus().focused().first, back) << surface.label << ": Shift+Tab";
    }
}

// Escape closes the sheet and gives the focus back to what opened it; opened
// again, its Cancel reached by Tab is pressed by a key and closes it too.
void AtSpiAudit::expect_keys_leave_the_sheet(const Surface& surface,
                                             const std::string& opened_from) {
    press(Qt::Key_Escape);
    EXPECT_TRUE(run_until([&] { return !on().shows({surface.shown}); }, 2000ms))
        << surface.label << ": Escape left the sheet open";
    fw::testing::run_for(100ms);
    EXPECT_EQ(focus().focused().first, opened_from)
        << surface.label << ": the focus did not come back";
    if (on().shows({surface.shown})) {
        return;
    }
    if (surface.cancel == nullptr) {
        return;
    }
    surface.open(*this);
    ASSERT_TRUE(run_until([&] { return on().shows({surface.shown}); }));
    fw::testing::run_for(200ms);
    ASSERT_TRUE(tab_to(surface.cancel, 40)) << surface.label << ": Tab never reaches Cancel";
    press(surface.presses_cancel);
    EXPECT_TRUE(run_until([&] { return !on().shows({surface.shown}); }, 2000ms))
        << surface.label << ": Cancel pressed by a key left the sheet open";
    fw::testing::run_for(100ms);
    EXPECT_EQ(focus().focused().first, opened_from)
        << surface.label << ": the focus did not come back from Cancel";
}

void AtSpiAudit::audit(const Surface& surface) {
    SCOPED_TRACE(std::string(surface.label));
    if (surface.prepare != nullptr) {
        surface.prepare(*this);
    }
    const std::string opened_from = focus().focused().first;
    surface.open(*this);
    ASSERT_TRUE(run_until([&] { return on().shows({surface.shown}); }))
        << surface.label << " never showed";
    fw::testing::run_for(300ms);
    expect_read_by_a_screen_reader(surface);
    // A sheet's card holds the focus as it opens, unless a field takes it.
    const fw::ElementId scope = surface.kind == Kind::Sheet
                                    ? fw::ElementId("card")
                                    : surface.region.value_or(surface.shown);
    if (surface.kind == Kind::Sheet) {
        EXPECT_TRUE(focus().focus_within(scope)) << surface.label << ": the focus stayed behind";
    }
    expect_tab_goes_round(surface, scope);
    if (surface.kind == Kind::Sheet) {
        expect_keys_leave_the_sheet(surface, opened_from);
    }
}

// The main window with a file open, then its export sheet over it, then
// the settings window beside it.
TEST_F(AtSpiWindow, TheMainWindowASheetAndSettingsAreNamedFocusableAndModal) {
    ASSERT_TRUE(open_tone());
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
    ASSERT_TRUE(open_tone());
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
    ASSERT_TRUE(open_tone());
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

// The sheets that open over a file, each as a user opens it: by its key,
// or by the action its menu item dispatches.
const Surface FILE_SHEETS[] = {
    {.label = "export sheet",
     .open = [](AtSpiAudit& t) { t.press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier); },
     .shown = "export-sheet",
     .meets = {{"text", "Title"}}},
    {.label = "new file sheet",
     .open = [](AtSpiAudit& t) { t.press(Qt::Key_N, Qt::ControlModifier); },
     .shown = "new-file-sheet",
     .presses_cancel = Qt::Key_Space},
    {.label = "new session sheet",
     .open = [](AtSpiAudit& t) { t.press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); },
     .shown = "new-session-sheet"},
    {.label = "generate sheet",
     .open = [](AtSpiAudit& t) { t.act(sound::Generate{}); },
     .shown = "generate-sheet",
     .presses_cancel = Qt::Key_Space,
     .meets = {{"slider", "Frequency"}}},
    // A value moved off its default by the arrows: the slider's Reset shows.
    {.label = "generate sheet with a value changed",
     .open =
         [](AtSpiAudit& t) {
             t.act(sound::Generate{});
             ASSERT_TRUE(t.tab_to("Frequency", 20));
             t.press(Qt::Key_Right);
         },
     .shown = "generate-sheet",
     .meets = {{"push button", "Reset"}}},
    {.label = "convert sheet",
     .open = [](AtSpiAudit& t) { t.act(sound::Convert{}); },
     .shown = "convert-sheet"},
    {.label = "batch sheet",
     .open = [](AtSpiAudit& t) { t.act(sound::Batch{}); },
     .shown = "batch-sheet",
     .presses_cancel = Qt::Key_Space},
    {.label = "info sheet",
     .open = [](AtSpiAudit& t) { t.act(sound::FileInfo{}); },
     .shown = "info-sheet"},
    // Its footer has Reset, Preview and Apply; Escape is its Cancel.
    {.label = "effect sheet",
     .open =
         [](AtSpiAudit& t) {
             t.act(sound::OpenEffect{dsp::EffectKind(dsp::EffectKind::Amplify).number()});
         },
     .shown = "effect-sheet",
     .cancel = nullptr,
     .meets = {{"slider", "Change"}}},
    // A marker's name sheet, from its row: M adds the marker, F2 renames it.
    {.label = "name sheet",
     .prepare =
         [](AtSpiAudit& t) {
             ASSERT_TRUE(t.tab_to("area"));
             t.press(Qt::Key_M);
             ASSERT_TRUE(t.choose_page("Right panel", "Markers"));
             ASSERT_TRUE(t.tab_to("Marker 1"));
         },
     .open = [](AtSpiAudit& t) { t.press(Qt::Key_F2); },
     .shown = "name-sheet",
     .presses_cancel = Qt::Key_Space},
};

// A part the window shows as it opens.
constexpr auto SHOWN = [](AtSpiAudit&) {};

// A page of a side panel, chosen by arrows in the panel's tab list.
#define PANEL_PAGE(panel, page) [](AtSpiAudit& t) { ASSERT_TRUE(t.choose_page(panel, page)); }

// The window's bars, the side panels' pages, the help column opened by its
// button in the title bar, and the AI Connect chip that shows there once it
// is on.
const Surface FILE_PARTS[] = {
    {.label = "title bar", .open = SHOWN, .shown = "title-bar", .kind = Kind::Part},
    {.label = "tool bar", .open = SHOWN, .shown = "toolbar", .kind = Kind::Part},
    {.label = "transport", .open = SHOWN, .shown = "transport", .kind = Kind::Part},
    {.label = "files page",
     .open = PANEL_PAGE("Left panel", "Files"),
     .shown = "files-page",
     .kind = Kind::Part,
     .region = "left-panel"},
    {.label = "effects list",
     .open = PANEL_PAGE("Left panel", "Effects"),
     .shown = "fx-page",
     .kind = Kind::Part,
     .region = "left-panel",
     .meets = {{"list item", "Louder or quieter"}}},
    {.label = "favourites page",
     .open = PANEL_PAGE("Left panel", "Favourites"),
     .shown = "favourites-page",
     .kind = Kind::Part,
     .region = "left-panel"},
    {.label = "fixes page",
     .open = PANEL_PAGE("Right panel", "Fixes"),
     .shown = "loudness-status",
     .kind = Kind::Part,
     .region = "right-panel"},
    {.label = "rack page",
     .open = PANEL_PAGE("Right panel", "Effects"),
     .shown = "effects-page",
     .kind = Kind::Part,
     .region = "right-panel"},
    // With an effect in the rack, put there from its sheet's Add to rack.
    {.label = "rack page with an effect",
     .prepare =
         [](AtSpiAudit& t) {
             t.act(sound::OpenEffect{dsp::EffectKind(dsp::EffectKind::Amplify).number()});
             ASSERT_TRUE(t.tab_to("effect-rack", 30));
             t.press(Qt::Key_Return);
         },
     .open = PANEL_PAGE("Right panel", "Effects"),
     .shown = fw::ElementId("rack", 0),
     .kind = Kind::Part,
     .region = "right-panel"},
    {.label = "markers page",
     .prepare =
         [](AtSpiAudit& t) {
             ASSERT_TRUE(t.tab_to("area"));
             t.press(Qt::Key_M);
         },
     .open = PANEL_PAGE("Right panel", "Markers"),
     .shown = "markers-page",
     .kind = Kind::Part,
     .region = "right-panel",
     .meets = {{"list item", "Marker 1"}}},
    // Advanced mode, chosen by arrows in the title bar's switch, shows it.
    {.label = "analysis page",
     .prepare =
         [](AtSpiAudit& t) {
             ASSERT_TRUE(t.tab_to("Simple / Advanced"));
             t.press(Qt::Key_Right);
         },
     .open = PANEL_PAGE("Right panel", "Analysis"),
     .shown = "analysis-page",
     .kind = Kind::Part,
     .region = "right-panel"},
    // What advanced mode adds to the bars.
    {.label = "tool bar in advanced mode", .open = SHOWN, .shown = "toolbar", .kind = Kind::Part},
    {.label = "transport in advanced mode",
     .open = SHOWN,
     .shown = "transport",
     .kind = Kind::Part},
    {.label = "learn panel",
     .open =
         [](AtSpiAudit& t) {
             ASSERT_TRUE(t.tab_to("help"));
             t.press(Qt::Key_Return);
         },
     .shown = "help-column",
     .kind = Kind::Part},
    {.label = "AI Connect chip",
     .open = [](AtSpiAudit& t) { t.act(shell::ToggleAiConnect{}); },
     .shown = "ai-connect-chip",
     .kind = Kind::Part},
};

#undef PANEL_PAGE

// Each sheet over a file: read by a screen reader, gone round by Tab, left
// by Escape and by Cancel, the focus given back.
TEST_F(AtSpiAudit, EverySheetOverAFileIsNamedReachedAndLeftByKeys) {
    ASSERT_TRUE(open_tone_at_the_sound_area());
    for (const Surface& sheet : FILE_SHEETS) {
        audit(sheet);
    }
}

// Each page of the side panels and the help column: read by a screen
// reader and gone round by Tab.
TEST_F(AtSpiAudit, EveryPanelOverAFileIsNamedAndReachedByKeys) {
    ASSERT_TRUE(open_tone_at_the_sound_area());
    for (const Surface& part : FILE_PARTS) {
        audit(part);
    }
}

// The application menu's menus, each opened from F10 by arrows and Enter:
// every row named, both popups named, Escape twice gives the focus back to
// the sound area.
TEST_F(AtSpiAudit, EveryMenuIsNamedAndLeftByEscape) {
    ASSERT_TRUE(open_tone_at_the_sound_area());
    const std::string area = focus().focused().first;
    std::vector<std::string> submenus;
    for (int row = 0; row < 12; ++row) {
        press(Qt::Key_F10);
        ASSERT_TRUE(run_until([&] { return window->shows({"menu"}); }));
        for (int down = 0; down < row; ++down) {
            press(Qt::Key_Down);
        }
        press(Qt::Key_Return);
        if (!run_until([&] { return window->shows({"submenu"}); }, 1000ms)) {
            break;  // past the menus, a row that opens none
        }
        fw::testing::run_for(150ms);
        const std::vector<Node> nodes = tree();
        const std::string where = fmt::format("menu row {}", row);
        expect_named_and_focusable(nodes, where);
        std::vector<std::string> popups;
        for (const Node& node : nodes) {
            if (node.role == "popup menu") {
                EXPECT_FALSE(says_nothing(node.name)) << where << "\n" << dump(nodes);
                popups.push_back(node.name);
            }
        }
        ASSERT_EQ(popups.size(), 2u) << where << "\n" << dump(nodes);
        if (std::ranges::find(submenus, popups.back()) != submenus.end()) {
            break;  // the arrows came round
        }
        submenus.push_back(popups.back());
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        ASSERT_TRUE(run_until([&] { return !window->shows({"menu"}); })) << where;
        EXPECT_EQ(focus().focused().first, area) << where << ": the focus did not come back";
    }
    // File, Edit, Effects, Playback, View, Help at least.
    EXPECT_GE(submenus.size(), 6u) << fmt::format("{}", fmt::join(submenus, ", "));
}

// In German the screen reader hears the sheet's names in German: the same
// audit, and none of its English names left.
TEST_F(AtSpiAudit, TheExportSheetSpeaksGermanOnceTheLanguageIsGerman) {
    ASSERT_TRUE(open_tone());
    ::settings::change_app(qt->app, [](Preferences& p) {
        p.shell.language = static_cast<std::uint8_t>(i18n::Language::German);
    });
    ASSERT_TRUE(run_until([] { return i18n::language::current() == i18n::Language::German; }));
    window->get()->requestActivate();
    ASSERT_TRUE(run_until([&] { return focus().focused().first.ends_with("area"); }));
    const Surface german{
        .label = "export sheet in German",
        .open = [](AtSpiAudit& t) { t.press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier); },
        .shown = "export-sheet",
        .meets = {{"text", "Titel"}, {"push button", "Abbrechen"}, {"dialog", "Exportieren"}}};
    audit(german);
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(run_until([&] { return window->shows({"export-sheet"}); }));
    fw::testing::run_for(300ms);
    const std::vector<Node> nodes = tree();
    for (const char* english : {"Title", "Cancel", "Export", "Artist"}) {
        EXPECT_TRUE(std::ranges::none_of(nodes, [&](const Node& n) { return n.name == english; }))
            << "\"" << english << "\" in German:\n"
            << dump(nodes);
    }
}

// A multitrack session (the demo): the mixer page and the clip's speed and
// pitch sheet, opened from the tool strip with a clip selected.
TEST_F(AtSpiAudit, TheSessionsMixerAndClipSheetAreNamedAndReachedByKeys) {
    start({});
    ::settings::change_app(qt->app, [](Preferences& p) { p.shell.welcomed = true; });
    ASSERT_TRUE(run_until([&] { return !window->shows({"welcome"}); }));
    dispatch(sound::OpenDemo{});
    ASSERT_TRUE(opened(1));
    ASSERT_NE(editor().active_document()->history.session(), nullptr);
    update_editor([](Editor& e, EditorContext& cx) {
        auto& document = *e.active_document();
        const auto& track = *(*document.history.session()->tracks)[0];
        auto selection = document.selection;
        selection.clips = {(*track.clips)[0]->id};
        e.select(cx, std::move(selection));
    });
    window->get()->requestActivate();
    fw::testing::run_for(500ms);
    const Surface session[] = {
        {.label = "mixer page",
         .prepare =
             [](AtSpiAudit& t) {
                 ASSERT_TRUE(t.tab_to("Simple / Advanced"));
                 t.press(Qt::Key_Right);
             },
         .open = [](AtSpiAudit& t) { ASSERT_TRUE(t.choose_page("Right panel", "Mixer")); },
         .shown = "mixer-page",
         .kind = Kind::Part,
         .region = "right-panel"},
        {.label = "clip time sheet",
         .prepare = [](AtSpiAudit& t) { ASSERT_TRUE(t.tab_to("Speed and pitch")); },
         .open = [](AtSpiAudit& t) { t.press(Qt::Key_Return); },
         .shown = "clip-time-sheet"},
    };
    for (const Surface& surface : session) {
        audit(surface);
    }
}

// Each page of the settings window, chosen by Tab and Enter in its list of
// pages: read by a screen reader and gone round by Tab.
TEST_F(AtSpiAudit, EverySettingsPageIsNamedAndReachedByKeys) {
    ASSERT_TRUE(open_tone());
    open_settings_page(qt->app, "General");
    const auto settings_window = [&]() -> fw::qt::QtWindow* {
        const auto* settings = qt->app.try_global<settings::SettingsWindow>();
        return settings == nullptr ? nullptr : qt->platform.window(settings->window.id());
    };
    ASSERT_TRUE(run_until(
        [&] { return settings_window() != nullptr && settings_window()->frames_presented() > 0; }));
    keys_to(settings_window());
    on().get()->requestActivate();
    fw::testing::run_for(300ms);
    // The pages' ids, from the list as the window draws it.
    std::vector<std::string> pages;
    const auto collect = [&](const auto& self, const std::vector<fw::AccessNode>& nodes) -> void {
        for (const fw::AccessNode& node : nodes) {
            if (node.a11y.role == fw::Role::Tab && !node.path.empty() &&
                node.path.back().text().starts_with("settings-")) {
                pages.push_back(node.path.back().text());
            }
            self(self, node.children);
        }
    };
    collect(collect, focus().nodes());
    ASSERT_GE(pages.size(), 4u);
    for (const std::string& page : pages) {
        ASSERT_TRUE(tab_to(page, 60)) << page;
        press(Qt::Key_Return);
        fw::testing::run_for(300ms);
        audit(Surface{.label = page,
                      .open = [](AtSpiAudit&) {},
                      .shown = "settings-page",
                      .kind = Kind::Part,
                      .region = "settings-main"});
    }
}

}  // namespace
}  // namespace shell::window
