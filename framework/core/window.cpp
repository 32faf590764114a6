/*
 * Tracks what must be drawn again in one window and runs its frames, passing most other calls on
 * to the system window. Notifications and refreshes leave marks and ask the platform for one
 * frame; draw() then takes the marks, has the root view render, and stores which views it
 * rendered. Requests made while a frame is drawn are only flagged, and draw() turns them into a
 * new frame at its end. A lease, which draw() takes too, makes a nested update of the same window
 * fatal.
 */
#include "framework/core/app.hpp"

namespace fw {

Window::Window(App& app, WindowId id, std::string title, std::unique_ptr<PlatformWindow> platform)
    : app_(app), id_(id), title_(std::move(title)), platform_(std::move(platform)) {}

Window::~Window() {
    // In the order the members would go, the system window last.
    extension_.reset();
    should_close_ = {};
    rendered_views_.clear();
    root_.reset();
    app_.platform().release_window(std::move(platform_));
}

Window::Lease::Lease(Window& window) : window_(window) {
    if (window.updating_) {
        FW_FATAL("cannot update a window while it is already being updated");
    }
    window.updating_ = true;
}

Window::Lease::~Lease() {
    window_.updating_ = false;
}

AnyWindowHandle Window::handle() const {
    return AnyWindowHandle(id_);
}

Bounds Window::viewport() const {
    return {{}, platform_->content_size()};
}

float Window::scale_factor() const {
    return platform_->scale_factor();
}

Appearance Window::appearance() const {
    return platform_->appearance();
}

bool Window::is_active() const {
    return platform_->is_active();
}

bool Window::is_maximized() const {
    return platform_->is_maximized();
}

void Window::set_title(std::string title) {
    if (title != title_) {
        title_ = std::move(title);
        platform_->set_title(title_);
    }
}

void Window::set_cursor(Cursor cursor) {
    if (cursor != cursor_) {
        cursor_ = cursor;
        platform_->set_cursor(cursor);
    }
}

void Window::minimize() {
    platform_->minimize();
}

void Window::zoom() {
    platform_->toggle_maximized();
}

void Window::activate() {
    platform_->activate();
}

void Window::start_system_move() {
    platform_->start_system_move();
}

void Window::refresh() {
    if (drawing_) {
        refresh_after_frame_ = true;
        return;
    }
    // Set even when a frame is already due, since a frame asked for by refresh_for() alone renders
    // anew only what depends on the changed entities.
    views_invalid_ = true;
    if (!dirty_) {
        dirty_ = true;
        platform_->request_frame();
    }
}

void Window::refresh_for(EntityId entity) {
    changed_.insert(entity);
    if (drawing_) {
        redraw_after_frame_ = true;  // the entity stays marked for that frame
        return;
    }
    if (!dirty_) {
        dirty_ = true;
        platform_->request_frame();
    }
}

void Window::request_animation_frame() {
    if (!animation_frame_) {
        animation_frame_ = true;
        platform_->request_frame();
    }
}

void Window::draw() {
    if (drawing_) {
        FW_FATAL("a window cannot draw while it draws a frame");
    }
    if (!root_) {
        FW_FATAL("the window's root view is not yet built");
    }
    // The frame is an update of its own: the effects it queues (a render
    // that closes the window among them) flush once the frame is done,
    // after the last use of the window here.
    App::UpdateScope scope(app_);
    // Declared after the scope, so it ends first: by the time the scope flushes the effects, the
    // window can be leased again.
    Lease lease(*this);
    // Cleared before the root view draws, so a view that asks again during this frame gets a
    // request of its own and its animation goes on.
    animation_frame_ = false;
    drawing_ = true;
    // Marks made from here on, even by the views being drawn, land in the emptied changed_ and
    // count for the next frame, while frame_changed_ stays fixed for this one.
    std::swap(frame_changed_, changed_);
    changed_.clear();
    // A frame drawn with nothing marked (a forced draw, an animation frame)
    // draws everything anew.
    frame_views_invalid_ = std::exchange(views_invalid_, false) || !dirty_;
    std::unordered_set<EntityId> rendered = root_->draw(*this, app_);
    drawing_ = false;
    frame_drawn(std::move(rendered));
    // Runs after frame_drawn() has cleared dirty_; earlier, refresh() could find it still set and
    // ask for no frame. A refresh renders every view, so it takes the place of a pending redraw.
    if (std::exchange(refresh_after_frame_, false)) {
        redraw_after_frame_ = false;
        refresh();
    } else if (std::exchange(redraw_after_frame_, false) && !dirty_) {
        dirty_ = true;
        platform_->request_frame();
    }
}

void Window::frame_drawn(std::unordered_set<EntityId> rendered_views) {
    dirty_ = false;
    rendered_views_ = std::move(rendered_views);
}

bool Window::shows(EntityId view) const {
    return (root_ && root_->id() == view) || rendered_views_.contains(view);
}

void Window::remove_window() {
    // Captures the id, not the window, which may be gone when the deferred call runs.
    app_.defer([id = id_](App& app) { app.close_window(id); });
}

void Window::on_should_close(Fn<bool(Window&, App&)> handler) {
    should_close_ = std::move(handler);
}

Subscription Window::observe_appearance(Fn<void(Window&, App&)> observer) {
    std::uint64_t id = app_.appearance_observers_.insert(id_, std::nullopt, std::move(observer));
    return Subscription([token = app_.token_, id] {
        if (App* app = token->app) {
            app->appearance_observers_.remove(id);
        }
    });
}

// Not a coroutine itself: the checks run and the question goes to the platform at the call, before
// anyone awaits the task.
Task<std::optional<std::size_t>> Window::prompt(PromptLevel level, std::string message,
                                                std::string detail,
                                                std::vector<std::string> answers, PromptKeys keys) {
    auto in_range = [&](std::optional<std::size_t> answer) {
        return !answer || *answer < answers.size();
    };
    // With two answers, index 1 passes and index 2 is fatal; an unset one passes. This must come
    // before answers is moved into the question.
    if (answers.empty() || !in_range(keys.default_answer) || !in_range(keys.cancel_answer)) {
        FW_FATAL("a prompt needs answers, and its default and cancel answers among them");
    }
    auto [sender, receiver] = oneshot<std::size_t>();
    platform_->prompt(
        Question{level, std::move(message), std::move(detail), std::move(answers), keys},
        std::move(sender));
    return detail::receive_once(std::move(receiver));
}

}  // namespace fw
