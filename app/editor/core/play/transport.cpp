// Transport for the editor: play and pause, the playhead, the graph of the
// active document prepared in the background and installed in the player.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/editor/core/play/prepared_graph.hpp"
#include "base/log.hpp"
#include "sound/engine/prepare.hpp"

namespace sound_app::editor::play {
namespace {

// The content of the active document as a session to compile, with the
// media cache it plays from.
struct PlaybackSource {
    session::Session session;
    std::shared_ptr<session::GuardedMediaCache> cache;
};

// A file document is wrapped into a session with a cache of its own, so both kinds of document go
// through the same preparation. A session is copied, so edits made while the graph is prepared
// don't reach it, but its media cache stays shared with the open document.
PlaybackSource playback_source(const OpenDocument& document) {
    if (const session::document::File* file = document.history.audio_file()) {
        auto wrapped = engine::render::session_from_audio(file->audio->shared_buffer());
        return {std::move(wrapped.session), std::move(wrapped.cache)};
    }
    // Relies on the history holding a session whenever it holds no audio file.
    return {*document.history.session(), document.caches.render_state};
}

// The prepared graph arrives: installed unless the document or the player
// went meanwhile.
void install_prepared(Editor& editor, EditorContext& cx,
                      std::expected<PreparedGraph, AudioError> prepared, GraphStamp stamp,
                      std::optional<PlayRequest> request) {
    EnginePlayback* playback = engine_playback(editor);
    if (playback == nullptr) {
        return;
    }
    // Balances the increment in prepare_and_play, and comes before the early returns below so that
    // a dropped or failed graph is counted off too.
    --playback->graphs_preparing;
    const OpenDocument* document = editor.active_document();
    // This comes before the error check, so a failure for a document that is no longer active is
    // neither logged nor shown.
    if (!playback->player || document == nullptr || document->id != stamp.document_id) {
        return;
    }
    if (!prepared) {
        base::log::warn(texts::LOG_TARGET, "the session could not be prepared for playback: {}",
                        prepared.error().fmt());
        show_sticky_toast(*editor.services.toasts, std::string(texts::tr(texts::NOT_PREPARED)));
        return;
    }
    Player& player = *playback->player;
    // Read before the swap, because the seek below has to go to where the old graph was playing.
    const bool playing = player.playing();
    const std::uint64_t position = player.position();
    // The strips are known only once the graph is built; the rest of the stamp dates from the
    // moment the preparation began.
    stamp.strips = std::move(prepared->strips);
    if (auto swapped = player.swap_graph(std::move(prepared->graph), std::move(stamp)); !swapped) {
        base::log::warn(texts::LOG_TARGET, "the mixer could not take the new graph: {}",
                        swapped.error().fmt());
        return;
    }
    editor.player.preview = false;
    const Instant now = playback->now();
    // A request starts playback at its own frame. Without one, running playback carries on from
    // its old position in the new graph, and a stopped player stays stopped.
    if (request) {
        (void)player.play_from(request->start, request->loop, now);
    } else if (playing) {
        (void)player.seek(position, now);
    }
    // Edits made while it was being prepared are missing from it.
    playback->refresh_playback_graph(document);
    cx.notify();
}

}  // namespace

bool open_player(Editor& editor, EditorContext& cx) {
    EnginePlayback* playback = engine_playback(editor);
    return playback != nullptr && playback->open(editor, cx);
}

// A selection counts only in a file document. With frames 1000 to 5000 selected, playback starts
// at 1000 and, when looping, loops over that span; without looping the request carries no end.
PlayRequest play_request(const Editor& editor, const PlaybackPreferences& preferences) {
    const OpenDocument* document = editor.active_document();
    if (document == nullptr) {
        return {};
    }
    const std::uint64_t length = document->history.length_frames();
    const Selection& selection = document->selection;
    const bool looping = preferences.loop_playback;
    if (!document->history.is_session() && selection.end > selection.start) {
        const FrameSpan span{selection.start, selection.end};
        return {.start = selection.start, .loop = looping ? std::optional(span) : std::nullopt};
    }
    const std::uint64_t playhead = editor.player.playhead;
    // A playhead at or past the end starts over: with a length of 48000, a playhead of 48000 gives
    // 0. An empty document gets no loop, since its span would hold no frames.
    return {.start = playhead < length ? playhead : 0,
            .loop = looping && length > 0 ? std::optional(FrameSpan{0, length}) : std::nullopt};
}

// Does nothing unless the player is already open. Without a request the new graph only takes the
// place of the current one, as install_prepared describes.
void prepare_and_play(Editor& editor, EditorContext& cx, std::optional<PlayRequest> request) {
    EnginePlayback* playback = engine_playback(editor);
    const OpenDocument* document = editor.active_document();
    if (playback == nullptr || !playback->player || document == nullptr) {
        return;
    }
    // Taken together with the copy of the content, so the generation tells which edits the graph
    // contains.
    GraphStamp stamp{.strips = {},
                     .changes = document->generation,
                     .document_id = document->id,
                     .rate = document->history.sample_rate(),
                     .preview = false};
    // Copied here so that the background work doesn't have to touch the player.
    const std::uint32_t device_rate = playback->player->device_rate;
    ++playback->graphs_preparing;
    cx.spawn([source = playback_source(*document), stamp = std::move(stamp), request, device_rate](
                 fw::WeakEntity<Editor> weak, fw::AsyncApp app) mutable -> fw::Task<> {
          // Only the preparation runs in the background. The result is installed through the weak
          // handle, so it is dropped if the editor has gone by then.
          auto prepared =
              co_await app.background().spawn([source = std::move(source), device_rate] {
                  return prepare_graph(source.session, *source.cache, device_rate);
              });
          (void)weak.update(app, [&](Editor& target, EditorContext& inner) {
              install_prepared(target, inner, std::move(prepared), std::move(stamp), request);
          });
      }).detach();
}

// The order of the cases matters: a take being recorded is finished first, then running playback
// is stopped, and only otherwise is a new start prepared.
void play_pause(Editor& editor, EditorContext& cx) {
    EnginePlayback* playback = engine_playback(editor);
    if (playback == nullptr) {
        return;
    }
    if (playback->recording) {
        finish_take(editor, cx);
        return;
    }
    if (playback->player && playback->player->playing()) {
        Player& player = *playback->player;
        const std::uint64_t position = player.position();
        (void)player.stop(playback->now());  // a failed Stop is dropped
        // The position reached in a preview is not written to the playhead, which stays where it
        // was. After other playback the playhead moves to where it stopped.
        if (editor.player.preview_playing) {
            editor.player.preview_playing = false;
            editor.player.preview = false;
            player.stamp.reset();
        } else {
            editor.player.playhead = position;
        }
        cx.notify();
        return;
    }
    if (editor.active_document() == nullptr || !playback->open(editor, cx)) {
        return;
    }
    // The request is fixed now, so moving the playhead or the selection during the preparation
    // doesn't change where playback starts.
    prepare_and_play(editor, cx, play_request(editor, playback->preferences()));
    Editor::notify_guide(cx.app(), "listen");
}

void move_playhead_by(Editor& editor, EditorContext& cx, double seconds) {
    OpenDocument* document = editor.active_document();
    const double rate = document == nullptr ? 48000.0 : document->history.sample_rate();
    // Stops at the start of the document: 2 seconds back from frame 60000 at 48000 Hz would be
    // -36000 and becomes 0.
    const double target =
        std::max(seconds * rate + static_cast<double>(editor.player.playhead), 0.0);
    // The bound is 2 to the power of 64. Converting a double that large to a 64-bit integer is
    // undefined, so it is capped first.
    const std::uint64_t frame = target >= 18446744073709551616.0
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(target);
    editor.set_playhead(cx, frame, Locate::No);
    if (document == nullptr) {
        return;
    }
    // The playhead may lie past the end, but the view is moved no further than the last frame's
    // end.
    reveal_frame(*document, std::min(editor.player.playhead, document->history.length_frames()));
}

void release_player(Editor& editor, EditorContext& cx) {
    if (EnginePlayback* playback = engine_playback(editor)) {
        playback->release(editor, cx);
    }
}

}  // namespace sound_app::editor::play
