// The pack's components as a screen reader meets them: a real window on a
// display (Xvfb) of a session bus with the accessibility bus (both started
// by the test command), read by pyatspi in another process through AT-SPI.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QProcess>
#include <chrono>
#include <string>
#include <vector>

#include "framework/pack/controls.hpp"
#include "framework/pack/menu.hpp"
#include "framework/pack/root.hpp"
#include "framework/pack/text_input.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::pack {
namespace {

using namespace std::chrono_literals;

// Runs the Qt event loop between polls, because the window under test lives in this thread and a
// blocking wait would hold up its frames and input. Returns false on timeout, so that the caller
// can add its own message. done may have side effects; callers gather output in it.
template <class F>
bool run_until(F done, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Checked after done() has said no, so a condition met during the last round of events
        // still counts even if the limit has passed.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The view of the first test, with fixed values: a name, value or state changed here has to change
// in that test's expected table too.
struct Form {
    Entity<TextInputState> file_name;

    Div render(Window&, Context<Form>&) {
        auto noop = [](const ClickEvent&, Window&, App&) {};
        return div()
            .size_full()
            .flex_col()
            .gap(8)
            .p(8)
            .child(div()
                       .flex()
                       .role(Role::Toolbar)
                       .a11y_name("Tools")
                       .child(button("copy").icon(IconName::Copy).a11y_name("Copy").on_click(noop))
                       .child(button("export").label("Export").on_click(noop))
                       .child(button("pin")
                                  .icon(IconName::Check)
                                  .a11y_name("Pinned")
                                  .selected(true)
                                  .on_click(noop))
                       .child(button("wrap")
                                  .icon(IconName::Menu)
                                  .a11y_name("Wrap")
                                  .selected(false)
                                  .on_click(noop)))
            .child(
                div()
                    .flex()
                    .role(Role::TabList)
                    .child(div().id("wave").role(Role::Tab).a11y_selected(true).child(text("Wave")))
                    .child(div()
                               .id("spectrum")
                               .role(Role::Tab)
                               .a11y_selected(false)
                               .child(text("Spectrum"))))
            .child(text_input("file-name", file_name).a11y_name("File name"))
            .child(Checkbox{.id = "normalize",
                            .label = "Normalize",
                            .checked = true,
                            .disabled = false,
                            .on_change = {}})
            .child(Switch{.id = "loop",
                          .label = {},
                          .on = false,
                          .disabled = false,
                          .on_change = {},
                          .a11y_name = "Loop"})
            .child(Dropdown{.id = "format",
                            .label = "WAV",
                            .items =
                                [](Window&, App&) {
                                    return std::vector<MenuItem>{
                                        MenuItem::for_callback("FLAC", [](Window&, App&) {})};
                                },
                            .width = 120.0f,
                            .a11y_name = "Format"})
            .child(div()
                       .role(Role::List)
                       .a11y_name("Files")
                       .child(list_row("a").child(text("a.wav")))
                       .child(list_row("b").a11y_selected(true).child(text("b.wav"))))
            .child(
                div().id("gain").h(18).role(Role::Slider).a11y_name("Gain").a11y_value(0.5, 0, 1))
            .child(div()
                       .id("progress")
                       .h(8)
                       .role(Role::ProgressBar)
                       .a11y_name("Exporting")
                       .a11y_value(40, 0, 100))
            .child(div().role(Role::Alert).a11y_name("Saved").child(text("Saved")))
            .child(
                div()
                    .role(Role::Dialog)
                    .a11y_name("Settings")
                    .child(text("Ready"))
                    .child(div()
                               .id("menu")
                               .role(Role::Menu)
                               .child(div().id("undo").role(Role::MenuItem).child(text("Undo")))));
    }
};

// One row printed by the reader process. The cells 2, push button, Copy, focusable and an empty
// one become depth 2, role "push button", name "Copy", states "focusable" and value "".
struct Line {
    int depth = 0;
    std::string role, name, states, value;
};

// Keeps the rows of five cells and drops the rest, such as the marker "ready" or the three-cell
// row focus, text, File name. Those are looked up in the raw output instead, so the tree and the
// events can share one stream.
std::vector<Line> parse(const QString& out) {
    std::vector<Line> lines;
    for (const QString& row : out.split('\n', Qt::SkipEmptyParts)) {
        // Empty cells are kept here, unlike empty rows above: the popup menu has an empty name,
        // and skipping it would leave too few cells.
        QStringList cells = row.split('\t');
        if (cells.size() != 5) {
            continue;
        }
        // toInt gives 0 for a cell that is no number. An event row such as event,
        // object:state-changed:checked, radio button, Stereo, 1 also has five cells and gets in
        // with depth 0, but its role is then the event's name, so a search by widget role passes
        // it over.
        lines.push_back({cells[0].toInt(), cells[1].toStdString(), cells[2].toStdString(),
                         cells[3].toStdString(), cells[4].toStdString()});
    }
    return lines;
}

// Gives the first row with exactly this role and name, in the order printed, or null. The pointer
// goes into lines, so it holds while that vector lives unchanged.
const Line* find_line(const std::vector<Line>& lines, std::string_view role,
                      std::string_view name) {
    for (const Line& line : lines) {
        if (line.role == role && line.name == name) {
            return &line;
        }
    }
    return nullptr;
}

// Works in two phases over one child process: the reader prints the tree and then "ready"; after
// that the test presses the text input while the reader listens for focus events. The output is
// judged once the process has ended.
TEST(AtSpi, TheDesktopSeesTheWindowsElementsWithRolesNamesValuesAndStates) {
    qt::QtApp qt;
    // Passed on by pointer; static storage keeps it alive past qt, which is destroyed at the end
    // of the test.
    static PackAssets assets;
    qt::use_qt_window_services(qt.platform, &assets);
    auto opened =
        pack::open_window(qt.app, {.title = "Form", .size = {520, 640}}, [](Window&, App& a) {
            Entity<TextInputState> input = TextInputState::create(a);
            return a.new_entity<Form>([&](Context<Form>&) { return Form{input}; });
        });
    ASSERT_TRUE(opened.has_value());
    qt::QtWindow* window = qt.platform.window(opened->id());
    ASSERT_NE(window, nullptr);
    // The tree that the reader walks and the records that the press below looks through both
    // belong to a drawn frame.
    ASSERT_TRUE(run_until([&] { return window->frames_presented() > 0; }, 5s));

    QProcess reader;
    // Debian's interpreter: python3-pyatspi installs for it, not for
    // another python3 that may come first on the path. After the tree it
    // listens for focus events for 3 s.
    reader.start("/usr/bin/python3",
                 {FW_READ_ATSPI, QCoreApplication::applicationName(), "--focus-events", "3"});
    QString out;
    ASSERT_TRUE(run_until(
        [&] {
            // Output arrives in pieces, so it is gathered over the polls and the marker is sought
            // in the whole; one cut in two by a read would be missed in the single pieces.
            out += QString::fromUtf8(reader.readAllStandardOutput());
            return out.contains("\nready") || reader.state() == QProcess::NotRunning;
        },
        30s))
        << "the AT-SPI reader did not read the tree in 30 s";
    // A press on the text input gives it the focus, which the reader hears of.
    const WindowFrame* frame = find_frame(*window->app_window());
    ASSERT_NE(frame, nullptr);
    for (const ElementRecord& record : frame->records()) {
        if (record.id != nullptr && *record.id == ElementId("file-name")) {
            QPointF at(record.bounds.left() + 10, record.bounds.top() + 10);
            // sendEvent delivers at once and leaves ownership with the caller, so the events can
            // live on the stack. The press names the left button as held; the release below has
            // none held, since Qt leaves the released button out of that set.
            QMouseEvent down(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &up);
        }
    }
    ASSERT_TRUE(run_until([&] { return reader.state() == QProcess::NotRunning; }, 30s))
        << "the AT-SPI reader did not finish in 30 s";
    // The wait above reads nothing, so what the reader printed since the last poll is still to be
    // fetched, the focus row among it.
    out += QString::fromUtf8(reader.readAllStandardOutput());
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    std::vector<Line> lines = parse(out);
    ASSERT_GE(lines.size(), 3u) << out.toStdString();
    // The application holds the window, which holds the elements.
    EXPECT_EQ(lines[0].depth, 0);
    EXPECT_EQ(lines[0].role, "application");
    EXPECT_EQ(lines[1].name, "Form");
    EXPECT_EQ(lines[1].depth, 1);

    // What a row must have. states is sought as one run of text, so "pressable,selected" needs the
    // two next to each other in the list, and "" matches any list. value is compared whole:
    // a11y_value(40, 0, 100) reads "40/0..100", and "" demands that there is no value.
    struct Expected {
        std::string_view role;
        std::string_view name;
        std::string_view states;  // a part of the sorted list
        std::string_view value;
    };
    const Expected expected[] = {
        {"tool bar", "Tools", "", ""},
        {"push button", "Copy", "focusable", ""},             // icon-only, named
        {"push button", "Export", "focusable", ""},           // named by its label
        {"push button", "Pinned", "pressable,selected", ""},  // a toggle switched on
        {"page tab", "Wave", "selected", ""},
        {"page tab", "Spectrum", "", ""},
        {"text", "File name", "editable,focusable", ""},
        {"check box", "Normalize", "checked", ""},
        {"check box", "Loop", "focusable", ""},
        {"push button", "Format", "", ""},
        {"list", "Files", "", ""},
        {"list item", "a.wav", "", ""},
        {"list item", "b.wav", "selected", ""},
        {"slider", "Gain", "", "0.5/0..1"},
        {"progress bar", "Exporting", "", "40/0..100"},
        {"alert", "Saved", "", ""},
        {"dialog", "Settings", "", ""},
        {"label", "Ready", "", ""},
        {"popup menu", "", "", ""},
        {"menu item", "Undo", "", ""},
    };
    for (const Expected& e : expected) {
        const Line* line = find_line(lines, e.role, e.name);
        // A missing element is reported and the loop goes on, so one run lists all that are
        // absent, and the null pointer is not used below.
        if (line == nullptr) {
            ADD_FAILURE() << "no " << e.role << " \"" << e.name << "\" in\n" << out.toStdString();
            continue;
        }
        // The application is at 0 and the window at 1, so an element lies at 2 or deeper.
        EXPECT_GE(line->depth, 2) << e.name;
        EXPECT_NE(line->states.find(e.states), std::string::npos)
            << e.role << " " << e.name << ": " << line->states;
        EXPECT_EQ(line->value, e.value) << e.role << " " << e.name;
    }
    EXPECT_TRUE(out.contains("focus\ttext\tFile name\n")) << out.toStdString();
    // The table can demand a state but not forbid one, so the toggles that are off are looked at
    // here: "checked" and "selected" must be missing.
    const Line* loop = find_line(lines, "check box", "Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->states.find("checked"), std::string::npos);
    const Line* wrap = find_line(lines, "push button", "Wrap");  // a toggle switched off
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->states.find("selected"), std::string::npos);
}

// A slider that assistive technology may set, a text input, a switch and
// what a sheet covers, for the screen reader's side of driving them.
Div radio(const char* id, std::string name, bool chosen) {
    // Whether it is chosen is given as a11y_selected; the second test expects the reader to hear
    // of that as checked for this role, not as selected.
    return div()
        .id(id)
        .role(Role::Radio)
        .a11y_name(std::move(name))
        .a11y_selected(chosen)
        .child(text("o"));
}

// The view of the second test, whose state changes from both sides: the driver process sets gain
// and the text through accessibility, the test sets loop and channels directly. Each frame is
// built from these fields, so a change shows once another frame is asked for.
struct Controls {
    Entity<TextInputState> file_name;
    // Kept in the view rather than made in render, so each frame tracks the same handle and the
    // focus survives redrawing.
    FocusHandle gain_focus = FocusHandle::create();
    double gain = 0.5;
    bool loop = false;
    int channels = 0;

    Div render(Window& window, Context<Controls>&) {
        return div()
            .size_full()
            .flex_col()
            .gap(8)
            .p(8)
            .child(div()
                       .flex()
                       .role(Role::Toolbar)
                       .a11y_name("Tools")
                       .child(button("export").label("Export").on_click(
                           [](const ClickEvent&, Window&, App&) {})))
            .child(div()
                       .id("gain")
                       .h(18)
                       .role(Role::Slider)
                       .a11y_name("Gain")
                       .a11y_value(gain, 0, 1, 0.05)
                       .track_focus(gain_focus)
                       .on_access_set_value([this](double v, Window& w, App&) {
                           // Writing the field alone draws nothing; refresh asks for the frame in
                           // which a11y_value reports the new number back.
                           gain = v;
                           w.refresh();
                       }))
            .child(text_input("file-name", file_name).a11y_name("File name"))
            .child(Switch{.id = "loop",
                          .label = {},
                          .on = loop,
                          .disabled = false,
                          .on_change = {},
                          .a11y_name = "Loop"}
                       .render(window, window.app()))
            .child(div()
                       .flex()
                       .role(Role::Group)
                       .a11y_name("Channels")
                       .child(radio("mono", "Mono", channels == 0))
                       .child(radio("stereo", "Stereo", channels == 1)))
            .child(text("Plain words"))
            .child(takes());
    }
    // A scroll box showing its first row only: the last lies out of view.
    static Div takes() {
        // Take 1 fills the 30 units of height. At the 32 that a pack button is high, Take 4 starts
        // at 3 * 32 = 96, well outside. flex_shrink_0 keeps the outer column from squeezing the
        // box.
        Div box = div().id("takes").h(30).flex_col().flex_shrink_0().overflow_y_scroll();
        for (const char* take : {"Take 1", "Take 2", "Take 3", "Take 4"}) {
            box = std::move(box).child(
                button(take).label(take).on_click([](const ClickEvent&, Window&, App&) {}));
        }
        return box;
    }
};

// The driver and the test take turns: it prints the tree and acts, the test changes the model and
// opens a sheet, and it reports the events and a second tree.
TEST(AtSpi, AScreenReaderSetsValuesAndTextsHearsChangesAndSeesOnlyTheOpenSheet) {
    qt::QtApp qt;
    static PackAssets assets;
    qt::use_qt_window_services(qt.platform, &assets);
    // Both outlive the window builder, which fills kept and points view at the entity inside it,
    // so the model can still be read and changed after open_window has returned.
    Entity<Controls>* view = nullptr;
    std::optional<Entity<Controls>> kept;
    auto opened =
        pack::open_window(qt.app, {.title = "Controls", .size = {520, 400}}, [&](Window&, App& a) {
            Entity<TextInputState> input = TextInputState::create(a);
            kept = a.new_entity<Controls>([&](Context<Controls>&) { return Controls{input}; });
            view = &*kept;
            return *kept;
        });
    ASSERT_TRUE(opened.has_value());
    qt::QtWindow* window = qt.platform.window(opened->id());
    ASSERT_TRUE(run_until([&] { return window->frames_presented() > 0; }, 5s));

    QProcess driver;
    driver.start("/usr/bin/python3", {FW_DRIVE_ATSPI, QCoreApplication::applicationName(), "Gain",
                                      "File name", "take two.wav"});
    QString out;
    ASSERT_TRUE(run_until(
        [&] {
            out += QString::fromUtf8(driver.readAllStandardOutput());
            return out.contains("\nacted") || driver.state() == QProcess::NotRunning;
        },
        30s))
        << "the AT-SPI driver did not act in 30 s";
    // The wait also ends when the driver dies, so the marker itself is asked for before anything
    // it did is judged.
    ASSERT_TRUE(out.contains("\nacted"))
        << out.toStdString() << driver.readAllStandardError().toStdString();
    // What it set reached the model.
    // A quarter, then one step up.
    EXPECT_TRUE(out.contains("\nincrease\tTrue\n")) << out.toStdString();
    // The slider's step is 0.05, so 0.25 + 0.05 = 0.30. Binary floating point does not hold these
    // exactly, hence the tolerance.
    EXPECT_NEAR(view->read(qt.app).gain, 0.30, 1e-9);
    EXPECT_EQ(view->read(qt.app).file_name.read(qt.app).text(), "take two.wav");
    EXPECT_TRUE(out.contains("\ntext\ttake two.wav\n")) << out.toStdString();
    // A change the reader did not make, then a sheet over everything.
    (void)view->update(qt.app, [](Controls& c, Context<Controls>& cx) {
        c.loop = true;
        c.channels = 1;
        cx.notify();
    });
    // Counted after the change and before events run again, so a greater number means a frame
    // drawn with it. Without this wait the sheet could cover the switch and the radios before
    // their new states were drawn.
    const std::uint64_t frames = window->frames_presented();
    ASSERT_TRUE(run_until([&] { return window->frames_presented() > frames; }, 5s));
    (void)opened->update(qt.app, [](Window& w, App& a) {
        open_sheet_element(
            w, a,
            [](Window&, App&) {
                return into_any_element(div()
                                            .child(text("Sheet text"))
                                            .child(button("ok").label("OK").on_click(
                                                [](const ClickEvent&, Window&, App&) {})));
            },
            300);
    });
    ASSERT_TRUE(run_until([&] { return driver.state() == QProcess::NotRunning; }, 30s));
    out += QString::fromUtf8(driver.readAllStandardOutput());
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    const std::string all = out.toStdString();
    EXPECT_NE(all.find("event\tobject:property-change:accessible-value\tslider\tGain"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("event\tobject:text-changed"), std::string::npos) << all;
    EXPECT_NE(all.find("event\tobject:state-changed:checked\tcheck box\tLoop"), std::string::npos)
        << all;
    EXPECT_NE(all.find("event\tobject:children-changed"), std::string::npos) << all;
    // The chosen radio is heard of once, as checked; the other as unchecked.
    auto count = [&](std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = all.find(what); at != std::string::npos;
             at = all.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    // Without a name this covers both radios. In the two lines below, the last cell is the new
    // state: channels went from 0 to 1, so Stereo reports 1 and Mono 0.
    EXPECT_EQ(count("event\tobject:state-changed:selected\tradio button"), 0u) << all;
    EXPECT_EQ(count("event\tobject:state-changed:checked\tradio button\tStereo\t1\n"), 1u) << all;
    EXPECT_EQ(count("event\tobject:state-changed:checked\tradio button\tMono\t0\n"), 1u) << all;

    // Two trees share the output: one printed before "acted" and one following "after". Event rows
    // between the two markers land in neither.
    const std::vector<Line> before = parse(out.left(out.indexOf("\nacted")));
    const std::vector<Line> after = parse(out.mid(out.indexOf("\nafter\n")));
    // "Press" only where a press does something: not on plain text.
    const Line* words = find_line(before, "label", "Plain words");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->states.find("pressable"), std::string::npos);
    const Line* slider = find_line(before, "slider", "Gain");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->states.find("pressable"), std::string::npos);
    EXPECT_NE(find_line(before, "push button", "Export")->states.find("pressable"),
              std::string::npos);
    // A row scrolled out of view is not showing, and offers no press that
    // would land on whatever is painted at its place.
    const Line* first = find_line(before, "push button", "Take 1");
    const Line* last = find_line(before, "push button", "Take 4");
    ASSERT_TRUE(first != nullptr && last != nullptr) << out.toStdString();
    EXPECT_NE(first->states.find("showing"), std::string::npos) << first->states;
    EXPECT_NE(first->states.find("pressable"), std::string::npos) << first->states;
    EXPECT_EQ(last->states.find("showing"), std::string::npos) << last->states;
    EXPECT_EQ(last->states.find("pressable"), std::string::npos) << last->states;
    // Behind the open sheet nothing shows; the sheet's dialog does.
    EXPECT_NE(find_line(before, "push button", "Export"), nullptr);
    EXPECT_EQ(find_line(after, "push button", "Export"), nullptr) << out.toStdString();
    EXPECT_EQ(find_line(after, "slider", "Gain"), nullptr);
    EXPECT_NE(find_line(after, "label", "Sheet text"), nullptr) << out.toStdString();
    EXPECT_NE(find_line(after, "push button", "OK"), nullptr);
    // The sheet's dialog, named by its first text, its title.
    EXPECT_NE(find_line(after, "dialog", "Sheet text"), nullptr);
}

}  // namespace
}  // namespace fw::pack
