/*
 * Fakes the operating system for headless tests: what the app asks of the platform is recorded in,
 * or answered from, one shared TestServices that a test reads and scripts. Opening a window puts a
 * TestWindowState into the services' map and hands the app a TestPlatformWindow that shares it, so
 * the state can still be read once the window object is gone. Prompts go on to TestPrompts
 * together with their answer senders, and the test answers them from there.
 */
#include "framework/testing/test_services.hpp"

#include "framework/testing/test_app.hpp"

namespace fw::testing {

void TestServices::activate(WindowId id) {
    // Every state is written, so at most one window is active afterwards. Closed windows stay in
    // the map; the id of one of them leaves no window active.
    for (auto& [window_id, state] : windows) {
        state->active = window_id == id && state->open;
    }
}

TestPlatformWindow::TestPlatformWindow(TestServices& services,
                                       std::shared_ptr<TestWindowState> state)
    : services_(services), state_(std::move(state)) {}

// Destroying the window object is what closes the window here: the shared state stays in the map,
// marked closed.
TestPlatformWindow::~TestPlatformWindow() {
    state_->open = false;
    state_->active = false;
    services_.prompts.window_closed(state_->id);
}

Appearance TestPlatformWindow::appearance() const {
    return state_->own_appearance.value_or(services_.appearance);
}

void TestPlatformWindow::prompt(Question question, OneshotSender<std::size_t> answer) {
    services_.prompts.add_question(state_->id, std::move(question), std::move(answer));
}

// ---- The system services of TestPlatform

Result<std::unique_ptr<PlatformWindow>> TestPlatform::open_window(WindowId id,
                                                                  const WindowOptions& options,
                                                                  Bounds bounds) {
    // The exchange uses the scripted failure up, so it fails one open and leaves no entry in the
    // map; the next open works again.
    if (auto failure = std::exchange(services_.window_failure, std::nullopt)) {
        return std::unexpected(Error::platform(std::move(*failure)));
    }
    auto state = std::make_shared<TestWindowState>();
    state->id = id;
    state->options = options;
    state->bounds = bounds;
    state->titles.push_back(options.title);
    services_.windows.emplace(id, state);
    // The state has to be in the map by now, since activate looks for the id there.
    services_.activate(id);
    return std::make_unique<TestPlatformWindow>(services_, std::move(state));
}

Bounds TestPlatform::primary_display_bounds() const {
    return services_.display;
}

void TestPlatform::prompt_for_paths(PathPrompt prompt, OneshotSender<PathsAnswer> answer) {
    services_.prompts.add_open_paths(std::move(prompt), std::move(answer));
}

void TestPlatform::prompt_for_new_path(NewPathPrompt prompt, OneshotSender<NewPathAnswer> answer) {
    services_.prompts.add_save_path(std::move(prompt), std::move(answer));
}

std::optional<std::string> TestPlatform::read_clipboard_text() {
    return services_.clipboard;
}

void TestPlatform::write_clipboard_text(std::string text) {
    services_.clipboard = std::move(text);
}

void TestPlatform::open_folder(const std::filesystem::path& folder) {
    services_.opened_folders.push_back(folder);
}

void TestPlatform::reveal_path(const std::filesystem::path& path) {
    services_.revealed_paths.push_back(path);
}

Appearance TestPlatform::appearance() const {
    return services_.appearance;
}

bool TestPlatform::reduced_motion() const {
    return services_.reduced_motion;
}

const ImageCodec& TestPlatform::image_codec() const {
    return *services_.image_codec;
}

void TestPlatform::open_checked_url(std::string_view url) {
    services_.opened_urls.emplace_back(url);
}

// ---- TestApp's view of them

void TestApp::set_system_appearance(Appearance appearance) {
    TestServices& services = test_platform().services();
    // Stored before the windows are told, so one that asks for its appearance in response gets the
    // new value.
    services.appearance = appearance;
    for (const auto& [id, state] : services.windows) {
        if (state->open && !state->own_appearance) {
            window_appearance_changed(id);
        }
    }
    run_until_parked();
}

void TestApp::set_reduced_motion(bool reduced) {
    test_platform().services().reduced_motion = reduced;
}

}  // namespace fw::testing
