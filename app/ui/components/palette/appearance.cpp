/*
 * Turns the stored appearance choice and the system's report into one dark flag and passes it to
 * the pack's theme, and keeps the interface mode as a separate global.
 */
#include "app/ui/components/palette/appearance.hpp"

#include "framework/pack/theme.hpp"

namespace ui::appearance {

bool is_dark(settings::Appearance appearance, fw::Appearance system) {
    switch (appearance) {
        case settings::Appearance::Light:
            return false;
        case settings::Appearance::Dark:
            return true;
        case settings::Appearance::System:
            break;
    }
    return system == fw::Appearance::Dark;
}

void set_appearance(settings::Appearance appearance, fw::App& app) {
    app.set_global(appearance);
    switch_theme(is_dark(appearance, app.platform().appearance()), app);
}

void follow_system(fw::Appearance system, fw::App& app) {
    // With no choice stored the system decides, as for System; a stored Light or Dark ignores what
    // it reports.
    const settings::Appearance* chosen = app.try_global<settings::Appearance>();
    switch_theme(is_dark(chosen == nullptr ? settings::Appearance::System : *chosen, system), app);
}

void switch_theme(bool dark, fw::App& app) {
    if (fw::pack::Theme::of(app).is_dark() != dark) {
        fw::pack::Theme::set_mode(app,
                                  dark ? fw::pack::ThemeMode::Dark : fw::pack::ThemeMode::Light);
    }
}

}  // namespace ui::appearance

namespace ui::appearance {

settings::Mode current_mode(fw::App& app) {
    const settings::Mode* mode = app.try_global<settings::Mode>();
    return mode == nullptr ? settings::Mode::Simple : *mode;
}

void set_mode(settings::Mode mode, fw::App& app) {
    const settings::Mode* held = app.try_global<settings::Mode>();
    // A mode never set is not taken as Simple here, so a first call with Simple still stores it
    // and redraws.
    if (held != nullptr && *held == mode) {
        return;
    }
    app.set_global(mode);
    app.refresh_windows();
}

}  // namespace ui::appearance
