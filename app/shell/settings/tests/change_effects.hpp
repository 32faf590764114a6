#pragma once
// The appearance change that a preference change makes, as the program
// installs it.

#include "app/preferences/persisted.hpp"
#include "app/ui/components/palette/appearance.hpp"

namespace shell::settings::testing {

inline ::settings::ChangeEffects program_change_effects() {
    ::settings::ChangeEffects effects;
    effects.set_appearance = [](::settings::Appearance a, fw::App& x) {
        ui::appearance::set_appearance(a, x);
    };
    return effects;
}

}  // namespace shell::settings::testing
