/*
 * Turns a preference edit into a new shared value and carries it through the program. An edit
 * copies the current settings, changes the copy, wraps it again and hands old and new to one
 * function. That function stops when the two are equal; otherwise it stores a changed language,
 * queues the save, replaces the global and runs the installed effects. Two private wrappers stand
 * behind the shared interface, one for the shell's part alone and one for the whole record, so a
 * shell edit works on either.
 */
#include "app/preferences/persisted.hpp"

#include <algorithm>

#include "app/i18n/language.hpp"
#include "app/services/app_info.hpp"

namespace settings {
namespace {

class StoredShell final : public Persisted {
public:
    explicit StoredShell(ShellPreferences shell) : shell_(std::move(shell)) {}
    void copy_to(ShellPreferences& shell) const override { shell = shell_; }
    std::shared_ptr<const Persisted> boxed_clone(const ShellPreferences& shell) const override {
        return persisted(shell);
    }
    const Preferences* as_preferences() const override { return nullptr; }
    // A whole record never equals this kind, even with the same shell part, so going from one kind
    // to the other counts as a change.
    bool dyn_eq(const Persisted& other) const override {
        const auto* same = dynamic_cast<const StoredShell*>(&other);
        return same != nullptr && same->shell_ == shell_;
    }
    std::string file_text() const override { return shell_file_text(shell_); }

private:
    ShellPreferences shell_;
};

class StoredPreferences final : public Persisted {
public:
    explicit StoredPreferences(Preferences preferences) : preferences_(std::move(preferences)) {}
    void copy_to(ShellPreferences& shell) const override { shell = preferences_.shell; }
    // Replaces the shell part and copies the rest, so a shell edit leaves the devices, tempo and
    // other editor settings as they were.
    std::shared_ptr<const Persisted> boxed_clone(const ShellPreferences& shell) const override {
        Preferences changed = preferences_;
        changed.shell = shell;
        return persisted(std::move(changed));
    }
    const Preferences* as_preferences() const override { return &preferences_; }
    bool dyn_eq(const Persisted& other) const override {
        const Preferences* theirs = other.as_preferences();
        return theirs != nullptr && *theirs == preferences_;
    }
    // The qualifier is needed because this member's name hides the free function.
    std::string file_text() const override { return settings::file_text(preferences_); }

private:
    Preferences preferences_;
};

ShellPreferences shell_of(const Persisted& value) {
    ShellPreferences shell;
    value.copy_to(shell);
    return shell;
}

// The result shares ownership, so the old value outlives its replacement in the global; it is null
// when nothing is installed.
std::shared_ptr<const Persisted> current(fw::App& app) {
    const auto* global = app.try_global<PreferencesGlobal>();
    return global != nullptr ? global->value : nullptr;
}

void apply_language(const ShellPreferences& before, const ShellPreferences& after) {
    if (after.language != before.language) {
        store_language(after.language);
    }
}

}  // namespace

void store_language(std::uint8_t stored) {
    // FOLLOW_SYSTEM is tested first, since the cap would turn its 255 into the last language.
    i18n::language::store(
        stored == FOLLOW_SYSTEM
            ? static_cast<std::uint8_t>(i18n::system_language())
            : std::min<std::uint8_t>(stored, static_cast<std::uint8_t>(i18n::LANGUAGE_COUNT - 1)));
}

std::shared_ptr<const Persisted> persisted(ShellPreferences shell) {
    return std::make_shared<const StoredShell>(std::move(shell));
}

std::shared_ptr<const Persisted> persisted(Preferences preferences) {
    return std::make_shared<const StoredPreferences>(std::move(preferences));
}

void Persisted::save_in_background(fw::App& app) const {
    const auto folder = services::data_dir();
    if (!folder) {
        return;
    }
    // The first save makes the saver and later ones reuse it. Its callback holds the platform by
    // reference, so the platform must outlive it.
    auto& holder = app.default_global<PreferencesSaver>();
    if (!holder.saver) {
        fw::Platform& platform = app.platform();
        holder.saver = std::make_unique<SerialSaver>(
            *folder / PREFERENCES_FILE_NAME,
            [&platform](fw::Fn<void()> job) { platform.dispatch_background(std::move(job)); });
    }
    holder.saver->save(file_text());
}

void apply_change(const std::shared_ptr<const Persisted>& old_value,
                  std::shared_ptr<const Persisted> new_value, fw::App& app) {
    if (old_value != nullptr && new_value->dyn_eq(*old_value)) {
        return;
    }
    // Without an old value the defaults stand in, so the language and the effects run only where
    // the new value departs from them.
    const ShellPreferences before =
        old_value != nullptr ? shell_of(*old_value) : ShellPreferences{};
    const ShellPreferences after = shell_of(*new_value);
    ChangeEffects* effects = app.try_global<ChangeEffects>();
    apply_language(before, after);
    // The save has to come before the global is set, because that line moves new_value away.
    new_value->save_in_background(app);
    app.set_global(PreferencesGlobal{std::move(new_value)});
    if (effects != nullptr) {
        if (after.appearance != before.appearance && effects->set_appearance) {
            effects->set_appearance(after.appearance, app);
        }
        if (after.mode != before.mode && effects->set_mode) {
            effects->set_mode(after.mode, app);
        }
        if (after.reduce_motion != before.reduce_motion && effects->set_reduced_motion) {
            effects->set_reduced_motion(after.reduce_motion, app);
        }
    }
    app.refresh_windows();
}

void change_shell(fw::App& app, fw::Fn<void(ShellPreferences&)> change) {
    std::shared_ptr<const Persisted> old_value = current(app);
    if (old_value == nullptr) {
        old_value = persisted(ShellPreferences{});
    }
    ShellPreferences shell = shell_of(*old_value);
    change(shell);
    // Cloning from the old value keeps its kind: a whole record stays one, and a lone shell part
    // stays a shell part.
    apply_change(old_value, old_value->boxed_clone(shell), app);
}

void change_app(fw::App& app, fw::Fn<void(Preferences&)> change) {
    std::shared_ptr<const Persisted> old_value = current(app);
    // Without an installed record, app_part below also yields the defaults, so the comparison and
    // the edit start from the same values.
    if (old_value == nullptr || old_value->as_preferences() == nullptr) {
        old_value = persisted(Preferences{});
    }
    Preferences changed = app_part(app);
    change(changed);
    apply_change(old_value, persisted(std::move(changed)), app);
}

void update_global(Mode mode, fw::App& app) {
    change_shell(app, [mode](ShellPreferences& shell) { shell.mode = mode; });
}

Preferences app_part(fw::App& app) {
    const auto value = current(app);
    const Preferences* preferences = value != nullptr ? value->as_preferences() : nullptr;
    return preferences != nullptr ? *preferences : Preferences{};
}

}  // namespace settings
