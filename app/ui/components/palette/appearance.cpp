#include "app/ui/components/palette/appearance.hpp"

#include "framework/pack/theme.hpp"

namespace ui::appearance {

bool is_dark(Appearance appearance, fw::Appearance system) {
    switch (appearance) {
        case Appearance::Light:
            return false;
        case Appearance::Dark:
            return true;
        case Appearance::System:
            break;
    }
    return system == fw::Appearance::Dark;
}

void set_appearance(Appearance appearance, fw::App& app) {
    app.set_global(appearance);
    switch_theme(is_dark(appearance, app.platform().appearance()), app);
}

void follow_system(fw::Appearance system, fw::App& app) {
    const Appearance* chosen = app.try_global<Appearance>();
    switch_theme(is_dark(chosen == nullptr ? Appearance::System : *chosen, system), app);
}

void switch_theme(bool dark, fw::App& app) {
    if (fw::pack::Theme::of(app).is_dark() != dark) {
        fw::pack::Theme::set_mode(app,
                                  dark ? fw::pack::ThemeMode::Dark : fw::pack::ThemeMode::Light);
    }
}

}  // namespace ui::appearance

namespace settings {

Mode current_mode(fw::App& app) {
    const Mode* mode = app.try_global<Mode>();
    return mode == nullptr ? Mode::Simple : *mode;
}

void set_mode(Mode mode, fw::App& app) {
    const Mode* held = app.try_global<Mode>();
    if (held != nullptr && *held == mode) {
        return;
    }
    app.set_global(mode);
    app.refresh_windows();
}

}  // namespace settings
