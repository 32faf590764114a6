// Recording for the editor: starting a take (where it goes, its file, the
// capture, count-in and punch), finishing it, and turning it into a clip
// or a new document.

#include <fmt/format.h>
#include <algorithm>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/editor/core/play/prepared_graph.hpp"
#include "base/log.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/dsp/loudness/loudness.hpp"
#include "sound/host/devices.hpp"

namespace sound_app::editor::play {
namespace {

namespace fs = std::filesystem;

// About -45 dBFS: below this peak the take is called quiet.
constexpr float QUIET_PEAK = 0.0056f;
// Tested against the integrated loudness of a decoded new-file take. Session takes pass no level
// and are judged by their peak alone.
constexpr double QUIET_LOUDNESS = -50.0;
// Upper limit applied in arm_count_in: a preference of 5 bars gives 2.
constexpr std::uint32_t COUNT_IN_BARS_MAX = 2;

// Replaces the first occurrence of the placeholder; a text without it comes back unchanged, so a
// translation that lacks the placeholder still shows.
std::string with_value(std::string_view text, std::string_view placeholder,
                       std::string_view value) {
    std::string result(text);
    if (const auto at = result.find(placeholder); at != std::string::npos) {
        result.replace(at, placeholder.size(), value);
    }
    return result;
}

std::string file_name(const fs::path& path) {
    return path.filename().string();
}

// localtime_r fills the caller's own struct, whereas std::localtime hands out shared static
// storage that another thread could overwrite.
std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

// Tells the user why a take did not start. The two microphone cases explain themselves in their
// toast; everything else gets a general text, so the detail goes to the log.
void report_start_failure(toasts::Toasts& toasts, const AudioError& error) {
    switch (error.kind()) {
        case AudioError::Kind::NoDevice:
            show_sticky_toast(toasts, std::string(texts::tr(texts::NO_MICROPHONE)));
            return;
        case AudioError::Kind::MicrophoneDenied:
            show_sticky_toast(toasts, std::string(texts::tr(texts::MICROPHONE_DENIED)));
            return;
        default:
            base::log::warn(texts::LOG_TARGET, "recording could not start: {}", error.fmt());
            show_sticky_toast(toasts, std::string(texts::tr(texts::RECORDING_FAILED)));
    }
}

// The track a session take goes to: the selected one, else the first
// dialogue track, else the first.
std::optional<std::uint64_t> take_track(const session::Session& session,
                                        const Selection& selection) {
    const auto& tracks = *session.tracks;
    // Must come before the last line, where tracks.front() on an empty list would be undefined.
    if (tracks.empty()) {
        return std::nullopt;
    }
    // The selected id counts only while a track of this session still has it. With tracks 4 (not
    // dialogue) and 7 (dialogue), a selection of 9 falls through to 7; with no dialogue track it
    // would end at 4.
    if (selection.track && std::ranges::any_of(tracks, [&](const auto& track) {
            return track->id == *selection.track;
        })) {
        return selection.track;
    }
    const auto dialogue = std::ranges::find_if(
        tracks, [](const auto& track) { return track->kind == session::TrackKind::Dialogue; });
    return (dialogue != tracks.end() ? *dialogue : tracks.front())->id;
}

// Call this before the transport starts: both users set the count-in first and then start playing.
void arm_count_in(Player& player, const PlaybackPreferences& preferences) {
    // Arming looks at the preference itself, the bar count below at its capped value. A preference
    // of 0 leaves the count-in disarmed with 0 bars.
    player.count_in = {.armed = preferences.count_in != 0,
                       .bpm = static_cast<float>(preferences.tempo),
                       .volume = 0.5f,
                       .beats_per_bar = preferences.beats_per_bar};
    player.count_in_bars = std::min<std::uint32_t>(preferences.count_in, COUNT_IN_BARS_MAX);
}

// A new-file take plays nothing: an empty session keeps the engine's
// transport (and the count-in) running while the gate is open.
void play_scratch_graph(Player& player, const PlaybackPreferences& preferences, Instant now) {
    session::GuardedMediaCache cache;
    // Session, graph and stamp all use the device rate.
    auto prepared = prepare_graph(session::Session(player.device_rate), cache, player.device_rate);
    // Capture is already running when this is called, so a graph that cannot be prepared leaves
    // the take recording without a transport.
    if (!prepared) {
        return;
    }
    // Id 0 is also what TakePlan holds for a take that belongs to no document.
    GraphStamp stamp{.strips = std::move(prepared->strips),
                     .changes = 0,
                     .document_id = 0,
                     .rate = player.device_rate,
                     .preview = true};
    // Arm and play only once the player has accepted the graph, with the count-in set before
    // play_from starts the transport.
    if (player.swap_graph(std::move(prepared->graph), std::move(stamp))) {
        arm_count_in(player, preferences);
        (void)player.play_from(0, std::nullopt, now);
    }
}

// Where a take is to go, decided from the active document before anything
// is created; none (with the user told) when it cannot be recorded.
struct TakePlan {
    // The defaults describe a new-file take: no document, no folder, play from 0. plan_take fills
    // in more as it learns about the active document.
    TakeTarget target = NewFileTake{};
    std::uint32_t document_id = 0;
    std::uint32_t document_rate = HEADLESS_RATE;
    std::uint64_t play_start = 0;
    std::optional<fs::path> document_folder;
};

// An empty optional means the take is refused and the user has been told; a plan with the default
// target is a valid new-file take. Keep the two apart, since start_recording stops silently on the
// first.
std::optional<TakePlan> plan_take(Editor& editor) {
    const OpenDocument* document = editor.active_document();
    TakePlan plan;
    if (document == nullptr) {
        return plan;
    }
    plan.document_rate = document->history.sample_rate();
    const session::Session* session = document->history.session();
    // A document without a session, such as a plain audio file, has no tracks to record onto, so
    // its take becomes a file of its own.
    if (session == nullptr) {
        return plan;
    }
    const auto track = take_track(*session, document->selection);
    if (!track) {
        show_toast(*editor.services.toasts, std::string(texts::tr(texts::ADD_TRACK)));
        return std::nullopt;
    }
    std::optional<FrameSpan> punch;
    if (editor.recording.punch) {
        const Selection& selection = document->selection;
        // A punch needs at least one frame: a selection from 4800 to 4800 is refused, one from
        // 4800 to 4801 is accepted.
        if (selection.end <= selection.start) {
            show_toast(*editor.services.toasts, std::string(texts::tr(texts::SELECT_PUNCH)));
            return std::nullopt;
        }
        punch = FrameSpan{selection.start, selection.end};
    }
    // Playback may begin somewhere other than the punch start, so the start position is kept apart
    // from the span. With punch off, the 0 merely fills the argument.
    plan.play_start = OpenDocument::punch_preroll_start(
        punch ? OpenDocument::Punch::On : OpenDocument::Punch::Off, punch ? punch->start : 0,
        editor.player.playhead, document->history);
    plan.target = TrackTake{.track_id = *track, .punch = punch};
    plan.document_id = document->id;
    // A document that was not saved yet has no folder of its own; start_recording then uses the
    // playback's take folder.
    if (document->path) {
        plan.document_folder = document_recordings_folder(*document->path);
    }
    return plan;
}

using StartedCapture = std::variant<engine::record::DeviceTake, engine::record::SilentTake>;

// Opens the file and the input for a take. The player must already be open, which start_recording
// ensures by calling playback->open first. Errors are handed back unreported; the caller shows
// them.
std::expected<StartedCapture, AudioError> start_capture(EnginePlayback& playback,
                                                        const fs::path& path,
                                                        const PlaybackPreferences& preferences) {
    Player& player = *playback.player;
    // Headless takes return here, ahead of the dereference of playback.host() that a device take
    // needs.
    if (player.is_headless()) {
        auto take = engine::record::start_silent_take(player.controller(), path, playback.now());
        if (!take) {
            return std::unexpected(take.error());
        }
        return StartedCapture(std::move(*take));
    }
    audio::host::Host& host = *playback.host();
    // The preference holds a hash, not a device id, so the id is looked up anew for each take.
    const audio::host::DeviceRequest input{
        .device_id = audio::host::find_device_by_hash(host, preferences.input_device,
                                                      audio::host::Direction::Input)};
    // Monitoring is a request. The take that comes back says what became of it, and
    // start_recording checks that for a rate mismatch.
    auto take = engine::record::start_device_take(
        host, player.controller(), input, path,
        preferences.monitor ? engine::record::Monitoring::On : engine::record::Monitoring::Off);
    if (!take) {
        return std::unexpected(take.error());
    }
    return StartedCapture(std::move(*take));
}

// ---- Placing a take

// Session frames of a clip as frames of its media, as the graph reads the
// clip's offset.
std::uint64_t media_frames(const session::Session& session, const session::Clip& clip,
                           std::uint64_t frames) {
    // Starting from the session rate means that media not found in the list, or listed with rate
    // 0, is treated as having the same rate as the session.
    std::uint32_t media_rate = session.sample_rate;
    for (const auto& media : *session.media) {
        if (media->id == clip.media && media->sample_rate != 0) {
            media_rate = media->sample_rate;
        }
    }
    // With a 48000 session, 44100 media and no stretch, 48000 session frames become 44100 media
    // frames; at stretch 2 they become 22050. The max and the stretch test keep the divisor above
    // zero.
    const double scale =
        static_cast<double>(media_rate) / (std::max<std::uint32_t>(session.sample_rate, 1) *
                                           (clip.stretch > 0.0 ? clip.stretch : 1.0));
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * scale));
}

// Removes span.start..span.end from the track's clips, keeping what lies
// outside it as clips of their own; the cut edges get no fade.
void clear_span(session::Session& session, std::size_t track_index, FrameSpan span) {
    // The track is reached through tracks_mut and make_mut because tracks and clips are held by
    // shared pointers, which the edit must not write through directly.
    session::Track& track = session::Track::make_mut(session.tracks_mut()[track_index]);
    std::vector<session::Clip> kept;
    for (const auto& shared : *track.clips) {
        const session::Clip& clip = *shared;
        // Both ranges are half-open: a clip ending exactly at span.start, or starting at span.end,
        // does not overlap and is kept whole. A clip wholly inside the span matches neither branch
        // below and so disappears.
        if (!(clip.start < span.end && span.start < clip.end())) {
            kept.push_back(clip);
            continue;
        }
        // The head keeps the clip's id and offset. For a clip 0..100 and a span 30..60, the head
        // is 0..30 and the tail 60..100.
        if (clip.start < span.start) {
            session::Clip head = clip;
            head.length = span.start - clip.start;
            // A fade may not outlast the shortened clip: a fade-in of 50 on a head of 30 becomes
            // 30.
            head.fade_in.length = std::min(head.fade_in.length, head.length);
            head.fade_out = {};
            kept.push_back(std::move(head));
        }
        if (clip.end() > span.end) {
            session::Clip tail = clip;
            // One clip can leave both a head and a tail, and the head already carries the old id,
            // so the tail draws a new one.
            tail.id = session.draw_id();
            tail.start = span.end;
            tail.length = clip.end() - span.end;
            // The distance is measured from the original clip's start in session frames, then
            // converted, because the offset counts frames of the media. In the example above, 60
            // session frames are added, after conversion.
            tail.offset = clip.offset + media_frames(session, clip, span.end - clip.start);
            tail.fade_in = {};
            tail.fade_out.length = std::min(tail.fade_out.length, tail.length);
            kept.push_back(std::move(tail));
        }
    }
    // Assigned after the loop, as the loop still reads the old clips by reference.
    track.clips = session::clips::into_shared(std::move(kept));
}

// What place_take needs to know. Start and length are in session frames; the media arrives with a
// temporary id that place_take replaces.
struct Placement {
    std::uint64_t track_id = 0;
    std::optional<FrameSpan> punch;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    session::MediaRef media;
    std::string name;
};

// The take as a clip of its track, one undo step; a punch take first
// clears its span of the track.
bool place_take(Editor& editor, EditorContext& cx, OpenDocument& document, Placement take) {
    // All edits go to this copy and reach the document in the commit below, so giving up earlier
    // leaves the document as it was.
    session::Session next = *document.history.session();
    const auto& tracks = *next.tracks;
    const auto found =
        std::ranges::find_if(tracks, [&](const auto& track) { return track->id == take.track_id; });
    // The track was chosen when the take started and may have been deleted while recording.
    if (found == tracks.end()) {
        show_toast(*editor.services.toasts, std::string(texts::tr(texts::DID_NOT_WORK)));
        return false;
    }
    // An index rather than the iterator is passed on, because clear_span goes through tracks_mut
    // and could invalidate an iterator.
    const auto index = static_cast<std::size_t>(found - tracks.begin());
    // A take whose converted length comes out as 0 still gets a clip of one frame.
    const std::uint64_t length = std::max<std::uint64_t>(take.length, 1);
    // The range cleared is what was really recorded, not the planned punch. A punch of 1000..5000
    // stopped after 2000 frames clears 1000..3000 and leaves the old audio from 3000 on.
    if (take.punch) {
        clear_span(next, index, {take.start, take.start + length});
    }
    take.media.id = next.draw_id();
    // The clip must refer to the id that intern_media returns, which need not be the one just
    // drawn.
    const std::uint64_t media = next.intern_media(std::move(take.media));
    const session::AddedClip added =
        next.add_clip(index, media, std::move(take.name), take.start, length);
    // Copied from the current selection so its time range survives; only the track and the clips
    // change, to point at the new clip.
    Selection selection = document.selection;
    selection.track = take.track_id;
    selection.clips = {added.id};
    // Starts from the current state so that everything besides the session content is carried
    // over.
    session::document::Document state = document.history.current_state();
    state.content = std::move(next);
    const CommitResult committed = document.commit(
        texts::RECORD_LABEL, std::move(state), std::move(selection), editor.services.clock->now());
    if (!committed) {
        show_sticky_toast(*editor.services.toasts, committed.error());
        return false;
    }
    editor.refresh_after_edit(cx);
    return true;
}

// Turns a finished take into a clip of the document it was started in, even if another document is
// active by now.
void complete_session_take(Editor& editor, EditorContext& cx, const EndedTake& ended,
                           const TrackTake& target, const engine::FinishedTake& take) {
    toasts::Toasts& toasts = *editor.services.toasts;
    // Checked before the document is looked up, so an empty file is removed even if its document
    // is gone. The error_code overload keeps a failed removal from throwing.
    if (take.frames == 0) {
        std::error_code ignored;
        fs::remove(take.path, ignored);
        show_toast(toasts, std::string(texts::tr(texts::NOTHING_RECORDED)));
        return;
    }
    // Looked up by id, since documents may have been opened, closed or moved to another index
    // during the take.
    const auto found = std::ranges::find(editor.documents, ended.document_id, &OpenDocument::id);
    if (found == editor.documents.end()) {
        return;  // the document was closed: the file stays
    }
    const auto index = static_cast<std::size_t>(found - editor.documents.begin());
    // Activated before the reference is taken and before the player's playhead is read as a
    // fallback.
    editor.activate_document(cx, index);
    OpenDocument& document = editor.documents[index];
    const std::uint32_t rate = document.history.sample_rate();
    // start_frame counts at the engine's rate, the clip at the document's. Frame 44100 of a 44100
    // engine lands at 48000 in a 48000 document. Without a start frame, the playhead is used.
    const std::uint64_t start =
        take.start_frame
            ? engine::render::RatePair(rate, ended.engine_rate).convert(*take.start_frame)
            : editor.player.playhead;
    std::optional<fs::path> base_folder;
    if (document.path) {
        base_folder = document.path->parent_path();
    }
    // Id 0 is a placeholder until place_take draws one. If the reference cannot be made, the
    // recorded file stays on disk.
    auto media = session::MediaRef::from_path(0, take.path, base_folder);
    if (!media) {
        show_sticky_toast(toasts, std::string(texts::tr(texts::RECORDING_FAILED)));
        return;
    }
    media->sample_rate = take.sample_rate;
    media->channels = take.channels;
    media->frames = take.frames;
    // Frames of the file become frames of the document: 96000 frames recorded at 48000 are 88200
    // in a 44100 document. media->frames above stays at the file's own rate.
    const std::uint64_t length =
        engine::render::RatePair(rate, take.sample_rate).convert(take.frames);
    if (!place_take(editor, cx, document,
                    {.track_id = target.track_id,
                     .punch = target.punch,
                     .start = start,
                     .length = length,
                     .media = std::move(*media),
                     .name = file_name(take.path)})) {
        return;
    }
    Editor::notify_guide(cx.app(), "record");
    (void)warn_quiet_input(editor, cx, ended.peak, std::nullopt);
}

// Result of the background work in open_new_file_take, handed back to the editor in one piece.
// Loudness is empty when it could not be measured or had no value.
struct DecodedTake {
    std::shared_ptr<const audio::AudioBuffer> audio;
    std::vector<session::Marker> markers;
    std::optional<double> loudness;
};

void show_all(toasts::Toasts& toasts, const std::vector<toasts::Toast>& shown) {
    for (const toasts::Toast& toast : shown) {
        toasts.show(toast);
    }
}

// Decoding and measuring run in the background; the document is opened once they finish. The
// take's own toast is shown then too, which is why the toasts meant to follow it travel along.
void open_new_file_take(Editor& editor, EditorContext& cx, const engine::FinishedTake& take,
                        float peak, std::vector<toasts::Toast> last) {
    const OpenDocument* active = editor.active_document();
    std::optional<std::uint32_t> replaced;
    // An untitled audio document of zero length is just a blank page, so the recording takes its
    // place. Its id is remembered, not its index or pointer, as the list can change during
    // decoding.
    if (active != nullptr && !active->path && active->history.audio_file() != nullptr &&
        active->history.length_frames() == 0) {
        replaced = active->id;
    }
    // The path is copied because take refers into the EndedTake of complete_take, which is
    // destroyed before this task is done.
    cx.spawn([path = take.path, peak, replaced, last = std::move(last)](
                 fw::WeakEntity<Editor> weak, fw::AsyncApp app) mutable -> fw::Task<> {
          auto decoded =
              co_await app.background().spawn([path]() -> std::expected<DecodedTake, AudioError> {
                  auto opened = codec::open_audio_file(path, "Chapter {n}");
                  if (!opened) {
                      return std::unexpected(opened.error());
                  }
                  // Measured before the next statement moves the audio away.
                  auto loudness = dsp::integrated_loudness(opened->audio);
                  return DecodedTake{
                      .audio = std::make_shared<const audio::AudioBuffer>(std::move(opened->audio)),
                      .markers = std::move(opened->markers),
                      .loudness = loudness ? *loudness : std::nullopt};
              });
          (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
              toasts::Toasts& toasts = *editor.services.toasts;
              // The recorded file is left on disk when it cannot be decoded.
              if (!decoded) {
                  show_sticky_toast(toasts, decoded.error().fmt());
                  return;
              }
              // Tested again after the wait: the blank document may meanwhile have been closed,
              // saved under a path or given content, and then it must stay.
              if (replaced) {
                  const auto found =
                      std::ranges::find(editor.documents, *replaced, &OpenDocument::id);
                  if (found != editor.documents.end() && !found->path &&
                      found->history.length_frames() == 0) {
                      editor.close_document(
                          inner, static_cast<std::size_t>(found - editor.documents.begin()));
                  }
              }
              OpenDocument document(
                  session::document::Document(session::document::File{
                      session::document::AudioData::of(std::move(decoded->audio)),
                      session::markers::into_shared(std::move(decoded->markers))}),
                  path, path.stem().string(), OpenDocument::standard_size_of());
              editor.push_document(inner, std::move(document), OpenDocument::NO_TASK);
              Editor::notify_guide(inner.app(), "record");
              // One toast or the other: a quiet take gets the warning in place of the saved
              // message.
              if (!warn_quiet_input(editor, inner, peak, decoded->loudness)) {
                  show_toast(toasts, with_value(texts::tr(texts::RECORDING_SAVED), "{name}",
                                                path.filename().string()));
              }
              show_all(toasts, last);
          });
      }).detach();
}

}  // namespace

// Either sign is enough: a peak of 0.2 with a loudness of -55 is quiet, because a single knock can
// raise the peak of an otherwise silent take. The result lets a caller choose a different toast.
bool warn_quiet_input(Editor& editor, EditorContext& cx, float peak, std::optional<double> level) {
    const bool quiet = peak < QUIET_PEAK || (level && *level < QUIET_LOUDNESS);
    if (quiet) {
        editor.services.toasts->show(
            {.text = std::make_shared<const std::string>(texts::tr(texts::QUIET_INPUT)),
             .sticky = toasts::Sticky::No,
             .action = open_audio_settings(cx.weak_self())});
    }
    return quiet;
}

// Works as a toggle: while a take is running, the same command finishes it. Otherwise the steps go
// from deciding, to creating the file and capture, to publishing the recording state, to starting
// playback, so a failure on the way leaves no recording marked as running.
void start_recording(Editor& editor, EditorContext& cx) {
    EnginePlayback* playback = engine_playback(editor);
    if (playback == nullptr) {
        return;
    }
    if (playback->recording) {
        finish_take(editor, cx);
        return;
    }
    // Opening comes first, as playback->player is dereferenced further down and plan_take reads
    // the player's playhead.
    if (!playback->open(editor, cx)) {
        return;
    }
    editor.player.preview_playing = false;
    const auto plan = plan_take(editor);
    if (!plan) {
        return;
    }
    Player& player = *playback->player;
    toasts::Toasts& toasts = *editor.services.toasts;
    const PlaybackPreferences preferences = playback->preferences();
    // Headless takes go to their own folder, whatever the document; otherwise the document's
    // recordings folder wins over the general one.
    const fs::path folder = player.is_headless()
                                ? engine::record::silent_take_folder()
                                : plan->document_folder.value_or(playback->take_folder());
    std::error_code created;
    fs::create_directories(folder, created);
    if (created) {
        report_start_failure(toasts, AudioError::file(created));
        return;
    }
    const fs::path path =
        engine::record::take_file_path(folder, texts::RECORDING_WORD, local_time_now());
    auto capture = start_capture(*playback, path, preferences);
    if (!capture) {
        report_start_failure(toasts, capture.error());
        return;
    }
    // Points into capture, so the values needed from it are taken before the move into
    // RecordingState below; do not read through it after that.
    const auto* device = std::get_if<engine::record::DeviceTake>(&*capture);
    const bool monitor_mismatch =
        device != nullptr && device->monitor == engine::record::MonitorUse::RatesDiffer;
    const std::uint32_t input_rate =
        device != nullptr ? device->input.sample_rate : engine::record::SILENT_TAKE_RATE;
    // The target and document id are stored with the take, so finishing it does not depend on what
    // is active or selected by then.
    playback->recording.emplace(RecordingState{.target = plan->target,
                                               .document_id = plan->document_id,
                                               .capture = std::move(*capture),
                                               .path = path,
                                               .started_at = playback->now(),
                                               .input_rate = input_rate,
                                               .peak = 0.0f,
                                               .monitor_mismatch = monitor_mismatch});
    editor.recording.running = true;
    // Cleared so that the meters of this take do not begin with the levels of the last one.
    playback->take_levels = {};
    editor.meters.input_left = 0.0f;
    editor.meters.input_right = 0.0f;
    // Punch and count-in have to be set before playback starts. A punch that fails is logged and
    // the take goes on. set_punch is called without a span too, when punch is off.
    if (const auto* track = std::get_if<TrackTake>(&plan->target)) {
        if (auto punched = player.set_punch(track->punch, plan->document_rate); !punched) {
            base::log::warn(texts::LOG_TARGET, "the punch span could not be set: {}",
                            punched.error().fmt());
        }
        arm_count_in(player, preferences);
        prepare_and_play(editor, cx, PlayRequest{.start = plan->play_start, .loop = std::nullopt});
    } else {
        play_scratch_graph(player, preferences, playback->now());
    }
    if (monitor_mismatch) {
        show_toast(toasts, std::string(texts::tr(texts::MONITOR_OFF)));
    }
    cx.notify();
}

// The running flag is cleared ahead of the null check, so it goes off even without an engine
// playback. If end_take returns nothing, there is no take to complete.
void finish_take(Editor& editor, EditorContext& cx) {
    EnginePlayback* playback = engine_playback(editor);
    editor.recording.running = false;
    if (playback == nullptr) {
        return;
    }
    if (auto ended = playback->end_take()) {
        complete_take(editor, cx, std::move(*ended));
    }
}

// Reports how the take ended and hands it to its target. It clears the running flag itself, so it
// does not rely on finish_take having been called.
void complete_take(Editor& editor, EditorContext& cx, EndedTake ended) {
    toasts::Toasts& toasts = *editor.services.toasts;
    editor.recording.running = false;
    cx.notify();
    if (!ended.result) {
        base::log::warn(texts::LOG_TARGET, "the take could not be finished: {}",
                        ended.result.error().fmt());
        show_sticky_toast(toasts, with_value(texts::tr(texts::TAKE_NOT_FINISHED), "{name}",
                                             file_name(ended.path)));
        return;
    }
    const engine::FinishedTake& take = *ended.result;
    // An early stop is not a failure: what was recorded is still placed or opened below.
    if (take.completion != engine::record::Completion::Complete) {
        show_toast(toasts, std::string(texts::tr(texts::STOPPED_EARLY)));
    }
    // Shown after the take's own toast: the lost input, then what ended it.
    std::vector<toasts::Toast> last;
    // Sticky, because audio is missing from the take. One decimal is shown, so 2.34 seconds reads
    // as 2.3.
    if (take.overrun_frames > 0) {
        last.push_back({.text = std::make_shared<const std::string>(
                            with_value(texts::tr(texts::INPUT_DROPPED), "{seconds}",
                                       fmt::format("{:.1f}", take.dropped_seconds()))),
                        .sticky = toasts::Sticky::Yes,
                        .action = std::nullopt});
    }
    if (ended.cause) {
        last.push_back(std::move(*ended.cause));
    }
    // A session take is placed right here, so the remaining toasts can follow at once; a new-file
    // take passes them to its background task.
    if (const auto* track = std::get_if<TrackTake>(&ended.target)) {
        complete_session_take(editor, cx, ended, *track, take);
        show_all(toasts, last);
        return;
    }
    open_new_file_take(editor, cx, take, ended.peak, std::move(last));
}

}  // namespace sound_app::editor::play
