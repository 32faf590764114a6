// Effect preview: up to 20 seconds of a single file processed through an
// effect chain in the background and played in a loop as a preview graph,
// the document left as it is.

#include <algorithm>
#include <utility>

#include "app/editor/core/play/playback.hpp"
#include "app/editor/core/play/prepared_graph.hpp"
#include "sound/dsp/effects/apply_effect.hpp"

namespace sound_app::editor::play {
namespace {

// Held in seconds because the limit in frames depends on the file: 882000 at 44100 Hz.
constexpr std::uint64_t PREVIEW_SECONDS = 20;

// `frames` is the length after the chain has run, which may differ from the range that went in;
// the loop ends there.
struct ProcessedPreview {
    PreparedGraph prepared;
    std::uint64_t frames = 0;
};

// The range of the file the preview plays, in its frames.
FrameSpan preview_range(const OpenDocument& document, std::uint64_t playhead) {
    // Dereferenced unchecked, so callers must first make sure the document has an audio file, as
    // `preview_effects` does.
    const session::document::File& file = *document.history.audio_file();
    const std::uint64_t longest = PREVIEW_SECONDS * file.audio->sample_rate();
    const Selection& selection = document.selection;
    const std::uint64_t frames = document.history.length_frames();
    // A selection whose end is not past its start counts as none, and the playhead decides
    // instead.
    if (selection.end > selection.start) {
        const std::uint64_t start = std::min(selection.start, frames);
        // The nearest of three limits wins. At 44100 Hz, a selection from 100000 to 2000000 in a
        // file of 1500000 frames ends at 982000, the 20 second limit.
        return {start, std::min({selection.end, start + longest, frames})};
    }
    if (file.audio->channel_count() == 0) {
        return {};
    }
    // A playhead at or past the end gives an empty range, which the caller takes as nothing to
    // play.
    const std::uint64_t start = std::min(playhead, frames);
    return {start, std::min(start + longest, frames)};
}

// The noise reduction of the chain uses the document's learned profile, as
// applying the chain does, so that the preview sounds like the result.
std::expected<ProcessedPreview, AudioError> process_preview(
    audio::AudioBuffer buffer, const std::vector<ChainItem>& chain,
    const std::shared_ptr<const dsp::NoiseProfile>& profile, std::uint32_t device_rate) {
    // Items run in chain order on the same buffer, each hearing the result of the one before. The
    // length is read again for each effect, since a step may have changed it. The first step that
    // fails ends the whole preview.
    for (const ChainItem& item : chain) {
        if (const auto* effect = std::get_if<session::Effect>(&item)) {
            dsp::apply_effect(buffer, *effect, 0, buffer.frames());
        } else if (auto stepped =
                       dsp::apply_step(buffer, std::get<dsp::ProcessStep>(item), profile);
                   !stepped) {
            return std::unexpected(stepped.error());
        }
    }
    // Must be read before the buffer is moved into the session below.
    const std::uint64_t frames = buffer.frames();
    auto wrapped = engine::render::session_from_audio(
        std::make_shared<const audio::AudioBuffer>(std::move(buffer)));
    auto prepared = prepare_graph(wrapped.session, *wrapped.cache, device_rate);
    if (!prepared) {
        return std::unexpected(prepared.error());
    }
    return ProcessedPreview{std::move(*prepared), frames};
}

void start_preview_playback(Editor& editor, EditorContext& cx,
                            std::expected<ProcessedPreview, AudioError> processed,
                            GraphStamp stamp) {
    EnginePlayback* playback = engine_playback(editor);
    if (playback == nullptr) {
        return;
    }
    // Balances the increment in `preview_effects` before the exits below, so a failed preview does
    // not leave the count raised and block live changes.
    --playback->graphs_preparing;
    // The player may have been released while the chain was processed.
    if (!playback->player) {
        return;
    }
    if (!processed) {
        show_sticky_toast(*editor.services.toasts, processed.error().fmt());
        return;
    }
    Player& player = *playback->player;
    // The strips are known only once the graph is prepared, so the stamp is completed here. It
    // must be installed before playing, because its rate converts the loop given in the file's
    // frames.
    stamp.strips = std::move(processed->prepared.strips);
    if (!player.swap_graph(std::move(processed->prepared.graph), std::move(stamp))) {
        cx.notify();
        return;
    }
    (void)player.play_from(0, FrameSpan{0, processed->frames}, playback->now());
    // Lets `stop_preview` know that there is a preview to stop.
    editor.player.preview_playing = true;
    editor.player.preview = true;
    cx.notify();
}

}  // namespace

void preview_effects(Editor& editor, EditorContext& cx, std::vector<ChainItem> chain) {
    const OpenDocument* document = editor.active_document();
    // Opening the player is tested last, so no device is opened for a document without an audio
    // file.
    if (document == nullptr || document->history.audio_file() == nullptr ||
        !open_player(editor, cx)) {
        return;
    }
    const FrameSpan range = preview_range(*document, editor.player.playhead);
    if (range.end <= range.start) {
        return;
    }
    const session::document::File& file = *document->history.audio_file();
    GraphStamp stamp{.strips = {},
                     .changes = 0,
                     .document_id = document->id,
                     .rate = file.audio->sample_rate(),
                     .preview = true};
    // Dereferenced unchecked, relying on `open_player` having succeeded above.
    EnginePlayback& playback = *engine_playback(editor);
    const std::uint32_t device_rate = playback.player->device_rate;
    // Raised before the work starts, so that until the result arrives live changes are not sent to
    // a graph about to be replaced.
    ++playback.graphs_preparing;
    // The task captures its own values and a weak handle, never the document pointer, because the
    // document may be edited or closed while it runs. The range, profile and device rate are those
    // at the time of the call.
    cx.spawn([audio = file.audio, range, chain = std::move(chain), stamp = std::move(stamp),
              profile = document->jobs.noise_profile,
              device_rate](fw::WeakEntity<Editor> weak, fw::AsyncApp app) mutable -> fw::Task<> {
          auto processed = co_await app.background().spawn(
              [audio = std::move(audio), range, chain = std::move(chain),
               profile = std::move(profile), device_rate] {
                  // Slicing happens in the background too, so copying up to 20 seconds of audio
                  // does not hold up the UI thread.
                  return process_preview(audio->buffer().slice(range.start, range.end), chain,
                                         profile, device_rate);
              });
          (void)weak.update(app, [&](Editor& target, EditorContext& inner) {
              start_preview_playback(target, inner, std::move(processed), std::move(stamp));
          });
      }).detach();
}

void stop_preview(Editor& editor, EditorContext& cx) {
    EnginePlayback* playback = engine_playback(editor);
    // The exchange clears the flag even without a player, so a repeated call sends no second stop.
    if (std::exchange(editor.player.preview_playing, false) && playback != nullptr &&
        playback->player) {
        (void)playback->player->stop(playback->now());
        // The stopped graph must no longer pass for a known one; until the next swap, frames
        // convert at the device rate.
        playback->player->stamp.reset();
        editor.player.preview = false;
    }
    cx.notify();
}

}  // namespace sound_app::editor::play
