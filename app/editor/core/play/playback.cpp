// The engine-backed playback service, the take folders, and the editor's
// tick for playback and recording.

#include "app/editor/core/play/playback.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "app/editor/core/play/play_texts.hpp"
#include "base/log.hpp"
#include "platform/folders.hpp"
#include "sound/host/devices.hpp"

namespace sound_app::editor::play {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A device stream that has not called back for this long while playing is
// taken for lost, as one that reported its loss.
constexpr auto CALLBACK_SILENCE = 2s;

// Replaces the first occurrence and no further ones; text without the placeholder comes back
// unchanged. "{app} Recordings" with "Demo" for "{app}" gives "Demo Recordings".
std::string replaced(std::string_view text, std::string_view placeholder, std::string_view value) {
    std::string result(text);
    if (const auto at = result.find(placeholder); at != std::string::npos) {
        result.replace(at, placeholder.size(), value);
    }
    return result;
}

// The atomic holds the bits of a float. Exchanging them for 0, which is also the pattern of 0.0f,
// makes each call give the peak since the previous one, so a caller that needs the value later
// must keep it.
float peak_of(std::atomic<std::uint32_t>& bits) {
    return std::bit_cast<float>(bits.exchange(0, std::memory_order_relaxed));
}

// Both kinds of capture carry the same handle, which lets the callers treat a device take and a
// silent one alike. The pointer in it must not be null.
engine::TakeState& take_state_of(RecordingState& state) {
    return std::visit([](auto& take) -> engine::TakeState& { return *take.handle.take; },
                      state.capture);
}

}  // namespace

// Tries the music folder, then the documents folder, and falls back to the temporary directory. It
// works out a path and creates nothing.
fs::path default_take_folder(std::string_view app_name) {
    const std::string name = replaced(texts::APP_RECORDINGS_FOLDER, "{app}", app_name);
    for (const auto& [key, fallback] :
         {std::pair{"XDG_MUSIC_DIR", "Music"}, std::pair{"XDG_DOCUMENTS_DIR", "Documents"}}) {
        if (const auto folder = platform::user_folder(key, fallback)) {
            return *folder / name;
        }
    }
    return fs::temp_directory_path() / name;
}

// "/music/song.wav" gives "/music/Recordings"; a bare "song.wav" names no folder, and the caller
// has to pick another place.
std::optional<fs::path> document_recordings_folder(const fs::path& document) {
    if (!document.has_parent_path()) {
        return std::nullopt;
    }
    return document.parent_path() / texts::RECORDINGS_FOLDER;
}

// ---- The service

EnginePlayback::EnginePlayback(PlaybackConfig config, const Clock& clock)
    : config_(std::move(config)), clock_(clock) {}

// Stores what deferred work needs later to get back to the editor. finish_take and
// refresh_playback_graph can defer nothing until this has run.
void bind_editor(EnginePlayback& playback, EditorContext& cx) {
    playback.app_ = &cx.app();
    playback.editor_ = cx.weak_self();
}

// Gives null when the editor has no playback service or one of another kind, so callers outside
// the tick's own path need to check.
EnginePlayback* engine_playback(Editor& editor) {
    return dynamic_cast<EnginePlayback*>(editor.services.playback.get());
}

// Makes sure there is a player. Calling it again is harmless: the binding is renewed and the
// existing player stays, with its graph and position. False means the device could not be opened,
// which the user has then been told.
bool EnginePlayback::open(Editor& editor, EditorContext& cx) {
    bind_editor(*this, cx);
    if (player) {
        return true;
    }
    // It is the presence of the variable that counts, not its value: SOUND_NO_AUDIO=0 selects the
    // headless player too.
    const bool headless = std::getenv("SOUND_NO_AUDIO") != nullptr || !config_.host;
    if (headless) {
        player.emplace(Player::open_headless(now()));
    } else {
        const PlaybackPreferences chosen = preferences();
        auto opened = Player::open_device(
            *config_.host,
            {.device_id = audio::host::find_device_by_hash(*config_.host, chosen.output_device,
                                                           audio::host::Direction::Output),
             .buffer_frames = chosen.output_buffer_frames});
        if (!opened) {
            base::log::warn(texts::LOG_TARGET, "no output device: {}", opened.error().fmt());
            show_sticky_toast(*editor.services.toasts,
                              std::string(texts::tr(texts::SPEAKERS_FAILED)));
            return false;
        }
        player.emplace(std::move(*opened));
    }
    // Starts the silence watch afresh. With the time of an earlier player left in place, a stream
    // that had just been opened could be taken for lost before its first callback.
    callbacks_seen_ = player->shared().callbacks.load(std::memory_order_relaxed);
    callbacks_moved_ = now();
    editor.player.present = true;
    // Needs the player made above; a click that is switched on in the preferences reaches the new
    // engine here.
    update_metronome();
    return true;
}

void EnginePlayback::release(Editor& editor, EditorContext& cx) {
    // The take is ended before the player goes, because finishing it needs the player's
    // controller.
    if (auto ended = end_take()) {
        editor.recording.running = false;
        complete_take(editor, cx, std::move(*ended));
    }
    editor.recording.running = false;
    editor.player.preview_playing = false;
    editor.player.preview = false;
    if (player) {
        (void)player->stop(now());  // a failed Stop is dropped: the stream closes anyway
        player.reset();
    }
    editor.player.present = false;
    cx.notify();
}

// Stops the running take and gives what is needed to place it, or nothing when none runs. It
// leaves the player open and does not touch the editor, so the caller decides when complete_take
// follows.
std::optional<EndedTake> EnginePlayback::end_take() {
    if (!recording) {
        return std::nullopt;
    }
    // Moved out and cleared first: from here on the service counts as not recording, and a second
    // call finds nothing to end.
    RecordingState state = std::move(*recording);
    recording.reset();
    if (!player) {
        return std::nullopt;  // dropping the take stops the capture and joins the writer
    }
    (void)player->stop(now());
    // The graph of the take no longer stands for the document, so holds_graph_of is false until
    // another one is stamped.
    player->stamp.reset();
    engine::TakeState& take = take_state_of(state);
    // Takes in the peaks since the last tick, which would be missed otherwise: with 0.4 so far and
    // 0.6 in the last moments, the take's peak is 0.6.
    state.peak =
        std::max({state.peak, peak_of(take.input_peak_left), peak_of(take.input_peak_right)});
    engine::Controller& controller = player->controller();
    auto result = std::visit(
        [&](auto& capture) {
            // The two captures end through different engine calls with different arguments, so the
            // branch is chosen at compile time for each type in the variant.
            if constexpr (std::is_same_v<std::decay_t<decltype(capture)>,
                                         engine::record::DeviceTake>) {
                return engine::record::finish_device_take(controller, std::move(capture));
            } else {
                return engine::record::finish_silent_take(controller, std::move(capture), now());
            }
        },
        state.capture);
    (void)player->set_punch(std::nullopt, player->device_rate);
    // The cause stays empty here; watch_devices fills it in when a lost device ended the take.
    return EndedTake{.target = std::move(state.target),
                     .document_id = state.document_id,
                     .path = std::move(state.path),
                     .peak = state.peak,
                     .engine_rate = player->device_rate,
                     .result = std::move(result),
                     .cause = std::nullopt};
}

void EnginePlayback::finish_take() {
    auto ended = end_take();
    if (!ended || app_ == nullptr) {
        return;
    }
    // The core calls this inside the editor's update: the take is placed
    // right after it.
    app_->defer([editor = editor_, ended = std::move(*ended)](fw::App& app) mutable {
        (void)editor.update(app, [&](Editor& target, EditorContext& cx) {
            complete_take(target, cx, std::move(ended));
        });
    });
}

// The stamp goes even when the stop could not be sent, so the next playback does not build on this
// graph.
bool EnginePlayback::send_stop() {
    if (!player) {
        return false;
    }
    player->stamp.reset();
    return player->stop(now()).has_value();
}

// Describes a take onto a track once its first frame is known. Before that, and for takes with
// another target, there is nothing to give.
std::optional<LiveTrackTake> EnginePlayback::track_take() const {
    if (!recording) {
        return std::nullopt;
    }
    const auto* target = std::get_if<TrackTake>(&recording->target);
    const std::shared_ptr<engine::TakeState>& state = std::visit(
        [](const auto& capture) -> const std::shared_ptr<engine::TakeState>& {
            return capture.handle.take;
        },
        recording->capture);
    // The acquire load of the flag comes before the start frame is read, so the frame is not used
    // until the take is marked as started.
    if (target == nullptr || state == nullptr || !state->started.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return LiveTrackTake{.document_id = recording->document_id,
                         .track_id = target->track_id,
                         .start = state->start_frame.load(std::memory_order_acquire)};
}

bool EnginePlayback::has_device() const {
    return player && !player->is_headless();
}

void EnginePlayback::pump_headless() {
    if (player) {
        player->pump_headless(now());
    }
}

// True when the player's graph was built from this document and is not a preview. It says nothing
// about whether the graph is up to date; graph_is_stale adds that.
bool EnginePlayback::holds_graph_of(const OpenDocument* active) const {
    return player && active != nullptr && player->stamp && !player->stamp->preview &&
           player->stamp->document_id == active->id;
}

namespace {

// The stamp keeps the generation the graph stands for: a stamp of 7 is stale once the document is
// at 8.
bool graph_is_stale(const EnginePlayback& playback, const OpenDocument* active) {
    return playback.holds_graph_of(active) && playback.player->stamp->changes != active->generation;
}

}  // namespace

void EnginePlayback::refresh_playback_graph(const OpenDocument* active) {
    if (!graph_is_stale(*this, active)) {
        return;
    }
    // A stopped player needs no new graph yet, so forgetting the old one is enough and repeated
    // edits cost no preparation.
    if (!player->playing()) {
        player->stamp.reset();
        return;
    }
    if (app_ == nullptr) {
        return;
    }
    // Asked again when the update is over: the edit's own caller may have
    // brought the playing graph up to date meanwhile (a live volume).
    app_->defer([editor = editor_](fw::App& app) {
        (void)editor.update(app, [](Editor& target, EditorContext& cx) {
            // The service and the document are looked up anew, because either can have changed
            // between the edit and this call.
            const EnginePlayback* playback = engine_playback(target);
            if (playback != nullptr && graph_is_stale(*playback, target.active_document())) {
                prepare_and_play(target, cx, std::nullopt);
            }
        });
    });
}

// Playing, the engine jumps to the frame; stopped, it is moved when the caller asks for it with
// Locate::Yes. A graph of another document or a preview is left where it is.
void EnginePlayback::follow_playhead(const OpenDocument* active, std::uint64_t frame,
                                     Locate locate) {
    if (!holds_graph_of(active)) {
        return;
    }
    // Failed sends are dropped: the engine then stays where it was.
    if (player->playing()) {
        (void)player->seek(frame, now());
    } else if (locate == Locate::Yes) {
        (void)player->locate(frame);
    }
}

// Decides whether one edit can be sent to the playing graph as a command, and gives the track's
// index there. The graph must be at the generation just before the edit: with a stamp of 7, an
// edit from 7 to 8 passes, while a stamp of 6 lacks an earlier change and needs a whole new graph.
// A graph in preparation also rules it out, since it would replace the one the command went to.
std::optional<std::uint32_t> EnginePlayback::live_track(const OpenDocument& active,
                                                        std::uint64_t changed_from,
                                                        std::uint64_t track_id) const {
    if (!holds_graph_of(&active) || graphs_preparing > 0 ||
        player->stamp->changes != changed_from) {
        return std::nullopt;
    }
    const GraphStamp& stamp = *player->stamp;
    const auto strip = std::ranges::find(stamp.strips, StripRef{StripRef::Kind::Track, track_id});
    const auto position = static_cast<std::size_t>(strip - stamp.strips.begin());
    // Tested before the cast: a track missing from the graph has no index, and one beyond 32 bits
    // would be cut to a wrong track.
    if (strip == stamp.strips.end() || position > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(position);
}

void EnginePlayback::set_live_track_volume(const OpenDocument& active, LiveTrackVolume change) {
    const auto track = live_track(active, change.changed_from, change.track_id);
    if (!track) {
        return;
    }
    const auto sent = player->controller().send(
        engine::command::TrackVolume{.track = *track, .volume_db = change.volume_db},
        engine::Criticality::Normal);
    // Unsent, the graph keeps its older stamp, and the refresh after the edit
    // prepares one with the new volume instead.
    if (sent) {
        // With the stamp moved to the new generation, the refresh after the edit finds the graph
        // up to date and prepares nothing.
        player->stamp->changes = active.generation;
    }
}

void EnginePlayback::set_live_effect_params(const OpenDocument& active, LiveEffectParams change) {
    const auto track = live_track(active, change.changed_from, change.track_id);
    if (!track) {
        return;
    }
    bool all_sent = true;
    for (std::uint8_t p = 0; p < change.effect.param_count(); ++p) {
        // Parameters without a value are skipped and do not count as unsent.
        const std::optional<float> value = change.effect.param(p);
        if (value) {
            // The send stands left of the &&, so it runs even after an earlier one failed; the
            // other way round, the first failure would hold back the remaining parameters.
            all_sent =
                player->controller().send(
                    engine::command::EffectParam{
                        .track = *track, .insert = change.insert, .param = p, .value = *value},
                    engine::Criticality::Normal) &&
                all_sent;
        }
    }
    // A value the ring had no room for comes with the graph the refresh
    // prepares, which the old stamp asks for.
    if (all_sent) {
        player->stamp->changes = active.generation;
    }
}

void EnginePlayback::set_live_master_volume(const OpenDocument& active, float volume_db,
                                            std::uint64_t changed_from) {
    // The same conditions as in live_track, without the search for a strip, as the master volume
    // needs no index.
    if (!holds_graph_of(&active) || graphs_preparing > 0 ||
        player->stamp->changes != changed_from) {
        return;
    }
    if (player->controller().send(engine::command::MasterVolume{.volume_db = volume_db},
                                  engine::Criticality::Normal)) {
        player->stamp->changes = active.generation;
    }
}

void EnginePlayback::set_live_track_strip(const OpenDocument& active, LiveTrackStrip change) {
    const auto track = live_track(active, change.changed_from, change.track_id);
    if (!track) {
        return;
    }
    // For mute and solo a value other than 0 means on; pan uses the number itself.
    const bool on = change.value != 0.0f;
    // Pan is the starting case, and the branches below replace it for mute and solo.
    engine::Command command = engine::command::TrackPan{.track = *track, .pan = change.value};
    if (change.control == LiveTrackStrip::Control::Mute) {
        command = engine::command::TrackMute{.track = *track, .mute = on};
    } else if (change.control == LiveTrackStrip::Control::Solo) {
        command = engine::command::TrackSolo{.track = *track, .solo = on};
    }
    if (player->controller().send(std::move(command), engine::Criticality::Normal)) {
        player->stamp->changes = active.generation;
    }
}

// Sends the engine the span to repeat, or none when looping is off, so that switching it off takes
// effect as well.
void EnginePlayback::sync_loop_span(const OpenDocument* active) {
    if (!holds_graph_of(active)) {
        return;
    }
    const PlaybackPreferences chosen = preferences();
    const std::uint64_t length = active->history.length_frames();
    std::optional<FrameSpan> loop;
    if (chosen.loop_playback) {
        const Selection& selection = active->selection;
        // A file repeats its selection if that is not empty, for instance frames 1000 to 5000. A
        // session ignores the selection and repeats as a whole, and a length of 0 gives no loop.
        if (!active->history.is_session() && selection.end > selection.start) {
            loop = FrameSpan{selection.start, selection.end};
        } else if (length > 0) {
            loop = FrameSpan{0, length};
        }
    }
    (void)player->send_loop(loop);
}

// Compares the preferences with what was last accepted and sends the difference. The tick calls it
// each time round, so it has to be cheap when nothing changed.
void EnginePlayback::update_metronome() {
    if (!player) {
        return;
    }
    const PlaybackPreferences chosen = preferences();
    const ClickSetting& sent = player->click_sent;
    ClickSetting wanted{.enabled = chosen.metronome,
                        .bpm = static_cast<float>(chosen.tempo),
                        .volume = 0.5f,
                        .beats_per_bar = chosen.beats_per_bar};
    // While the click is off its other values do not matter: a new tempo is not sent until the
    // click is switched on, and goes along with it then.
    const bool same = wanted.enabled ? sent.enabled && sent.bpm == wanted.bpm &&
                                           sent.beats_per_bar == wanted.beats_per_bar &&
                                           sent.volume == wanted.volume
                                     : !sent.enabled;
    if (same) {
        return;
    }
    auto sent_now = player->controller().send(
        engine::command::Metronome{.on = wanted.enabled,
                                   .click = {.bpm = wanted.bpm,
                                             .volume = wanted.volume,
                                             .beats_per_bar = wanted.beats_per_bar}},
        engine::Criticality::Normal);
    // click_sent keeps its old value here, so the next tick sees the difference again and makes
    // another try.
    if (!sent_now) {
        base::log::warn(texts::LOG_TARGET, "the click track could not be set: {}",
                        sent_now.error().fmt());
        return;
    }
    player->click_sent = wanted;
}

// ---- The tick

void watch_devices(Editor& editor, EditorContext& cx) {
    // Both are used without a check: the caller must have seen that the service is this one and
    // that it has a player, as the tick does.
    EnginePlayback& playback = *engine_playback(editor);
    Player& player = *playback.player;
    if (player.is_headless()) {
        return;
    }
    const Instant now = playback.now();
    const std::uint64_t callbacks = player.shared().callbacks.load(std::memory_order_relaxed);
    // It is a change of the count that shows the stream is alive, not its size.
    if (callbacks != playback.callbacks_seen_) {
        playback.callbacks_seen_ = callbacks;
        playback.callbacks_moved_ = now;
    }
    // Silence counts during playback alone. With the last callback at 10.0 s, a playing stream is
    // taken for lost just after 12.0 s, while a stopped one is judged by its status flag.
    bool lost = player.status()->device_lost.load(std::memory_order_relaxed) ||
                (player.playing() && now - playback.callbacks_moved_ > CALLBACK_SILENCE);
    // The microphone can go away on its own while the speakers still run. A silent take has no
    // input device to lose.
    if (playback.recording) {
        if (const auto* take =
                std::get_if<engine::record::DeviceTake>(&playback.recording->capture)) {
            lost = lost || take->input.status->device_lost.load(std::memory_order_relaxed);
        }
    }
    if (!lost) {
        return;
    }
    base::log::warn(texts::LOG_TARGET, "the audio device went away; playback stopped");
    toasts::Toast gone{.text = std::make_shared<const std::string>(texts::tr(texts::DEVICE_LOST)),
                       .sticky = toasts::Sticky::Yes,
                       .action = open_audio_settings(cx.weak_self())};
    // A running take is finished first; its own notices come once it is
    // read back, and this one after them.
    std::optional<EndedTake> ended = playback.end_take();
    // The take was ended above, so release finds none and does not complete it a second time
    // without the cause.
    playback.release(editor, cx);
    if (ended) {
        // The notice travels with the take, which shows it at its turn; without a take it is shown
        // directly.
        ended->cause = std::move(gone);
        complete_take(editor, cx, std::move(*ended));
    } else {
        editor.services.toasts->show(std::move(gone));
    }
}

namespace {

// Where the tick stops playback of a single file's own graph: the end of
// its selection, else the file's end. A session plays on past its end
// until the user stops it.
std::optional<std::uint64_t> play_end(const OpenDocument& document) {
    if (document.history.is_session()) {
        return std::nullopt;
    }
    const Selection& selection = document.selection;
    // A selection from 1000 to 5000 stops at 5000; an empty one lets the file play to its last
    // frame.
    return selection.end > selection.start ? selection.end : document.history.length_frames();
}

// A punch take ends by itself half a second after the punch-out, so the
// last words before it are not cut.
bool past_punch_out(const RecordingState& take, std::uint64_t playhead,
                    std::uint32_t document_rate) {
    // At 48000 frames per second and a punch-out at 96000, the take ends once the playhead reaches
    // 120000. A take that is not on a track or has no punch does not end this way.
    const auto* target = std::get_if<TrackTake>(&take.target);
    return target != nullptr && target->punch && playhead >= target->punch->end + document_rate / 2;
}

}  // namespace

// Runs one step of playback and recording: first the take's input, then the devices, the meters
// and the playhead. The order matters, since finishing a take or losing a device can remove what
// the later steps use; each such step is followed by a return or a new check.
void tick(Editor& editor, EditorContext& cx) {
    EnginePlayback* playback = engine_playback(editor);
    if (playback == nullptr) {
        return;
    }
    const Instant now = playback->now();
    if (!playback->player) {
        // Meters left by a released player still fall.
        if (update_meters(editor, *playback, now)) {
            cx.notify();
        }
        return;
    }
    // The headless player is moved on by hand with the tick's time, before anything below reads
    // its state.
    playback->player->pump_headless(now);
    if (playback->recording) {
        RecordingState& take = *playback->recording;
        if (auto* silent = std::get_if<engine::record::SilentTake>(&take.capture)) {
            // A silent take has no device to deliver samples, so the tick feeds it according to
            // the time passed.
            silent->capture.feed(now);
        }
        engine::TakeState& state = take_state_of(take);
        const float left = peak_of(state.input_peak_left);
        const float right = peak_of(state.input_peak_right);
        // Reading the peaks has just cleared them, so they are folded into the take's peak now or
        // lost.
        take.peak = std::max({take.peak, left, right});
        note_input(editor.meters, playback->take_levels, left, right,
                   state.started.load(std::memory_order_relaxed), now);
        // The writer cannot go on, so the take is ended at once with what it has. The rest of the
        // tick is left to the next one.
        if (state.writer_failed.load(std::memory_order_relaxed)) {
            finish_take(editor, cx);
            return;
        }
    }
    playback->update_metronome();
    watch_devices(editor, cx);
    // watch_devices releases the player when the device is gone, so it must be checked again
    // before it is used below.
    if (!playback->player) {
        return;
    }
    if (update_meters(editor, *playback, now)) {
        cx.notify();
    }
    Player& player = *playback->player;
    OpenDocument* document = editor.active_document();
    // The playhead belongs to the active document; a preview or the graph of another document must
    // not move it.
    if (!player.playing() || document == nullptr || !playback->holds_graph_of(document)) {
        return;
    }
    editor.player.playhead = player.position();
    const bool looping = playback->preferences().loop_playback;
    const std::optional<std::uint64_t> end = play_end(*document);
    // Neither a loop nor a running take stops at the end of the file, and an end of 0 stops
    // nothing.
    if (!looping && !playback->recording && end && *end > 0 && editor.player.playhead >= *end) {
        (void)player.stop(now);
        // The position can be past the end by the time the tick sees it: with the end at 5000 and
        // the engine at 5120, the playhead is put back to 5000.
        editor.player.playhead = *end;
    }
    if (playback->recording && past_punch_out(*playback->recording, editor.player.playhead,
                                              document->history.sample_rate())) {
        finish_take(editor, cx);
        return;
    }
    // A session can play on past its last frame, so the view is asked to follow no further than
    // the document's length.
    reveal_frame(*document, std::min(editor.player.playhead, document->history.length_frames()));
    cx.notify();
}

}  // namespace sound_app::editor::play
