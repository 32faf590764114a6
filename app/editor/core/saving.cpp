// Save and Save As: where a document goes and in which format, the question
// before a lossy file is written over, and the background write.

#include <memory>
#include <utility>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/file_services.hpp"
#include "app/editor/core/jobs.hpp"
#include "app/editor/core/texts.hpp"
#include "app/preferences/persisted.hpp"
#include "platform/folders.hpp"
#include "sound/codecs/export/export_file.hpp"

namespace sound_app::editor {

namespace {

namespace fs = std::filesystem;

// The lossy question's answers, in the order asked.
enum LossyAnswer : std::size_t { SAVE_A_COPY = 0, REPLACE = 1, CANCEL_LOSSY = 2 };

// A plain save may write over the document's own file only if that file is of the kind the content
// now needs. A session whose source is an audio file fails this and goes to the path prompt, so a
// project is not written over the recording.
bool writes_straight_back(const OpenDocument& document, Editor::SaveAs save_as) {
    if (!document.path || save_as == Editor::SaveAs::Yes) {
        return false;
    }
    const auto kind = document.source_format.kind;
    return document.history.is_session() ? kind == SourceFormat::Kind::Project
                                         : kind == SourceFormat::Kind::Audio;
}

// Gives the extension without its dot, for the name suggested in the path prompt. A single file
// that did not come from an audio file gets WAV.
std::string canonical_extension(const OpenDocument& document) {
    if (document.history.is_session()) {
        return "zsound";
    }
    if (document.source_format.kind == SourceFormat::Kind::Audio) {
        return std::string(document.source_format.audio.extension());
    }
    return "wav";
}

// The user's Documents folder, else the temporary folder.
fs::path documents_folder() {
    if (auto folder = platform::user_folder("XDG_DOCUMENTS_DIR", "Documents")) {
        return *folder;
    }
    // With an error code the lookup doesn't throw; if it fails, the path is empty.
    std::error_code error;
    return fs::temp_directory_path(error);
}

// A session always goes into a project file; a single file keeps a
// writable extension and otherwise becomes WAV.
fs::path with_fitting_extension(fs::path chosen, bool session) {
    // Only the last extension is looked at and replaced: for a session "mix.v2" becomes
    // "mix.zsound", for a single file "mix.wav".
    const auto extension = lower_extension(chosen);
    if (session) {
        if (extension != "zsound") {
            chosen.replace_extension(".zsound");
        }
        return chosen;
    }
    static constexpr std::string_view KEPT[] = {"wav",  "wave", "aif", "aiff",
                                                "flac", "opus", "mp3", "m4a"};
    // A name without an extension gets ".wav" as well.
    if (!extension || std::ranges::find(KEPT, *extension) == std::end(KEPT)) {
        chosen.replace_extension(".wav");
    }
    return chosen;
}

std::string lossy_format_name(const codec::ExportFormat& format) {
    std::string name(format.extension());
    // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast to unsigned char first.
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// The session with each media path made relative to the target's folder,
// where the file there is still the one the session recorded.
session::Session with_media_relative_to(session::Session session, const fs::path& folder) {
    for (auto& media : session.media_mut()) {
        auto renewed = session::MediaRef::from_path(media->id, media->path, folder);
        // Size and hash must both match. When the file is gone or holds something else, the record
        // keeps the relative path it had.
        if (renewed && renewed->fingerprint.size == media->fingerprint.size &&
            renewed->fingerprint.hash == media->fingerprint.hash) {
            media.make_mut().relative = renewed->relative;
        }
    }
    return session;
}

// The package of a project save: the state, with what the file it was read
// from held besides it.
session::package::Package package_for_save(const session::document::Document& state,
                                           std::optional<session::package::Package> kept) {
    // Without a kept package, as for a session that was not read from a project file, the package
    // is built from the state alone with a fresh manifest.
    if (!kept) {
        return state.to_json(session::package::Manifest{});
    }
    // The kept manifest has to be read here, before the next line moves the package away. Only the
    // document and the chunks are then taken from the fresh package; everything else stays as it
    // was kept.
    session::package::Package fresh = state.to_json(kept->manifest);
    session::package::Package package = std::move(*kept);
    package.document = std::move(fresh.document);
    package.chunks = std::move(fresh.chunks);
    return package;
}

// Dithered as exports are: the writer leaves audio that is exact at the
// file's depth (an untouched file saved back) as it is.
codec::ExportMeta meta_of(const session::document::Document& state) {
    // The state must hold a single file: std::get further down throws for a session. start_save
    // calls this only in its single-file branch.
    codec::ExportMeta meta;
    meta.dither = codec::Dithering::Triangular;
    meta.title = session::document::read_tags(state.extra, session::document::tag_key::TITLE);
    meta.artist = session::document::read_tags(state.extra, session::document::tag_key::ARTIST);
    meta.album = session::document::read_tags(state.extra, session::document::tag_key::ALBUM);
    meta.comment = session::document::read_tags(state.extra, session::document::tag_key::COMMENT);
    if (state.picture) {
        // The picture is copied into a shared object of its own, so the background write doesn't
        // depend on the document.
        meta.picture = std::make_shared<const codec::Picture>(*state.picture);
    }
    for (const auto& marker : *std::get<session::document::File>(state.content).markers) {
        meta.markers.push_back(*marker);
    }
    return meta;
}

}  // namespace

namespace jobs {

// Runs on a background thread and touches no editor state. The error is turned into text here,
// because finish_save shows it as it comes.
std::expected<void, std::string> save_project(const fs::path& path,
                                              session::package::Package package,
                                              project::Backup backup) {
    if (auto written = project::write_package(path, std::move(package), backup); !written) {
        return std::unexpected(written.error().text());
    }
    return {};
}

// The counterpart of save_project for a single file. `save` is owned by the background task, so
// the reference holds for the whole write.
std::expected<void, std::string> save_audio(const fs::path& path, const AudioSave& save) {
    if (auto written =
            codec::export_file(save.audio->buffer(), save.format, save.meta, save.carried, path);
        !written) {
        return std::unexpected(written.error().fmt());
    }
    return {};
}

}  // namespace jobs

// Takes one of three ways: straight to start_save, through the lossy question, or through the
// prompt for a new path. It returns before anything is written. `then` runs only after a
// successful write; cancelling or failing drops it.
void Editor::save(EditorContext& cx, std::uint32_t id, SaveAs save_as, Continuation then) {
    OpenDocument* document = find_document(id);
    if (document == nullptr) {
        return;
    }
    if (writes_straight_back(*document, save_as)) {
        // The question comes up until the user agrees once. From then on
        // `lossy_overwrite_confirmed` lets plain saves of this document through.
        if (document->source_format.is_lossy() && !document->lossy_overwrite_confirmed) {
            const std::string format = lossy_format_name(document->source_format.audio);
            // The answers must stay in the order of LossyAnswer, since the choice comes back as an
            // index. The default is the copy, which leaves the lossy file as it is.
            fw::Question question{
                .level = fw::PromptLevel::Warning,
                .message = texts::fill(texts::SAVE_OVER_LOSSY, "{format}", format),
                .detail = texts::fill(texts::SAVE_OVER_LOSSY_DETAIL, "{format}", format),
                .answers = {std::string(texts::SAVE_A_COPY), std::string(texts::REPLACE),
                            std::string(texts::CANCEL)},
                .keys = {.default_answer = SAVE_A_COPY, .cancel_answer = CANCEL_LOSSY},
            };
            auto answer = services.prompter->ask(std::move(question));
            cx.app()
                .spawn([weak = cx.weak_self(), id, answer = std::move(answer),
                        then = std::move(then)](fw::AsyncApp app) mutable -> fw::Task<> {
                    const auto chosen = co_await std::move(answer);
                    (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                        // The document may have been closed while the question was open, so it is
                        // looked up again by id; the pointer from before the wait must not be
                        // used. Without an answer nothing is saved.
                        OpenDocument* found = editor.find_document(id);
                        if (found == nullptr || !chosen) {
                            return;
                        }
                        if (*chosen == SAVE_A_COPY) {
                            // With SaveAs::Yes the second call fails writes_straight_back, so it
                            // goes to the path prompt and doesn't ask the lossy question again.
                            editor.save(inner, id, SaveAs::Yes, std::move(then));
                        } else if (*chosen == REPLACE) {
                            // Set before the save starts and kept even if the write fails.
                            // CANCEL_LOSSY matches neither branch and so does nothing.
                            found->lossy_overwrite_confirmed = true;
                            editor.start_save(inner, id, *found->path, std::move(then));
                        }
                    });
                })
                .detach();
            return;
        }
        start_save(cx, id, *document->path, std::move(then));
        return;
    }
    // Starts in the folder of the document's file if it has one. A session shown as "Take 1" is
    // offered as "Take 1.zsound".
    fw::NewPathPrompt prompt{
        .folder = document->path ? document->path->parent_path() : documents_folder(),
        .suggested_name =
            name_stem_or_untitled(document->display_name) + "." + canonical_extension(*document),
    };
    const bool session = document->history.is_session();
    auto chosen = cx.app().prompt_for_new_path(std::move(prompt));
    cx.app()
        .spawn([weak = cx.weak_self(), id, session, chosen = std::move(chosen),
                then = std::move(then)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(chosen);
            // Both the answer and the path inside it can be empty; either way the save ends here
            // and `then` is dropped.
            if (!answer || !*answer) {
                co_return;
            }
            const fs::path target = with_fitting_extension(std::move(**answer), session);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                editor.start_save(inner, id, target, std::move(then));
            });
        })
        .detach();
}

// Copies what is to be written, hands it to a background job and passes the outcome to
// finish_save. The format is settled here as well, because it becomes the document's source format
// once the write succeeds.
void Editor::start_save(EditorContext& cx, std::uint32_t id, const fs::path& target,
                        Continuation then) {
    OpenDocument* document = find_document(id);
    if (document == nullptr) {
        return;
    }
    // The generation and the state are taken together, before the job starts. The user can go on
    // editing during the write, and finish_save compares the generations to see whether that
    // happened.
    const std::uint64_t generation = document->generation;
    const session::document::Document state = document->history.current_state();
    fw::Task<std::expected<void, std::string>> written;
    SourceFormat format;
    if (const auto* session = std::get_if<session::Session>(&state.content)) {
        // The setting is read here, so the job needs no access to the app.
        const project::Backup backup = settings::app_part(cx.app()).backup_on_save
                                           ? project::Backup::Yes
                                           : project::Backup::No;
        // Renewing the media paths hashes every media file: the job does it,
        // so a session of long recordings never holds up the window.
        written = cx.app().background().spawn([target, backup, saved = state, session = *session,
                                               kept = document->kept_package]() mutable {
            // The job works on its own copies, which it may change and move from. A target without
            // a parent folder leaves nothing to make paths relative to, so the session goes in
            // unchanged.
            saved.content = target.has_parent_path()
                                ? with_media_relative_to(std::move(session), target.parent_path())
                                : std::move(session);
            return jobs::save_project(target, package_for_save(saved, std::move(kept)), backup);
        });
        format = SourceFormat::project();
    } else {
        const auto extension = lower_extension(target);
        // These settings hold only when the target is of another kind than the source; otherwise
        // they are replaced below.
        auto chosen = codec::ExportFormat::for_extension(
            extension.value_or(""), codec::SampleCoding::IntegerPcm, 24, false);
        // A plain save can get here with an extension that with_fitting_extension has not seen, as
        // it uses the document's own path. Nothing is written then, and `then` doesn't run.
        if (!chosen) {
            show_sticky_toast(*services.toasts, std::string(texts::CANNOT_WRITE_FORMAT));
            return;
        }
        // Saving to the same kind of file keeps the source's own settings: a WAV saved under
        // another WAV name is written the way the first one was described, not with the settings
        // above.
        if (document->source_format.kind == SourceFormat::Kind::Audio &&
            document->source_format.audio.kind == chosen->kind) {
            chosen = document->source_format.audio;
        }
        // Gathers all the write needs, carried chunks included, so the job never looks at the
        // document.
        jobs::AudioSave save{
            .audio = std::get<session::document::File>(state.content).audio,
            .format = *chosen,
            .meta = meta_of(state),
            .carried = document->carried.chunks,
        };
        written = cx.app().background().spawn(
            [target, save = std::move(save)] { return jobs::save_audio(target, save); });
        format = SourceFormat::of_audio(*chosen);
    }
    // `state` travels along because finish_save may need to find the step that holds exactly what
    // was written.
    cx.app()
        .spawn([weak = cx.weak_self(), id, generation, state, target, format,
                written = std::move(written),
                then = std::move(then)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto result = co_await std::move(written);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                editor.finish_save(inner,
                                   {.id = id,
                                    .generation = generation,
                                    .written = std::move(state),
                                    .target = target,
                                    .format = format,
                                    .result = std::move(result)},
                                   std::move(then));
            });
        })
        .detach();
}

// Takes the result of the write. After a failure the path, the format and the saved step stay as
// they were, so the document still counts as unsaved, and `then` doesn't run.
void Editor::finish_save(EditorContext& cx, SaveOutcome outcome, Continuation then) {
    if (!outcome.result) {
        show_sticky_toast(*services.toasts,
                          texts::fill(texts::SAVING_FAILED, "{reason}", outcome.result.error()));
        cx.notify();
        return;
    }
    // The document can have been closed during the write. The file exists all the same, so the
    // recent path, the message and `then` below still follow.
    if (OpenDocument* document = find_document(outcome.id)) {
        document->display_name = file_name_or_untitled(outcome.target.filename().stem());
        document->path = outcome.target;
        // The document now belongs to the written file. A recording first saved as "mix.flac" has
        // kind Audio and a path from here on, so the next plain save writes straight back.
        document->source_format = outcome.format;
        ++document->revision;
        // Equal generations mean nothing changed during the write, so the current step is the
        // saved one and no unjournaled work is left.
        if (document->generation == outcome.generation) {
            document->history.mark_saved();
            document->journal.unjournaled_since.reset();
            document->journal.last_write = services.clock->now();
        } else {
            // Edits, undo or redo while the file was written: only the step
            // that holds what the file holds counts as saved, so an undo back
            // to the old saved step never shows a document clean that the
            // file no longer matches.
            document->history.mark_saved_state(outcome.written);
        }
        // The journal's copy may go only when the current step is what the file holds. After edits
        // during the write it has to stay, as it may hold work the file lacks.
        if (document->history.is_at_saved_step()) {
            services.journal->discard(document->id);
            document->journal.entry.reset();
            document->journal.kept_safe = false;
        }
    }
    note_recent_path(cx, outcome.target);
    show_toast(*services.toasts, texts::fill(texts::tr(texts::SAVED_AS), "{name}",
                                             file_name_or_untitled(outcome.target)));
    // Comes after the saved step and the journal are settled, so the continuation sees the
    // finished state. It gets the whole editor and may change its documents, so no document
    // pointer is used after it.
    if (then) {
        then(*this, cx);
    }
    cx.notify();
}

// Asks for a plain save. A document that can't be written straight back still gets the path prompt
// from Editor::save.
void EditorSaver::save(Editor& editor, EditorContext& cx, std::uint32_t document_id,
                       Continuation on_saved) {
    editor.save(cx, document_id, Editor::SaveAs::No, std::move(on_saved));
}

}  // namespace sound_app::editor
