#pragma once
// The program's main window as `vantro` builds it (the shell's run
// sequence over the Qt back end) in the test's own process, on the X
// server the test command starts, with homes and a runtime folder of its
// own; the tools that read back what it wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/actions.hpp"
#include "app/editor/core/editor.hpp"
#include "app/preferences/startup_state.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/window/main_window.hpp"
#include "app/shell/window/run.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "app/ui/testing/data_home.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/testing/process/process.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"
#include "framework/testing/real_window/real_window.hpp"

namespace shell::window::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fw::testing::run_until;
using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;
using sound_app::editor::OpenDocument;

// What a program printed, and how it ended.
inline base::testing_support::Finished run_tool(const std::string& program,
                                                const std::vector<std::string>& arguments) {
    base::testing_support::Process tool(program, arguments, {});
    return tool.finish(20s);
}

// The same samples in every run: sox dithers to 16 bits with noise seeded
// anew each time unless told to repeat itself (-R), and the waveform of a
// render would then differ by a pixel here and there.
inline void make_tone(const fs::path& file, const char* seconds) {
    ASSERT_EQ(run_tool("/usr/bin/sox", {"-R", "-n", "-r", "48000", "-c", "2", "-b", "16",
                                        file.string(), "synth", seconds, "sine", "440"})
                  .exit_code,
              0)
        << file;
}

class RealMainWindow : public ::testing::Test {
protected:
    // The runtime folder from the set-up to the tear-down, inside what
    // members of a derived fixture (a sound server) changed.
    void SetUp() override { environment.emplace().set("XDG_RUNTIME_DIR", runtime.path()); }
    void TearDown() override {
        qt.reset();
        environment.reset();
    }

    // The program's start with `files`, up to its painted window.
    void start(std::vector<fs::path> files) {
        services::set_app(services::APP_INFO);
        ::settings::StartupLoader loader;
        qt.emplace();
        static ui::assets::Assets assets;
        fw::qt::use_qt_window_services(qt->platform, &assets);
        shell::register_actions(qt->app.actions());
        auto [paths_sender, paths] = fw::channel<services::inbox::Paths>();
        auto [quit_sender, quits] = fw::channel<QuitRequest>();
        auto opened = run(qt->app, Handover{.files = std::move(files),
                                            .loader = &loader,
                                            .forwarded = std::move(paths),
                                            .demo = Editor::Demo::No,
                                            .quit_requests = std::move(quits)});
        ASSERT_TRUE(opened.has_value()) << opened.error();
        const auto* main = qt->app.try_global<MainWindow>();
        ASSERT_NE(main, nullptr);
        window.emplace(qt->platform.window(main->handle.id()));
        ASSERT_NE(window->get(), nullptr);
        ASSERT_TRUE(run_until([&] { return window->get()->frames_presented() > 0; }));
    }

    const Editor& editor() { return EditorGlobal::get(qt->app)->read(qt->app); }
    const OpenDocument* document_named(const std::string& name) {
        for (const OpenDocument& document : editor().documents) {
            if (document.display_name == name) {
                return &document;
            }
        }
        return nullptr;
    }
    bool opened(std::size_t count) {
        return run_until([&] { return editor().documents.size() == count; }, 20s);
    }
    // Runs `change` on the editor, as a command would.
    void update_editor(const std::function<void(Editor&, EditorContext&)>& change) {
        EditorGlobal::get(qt->app)->update(qt->app,
                                           [&](Editor& e, EditorContext& cx) { change(e, cx); });
    }

    ui::testing::DataHome home;  // first: it checks its home folder once all else is gone
    base::testing_support::ScratchFolder runtime;
    base::testing_support::ScratchFolder work;
    std::optional<fw::qt::QtApp> qt;
    std::optional<fw::testing::RealWindow> window;
    std::optional<base::testing_support::EnvironmentChanges> environment;
};

// The main window without an audio device: the program's own headless
// playback.
class SilentMainWindow : public RealMainWindow {
protected:
    void SetUp() override {
        RealMainWindow::SetUp();
        environment->set("SOUND_NO_AUDIO", "1");
    }
};

}  // namespace shell::window::testing
