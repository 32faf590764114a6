#pragma once

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <map>
#include <vector>

class QDialog;
class QKeyEvent;

namespace fw::qt {

// The dialogs the platform opens window-modally, and the keys typed into
// the windows they block. A dialog takes the X input focus some moments
// after it shows; the keys typed in between still arrive at the window
// beneath it, which Qt then drops as the dialog blocks it. A user who opens
// Save As and types the name at once would lose its first letters, and an
// Escape that cancels at once would never come. Those keys go to the
// dialog instead, in the order they were typed, once it holds the focus
// (as the user's first keys there: the suggested name selected, to be typed
// over). With no dialog of ours up, nothing changes.
class ModalKeys final : public QAbstractNativeEventFilter {
public:
    ModalKeys();

    // Shows `dialog` window-modally, without a nested loop.
    void open(QDialog& dialog);

    // The dialog of ours that blocks `window` from input, where one is open.
    QDialog* dialog_blocking(const QWindow& window) const;

    // Each key press reaches a window first as its shortcut override, even
    // a window a dialog blocks: such a press goes to the dialog, and none
    // of the window's shortcuts run. Whether it went.
    bool forward_press(QWindow& window, const QKeyEvent& override_event);
    // The input method's text and questions, which Qt hands to the focus
    // window whether a dialog blocks it or not. Whether they went.
    bool forward_input_method(const QWindow& window, QEvent& event);

    // Releases leave no trace in Qt once dropped, so they are caught where
    // X hands them over, and delivered after the events read with them (a
    // release forwarded at once would overtake its own press).
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    // What a key event carries, to deliver it later.
    struct Key {
        QEvent::Type type = QEvent::KeyPress;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::uint32_t scan_code = 0;
        std::uint32_t virtual_key = 0;
        std::uint32_t native_modifiers = 0;
        bool repeat = false;
        int count = 1;
        // The window it came to.
        QPointer<QWindow> origin;
    };

    // `window_id`: the X window the release came to.
    void forward_release(std::uint32_t window_id, std::uint32_t scan_code,
                         std::uint32_t native_modifiers);
    // To the dialog at once where it holds the focus, else once it does.
    void send(QDialog& dialog, const Key& key);
    void deliver_held();
    // To the window it came to, or to the dialog that blocks that now.
    void route(const Key& key);
    static void deliver(QWindow& window, const Key& key);

    // Posted releases and the wait for the focus go with it.
    QObject later_;
    std::vector<QPointer<QDialog>> dialogs_;
    // The presses forwarded, by their X keycode: their releases follow
    // them to the same dialog.
    struct Pressed {
        QPointer<QDialog> dialog;
        Key key;
    };
    std::map<std::uint32_t, Pressed> pressed_;
    // The keys waiting for `holding_` to take the focus, in their order.
    QPointer<QDialog> holding_;
    std::vector<Key> held_;
    // A dialog that the window manager never gives the focus takes the
    // keys all the same, once it has had the time to.
    QTimer focus_wait_;
};

}  // namespace fw::qt
