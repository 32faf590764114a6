#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/core/platform.hpp"
#include "framework/core/thread_pool.hpp"
#include "framework/qt/desktop_portal.hpp"
#include "framework/qt/key_translator.hpp"
#include "framework/qt/modal_keys.hpp"
#include "framework/qt/qt_image_codec.hpp"
#include "framework/qt/qt_svg_renderer.hpp"
#include "framework/qt/qt_text_system.hpp"

namespace fw::qt {

class QtWindow;

// The app's system on Qt: a QApplication's event loop runs the foreground
// queue (a posted event per wake) and the timers (one precise QTimer for
// the earliest deadline); background jobs run on a thread pool.
class QtPlatform final : public Platform {
public:
    // Creates the QApplication when there is none yet.
    QtPlatform();
    // The pool goes last: by then the app has closed its foreground queue,
    // so a job that ends late posts into nothing.
    ~QtPlatform() override;

    // The app this platform serves; called once, right after its creation.
    void attach(App& app);
    // Runs the event loop until the app quits; gives its exit code.
    int run();
    // Runs what is due now without waiting: posted events, the queue, timers.
    void process_events();

    Instant now() const override { return std::chrono::steady_clock::now(); }
    void wake() override;
    void dispatch_background(Fn<void()> job) override { pool_.dispatch(std::move(job)); }
    void quit() override;

    // Hidden at once and deleted once the event being handled is done: a
    // window closed by its own key or click is still in its handler.
    void release_window(std::unique_ptr<PlatformWindow> window) override;
    Result<std::unique_ptr<PlatformWindow>> open_window(WindowId id, const WindowOptions& options,
                                                        Bounds bounds) override;
    Bounds primary_display_bounds() const override;

    void prompt_for_paths(PathPrompt prompt, OneshotSender<PathsAnswer> answer) override;
    void prompt_for_new_path(NewPathPrompt prompt, OneshotSender<NewPathAnswer> answer) override;

    std::optional<std::string> read_clipboard_text() override;
    void write_clipboard_text(std::string text) override;

    void open_folder(const std::filesystem::path& folder) override;
    void reveal_path(const std::filesystem::path& path) override;

    Appearance appearance() const override { return portal_->look().appearance; }
    bool reduced_motion() const override { return portal_->look().reduced_motion; }
    const ImageCodec& image_codec() const override { return codec_; }

    // The attached app; fatal once it is gone (windows go before it).
    App& app() const { return app_->app(); }
    QtTextSystem& text_system() { return texts_; }
    QtSvgRenderer& svg_renderer() { return svg_; }
    KeyTranslator* key_translator() { return keys_ ? &*keys_ : nullptr; }
    // The dialogs it opens over its windows, and the keys they take.
    ModalKeys& modal_keys() { return modal_keys_; }
    // The open windows by id, for tests and the accessibility bridge.
    QtWindow* window(WindowId id) const;

protected:
    void open_checked_url(std::string_view url) override;

private:
    friend class QtWindow;
    class Driver;
    class KeymapWatcher;

    // On the UI thread: fires the due timers, runs the queue, and sets the
    // timer for the next deadline.
    void pump();
    void look_changed();

    // Weak: posted wakes and portal news may come after the app went.
    std::optional<AsyncApp> app_;
    std::unique_ptr<Driver> driver_;
    QTimer deadline_;
    std::atomic<bool> wake_posted_ = false;
    bool quit_requested_ = false;
    std::unique_ptr<DesktopPortal> portal_;
    std::optional<KeyTranslator> keys_;
    std::unique_ptr<KeymapWatcher> keymap_watcher_;  // goes before the translator
    ModalKeys modal_keys_;
    QtImageCodec codec_;
    QtTextSystem texts_;
    QtSvgRenderer svg_;
    std::map<WindowId, QtWindow*> windows_;
    // Released windows whose deletion is still to come; deleted with the
    // platform at the latest.
    std::vector<QPointer<QtWindow>> released_;
    ThreadPool pool_;
};

// Makes Qt's text and SVG renderers the app's WindowServices, with the
// app's assets (which must outlive the app).
void use_qt_window_services(QtPlatform& platform, AssetSource* assets);

// The platform and its app, in the order they must go.
struct QtApp {
    QtPlatform platform;
    App app{platform};
    QtApp() { platform.attach(app); }
};

}  // namespace fw::qt
