/*
 * Creates the editor entity and runs the life of its open documents: adding, switching, closing,
 * asking about unsaved changes, and undo. Documents sit in one vector with an optional index for
 * the active one, so operations that wait for an answer carry a document's id and look it up again
 * afterwards. A prompt takes a continuation, which runs once the user has decided and is dropped
 * on Cancel. Background callbacks hold the editor weakly and do nothing once it is gone.
 * Switching, adding and closing all halt playback and any running take before the active index
 * changes.
 */
#include "app/editor/core/editor.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/editor/core/favourites.hpp"
#include "app/editor/core/guide_state.hpp"
#include "app/editor/core/texts.hpp"
#include "app/preferences/persisted.hpp"
#include "base/log.hpp"

namespace sound_app::editor {

namespace {

using namespace std::chrono_literals;

// The wait starts anew after each tick, so this is the pause between ticks, at most 25 a second,
// and a slow tick lowers the rate instead of piling up.
constexpr auto TICK_PERIOD = 40ms;

// The prompt's answers, in the order asked.
enum Answer : std::size_t { SAVE = 0, DONT_SAVE = 1, CANCEL = 2 };

// Each translation of the question must contain the placeholder, because `replace` throws when
// `find` comes back with npos. Only the first occurrence is filled, so a document name that itself
// contains "{name}" is shown as it is.
std::string save_question(std::string_view name) {
    std::string text(texts::tr(texts::SAVE_CHANGES));
    constexpr std::string_view placeholder = "{name}";
    text.replace(text.find(placeholder), placeholder.size(), name);
    return text;
}

// What the editor keeps of the preferences for its edits, views and new
// documents, as they stand.
void take_stored(Editor& editor, const ::Preferences& stored) {
    // Runs at creation and again on each preferences change, so a value added here is kept current
    // in both cases.
    editor.edit_preferences = EditPreferences::of(stored);
    editor.default_sample_rate = stored.sample_rate;
    editor.keep_recent_within(stored.shell.recent_limit);
}

}  // namespace

Instant AppClock::now() const {
    return app_.now();
}

fw::Entity<Editor> Editor::create(fw::App& app, EditorServices services) {
    // The editor is built as a local and returned by value, which is why the subscriptions and the
    // tick are given the context's weak handle and not the address of `built`.
    auto editor = app.new_entity<Editor>([&](EditorContext& cx) {
        Editor built(std::move(services));
        built.favourites = favourites::startup_list(built.services.data_folder);
        take_stored(built, settings::app_part(app));
        built.follow_changes(cx);
        built.start_tick(cx);
        built.created_at = built.services.clock->now();
        return built;
    });
    return editor;
}

void Editor::follow_changes(EditorContext& cx) {
    // The change is applied before `notify`, so the redraw it asks for already finds the new
    // state. The weak handle keeps a subscription from holding the editor alive.
    auto redraw = [weak = cx.weak_self()](fw::App& app, auto&& also) {
        (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
            also(editor);
            inner.notify();
        });
    };
    ChangeFeeds& feeds = *services.feeds;
    subscriptions_.push_back(feeds.on_preferences(cx.app(), [redraw](fw::App& app) {
        redraw(app, [&app](Editor& editor) {
            // The stored values are taken over before the menu bar is rebuilt, so a rebuild that
            // reads them from the editor sees the new ones.
            take_stored(editor, settings::app_part(app));
            editor.services.shell->rebuild_menu_bar();
        });
    }));
    subscriptions_.push_back(feeds.on_appearance(cx.app(), [redraw](fw::App& app) {
        redraw(app, [](Editor& editor) { editor.services.shell->follow_system_appearance(); });
    }));
    // The menu bar's AI Connect entry follows the session's state.
    subscriptions_.push_back(feeds.on_ai_session(cx.app(), [redraw](fw::App& app) {
        redraw(app, [](Editor& editor) { editor.services.shell->rebuild_menu_bar(); });
    }));
}

void Editor::start_tick(EditorContext& cx) {
    tick_ = cx.app().spawn([weak = cx.weak_self()](fw::AsyncApp app) -> fw::Task<> {
        for (;;) {
            co_await app.timer(TICK_PERIOD);
            // The result tells whether the editor still exists, and it is what ends the loop. An
            // editor without a tick service still counts as ticked, so the loop goes on.
            const auto ticked = weak.update(app, [](Editor& editor, EditorContext& inner) {
                if (editor.services.tick) {
                    editor.services.tick(editor, inner);
                }
            });
            if (!ticked) {
                co_return;
            }
        }
    });
}

// ---- Documents

OpenDocument* Editor::active_document() {
    // The pointer goes into the vector, so it must not be kept across adding or closing a
    // document. `active`, when set, has to be a valid index.
    return active ? &documents[*active] : nullptr;
}

const OpenDocument* Editor::active_document() const {
    return active ? &documents[*active] : nullptr;
}

OpenDocument* Editor::find_document(std::uint32_t id) {
    const auto found = std::ranges::find(documents, id, &OpenDocument::id);
    return found == documents.end() ? nullptr : &*found;
}

bool Editor::any_unsaved_changes() const {
    return std::ranges::any_of(documents, &OpenDocument::has_unsaved_changes);
}

// Whatever the incoming document carried of id, journal, caches, jobs and view is replaced, so
// nothing tied to an earlier place is taken along. Its history stays, and decides below whether it
// counts as unsaved.
void Editor::push_document(EditorContext& cx, OpenDocument document, std::uint8_t task) {
    stop(cx);
    document.id = next_document_id++;
    document.declined_generation.reset();
    document.journal.entry.reset();
    document.journal.kept_safe = false;
    document.caches = DocumentCaches{};
    document.jobs = DocumentJobs{};
    document.view = DocumentView{};
    document.lossy_overwrite_confirmed = false;
    document.task = task;
    documents.push_back(std::move(document));
    active = documents.size() - 1;
    document_switched(cx);
    // A recovered or mixed-down document starts unsaved: keep it safe at once.
    OpenDocument& added = documents.back();
    if (!added.history.is_at_saved_step()) {
        (void)write_autosave_journal(documents.size() - 1);
    }
}

void Editor::activate_document(EditorContext& cx, std::size_t index) {
    // Choosing the document that is already active leaves playback and a running take untouched.
    if (index >= documents.size() || active == index) {
        return;
    }
    if (recording.running) {
        services.playback->finish_take();
        recording.running = false;
    }
    player.preview_playing = false;
    if (player.present) {
        if (services.playback->send_stop() && !services.playback->has_device()) {
            services.playback->pump_headless();
        }
        player.preview = false;
    }
    active = index;
    document_switched(cx);
}

// Closes without asking; `request_close_document` is the way in that protects unsaved changes. The
// id is read before the erase because the journal is discarded by id afterwards.
void Editor::close_document(EditorContext& cx, std::size_t index) {
    if (index >= documents.size()) {
        return;
    }
    stop(cx);
    const std::uint32_t id = documents[index].id;
    // Nobody is left for the speech of a closed document; the job would
    // keep the engine's threads busy for as long as the recording lasts.
    if (transcription.model_id && transcription.document_id == id) {
        job_runner.jobs->request_cancel(transcription.job_id);
    }
    documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(index));
    services.journal->discard(id);
    if (documents.empty() || !active) {
        active.reset();
        show_start_screen(cx);
        return;
    }
    // Keeps the index on the same document: with three open and the third active (2), closing the
    // first makes it 1. Closing the active one picks its right neighbour, or the new last one:
    // closing 2 of three gives min(2, 1) = 1. Closing one further right changes nothing.
    if (index < *active) {
        --*active;
    } else if (index == *active) {
        active = std::min(index, documents.size() - 1);
    }
    document_switched(cx);
}

void Editor::request_close_document(EditorContext& cx, std::size_t index) {
    if (index >= documents.size()) {
        return;
    }
    if (!documents[index].has_unsaved_changes()) {
        close_document(cx, index);
        return;
    }
    const std::uint32_t id = documents[index].id;
    // Indexes may have shifted while the prompt was open, so the document is found again by id. It
    // closes only if it has no unsaved changes at that moment.
    prompt_save_changes(cx, id, [id](Editor& editor, EditorContext& inner) {
        const auto found = std::ranges::find(editor.documents, id, &OpenDocument::id);
        if (found != editor.documents.end() && !found->has_unsaved_changes()) {
            editor.close_document(inner,
                                  static_cast<std::size_t>(found - editor.documents.begin()));
        }
    });
}

// Asks about one document at a time and calls itself from the continuation. With 1 and 3 unsaved
// it asks for 1, excludes it, asks for 3, excludes it, then runs `then`. The exclusion keeps an
// answered document from being asked about twice. A Cancel at any point ends the chain and `then`
// never runs.
void Editor::confirm_unsaved_then(EditorContext& cx, std::vector<std::uint32_t> excluded,
                                  Continuation then) {
    const auto asks = [&](const OpenDocument& document) {
        return document.has_unsaved_changes() &&
               !(std::ranges::find(excluded, document.id) != excluded.end());
    };
    const auto next = std::ranges::find_if(documents, asks);
    if (next == documents.end()) {
        then(*this, cx);
        return;
    }
    const std::uint32_t id = next->id;
    // Brings the document to the front so that the user sees which one the question is about.
    activate_document(cx, static_cast<std::size_t>(next - documents.begin()));
    prompt_save_changes(cx, id,
                        [id, excluded = std::move(excluded), then = std::move(then)](
                            Editor& editor, EditorContext& inner) mutable {
                            excluded.push_back(id);
                            editor.confirm_unsaved_then(inner, std::move(excluded),
                                                        std::move(then));
                        });
}

// Returns before the user has answered; callers must put what follows into `then`. The task keeps
// the id, not the pointer, since the document may be closed in the meantime.
void Editor::prompt_save_changes(EditorContext& cx, std::uint32_t id, Continuation then) {
    const OpenDocument* document = find_document(id);
    if (document == nullptr) {
        return;
    }
    fw::Question question{
        .level = fw::PromptLevel::Warning,
        .message = save_question(document->display_name),
        .detail = "",
        .answers = {std::string(texts::tr(texts::SAVE)), std::string(texts::tr(texts::DONT_SAVE)),
                    std::string(texts::tr(texts::CANCEL))},
        .keys = {.default_answer = SAVE, .cancel_answer = CANCEL},
    };
    auto answer = services.prompter->ask(std::move(question));
    cx.app()
        .spawn([weak = cx.weak_self(), id, answer = std::move(answer),
                then = std::move(then)](fw::AsyncApp app) mutable -> fw::Task<> {
            const std::optional<std::size_t> chosen = co_await std::move(answer);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                editor.save_after_prompt(inner, id, std::move(then), chosen);
            });
        })
        .detach();
}

void Editor::save_after_prompt(EditorContext& cx, std::uint32_t id, Continuation then,
                               std::optional<std::size_t> answer) {
    OpenDocument* document = find_document(id);
    // A vanished document or a missing answer counts like Cancel: nothing is saved or discarded,
    // and `then` is dropped.
    if (document == nullptr || !answer) {
        return;
    }
    if (*answer == SAVE) {
        services.saver->save(*this, cx, id, std::move(then));
    } else if (*answer == DONT_SAVE) {
        // The refusal is recorded as the generation it was given for, not as a plain flag. This
        // comes before `then`, which may close the document and leave the pointer dangling.
        document->declined_generation = document->generation;
        document->journal.entry.reset();
        services.journal->discard(id);
        then(*this, cx);
    }
}

// Leaves the documents open and only clears which one is active. A running guide is ended by
// replacing its global state with a fresh one.
void Editor::show_start_screen(EditorContext& cx) {
    stop(cx);
    active.reset();
    drag.reset();
    if (auto* guides = cx.app().try_global<guides::GuideState>(); guides && guides->active) {
        cx.app().set_global(guides::GuideState{});
        cx.app().refresh_windows();
    }
    cx.emit(StartScreenShown{});
    cx.notify();
}

bool Editor::on_window_should_close(EditorContext& cx) {
    if (!any_unsaved_changes()) {
        return true;
    }
    // The answers arrive later, so the window is told to stay open now and is closed by the
    // continuation once each unsaved document has been dealt with.
    confirm_unsaved_then(
        cx, {}, [](Editor& editor, EditorContext&) { editor.services.shell->close_window(); });
    return false;
}

// May be called repeatedly, as closing the last document does: the recording flag is cleared, so a
// take is finished only once.
void Editor::stop(EditorContext&) {
    if (recording.running) {
        services.playback->finish_take();
        recording.running = false;
    }
    if (player.present) {
        (void)services.playback->send_stop();  // a failed Stop is dropped
    }
    player.preview_playing = false;
    player.preview = false;
}

// ---- History

void Editor::step_history(EditorContext& cx, HistoryMove move) {
    OpenDocument* document = active_document();
    // Undo and redo are ignored during a drag, so the content does not change under the gesture.
    if (document == nullptr || drag) {
        return;
    }
    const auto direction = move == HistoryMove::Undo ? OpenDocument::Direction::Back
                                                     : OpenDocument::Direction::Forward;
    if (document->step(direction, services.clock->now())) {
        refresh_after_edit(cx);
    }
}

// Empty when no editor was registered; otherwise the result depends on whether the held handle can
// still be upgraded, so callers must check it each time.
std::optional<fw::Entity<Editor>> EditorGlobal::get(fw::App& app) {
    const auto* global = app.try_global<EditorGlobal>();
    return global == nullptr ? std::nullopt : global->editor.upgrade(app);
}

}  // namespace sound_app::editor
