#pragma once
// What a track's automation lane can show: its volume, its pan, or one
// ranged parameter of one of its insert effects, and the label of each in
// the automation menu and on the lane.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "sound/document/session_edits.hpp"

namespace sound_app::editor::view::timeline::automation_targets {

// Volume, pan, then for each insert in order the parameters of its kind's
// rows that are ranges (switches and choices are not offered), whether the
// insert is on or not.
std::vector<session::automation::Target> targets_of(std::span<const session::Insert> inserts);

// "Volume over time", "Left and right over time", or the effect kind's name
// and the row's label ("Even out volume: Threshold") in the current
// language; empty for an effect parameter whose insert or row is gone.
std::string parameter_label(std::span<const session::Insert> inserts,
                            const session::automation::Target& target);

}  // namespace sound_app::editor::view::timeline::automation_targets

namespace sound_app::editor::view::timeline {

struct TimelineTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/view/timeline/timeline_texts.def"
#undef I18N_TEXT
    static const TimelineTexts& current();
    static const TimelineTexts& of(i18n::Language language);
};

}  // namespace sound_app::editor::view::timeline
