#pragma once
// The appearance change that a preference change makes, as the program
// installs it.

#include "app/preferences/persisted.hpp"
#include "app/ui/components/palette/appearance.hpp"

namespace settings::testing {

inline ChangeEffects program_change_effects() {
    ChangeEffects effects;
    effects.set_appearance = [](ui::appearance::Appearance a, fw::App& x) {
        ui::appearance::set_appearance(a, x);
    };
    return effects;
}

}  // namespace settings::testing
