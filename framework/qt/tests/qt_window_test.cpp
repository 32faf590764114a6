// A real window on a display (Xvfb, started by the test command): it opens,
// draws the demo view, answers mouse and key events sent through Qt's own
// event path (keys typed by xdotool as the keyboard layout changes), shows
// a file dialog without blocking, hands it the keys still coming to the
// window it blocks, is described to
// QAccessible, and closes. Runs at the scale QT_SCALE_FACTOR sets.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QProcess>
#include <QPushButton>
#include <QWheelEvent>
#include <chrono>
#include <latch>
#include <thread>

#include "framework/core/open_urls.hpp"
#include "framework/qt/demo/demo_tree.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/testing/real_window/real_window.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::qt {
namespace {

using namespace std::chrono_literals;
using fw::testing::run_until;

struct DemoView;
void note(const WeakEntity<DemoView>& self, App& app, std::string what);

struct DemoView {
    int clicks = 0;
    std::vector<std::string> keys;
    std::string typed;
    std::vector<std::string> preedits;
    std::vector<std::string> gestures;
    FocusHandle input = FocusHandle::create();

    Div render(Window& window, Context<DemoView>& cx) {
        WeakEntity<DemoView> self = cx.weak_self();
        return div()
            .id("root")
            .size_full()
            .flex_col()
            .on_scroll_wheel([self](const ScrollWheelEvent& e, Window&, App& app) {
                note(
                    self, app,
                    fmt::format("wheel {} {}{}", e.delta.x, e.delta.y, e.in_lines ? " lines" : ""));
            })
            .on_pinch([self](const PinchEvent& e, Window&, App& app) {
                note(self, app, fmt::format("pinch {}", e.delta));
            })
            .on_drop_paths(
                [self](const std::vector<std::filesystem::path>& paths, Point, Window&, App& app) {
                    for (const auto& path : paths) {
                        note(self, app, "drop " + path.string());
                    }
                })
            .on_key_down([self](const KeyDownEvent& e, Window&, App& app) {
                (void)self.update(app, [&](DemoView& v, Context<DemoView>& c) {
                    v.keys.push_back(e.keystroke.text() + " " + e.keystroke.key_char.value_or("-"));
                    c.notify();
                });
            })
            .child(div()
                       .id("title-bar")
                       .h(30)
                       .bg(hex("#1F2328"))
                       .on_mouse_down(MouseButton::Left, [](const MouseDownEvent&, Window& w,
                                                            App&) { w.start_system_move(); }))
            .child(div()
                       .id("counter")
                       .h(40)
                       .bg(clicks == 0 ? hex("#DC2626") : hex("#16A34A"))
                       .on_click([self](const ClickEvent&, Window&, App& app) {
                           (void)self.update(app, [](DemoView& v, Context<DemoView>& c) {
                               ++v.clicks;
                               c.notify();
                           });
                       })
                       // A disabled button over the counter, which a press
                       // must not reach through it.
                       .child(div()
                                  .id("locked")
                                  .w(60)
                                  .h(20)
                                  .role(Role::Button)
                                  .a11y_name("Locked")
                                  .a11y_disabled(true)))
            .child(div()
                       .id("input")
                       .h(24)
                       .mx(200)
                       .bg(white())
                       .role(Role::TextInput)
                       .a11y_name("Name")
                       .track_focus(input)
                       .on_text_preedit([self](const std::string& text, Window&, App& app) {
                           (void)self.update(app, [&](DemoView& v, Context<DemoView>&) {
                               v.preedits.push_back(text);
                           });
                       })
                       .on_text_input([self](const std::string& text, Window&, App& app) {
                           (void)self.update(app, [&](DemoView& v, Context<DemoView>& c) {
                               v.typed += text;
                               c.notify();
                           });
                       }))
            .child(div().flex_1().child(demo::demo_tree(window, cx.app())));
    }
};

void note(const WeakEntity<DemoView>& self, App& app, std::string what) {
    (void)self.update(
        app, [&](DemoView& v, Context<DemoView>&) { v.gestures.push_back(std::move(what)); });
}

QColor pixel(const QImage& image, Point at) {
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
}

bool near(QColor a, const char* hex_colour) {
    QColor b(hex_colour);
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

class QtWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_qt_window_services(qt.platform, &demo::demo_assets());
        auto opened = open_window(
            qt.app, {.title = "Demo", .size = {640, 460}, .frameless = true, .app_id = "vantro"},
            [](Window&, App& app) {
                return app.new_entity<DemoView>([](Context<DemoView>&) { return DemoView{}; });
            });
        ASSERT_TRUE(opened.has_value());
        handle = *opened;
        window = qt.platform.window(handle->id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(run_until([&] { return window->frames_presented() > 0; }));
    }

    DemoView view() {
        return *handle->update(qt.app, [](DemoView& v, Window&, Context<DemoView>&) { return v; });
    }

    Bounds bounds_of(const char* id) {
        const std::optional<Bounds> found = testing::RealWindow(window).find({ElementId(id)});
        if (!found) {
            ADD_FAILURE() << "no element " << id;
        }
        return found.value_or(Bounds{});
    }

    void click(Point at) { testing::RealWindow(window).click_at(at); }

    QtApp qt;
    std::optional<WindowHandle<DemoView>> handle;
    QtWindow* window = nullptr;
};

TEST_F(QtWindowTest, DrawsTheDemoViewAtTheWindowsScale) {
    QImage shot = window->screenshot();
    const qreal scale = window->devicePixelRatio();
    EXPECT_EQ(shot.width(), static_cast<int>(640 * scale));
    EXPECT_EQ(shot.height(), static_cast<int>(460 * scale));
    Bounds title = bounds_of("title-bar");
    Bounds button = bounds_of("button");
    Bounds wave = bounds_of("wave");
    EXPECT_TRUE(near(pixel(shot, title.at(0.5f, 0.5f)), "#1F2328"));
    EXPECT_TRUE(near(pixel(shot, bounds_of("counter").at(0.5f, 0.5f)), "#DC2626"));
    EXPECT_TRUE(near(pixel(shot, {button.left() + 4, button.at(0, 0.5f).y}), "#2563EB"));
    EXPECT_TRUE(near(pixel(shot, {wave.left() + 8, wave.top() + 8}), "#0F172A"));
    Bounds demo = bounds_of("demo");
    EXPECT_TRUE(near(pixel(shot, {demo.left() + 4, demo.top() + 4}), "#F4F5F7"));
    EXPECT_TRUE(near(pixel(shot, bounds_of("input").at(0.5f, 0.5f)), "#FFFFFF"));

    // The PNG reads back as the same pixels.
    std::filesystem::path png = std::filesystem::path(FW_TEST_OUTPUT) /
                                ("window-" + std::to_string(static_cast<int>(scale)) + "x.png");
    ASSERT_TRUE(window->save_screenshot(png).has_value());
    QImage read(QString::fromStdString(png.string()));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), shot.size());
    EXPECT_TRUE(near(read.pixelColor(static_cast<int>(button.left() * scale + 4 * scale),
                                     static_cast<int>(button.at(0, 0.5f).y * scale)),
                     "#2563EB"));
}

TEST_F(QtWindowTest, MouseAndKeysReachTheView) {
    Bounds counter = bounds_of("counter");
    click(counter.at(0.5f, 0.5f));
    ASSERT_TRUE(run_until([&] { return view().clicks == 1; }));
    // The click turned the counter green, and only that strip was repainted.
    ASSERT_TRUE(run_until(
        [&] { return near(pixel(window->screenshot(), counter.at(0.5f, 0.5f)), "#16A34A"); }));
    auto damaged = [&](Point p) {
        return window->last_damage().contains(QPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
    };
    EXPECT_TRUE(damaged(counter.at(0.5f, 0.5f)));
    EXPECT_FALSE(damaged(bounds_of("wave").at(0.5f, 0.5f)));
    EXPECT_FALSE(damaged(bounds_of("title-bar").at(0.5f, 0.5f)));

    // Shift+Z and AltGr-free Ctrl+S, as the X server reports them.
    constexpr std::uint32_t key_z = 44 + 8, key_s = 31 + 8;
    for (auto [code, mods, mask] :
         {std::tuple{key_z, Qt::ShiftModifier, 1u}, std::tuple{key_s, Qt::ControlModifier, 4u}}) {
        QKeyEvent press(QEvent::KeyPress, 0, mods, code, 0, mask);
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, mods, code, 0, mask);
        QCoreApplication::sendEvent(window, &release);
    }
    ASSERT_TRUE(run_until([&] { return view().keys.size() == 2; }));
    EXPECT_EQ(view().keys, (std::vector<std::string>{"shift-z Z", "ctrl-s s"}));
}

// Runs a program of the X tools (setxkbmap, xdotool) on the test's display
// while the window goes on handling its events, as it would beside an input
// tool; gives its exit code, or -1 when it did not end in 10 s. It runs in
// the UTF-8 locale every system has, whatever locale the test started with:
// in the C locale xdotool cannot read the "ö" it is to type.
int run_tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000)) {
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (tool.state() != QProcess::NotRunning) {
        if (std::chrono::steady_clock::now() > deadline) {
            tool.kill();
            tool.waitForFinished();
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

TEST_F(QtWindowTest, TypingFollowsTheKeyboardLayoutAsItChanges) {
    window->requestActivate();
    ASSERT_TRUE(run_until([&] { return window->isActive(); })) << "the window never got the focus";
    click(bounds_of("input").at(0.5f, 0.5f));
    ASSERT_EQ(run_tool("setxkbmap", {"us"}), 0);
    ASSERT_EQ(run_tool("xdotool", {"type", "--delay", "30", "zy"}), 0);
    ASSERT_TRUE(run_until([&] { return view().typed == "zy"; })) << view().typed;

    // A German layout while running: its Z and Y swap places with the US
    // ones, and it has an ö of its own.
    ASSERT_EQ(run_tool("setxkbmap", {"de"}), 0);
    ASSERT_EQ(run_tool("xdotool", {"type", "--delay", "30", "zyö"}), 0);
    ASSERT_TRUE(run_until([&] { return view().typed == "zyzyö"; })) << view().typed;

    // Back on US, which has no ö: xdotool binds it to a spare key code for
    // the moment it types it, as input tools do.
    ASSERT_EQ(run_tool("setxkbmap", {"us"}), 0);
    // (It unbinds the code half its delay after the press: the window reads
    // the binding in that time, as an idle app does.)
    ASSERT_EQ(run_tool("xdotool", {"type", "--delay", "80", "öz"}), 0);
    ASSERT_TRUE(run_until([&] { return view().typed == "zyzyööz"; })) << view().typed;
}

// On a Cyrillic layout the letter keys type Cyrillic, and a shortcut
// takes the key's letter on the first Latin layout, as desktop toolkits
// do. The keys are pressed by their codes (39 is S, 52 is Z on a PC
// keyboard), so that xdotool binds no spare code to a Latin letter.
TEST_F(QtWindowTest, ShortcutsOnACyrillicLayoutTakeTheFirstLatinLayoutsKey) {
    window->requestActivate();
    ASSERT_TRUE(run_until([&] { return window->isActive(); })) << "the window never got the focus";
    ASSERT_EQ(run_tool("setxkbmap", {"-layout", "ru,us"}), 0);
    fw::testing::run_for(200ms);  // the window reads the new map
    ASSERT_EQ(run_tool("xdotool", {"key", "--delay", "60", "ctrl+39", "39", "ctrl+shift+52"}), 0);
    ASSERT_TRUE(run_until([&] { return view().keys.size() >= 3; })) << view().keys.size();
    ASSERT_EQ(run_tool("setxkbmap", {"us"}), 0);
    ASSERT_EQ(view().keys.size(), 3u);
    EXPECT_EQ(view().keys[0].substr(0, 7), "ctrl-s ");
    EXPECT_EQ(view().keys[1], "ы ы");  // an unmodified key types its letter
    EXPECT_EQ(view().keys[2].substr(0, 13), "ctrl-shift-z ");
}

TEST_F(QtWindowTest, WheelPinchAndDroppedFilesReachTheView) {
    QPointF at(320, 300);
    QPointF global = window->mapToGlobal(at);
    // A mouse wheel notch up, then a touchpad's pixels.
    QWheelEvent notch(at, global, {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &notch);
    QWheelEvent pixels(at, global, QPoint(3, -14), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(window, &pixels);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              at, at, global, 0.25, {});
    QCoreApplication::sendEvent(window, &pinch);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/take 1.wav")),
                   QUrl(QStringLiteral("https://example.org/not-a-file")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/take 2.flac"))});
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::NoButton, Qt::NoModifier, QEvent::Drop);
    QCoreApplication::sendEvent(window, &drop);
    ASSERT_TRUE(run_until([&] { return view().gestures.size() == 5; }));
    EXPECT_EQ(view().gestures,
              (std::vector<std::string>{"wheel 0 1 lines", "wheel 3 -14", "pinch 0.25",
                                        "drop /tmp/take 1.wav", "drop /tmp/take 2.flac"}));
}

TEST_F(QtWindowTest, TheApplicationsFileOpenEventIsAnOpenUrlsRequest) {
    std::vector<std::string> urls;
    qt.app.set_global(OpenUrls{.handler = [&](std::vector<std::string> given, App&) {
        urls.insert(urls.end(), given.begin(), given.end());
    }});
    QFileOpenEvent open(QUrl::fromLocalFile(QStringLiteral("/tmp/take 1.wav")));
    QCoreApplication::sendEvent(qApp, &open);
    EXPECT_EQ(urls, (std::vector<std::string>{"file:///tmp/take%201.wav"}));
}

TEST_F(QtWindowTest, APromptAnswersWithTheChosenButtonOrNothingWhenItsWindowCloses) {
    std::vector<std::optional<std::size_t>> answers;
    auto ask = [&] {
        qt.app
            .spawn([&answers, h = *handle](AsyncApp cx) -> Task<> {
                Task<std::optional<std::size_t>> question =
                    *h.update(cx.app(), [](DemoView&, Window& w, Context<DemoView>&) {
                        return w.prompt(PromptLevel::Warning, "Save changes?", "They go otherwise.",
                                        {"Save", "Discard", "Cancel"}, {0, 2});
                    });
                answers.push_back(co_await std::move(question));
            })
            .detach();
    };
    auto open_box = [] {
        QMessageBox* found = nullptr;
        run_until([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    found = box;
                }
            }
            return found != nullptr;
        });
        return found;
    };
    ask();
    QMessageBox* box = open_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Save changes?"));
    ASSERT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
    static_cast<QAbstractButton*>(box->buttons().at(1))->click();  // Discard
    ASSERT_TRUE(run_until([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], std::optional<std::size_t>(1));

    // A second one, still open when its window goes: no answer.
    ask();
    ASSERT_NE(open_box(), nullptr);
    window->close();
    ASSERT_TRUE(run_until([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], std::nullopt);
}

// Keys that still come to the window after a dialog over it showed (before
// it took the focus) go to the dialog, not to the window's own keys.
TEST_F(QtWindowTest, KeysTypedAtTheWindowADialogBlocksGoToTheDialog) {
    struct Case {
        int key;
        std::uint32_t code;
        std::optional<std::size_t> answer;
    };
    for (auto [key, code, expected] : {Case{Qt::Key_Escape, 9, 2}, Case{Qt::Key_Return, 36, 0}}) {
        std::optional<std::optional<std::size_t>> answer;
        qt.app
            .spawn([&answer, h = *handle](AsyncApp cx) -> Task<> {
                Task<std::optional<std::size_t>> question =
                    *h.update(cx.app(), [](DemoView&, Window& w, Context<DemoView>&) {
                        return w.prompt(PromptLevel::Warning, "Save changes?", "",
                                        {"Save", "Discard", "Cancel"}, {0, 2});
                    });
                answer = co_await std::move(question);
            })
            .detach();
        ASSERT_TRUE(run_until([&] { return QApplication::activeModalWidget() != nullptr; }));
        const std::size_t keys_before = view().keys.size();
        // As Qt hands a press to the window first, whether a dialog blocks it.
        QKeyEvent press(QEvent::ShortcutOverride, key, Qt::NoModifier, code, 0, 0);
        QCoreApplication::sendEvent(window, &press);
        EXPECT_TRUE(press.isAccepted());
        ASSERT_TRUE(run_until([&] { return answer.has_value(); })) << key;
        EXPECT_EQ(*answer, expected) << key;
        EXPECT_EQ(view().keys.size(), keys_before);
    }
    // With no dialog up, the window's shortcut overrides are its own.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier, 9, 0, 0);
    press.ignore();
    QCoreApplication::sendEvent(window, &press);
    EXPECT_FALSE(press.isAccepted());
}

TEST_F(QtWindowTest, AFileDialogOpensWithoutBlockingAndCancels) {
    std::optional<PathsAnswer> answer;
    qt.app
        .spawn([&answer](AsyncApp cx) -> Task<> {
            answer = co_await cx.app().prompt_for_paths(PathPrompt{.multiple = true});
        })
        .detach();
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(run_until([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible()) {
                dialog = d;
            }
        }
        return dialog != nullptr;
    }));
    // The loop went on while it was open: the window still answers.
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->reject();
    ASSERT_TRUE(run_until([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_FALSE(answer->value().has_value());  // cancelled
}

// The direct child of `parent` with the role (and the name, when given).
QAccessibleInterface* child_with(QAccessibleInterface* parent, QAccessible::Role role,
                                 const QString& name = {}) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child->role() == role && (name.isEmpty() || child->text(QAccessible::Name) == name)) {
            return child;
        }
    }
    return nullptr;
}

TEST_F(QtWindowTest, QAccessibleReportsTheElementTree) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Window);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Demo"));
    EXPECT_EQ(window->accessibleRoot(), root);
    EXPECT_EQ(root->parent(), QAccessible::queryAccessibleInterface(qApp));
    // Top level: the text input, the Export group, the picture and the Play
    // button, and the texts among them; the slider inside the group.
    QAccessibleInterface* input = child_with(root, QAccessible::EditableText);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(QAccessible::Name), QStringLiteral("Name"));
    EXPECT_TRUE(input->state().focusable);
    EXPECT_NE(child_with(root, QAccessible::Graphic), nullptr);
    EXPECT_NE(child_with(root, QAccessible::StaticText), nullptr);
    QAccessibleInterface* group = child_with(root, QAccessible::Grouping, "Export");
    QAccessibleInterface* play = child_with(root, QAccessible::Button, "Play");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->parent(), root);
    QAccessibleInterface* slider = child_with(group, QAccessible::Slider);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->parent(), group);
    EXPECT_EQ(group->child(group->indexOfChild(slider)), slider);
    QAccessibleValueInterface* value = slider->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(value->currentValue().toDouble(), 0.6, 1e-6);
    EXPECT_EQ(value->maximumValue().toDouble(), 1.0);
    EXPECT_EQ(play->valueInterface(), nullptr);
    // The same node answers again after a new frame.
    const int play_index = root->indexOfChild(play);
    qt.app.refresh_windows();
    ASSERT_TRUE(run_until([&] { return !window->app_window()->is_dirty(); }));
    EXPECT_EQ(root->child(play_index), play);
    // In device pixels: Qt's AT-SPI bridge hands the rectangle on as it is.
    QRect on_screen = play->rect();
    Bounds button = bounds_of("button");
    EXPECT_EQ(on_screen.width(),
              static_cast<int>(std::ceil(button.width() * window->devicePixelRatio())));
}

// An accessible press on a disabled button does nothing: it reaches
// neither the button nor the clickable counter under it. The button offers
// no press; one asked for all the same must still reach nothing.
TEST_F(QtWindowTest, AnAccessiblePressOnADisabledButtonReachesNothingUnderIt) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(root, nullptr);
    QAccessibleInterface* locked = child_with(root, QAccessible::Button, "Locked");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->state().disabled);
    if (QAccessibleActionInterface* actions = locked->actionInterface()) {
        EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    // The press is dispatched at once: a click on the counter after it is
    // the only one counted.
    click(bounds_of("counter").at(0.5f, 0.5f));
    ASSERT_TRUE(run_until([&] { return view().clicks > 0; }));
    EXPECT_EQ(view().clicks, 1);
}

TEST_F(QtWindowTest, InputMethodsAskTheFocusedTextInputAndCommitIntoIt) {
    auto query = [&] {
        QInputMethodQueryEvent event(Qt::ImEnabled | Qt::ImCursorRectangle);
        QCoreApplication::sendEvent(window, &event);
        return std::pair{event.value(Qt::ImEnabled).toBool(),
                         event.value(Qt::ImCursorRectangle).toRectF()};
    };
    EXPECT_FALSE(query().first);  // nothing focused: no input method
    (void)handle->update(qt.app,
                         [](DemoView& v, Window& w, Context<DemoView>&) { focus(w, v.input); });
    ASSERT_TRUE(run_until([&] { return !window->app_window()->is_dirty(); }));
    auto [enabled, cursor] = query();
    EXPECT_TRUE(enabled);
    Bounds input = bounds_of("input");
    EXPECT_EQ(cursor.top(), input.top());
    EXPECT_EQ(cursor.height(), input.height());

    // A composition shows, then commits and clears.
    QInputMethodEvent composing(QStringLiteral("e\u0301"), {});
    QCoreApplication::sendEvent(window, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("é"));
    QCoreApplication::sendEvent(window, &commit);
    ASSERT_TRUE(run_until([&] { return view().typed == "é"; }));
    EXPECT_EQ(view().preedits, (std::vector<std::string>{"e\u0301", ""}));
}

TEST_F(QtWindowTest, ClosingTheWindowAsksTheAppAndEndsIt) {
    bool asked = false;
    (void)handle->update(qt.app, [&](DemoView&, Window& w, Context<DemoView>&) {
        w.on_should_close([&asked](Window&, App&) {
            asked = true;
            return true;
        });
    });
    WindowId id = handle->id();
    window->close();
    ASSERT_TRUE(run_until([&] { return qt.platform.window(id) == nullptr; }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(qt.app.windows().empty());
}

TEST(QtEventLoop, TimersFireOnTimeAndQuitEndsTheLoop) {
    QtApp qt;
    auto started = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> fired;
    qt.app
        .spawn([&](AsyncApp cx) -> Task<> {
            co_await cx.timer(40ms);
            fired = std::chrono::steady_clock::now() - started;
            // Work from a background thread comes back on the UI thread.
            int answer = co_await cx.background().spawn([] { return 42; });
            EXPECT_EQ(answer, 42);
            cx.app().quit();
        })
        .detach();
    EXPECT_EQ(qt.platform.run(), 0);
    ASSERT_TRUE(fired.has_value());
    EXPECT_GE(*fired, 40ms);
    EXPECT_LT(*fired, 1s);
}

TEST(QtEventLoop, WorkPostedAfterTheAppWentIsDropped) {
    std::latch app_gone(1);
    bool ran = false;
    {
        QtPlatform platform;
        {
            App app(platform);
            platform.attach(app);
            ForegroundExecutor foreground = app.foreground();
            platform.dispatch_background([foreground, &app_gone, &ran] {
                app_gone.wait();
                foreground.post([&ran](App&) { ran = true; });
            });
        }
        app_gone.count_down();
        QCoreApplication::processEvents();
    }  // the pool joins the job here
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace fw::qt
