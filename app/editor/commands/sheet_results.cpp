/*
 * Supplies the sheets' starting values and carries confirmed ones back into the active document.
 * The openers return copies, or nothing when the document does not suit the sheet. The confirming
 * functions look the document up afresh and then take different roads: conversion runs as an edit
 * job, clip time and names go through edit callbacks, and tags with the cover are committed
 * directly. Clips and tracks are found again by id, markers by index.
 */
#include "app/editor/commands/sheet_results.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/editor/commands/document_texts.hpp"
#include "app/editor/commands/frame.hpp"
#include "app/editor/core/edit_jobs.hpp"
#include "base/files.hpp"

namespace sound_app::editor::commands {
namespace {

constexpr double LEAST_STRETCH = 0.25;
constexpr double MOST_STRETCH = 4;
constexpr float MOST_PITCH = 24;
constexpr float LEAST_GAIN_DB = -60;
constexpr float MOST_GAIN_DB = 24;
// Keeps the division in stretched_length away from zero when a clip's stored stretch is zero or
// negative.
constexpr double SMALLEST_OLD_STRETCH = 0.000001;

// The result points into the document's history, so a caller copies what it needs before the next
// commit.
const session::document::Document* active_state(const Editor& editor) {
    const OpenDocument* document = editor.active_document();
    return document == nullptr ? nullptr : &document->history.current_state();
}

// info_start and apply_info_sheet both read through this function, so a sheet confirmed untouched
// compares equal even where reading has shortened a stored tag.
session::document::Tags tags_of(const session::document::Document& state) {
    return {
        .title = session::document::read_tags(state.extra, session::document::tag_key::TITLE),
        .artist = session::document::read_tags(state.extra, session::document::tag_key::ARTIST),
        .album = session::document::read_tags(state.extra, session::document::tag_key::ALBUM),
        .comment = session::document::read_tags(state.extra, session::document::tag_key::COMMENT)};
}

// Compares field by field. A tag added to the sheet must be added here too, or a change to it
// alone would pass for no change.
bool same_tags(const session::document::Tags& a, const session::document::Tags& b) {
    return a.title == b.title && a.artist == b.artist && a.album == b.album &&
           a.comment == b.comment;
}

// Searches all tracks, since a selection names its clips by id alone. The pointer holds only while
// the session stays unchanged.
const session::Clip* find_clip(const session::Session& session, std::uint64_t id) {
    for (const auto& track : *session.tracks) {
        for (const auto& clip : *track->clips) {
            if (clip->id == id) {
                return &*clip;
            }
        }
    }
    return nullptr;
}

// The stored length already includes the clip's old stretch, so that is divided out before the new
// factor is applied. A clip of 48000 frames at stretch 2 stands for 24000 unstretched ones, and a
// factor of 0.5 makes it 12000.
std::uint64_t stretched_length(const session::Clip& clip, double factor) {
    const double length =
        static_cast<double>(clip.length) / std::max(clip.stretch, SMALLEST_OLD_STRETCH) * factor;
    // Even the shortest clip keeps one frame.
    const double rounded = std::max(std::round(length), 1.0);
    // The limit is 2 to the power of 64, the first value the type cannot hold. Converting it or
    // anything larger would be undefined, so the length stops at the type's maximum.
    return rounded >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                             : static_cast<std::uint64_t>(rounded);
}

void retime(session::Clip& clip, double factor, float pitch) {
    // The length must come first, because stretched_length reads the old stretch that the next
    // line overwrites.
    clip.length = stretched_length(clip, factor);
    clip.stretch = factor;
    clip.pitch_semitones = pitch;
    // Fades keep their lengths unless the clip has become too short, and then the fade-in has
    // priority. With 1000 frames, a fade-in of 800 and a fade-out of 600, the fade-out drops to
    // 200. The subtraction below cannot wrap, as the fade-in is by then no longer than the clip.
    clip.fade_in.length = std::min(clip.fade_in.length, clip.length);
    clip.fade_out.length = std::min(clip.fade_out.length, clip.length - clip.fade_in.length);
    clip.gain_db = std::clamp(clip.gain_db, LEAST_GAIN_DB, MOST_GAIN_DB);
}

// Renames the marker at `index` of `markers`; false when there is none.
bool rename_marker(session::SharedList<session::Marker>& markers, std::uint64_t index,
                   const std::string& name) {
    // Compared at full width, before the index is narrowed to size_t.
    if (index >= markers->size()) {
        return false;
    }
    auto& list = markers.make_mut();
    list[static_cast<std::size_t>(index)].make_mut().name = name;
    // Markers are ordered by start. The sort is stable, so markers at the same position keep their
    // order, and a list that was in order keeps every index.
    std::ranges::stable_sort(list, {}, [](const auto& marker) { return marker->start; });
    return true;
}

}  // namespace

std::optional<ConvertStart> convert_start(const Editor& editor) {
    const OpenDocument* document = editor.active_document();
    // The audio file is null for a session, which lets start_convert use this function as its test
    // for a single file.
    if (document == nullptr || document->history.audio_file() == nullptr) {
        return std::nullopt;
    }
    const auto& audio = *document->history.audio_file()->audio;
    return ConvertStart{.rate = audio.sample_rate(),
                        .channels = audio.channel_count() <= 1 ? std::size_t{1} : 2};
}

std::optional<ClipTimeStart> clip_time_start(Editor& editor) {
    const OpenDocument* document = editor.active_document();
    // Tested before the kind of document is looked at, so a single file with no clip selected also
    // brings the toast.
    if (document == nullptr || document->selection.clips.empty()) {
        show_toast(*editor.services.toasts,
                   std::string(DocumentCommandTexts::current().click_a_clip_first));
        return std::nullopt;
    }
    const session::Session* session = document->history.session();
    const session::Clip* clip =
        session == nullptr ? nullptr : find_clip(*session, document->selection.clips.front());
    if (clip == nullptr) {
        return std::nullopt;
    }
    return ClipTimeStart{.clip = clip->id,
                         .stretch = clip->stretch,
                         .pitch_semitones = static_cast<double>(clip->pitch_semitones)};
}

std::optional<InfoValues> info_start(const Editor& editor) {
    const session::document::Document* state = active_state(editor);
    if (state == nullptr) {
        return std::nullopt;
    }
    return InfoValues{.tags = tags_of(*state), .cover = state->picture};
}

// Channels come before the rate here but after it in jobs::convert; both are plain numbers, so a
// mixed-up call may well compile. The job's function captures them by value and so does not depend
// on this call's arguments.
void start_convert(Editor& editor, EditorContext& cx, std::size_t channels, std::uint32_t rate) {
    if (!convert_start(editor)) {
        return;
    }
    (void)editor.start_edit_job(
        cx, std::string(DocumentCommandTexts::current().sample_rate_and_channels),
        [rate, channels](EditJob job) { return jobs::convert(std::move(job), rate, channels); });
}

void apply_clip_time(Editor& editor, EditorContext& cx, std::uint64_t clip, double stretch,
                     double pitch_semitones) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;  // a single file has no clips to retime
    }
    // The range is enforced here, whatever the sheet allowed: 10 becomes 4 and 0.1 becomes 0.25.
    // Clamping would let a NaN through, so a value that is not finite becomes 1.
    const double factor =
        std::isfinite(stretch) ? std::clamp(stretch, LEAST_STRETCH, MOST_STRETCH) : 1.0;
    const auto narrowed = static_cast<float>(pitch_semitones);
    // Tested after narrowing, so a number that turns infinite as a float gives 0 and not 24.
    const float pitch = std::isfinite(narrowed) ? std::clamp(narrowed, -MOST_PITCH, MOST_PITCH) : 0;
    (void)edit_active_session(
        editor, cx, DocumentCommandTexts::current().speed_and_pitch,
        [&](session::Session& session, const Selection& selection) -> EditOutcome {
            for (auto& track : session.tracks_mut()) {
                const auto& clips = *track->clips;
                const auto found =
                    std::ranges::find(clips, clip, [](const auto& c) { return c->id; });
                // Tracks without the clip are passed over before make_mut, so only the track that
                // holds it is opened for writing.
                if (found == clips.end()) {
                    continue;
                }
                // Kept as an index because `found` belongs to the list as it was read, while the
                // writable list is fetched anew below.
                const auto at = static_cast<std::size_t>(found - clips.begin());
                session::Track& changed = session::Track::make_mut(track);
                retime(session::Clip::make_mut(changed.clips_mut()[at]), factor, pitch);
                // A new length can change which clips overlap and by how much, so after
                // normalize_clips the overlaps are faded again in the track's own curve.
                changed.normalize_clips();
                changed.crossfade_overlaps(changed.crossfade);
                break;
            }
            return selection;
        });
}

void apply_info_sheet(Editor& editor, EditorContext& cx, const InfoValues& values) {
    OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return;
    }
    const session::document::Document& current = document->history.current_state();
    // Compared with the document as it is now, not as it was when the sheet opened.
    if (same_tags(tags_of(current), values.tags) && current.picture == values.cover) {
        return;
    }
    // The change is made on a copy. `current` refers into the history, so it is not used once the
    // commit has run.
    session::document::Document state = current;
    state.set_metadata(values.tags, values.cover);
    Selection selection = document->selection;
    // Keeps a file's selection inside its length, end first so that the start can be held to it.
    // With 1000 frames, 400 to 1500 becomes 400 to 1000, and 1200 to 1500 becomes an empty
    // selection at 1000.
    if (document->history.audio_file() != nullptr) {
        const std::uint64_t length = document->history.length_frames();
        selection.end = std::min(selection.end, length);
        selection.start = std::min(selection.start, selection.end);
    }
    // This goes to the document without an edit helper, so the refusal and the refresh are handled
    // below.
    const auto committed =
        document->commit(DocumentCommandTexts::current().file_info, std::move(state),
                         std::move(selection), editor.services.clock->now());
    if (!committed) {
        refuse_edit(editor, cx, committed.error());
        return;
    }
    editor.refresh_after_edit(cx);
}

// `value` is an id for a track but a position for a marker, so `target` must match where the
// number came from.
void apply_name(Editor& editor, EditorContext& cx, RenameTarget target, std::uint64_t value,
                const std::string& name) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr || name.empty()) {
        return;
    }
    const std::string_view label = DocumentCommandTexts::current().rename;
    if (target == RenameTarget::Track) {
        if (!document->history.is_session()) {
            return;  // a file has no tracks
        }
        (void)edit_active_session(
            editor, cx, label,
            [&](session::Session& session, const Selection& selection) -> EditOutcome {
                for (auto& track : session.tracks_mut()) {
                    if (track->id == value) {
                        session::Track::make_mut(track).name = name;
                        break;
                    }
                }
                return selection;
            });
        return;
    }
    if (document->history.is_session()) {
        (void)edit_active_session(
            editor, cx, label,
            [&](session::Session& session, const Selection& selection) -> EditOutcome {
                (void)rename_marker(session.markers, value, name);
                // The result of rename_marker is dropped: an index past the end leaves the markers
                // as they were and is no refusal.
                return selection;
            });
        return;
    }
    (void)edit_active_file(
        editor, cx, label,
        [&](session::document::File& file, const Selection& selection) -> EditOutcome {
            (void)rename_marker(file.markers, value, name);
            return selection;
        });
}

std::optional<std::string> current_name(const Editor& editor, RenameTarget target,
                                        std::uint64_t value) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return std::nullopt;
    }
    const session::Session* session = document->history.session();
    if (target == RenameTarget::Track) {
        if (session == nullptr) {
            return std::nullopt;
        }
        const auto& tracks = *session->tracks;
        const auto found = std::ranges::find(tracks, value, [](const auto& t) { return t->id; });
        return found == tracks.end() ? std::nullopt : std::optional((*found)->name);
    }
    // A document without a session is taken to hold a single file, which is why audio_file() is
    // used here without a null test.
    const auto& markers =
        session != nullptr ? *session->markers : *document->history.audio_file()->markers;
    return value < markers.size() ? std::optional(markers[static_cast<std::size_t>(value)]->name)
                                  : std::nullopt;
}

std::optional<session::document::Picture> read_cover_file(const std::filesystem::path& path) {
    // The size is checked before a byte is read, so a huge file costs
    // nothing.
    auto bytes = base::fs_util::read_limited(path, session::document::PICTURE_LIMIT);
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes are moved, not copied, into a vector shared as const.
    return session::document::Picture::from_bytes(
        std::make_shared<const std::vector<std::byte>>(std::move(*bytes)));
}

}  // namespace sound_app::editor::commands
