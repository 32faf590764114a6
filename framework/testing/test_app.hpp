#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "framework/core/app.hpp"
#include "framework/core/thread_pool.hpp"
#include "framework/testing/test_services.hpp"

namespace fw::testing {

// How background jobs run in a test.
enum class BackgroundMode : std::uint8_t {
    Inline,   // on the UI thread, first come first served, whenever the foreground parks
    Held,     // queued until the test calls run_background
    Threads,  // on a real thread pool
};

// A headless platform: a virtual clock that moves only when the test says,
// and background jobs run as the mode says.
class TestPlatform final : public Platform {
public:
    explicit TestPlatform(BackgroundMode mode);

    Instant now() const override { return now_; }
    void wake() override;
    void dispatch_background(Fn<void()> job) override;
    void quit() override { quit_ = true; }

    // Windows and system services, faked (test_services.cpp).
    Result<std::unique_ptr<PlatformWindow>> open_window(WindowId id, const WindowOptions& options,
                                                        Bounds bounds) override;
    Bounds primary_display_bounds() const override;
    void prompt_for_paths(PathPrompt prompt, OneshotSender<PathsAnswer> answer) override;
    void prompt_for_new_path(NewPathPrompt prompt, OneshotSender<NewPathAnswer> answer) override;
    std::optional<std::string> read_clipboard_text() override;
    void write_clipboard_text(std::string text) override;
    void open_folder(const std::filesystem::path& folder) override;
    void reveal_path(const std::filesystem::path& path) override;
    Appearance appearance() const override;
    bool reduced_motion() const override;
    const ImageCodec& image_codec() const override;
    TestServices& services() { return services_; }

    BackgroundMode mode() const { return mode_; }
    void set_now(Instant now) { now_ = now; }
    bool has_quit() const { return quit_; }

    // Inline and held modes: runs the oldest queued job on this thread.
    bool run_queued_job();
    std::size_t queued_jobs() const;
    // Threads mode: true while jobs run or wait on the pool.
    bool jobs_in_flight() const;
    // Both read the app's queue themselves so that no wake-up is missed.
    // Waits until someone wakes the app or the pool runs dry.
    void wait_while_busy(const App& app);
    // Waits until someone wakes the app or the real-time deadline passes;
    // false when it passed.
    bool wait_for_wake(const App& app, std::chrono::steady_clock::time_point deadline);

protected:
    void open_checked_url(std::string_view url) override;

private:
    BackgroundMode mode_;
    Instant now_{};
    bool quit_ = false;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    std::uint64_t wakes_ = 0;
    std::deque<Fn<void()>> queued_;
    std::size_t in_flight_ = 0;
    TestServices services_;
    std::optional<ThreadPool> pool_;  // last: its threads use the members above
};

namespace detail {
struct TestPlatformHolder {
    explicit TestPlatformHolder(BackgroundMode mode) : held_platform(mode) {}
    TestPlatform held_platform;
};
}  // namespace detail

template <class V>
class TestWindow;

// A real App on a TestPlatform, with no threads unless asked for.
class TestApp : private detail::TestPlatformHolder, public App {
public:
    explicit TestApp(BackgroundMode mode = BackgroundMode::Inline);

    TestPlatform& test_platform() { return held_platform; }

    // Runs foreground work, due timers and (inline, threads) background jobs
    // until only the clock could move things on.
    void run_until_parked();
    // Moves the clock on to each timer deadline in turn, running until parked
    // at each, then to now + by.
    void advance_clock(Duration by);
    // Held mode: runs up to `count` queued jobs in order, then runs until
    // parked; returns how many ran.
    std::size_t run_background(std::size_t count = 1);
    std::size_t queued_background_jobs() const;
    bool has_quit() const;

    // Opens a window on the test platform (test_window.hpp); a failure to
    // open is fatal. fw::open_window(app, ...) gives the Result instead.
    template <class F>
    auto open_window(WindowOptions options, F&& build);
    template <class F>
    auto open_window(Size size, F&& build);

    // The faked system services.
    TestPrompts& prompts() { return test_platform().services().prompts; }
    const std::optional<std::string>& clipboard_text() {
        return test_platform().services().clipboard;
    }
    const std::vector<std::string>& opened_urls() { return test_platform().services().opened_urls; }
    const std::vector<std::filesystem::path>& revealed_paths() {
        return test_platform().services().revealed_paths;
    }
    // Tells every window that follows the system's appearance.
    void set_system_appearance(Appearance appearance);
    void set_reduced_motion(bool reduced);

    // Runs until the task is done, waiting (in real time, up to `patience`)
    // for other threads when the app parks before it; fatal past that.
    template <class T>
    T block_on(Task<T> task,
               std::chrono::steady_clock::duration patience = std::chrono::seconds(10));

private:
    bool run_one_step();
    void wait_for_other_threads(std::chrono::steady_clock::time_point deadline);

    template <class T>
    static Task<> store(Task<T> task, std::optional<T>* out) {
        out->emplace(co_await task);
    }
};

template <class T>
T TestApp::block_on(Task<T> task, std::chrono::steady_clock::duration patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    if constexpr (std::is_void_v<T>) {
        run_until_parked();
        while (!task.done()) {
            wait_for_other_threads(deadline);
        }
    } else {
        std::optional<T> out;
        Task<> stored = store(std::move(task), &out);
        run_until_parked();
        while (!stored.done()) {
            wait_for_other_threads(deadline);
        }
        return std::move(*out);
    }
}

}  // namespace fw::testing

#include "framework/testing/test_window.hpp"
