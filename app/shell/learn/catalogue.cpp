/*
 * Holds the guides as a constexpr table and builds Guide values from it in the current language.
 * Rows store pointers to LearnTexts members instead of strings, so one row serves every language
 * and the wording is picked when build applies the pointer to a record. catalogue returns a new
 * vector in table order, so a list built earlier keeps its language until it is built again.
 * catalogue_ids gives the ids without building anything, and order_by_group rearranges a guide
 * list so that groups stand together.
 */
#include "app/shell/learn/catalogue.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace shell::learn {
namespace {

using T = learn::LearnTexts;

// One guide of the catalogue: its fixed data and the fields of its texts.
struct GuideRow {
    // Also the key passed to guide_picture, so renaming an id affects the picture lookup as well.
    std::string_view id;
    LearnText group;  // null: "Start here"
    LearnText title;
    LearnText summary;
    LearnText intro;
    std::array<LearnText, 5> steps;  // four or five, null after the last
    LearnText note;
    // Literal words, not a LearnTexts member, so they stay the same in every language.
    std::string_view keywords;
    ShowMe show_me;
};

// The size is written out and has to follow the rows. One row too many fails to compile, but one
// too few leaves an empty last row whose null member pointers build would apply, which is
// undefined. Row order is the order catalogue returns.
constexpr std::array<GuideRow, 13> GUIDES{{
    {"open",
     nullptr,
     &T::open_title,
     &T::open_summary,
     &T::open_intro,
     {&T::open_step1, &T::open_step2, &T::open_step3, &T::open_step4, nullptr},
     &T::open_note,
     "open import file wav flac mp3 sample",
     {Prepare::None, &T::coach_single_file, &T::coach_single_file_body, "editor", "two-voices"}},
    {"play",
     nullptr,
     &T::play_title,
     &T::play_summary,
     &T::play_intro,
     {&T::play_step1, &T::play_step2, &T::play_step3, &T::play_step4, &T::play_step5},
     &T::play_note,
     "play pause select selection zoom loop transport",
     {Prepare::None, &T::coach_play, &T::coach_play_body, "transport", "two-voices"}},
    {"edit",
     nullptr,
     &T::edit_title,
     &T::edit_summary,
     &T::edit_intro,
     {&T::edit_step1, &T::edit_step2, &T::edit_step3, &T::edit_step4, &T::edit_step5},
     &T::edit_note,
     "cut delete trim crop silence paste undo",
     {Prepare::None, &T::coach_cut, &T::coach_select_body, "editor", "voiceover"}},
    {"export",
     nullptr,
     &T::export_title,
     &T::export_summary,
     &T::export_intro,
     {&T::export_step1, &T::export_step2, &T::export_step3, &T::export_step4, nullptr},
     &T::export_note,
     "save export mp3 wav flac opus aac format bounce",
     {Prepare::None, &T::coach_export, &T::coach_export_body, "export", "voiceover"}},
    {"fix",
     &T::group_clean_up,
     &T::fix_title,
     &T::fix_summary,
     &T::fix_intro,
     {&T::fix_step1, &T::fix_step2, &T::fix_step3, &T::fix_step4, nullptr},
     &T::fix_note,
     "repair restore enhance hum clicks essential sound",
     {Prepare::FixesTab, &T::coach_fix, &T::coach_fix_body, "panel", "two-voices"}},
    {"noise",
     &T::group_clean_up,
     &T::noise_title,
     &T::noise_summary,
     &T::noise_intro,
     {&T::noise_step1, &T::noise_step2, &T::noise_step3, &T::noise_step4, &T::noise_step5},
     &T::noise_note,
     "noise reduction denoise noise print hiss fan",
     {Prepare::FixesTab, &T::coach_learn_noise, &T::coach_learn_noise_body, "panel", "lecture"}},
    {"clicks",
     &T::group_clean_up,
     &T::clicks_title,
     &T::clicks_summary,
     &T::clicks_intro,
     {&T::clicks_step1, &T::clicks_step2, &T::clicks_step3, &T::clicks_step4, &T::clicks_step5},
     &T::clicks_note,
     "declick mouth clicks spectral repair cough breath",
     {Prepare::EffectsTab, &T::coach_remove_clicks, &T::coach_remove_clicks_body, "browser",
      "voiceover"}},
    {"loud",
     &T::group_clean_up,
     &T::loud_title,
     &T::loud_summary,
     &T::loud_intro,
     {&T::loud_step1, &T::loud_step2, &T::loud_step3, &T::loud_step4, nullptr},
     &T::loud_note,
     "lufs loudness normalize true peak spotify youtube podcast",
     {Prepare::FixesTab, &T::coach_loudness, &T::coach_loudness_body, "panel", "voiceover"}},
    {"record",
     &T::group_record_mix,
     &T::record_title,
     &T::record_summary,
     &T::record_intro,
     {&T::record_step1, &T::record_step2, &T::record_step3, &T::record_step4, nullptr},
     &T::record_note,
     "record microphone voiceover narration take metronome",
     {Prepare::None, &T::coach_record, &T::coach_record_body, "transport", std::nullopt}},
    {"session",
     &T::group_record_mix,
     &T::session_title,
     &T::session_summary,
     &T::session_intro,
     {&T::session_step1, &T::session_step2, &T::session_step3, &T::session_step4,
      &T::session_step5},
     &T::session_note,
     "multitrack session mix ducking tracks clips podcast",
     {Prepare::None, &T::coach_multitrack, &T::coach_multitrack_body, "editor", "podcast"}},
    {"markers",
     &T::group_record_mix,
     &T::markers_title,
     &T::markers_summary,
     &T::markers_intro,
     {&T::markers_step1, &T::markers_step2, &T::markers_step3, &T::markers_step4,
      &T::markers_step5},
     &T::markers_note,
     "markers chapters cue transcribe speech to text",
     {Prepare::MarkersTab, &T::coach_markers, &T::coach_markers_body, "panel", "two-voices"}},
    {"effects",
     &T::group_effects_music,
     &T::effects_title,
     &T::effects_summary,
     &T::effects_intro,
     {&T::effects_step1, &T::effects_step2, &T::effects_step3, &T::effects_step4,
      &T::effects_step5},
     &T::effects_note,
     "effects rack reverb echo eq preview favourite chain",
     {Prepare::EffectsTab, &T::coach_room_sound, &T::coach_room_sound_body, "browser", "birds"}},
    {"ringtone",
     &T::group_effects_music,
     &T::ringtone_title,
     &T::ringtone_summary,
     &T::ringtone_intro,
     {&T::ringtone_step1, &T::ringtone_step2, &T::ringtone_step3, &T::ringtone_step4,
      &T::ringtone_step5},
     &T::ringtone_note,
     "ringtone jingle crop fade out mp3 m4r song",
     {Prepare::None, &T::coach_select_30, &T::coach_select_body, "editor", "piano"}},
}};

// Derived from GUIDES at compile time, so the ids cannot drift from the table. It has static
// storage because catalogue_ids returns a span onto it.
constexpr std::array<std::string_view, GUIDES.size()> IDS = [] {
    std::array<std::string_view, GUIDES.size()> ids{};
    for (std::size_t i = 0; i < GUIDES.size(); ++i) {
        ids[i] = GUIDES[i].id;
    }
    return ids;
}();

// Title, summary, intro and note are applied without a null check, so each row must set them; only
// the group and the steps may be null.
Guide build(const GuideRow& row, const T& texts) {
    Guide guide;
    guide.id = shared_text(row.id);
    guide.title = shared_text(texts.*row.title);
    guide.summary = shared_text(texts.*row.summary);
    guide.keywords = shared_text(row.keywords);
    // A row without a group leaves guide.group empty, which order_by_group sorts to the front.
    if (row.group != nullptr) {
        guide.group = shared_text(texts.*row.group);
    }
    Section steps{.kind = Section::Kind::Steps, .texts = {}};
    for (LearnText step : row.steps) {
        // Null slots are dropped, so the numbers drawn later have no gaps. The "open" row has four
        // steps and one null, giving a Steps section of four texts.
        if (step != nullptr) {
            steps.texts.push_back(shared_text(texts.*step));
        }
    }
    // The body is drawn in this order: introduction, steps, note.
    guide.sections = {
        {.kind = Section::Kind::Text, .texts = {shared_text(texts.*row.intro)}},
        std::move(steps),
        {.kind = Section::Kind::Note, .texts = {shared_text(texts.*row.note)}},
    };
    guide.picture = detail::guide_picture(row.id);
    // Copies of the guide share this one constant ShowMe instead of each holding their own.
    guide.show_me = std::make_shared<const ShowMe>(row.show_me);
    return guide;
}

}  // namespace

std::vector<Guide> catalogue() {
    // Fetched once, so the whole list is built from a single language's record.
    const T& texts = T::current();
    std::vector<Guide> guides;
    guides.reserve(GUIDES.size());
    for (const GuideRow& row : GUIDES) {
        guides.push_back(build(row, texts));
    }
    return guides;
}

std::span<const std::string_view> catalogue_ids() {
    return IDS;
}

// Takes the list by value so that the guides can be moved into the result instead of copied.
std::vector<Guide> order_by_group(std::vector<Guide> guides) {
    // Each guide's group as an index into the groups in order of first
    // appearance, the absent group first.
    std::vector<std::optional<std::string_view>> groups{std::nullopt};
    std::vector<std::size_t> group_of;
    group_of.reserve(guides.size());
    for (const Guide& guide : guides) {
        std::optional<std::string_view> group;
        if (guide.group) {
            // A view into the string the guide holds, which stays in place during this loop.
            // Groups are compared by their text, so guides with equal group names fall together
            // even if each holds its own string.
            group = **guide.group;
        }
        auto found = std::ranges::find(groups, group);
        // Has to come before the push_back below, which can invalidate `found`. For a new group
        // the distance equals the current size, exactly the position the group is about to take.
        group_of.push_back(static_cast<std::size_t>(found - groups.begin()));
        if (found == groups.end()) {
            groups.push_back(group);
        }
    }
    std::vector<Guide> ordered;
    ordered.reserve(guides.size());
    // One pass per group keeps the incoming order within each group. For guides in groups B, none,
    // A, B the indices are 1, 0, 2, 1, and the result is none, B, B, A. Index 0 is reserved even
    // when every guide has a group; that pass then adds nothing.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t i = 0; i < guides.size(); ++i) {
            if (group_of[i] == g) {
                // Each guide has exactly one group index, so it is moved out once and never read
                // again.
                ordered.push_back(std::move(guides[i]));
            }
        }
    }
    return ordered;
}

}  // namespace shell::learn
