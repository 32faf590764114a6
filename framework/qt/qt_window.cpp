/*
 * Joins a native Qt window to the app's window of the same id. Input events are translated,
 * dispatched to the app and followed at once by the work they queued, while news such as a close
 * request or a resize is posted to the foreground queue. Painting goes through present(), which
 * draws a new frame if one is due, works out what changed and brings the backing store and the
 * screen up to date. App code run on the way may close the window, so the app's side is looked up
 * by id whenever it is needed. Keys and input method events are offered to open dialogs first.
 */
#include "framework/qt/qt_window.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <array>
#include <cmath>
#include <utility>

#include "framework/qt/accessibility.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::qt {
namespace {

// In logical pixels: how close to an edge the pointer must be to resize, and how far from a corner
// the resize still takes both sides.
constexpr float RESIZE_EDGE = 6;
constexpr float RESIZE_CORNER = 12;

Point point_of(QPointF p) {
    return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

std::optional<MouseButton> button_of(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

// With several buttons held, one is reported: left before right, right before middle.
std::optional<MouseButton> held_button(Qt::MouseButtons buttons) {
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (buttons & b) {
            return button_of(b);
        }
    }
    return std::nullopt;
}

Qt::CursorShape shape_of(Cursor cursor) {
    switch (cursor) {
        case Cursor::Arrow:
            return Qt::ArrowCursor;
        case Cursor::PointingHand:
            return Qt::PointingHandCursor;
        case Cursor::IBeam:
            return Qt::IBeamCursor;
        case Cursor::Grabbing:
            return Qt::ClosedHandCursor;
        case Cursor::ResizeLeftRight:
            return Qt::SizeHorCursor;
        case Cursor::ResizeUpDown:
            return Qt::SizeVerCursor;
        case Cursor::NotAllowed:
            return Qt::ForbiddenCursor;
    }
    return Qt::ArrowCursor;
}

Qt::CursorShape resize_cursor(Qt::Edges edges) {
    bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // The diagonal from top left to bottom right falls; the other two corners share the rising
        // one.
        bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

QMessageBox::Icon icon_of(PromptLevel level) {
    switch (level) {
        case PromptLevel::Info:
            return QMessageBox::Information;
        case PromptLevel::Warning:
            return QMessageBox::Warning;
        case PromptLevel::Critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::Information;
}

// Links to anything but local files are left out, so dragging a web address gives an empty list,
// which handle_drag() refuses.
std::vector<std::filesystem::path> local_paths(const QMimeData* mime) {
    std::vector<std::filesystem::path> paths;
    if (mime == nullptr) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            paths.emplace_back(url.toLocalFile().toStdString());
        }
    }
    return paths;
}

}  // namespace

Modifiers modifiers_of(Qt::KeyboardModifiers modifiers) {
    Modifiers mods;
    mods.control = modifiers & Qt::ControlModifier;
    mods.alt = modifiers & Qt::AltModifier;
    mods.shift = modifiers & Qt::ShiftModifier;
    mods.platform = modifiers & Qt::MetaModifier;
    mods.alt_graph = modifiers & Qt::GroupSwitchModifier;
    return mods;
}

std::optional<Keystroke> translate_key(QtPlatform& platform, const QKeyEvent& event) {
    KeyTranslator* keys = platform.key_translator();
    // The hardware key code and raw modifier mask let the translator apply the keyboard layout
    // itself. A code of 0 means the event did not come from a keyboard.
    if (keys != nullptr && event.nativeScanCode() != 0) {
        auto mask = static_cast<std::uint32_t>(event.nativeModifiers());
        return event.type() == QEvent::KeyPress ? keys->press(event.nativeScanCode(), mask)
                                                : keys->release(event.nativeScanCode(), mask);
    }
    // Without a keycode (Qt's own synthetic events) the key and its text are
    // all there is.
    static const std::array<std::pair<int, std::string_view>, 17> NAMED = {{
        {Qt::Key_Space, "space"},
        {Qt::Key_Tab, "tab"},
        {Qt::Key_Backtab, "tab"},
        {Qt::Key_Return, "enter"},
        {Qt::Key_Enter, "enter"},
        {Qt::Key_Escape, "escape"},
        {Qt::Key_Backspace, "backspace"},
        {Qt::Key_Delete, "delete"},
        {Qt::Key_Insert, "insert"},
        {Qt::Key_Home, "home"},
        {Qt::Key_End, "end"},
        {Qt::Key_PageUp, "pageup"},
        {Qt::Key_PageDown, "pagedown"},
        {Qt::Key_Left, "left"},
        {Qt::Key_Right, "right"},
        {Qt::Key_Up, "up"},
        {Qt::Key_Down, "down"},
    }};
    Keystroke typed;
    typed.mods = modifiers_of(event.modifiers());
    if (auto n = std::ranges::find(NAMED, event.key(), &std::pair<int, std::string_view>::first);
        n != NAMED.end()) {
        typed.key = n->second;
    } else if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F24) {
        // Qt numbers the function keys in a row, so F5 lies 4 above F1 and becomes "f5".
        typed.key = "f" + std::to_string(event.key() - Qt::Key_F1 + 1);
    } else if (event.key() > 0x20 && event.key() < Qt::Key_Escape) {
        // Below Key_Escape, where Qt's special keys begin, a key's number is its character, upper
        // case for letters: 0x41 becomes "a".
        typed.key = QString(QChar(event.key())).toLower().toStdString();
    } else {
        // Keys with neither a name nor a character here, such as Shift on its own, give no
        // keystroke.
        return std::nullopt;
    }
    QString text = event.text();
    // Control characters are not typed text: Ctrl+A may carry 0x01 and Delete 0x7f. The key is
    // still reported, but without a character.
    if (!text.isEmpty() && text[0] >= QChar(0x20) && text[0] != QChar(0x7f)) {
        typed.key_char = text.toStdString();
    }
    return typed;
}

QtWindow::QtWindow(QtPlatform& platform, WindowId id, const WindowOptions& options, Bounds bounds)
    : platform_(platform),
      id_(id),
      frameless_(options.frameless),
      store_(this),
      painter_(&platform.text_system()) {
    // The window is painted with QPainter through a backing store, which needs a raster surface.
    setSurfaceType(QSurface::RasterSurface);
    if (options.frameless) {
        setFlags(flags() | Qt::FramelessWindowHint);
    }
    setTitle(QString::fromStdString(options.title));
    setGeometry(static_cast<int>(bounds.left()), static_cast<int>(bounds.top()),
                static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    if (options.minimum_size) {
        setMinimumSize(QSize(static_cast<int>(options.minimum_size->width),
                             static_cast<int>(options.minimum_size->height)));
    }
    if (!options.app_id.empty()) {
        // This name belongs to the whole application, so the last window opened with an app id
        // sets it for all.
        QGuiApplication::setDesktopFileName(QString::fromStdString(options.app_id));
    }
    // Entered before show(), so that the window can be found by id from its first events on.
    platform_.windows_[id_] = this;
    show();
}

QtWindow::~QtWindow() {
    // The platform must still be alive here, which is why it deletes leftover windows in its
    // destructor's body. The message boxes have no parent, so those still open are deleted below.
    platform_.windows_.erase(id_);
    for (QPointer<QMessageBox>& box : prompts_) {
        delete box.data();  // dismissed: its answer never comes
    }
}

Size QtWindow::content_size() const {
    return {static_cast<float>(width()), static_cast<float>(height())};
}

Appearance QtWindow::appearance() const {
    return platform_.appearance();
}

void QtWindow::set_title(const std::string& title) {
    setTitle(QString::fromStdString(title));
}

void QtWindow::toggle_maximized() {
    if (is_maximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

void QtWindow::set_cursor(Cursor cursor) {
    cursor_ = cursor;
    // While a resize cursor shows, the app's choice is only remembered; it is applied when the
    // pointer leaves the edge.
    if (!edge_cursor_) {
        setCursor(QCursor(shape_of(cursor)));
    }
}

// Shows the question in a box of its own and returns at once. The answer is the index of the
// clicked button among the question's answers.
void QtWindow::prompt(Question question, OneshotSender<std::size_t> answer) {
    auto* box = new QMessageBox(icon_of(question.level), title(),
                                QString::fromStdString(question.message), QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!question.detail.empty()) {
        box->setInformativeText(QString::fromStdString(question.detail));
    }
    std::vector<QPushButton*> buttons;
    // Buttons are added in the order of the answers, so a position in this list is also the index
    // to send. The default and cancel answers below are such indices and must lie within the list.
    for (const std::string& text : question.answers) {
        buttons.push_back(box->addButton(QString::fromStdString(text), QMessageBox::ActionRole));
    }
    if (question.keys.default_answer) {
        box->setDefaultButton(buttons[*question.keys.default_answer]);
    }
    if (question.keys.cancel_answer) {
        // Escape then counts as a click on this button and sends its index like any other answer.
        box->setEscapeButton(buttons[*question.keys.cancel_answer]);
    }
    auto sender = std::make_shared<std::optional<OneshotSender<std::size_t>>>(std::move(answer));
    QObject::connect(
        box, &QMessageBox::buttonClicked, box, [sender, buttons](QAbstractButton* clicked) {
            auto chosen = std::ranges::find(buttons, clicked);
            // The slot is emptied after sending, so a second click on the closing box sends
            // nothing. For the third of three buttons the answer is 2.
            if (chosen != buttons.end() && *sender) {
                std::move(**sender).send(static_cast<std::size_t>(chosen - buttons.begin()));
                sender->reset();
            }
        });
    // Only watched from here: the box deletes itself when it closes, and the window's destructor
    // takes those still open.
    prompts_.emplace_back(box);
    platform_.modal_keys().open(*box);
}

// Paints the latest scene into a new image rather than reading the screen, so the window need not
// be visible. Before the first frame the image is fully transparent.
QImage QtWindow::screenshot() const {
    const qreal scale = devicePixelRatio();
    // Rounded up so that no part of a pixel is cut off: a width of 101 at scale 1.5 is 151.5 and
    // gives 152.
    QImage image(QSize(static_cast<int>(std::ceil(width() * scale)),
                       static_cast<int>(std::ceil(height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in logical pixels, the units of the scene.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    fw::Window* window = app_window();
    if (window != nullptr) {
        if (const WindowFrame* frame = find_frame(*window)) {
            QPainter painter(&image);
            paint_scene(frame->scene(), painter);
        }
    }
    return image;
}

Result<void> QtWindow::save_screenshot(const std::filesystem::path& path) const {
    if (!screenshot().save(QString::fromStdString(path.string()), "PNG")) {
        return std::unexpected(
            Error::platform("the screenshot could not be written to \"" + path.string() + "\""));
    }
    return {};
}

bool QtWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::UpdateRequest:
            // Comes after requestUpdate(). The contents on screen are still good, so only what
            // changed is painted.
            present(false);
            return true;
        case QEvent::Close:
            event->ignore();  // the app decides, and closes the window itself
            tell_app([id = id_](App& app) { app.request_window_close(id); });
            return true;
        case QEvent::WindowStateChange:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ScreenChangeInternal:
            // Posted for later, while Qt goes on to handle the event itself, hence the break
            // instead of a return.
            tell_app([id = id_](App& app) { app.window_changed(id); });
            break;
        case QEvent::ShortcutOverride:
            // Qt sends this ahead of the key press proper, which gives an open dialog the chance
            // to take the key before the window does.
            if (platform_.modal_keys().forward_press(*this, *static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::InputMethodQuery:
            if (platform_.modal_keys().forward_input_method(*this, *event) ||
                answer_input_method_query(event)) {
                return true;
            }
            break;
        case QEvent::InputMethod: {
            if (platform_.modal_keys().forward_input_method(*this, *event)) {
                return true;
            }
            auto* input = static_cast<QInputMethodEvent*>(event);
            // Committed text goes first and the composition follows, so the app inserts the
            // finished text before it replaces or clears what is still being composed.
            if (!input->commitString().isEmpty()) {
                dispatch(TextInputEvent{input->commitString().toStdString()});
            }
            // The composition as it stands now; empty once it committed or
            // was cancelled.
            dispatch(TextPreeditEvent{input->preeditString().toStdString()});
            event->accept();
            return true;
        }
        case QEvent::NativeGesture: {
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            // Only pinches are taken; other gestures go on to QWindow.
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                dispatch(PinchEvent{point_of(gesture->position()),
                                    static_cast<float>(gesture->value()),
                                    modifiers_of(gesture->modifiers())});
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            handle_drag(event);
            return true;
        case QEvent::Leave:
            // The pointer may leave straight across the edge, with no move event to put the app's
            // cursor back.
            if (edge_cursor_) {
                edge_cursor_ = false;
                setCursor(QCursor(shape_of(cursor_.value_or(Cursor::Arrow))));
            }
            break;
        default:
            break;
    }
    return QWindow::event(event);
}

void QtWindow::handle_drag(QEvent* event) {
    // Must be told apart first: a leave event is not a QDropEvent, whereas enter, move and drop
    // all are, as the cast below requires.
    if (event->type() == QEvent::DragLeave) {
        dispatch(FileDragExitEvent{});
        return;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    std::vector<std::filesystem::path> paths = local_paths(drop->mimeData());
    if (paths.empty()) {
        // Refusing here tells the source that the window takes nothing from this drag.
        drop->ignore();
        return;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        dispatch(FileDropEvent{point_of(drop->position()), std::move(paths)});
    } else {
        // Entering is reported as a move, so the app gets the paths and the position from the
        // first event on.
        dispatch(FileDragMoveEvent{point_of(drop->position()), std::move(paths)});
    }
}

bool QtWindow::answer_input_method_query(QEvent* event) {
    auto* query = static_cast<QInputMethodQueryEvent*>(event);
    fw::Window* window = app_window();
    const WindowFrame* frame = window != nullptr ? find_frame(*window) : nullptr;
    // Nothing drawn yet means there are no records to search, so the query is left to QWindow.
    if (frame == nullptr) {
        return false;
    }
    // With a focus, the window's text input takes the text; its bounds
    // place the input method's window. (The element side tells which
    // element holds the focus only to dispatch, so with several text inputs
    // the last one drawn answers.)
    std::optional<Bounds> input;
    if (focused(*window)) {
        for (const ElementRecord& record : frame->records()) {
            if (record.a11y != nullptr && record.a11y->role == Role::TextInput) {
                input = record.bounds;
            }
        }
    }
    const Qt::InputMethodQueries queries = query->queries();
    if (queries & Qt::ImEnabled) {
        // Answered without a text input too: false is what tells the input method to stay off.
        query->setValue(Qt::ImEnabled, input.has_value());
    }
    if (input && (queries & Qt::ImCursorRectangle)) {
        // A strip one pixel wide at the input's left edge, as the caret itself is not known here.
        query->setValue(Qt::ImCursorRectangle,
                        QRectF(input->left(), input->top(), 1, input->height()));
    }
    if (input && (queries & Qt::ImHints)) {
        query->setValue(Qt::ImHints, static_cast<int>(Qt::ImhNone));
    }
    query->accept();
    return true;
}

// The contents may be lost after the window was hidden or covered, so everything is painted. The
// event also comes when the window goes out of sight, which isExposed() rules out.
void QtWindow::exposeEvent(QExposeEvent*) {
    if (isExposed()) {
        present(true);
    }
}

void QtWindow::resizeEvent(QResizeEvent*) {
    store_.resize(size());
    tell_app([id = id_](App& app) { app.window_changed(id); });
}

// Null when the app has no window of this id, such as after closing it, so callers test the
// result.
fw::Window* QtWindow::app_window() const {
    return platform_.app().find_window(id_);
}

// Brings the screen up to date in three steps: draw a frame if one is due, find what differs from
// the last paint, then scroll, paint and flush just that. An exposed window is painted in full.
void QtWindow::present(bool exposed) {
    fw::Window* window = app_window();
    if (window == nullptr) {
        return;
    }
    // Draws when something changed, when an animation runs or when there is no frame yet.
    // Otherwise the existing frame is used again, as after an expose.
    if (window->is_dirty() || window->wants_animation_frame() || find_frame(*window) == nullptr) {
        window->draw();
        platform_.process_events();  // what the frame queued runs before it shows
        // Looked up again because the work just run may have closed the window and left the old
        // pointer dangling.
        window = app_window();
        if (window == nullptr) {
            return;  // the frame closed its window
        }
        announce_frame(this);
    }
    const WindowFrame* frame = find_frame(*window);
    // Returns before repaint_all_ is read, so a full repaint asked for while the window is hidden
    // is still due once it shows.
    if (frame == nullptr || !isExposed()) {
        return;
    }
    if (store_.size() != size()) {
        store_.resize(size());
    }
    const QRect all(QPoint(0, 0), size());
    // The exchange stands first so that the flag is cleared even when exposed alone would already
    // decide it.
    const bool everything = std::exchange(repaint_all_, false) || exposed;
    // Scroll layers move by whole logical pixels: QBackingStore::scroll
    // moves the store's pixels (and the server's copy) by those.
    QRegion damage =
        painter_.damage(frame->scene(), everything ? Repaint::Full : Repaint::Damaged, 1);
    const std::vector<LayerMove>& moves = painter_.moves();
    if (damage.isEmpty() && moves.empty()) {
        return;
    }
    // What the screen must receive: the newly painted parts and the places where moved layers
    // land. An area at rows 100 to 500 moved by -40 is shown at rows 60 to 460.
    QRegion shown = damage;
    bool moved = true;
    for (const LayerMove& move : moves) {
        const QPoint by(static_cast<int>(std::lround(move.by.x)),
                        static_cast<int>(std::lround(move.by.y)));
        // After one failed scroll the rest are skipped, since the whole window is then painted
        // anyway.
        moved = moved && store_.scroll(move.area, by.x(), by.y());
        shown += move.area.translated(by);
    }
    if (!moved) {
        damage = all;  // what the store could not move is painted again
        shown = all;
    }
    store_.beginPaint(damage);
    {
        // The painter has to be gone before endPaint(), hence the inner scope.
        QPainter painter(store_.paintDevice());
        painter_.paint(frame->scene(), painter, damage);
    }
    store_.endPaint();
    // Moved layers can reach past the window's border, so the region is cut to the window.
    store_.flush(shown.intersected(all));
    last_damage_ = damage;
    ++frames_;
    if (window->wants_animation_frame()) {
        // Comes back as an UpdateRequest event, which presents the animation's next frame.
        requestUpdate();
    }
}

// Queued instead of run now, since Qt may send these events from inside a call such as show(), in
// the middle of other work.
void QtWindow::tell_app(Fn<void(App&)> news) {
    platform_.app().foreground().post(std::move(news));
}

QAccessibleInterface* QtWindow::accessibleRoot() const {
    return QAccessible::queryAccessibleInterface(const_cast<QtWindow*>(this));
}

// A full left click at one point. The work queued by the press runs before the release is sent.
void QtWindow::press_at(Point at) {
    dispatch(MouseDownEvent{MouseButton::Left, at, {}});
    dispatch(MouseUpEvent{MouseButton::Left, at, {}});
}

void QtWindow::set_access_value(FocusId focus, double value) {
    // The functions of the same name in fw do the work; running the queue afterwards lets the
    // caller see the effect as soon as this returns.
    fw::set_access_value(platform_.app(), id_, focus, value);
    platform_.process_events();
}

void QtWindow::set_access_text(FocusId focus, const std::string& text) {
    fw::set_access_text(platform_.app(), id_, focus, text);
    platform_.process_events();
}

// The app may close this window while handling the event. The object itself lasts until the event
// loop deletes it, so the handler that called this can still finish.
void QtWindow::dispatch(const InputEvent& event) {
    dispatch_input(platform_.app(), id_, event);
    platform_.process_events();
}

std::optional<Qt::Edges> QtWindow::resize_edges_at(QPointF p) const {
    if (!frameless_ || is_maximized()) {
        return std::nullopt;
    }
    // Measures the distance to an edge from either side, with the edge itself included and the
    // reach excluded.
    auto near = [](double at, double edge, float reach) { return std::abs(at - edge) < reach; };
    const double w = width();
    const double h = height();
    Qt::Edges edges;
    bool corner_x = near(p.x(), 0, RESIZE_CORNER) || near(p.x(), w, RESIZE_CORNER);
    bool corner_y = near(p.y(), 0, RESIZE_CORNER) || near(p.y(), h, RESIZE_CORNER);
    bool edge_x = near(p.x(), 0, RESIZE_EDGE) || near(p.x(), w, RESIZE_EDGE);
    bool edge_y = near(p.y(), 0, RESIZE_EDGE) || near(p.y(), h, RESIZE_EDGE);
    // In a window of 800 by 600, the point (4, 10) is within 6 of the left edge and within 12 of
    // both sides of the corner, so it resizes top and left. (4, 100) resizes the left side alone,
    // and (10, 10) is near no edge and resizes nothing.
    if ((edge_x || edge_y) && corner_x && corner_y) {
        // The nearer half picks the side, so a narrow window never asks for left and right
        // together.
        edges |= p.x() < w / 2 ? Qt::LeftEdge : Qt::RightEdge;
        edges |= p.y() < h / 2 ? Qt::TopEdge : Qt::BottomEdge;
    } else if (edge_x) {
        edges |= p.x() < w / 2 ? Qt::LeftEdge : Qt::RightEdge;
    } else if (edge_y) {
        edges |= p.y() < h / 2 ? Qt::TopEdge : Qt::BottomEdge;
    }
    return edges ? std::optional(edges) : std::nullopt;
}

void QtWindow::mousePressEvent(QMouseEvent* event) {
    // A click while Alt is held makes it a modifier, so its release no longer opens the menu.
    alt_alone_ = false;
    if (event->button() == Qt::LeftButton) {
        if (std::optional<Qt::Edges> edges = resize_edges_at(event->position())) {
            // From here the window system runs the resize, and the app is not told of this press.
            startSystemResize(*edges);
            return;
        }
    }
    if (std::optional<MouseButton> button = button_of(event->button())) {
        // The window counts clicks itself; a double press arrives as a press.
        dispatch(
            MouseDownEvent{*button, point_of(event->position()), modifiers_of(event->modifiers())});
    }
}

void QtWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (std::optional<MouseButton> button = button_of(event->button())) {
        dispatch(
            MouseUpEvent{*button, point_of(event->position()), modifiers_of(event->modifiers())});
    }
}

void QtWindow::mouseMoveEvent(QMouseEvent* event) {
    // Edges count only with no button held, so a drag begun inside the window keeps the app's
    // cursor when it crosses one.
    std::optional<Qt::Edges> edges =
        event->buttons() == Qt::NoButton ? resize_edges_at(event->position()) : std::nullopt;
    if (edges) {
        edge_cursor_ = true;
        // Set directly and not through set_cursor(), so cursor_ still holds the app's choice to go
        // back to.
        setCursor(QCursor(resize_cursor(*edges)));
    } else if (edge_cursor_) {
        edge_cursor_ = false;
        setCursor(QCursor(shape_of(cursor_.value_or(Cursor::Arrow))));
    }
    dispatch(MouseMoveEvent{point_of(event->position()), held_button(event->buttons()),
                            modifiers_of(event->modifiers())});
}

void QtWindow::wheelEvent(QWheelEvent* event) {
    ScrollWheelEvent wheel;
    wheel.position = point_of(event->position());
    wheel.modifiers = modifiers_of(event->modifiers());
    if (!event->pixelDelta().isNull()) {
        // Touchpads give pixels, in the same sense as ours: up is positive.
        wheel.delta = point_of(QPointF(event->pixelDelta()));
    } else {
        // 120 units are one notch, which scrolls one of our lines.
        wheel.delta = point_of(QPointF(event->angleDelta()) / 120.0);
        // A turn of 240 units is 2 lines, and a finer wheel that reports 60 gives half a line.
        wheel.in_lines = true;
    }
    dispatch(wheel);
}

void QtWindow::keyPressEvent(QKeyEvent* event) {
    // True only for Alt pressed with no other modifier. Alt's own flag is masked out, as the event
    // may carry it or not, and pressing another key before the release sets this back to false.
    alt_alone_ = event->key() == Qt::Key_Alt &&
                 (event->modifiers() & ~Qt::KeyboardModifiers(Qt::AltModifier)) == Qt::NoModifier;
    if (std::optional<Keystroke> typed = translate_key(platform_, *event)) {
        dispatch(KeyDownEvent{std::move(*typed), event->isAutoRepeat()});
    }
}

void QtWindow::keyReleaseEvent(QKeyEvent* event) {
    // Alt tapped by itself acts as F10, the usual menu key, and the Alt release is not passed on.
    // The exchange resets the flag, so one tap counts once.
    if (event->key() == Qt::Key_Alt && std::exchange(alt_alone_, false)) {
        Keystroke menu_key;
        menu_key.key = "f10";
        dispatch(KeyDownEvent{std::move(menu_key), false});
        return;
    }
    if (std::optional<Keystroke> typed = translate_key(platform_, *event)) {
        // A release types nothing, so the character is dropped and only the key is reported.
        typed->key_char.reset();
        dispatch(KeyUpEvent{std::move(*typed)});
    }
}

}  // namespace fw::qt
