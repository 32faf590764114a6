/*
 * Runs the app on Qt's event loop and answers its requests for windows, file dialogs, the
 * clipboard and the desktop. A wake from any thread becomes at most one pending event, which the
 * driver object turns into a pump on the UI thread; the pump fires timers, runs the foreground
 * queue and sets one QTimer for the next deadline. Until attach() names the app, a pump does
 * nothing. Dialogs return at once and answer later through a sender that fires at most once. A
 * native event filter keeps the key translator in step with the X server.
 */
#include "framework/qt/qt_platform.hpp"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "framework/core/open_urls.hpp"
#include "framework/qt/accessibility.hpp"
#include "framework/qt/gui_app.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::qt {
namespace {

// No system dialog picks files and folders together, and Qt's own one,
// in its folder mode that lists files too, refuses an answer that starts
// with a file. This one takes what is chosen, files and folders alike,
// once each exists; a double click still opens a folder.
class FilesAndFoldersDialog final : public QFileDialog {
public:
    // The Qt-drawn dialog must be asked for first: the views looked up below are child widgets of
    // that dialog, and a native one has none to find.
    explicit FilesAndFoldersDialog(bool multiple) {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, false);
        if (multiple) {
            // Directory mode allows one choice only, so several are allowed on the views
            // themselves. They are found by the object names Qt gives them, which its API does not
            // promise, hence the null check.
            for (QAbstractItemView* view :
                 {static_cast<QAbstractItemView*>(findChild<QListView*>("listView")),
                  static_cast<QAbstractItemView*>(findChild<QTreeView*>("treeView"))}) {
                if (view != nullptr) {
                    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
                }
            }
        }
    }

    void accept() override {
        const QStringList chosen = selectedFiles();
        // The emptiness test is needed because all_of is true for an empty list. QDialog::accept
        // closes the dialog without QFileDialog's own check, which wants a folder in this mode.
        if (!chosen.isEmpty() && std::ranges::all_of(chosen, [](const QString& path) {
                return QFileInfo::exists(path);
            })) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();  // its own word on a name that is not there
    }
};

// A number no other event type in the process uses. Both wake() and process_events() rely on it to
// tell wakes from the rest of Qt's events.
const QEvent::Type WAKE_EVENT = static_cast<QEvent::Type>(QEvent::registerEventType());

// Creates the QApplication before the members that need it.
struct GuiAppFirst {
    GuiAppFirst() { ensure_gui_app(); }
};

std::filesystem::path path_of(const QString& file) {
    return std::filesystem::path(file.toStdString());
}

// A shared slot, since Qt copies the functors it connects.
template <class T>
auto shared_sender(OneshotSender<T> sender) {
    // The copies share one optional, so once one of them has sent, the others find it empty.
    return std::make_shared<std::optional<OneshotSender<T>>>(std::move(sender));
}

// An empty slot makes this do nothing and drops the value, so a dialog that reports twice still
// answers once.
template <class T>
void send_once(std::optional<OneshotSender<T>>& sender, T value) {
    if (sender) {
        std::move(*sender).send(std::move(value));
        sender.reset();
    }
}

}  // namespace

// Reads the X server's keyboard again when its layouts or its key mapping
// change (setxkbmap, a layout switcher, an input tool binding a character
// to a spare key code), before the keys that follow the change arrive: the
// X connection delivers events in order.
class QtPlatform::KeymapWatcher final : public QAbstractNativeEventFilter {
public:
    KeymapWatcher(KeyTranslator& keys, xcb_connection_t* connection)
        : keys_(keys), connection_(connection) {}

    // Runs ahead of Qt's own handling of each native event. The translator is updated in place, so
    // a key event behind the change in the stream is already read with the new layout.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        // The keyboard extension's notifications of a new keyboard and of a
        // changed map (its header is not C++), which carry their own kind in
        // the second byte.
        constexpr std::uint8_t new_keyboard_notify = 0;
        constexpr std::uint8_t map_notify = 1;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks an event that another client sent; without the mask such an event
        // would match no type.
        const std::uint8_t kind = event->response_type & 0x7f;
        // All events of the keyboard extension share one type number, the base, and differ in the
        // second byte. With a base of 85, an event of type 85 whose second byte is 1 is a changed
        // map, while one with 2 is passed over.
        const bool keyboard_changed =
            keys_.x11_event_base() != 0 && kind == keys_.x11_event_base() &&
            (event->pad0 == new_keyboard_notify || event->pad0 == map_notify);
        if (keyboard_changed || kind == XCB_MAPPING_NOTIFY) {
            (void)keys_.reload_from_x11(connection_);  // else the old layout stays
        }
        return false;  // Qt follows the change too
    }

private:
    // Borrowed from the platform's optional translator, so this filter has to be destroyed before
    // it.
    KeyTranslator& keys_;
    xcb_connection_t* connection_;
};

// Receives the posted wake events on the UI thread.
class QtPlatform::Driver final : public QObject {
public:
    explicit Driver(QtPlatform& platform) : platform_(platform) {}

    bool event(QEvent* event) override {
        if (event->type() != WAKE_EVENT) {
            return QObject::event(event);
        }
        // Cleared before the pump, not after: a wake that comes while the pump runs then posts a
        // new event. Cleared afterwards, a wake in the pump's last moments would find the flag
        // set, post nothing, and leave its work lying until some later wake.
        platform_.wake_posted_.store(false);
        platform_.pump();
        return true;
    }

    // The application's file-open events: the desktop's open-URLs request.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object sees the events of every object, so the receiver is
        // tested as well as the type.
        if (event->type() != QEvent::FileOpen || watched != qApp) {
            return QObject::eventFilter(watched, event);
        }
        // The encoded form keeps percent escapes, so a space in a file name reaches the app as
        // %20. With no app attached the event is consumed all the same.
        const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
        if (App* app = platform_.app_ ? platform_.app_->try_app() : nullptr) {
            request_open_urls(*app, {url.toString(QUrl::FullyEncoded).toStdString()});
        }
        return true;
    }

private:
    QtPlatform& platform_;
};

// The comma expression builds the QApplication before the driver and before every member declared
// after it, the timer among them. Only app_ is declared earlier, and it starts as an empty
// optional. The portal's callback may come before attach(), which look_changed() allows for.
QtPlatform::QtPlatform()
    : driver_((GuiAppFirst(), std::make_unique<Driver>(*this))),
      portal_(std::make_unique<DesktopPortal>([this] { look_changed(); })) {
    deadline_.setSingleShot(true);
    // A coarse timer may be some 5 percent off, which would show in animations and short delays.
    deadline_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline_, &QTimer::timeout, driver_.get(), [this] { pump(); });
    install_accessibility_bridge();
    qApp->installEventFilter(driver_.get());
    qApp->installNativeEventFilter(&modal_keys_);
    // The X server's own keyboard where there is one; elsewhere the layout
    // that XKB_DEFAULT_LAYOUT names, else US.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    auto keys = connection != nullptr ? KeyTranslator::create_from_x11(connection)
                                      : KeyTranslator::create();
    // The server's keyboard could not be read, so the default layout serves. Should that fail too,
    // keys_ stays empty and translate_key() works from Qt's key and text alone.
    if (!keys && connection != nullptr) {
        keys = KeyTranslator::create();
    }
    if (keys) {
        // In place before the watcher is made, since the watcher keeps a reference to it.
        keys_.emplace(std::move(*keys));
        if (connection != nullptr && keys_->x11_event_base() != 0) {
            keymap_watcher_ = std::make_unique<KeymapWatcher>(*keys_, connection);
            qApp->installNativeEventFilter(keymap_watcher_.get());
        }
    }
}

QtPlatform::~QtPlatform() {
    // The loop may have ended before deleteLater() took effect. This has to happen in the
    // destructor's body, while windows_ still exists, because each window takes itself out of that
    // map. A window already deleted reads as null here, and deleting null does nothing.
    for (QPointer<QtWindow>& window : released_) {
        delete window.data();
    }
}

void QtPlatform::release_window(std::unique_ptr<PlatformWindow> window) {
    // The cast holds because open_window() makes nothing but QtWindows.
    auto* released = static_cast<QtWindow*>(window.release());
    released->hide();
    // Entries of windows deleted since the last call are dropped here, which keeps the list from
    // growing with every window closed.
    std::erase_if(released_, [](const QPointer<QtWindow>& w) { return w.isNull(); });
    released_.emplace_back(released);
    released->deleteLater();
}

void QtPlatform::attach(App& app) {
    app_ = app.to_async();
    // Earlier pumps found no app and returned, so work queued before this point needs a fresh
    // wake.
    wake();
}

int QtPlatform::run() {
    // QCoreApplication::exit() has no effect on a loop that has not started, so an earlier quit is
    // remembered in the flag.
    if (quit_requested_) {
        return 0;
    }
    return QApplication::exec();
}

// Delivers the driver's pending wake, if there is one, and so runs a pump before returning. Other
// events stay in Qt's queue until the loop takes them.
void QtPlatform::process_events() {
    QCoreApplication::sendPostedEvents(driver_.get(), WAKE_EVENT);
}

// Callable from any thread. The exchange sets the flag and reads its old value in one step, so
// three wakes before the driver gets its turn post a single event. Qt owns the event once it is
// posted.
void QtPlatform::wake() {
    if (!wake_posted_.exchange(true)) {
        QCoreApplication::postEvent(driver_.get(), new QEvent(WAKE_EVENT));
    }
}

void QtPlatform::pump() {
    App* app = app_ ? app_->try_app() : nullptr;
    if (app == nullptr || quit_requested_) {
        return;  // a wake posted before the app went
    }
    // Timers go first so that work they queue can run in this same pass. The next deadline is read
    // last, since both steps may set or cancel timers.
    app->fire_due_timers();
    app->run_foreground();
    if (std::optional<Instant> next = app->next_timer_deadline()) {
        // Rounded up, so 2.3 ms left waits 3 ms. Rounding down would wake too early, find nothing
        // due and go round again. A deadline already past gives a negative wait, which becomes 0.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now());
        deadline_.start(static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
    } else {
        deadline_.stop();
    }
}

void QtPlatform::quit() {
    quit_requested_ = true;
    deadline_.stop();
    QCoreApplication::exit(0);
}

Result<std::unique_ptr<PlatformWindow>> QtPlatform::open_window(WindowId id,
                                                                const WindowOptions& options,
                                                                Bounds bounds) {
    if (QGuiApplication::primaryScreen() == nullptr) {
        return std::unexpected(Error::platform("there is no display to open a window on"));
    }
    // The window's constructor enters it in windows_ and shows it, so it is on its way to the
    // screen before the caller holds it.
    return std::make_unique<QtWindow>(*this, id, options, bounds);
}

Bounds QtPlatform::primary_display_bounds() const {
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {{static_cast<float>(area.x()), static_cast<float>(area.y())},
            {static_cast<float>(area.width()), static_cast<float>(area.height())}};
}

// A released window is still found until it is really deleted, as only its destructor removes the
// entry.
QtWindow* QtPlatform::window(WindowId id) const {
    auto found = windows_.find(id);
    return found != windows_.end() ? found->second : nullptr;
}

void QtPlatform::prompt_for_paths(PathPrompt prompt, OneshotSender<PathsAnswer> answer) {
    QFileDialog* dialog = nullptr;
    if (prompt.files && prompt.directories) {
        dialog = new FilesAndFoldersDialog(prompt.multiple);
    } else {
        dialog = new QFileDialog();
        if (prompt.directories) {
            dialog->setFileMode(QFileDialog::Directory);
        } else {
            dialog->setFileMode(prompt.multiple ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
        }
    }
    // The dialog has no parent and this function keeps no pointer to it, so closing it is what
    // frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (prompt.label) {
        dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(*prompt.label));
    }
    auto sender = shared_sender(std::move(answer));
    // The finished signal comes for accepting and for dismissing alike, so either way an answer
    // goes out. An empty optional means dismissed.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, sender](int result) {
        if (result != QDialog::Accepted) {
            send_once<PathsAnswer>(*sender, std::optional<std::vector<std::filesystem::path>>());
            return;
        }
        std::vector<std::filesystem::path> paths;
        for (const QString& file : dialog->selectedFiles()) {
            paths.push_back(path_of(file));
        }
        send_once<PathsAnswer>(*sender, std::optional(std::move(paths)));
    });
    modal_keys_.open(*dialog);  // never exec: the event loop goes on
}

void QtPlatform::prompt_for_new_path(NewPathPrompt prompt, OneshotSender<NewPathAnswer> answer) {
    auto* dialog = new QFileDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The file need not exist yet, which the modes for opening would insist on.
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!prompt.folder.empty()) {
        dialog->setDirectory(QString::fromStdString(prompt.folder.string()));
    }
    dialog->selectFile(QString::fromStdString(prompt.suggested_name));
    auto sender = shared_sender(std::move(answer));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, sender](int result) {
        QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty()) {
            send_once<NewPathAnswer>(*sender, std::optional<std::filesystem::path>());
            return;
        }
        send_once<NewPathAnswer>(*sender, std::optional(path_of(files.front())));
    });
    modal_keys_.open(*dialog);
}

std::optional<std::string> QtPlatform::read_clipboard_text() {
    QString text = QGuiApplication::clipboard()->text();
    // A null string means the clipboard holds no text; text that is merely empty is returned as an
    // empty string.
    return text.isNull() ? std::nullopt : std::optional(text.toStdString());
}

void QtPlatform::write_clipboard_text(std::string text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtPlatform::open_checked_url(std::string_view url) {
    // Strict parsing yields an invalid URL for a malformed string, where Qt's default mode would
    // mend it into something the caller did not pass.
    QDesktopServices::openUrl(
        QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode));
}

void QtPlatform::open_folder(const std::filesystem::path& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

// Asks the desktop's file manager over D-Bus to show the item selected. With no session bus, or
// when the call fails, it opens the parent folder instead, without the selection.
void QtPlatform::reveal_path(const std::filesystem::path& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        open_folder(path.parent_path());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // File managers take URIs, so the path goes percent-encoded.
    call << QStringList{QString::fromUtf8(
                QUrl::fromLocalFile(QString::fromStdString(path.string())).toEncoded())}
         << QString();
    // Asynchronous, so a slow file manager does not hold up the UI thread. The driver is both
    // parent and context, so no reply is handled once it is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), driver_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, driver_.get(),
                     [this, folder = path.parent_path()](QDBusPendingCallWatcher* done) {
                         if (done->isError()) {
                             open_folder(folder);  // no file manager answers
                         }
                         // Deleted later because the watcher is still emitting the signal that
                         // runs this.
                         done->deleteLater();
                     });
}

void QtPlatform::look_changed() {
    App* app = app_ ? app_->try_app() : nullptr;
    if (app == nullptr) {
        return;
    }
    for (AnyWindowHandle window : app->windows()) {
        // Posted so that the change runs in a pump like other app work, not inside the portal's
        // callback. The job carries the window's id and gets the app handed in, so it holds no
        // pointer to either.
        app->foreground().post([id = window.id()](App& app) { app.window_appearance_changed(id); });
    }
}

void use_qt_window_services(QtPlatform& platform, AssetSource* assets) {
    // The app keeps pointers into the platform here, so the platform must outlive it, as the
    // member order of QtApp ensures.
    platform.app().set_global(
        WindowServices{&platform.text_system(), assets, &platform.svg_renderer()});
}

}  // namespace fw::qt
