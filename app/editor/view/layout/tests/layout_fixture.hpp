#pragma once
// The main layout over an editor whose services are faked, in the view
// harness's window.

#include <memory>
#include <string>
#include <vector>

#include "app/actions/actions.hpp"
#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "app/editor/view/layout/main_layout.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::layout::testing {

using editor::testing::EditorFixture;

struct LayoutFixture : EditorFixture {
    // Background work waits: the right-hand panel's own loudness
    // measurement of the long test files is not what these tests look at.
    LayoutFixture() : EditorFixture(fw::testing::BackgroundMode::Held) {}

    // A window of `size` drawing the layout, the actions it dispatches
    // logged by name.
    ui::testing::ViewWindow open(fw::Size size = {1280, 800}) {
        return harness.open(size, [this](fw::Window& window, fw::App& a) {
            const auto note = [this](std::string name) {
                return
                    [this, name](const auto&, fw::Window&, fw::App&) { actions.push_back(name); };
            };
            return fw::div()
                .size_full()
                .on_action<sound::ZoomOut>(note("zoom out"))
                .on_action<sound::ZoomIn>(note("zoom in"))
                .on_action<sound::ZoomSelection>(note("zoom selection"))
                .on_action<sound::ZoomAll>(note("zoom all"))
                .child(main_layout(*editor, window, a));
        });
    }

    // With its peaks, as the background job makes them.
    void open_file(std::string name, std::size_t frames = 48000, std::size_t channels = 2) {
        update([&](Editor& e, EditorContext& cx) {
            const session::document::SharedAudio audio =
                editor::testing::steady_audio(channels, frames, 0.1f);
            e.push_document(cx,
                            OpenDocument(session::document::Document(session::document::File{
                                             audio, session::into_shared<session::Marker>({})}),
                                         std::nullopt, name, OpenDocument::standard_size_of()),
                            OpenDocument::NO_TASK);
            e.active_document()->caches.peaks = FilePeaks{audio, jobs::file_peaks(audio)};
        });
    }

    void open_session(session::Session session, std::string name = "session") {
        update([&](Editor& e, EditorContext& cx) {
            e.push_document(cx,
                            OpenDocument(session::document::Document(std::move(session)),
                                         std::nullopt, name, OpenDocument::standard_size_of()),
                            OpenDocument::NO_TASK);
        });
    }

    ui::testing::ViewHarness harness{app};
    std::vector<std::string> actions;
};

}  // namespace sound_app::editor::view::layout::testing
