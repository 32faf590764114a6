#pragma once
// One open document: its undo history (whose current step is its content),
// its live selection, its change counters, and the per-document records of
// the views, caches and the autosave journal.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/editor/core/analysis_jobs.hpp"
#include "app/editor/core/document_jobs.hpp"
#include "app/editor/core/effect_chain.hpp"
#include "app/editor/core/gesture.hpp"
#include "app/editor/core/history.hpp"
#include "app/editor/core/selection.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/document/document.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/project/journal/state_folder.hpp"

namespace sound_app::editor {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// Waveform peaks; their form belongs to the display-cache jobs.
struct WaveformPeaks;
using SharedPeaks = std::shared_ptr<const WaveformPeaks>;

// The peaks of a single file with the audio they were made from.
struct FilePeaks {
    session::document::SharedAudio made_from;
    SharedPeaks peaks;
};

// The closest zoom of the waveform and the timeline, in frames per pixel.
inline constexpr double CLOSEST_ZOOM = 1.0 / 32.0;

// What the waveform or timeline shows of the document.
struct DocumentView {
    double scroll = 0.0;  // first frame shown
    double frames_per_pixel = 256.0;
    float view_width = 800.0f;
    // A session's track lanes: their vertical scroll (pixels) and the
    // tracks whose automation lane is shown.
    float lane_scroll = 0.0f;
    ExpandedLanes expanded_lanes;
    // A session's timeline has been fitted to its content once.
    bool fitted = false;
};

// Display data derived from the content, and the jobs that make it.
struct DocumentCaches {
    // Decoded session media, shared with background jobs under its lock.
    std::shared_ptr<session::GuardedMediaCache> render_state =
        std::make_shared<session::GuardedMediaCache>();
    // By media id, hashed: each frame of the timeline looks up the media in
    // view.
    std::unordered_map<std::uint64_t, SharedPeaks> media_peaks;
    std::optional<FilePeaks> peaks;
    bool peaks_pending = false;
    bool media_loading = false;
    // The media records the last check started looked at, so that its
    // report can tell the records relinked since it started.
    session::SharedList<session::MediaRef> checked_media;
    // Media that could not be loaded; not tried again.
    std::vector<std::uint64_t> failed_media;
    // The short noises the last search found, with the generation it
    // searched; an edit makes the next search look again.
    struct FoundNoises {
        std::uint64_t generation = 0;
        std::vector<FoundSpan> spans;
    };
    std::optional<FoundNoises> found_noises;
    bool noise_search_running = false;
};

// When the autosave journal last caught up with the document.
struct DocumentJournal {
    std::optional<Instant> unjournaled_since;
    std::optional<Instant> last_write;
    Duration interval = std::chrono::seconds(30);
    Duration quiet_time = std::chrono::seconds(1);
    // The document's state folder, kept between writes so that chunks
    // already there are not written again; out of the document while a
    // background write runs.
    std::optional<project::journal::StateFolder> entry;
    bool write_in_flight = false;
    // The journal holds the current state.
    bool kept_safe = false;
};

// What the document was opened from or last saved as, which decides
// whether Save writes straight back.
struct SourceFormat {
    enum class Kind : std::uint8_t { Audio, Project, None };
    Kind kind = Kind::None;
    codec::ExportFormat audio{};  // the file's format, for `Audio`

    static SourceFormat of_audio(codec::ExportFormat format) { return {Kind::Audio, format}; }
    static SourceFormat project() { return {Kind::Project, {}}; }
    // Opus, MP3 and AAC: writing them again loses quality.
    bool is_lossy() const;

    friend bool operator==(const SourceFormat&, const SourceFormat&) = default;
};

// What a single file brought from its source file and writes back into it:
// the source's tags and picture (the state holds the tags it shows) and the
// chunks it carries unchanged.
struct SourceCarry {
    codec::OpenedTags tags;
    std::vector<codec::CarriedChunk> chunks;

    bool carries_anything() const;
};

// A refused commit: the check's sentence for the user.
using CommitResult = std::expected<bool, std::string>;

struct OpenDocument {
    // A document whose history holds `state` as its one saved step, with an
    // empty selection and both counters at 1.
    OpenDocument(session::document::Document state, std::optional<std::filesystem::path> path,
                 std::string display_name, history::SizeOf size_of);

    // The single-file document of a decoded file, saved at its one step,
    // unless the file had more than two channels: then it has no saved step
    // and no format to save back to, so Save never overwrites the original.
    static OpenDocument from_parts(codec::OpenedFile file, const std::filesystem::path& path);

    // The state's size estimate of the undo history.
    static history::SizeOf standard_size_of();

    // Adds a step unless `state` equals the current state; then only a
    // different selection is taken. Gives whether a step was added, or the
    // refusal of a state that fails the document check.
    CommitResult commit(std::string_view fixed_label, session::document::Document state,
                        Selection selection, Instant now);
    CommitResult commit_owned_label(std::string label, session::document::Document state,
                                    Selection selection, Instant now);
    // For continuous adjustments: commits with the same key less than 600 ms
    // apart make one step. Keeps the selection.
    CommitResult commit_coalescing(CoalesceKey key, std::string_view fixed_label,
                                   session::document::Document state, Instant now);

    // Takes the selection unless it equals the stored one.
    void set_selection(Selection new_selection);

    // Undo (`Direction::Back`) or redo; false when there is no step that way.
    enum class Direction : std::uint8_t { Back, Forward };
    bool step(Direction direction, Instant now);

    // Unsaved unless at the saved step or the user declined to save this
    // very state.
    bool has_unsaved_changes() const;

    // The frame playback starts from for a recording: two seconds before
    // the punch-in with punch on (never before 0), else `start`.
    enum class Punch : std::uint8_t { Off, On };
    static std::uint64_t punch_preroll_start(Punch punch, std::uint64_t punch_in,
                                             std::uint64_t start, const history::History& history);

    history::History history;
    Selection selection;
    std::string display_name;
    std::optional<std::filesystem::path> path;
    std::uint64_t revision = 1;
    std::uint64_t generation = 1;
    std::optional<std::uint64_t> declined_generation;
    std::optional<Instant> last_edit;
    std::uint32_t id = 0;
    // The start-screen task the document serves; NO_TASK for none.
    static constexpr std::uint8_t NO_TASK = 255;
    std::uint8_t task = NO_TASK;
    bool lossy_overwrite_confirmed = false;
    SourceFormat source_format;
    SourceCarry carried;
    // What the project file read held besides the document (its version
    // facts, parts, thumbnail and foreign entries), written back with it.
    std::optional<session::package::Package> kept_package;

    DocumentView view;
    // The effects collected to preview and apply together: view state,
    // neither undone nor saved.
    std::vector<RackItem> rack;
    DocumentCaches caches;
    DocumentJournal journal;
    DocumentJobs jobs;

private:
    CommitResult commit_step(history::Label label, session::document::Document state,
                             Selection selection, Instant now);
    void note_state_change(Instant now);
};

// Sets the view's first frame to `candidate`, held so that the document's
// end comes to the middle of the view and no further (and never below 0).
void clamp_view_scroll(OpenDocument& document, double candidate);
// Scrolls the view to `frame` when it lies before the view or in its last
// twentieth: a tenth of the view then shows before it, and the view never
// starts more than half its width before the document's end.
void reveal_frame(OpenDocument& document, std::uint64_t frame);

}  // namespace sound_app::editor
