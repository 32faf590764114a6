#pragma once
// Driving a real window on a display (Xvfb) from a test in the same
// process: the Qt event loop run until something holds, elements found by
// their id paths in the window's last frame, clicks and keys sent through
// Qt's own event path, and the Qt dialogs a prompt opens, found to be
// answered.

#include <QKeyEvent>
#include <QString>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/geometry.hpp"
#include "framework/view/element_id.hpp"

class QFileDialog;
class QMessageBox;

namespace fw::qt {
class QtWindow;
}

namespace fw::testing {

using namespace std::chrono_literals;

// Runs the Qt event loop until `done` holds; false once `limit` passed.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10000ms);
// Runs the event loop for `span`, whatever happens.
void run_for(std::chrono::milliseconds span);

// The visible top-level dialog of each kind, once one shows within `limit`.
QMessageBox* wait_for_message_box(std::chrono::milliseconds limit = 10000ms);
QFileDialog* wait_for_file_dialog(std::chrono::milliseconds limit = 10000ms);
// Clicks the message box's button with the text, as the user would; false
// when it has none.
bool press_button(QMessageBox& box, const QString& text);

class RealWindow;

// Runs the Qt event loop until the window has drawn all it has to show: no
// frame asked for, none due for an animation, and `finished` holds (what
// the app makes beside its frames, such as pictures made in the
// background, whose arrival asks for the next frame); false once `limit`
// passed. A screenshot taken then is the same in every run.
bool run_until_settled(const RealWindow& window, const std::function<bool()>& finished,
                       std::chrono::milliseconds limit = 10000ms);

class RealWindow {
public:
    explicit RealWindow(qt::QtWindow* window) : window_(window) {}

    qt::QtWindow* get() const { return window_; }
    // The bounds of the element whose id path ends with `tail` (elements
    // without an id skipped) in the last frame; the first in paint order.
    std::optional<Bounds> find(std::initializer_list<ElementId> tail) const;
    bool shows(std::initializer_list<ElementId> tail) const { return find(tail).has_value(); }
    // The texts inside the element `id`, in order, joined by spaces.
    std::string text_in(const ElementId& id) const;

    // Clicks the centre of the element once it shows within `limit`, then
    // runs the loop a moment; false when it never showed.
    [[nodiscard]] bool click(std::initializer_list<ElementId> tail,
                             std::chrono::milliseconds limit = 10000ms);
    void click_at(Point at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The pointer moved to `at` with no button held.
    void move_to(Point at);
    // A drag by hand: the left button pressed at `at` and held, the pointer
    // moved with it held, and the button let go.
    void press_at(Point at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void drag_to(Point at);
    void release_at(Point at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Text typed key by key into whatever holds the focus, as on a US
    // keyboard (Shift for capitals and for "(", ":" and the like); UTF-8
    // within Latin-1, anything else is fatal.
    void type(std::string_view text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    qt::QtWindow* window_;
};

}  // namespace fw::testing
