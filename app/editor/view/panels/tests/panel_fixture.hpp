/*
 * Builds the editor state the panel tests look at and opens the panel on it in a test window. A
 * test puts a document into the editor with open or open_file and picks a page by writing the tab
 * field through core.update. The window's view function reads the panel's content from that same
 * editor, so a test that changes state with a window already open draws again before it looks. The
 * window and the updates work on one app, the one core holds.
 */
#pragma once
// The right-hand panel over the real editor core (its services faked), in a
// data folder of the test's own.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/view/panels/right_panel.hpp"
#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/testing/data_home.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::panels {

using settings::Mode;
using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

// A single file of `frames` frames of a steady level, or a session of
// three tracks.
inline session::document::Document session_document() {
    session::Session session = session::Session::with_track_count(48000, 3,
                                                                  {.voice = "Voice",
                                                                   .music = "Music",
                                                                   .sound_effects = "Sound effects",
                                                                   .numbered = "Track {n}"});
    return session::document::Document(std::move(session));
}

class RightPanelTest : public ::testing::Test {
protected:
    void open(session::document::Document state, std::string name = "take") {
        core.update([&](Editor& editor, EditorContext& cx) {
            // The second argument of OpenDocument is its path. It is nullopt here, so a document
            // opened this way has a name but no file location.
            editor.push_document(cx,
                                 OpenDocument(std::move(state), std::nullopt, std::move(name),
                                              OpenDocument::standard_size_of()),
                                 OpenDocument::NO_TASK);
        });
    }
    void open_file(std::size_t frames, float level) {
        open(testing::file_with_markers(testing::steady_audio(1, frames, level), {}));
    }

    ViewWindow open_panel() {
        // The closure keeps its own copy of the editor handle, so it does not refer back to this
        // function's locals when the window calls it later.
        return harness.open({400, 900}, [editor = *core.editor](fw::Window& w, fw::App& a) {
            fw::frame_of(w).note_rendered_view(editor.id());
            return fw::div().size_full().flex().flex_row().child(
                right_panel(editor.read(a), editor.downgrade(), w, a));
        });
    }

    void set_tab(RightTab tab) {
        core.update([&](Editor& editor, EditorContext& cx) {
            editor.panels.right_tab = tab;
            cx.notify();
        });
    }

    void set_left_tab(LeftTab tab) {
        core.update([&](Editor& editor, EditorContext& cx) {
            editor.panels.left_tab = tab;
            cx.notify();
        });
    }

    // The favourites page with no favourite saved.
    void show_no_favourites() {
        core.update([](Editor& editor, EditorContext& cx) {
            editor.panels.left_tab = LeftTab::Favourites;
            editor.favourites.clear();
            cx.notify();
        });
    }

    std::vector<std::string> tab_labels(ViewWindow& window) {
        std::vector<std::string> labels;
        for (const auto& tab : window.find("right-tabs").children()) {
            // A child of the row without text adds no entry, so the result is the visible names in
            // row order.
            if (!tab.text().empty()) {
                labels.push_back(tab.text());
            }
        }
        return labels;
    }

    // Preferences written by a choice land there.
    ui::testing::DataHome folder;
    // The order of these three members matters: they are built from top to bottom and destroyed in
    // reverse. The data folder exists before the core starts and is still there when the core
    // goes, and the app outlives the harness that refers to it.
    testing::EditorFixture core;
    ViewHarness harness{core.app};
};

// One second of a 1 kHz tone at half scale, at 48000 Hz.
inline session::document::SharedAudio tone(std::size_t frames = 48000) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // At 48000 Hz a 1 kHz period takes 48 samples: in the first one i = 12 gives the peak of
        // 0.5 and i = 36 gives -0.5. The length follows frames, so 48000 * 3 makes three seconds.
        samples[i] =
            0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / 48000.0f);
    }
    return *session::document::AudioData::create(48000,
                                                 audio::AudioBuffer::Channels{std::move(samples)});
}

}  // namespace sound_app::editor::view::panels
