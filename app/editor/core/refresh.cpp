// Selection, the refresh after a change of content or of the active
// document, the display-cache jobs it starts, and scrolling.
#include <algorithm>
#include <mutex>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/texts.hpp"

namespace sound_app::editor {

namespace {

// Pointer positions this close to an edge scroll the view.
constexpr double EDGE_STEP = 0.04;

// A single file's selection limited to its length; a session's as given.
Selection clamped(Selection selection, const OpenDocument& document) {
    if (document.history.is_session()) {
        return selection;
    }
    const std::uint64_t length = document.history.length_frames();
    // The start is limited first, because the end is then held between it and the length. With 100
    // frames, 120..150 becomes 100..100, and a reversed 40..20 becomes the empty 40..40.
    selection.start = std::min(selection.start, length);
    selection.end = std::min(std::max(selection.end, selection.start), length);
    return selection;
}

// The list holds what the last report left in it. load_session_media consults it so that media
// known to fail don't start one check after another.
bool is_failed(const OpenDocument& document, std::uint64_t media) {
    return std::ranges::find(document.caches.failed_media, media) !=
           document.caches.failed_media.end();
}

// Gives null for an unknown id. The pointer leads into the list's own record, so it is good only
// while the list keeps that record.
const session::MediaRef* find_media(const session::SharedList<session::MediaRef>& list,
                                    std::uint64_t id) {
    const auto found =
        std::ranges::find_if(*list, [&](const auto& media) { return media->id == id; });
    return found == list->end() ? nullptr : &found->get();
}

// Whether the record the last check looked at is no longer the document's:
// a relink (or an undo of one) changed it while the check ran.
bool changed_since_check(const OpenDocument& document, std::uint64_t id) {
    const session::MediaRef* checked = find_media(document.caches.checked_media, id);
    // The check had no record with this id, so there is nothing its report could be stale against.
    if (checked == nullptr) {
        return false;
    }
    const session::Session* session = document.history.session();
    const session::MediaRef* now = session == nullptr ? nullptr : find_media(session->media, id);
    // A record that has left the session, or a document that is no longer a session, counts as
    // changed too.
    return now == nullptr || !(*now == *checked);
}

}  // namespace

// The loop span is synced even without a document, so playback is then given null.
void Editor::select(EditorContext& cx, Selection selection) {
    if (OpenDocument* document = active_document()) {
        document->set_selection(clamped(std::move(selection), *document));
    }
    services.playback->sync_loop_span(active_document());
    cx.notify();
}

// Brings everything that depends on the content into line after an edit of the active document:
// the journal mark, the scroll, the playhead, the caches and the playback graph.
void Editor::refresh_after_edit(EditorContext& cx) {
    if (OpenDocument* document = active_document()) {
        document->journal.kept_safe = false;
        // Passing the current scroll back in applies the limits again, since the edit may have
        // changed the length.
        clamp_view_scroll(*document, document->view.scroll);
        // A cut can end the document before the playhead.
        player.playhead = std::min(player.playhead, document->history.length_frames());
    }
    load_session_media(cx);
    schedule_peaks(cx);
    services.playback->refresh_playback_graph(active_document());
    cx.notify();
}

// Clears what belonged to the document shown before and puts the playhead at the new one's
// selection start, or at 0 when no document is left.
void Editor::document_switched(EditorContext& cx) {
    drag.reset();
    // The live loudness measured what played; another document has not.
    meters.momentary.reset();
    meters.short_term.reset();
    meters.integrated.reset();
    panels.focus_pending = true;
    const OpenDocument* document = active_document();
    player.playhead = document == nullptr ? 0 : document->selection.start;
    load_session_media(cx);
    schedule_peaks(cx);
    cx.notify();
}

// Starts a background check of the session's media, one at a time for each document:
// `media_loading` stays set until report_missing_files clears it. One medium that is neither
// decoded nor known to fail is enough to hand over the whole list.
void Editor::load_session_media(EditorContext&) {
    OpenDocument* document = active_document();
    if (document == nullptr || document->caches.media_loading || !document->history.is_session()) {
        return;
    }
    const session::Session& session = *document->history.session();
    {
        // The render state is shared with the cache job, so the cache is searched under its lock.
        // The block ends before the job is started, which keeps the lock from being held across
        // that call.
        auto& render_state = *document->caches.render_state;
        const std::lock_guard lock(render_state.lock);
        const bool wanted = std::ranges::any_of(*session.media, [&](const auto& media) {
            return render_state.cache.find(media->id) == nullptr &&
                   !is_failed(*document, media->id);
        });
        if (!wanted) {
            return;
        }
    }
    document->caches.media_loading = true;
    // Keeps the list as the job gets it, for changed_since_check to compare with the session's
    // list when the report arrives.
    document->caches.checked_media = session.media;
    // The folder that the media's relative paths count from; a document without a path has none.
    std::optional<std::filesystem::path> folder;
    if (document->path) {
        folder = document->path->parent_path();
    }
    services.cache_jobs->load_session_media(document->id, document->caches.render_state,
                                            session.media, std::move(folder));
}

// Starts at most one peaks job for a document at a time. `peaks_pending` blocks further ones until
// store_file_peaks or store_media_peaks clears it.
void Editor::schedule_peaks(EditorContext&) {
    OpenDocument* document = active_document();
    if (document == nullptr || document->caches.peaks_pending) {
        return;
    }
    if (const session::document::File* file = document->history.audio_file()) {
        const auto& peaks = document->caches.peaks;
        // The serial of the audio tells whether the peaks still fit. Outdated peaks stay in place
        // until the new ones are stored.
        if (peaks && peaks->made_from->serial() == file->audio->serial()) {
            return;
        }
        document->caches.peaks_pending = true;
        services.cache_jobs->file_peaks(document->id, file->audio);
        return;
    }
    std::vector<std::pair<std::uint64_t, session::SharedBuffer>> wanted;
    {
        auto& render_state = *document->caches.render_state;
        const std::lock_guard lock(render_state.lock);
        // Only media that are decoded and have no peaks yet are collected. Each handle is copied
        // under the lock, so the job needs no access to the cache.
        for (const auto& media : *document->history.session()->media) {
            const session::SharedBuffer* decoded = render_state.cache.find(media->id);
            if (decoded != nullptr && !document->caches.media_peaks.contains(media->id)) {
                wanted.emplace_back(media->id, *decoded);
            }
        }
    }
    // Returning before the flag is set matters: with no job to clear it, this document would get
    // no more peaks.
    if (wanted.empty()) {
        return;
    }
    document->caches.peaks_pending = true;
    services.cache_jobs->media_peaks(document->id, std::move(wanted));
}

void Editor::scroll_at_edge(EditorContext& cx, ViewEdge edge) {
    OpenDocument* document = active_document();
    if (document == nullptr || edge == ViewEdge::None) {
        return;
    }
    const DocumentView& view = document->view;
    // With a view 1000 pixels wide at 50 frames per pixel, one step is 0.04 * 1000 * 50 = 2000
    // frames.
    const double step = EDGE_STEP * static_cast<double>(view.view_width) * view.frames_per_pixel;
    clamp_view_scroll(*document, edge == ViewEdge::Right ? view.scroll + step : view.scroll - step);
    cx.notify();
}

void Editor::scroll_to_fraction(EditorContext& cx, double fraction) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    const double width = std::max(static_cast<double>(document->view.view_width), 1.0);
    const double length = static_cast<double>(document->history.length_frames());
    // Puts the chosen point in the middle of the view. For 100000 frames, a width of 800 and 50
    // frames per pixel, fraction 0.5 gives 50000 - 20000 = 30000 as the left edge, before the
    // limits apply.
    clamp_view_scroll(*document, fraction * length - width * document->view.frames_per_pixel * 0.5);
    cx.notify();
}

// Takes the result of a media check. The document is looked up by id because it may have been
// closed or left in the background meanwhile.
void Editor::report_missing_files(EditorContext& cx, std::uint32_t id,
                                  std::vector<std::uint64_t> missing,
                                  std::vector<std::uint64_t> failed) {
    OpenDocument* document = find_document(id);
    if (document == nullptr) {
        return;
    }
    document->caches.media_loading = false;
    // Read before the list is replaced below: the message appears only when the list goes from
    // empty to filled, so repeated checks of the same missing files stay quiet.
    const bool first_report = document->caches.failed_media.empty();
    missing.insert(missing.end(), failed.begin(), failed.end());
    // What the check said of records changed since it started is stale: the
    // next check looks at them again.
    const bool stale = std::erase_if(missing, [&](std::uint64_t media) {
                           return changed_since_check(*document, media);
                       }) > 0;
    document->caches.failed_media = std::move(missing);
    if (first_report && !document->caches.failed_media.empty()) {
        show_sticky_toast(*services.toasts, std::string(texts::tr(texts::MEDIA_MISSING)));
    }
    // This has to follow the new failed list and the cleared loading flag, as load_session_media
    // gives up on either one.
    if (stale) {
        load_session_media(cx);
    }
    // Media decoded by the check can get their peaks now.
    schedule_peaks(cx);
    services.playback->refresh_playback_graph(active_document());
    cx.notify();
}

void Editor::store_file_peaks(EditorContext& cx, std::uint32_t id,
                              session::document::SharedAudio audio, SharedPeaks peaks) {
    OpenDocument* document = find_document(id);
    if (document == nullptr) {
        return;
    }
    document->caches.peaks_pending = false;
    document->caches.peaks = FilePeaks{.made_from = std::move(audio), .peaks = std::move(peaks)};
    // If the active document's audio changed while the job ran, the serials differ and a new job
    // starts; if they match, this call returns at once.
    schedule_peaks(cx);
    cx.notify();
}

void Editor::store_media_peaks(EditorContext& cx, std::uint32_t id,
                               std::vector<std::pair<std::uint64_t, SharedPeaks>> peaks) {
    OpenDocument* document = find_document(id);
    if (document == nullptr) {
        return;
    }
    document->caches.peaks_pending = false;
    for (auto& [media, media_peaks] : peaks) {
        // Merges into the map: peaks of other media stay, and those of the same id are replaced.
        document->caches.media_peaks.insert_or_assign(media, std::move(media_peaks));
    }
    cx.notify();
}

}  // namespace sound_app::editor
