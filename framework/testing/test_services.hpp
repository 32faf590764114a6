#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/platform_window.hpp"
#include "framework/testing/stub_image_codec.hpp"
#include "framework/testing/test_prompts.hpp"

namespace fw::testing {

// What the test platform knows of one of its windows; it outlives the window.
struct TestWindowState {
    WindowId id{};
    WindowOptions options;
    Bounds bounds;
    float scale_factor = 1;
    std::optional<Appearance> own_appearance;  // else the system's
    bool open = true;
    bool active = false;
    bool maximized = false;
    bool minimized = false;
    std::size_t system_moves = 0;  // presses that started the system's move
    // Every title that reached the window, the first from its options.
    std::vector<std::string> titles;
    std::size_t frame_requests = 0;
    Cursor cursor = Cursor::Arrow;
};

// The system as the test platform fakes it; tests read and script it.
struct TestServices {
    TestPrompts prompts;
    std::optional<std::string> clipboard;
    std::vector<std::string> opened_urls;
    std::vector<std::filesystem::path> opened_folders;
    std::vector<std::filesystem::path> revealed_paths;
    Appearance appearance = Appearance::Light;
    bool reduced_motion = false;
    Bounds display{{0, 0}, {1920, 1080}};
    // The next window fails to open with this text.
    std::optional<std::string> window_failure;
    std::map<WindowId, std::shared_ptr<TestWindowState>> windows;
    // The platform's codec; a `ui` test may put fw::qt::QtImageCodec here.
    std::shared_ptr<const ImageCodec> image_codec = std::make_shared<StubImageCodec>();

    // The window becomes the active one, as a window manager does with a
    // window that opens or is activated.
    void activate(WindowId id);
};

// A headless window: it records what the app asks of it.
class TestPlatformWindow final : public PlatformWindow {
public:
    TestPlatformWindow(TestServices& services, std::shared_ptr<TestWindowState> state);
    ~TestPlatformWindow() override;

    Size content_size() const override { return state_->bounds.size; }
    float scale_factor() const override { return state_->scale_factor; }
    Appearance appearance() const override;
    bool is_active() const override { return state_->active; }
    bool is_maximized() const override { return state_->maximized; }

    void set_title(const std::string& title) override { state_->titles.push_back(title); }
    void minimize() override { state_->minimized = true; }
    void toggle_maximized() override { state_->maximized = !state_->maximized; }
    void start_system_move() override { ++state_->system_moves; }
    void activate() override { services_.activate(state_->id); }
    void request_frame() override { ++state_->frame_requests; }
    void set_cursor(Cursor cursor) override { state_->cursor = cursor; }
    void prompt(Question question, OneshotSender<std::size_t> answer) override;

private:
    TestServices& services_;
    std::shared_ptr<TestWindowState> state_;
};

}  // namespace fw::testing
