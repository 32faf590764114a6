/*
 * Lists what a track's automation lane can offer and names each choice in the current language.
 * targets_of builds the targets from the track's inserts; parameter_label goes the other way, from
 * a target back to its insert and to the row that describes the parameter. Both match an effect's
 * own parameters to the rows of its kind by key, because a target stores the parameter's index in
 * the effect and not the row's position.
 */
#include "app/editor/view/timeline/automation_targets.hpp"

#include <array>
#include <optional>
#include <utility>

#include "app/i18n/text_rows.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace sound_app::editor::view::timeline::automation_targets {

namespace {

// The number of the variant's alternative picks the kind, so KIND_OF_VARIANT has to follow the
// order of those alternatives.
dsp::EffectKind kind_of(const session::Effect& effect) {
    return dsp::EffectKind::KIND_OF_VARIANT[effect.index()];
}

// Where `key` stands among the parameters of the effect's variant.
std::optional<std::uint64_t> index_of_key(const session::Effect& effect, std::string_view key) {
    for (std::uint64_t j = 0; j < effect.param_count(); ++j) {
        if (effect.param_key(j) == key) {
            return j;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<session::automation::Target> targets_of(std::span<const session::Insert> inserts) {
    std::vector<session::automation::Target> targets{
        {.kind = session::automation::TargetKind::Volume},
        {.kind = session::automation::TargetKind::Pan}};
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        const session::Effect& effect = inserts[i].effect;
        // A target names an insert by its kind and its place among the inserts of that kind, not
        // by its position in the chain. For kinds A, B, A the last insert gets occurrence 1.
        std::size_t occurrence = 0;
        for (std::size_t earlier = 0; earlier < i; ++earlier) {
            occurrence += inserts[earlier].effect.index() == effect.index() ? 1 : 0;
        }
        for (const dsp::ParamSpec& row : kind_of(effect).param_specs()) {
            if (row.control != dsp::ParamControl::Range) {
                continue;
            }
            // A row is passed over when the effect has no parameter under its key, or when that
            // parameter has no range to draw a lane over.
            const std::optional<std::uint64_t> j = index_of_key(effect, row.key);
            if (j && effect.param_range(*j)) {
                targets.push_back({.kind = session::automation::TargetKind::EffectParameter,
                                   .effect_kind = effect.index(),
                                   .occurrence = occurrence,
                                   .parameter = *j});
            }
        }
    }
    return targets;
}

std::string parameter_label(std::span<const session::Insert> inserts,
                            const session::automation::Target& target) {
    using timeline::TimelineTexts;
    switch (target.kind) {
        case session::automation::TargetKind::Volume:
            return std::string(TimelineTexts::current().volume_over_time);
        case session::automation::TargetKind::Pan:
            return std::string(TimelineTexts::current().pan_over_time);
        case session::automation::TargetKind::EffectParameter:
            break;
    }
    // The insert is looked up afresh from kind and occurrence, so a target kept from before an
    // edit can find nothing and gets an empty label.
    const std::optional<std::size_t> index = session::automation::find_insert(inserts, target);
    if (!index) {
        return {};
    }
    const session::Effect& effect = inserts[*index].effect;
    const std::optional<std::string_view> key = effect.param_key(target.parameter);
    if (!key) {
        return {};
    }
    const dsp::EffectKind kind = kind_of(effect);
    for (const dsp::ParamSpec& row : kind.param_specs()) {
        if (row.key == *key) {
            std::string label(kind.title()());
            label += ": ";
            label += row.label();
            return label;
        }
    }
    return {};
}

}  // namespace sound_app::editor::view::timeline::automation_targets

namespace sound_app::editor::view::timeline {

// The include that follows reads these macros, so they have to be defined before it.
#define TEXT_FAMILY TimelineTexts
#define TEXT_FAMILY_ROWS "app/editor/view/timeline/timeline_texts.def"
#define TEXT_FAMILY_RECORDS TIMELINE_RECORDS
#include "app/i18n/text_family.inc"

}  // namespace sound_app::editor::view::timeline
