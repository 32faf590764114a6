#pragma once
// The session track block of the Fixes page: the selected track's name,
// its kind, its crossfade curve and the quick fixes its kind is offered.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/editor/view/panels/right_panel.hpp"
#include "app/editor/view/panels/texts.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace sound_app::editor::view {

// A quick fix: its texts and the effect that is it on a track; the last
// one, the ducking, has no effect. `QUICK_FIXES` is the one table of the
// six: `commands::TrackFix` names its rows, and the commands take the
// fixes' labels from it.
struct QuickFix {
    std::string_view i18n::PanelTexts::* name;
    std::string_view i18n::PanelTexts::* description;
    // The effect's technical name is the fix's other name.
    std::optional<dsp::EffectKind> effect;
};
inline constexpr std::size_t DUCKING_FIX = 5;
inline constexpr std::array<QuickFix, 6> QUICK_FIXES{{
    {&i18n::PanelTexts::fix_0, &i18n::PanelTexts::fix_0_text, dsp::EffectKind::Gate},
    {&i18n::PanelTexts::fix_1, &i18n::PanelTexts::fix_1_text, dsp::EffectKind::Hum},
    {&i18n::PanelTexts::fix_2, &i18n::PanelTexts::fix_2_text, dsp::EffectKind::Compressor},
    {&i18n::PanelTexts::fix_3, &i18n::PanelTexts::fix_3_text, dsp::EffectKind::DeEsser},
    {&i18n::PanelTexts::fix_4, &i18n::PanelTexts::fix_4_text, dsp::EffectKind::Equalizer},
    {&i18n::PanelTexts::fix_5, &i18n::PanelTexts::fix_5_text, std::nullopt},
}};

// The fixes offered for a kind, in the order shown.
std::span<const std::size_t> quick_fixes_for(session::TrackKind kind);
// The fix is on: an enabled insert of its effect, or the track's ducking.
// The one answer for the panel's switch and the fix commands: an insert of
// the kind switched off does not count, and switching the fix on replaces
// it by the fix's own.
bool quick_fix_on(const session::Track& track, std::size_t fix);

// The segment a kind and a crossfade shape show.
std::size_t kind_segment(session::TrackKind kind);
std::size_t curve_segment(session::FadeShape shape);

// The block for the selected track, or "Select a track first.".
fw::AnyElement track_block(const Editor& editor, const EditorRef& handle, fw::Window& window,
                           fw::App& app);

}  // namespace sound_app::editor::view
