#pragma once
// The language and appearance changes that a preference change makes, as
// the program installs them.

#include <cstdint>

#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/ui/components/palette/appearance.hpp"

namespace settings::testing {

inline ChangeEffects program_change_effects() {
    ChangeEffects effects;
    effects.set_language = [](std::uint8_t language) {
        i18n::language::store(language == FOLLOW_SYSTEM
                                  ? static_cast<std::uint8_t>(i18n::system_language())
                                  : language);
    };
    effects.set_appearance = [](ui::appearance::Appearance a, fw::App& x) {
        ui::appearance::set_appearance(a, x);
    };
    return effects;
}

}  // namespace settings::testing
