#pragma once
// An editor on a test app whose playback is the real engine-backed
// service; the other services are the core's fakes, logging into one list.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/core/play/playback.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "sound/engine/recording.hpp"

namespace sound_app::editor::play::testing {

using editor::testing::Log;

struct PlayFixture {
    explicit PlayFixture(std::shared_ptr<audio::host::Host> host = nullptr) {
        EditorServices services = editor::testing::fake_services(app, log);
        auto engine = std::make_unique<EnginePlayback>(
            PlaybackConfig{.host = std::move(host),
                           .preferences = [this] { return preferences; },
                           .take_folder = take_folder},
            *services.clock);
        playback = engine.get();
        services.playback = std::move(engine);
        services.tick = [](Editor& editor, EditorContext& cx) { play::tick(editor, cx); };
        editor.emplace(Editor::create(app, std::move(services)));
    }
    PlayFixture(const PlayFixture&) = delete;
    PlayFixture& operator=(const PlayFixture&) = delete;

    // The takes recorded, into the folder given here or the one takes
    // without a device go to, go with the fixture whatever the test's end.
    ~PlayFixture() {
        editor.reset();
        std::error_code ignored;
        std::filesystem::remove_all(take_folder, ignored);
        std::filesystem::remove_all(engine::record::silent_take_folder(), ignored);
    }

    template <class F>
    decltype(auto) update(F&& f) {
        return editor->update(app, std::forward<F>(f));
    }
    const Editor& read() const { return editor->read(app); }

    void open(OpenDocument document) {
        update([&](Editor& e, EditorContext& cx) {
            e.push_document(cx, std::move(document), OpenDocument::NO_TASK);
        });
        app.run_until_parked();
    }

    bool logged(std::string_view line) const { return std::ranges::find(*log, line) != log->end(); }

    const std::filesystem::path take_folder =
        std::filesystem::temp_directory_path() /
        ("vantro-play-test-takes-" + std::to_string(::getpid()));
    fw::testing::TestApp app;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    PlaybackPreferences preferences;
    EnginePlayback* playback = nullptr;
    std::optional<fw::Entity<Editor>> editor;
};

inline OpenDocument file_document(session::document::SharedAudio audio, std::string name = "file") {
    return OpenDocument(session::document::Document(session::document::File{audio, {}}),
                        std::nullopt, std::move(name), OpenDocument::standard_size_of());
}

// A session at 48000 Hz with one track of each kind given.
inline OpenDocument session_document(std::vector<session::TrackKind> kinds,
                                     std::optional<std::filesystem::path> path = std::nullopt) {
    session::Session session(48000);
    for (const session::TrackKind kind : kinds) {
        session.add_track("track", kind);
    }
    return OpenDocument(session::document::Document(std::move(session)), std::move(path), "session",
                        OpenDocument::standard_size_of());
}

// A session at 48000 Hz of one track with one clip from 0 of `frames`.
inline OpenDocument one_clip_session(std::uint64_t frames) {
    session::Session session(HEADLESS_RATE);
    session.add_track("steady", session::TrackKind::Other);
    const std::uint64_t media = session.intern_media({.id = session.draw_id(),
                                                      .path = "/steady.wav",
                                                      .relative = std::nullopt,
                                                      .fingerprint = {},
                                                      .sample_rate = HEADLESS_RATE,
                                                      .channels = 1,
                                                      .frames = frames});
    session.add_clip(0, media, "steady", 0, frames);
    return OpenDocument(session::document::Document(std::move(session)), std::nullopt, "session",
                        OpenDocument::standard_size_of());
}

// Puts a steady `level` in the media cache of an open session for each of
// its media, as if the files had been decoded.
inline void put_steady_media(OpenDocument& document, float level) {
    auto& cache = *document.caches.render_state;
    const std::lock_guard lock(cache.lock);
    for (const auto& media : *document.history.session()->media) {
        cache.cache.put(media->id,
                        std::make_shared<const audio::AudioBuffer>(
                            audio::AudioBuffer::create(HEADLESS_RATE,
                                                       {std::vector<float>(media->frames, level)})
                                .value()));
    }
}

}  // namespace sound_app::editor::play::testing
