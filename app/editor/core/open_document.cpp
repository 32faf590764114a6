/*
 * Changes a document by whole states: a caller hands over a complete new state, which is compared
 * with the current one, checked, and only then put into the history. Plain commits add a step
 * each, while coalescing commits may replace the current step instead. Each accepted change, undo
 * and redo included, ends in note_state_change, which moves the counters and times that the
 * unsaved check and the journal rely on. Selection changes raise only the revision. The view
 * functions at the end keep scrolling within the document's length.
 */
#include "app/editor/core/open_document.hpp"

#include <algorithm>
#include <variant>

#include "app/editor/core/texts.hpp"
#include "sound/document/check.hpp"
#include "sound/project/state_size.hpp"

namespace sound_app::editor {

namespace {

// Commits with one key this close together make one step.
constexpr Duration COALESCE_WINDOW = std::chrono::milliseconds(600);

// Runs before anything is stored, so a refused state leaves history, selection and counters
// untouched. A single file is judged by its audio shape and markers, a session as a whole.
std::expected<void, std::string> check(const session::document::Document& state) {
    std::expected<void, session::document::Refusal> checked;
    if (const auto* file = std::get_if<session::document::File>(&state.content)) {
        const std::uint64_t channels = file->audio->channel_count();
        const session::document::AudioShape shape{
            .sample_rate = file->audio->sample_rate(),
            .channels = channels,
            .frames = file->audio->frames(),
        };
        checked = session::document::check_invariants(shape, file->markers, texts::check_texts());
    } else {
        checked = session::document::check_invariants(std::get<session::Session>(state.content),
                                                      texts::check_texts());
    }
    if (!checked) {
        return std::unexpected(checked.error().text);
    }
    return {};
}

}  // namespace

OpenDocument::OpenDocument(session::document::Document state,
                           std::optional<std::filesystem::path> path, std::string display_name,
                           history::SizeOf size_of)
    : history(std::move(state), history::Label::fixed(texts::OPENED), std::move(size_of)),
      display_name(std::move(display_name)),
      path(std::move(path)) {}

history::SizeOf OpenDocument::standard_size_of() {
    return project::state_size;
}

CommitResult OpenDocument::commit(std::string_view fixed_label, session::document::Document state,
                                  Selection new_selection, Instant now) {
    return commit_step(history::Label::fixed(fixed_label), std::move(state),
                       std::move(new_selection), now);
}

CommitResult OpenDocument::commit_owned_label(std::string label, session::document::Document state,
                                              Selection new_selection, Instant now) {
    return commit_step(history::Label::owned(std::move(label)), std::move(state),
                       std::move(new_selection), now);
}

CommitResult OpenDocument::commit_step(history::Label label, session::document::Document state,
                                       Selection new_selection, Instant now) {
    // An equal state is not checked again and adds no step. Both paths give false, which means no
    // new step and is not an error.
    if (state == history.current_state()) {
        if (new_selection == selection) {
            return false;
        }
        // The coalescing run stays open: only the selection moved.
        selection = std::move(new_selection);
        ++revision;
        return false;
    }
    if (auto checked = check(state); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    // Stores the new selection and keeps the old one in one move. The step records both, so undo
    // can bring back the selection from before the edit and redo the one after it.
    Selection before = std::exchange(selection, new_selection);
    // Ends any run of continuous adjustments; otherwise the next one with the same key could
    // overwrite the step pushed here.
    history.coalesce_time.reset();
    history.push(std::move(label), std::move(state), std::move(before), std::move(new_selection));
    note_state_change(now);
    return true;
}

CommitResult OpenDocument::commit_coalescing(CoalesceKey key, std::string_view fixed_label,
                                             session::document::Document state, Instant now) {
    if (state == history.current_state()) {
        return false;
    }
    if (auto checked = check(state); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    // The gap is measured from the previous commit, not from the start of the run: commits at 0,
    // 500 and 1000 ms make one step, while a gap of exactly 600 ms starts another. With redo steps
    // ahead, or at the opening step, a new step is pushed so that neither is overwritten.
    const bool continues_run = !history.can_redo() && history.current() > 0 &&
                               history.coalesce_time && key == history.coalesce_key &&
                               now - *history.coalesce_time < COALESCE_WINDOW;
    if (continues_run) {
        history.replace_current(std::move(state), selection);
    } else {
        history.push(history::Label::fixed(fixed_label), std::move(state), selection, selection);
    }
    history.coalesce_key = key;
    history.coalesce_time = now;
    note_state_change(now);
    return true;
}

void OpenDocument::set_selection(Selection new_selection) {
    if (new_selection == selection) {
        return;
    }
    selection = std::move(new_selection);
    ++revision;
}

bool OpenDocument::step(Direction direction, Instant now) {
    auto restored = direction == Direction::Back ? history.step_back() : history.step_forward();
    if (!restored) {
        return false;
    }
    // Without this, an undo and redo in quick succession would let the next adjustment merge into
    // the restored step.
    history.coalesce_time.reset();
    selection = std::move(*restored);
    note_state_change(now);
    return true;
}

// The revision counts anything that changed, the generation only changes of state, so results tied
// to a generation survive a mere selection change.
void OpenDocument::note_state_change(Instant now) {
    ++revision;
    ++generation;
    // Keeps the time of the oldest change not yet journaled: edits at 10 s and 14 s leave 10 s
    // here, while last_edit moves to 14 s.
    if (!journal.unjournaled_since) {
        journal.unjournaled_since = now;
    }
    last_edit = now;
}

bool OpenDocument::has_unsaved_changes() const {
    // Declining holds for one generation: declined at 7, the next edit, undo or redo makes it 8
    // and the document can count as unsaved again. An empty value equals no generation.
    return !history.is_at_saved_step() && declined_generation != generation;
}

std::uint64_t OpenDocument::punch_preroll_start(Punch punch, std::uint64_t punch_in,
                                                std::uint64_t start,
                                                const history::History& history) {
    if (punch == Punch::Off) {
        return start;
    }
    const std::uint64_t preroll = std::uint64_t{2} * history.sample_rate();
    // Compared first because the subtraction is unsigned and would wrap. At 48000 Hz the preroll
    // is 96000 frames: a punch-in at 240000 starts at 144000, one at 60000 starts at 0.
    return punch_in < preroll ? 0 : punch_in - preroll;
}

void clamp_view_scroll(OpenDocument& document, double candidate) {
    DocumentView& view = document.view;
    const double span = static_cast<double>(view.view_width) * view.frames_per_pixel;
    const double length = static_cast<double>(document.history.length_frames());
    // With 800 pixels at 256 frames each the span is 204800, so a document of 1000000 frames
    // scrolls to 897600 at most. One shorter than half the span stays at 0.
    view.scroll = std::min(std::max(length - span * 0.5, 0.0), std::max(candidate, 0.0));
}

void reveal_frame(OpenDocument& document, std::uint64_t frame) {
    const DocumentView& view = document.view;
    const double span = static_cast<double>(view.view_width) * view.frames_per_pixel;
    const auto x = static_cast<double>(frame);
    // With that span and the scroll at 0, frames up to 194560 leave the view alone. Frame 200000
    // moves it to 179520, if the document is long enough.
    if (x < view.scroll || x > view.scroll + 0.95 * span) {
        clamp_view_scroll(document, x - 0.1 * span);
    }
}

}  // namespace sound_app::editor
