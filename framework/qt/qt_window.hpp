#pragma once

#include <QBackingStore>
#include <QImage>
#include <QPointer>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/core/fn.hpp"
#include "framework/core/platform_window.hpp"
#include "framework/qt/scene_painter.hpp"
#include "framework/view/input.hpp"

class QMessageBox;

namespace fw {
class App;
}

namespace fw::qt {

class QtPlatform;

// A system window: a QWindow drawn through a QBackingStore from the frame's
// scene, its input turned into fw input events. Frameless windows get 6 px
// resize edges and 12 px corners while not maximized; the content's own
// title bar moves them through start_system_move.
class QtWindow final : public QWindow, public PlatformWindow {
public:
    QtWindow(QtPlatform& platform, WindowId id, const WindowOptions& options, Bounds bounds);
    ~QtWindow() override;

    WindowId id() const { return id_; }

    Size content_size() const override;
    float scale_factor() const override { return static_cast<float>(devicePixelRatio()); }
    Appearance appearance() const override;
    bool is_active() const override { return isActive(); }
    bool is_maximized() const override { return windowStates() & Qt::WindowMaximized; }

    void set_title(const std::string& title) override;
    void minimize() override { showMinimized(); }
    void toggle_maximized() override;
    void activate() override { requestActivate(); }
    void request_frame() override { requestUpdate(); }
    void set_cursor(Cursor cursor) override;
    void start_system_move() override { startSystemMove(); }
    void prompt(Question question, OneshotSender<std::size_t> answer) override;

    // What the application's accessible object lists for this window: the
    // bridge's description of it (a plain QWindow has none, and the desktop
    // would see the program without any windows).
    QAccessibleInterface* accessibleRoot() const override;

    // A left press and release at a point, as the pointer would make: the
    // accessibility bridge's "press".
    void press_at(Point at);
    // Assistive technology sets the value or the text of the element that
    // tracks `focus`.
    void set_access_value(FocusId focus, double value);
    void set_access_text(FocusId focus, const std::string& text);

    // The last frame drawn anew at the window's device scale, for checks and
    // screenshots (PNG under QT_QPA_PLATFORM=offscreen).
    QImage screenshot() const;
    // The app's side of this window; null once it closed.
    fw::Window* app_window() const;
    Result<void> save_screenshot(const std::filesystem::path& path) const;
    // How many frames reached the backing store, and what the last repainted
    // (beside the pixels it moved).
    std::uint64_t frames_presented() const { return frames_; }
    QRegion last_damage() const { return last_damage_; }
    // The next frame paints every pixel again, as after an expose.
    void repaint_all() {
        repaint_all_ = true;
        requestUpdate();
    }
    const ScenePainter& painter() const { return painter_; }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void present(bool exposed);
    // What the system did to the window reaches the app at the foreground
    // queue's next turn: Qt may report it while the app is updating this
    // window (a resize or state change that the app itself asked for).
    void tell_app(Fn<void(App&)> news);
    void dispatch(const InputEvent& event);
    // The system resize for a press on a frameless window's edge.
    std::optional<Qt::Edges> resize_edges_at(QPointF position) const;
    void handle_drag(QEvent* event);
    bool answer_input_method_query(QEvent* event);

    QtPlatform& platform_;
    WindowId id_;
    bool frameless_;
    QBackingStore store_;
    ScenePainter painter_;
    std::vector<QPointer<QMessageBox>> prompts_;
    std::optional<Cursor> cursor_;
    bool edge_cursor_ = false;
    // Alt is down and nothing else was pressed since: its release alone
    // opens the menu bar, as F10 does.
    bool alt_alone_ = false;
    std::uint64_t frames_ = 0;
    QRegion last_damage_;
    bool repaint_all_ = false;
};

// Translates a key event through the platform's keyboard layout: the native
// keycode and modifier mask when the event has them, else Qt's key and text
// (events that Qt itself synthesises).
std::optional<Keystroke> translate_key(QtPlatform& platform, const QKeyEvent& event);

Modifiers modifiers_of(Qt::KeyboardModifiers modifiers);

}  // namespace fw::qt
