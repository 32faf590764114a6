#pragma once
// The undo history of one open document. Its current step's state is the
// document's content; every edit adds a step or, for a continuous gesture,
// replaces the last one. The steps' estimated sizes stay within a memory
// budget by dropping the oldest steps, and the history knows which step was
// last saved.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/editor/core/selection.hpp"
#include "sound/document/document.hpp"

namespace sound_app::editor {

// Names the continuous adjustment a coalescing commit belongs to: the
// adjusted object's id shifted left by 8 bits, ORed with the kind's code.
using CoalesceKey = std::uint64_t;

enum class CoalesceKind : std::uint8_t {
    TrackVolume = 1,
    TrackPan = 2,
    ClipDrag = 3,
    AutomationDrag = 4,
    EffectParameter = 5,
    SendLevel = 6,
    MasterVolume = 7,
    MarkerMove = 9,
};

constexpr CoalesceKey coalesce_key(std::uint64_t object, CoalesceKind kind) {
    return (object << 8) | static_cast<std::uint8_t>(kind);
}

}  // namespace sound_app::editor

namespace sound_app::editor::history {

using Instant = std::chrono::steady_clock::time_point;
using sound_app::editor::Selection;

// A step's name as the user sees it: a fixed text from the text tables,
// which is referred to and never copied, or a text built at run time.
class Label {
public:
    // `text` must outlive the history (a text table entry).
    static Label fixed(std::string_view text) { return Label(text); }
    static Label owned(std::string text) { return Label(std::move(text)); }

    std::string_view text() const;

private:
    explicit Label(std::variant<std::string_view, std::string> text) : text_(std::move(text)) {}
    std::variant<std::string_view, std::string> text_;
};

// Selections are shared between neighbouring steps when equal: most edits
// start from the selection the step before left.
using SharedSelection = std::shared_ptr<const Selection>;

class Step {
public:
    Step(SharedSelection before, SharedSelection after, Label label,
         session::document::Document state, std::uint64_t size)
        : label(std::move(label)),
          size(size),
          before_(std::move(before)),
          after_(std::move(after)),
          state_(std::move(state)) {}

    const session::document::Document& state() const { return state_; }
    // The document's selection just before the edit; undo restores it.
    const Selection& selection_before() const { return *before_; }
    // The selection the edit left; redo restores it.
    const Selection& selection_after() const { return *after_; }

    Label label;
    std::uint64_t size = 0;

private:
    friend class History;
    SharedSelection before_;
    SharedSelection after_;
    session::document::Document state_;
};

// The bytes a new state adds to the history, given the state it came from
// (null for the first step).
using SizeOf = std::function<std::uint64_t(const session::document::Document&,
                                           const session::document::Document*)>;

inline constexpr std::uint64_t MEMORY_BUDGET = std::uint64_t{1} << 31;

class History {
public:
    // One step labelled `opened` holding `state`, saved, with empty
    // selections and size 0.
    History(session::document::Document state, Label opened, SizeOf size_of);

    const std::deque<Step>& steps() const { return steps_; }
    std::size_t current() const { return current_; }
    std::optional<std::size_t> saved_at() const { return saved_at_; }
    std::uint64_t memory_budget() const { return memory_budget_; }
    std::uint64_t total_size() const;

    const session::document::Document& current_state() const { return steps_[current_].state(); }
    const Step& current_step() const { return steps_[current_]; }
    bool is_session() const;
    const session::Session* session() const;
    const session::document::File* audio_file() const;
    std::uint32_t sample_rate() const;
    std::uint64_t length_frames() const;

    bool is_at_saved_step() const { return saved_at_ == current_; }
    bool can_undo() const { return current_ > 0; }
    bool can_redo() const { return current_ + 1 < steps_.size(); }

    // Drops the redo steps, appends the step after the current one and
    // keeps the budget.
    void push(Label label, session::document::Document state, Selection before, Selection after);
    // Replaces the current step's state, closing selection and size; its
    // label and opening selection stay. A saved current step is no longer
    // the saved one.
    void replace_current(session::document::Document state, Selection after);
    void enforce_budget();
    // Never drops the current step.
    bool drop_oldest();

    // Moves one step back and gives the selection before the step left;
    // none when at the first step.
    std::optional<Selection> step_back();
    // Moves one step forward and gives the selection the new step left;
    // none when at the last step.
    std::optional<Selection> step_forward();

    void mark_saved() { saved_at_ = current_; }
    void forget_saved() { saved_at_.reset(); }
    // The step holding `written` becomes the saved one (the newest such
    // step); with none, the history has no saved step.
    void mark_saved_state(const session::document::Document& written);

    // The key and time of the last coalescing commit; no time while no
    // coalescing run is open.
    sound_app::editor::CoalesceKey coalesce_key = 0;
    std::optional<Instant> coalesce_time;

private:
    std::uint64_t size_of(const session::document::Document& state, std::size_t derived_from) const;

    std::optional<std::size_t> saved_at_ = 0;
    // A deque: the budget drops from the front, and appending never moves
    // the steps already held.
    std::deque<Step> steps_;
    std::size_t current_ = 0;
    SizeOf size_of_;
    std::uint64_t memory_budget_ = MEMORY_BUDGET;
};

}  // namespace sound_app::editor::history
