/*
 * Keeps a document's past and redoable states in one deque, with `current_` as the cursor. An edit
 * cuts off what lies after the cursor and appends, while undo and redo only move the cursor and
 * hand back a selection to restore. `saved_at_` is an index into the same deque, so erasing steps
 * at either end must also correct it. Sizes are measured when a state is stored and later only
 * summed against the budget.
 */
#include "app/editor/core/history.hpp"

#include <algorithm>
#include <limits>

namespace sound_app::editor::history {

namespace {

// `known` when it holds the same selection, else a new shared one.
SharedSelection share(Selection selection, const SharedSelection& known) {
    // Compared by value, so an equal selection reuses the existing object. `known` must not be
    // null.
    if (*known == selection) {
        return known;
    }
    return std::make_shared<const Selection>(std::move(selection));
}

}  // namespace

// For an owned text the view points into this label and ends with it, for instance when its step
// is dropped.
std::string_view Label::text() const {
    if (const auto* fixed = std::get_if<std::string_view>(&text_)) {
        return *fixed;
    }
    return std::get<std::string>(text_);
}

History::History(session::document::Document state, Label opened, SizeOf size_of)
    : size_of_(std::move(size_of)) {
    // Even the first step needs a real selection object, because the next push dereferences its
    // `after_`.
    const auto empty = std::make_shared<const Selection>();
    steps_.emplace_back(empty, empty, std::move(opened), std::move(state), 0);
}

std::uint64_t History::total_size() const {
    std::uint64_t total = 0;
    for (const Step& step : steps_) {
        total += step.size;
    }
    return total;
}

bool History::is_session() const {
    return session() != nullptr;
}

const session::Session* History::session() const {
    return std::get_if<session::Session>(&current_state().content);
}

const session::document::File* History::audio_file() const {
    return std::get_if<session::document::File>(&current_state().content);
}

std::uint32_t History::sample_rate() const {
    if (const auto* file = audio_file()) {
        return file->audio->sample_rate();
    }
    return session()->sample_rate;
}

std::uint64_t History::length_frames() const {
    if (const auto* file = audio_file()) {
        return file->audio->frames();
    }
    std::uint64_t end = 0;
    for (const auto& track : *session()->tracks) {
        for (const auto& clip : *track->clips) {
            const std::uint64_t start = clip->start;
            // The end saturates instead of wrapping: a clip starting 10 frames below the maximum
            // with length 50 has room for 10 and ends at the maximum.
            const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - start;
            end = std::max(end, start + std::min(clip->length, room));
        }
    }
    return end;
}

std::uint64_t History::size_of(const session::document::Document& state,
                               std::size_t derived_from) const {
    return size_of_(state, &steps_[derived_from].state());
}

void History::push(Label label, session::document::Document state, Selection before,
                   Selection after) {
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, steps_.end());
    // With five steps, `current_` 2 and `saved_at_` 4, steps 3 and 4 are gone. Keeping the 4 would
    // later mark an unrelated new step as saved.
    if (saved_at_ && *saved_at_ > current_) {
        saved_at_.reset();
    }
    const std::uint64_t size = size_of(state, current_);
    SharedSelection shared_before = share(std::move(before), steps_[current_].after_);
    SharedSelection shared_after = share(std::move(after), shared_before);
    steps_.emplace_back(std::move(shared_before), std::move(shared_after), std::move(label),
                        std::move(state), size);
    // Must precede the budget check, which drops only steps before the current one.
    current_ = steps_.size() - 1;
    enforce_budget();
}

void History::replace_current(session::document::Document state, Selection after) {
    // The first step is never replaced (the coalescing commit checks), so a
    // step before the current one exists.
    const std::uint64_t size = size_of(state, current_ - 1);
    Step& step = steps_[current_];
    step.state_ = std::move(state);
    step.after_ = share(std::move(after), step.after_);
    step.size = size;
    if (saved_at_ == current_) {
        saved_at_.reset();
    }
    enforce_budget();
}

void History::enforce_budget() {
    std::uint64_t total = total_size();
    while (total > memory_budget_) {
        // Read before the drop destroys the step.
        const std::uint64_t oldest = steps_.front().size;
        // A current step that exceeds the budget alone is kept, so the total may stay above it.
        if (!drop_oldest()) {
            return;
        }
        total -= oldest;
    }
}

bool History::drop_oldest() {
    if (current_ == 0) {
        return false;
    }
    steps_.erase(steps_.begin());
    // Indices shift with the front: `current_` 3 becomes 2, and a saved index 0 becomes none
    // because that step no longer exists.
    --current_;
    if (saved_at_) {
        saved_at_ = *saved_at_ == 0 ? std::nullopt : std::optional(*saved_at_ - 1);
    }
    return true;
}

std::optional<Selection> History::step_back() {
    if (!can_undo()) {
        return std::nullopt;
    }
    // Taken before the cursor moves: undoing from step 3 to 2 restores the selection from before
    // edit 3.
    Selection before = steps_[current_].selection_before();
    --current_;
    return before;
}

std::optional<Selection> History::step_forward() {
    if (!can_redo()) {
        return std::nullopt;
    }
    ++current_;
    return steps_[current_].selection_after();
}

void History::mark_saved_state(const session::document::Document& written) {
    saved_at_.reset();
    // Counts down to index 0 without wrapping the unsigned index.
    for (std::size_t i = steps_.size(); i-- > 0;) {
        if (steps_[i].state() == written) {
            saved_at_ = i;
            return;
        }
    }
}

}  // namespace sound_app::editor::history
