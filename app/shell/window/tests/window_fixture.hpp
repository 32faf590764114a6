#pragma once
// The root view over the editor core with its faked services, in a
// headless window of the view harness, with homes of its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/actions/actions.hpp"
#include "app/actions/key_bindings.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/menus.hpp"
#include "app/shell/window/child_views.hpp"
#include "app/shell/window/root_view.hpp"
#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/testing/data_home.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace shell::window::testing {

namespace editor = sound_app::editor;

// Which of the main window's child views the root view gets besides the
// help column's learn panel; without the start screen it shows the empty
// state.
enum class Shown : std::uint8_t { LearnPanel, AllChildViews };

struct WindowFixture {
    explicit WindowFixture(Shown shown = Shown::LearnPanel) {
        services::set_app(services::APP_INFO);
        shell::register_actions(fx.app.actions());
        fx.app.bind_keys(shell::editor_bindings());
        shell::menus::build_menu_bar(fx.app);
        ui::chrome::logo::install_source(fx.app, std::string(services::app().logo_svg));
        ChildViews views = shown == Shown::AllChildViews
                               ? main_window_child_views(fx.app)
                               : ChildViews{.start_screen = std::nullopt,
                                            .tour = std::nullopt,
                                            .learn_panel = learn::LearnPanel::create(fx.app)};
        view.emplace(fx.app.new_entity<MainView>(
            [&](fw::Context<MainView>& cx) { return MainView(*fx.editor, std::move(views), cx); }));
    }

    const ChildViews& child_views() { return view->read(fx.app).child_views(); }

    ui::testing::ViewWindow open(fw::Size size = {1280, 720}) {
        return harness.open(size, [view = *view](fw::Window&, fw::App&) { return view; });
    }

    // A two-second stereo file, saved at its one step; "a" from `path`.
    void open_document(std::optional<std::filesystem::path> path = "/music/a.wav") {
        fx.update([&](editor::Editor& e, editor::EditorContext& cx) {
            e.push_document(
                cx,
                editor::OpenDocument(
                    editor::testing::file_with_markers(editor::testing::steady_audio(2, 96000), {}),
                    std::move(path), "a", editor::OpenDocument::standard_size_of()),
                editor::OpenDocument::NO_TASK);
        });
    }

    // One step labelled `label` on the active document.
    void edit(std::string_view label) {
        fx.update([&](editor::Editor& e, editor::EditorContext& cx) {
            auto* document = e.active_document();
            const auto markers = document->history.length_frames() / 2;
            (void)document->commit(label,
                                   editor::testing::file_with_markers(
                                       editor::testing::steady_audio(2, 96000), {markers}),
                                   document->selection, fx.app.now());
            cx.notify();
        });
    }

    const editor::OpenDocument& document() { return *fx.read().active_document(); }

    ui::testing::DataHome home;  // first: the editor reads its preferences there
    editor::testing::EditorFixture fx;
    ui::testing::ViewHarness harness{fx.app};
    std::optional<fw::Entity<MainView>> view;
};

}  // namespace shell::window::testing
