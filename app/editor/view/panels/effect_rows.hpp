#pragma once
// The effect catalogue as the panels list it: the five groups with their
// icons and headings, the kinds simple mode lists, and the live effects the
// "Add effect" menu offers, in its order.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/editor/view/panels/texts.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace sound_app::editor::view::panels {

struct EffectGroup {
    // The group's first kind number; it runs to the next group's first.
    std::uint8_t first;
    const char* icon;
    std::string_view panels::PanelTexts::* heading;
};
inline constexpr std::array<EffectGroup, 5> EFFECT_GROUPS{{
    {0, "icons/brush-cleaning.svg", &panels::PanelTexts::group_clean_up},
    {7, "icons/gauge.svg", &panels::PanelTexts::group_volume},
    {15, "icons/sliders-horizontal.svg", &panels::PanelTexts::group_tone},
    {20, "icons/radio.svg", &panels::PanelTexts::group_room},
    {25, "icons/timer.svg", &panels::PanelTexts::group_time},
}};
std::size_t effect_group(dsp::EffectKind kind);
const char* effect_icon(dsp::EffectKind kind);

// The eighteen kinds simple mode lists, one bit per kind number.
inline constexpr std::uint32_t SIMPLE_SET = [] {
    std::uint32_t mask = 0;
    for (const int kind : {0, 1, 2, 4, 7, 8, 10, 11, 12, 13, 14, 15, 18, 20, 21, 25, 27, 28}) {
        mask |= std::uint32_t{1} << kind;
    }
    return mask;
}();
constexpr bool in_simple_set(dsp::EffectKind kind) {
    return (SIMPLE_SET >> kind.number() & 1u) != 0;
}

struct LiveMenuEntry {
    dsp::EffectKind kind;
    std::string_view id;
};
inline constexpr std::array<LiveMenuEntry, 20> LIVE_MENU{{
    {dsp::EffectKind::Hum, "hum"},
    {dsp::EffectKind::Gate, "gate"},
    {dsp::EffectKind::Leveler, "leveler"},
    {dsp::EffectKind::Compressor, "compressor"},
    {dsp::EffectKind::Limiter, "limiter"},
    {dsp::EffectKind::Amplify, "amplify"},
    {dsp::EffectKind::Equalizer, "equalizer"},
    {dsp::EffectKind::GraphicEq, "graphic_eq"},
    {dsp::EffectKind::Filter, "filter"},
    {dsp::EffectKind::DeEsser, "de_esser"},
    {dsp::EffectKind::Distortion, "distortion"},
    {dsp::EffectKind::Reverb, "reverb"},
    {dsp::EffectKind::Echo, "echo"},
    {dsp::EffectKind::Chorus, "chorus"},
    {dsp::EffectKind::Flanger, "flanger"},
    {dsp::EffectKind::Phaser, "phaser"},
    {dsp::EffectKind::Pitch, "pitch"},
    {dsp::EffectKind::ChannelMixer, "channel_mixer"},
    {dsp::EffectKind::Invert, "invert"},
    {dsp::EffectKind::RemoveDc, "remove_dc"},
}};

}  // namespace sound_app::editor::view::panels
