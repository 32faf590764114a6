#pragma once
// An editor whose background jobs wait until the test runs them, so that a
// test can act while a job is under way.

#include <string>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"

namespace sound_app::editor::testing {

struct JobFixture : EditorFixture {
    JobFixture() : EditorFixture(fw::testing::BackgroundMode::Held) {}

    void open(session::document::Document state) {
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(cx,
                                 OpenDocument(std::move(state), std::nullopt, "take",
                                              OpenDocument::standard_size_of()),
                                 OpenDocument::NO_TASK);
        });
    }
    void open(const session::document::SharedAudio& audio) { open(file_with_markers(audio, {})); }

    void select(Selection selection) {
        update([&](Editor& editor, EditorContext& cx) { editor.select(cx, std::move(selection)); });
    }

    // Runs every queued background job and what follows on the UI thread.
    void run_jobs() {
        while (app.queued_background_jobs() > 0) {
            app.run_background();
        }
        app.run_until_parked();
    }

    const OpenDocument& active() const { return *read().active_document(); }
    const audio::AudioBuffer& active_audio() const {
        return active().history.audio_file()->audio->buffer();
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> shown;
        for (const std::string& line : *log) {
            if (line.starts_with("toast ")) {
                shown.push_back(line.substr(6));
            }
        }
        return shown;
    }
};

}  // namespace sound_app::editor::testing
