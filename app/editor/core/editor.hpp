#pragma once
// The editor entity of the main window: the open documents and which one is
// shown, playback and recording, and the gesture in progress. Every command,
// view and tool reaches the documents through it, on the UI thread, inside
// its update. The views shown beside or instead of the documents (the start
// screen, the tour, the learn panel) are the window's.
//
// Each subsystem keeps its state in its own record here (player, recording,
// meters, transcription, panels; per document the view, caches and journal
// records of `OpenDocument`).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/analysis_jobs.hpp"
#include "app/editor/core/edit_jobs.hpp"
#include "app/editor/core/favourites.hpp"
#include "app/editor/core/file_edits.hpp"
#include "app/editor/core/gesture.hpp"
#include "app/editor/core/job_runner.hpp"
#include "app/editor/core/open_document.hpp"
#include "app/editor/core/services.hpp"
#include "app/preferences/recent_files.hpp"
#include "framework/core/app.hpp"

namespace sound_app::editor {

struct FixReportSlot;

// Emitted when the editor leaves its documents for the start screen (the
// last one closed, or the start screen asked for), so that the window that
// draws the start screen gives it the focus.
struct StartScreenShown {};

// The prepared playback and what it plays.
struct PlayerRecord {
    // A player was prepared and is connected to the engine.
    bool present = false;
    std::uint64_t playhead = 0;
    // A file or rack preview plays; `preview` holds its data.
    bool preview_playing = false;
    bool preview = false;
};

struct RecordingRecord {
    bool running = false;
    // Record over the selection.
    bool punch = false;
};

// What the tick last read of the engine's meters, for the transport's
// level block, the recording indicator and the mixer (play/meters.hpp keeps
// it).
struct MeterRecord {
    // The master output's peaks since the previous tick (linear); after
    // playback they fall by half each tick.
    float output_left = 0.0f;
    float output_right = 0.0f;
    // The highest recent output peak and when it was taken.
    float held_peak = 0.0f;
    Instant held_at{};
    // The input's peaks since the previous tick, while a take runs.
    float input_left = 0.0f;
    float input_right = 0.0f;
    // Live loudness of what plays, in LUFS; each present only when its
    // window is full and the value finite.
    std::optional<double> momentary{};
    std::optional<double> short_term{};
    std::optional<double> integrated{};
    // Each track's peak by track id while a session plays.
    std::map<std::uint64_t, float> track_levels{};
    // The running take's level, one value per 40 ms, newest last.
    std::vector<float> record_peaks{};
};

// The running speech transcription, owned by the speech module: the model
// id is there exactly while one runs.
struct TranscriptionRecord {
    std::optional<std::string> model_id{};
    std::uint64_t job_id = 0;
    std::uint32_t document_id = 0;
    std::int32_t percent = 0;
};

// The editor's clipboard: copied frames of every channel at the rate of the
// file they came from, shared by all documents; null while empty.
struct Clipboard {
    session::document::SharedBuffer audio;
};

// A finished recording to place on its track.
struct Take {
    // Clear what the take covers on the track first.
    bool punch = false;
    session::MediaRef media;
    std::string name;
    std::uint64_t track_id = 0;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

// The pages of the side panels; view state, neither saved nor undone.
enum class LeftTab : std::uint8_t { Files = 0, Effects = 1, Favourites = 2 };
enum class RightTab : std::uint8_t { Fixes = 0, Effects = 1, Markers = 2, Analysis = 3, Mixer = 4 };

// The spectrum's drawing tool: what a drag in the spectrum draws. Chosen
// from the tool strip; a new editor starts with the box.
enum class SpectralTool : std::uint8_t { Box = 0, Paint = 1, Outline = 2 };

struct PanelRecord {
    bool panels_shown = true;
    LeftTab left_tab = LeftTab::Files;
    RightTab right_tab = RightTab::Fixes;
    // The root view moves the keyboard focus to the main area at its next
    // render and clears this.
    bool focus_pending = false;
};

class Editor {
public:
    // Builds the editor, starts its tick and follows the change feeds.
    static fw::Entity<Editor> create(fw::App& app, EditorServices services);

    // ---- Documents
    OpenDocument* active_document();
    const OpenDocument* active_document() const;
    OpenDocument* find_document(std::uint32_t id);
    bool any_unsaved_changes() const;

    // Adds the document with the next id and shows it.
    void push_document(EditorContext& cx, OpenDocument document, std::uint8_t task);
    void activate_document(EditorContext& cx, std::size_t index);
    // Closes at once, without asking; its speech transcription, if one
    // runs, is cancelled.
    void close_document(EditorContext& cx, std::size_t index);
    // Closes, asking first about unsaved changes.
    void request_close_document(EditorContext& cx, std::size_t index);
    // Asks about every unsaved document not excluded, in tab order, showing
    // each first; then runs `then`. Cancel on any abandons everything.
    void confirm_unsaved_then(EditorContext& cx, std::vector<std::uint32_t> excluded,
                              Continuation then);
    // "Save the changes to “{name}”?" with Save, Don’t save and Cancel.
    void prompt_save_changes(EditorContext& cx, std::uint32_t id, Continuation then);
    // The answer handler of that question.
    void save_after_prompt(EditorContext& cx, std::uint32_t id, Continuation then,
                           std::optional<std::size_t> answer);
    // Leaves the documents open and shows the start screen; emits
    // StartScreenShown.
    void show_start_screen(EditorContext& cx);
    // The window's close request: true when it may close now; otherwise
    // the questions run and the window closes after them.
    bool on_window_should_close(EditorContext& cx);

    // ---- Playback
    // Finishes a running recording, stops the engine, drops a preview.
    void stop(EditorContext& cx);

    // ---- History
    enum class HistoryMove : std::uint8_t { Undo, Redo };
    void step_history(EditorContext& cx, HistoryMove move);

    // ---- Selection, refresh and caches
    void select(EditorContext& cx, Selection selection);
    void refresh_after_edit(EditorContext& cx);
    void document_switched(EditorContext& cx);
    void load_session_media(EditorContext& cx);
    void schedule_peaks(EditorContext& cx);
    // A drag near an edge of the view moves it by 4 % of its span that way.
    void scroll_at_edge(EditorContext& cx, ViewEdge edge);
    // Brings the frame at the same fraction of the document as `fraction`
    // of the view's width to the middle.
    void scroll_to_fraction(EditorContext& cx, double fraction);
    // Completions of the cache jobs; a closed document drops the result.
    void report_missing_files(EditorContext& cx, std::uint32_t id,
                              std::vector<std::uint64_t> missing,
                              std::vector<std::uint64_t> failed);
    void store_file_peaks(EditorContext& cx, std::uint32_t id, session::document::SharedAudio audio,
                          SharedPeaks peaks);
    void store_media_peaks(EditorContext& cx, std::uint32_t id,
                           std::vector<std::pair<std::uint64_t, SharedPeaks>> peaks);

    // ---- Opening and recent files (opening.cpp)
    // Activates the document of an open path; reads a project at once;
    // decodes an audio file in the background and adds it when done.
    void open_path(EditorContext& cx, const std::filesystem::path& path, std::uint8_t task);
    // The Open… command: every chosen file in the dialog's order.
    void prompt_open(EditorContext& cx);
    // The completion of a decode for opening; toasts a refusal.
    void finish_open(EditorContext& cx, const std::filesystem::path& path, std::uint8_t task,
                     std::expected<codec::OpenedFile, project::OpenError> loaded);
    // The front of the recent list, and the desktop's recent documents.
    void note_recent_path(EditorContext& cx, const std::filesystem::path& path);
    // Holds the list at most as long as the preferences' limit, at start
    // and on each change of the limit; a list cut short is written back.
    void keep_recent_within(std::uint64_t limit);

    // ---- Saving (saving.cpp)
    enum class SaveAs : std::uint8_t { No, Yes };
    // Writes straight back, asks before writing over a lossy file, or asks
    // for a path. `then` runs after a successful save only.
    void save(EditorContext& cx, std::uint32_t id, SaveAs save_as, Continuation then);
    // Writes the document to `target` in the background.
    void start_save(EditorContext& cx, std::uint32_t id, const std::filesystem::path& target,
                    Continuation then);
    struct SaveOutcome {
        std::uint32_t id;
        std::uint64_t generation;  // when the write started
        session::document::Document written;
        std::filesystem::path target;
        SourceFormat format;
        std::expected<void, std::string> result;
    };
    void finish_save(EditorContext& cx, SaveOutcome outcome, Continuation then);

    // ---- Mix to new file (mix_to_file.cpp)
    // Renders the active session in the background and opens the mix as a
    // new, unsaved single file with the session's markers.
    void mix_to_file(EditorContext& cx);

    // ---- Autosave journal (journal_writing.cpp)
    // Keeps the document at `index` in the journal now, unless saved or
    // declined.
    services::journal::KeepStatus write_autosave_journal(std::size_t index);
    // Every document, in tab order, as quitting does.
    services::journal::KeepStatus keep_all_for_recovery();
    // The tick's slow work (every twelfth tick): removes the entry of each
    // document back at its saved step and, unless a pointer drag is in
    // progress, starts a background write of each document that has been
    // changed long enough ago and is quiet now.
    void write_due_journals(EditorContext& cx);
    struct JournalOutcome {
        std::uint32_t id;
        project::journal::StateFolder entry;
        services::journal::Info info;
        std::expected<void, std::string> result;
    };
    void report_journal_write(EditorContext& cx, JournalOutcome outcome);

    // ---- View modes and session assembly (view_modes.cpp)
    // The mix view: the active session, the last open one, or a new one
    // holding the active file when that is saved.
    void open_as_session(EditorContext& cx);
    // The wave view: the file of the first selected clip, else the last
    // open single file.
    void show_wave_view(EditorContext& cx);
    // Opens the file a clip of the active session plays, when it is found
    // with its content; else "File missing".
    void open_source_file(EditorContext& cx, std::uint64_t clip_id);
    // Asks for files and adds them at the playhead (a session), or opens
    // them (a single file or nothing open).
    void insert_audio(EditorContext& cx);
    enum class AtStart : std::uint8_t { No, Yes };
    // Decodes the file in the background and adds it to the active session
    // as a clip, on `track` or on a new track.
    void add_files_to_session(EditorContext& cx, const std::filesystem::path& path,
                              std::optional<std::size_t> track, AtStart at_start);
    enum class Missing : std::uint8_t { No, Yes };
    // A file row of the left panel: a missing file is looked for; a present
    // one goes into the active session at the playhead, on the selected
    // track when the selection names one that still exists.
    void on_file_row_click(EditorContext& cx, const std::filesystem::path& path, Missing missing);

    // ---- Start-up and recovery (recovery.cpp)
    // The files of the command line, the demo when asked for, then the
    // question about the work that earlier runs kept.
    enum class Demo : std::uint8_t { No, Yes };
    void open_startup_files(EditorContext& cx, const std::vector<std::filesystem::path>& files,
                            Demo demo, std::vector<services::journal::Entry> kept);
    // "Open" reopens each kept document as "{name} (recovered)" and removes
    // its old entry once it is journaled again; "Throw away" removes them;
    // "Decide later" and no answer keep them for the next start.
    void restore_from_journal(EditorContext& cx, std::optional<std::size_t> answer,
                              std::vector<services::journal::Entry> kept);
    // The built-in demo session, written into the data folder the first
    // time and reused after.
    void open_demo(EditorContext& cx);

    // ---- Media links (media_links.cpp)
    // Looks for the active session's missing media beside the project and
    // beside the first missing file, and relinks what it finds; with
    // nothing found, asks for the first missing file.
    void locate_missing_media(EditorContext& cx);
    // Points each media reference at its new path when the file there holds
    // the same content, as one undo step "Find files".
    void relink_media(EditorContext& cx,
                      const std::vector<std::pair<std::uint64_t, std::filesystem::path>>& links);

    // ---- Background jobs (edit_jobs.cpp, fix_recording.cpp, analysis_jobs.cpp)
    // Starts an edit job on the active single file unless one runs on it
    // (then "Working on {step}…" and `on_done` gets that text); false when
    // nothing started.
    bool start_edit_job(EditorContext& cx, std::string label, EditBody body,
                        EditDone on_done = nullptr);
    // Commits a job's outcome as one step when the stamp's document is open
    // with the same generation; a closed document drops it silently.
    void complete_edit_job(EditorContext& cx, std::string label, JobStamp stamp,
                           EditOutcome outcome, EditDone on_done);
    // Drops the document's running edit job: nothing is applied or shown.
    void cancel_edit_job(EditorContext& cx, std::uint32_t document_id);
    // An effect or a whole rack on the selection, or on the whole file.
    void run_named_edit(EditorContext& cx, std::string label, std::vector<RackItem> items);
    // "Fix my recording" to the preferences' loudness target (0..4).
    void fix_recording(EditorContext& cx, std::size_t loudness_target);
    void fix_result_toast(EditorContext& cx, FixReportSlot& slot,
                          const std::expected<void, std::string>& result);
    void analyze(EditorContext& cx, AnalyzeRange range);
    // "Measure": the right-hand panel turns to the page that shows the
    // result (Analysis for a file, the first page for a session), then the
    // selection, or the whole file, is measured.
    void on_analyze(EditorContext& cx);
    // Starts the session overview when it is due.
    void refresh_session_overview(EditorContext& cx);
    // Selects the next found span after the selection, wrapping round.
    void select_next_span(EditorContext& cx, std::span<const FoundSpan> spans);

    // ---- Notices
    // Reports a performed action ("cut", "open" ...) to the active editor
    // guide, once per guide.
    static void notify_guide(fw::App& app, std::string_view action);

    // ---- Clipboard and selection edits (clipboard_edits.cpp)
    void copy(EditorContext& cx);
    void paste(EditorContext& cx, audio_edits::PasteMode mode);
    void delete_selection(EditorContext& cx);
    void split(EditorContext& cx);
    void deselect(EditorContext& cx);
    // Factor 2 halves the frames per pixel; nothing is committed.
    void zoom_by(EditorContext& cx, double factor);

    // ---- Session edits (track_edits.cpp). Continuous ones coalesce into
    // one step per gesture; the others are plain steps.
    // The volume reaches a playing graph as a command, before the refresh
    // would ask for a new graph.
    // `label` names the step, in the user's language.
    void set_track_volume(EditorContext& cx, std::uint64_t track_id, float volume_db,
                          std::string_view label);
    // A track named by `name` ("Track {n}", {n} its number) as the step
    // `label`, both in the user's language.
    void add_track(EditorContext& cx, std::string_view label, std::string_view name);
    void place_take(EditorContext& cx, std::string_view label, const Take& take);
    void move_clip(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                   std::size_t target_track, std::uint64_t new_start);
    void trim_clip_start(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                         std::uint64_t frame);
    void trim_clip_end(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                       std::uint64_t frame);
    void set_clip_fade_in(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                          std::uint64_t length);
    void set_clip_fade_out(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                           std::uint64_t length);
    void set_clip_gain(EditorContext& cx, std::string_view label, std::uint64_t clip_id,
                       float gain_db);
    void move_automation_point(EditorContext& cx, std::string_view label,
                               const session::automation::Target& target, std::uint64_t track_id,
                               std::size_t point_index, std::uint64_t frame, float value);
    void move_marker(EditorContext& cx, std::size_t index, std::uint64_t start);

    // ---- Timeline gestures (gesture.cpp)
    void drag_gesture(EditorContext& cx, const DragPoint& pointer);
    void end_gesture(EditorContext& cx);
    Selection selection_snapshot() const;
    // Moves the playhead, held within the active document; a playing engine
    // follows, a stopped one too with `Locate::Yes`. Seeking by a drag
    // positions a stopped engine, hence the default.
    void set_playhead(EditorContext& cx, std::uint64_t frame, Locate locate = Locate::Yes);

    // ---- Automation points (automation_edits.cpp)
    // A press on a track's automation strip: on the point `hit` a single
    // click grabs it and a double click removes it; elsewhere a point is
    // added at `frame`, at `height` of the strip (0 its top, 1 its bottom),
    // and grabbed.
    void edit_automation(EditorContext& cx, std::uint64_t track_id,
                         const session::automation::Target& target, std::optional<std::size_t> hit,
                         std::uint64_t frame, float height, std::uint32_t clicks);

    // ---- State
    std::vector<OpenDocument> documents;
    std::optional<std::size_t> active;
    std::uint32_t next_document_id = 1;
    PlayerRecord player;
    RecordingRecord recording;
    MeterRecord meters;
    TranscriptionRecord transcription;
    PanelRecord panels;
    // The pointer gesture in progress.
    std::optional<Gesture> drag;
    Clipboard clipboard;
    EditPreferences edit_preferences;
    Instant created_at{};
    // Newest first; the start screen lists them.
    settings::recent::RecentFiles recent_files;
    // The rate of a new document when none is asked for or given by a file:
    // the stored "Sample rate for new files".
    std::uint32_t default_sample_rate = ::Preferences{}.sample_rate;
    SpectralTool spectral_tool = SpectralTool::Box;

    // The built-in presets, then the user's favourites.
    std::vector<Favourite> favourites;
    // Transcription and other jobs on threads of their own.
    JobRunner job_runner;

    EditorServices services;

private:
    explicit Editor(EditorServices services) : services(std::move(services)) {}
    void start_tick(EditorContext& cx);
    void follow_changes(EditorContext& cx);
    // The common end of a plain edit: commit with the selection (clamped to
    // a file's length) and refresh, or log and show the refusal.
    CommitResult commit_edit(EditorContext& cx, std::string_view label,
                             session::document::Document state, Selection selection);
    void refuse_edit(EditorContext& cx, std::string_view text);
    // The end of a continuous edit: one step per coalescing run. `live`
    // runs after a step was added or replaced and before the refresh, so a
    // change the playing graph takes at once leaves it current.
    bool commit_continuous(EditorContext& cx, CoalesceKey key, std::string_view label,
                           session::document::Document state,
                           const std::function<void()>& live = {});
    // Runs `change` on a copy of the active session and commits it plainly
    // with the selection it gives (none: refused with "That did not work.");
    // refreshes in every case. Gives whether a step was added.
    using SessionChange =
        std::function<std::optional<Selection>(session::Session&, const Selection&)>;
    bool session_step(EditorContext& cx, std::string_view label, const SessionChange& change);
    // Runs `change` on a copy of the active session and commits it as part
    // of the continuous run `key`.
    using ContinuousChange = std::function<void(session::Session&)>;
    void continuous_session_edit(EditorContext& cx, CoalesceKey key, std::string_view label,
                                 const ContinuousChange& change);
    void drag_session(EditorContext& cx, const DragPoint& pointer, const Gesture& gesture);
    void drag_file(EditorContext& cx, const DragPoint& pointer, const Gesture& gesture);

    std::vector<fw::Subscription> subscriptions_;
    fw::Task<> tick_;
};

// The editor the main window registered, while it exists.
struct EditorGlobal {
    fw::WeakEntity<Editor> editor;
    static std::optional<fw::Entity<Editor>> get(fw::App& app);
};

void show_toast(toasts::Toasts& toasts, std::string text);
void show_sticky_toast(toasts::Toasts& toasts, std::string text);
// A toast's "Open Settings": the settings window at its "Audio" page, while
// the editor exists.
toasts::ToastAction open_audio_settings(fw::WeakEntity<Editor> editor);

}  // namespace sound_app::editor
