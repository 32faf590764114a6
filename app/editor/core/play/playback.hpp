#pragma once
// Playback, recording and effect preview for the editor: the engine-backed
// `Playback` service the editor is given, holding the player and the take
// in progress, and the editor operations that drive them. Everything here
// runs on the UI thread, inside an update of the editor.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/play/meters.hpp"
#include "app/editor/core/play/player.hpp"
#include "sound/document/effect.hpp"
#include "sound/dsp/steps/process_step.hpp"
#include "sound/engine/recording.hpp"
#include "sound/engine/take.hpp"
#include "sound/host/host.hpp"

namespace sound_app::editor::play {

// What playback and recording read of the preferences.
struct PlaybackPreferences {
    bool loop_playback = false;
    bool metronome = false;
    std::uint16_t tempo = 120;
    std::uint8_t beats_per_bar = 4;
    std::uint8_t count_in = 0;  // bars
    bool monitor = false;
    // `audio::host::device_id_hash` of the chosen devices; none: the system's.
    std::optional<std::uint64_t> output_device;
    std::optional<std::uint64_t> input_device;
    // The output buffer the player asks for; none takes the host's default,
    // which for PulseAudio is two seconds: the playhead would run that far
    // ahead of what is heard, and a punch-in would open and close its gate
    // in bursts.
    std::optional<std::uint32_t> output_buffer_frames = 1024;
};

struct PlaybackConfig {
    // None: no audio back end, which plays and records as without a device.
    std::shared_ptr<audio::host::Host> host;
    std::function<PlaybackPreferences()> preferences;
    // The folder that takes go to when no document folder is chosen.
    std::filesystem::path take_folder;
};

// Where takes go by default: "{app} Recordings" in the Music folder, else
// in Documents, else in the temporary folder.
std::filesystem::path default_take_folder(std::string_view app_name);
// The "Recordings" folder beside a document file; none when the path has
// no parent.
std::optional<std::filesystem::path> document_recordings_folder(
    const std::filesystem::path& document);

struct NewFileTake {};
struct TrackTake {
    std::uint64_t track_id = 0;
    std::optional<FrameSpan> punch;
};
using TakeTarget = std::variant<NewFileTake, TrackTake>;

// The take in progress.
struct RecordingState {
    TakeTarget target;
    std::uint32_t document_id = 0;
    std::variant<engine::record::DeviceTake, engine::record::SilentTake> capture;
    std::filesystem::path path;
    Instant started_at{};
    std::uint32_t input_rate = 0;
    float peak = 0.0f;
    bool monitor_mismatch = false;
};

// A take that ended: what it was for and what the writer made of it.
struct EndedTake {
    TakeTarget target;
    std::uint32_t document_id = 0;
    std::filesystem::path path;
    float peak = 0.0f;
    std::uint32_t engine_rate = HEADLESS_RATE;  // the rate of the take's start frame
    std::expected<engine::FinishedTake, AudioError> result;
    // What ended the take, told after the take's own notices so that they
    // cannot hide it (the device that went away).
    std::optional<toasts::Toast> cause;
};

class EnginePlayback final : public Playback {
public:
    EnginePlayback(PlaybackConfig config, const Clock& clock);

    // The editor core's calls.
    void finish_take() override;
    bool send_stop() override;
    bool has_device() const override;
    std::optional<LiveTrackTake> track_take() const override;
    void pump_headless() override;
    void refresh_playback_graph(const OpenDocument* active) override;
    void sync_loop_span(const OpenDocument* active) override;
    void follow_playhead(const OpenDocument* active, std::uint64_t frame, Locate locate) override;
    void set_live_track_volume(const OpenDocument& active, LiveTrackVolume change) override;
    void set_live_effect_params(const OpenDocument& active, LiveEffectParams change) override;
    void set_live_master_volume(const OpenDocument& active, float volume_db,
                                std::uint64_t changed_from) override;
    void set_live_track_strip(const OpenDocument& active, LiveTrackStrip change) override;

    // Opens the output and the engine once; false with the user told.
    bool open(Editor& editor, EditorContext& cx);
    // Stops, finishes a take, closes the stream and forgets the graph; the
    // next play opens the devices afresh.
    void release(Editor& editor, EditorContext& cx);
    // Ends the running take: the engine stopped, the capture and then the
    // writer stopped. None without a take.
    std::optional<EndedTake> end_take();
    // Sends the click setting the preferences ask for, when it changed.
    void update_metronome();

    PlaybackPreferences preferences() const { return config_.preferences(); }
    Instant now() const { return clock_.now(); }
    audio::host::Host* host() const { return config_.host.get(); }
    const std::filesystem::path& take_folder() const { return config_.take_folder; }

    // The installed graph is the active document's own (no preview or
    // scratch graph), so it follows the document's playhead and edits.
    bool holds_graph_of(const OpenDocument* active) const;
    // The track's place in the installed graph, when that graph holds the
    // state `changed_from` and no other graph is on its way, so that a live
    // change is all it misses.
    std::optional<std::uint32_t> live_track(const OpenDocument& active, std::uint64_t changed_from,
                                            std::uint64_t track_id) const;

    std::optional<Player> player;
    std::optional<RecordingState> recording;
    // The meters' state that lasts from tick to tick.
    LiveMeter live_meter;
    TakeLevels take_levels;
    // Graphs being prepared in the background: each replaces the installed
    // one when it arrives, so a change sent to that one now would be lost.
    std::uint32_t graphs_preparing = 0;

private:
    friend void bind_editor(EnginePlayback& playback, EditorContext& cx);
    PlaybackConfig config_;
    const Clock& clock_;
    // The editor, for work the core's calls leave for after its update.
    fw::App* app_ = nullptr;
    fw::WeakEntity<Editor> editor_;
    // The callback count last seen and when it last moved, to notice a
    // stream that stopped calling back.
    std::uint64_t callbacks_seen_ = 0;
    Instant callbacks_moved_{};
    friend void watch_devices(Editor& editor, EditorContext& cx);
};

// The service the editor was built with; none when it has another.
EnginePlayback* engine_playback(Editor& editor);

// ---- Transport
// Opens the player once; false with the user told.
bool open_player(Editor& editor, EditorContext& cx);
void play_pause(Editor& editor, EditorContext& cx);
void move_playhead_by(Editor& editor, EditorContext& cx, double seconds);
PlayRequest play_request(const Editor& editor, const PlaybackPreferences& preferences);
// Prepares the active document's graph in the background, installs it and
// plays the request; without one keeps the position (a refresh).
void prepare_and_play(Editor& editor, EditorContext& cx, std::optional<PlayRequest> request);
void release_player(Editor& editor, EditorContext& cx);

// ---- Recording
void start_recording(Editor& editor, EditorContext& cx);
void finish_take(Editor& editor, EditorContext& cx);
// Turns an ended take into a clip or a new document and tells the user.
void complete_take(Editor& editor, EditorContext& cx, EndedTake ended);
// Shows the quiet-input notice when the take was quiet; whether it did.
bool warn_quiet_input(Editor& editor, EditorContext& cx, float peak, std::optional<double> level);

// ---- Effect preview
// One item of an effect chain: a live effect or an offline step.
using ChainItem = std::variant<session::Effect, dsp::ProcessStep>;
// Plays up to 20 s of the single file (the selection, else from the
// playhead) through the chain, in a loop, leaving the document as it is.
void preview_effects(Editor& editor, EditorContext& cx, std::vector<ChainItem> chain);
void stop_preview(Editor& editor, EditorContext& cx);

// ---- The editor's tick
// Runs the engine without a device, feeds a device-less take, follows the
// engine's position, stops at the document's end and notices a lost device.
void tick(Editor& editor, EditorContext& cx);

}  // namespace sound_app::editor::play
