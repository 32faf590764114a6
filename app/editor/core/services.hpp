#pragma once
// What the editor core needs from subsystems built on top of it: each is a
// small interface that its subsystem implements and the tests fake. They
// are handed to `Editor::create` together as `EditorServices`.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/core/open_document.hpp"
#include "app/services/recovery_journal.hpp"
#include "app/toasts/toasts.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/prompts.hpp"
#include "framework/core/subscription.hpp"
#include "framework/core/task.hpp"

namespace fw {
class App;
class Window;
template <class T>
class Context;
}  // namespace fw

namespace sound_app::editor {

class Editor;
using EditorContext = fw::Context<Editor>;
// Work to run inside an update of the editor once a question or a save is
// done; dropped when the operation is abandoned.
using Continuation = fw::Fn<void(Editor&, EditorContext&)>;

// The one clock of the editor: commit times, the tick and the journal's
// timing all read it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

// The app's own clock, which also drives its timers (a test app's virtual
// clock in tests): the editor's clock unless a test needs another.
class AppClock final : public Clock {
public:
    explicit AppClock(const fw::App& app) : app_(app) {}
    Instant now() const override;

private:
    const fw::App& app_;
};

// Whether moving the playhead also positions a stopped engine, which plays
// a short snippet there.
enum class Locate : std::uint8_t { No, Yes };

// A track's new strip volume, for the graph the engine plays.
struct LiveTrackVolume {
    std::uint64_t track_id = 0;
    float volume_db = 0.0f;
    // The document's generation just before the change: the graph must hold
    // that state for the change to be all that is missing from it.
    std::uint64_t changed_from = 0;
};

// The parameters of one of a track's effects, for the graph the engine
// plays: every value the effect has, by parameter number.
struct LiveEffectParams {
    std::uint64_t track_id = 0;
    std::uint32_t insert = 0;
    session::Effect effect;
    // As for the volume: the generation just before the change.
    std::uint64_t changed_from = 0;
};

// A take being recorded onto a track, once the engine has opened its gate.
struct LiveTrackTake {
    std::uint32_t document_id = 0;
    std::uint64_t track_id = 0;
    std::uint64_t start = 0;
};

// A track's pan, mute or solo switch, for the graph the engine plays.
struct LiveTrackStrip {
    enum class Control : std::uint8_t { Pan, Mute, Solo };
    std::uint64_t track_id = 0;
    Control control = Control::Pan;
    // The pan (-1 to 1), or 1 for a switch turned on and 0 for one off.
    float value = 0.0f;
    // As for the volume: the generation just before the change.
    std::uint64_t changed_from = 0;
};

// The realtime engine and the recorder.
class Playback {
public:
    virtual ~Playback() = default;
    // Ends the running take and places it.
    virtual void finish_take() = 0;
    // Queues a Stop command; false when it could not be sent.
    virtual bool send_stop() = 0;
    virtual bool has_device() const = 0;
    // Steps the engine once from the UI thread when there is no device.
    virtual void pump_headless() = 0;
    // Recompiles the active session's graph when it changed since.
    virtual void refresh_playback_graph(const OpenDocument* active) = 0;
    // Sends the loop span when it changed.
    virtual void sync_loop_span(const OpenDocument* active) = 0;
    // The playhead moved to `frame` of the active document: a playing graph
    // of it seeks there, a stopped one is located there when asked.
    virtual void follow_playhead(const OpenDocument* active, std::uint64_t frame,
                                 Locate locate) = 0;
    // Sets the volume in the playing graph of `active` instead of preparing
    // a new one, when that graph holds the state the change was made to and
    // no other graph is on its way.
    virtual void set_live_track_volume(const OpenDocument& active, LiveTrackVolume change) = 0;
    // Sets an effect's parameters in the playing graph on the same terms.
    virtual void set_live_effect_params(const OpenDocument& active, LiveEffectParams change) = 0;
    // Sets the master volume in the playing graph on the same terms.
    virtual void set_live_master_volume(const OpenDocument& active, float volume_db,
                                        std::uint64_t changed_from) = 0;
    // The take running onto a track, for the timeline to draw.
    virtual std::optional<LiveTrackTake> track_take() const { return std::nullopt; }
    // Sets a track's pan, mute or solo in the playing graph on the same terms.
    virtual void set_live_track_strip(const OpenDocument& active, LiveTrackStrip change) = 0;
};

// The window's question with its answers in order; none when dismissed.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual fw::Task<std::optional<std::size_t>> ask(fw::Question question) = 0;
};

// Saving a document (its format question, target prompt and writing).
class Saver {
public:
    virtual ~Saver() = default;
    // Runs `on_saved` after the document saved; drops it on failure.
    virtual void save(Editor& editor, EditorContext& cx, std::uint32_t document_id,
                      Continuation on_saved) = 0;
};

// The autosave journal's folders: the editor decides when and what is
// written; the journal keeps it where the next start finds it.
class Journal {
public:
    virtual ~Journal() = default;
    // The document's state folder, made when missing; none when the journal
    // is off or the folder cannot be made.
    virtual std::optional<project::journal::StateFolder> open(std::uint32_t document_id) = 0;
    // The record beside the state that names it; a state without one is
    // never offered back, so a failure fails the write.
    virtual std::expected<void, std::string> write_info(std::uint32_t document_id,
                                                        const services::journal::Info& info) = 0;
    // Removes the document's entry.
    virtual void discard(std::uint32_t document_id) = 0;
};

// The main window around the editor.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void rebuild_menu_bar() = 0;
    // Follows the system's light or dark mode when the stored choice says so.
    virtual void follow_system_appearance() = 0;
    virtual void close_window() = 0;
    // Opens the settings window, or brings it forward, at the named page.
    virtual void open_settings(fw::App& app, std::string_view page) = 0;
};

// Changes the editor follows: the preferences, the window's appearance and
// the AI Connect session. Each call registers `changed` for as long as the
// subscription lives.
class ChangeFeeds {
public:
    virtual ~ChangeFeeds() = default;
    virtual fw::Subscription on_preferences(fw::App& app, fw::Fn<void(fw::App&)> changed) = 0;
    virtual fw::Subscription on_appearance(fw::App& app, fw::Fn<void(fw::App&)> changed) = 0;
    virtual fw::Subscription on_ai_session(fw::App& app, fw::Fn<void(fw::App&)> changed) = 0;
};

// The jobs that fill a document's display caches. Each runs in the
// background and hands its result to the matching completion of the editor
// (`report_missing_files`, `store_file_peaks`, `store_media_peaks`).
class CacheJobs {
public:
    virtual ~CacheJobs() = default;
    virtual void load_session_media(std::uint32_t document_id,
                                    std::shared_ptr<session::GuardedMediaCache> render_state,
                                    session::SharedList<session::MediaRef> media,
                                    std::optional<std::filesystem::path> folder) = 0;
    virtual void file_peaks(std::uint32_t document_id, session::document::SharedAudio audio) = 0;
    virtual void media_peaks(
        std::uint32_t document_id,
        std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media) = 0;
};

struct EditorServices {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Playback> playback;
    std::unique_ptr<Prompter> prompter;
    std::unique_ptr<Saver> saver;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<toasts::Toasts> toasts;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<ChangeFeeds> feeds;
    std::unique_ptr<CacheJobs> cache_jobs;
    // Where the user's favourites file lies; none when unknown.
    std::optional<std::filesystem::path> data_folder;
    // The editor's periodic work, run every 40 ms.
    fw::Fn<void(Editor&, EditorContext&)> tick;
};

}  // namespace sound_app::editor
