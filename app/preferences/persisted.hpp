#pragma once
// The one road of every preference change: the preferences global holds one
// shared value that is never edited; a change builds a new value and
// `Preferences::apply_change` (here `settings::apply_change`) compares,
// saves in the background, replaces the global and brings the language,
// appearance, mode and reduced motion in line.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/preferences/preferences.hpp"
#include "app/preferences/saver.hpp"
#include "base/slots.hpp"
#include "framework/core/app.hpp"
#include "framework/core/fn.hpp"

namespace settings {

// What every stored preferences type offers: the shell's part and the
// application's whole record alike.
class Persisted {
public:
    virtual ~Persisted() = default;
    virtual void copy_to(ShellPreferences& shell) const = 0;
    virtual std::shared_ptr<const Persisted> boxed_clone(const ShellPreferences& shell) const = 0;
    // The application's record, when the value is one.
    virtual const Preferences* as_preferences() const = 0;
    virtual bool dyn_eq(const Persisted& other) const = 0;
    // The file's text of this value.
    virtual std::string file_text() const = 0;
    void save_in_background(fw::App& app) const;
};

std::shared_ptr<const Persisted> persisted(ShellPreferences shell);
std::shared_ptr<const Persisted> persisted(Preferences preferences);

struct PreferencesGlobal {
    std::shared_ptr<const Persisted> value;
};

// Makes a stored language byte the interface language: 0 to 6 (a larger
// one is the last language), or FOLLOW_SYSTEM for the system's preferred
// language.
void store_language(std::uint8_t stored);

// What a change brings about beyond the global and the language, whose
// code lies above this layer: installed at start-up by the program's run
// function, which refuses to go on with a slot left empty.
struct ChangeEffects {
    fw::Fn<void(settings::Appearance, fw::App&)> set_appearance;
    fw::Fn<void(Mode, fw::App&)> set_mode;
    // Recomputes reduced motion from the preference and the system's setting.
    fw::Fn<void(bool preference, fw::App&)> set_reduced_motion;

    static constexpr std::string_view TABLE = "ChangeEffects";
    static constexpr auto slots() {
        return std::tuple{base::slot("set_appearance", &ChangeEffects::set_appearance),
                          base::slot("set_mode", &ChangeEffects::set_mode),
                          base::slot("set_reduced_motion", &ChangeEffects::set_reduced_motion)};
    }
};
static_assert(base::slots_cover<ChangeEffects>());

// The one saver of the preferences file of this app.
struct PreferencesSaver {
    std::unique_ptr<SerialSaver> saver;
};

// Compares old and new; on a difference saves the new value, replaces the
// global and applies the language, appearance, mode and reduced motion.
void apply_change(const std::shared_ptr<const Persisted>& old_value,
                  std::shared_ptr<const Persisted> new_value, fw::App& app);

// The shell-key road: `change` edits a copy of the current shell part.
void change_shell(fw::App& app, fw::Fn<void(ShellPreferences&)> change);
// The editor-key road: `change` edits a copy of `app_part`.
void change_app(fw::App& app, fw::Fn<void(Preferences&)> change);

// Sets the mode to advanced or simple by the shell-key road.
void update_global(Mode mode, fw::App& app);

// The installed application record, else the defaults.
Preferences app_part(fw::App& app);

}  // namespace settings
