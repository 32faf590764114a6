#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/core/entity.hpp"
#include "framework/core/error.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/geometry.hpp"
#include "framework/core/platform_window.hpp"
#include "framework/core/prompts.hpp"
#include "framework/core/subscription.hpp"
#include "framework/core/task.hpp"

namespace fw {

class App;
class AsyncApp;
class AnyWindowHandle;
class Window;

namespace detail {

// The window's root view with its type erased. The element side
// (framework/view/elements.hpp: fw::open_window) makes it and knows how to
// draw it; the core only keeps it and hands it to WindowHandle<V>.
struct RootView {
    virtual ~RootView() = default;
    virtual EntityId id() const = 0;
    // Whether the root view is being updated now.
    virtual bool is_leased() const = 0;
    // Renders the root view, lays out and paints one frame of the window,
    // and gives the views it rendered.
    virtual std::unordered_set<EntityId> draw(Window& window, App& app) = 0;
};

// A root view of type V; the element side defines draw.
template <class V>
struct TypedRootView : RootView {
    explicit TypedRootView(Entity<V> view) : entity(std::move(view)) {}
    EntityId id() const override { return entity.id(); }
    bool is_leased() const override { return entity.is_leased(); }
    Entity<V> entity;
};

// What the element side keeps per window (element state, the last frame);
// the window owns it.
struct WindowExtension {
    virtual ~WindowExtension() = default;
};

}  // namespace detail

// An open window of the app, reached inside window updates. It owns its root
// view and its system window.
class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowId id() const { return id_; }
    AnyWindowHandle handle() const;
    App& app() const { return app_; }

    // The content area, at the origin.
    Bounds viewport() const;
    float scale_factor() const;
    float rem_size() const { return 16; }
    Appearance appearance() const;
    bool is_active() const;
    bool is_maximized() const;

    const std::string& title() const { return title_; }
    // Only a change reaches the system window.
    void set_title(std::string title);
    void minimize();
    // Only a change reaches the system window.
    void set_cursor(Cursor cursor);
    Cursor cursor() const { return cursor_; }
    // Toggles between maximized and normal.
    void zoom();
    void activate();
    // During a press on a drag area: the system moves the window.
    void start_system_move();

    // Draws the window again at the next frame, every view rendered anew;
    // asked during a frame, the frame after it.
    void refresh();
    bool is_dirty() const { return dirty_; }
    // Draws the window again at the next frame because the entity notified:
    // only what depends on it is rendered anew.
    void refresh_for(EntityId entity);
    // The entity changed (a notify, shown here or not): views whose render
    // read it render anew when the window next draws.
    void note_changed(EntityId entity) { changed_.insert(entity); }
    // Every view renders anew at the next frame (a global changed).
    void invalidate_views() { views_invalid_ = true; }
    // For the frame being drawn, what changed since the frame before: the
    // entities that notified, and whether anything else did (a refresh, a
    // new size or scale, a global).
    const std::unordered_set<EntityId>& changed_for_frame() const { return frame_changed_; }
    bool views_invalid_for_frame() const { return frame_views_invalid_; }
    // Asks for a frame once the clock has moved on (an animation): the
    // platform draws at its next frame; the test harness when its clock
    // advances.
    void request_animation_frame();
    bool wants_animation_frame() const { return animation_frame_; }
    // Draws one frame of the root view now (fw_view does the drawing), as
    // an update of the window: called between updates, by the platform's
    // frame callback; the effects of the frame run after it.
    void draw();
    bool is_drawing() const { return drawing_; }

    // What the element side keeps of the window (framework/view/window_frame.hpp:
    // frame_of); text_system(window), canvas_of(window), with_element_state
    // and the rest are fw_view functions of the window.
    detail::WindowExtension* extension() const { return extension_.get(); }
    void set_extension(std::unique_ptr<detail::WindowExtension> extension) {
        extension_ = std::move(extension);
    }
    // Called once a frame is drawn, with the views it rendered.
    void frame_drawn(std::unordered_set<EntityId> rendered_views);
    // Whether the last frame rendered the view; the root view always counts.
    bool shows(EntityId view) const;

    // Closes the window once the current update has ended.
    void remove_window();
    // Asked when the user (or the system) wants to close the window; false
    // keeps it open. The last handler set is the one asked.
    void on_should_close(Fn<bool(Window&, App&)> handler);
    Subscription observe_appearance(Fn<void(Window&, App&)> observer);

    // Shows a question over the window and gives the chosen answer's index,
    // or nullopt when it is dismissed, also by the window closing.
    Task<std::optional<std::size_t>> prompt(PromptLevel level, std::string message,
                                            std::string detail, std::vector<std::string> answers,
                                            PromptKeys keys = {});

private:
    friend class App;
    friend class AnyWindowHandle;
    template <class>
    friend class WindowHandle;

    Window(App& app, WindowId id, std::string title, std::unique_ptr<PlatformWindow> platform);

    // Marks the window as being updated for the scope; a second update of
    // it inside is fatal.
    class Lease {
    public:
        explicit Lease(Window& window);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        Window& window_;
    };

    App& app_;
    WindowId id_;
    std::string title_;
    std::unique_ptr<PlatformWindow> platform_;
    std::unique_ptr<detail::RootView> root_;
    std::unordered_set<EntityId> rendered_views_;
    Fn<bool(Window&, App&)> should_close_;
    std::unique_ptr<detail::WindowExtension> extension_;
    bool dirty_ = false;
    bool updating_ = false;
    bool drawing_ = false;
    bool refresh_after_frame_ = false;
    bool animation_frame_ = false;
    bool redraw_after_frame_ = false;
    // Since the last frame began, and for the frame being drawn.
    std::unordered_set<EntityId> changed_;
    bool views_invalid_ = true;
    std::unordered_set<EntityId> frame_changed_;
    bool frame_views_invalid_ = true;
    Cursor cursor_ = Cursor::Arrow;
};

// Names an open window of any root view type; copies freely and outlives the
// window.
class AnyWindowHandle {
public:
    explicit AnyWindowHandle(WindowId id) : id_(id) {}

    WindowId id() const { return id_; }

    // f(Window&, App&). Error::WindowNotFound once the window is closed.
    // Asked while the window is being updated or drawn, or its root view
    // updated, a callback that returns nothing runs after that, in the
    // order asked (so it owns its captures); one that returns a value gets
    // Error::Busy.
    template <class F>
        requires std::invocable<F, Window&, App&>
    Result<std::invoke_result_t<F, Window&, App&>> update(App& app, F&& f) const;
    // Also Error::AppReleased once the app is gone.
    template <class F>
        requires std::invocable<F, Window&, App&>
    Result<std::invoke_result_t<F, Window&, App&>> update(const AsyncApp& cx, F&& f) const;

    friend bool operator==(const AnyWindowHandle&, const AnyWindowHandle&) = default;

private:
    WindowId id_;
};

// A window whose root view has type V.
template <class V>
class WindowHandle : public AnyWindowHandle {
public:
    explicit WindowHandle(WindowId id) : AnyWindowHandle(id) {}

    // f(Window&, App&), as for any window.
    using AnyWindowHandle::update;
    // f(V&, Window&, Context<V>&), with the root view leased.
    // Error::WindowNotFound once the window is closed.
    template <class F>
        requires std::invocable<F, V&, Window&, Context<V>&>
    Result<std::invoke_result_t<F, V&, Window&, Context<V>&>> update(App& app, F&& f) const;
    template <class F>
        requires std::invocable<F, V&, Window&, Context<V>&>
    Result<std::invoke_result_t<F, V&, Window&, Context<V>&>> update(const AsyncApp& cx,
                                                                     F&& f) const;
    // The window's root view, while it is open.
    Result<Entity<V>> root_view(const App& app) const;
};

}  // namespace fw
