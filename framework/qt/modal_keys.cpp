#include "framework/qt/modal_keys.hpp"

#include <xcb/xcb.h>

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace fw::qt {
namespace {

// Whether Qt holds `window` blocked by `modal`: every other window for an
// application-modal one, and for a window-modal one without a window of
// its own to stand over (as each of ours is, with no parent widget); else
// the windows it stands over.
bool blocks(const QWindow& modal, const QWindow& window) {
    const QWindow* above = modal.parent() != nullptr ? modal.parent() : modal.transientParent();
    if (&modal == &window) {
        return false;
    }
    if (modal.modality() == Qt::ApplicationModal || above == nullptr) {
        return true;
    }
    for (const QWindow* over = above; over != nullptr;) {
        if (over == &window) {
            return true;
        }
        over = over->parent() != nullptr ? over->parent() : over->transientParent();
    }
    return false;
}

// The window of ours that X named in an event, where it is one.
QWindow* window_of(xcb_window_t id) {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    auto found = std::ranges::find_if(windows, [id](const QWindow* window) {
        return window->handle() != nullptr && window->winId() == id;
    });
    return found != windows.end() ? *found : nullptr;
}

// How long a dialog may take to get the focus before the keys typed
// meanwhile go to it without: past what a loaded machine takes.
constexpr int FOCUS_WAIT_MS = 2000;

}  // namespace

ModalKeys::ModalKeys() {
    focus_wait_.setSingleShot(true);
    focus_wait_.setInterval(FOCUS_WAIT_MS);
    QObject::connect(&focus_wait_, &QTimer::timeout, &later_, [this] { deliver_held(); });
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &later_, [this](QWindow* focus) {
        if (!holding_.isNull() && focus != nullptr && focus == holding_->windowHandle()) {
            deliver_held();
        }
    });
}

void ModalKeys::open(QDialog& dialog) {
    std::erase_if(dialogs_, [](const QPointer<QDialog>& d) { return d.isNull(); });
    dialogs_.emplace_back(&dialog);
    dialog.open();
}

QDialog* ModalKeys::dialog_blocking(const QWindow& window) const {
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr || !modal->isVisible() || !blocks(*modal, window)) {
        return nullptr;
    }
    auto ours = std::ranges::find_if(dialogs_, [modal](const QPointer<QDialog>& dialog) {
        return !dialog.isNull() && dialog->windowHandle() == modal;
    });
    return ours != dialogs_.end() ? ours->data() : nullptr;
}

bool ModalKeys::forward_press(QWindow& window, const QKeyEvent& override_event) {
    QDialog* dialog = dialog_blocking(window);
    if (dialog == nullptr) {
        return false;
    }
    const Key press{QEvent::KeyPress,
                    override_event.key(),
                    override_event.modifiers(),
                    override_event.text(),
                    override_event.nativeScanCode(),
                    override_event.nativeVirtualKey(),
                    override_event.nativeModifiers(),
                    override_event.isAutoRepeat(),
                    override_event.count(),
                    &window};
    pressed_[press.scan_code] = Pressed{dialog, press};
    send(*dialog, press);
    return true;
}

bool ModalKeys::forward_input_method(const QWindow& window, QEvent& event) {
    QDialog* dialog = dialog_blocking(window);
    QWindow* dialog_window = dialog != nullptr ? dialog->windowHandle() : nullptr;
    QObject* focus = dialog_window != nullptr ? dialog_window->focusObject() : nullptr;
    if (focus == nullptr) {
        return false;
    }
    QCoreApplication::sendEvent(focus, &event);
    return true;
}

bool ModalKeys::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_RELEASE) {
        return false;
    }
    // Whether a dialog blocks the window is known only once the keys read
    // before this release are handled: the press that opens the dialog
    // may be among them.
    const auto* release = static_cast<const xcb_key_release_event_t*>(message);
    QMetaObject::invokeMethod(
        &later_,
        [this, window = release->event, scan_code = std::uint32_t{release->detail},
         modifiers = std::uint32_t{release->state}] {
            forward_release(window, scan_code, modifiers);
        },
        Qt::QueuedConnection);
    return false;  // Qt delivers it, or drops it where a dialog blocks its window
}

void ModalKeys::forward_release(std::uint32_t window_id, std::uint32_t scan_code,
                                std::uint32_t native_modifiers) {
    auto found = pressed_.find(scan_code);
    if (found == pressed_.end()) {
        return;
    }
    const Pressed pressed = std::move(found->second);
    pressed_.erase(found);
    // Dropped only where its press's dialog blocked the window it came to
    // and still does: once the dialog went, or held the focus, Qt
    // delivered the release itself.
    QWindow* window = window_of(window_id);
    if (window == nullptr || pressed.dialog.isNull() ||
        dialog_blocking(*window) != pressed.dialog) {
        return;
    }
    Key release = pressed.key;
    release.type = QEvent::KeyRelease;
    release.native_modifiers = native_modifiers;
    release.repeat = false;
    release.count = 1;
    release.origin = window;
    send(*pressed.dialog, release);
}

void ModalKeys::send(QDialog& dialog, const Key& key) {
    QWindow* window = dialog.windowHandle();
    if (window == nullptr) {
        return;
    }
    if (holding_ != &dialog) {
        deliver_held();
    }
    if (QGuiApplication::focusWindow() == window ||
        (holding_ == &dialog && held_.empty() && !focus_wait_.isActive())) {
        deliver(*window, key);
        return;
    }
    if (holding_ != &dialog) {
        holding_ = &dialog;
        focus_wait_.start();
    }
    held_.push_back(key);
}

void ModalKeys::deliver_held() {
    focus_wait_.stop();
    const QPointer<QDialog> dialog = holding_;
    for (const Key& key : std::exchange(held_, {})) {
        QWindow* window = dialog.isNull() ? nullptr : dialog->windowHandle();
        if (window != nullptr && dialog->isVisible()) {
            deliver(*window, key);
        } else {
            // A key among them closed the dialog: the keys typed on after
            // it go where they would have gone once it was gone.
            route(key);
        }
    }
}

void ModalKeys::route(const Key& key) {
    if (key.origin.isNull()) {
        return;
    }
    if (QDialog* dialog = dialog_blocking(*key.origin)) {
        send(*dialog, key);
    } else {
        deliver(*key.origin, key);
    }
}

// As a window delivers what X sends it; a dialog's to the widget that keeps
// its focus, else to the dialog.
void ModalKeys::deliver(QWindow& window, const Key& key) {
    QKeyEvent event(key.type, key.key, key.modifiers, key.scan_code, key.virtual_key,
                    key.native_modifiers, key.text, key.repeat, key.count);
    QCoreApplication::sendEvent(&window, &event);
}

}  // namespace fw::qt
