// When the editor writes a document into the autosave journal: at once when
// it is added or the program quits, and from the tick's slow work once it
// has been changed long enough ago and then left alone, never during a
// pointer drag; what it records after; and when its entry goes because the
// document is back at what its file holds.

#include <chrono>
#include <utility>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/file_services.hpp"
#include "app/editor/core/jobs.hpp"
#include "base/log.hpp"

namespace sound_app::editor {

namespace {

bool wants_journal(const OpenDocument& document) {
    return !document.history.is_at_saved_step() &&
           document.declined_generation != document.generation;
}

std::int64_t unix_seconds_now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return seconds < 0 ? 0 : seconds;
}

services::journal::Info info_of(const OpenDocument& document) {
    return {
        .name = document.display_name, .original = document.path, .saved_at = unix_seconds_now()};
}

// The record of the current state that a project save would write, with the
// "carried" part for a single file that brings tags or chunks along.
session::package::Package journal_package(const OpenDocument& document) {
    session::package::Package package =
        document.history.current_state().to_json(session::package::Manifest{});
    if (document.history.is_session() || !document.carried.carries_anything()) {
        return package;
    }
    const auto& tags = document.carried.tags;
    std::vector<project::journal::CarriedChunk> chunks;
    for (const auto& chunk : document.carried.chunks) {
        const auto* bytes = reinterpret_cast<const std::byte*>(chunk.bytes.data());
        chunks.push_back(
            {std::string(chunk.id.begin(), chunk.id.end()),
             std::make_shared<const std::vector<std::byte>>(bytes, bytes + chunk.bytes.size())});
    }
    project::journal::add_carried_part(package, {tags.title, tags.artist, tags.album, tags.comment},
                                       chunks);
    return package;
}

// A document back at its saved step holds what its file holds, whatever
// brought it there (an undo, a redo, a save): an entry written before would
// offer the undone work back after a crash. Only a document that may have
// one touches the journal, once: an unjournaled change or a kept entry.
void forget_when_saved(Journal& journal, OpenDocument& document) {
    DocumentJournal& record = document.journal;
    if (!document.history.is_at_saved_step() || record.write_in_flight ||
        !(record.entry || record.unjournaled_since || record.kept_safe)) {
        return;
    }
    journal.discard(document.id);
    record.entry.reset();
    record.unjournaled_since.reset();
    record.kept_safe = false;
}

void warn_unwritten(std::string_view reason) {
    base::log::warn(project::journal::EDITOR_LOG_TARGET,
                    "the autosave journal could not be written: {}", reason);
}

}  // namespace

namespace jobs {

std::expected<void, std::string> write_journal_state(project::journal::StateFolder& entry,
                                                     const session::package::Package& package) {
    if (auto written = project::journal::write_state(entry, package); !written) {
        return std::unexpected(written.error().text());
    }
    return {};
}

}  // namespace jobs

services::journal::KeepStatus Editor::write_autosave_journal(std::size_t index) {
    if (index >= documents.size()) {
        return services::journal::KeepStatus::Nothing;
    }
    OpenDocument& document = documents[index];
    forget_when_saved(*services.journal, document);
    if (!wants_journal(document)) {
        return services::journal::KeepStatus::Nothing;
    }
    std::optional<project::journal::StateFolder> entry = std::exchange(document.journal.entry, {});
    if (!entry) {
        entry = services.journal->open(document.id);
        if (!entry) {
            return services::journal::KeepStatus::Failed;
        }
    }
    auto written = jobs::write_journal_state(*entry, journal_package(document));
    document.journal.entry = std::move(entry);
    if (written) {
        written = services.journal->write_info(document.id, info_of(document));
    }
    if (!written) {
        warn_unwritten(written.error());
        return services::journal::KeepStatus::Failed;
    }
    document.journal.unjournaled_since.reset();
    document.journal.last_write = services.clock->now();
    document.journal.kept_safe = true;
    return services::journal::KeepStatus::Written;
}

services::journal::KeepStatus Editor::keep_all_for_recovery() {
    services::journal::KeepStatus folded = services::journal::KeepStatus::Nothing;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        folded = services::journal::fold(folded, write_autosave_journal(i));
    }
    return folded;
}

void Editor::write_due_journals(EditorContext& cx) {
    for (OpenDocument& document : documents) {
        forget_when_saved(*services.journal, document);
    }
    // A snapshot and a write would take time from the drag's frames; the
    // writes start at the first slow tick after it ends.
    if (drag) {
        return;
    }
    const Instant now = services.clock->now();
    for (OpenDocument& document : documents) {
        DocumentJournal& record = document.journal;
        if (record.write_in_flight || !wants_journal(document) || !record.unjournaled_since) {
            continue;
        }
        const Instant since = record.last_write
                                  ? std::max(*record.unjournaled_since, *record.last_write)
                                  : *record.unjournaled_since;
        const bool quiet = !document.last_edit || now - *document.last_edit >= record.quiet_time;
        if (now - since < record.interval || !quiet) {
            continue;
        }
        std::optional<project::journal::StateFolder> entry = std::exchange(record.entry, {});
        if (!entry) {
            entry = services.journal->open(document.id);
            if (!entry) {
                continue;
            }
        }
        // The carried tags and chunks go on this road too, or a recovery
        // would lose them; their bytes are hashed in the background write.
        session::package::Package package = journal_package(document);
        services::journal::Info info = info_of(document);
        const Instant unjournaled_since = *record.unjournaled_since;
        record.unjournaled_since.reset();
        record.last_write = now;
        record.write_in_flight = true;
        auto written = cx.app().background().spawn(
            [entry = std::move(*entry), package = std::move(package)]() mutable {
                auto result = jobs::write_journal_state(entry, package);
                return std::pair(std::move(entry), std::move(result));
            });
        cx.app()
            .spawn([weak = cx.weak_self(), id = document.id, info = std::move(info),
                    unjournaled_since,
                    written = std::move(written)](fw::AsyncApp app) mutable -> fw::Task<> {
                auto [entry, result] = co_await std::move(written);
                (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                    if (!result) {
                        // Put the change back so that the next tick tries again.
                        if (OpenDocument* found = editor.find_document(id);
                            found && !found->journal.unjournaled_since) {
                            found->journal.unjournaled_since = unjournaled_since;
                        }
                    }
                    editor.report_journal_write(inner, {.id = id,
                                                        .entry = std::move(entry),
                                                        .info = std::move(info),
                                                        .result = std::move(result)});
                });
            })
            .detach();
    }
}

void Editor::report_journal_write(EditorContext& cx, JournalOutcome outcome) {
    OpenDocument* document = find_document(outcome.id);
    if (document == nullptr) {
        // Closed while it was written: what the write put back on disk goes
        // too. Ids are never given twice in a run, so nothing else is hit.
        services.journal->discard(outcome.id);
        return;
    }
    document->journal.write_in_flight = false;
    if (outcome.result) {
        outcome.result = services.journal->write_info(outcome.id, outcome.info);
    }
    if (!outcome.result) {
        warn_unwritten(outcome.result.error());
    } else if (document->history.is_at_saved_step()) {
        services.journal->discard(outcome.id);
    } else {
        document->journal.entry = std::move(outcome.entry);
        document->journal.kept_safe = true;
    }
    cx.app().refresh_windows();
}

std::optional<project::journal::StateFolder> RecoveryJournal::open(std::uint32_t document_id) {
    return project::journal::open_in(session_folder_, document_id);
}

std::expected<void, std::string> RecoveryJournal::write_info(std::uint32_t document_id,
                                                             const services::journal::Info& info) {
    if (auto written = services::journal::write_info_in(session_folder_, document_id, info);
        !written) {
        return std::unexpected(written.error().message());
    }
    return {};
}

void RecoveryJournal::discard(std::uint32_t document_id) {
    services::journal::discard_in(session_folder_, document_id);
}

}  // namespace sound_app::editor
