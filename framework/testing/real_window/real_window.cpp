/*
 * Drives a QtWindow from inside the test's own process: waits poll a condition while pumping Qt's
 * events, and input goes as mouse and key events sent straight to the window. Lookups read the
 * records of a window frame and climb from child to parent, so a change shows up only once a frame
 * has recorded it. click joins the two halves: it polls find, presses and releases at the centre,
 * then pumps events for a moment.
 */
#include "framework/testing/real_window/real_window.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "framework/qt/qt_window.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::testing {

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of zero and without an event being processed. The limit is checked only between rounds, so a
// slow event handler can overrun it.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // The 20 ms cap ends a round under a steady stream of events, so that the condition and
        // the deadline still get their turn.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void run_for(std::chrono::milliseconds span) {
    (void)run_until([] { return false; }, span);
}

bool run_until_settled(const RealWindow& window, const std::function<bool()>& finished,
                       std::chrono::milliseconds limit) {
    return run_until(
        [&] {
            // Fetched anew in each round, since handling events may change it; null counts as not
            // settled. `finished` comes last in the chain and is called only once the window
            // itself is at rest.
            const fw::Window* shown = window.get()->app_window();
            return shown != nullptr && !shown->is_dirty() && !shown->wants_animation_frame() &&
                   finished();
        },
        limit);
}

namespace {

template <class Dialog>
Dialog* wait_for_dialog(std::chrono::milliseconds limit) {
    Dialog* found = nullptr;
    (void)run_until(
        [&] {
            // The loop does not stop at a match, so with several visible dialogs of the type the
            // last one listed wins. The cast accepts subclasses too. On timeout the result stays
            // null.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) {
                    found = dialog;
                }
            }
            return found != nullptr;
        },
        limit);
    return found;
}

}  // namespace

QMessageBox* wait_for_message_box(std::chrono::milliseconds limit) {
    return wait_for_dialog<QMessageBox>(limit);
}

QFileDialog* wait_for_file_dialog(std::chrono::milliseconds limit) {
    return wait_for_dialog<QFileDialog>(limit);
}

bool press_button(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        // The match is exact, so a mnemonic's "&" in the button's text has to be part of `text`.
        if (button->text() == text) {
            // Runs the connected slots before it returns, so the box may already have closed by
            // then.
            button->click();
            return true;
        }
    }
    return false;
}

std::optional<Bounds> RealWindow::find(std::initializer_list<ElementId> tail) const {
    const WindowFrame* frame = find_frame(*window_->app_window());
    if (frame == nullptr) {
        return std::nullopt;
    }
    const auto& records = frame->records();
    // Tries each record as the element that ends the path. For the tail {"form", "ok"}, record i
    // itself must be "ok" and its nearest ancestor with an id must be "form"; an ancestor with
    // another id in between makes it fail. An empty tail matches the first record.
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        std::uint32_t at = i;
        bool matches = true;
        for (auto id = std::rbegin(tail); id != std::rend(tail) && matches; ++id) {
            // The test for NONE comes first because it guards the indexing: a tail longer than the
            // element's path climbs past the root and fails here.
            matches =
                at != ElementRecord::NONE && records[at].id != nullptr && *records[at].id == *id;
            if (matches) {
                at = records[at].parent;
                while (at != ElementRecord::NONE && records[at].id == nullptr) {
                    at = records[at].parent;
                }
            }
        }
        if (matches) {
            return records[i].bounds;
        }
    }
    return std::nullopt;
}

std::string RealWindow::text_in(const ElementId& id) const {
    const WindowFrame* frame = find_frame(*window_->app_window());
    if (frame == nullptr) {
        return {};
    }
    const auto& records = frame->records();
    std::string joined;
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        if (records[i].text == nullptr) {
            continue;
        }
        // The climb starts at the parent, so a text record that carries `id` itself does not count
        // on that ground alone. Stopping at the first match adds a text once even when elements
        // with the same id are nested.
        for (std::uint32_t at = records[i].parent; at != ElementRecord::NONE;
             at = records[at].parent) {
            if (records[at].id != nullptr && *records[at].id == id) {
                joined += (joined.empty() ? "" : " ") + *records[i].text;
                break;
            }
        }
    }
    return joined;
}

bool RealWindow::click(std::initializer_list<ElementId> tail, std::chrono::milliseconds limit) {
    std::optional<Bounds> bounds;
    // The condition stores what it finds, so the click uses the bounds from the very poll that
    // succeeded, with no event processed in between that could move the element.
    if (!run_until([&] { return (bounds = find(tail)).has_value(); }, limit)) {
        return false;
    }
    click_at(bounds->at(0.5F, 0.5F));
    run_for(50ms);
    return true;
}

void RealWindow::click_at(Point at, Qt::KeyboardModifiers modifiers) {
    press_at(at, modifiers);
    release_at(at, modifiers);
}

namespace {

// One mouse event at `at` in the window's own coordinates: `button` is the
// one that changed, `held` those down once it has.
void send_mouse(qt::QtWindow* window, QEvent::Type type, Point at, Qt::MouseButton button,
                Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
    const QPointF p(at.x, at.y);
    // The event can live on the stack because sendEvent delivers it before returning and does not
    // take ownership.
    QMouseEvent event(type, p, window->mapToGlobal(p), button, held, modifiers);
    QCoreApplication::sendEvent(window, &event);
}

}  // namespace

void RealWindow::press_at(Point at, Qt::KeyboardModifiers modifiers) {
    send_mouse(window_, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void RealWindow::drag_to(Point at) {
    // A move has no changed button; the held left button alone tells a drag from the plain move in
    // move_to.
    send_mouse(window_, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
}

void RealWindow::release_at(Point at, Qt::KeyboardModifiers modifiers) {
    send_mouse(window_, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

void RealWindow::move_to(Point at) {
    send_mouse(window_, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

namespace {

// The characters a US keyboard types with Shift held.
constexpr std::string_view SHIFTED = "~!@#$%^&*()_+{}|:\"<>?";

}  // namespace

// Each character becomes a press and a release. "ü" is two bytes of UTF-8 but one QChar, U+00FC:
// it gets the key of "Ü", U+00DC, without Shift, while "Ü" gets the same key with Shift. Control
// characters, newline and tab among them, are fatal.
void RealWindow::type(std::string_view text) {
    for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
        // Qt names a Latin-1 key by the code of its capital: Qt::Key_A is
        // 'A', Qt::Key_Minus '-', Qt::Key_ParenLeft '('.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0) ||
            c.unicode() > 0xff) {
            std::fprintf(stderr, "RealWindow::type: U+%04X has no key here\n", c.unicode());
            std::abort();
        }
        const QChar capital = c.toUpper();
        // The capital of a Latin-1 letter can lie outside Latin-1: "ÿ" (U+00FF) becomes U+0178, so
        // the character's own code is kept as the key.
        const int key = capital.unicode() <= 0xff ? capital.unicode() : c.unicode();
        const bool shifted = c.isUpper() || (c.unicode() < 0x80 &&
                                             SHIFTED.find(c.toLatin1()) != std::string_view::npos);
        const Qt::KeyboardModifiers modifiers = shifted ? Qt::ShiftModifier : Qt::NoModifier;
        // The key is the capital but the text is the character as typed: "a" goes out as key 'A'
        // with text "a".
        QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(c));
        QCoreApplication::sendEvent(window_, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, QString(c));
        QCoreApplication::sendEvent(window_, &up);
    }
}

// Unlike the events of type, these carry no text, which suits keys such as Enter or the arrows.
void RealWindow::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window_, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(window_, &up);
}

}  // namespace fw::testing
