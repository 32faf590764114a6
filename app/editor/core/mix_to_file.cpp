// Mix to new file: the active session rendered into a new single file.

#include <algorithm>
#include <string>
#include <utility>

#include "app/editor/core/edit_jobs.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/texts.hpp"

namespace sound_app::editor {

namespace {

// The session's markers in time order, for a file made from it.
std::vector<session::Marker> markers_in_time_order(const session::Session& session) {
    std::vector<session::Marker> markers;
    for (const auto& marker : *session.markers) {
        markers.push_back(*marker);
    }
    // Stable, so markers at the same frame keep their order in the session: starts 500, 100, 500
    // become 100, then the two at 500 as they were listed.
    std::ranges::stable_sort(markers, {}, &session::Marker::start);
    return markers;
}

// `base`, or "{base} 2", "{base} 3" … when an open document already goes
// by that name: each mix of the same session is told apart.
std::string name_not_open(const std::vector<OpenDocument>& documents, const std::string& base) {
    const auto taken = [&](const std::string& name) {
        return std::ranges::any_of(
            documents, [&](const OpenDocument& open) { return open.display_name == name; });
    };
    std::string name = base;
    // Takes the first free number, counting from 2: with "Song" and "Song 2" open the result is
    // "Song 3". If "Song 2" has been closed, its number is used again.
    for (std::uint64_t n = 2; taken(name); ++n) {
        name = base + " " + std::to_string(n);
    }
    return name;
}

}  // namespace

void Editor::mix_to_file(EditorContext& cx) {
    OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    // A reference into the history's current step, valid only while that step stands. The job
    // below therefore captures a copy of the session.
    const auto& session = std::get<session::Session>(document->history.current_state().content);
    const std::uint32_t id = document->id;
    std::string name = name_stem_or_untitled(document->display_name);
    // Taken now, from the same state as the audio, so edits made during the render cannot put
    // markers into the new file that its sound does not match.
    std::vector<session::Marker> markers = markers_in_time_order(session);
    document->jobs.busy_label = std::string(texts::MIX_TO_NEW_FILE);
    cx.notify();
    auto mixed = cx.app().background().spawn(
        [session = session, render_state = document->caches.render_state] {
            return jobs::mix_for_file(session, *render_state, session.loudness_target);
        });
    cx.app()
        .spawn([weak = cx.weak_self(), id, mixed = std::move(mixed), name = std::move(name),
                markers = std::move(markers)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto buffer = co_await std::move(mixed);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                // Found by id because the source may have been closed or left the front during the
                // render. The label is cleared before the result is examined, so a failed mix does
                // not leave the document marked busy.
                if (OpenDocument* source = editor.find_document(id)) {
                    source->jobs.busy_label.reset();
                }
                if (!buffer) {
                    show_sticky_toast(
                        *editor.services.toasts,
                        texts::fill(texts::EXPORT_FAILED, "{reason}", buffer.error()));
                    inner.notify();
                    return;
                }
                // Only the audio member is moved out of the result; the notice is still read
                // further down.
                session::document::Document state(session::document::File{
                    session::document::AudioData::of(
                        std::make_shared<const audio::AudioBuffer>(std::move(buffer->audio))),
                    session::into_shared(std::move(markers))});
                // Chosen after the render, against the documents open at this moment. Two mixes
                // started together therefore still get different names, as the first is already in
                // the list when the second arrives.
                name = name_not_open(editor.documents, name);
                OpenDocument mix(std::move(state), std::nullopt, name,
                                 OpenDocument::standard_size_of());
                // A new document counts its one step as saved. This mix exists in no file, so that
                // mark is dropped and it shows as unsaved.
                mix.history.forget_saved();
                editor.push_document(inner, std::move(mix), OpenDocument::NO_TASK);
                if (buffer->notice) {
                    // The mix was made but comes with a notice. The toast uses the final name,
                    // number included, so it points to the right document.
                    show_toast(*editor.services.toasts,
                               texts::fill(texts::fill(texts::tr(texts::MIXED_SHORT_OF_TARGET),
                                                       "{notice}", *buffer->notice),
                                           "{name}", name));
                }
            });
        })
        .detach();
}

}  // namespace sound_app::editor
