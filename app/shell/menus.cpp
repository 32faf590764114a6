/*
 * Builds the whole menu bar as plain values and hands it to the app in one call. build_menu_bar
 * gathers the inputs from the app's globals and preferences, and menu_bar passes them to one
 * builder function per menu, in the order the bar lists them. Entries hold an action value rather
 * than a callback, so the builders decide what is offered and not what it does. Nothing here
 * watches the inputs, so a label or check mark changes only when the menus are built and installed
 * again.
 */
#include "app/shell/menus.hpp"

#include <string>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/i18n/text.hpp"
#include "app/i18n/text_rows.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace shell::menus {

// These three macros are the parameters of text_family.inc and must be defined before its include.
// The rows file has to be the one the header expands into the fields of MenuTexts, or records and
// fields would no longer line up.
#define TEXT_FAMILY MenuTexts
#define TEXT_FAMILY_ROWS "app/shell/menu_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

namespace {

using fw::Menu;
using fw::MenuItem;

// Boxes the action, so entries with different action types can share one list. The label is copied
// into a string of its own, so a view of a temporary, such as the filled Quit text, need not
// outlive the call.
template <class A>
MenuItem item(std::string_view label, A action, bool checked = false) {
    return MenuItem::action(std::string(label), fw::BoxedAction(action), checked);
}

// Quit takes its label from the shell texts, with the {app} placeholder filled from app_name while
// the menu is built.
Menu file_menu(const MenuTexts& t, const ui::texts::ShellTexts& shell_texts,
               std::string_view app_name) {
    return {std::string(t.file),
            {item(t.new_file, sound::NewFile{}),
             item(t.new_session, sound::NewSession{}),
             item(t.start_screen, sound::ShowStart{}),
             item(t.open, sound::Open{}),
             item(t.open_demo, sound::OpenDemo{}),
             MenuItem::separator(),
             item(t.close, shell::CloseDocument{}),
             item(t.save, sound::Save{}),
             item(t.save_as, sound::SaveAs{}),
             MenuItem::separator(),
             item(t.export_audio, sound::Export{}),
             item(t.file_info, sound::FileInfo{}),
             item(t.mix_to_file, sound::MixToFile{}),
             item(t.batch, sound::Batch{}),
             MenuItem::separator(),
             item(t.import_markers, sound::ImportMarkers{}),
             item(t.export_markers, sound::ExportMarkers{}),
             MenuItem::separator(),
             item(t.settings, shell::OpenSettings{}),
             MenuItem::separator(),
             item(i18n::text::fill(shell_texts.quit_app, {{"app", app_name}}), shell::Quit{})}};
}

// Takes only the texts, so the entries are the same whatever is selected. An entry that depends on
// state needs its value passed in, as the playback toggles get theirs from the preferences.
Menu edit_menu(const MenuTexts& t) {
    return {std::string(t.edit),
            {item(t.undo, sound::Undo{}), item(t.redo, sound::Redo{}), MenuItem::separator(),
             item(t.cut, sound::Cut{}), item(t.copy, sound::Copy{}), item(t.paste, sound::Paste{}),
             item(t.paste_over, sound::MixPaste{}), item(t.delete_selection, sound::Delete{}),
             item(t.keep_only, sound::Crop{}), MenuItem::separator(),
             item(t.make_silent, sound::Silence{}), item(t.insert_silence, sound::InsertSilence{}),
             item(t.generate, sound::Generate{}), item(t.convert, sound::Convert{}),
             MenuItem::separator(), item(t.select_all, sound::SelectAll{}),
             item(t.deselect, sound::Deselect{}), item(t.add_marker, sound::AddMarker{})}};
}

// One submenu per effect group: the group's first effect, then every later
// effect of the catalogue in the same group.
Menu effects_menu(const MenuTexts& t) {
    // The position is the group number used in EFFECT_GROUPS, so the two orders must agree:
    // position 2 is tone. Five names cover groups 0 to 4, and an effect with a higher number would
    // appear in no submenu.
    const std::string_view groups[] = {t.group_clean_up, t.group_volume, t.group_tone, t.group_room,
                                       t.group_time};
    Menu menu{
        std::string(t.effects),
        {item(t.fix_recording, sound::FixRecording{}), item(t.learn_noise, sound::CaptureNoise{}),
         item(t.measure, sound::Analyze{}), MenuItem::separator()}};
    // The lowest index that may still belong to an unfinished group. With the present table it
    // goes 0, 7, 15, 20, 25 and finally 32.
    std::size_t first = 0;
    for (std::uint8_t group = 0; group < std::size(groups); ++group) {
        Menu submenu{std::string(groups[group]), {}};
        // Scans to the end of the table instead of stopping where the run ends, so an effect added
        // at the end with a lower group number still lands in its submenu. Group 1 starts at 7 and
        // collects 7 to 14.
        for (std::size_t index = first; index < EFFECT_GROUPS.size(); ++index) {
            if (EFFECT_GROUPS[index] == group) {
                // The index serves both as the EffectKind value and as the number OpenEffect
                // carries, so EFFECT_GROUPS must follow the order of EffectKind. With 32 entries
                // it fits in a std::uint8_t.
                const auto kind = static_cast<dsp::EffectKind::Value>(index);
                submenu.items.push_back(item(dsp::EffectKind(kind).title()(),
                                             sound::OpenEffect{static_cast<std::uint8_t>(index)}));
            }
        }
        // Skips only entries of the group just finished, so no entry of a later group is passed
        // over. The bound is tested before the element is read, which matters once the last group
        // has moved it to 32.
        while (first < EFFECT_GROUPS.size() && EFFECT_GROUPS[first] == group) {
            ++first;
        }
        menu.items.push_back(MenuItem::submenu(std::move(submenu)));
    }
    return menu;
}

// The snap and ripple actions carry no target value; the check mark alone shows the setting, as it
// was in p when the menu was built.
Menu multitrack_menu(const MenuTexts& t, const Preferences& p) {
    return {std::string(t.multitrack),
            {item(t.add_track, sound::AddTrack{}), item(t.insert_audio, sound::InsertAudio{}),
             item(t.split, sound::Split{}), MenuItem::separator(),
             item(t.snap, sound::ToggleSnap{}, p.snap),
             item(t.close_gaps, sound::ToggleRipple{}, p.ripple)}};
}

Menu playback_menu(const MenuTexts& t, const Preferences& p) {
    return {std::string(t.playback),
            {item(t.play, sound::PlayPause{}), item(t.stop, sound::Stop{}),
             item(t.go_start, sound::GoStart{}), item(t.go_end, sound::GoEnd{}),
             item(t.back_5, sound::Back{}), item(t.forward_5, sound::Forward{}),
             MenuItem::separator(), item(t.loop, sound::ToggleLoop{}, p.loop_playback),
             item(t.click_track, sound::ToggleMetronome{}, p.metronome),
             item(t.record, sound::Record{})}};
}

Menu view_menu(const MenuTexts& t, const ui::texts::ShellTexts& shell_texts, const MenuInputs& in) {
    using settings::Appearance;
    // Each choice compares itself with the one current appearance, so at most one of the three is
    // checked.
    const auto appearance_item = [&](std::string_view label, Appearance choice) {
        return item(label, shell::SetAppearance{static_cast<std::uint8_t>(choice)},
                    in.appearance == choice);
    };
    Menu menu{
        std::string(t.view),
        {item(t.single_file, sound::WaveView{}), item(t.multitrack, sound::MixView{}),
         MenuItem::separator(), item(t.zoom_in, sound::ZoomIn{}),
         item(t.zoom_out, sound::ZoomOut{}), item(t.zoom_selection, sound::ZoomSelection{}),
         item(t.zoom_all, sound::ZoomAll{}),
         item(t.spectrum, sound::ToggleSpectrum{}, in.preferences.spectrum), MenuItem::separator(),
         item(t.advanced_mode, sound::ToggleMode{},
              in.preferences.shell.mode == settings::Mode::Advanced),
         item(t.toggle_panels, sound::TogglePanels{}), MenuItem::separator(),
         MenuItem::submenu({std::string(t.appearance),
                            {appearance_item(shell_texts.appearance_system, Appearance::System),
                             appearance_item(shell_texts.appearance_light, Appearance::Light),
                             appearance_item(shell_texts.appearance_dark, Appearance::Dark)}})}};
    // Tests whether there is a value, not whether it is true. None leaves out the separator and
    // the submenu, false offers the text for turning on, and true the one for turning off.
    if (in.ai_connect_on) {
        menu.items.push_back(MenuItem::separator());
        menu.items.push_back(MenuItem::submenu(
            {std::string(t.ai_connect),
             {item(*in.ai_connect_on ? t.ai_turn_off : t.ai_turn_on, shell::ToggleAiConnect{}),
              item(t.ai_settings, shell::AiConnectSettings{})}}));
    }
    return menu;
}

Menu help_menu(const MenuTexts& t, const ui::texts::ShellTexts& shell_texts,
               std::string_view app_name) {
    return {std::string(t.help),
            {item(t.check_updates, shell::CheckForUpdates{}),
             item(t.contact_support, shell::ContactSupport{}), MenuItem::separator(),
             item(i18n::text::fill(shell_texts.about_app, {{"app", app_name}}), shell::About{})}};
}

}  // namespace

// Reads the record of the given language rather than the current one, so a caller can go through
// the languages without switching the program's.
std::vector<NamedMenuText> named_texts(i18n::Language language) {
    return named_rows<NamedMenuText>(MenuTexts::of(language));
}

std::vector<fw::Menu> menu_bar(const MenuInputs& inputs) {
    const MenuTexts& t = MenuTexts::current();
    const ui::texts::ShellTexts& shell_texts = ui::texts::ShellTexts::current();
    return {file_menu(t, shell_texts, inputs.app_name),
            edit_menu(t),
            effects_menu(t),
            multitrack_menu(t, inputs.preferences),
            playback_menu(t, inputs.preferences),
            view_menu(t, shell_texts, inputs),
            help_menu(t, shell_texts, inputs.app_name)};
}

void build_menu_bar(fw::App& app) {
    const settings::Appearance* appearance = app.try_global<settings::Appearance>();
    AiConnectHook* ai = app.try_global<AiConnectHook>();
    // A missing appearance global counts as System. A missing hook gives no value, which differs
    // from a hook that answers false. The inputs last only for this call, which is enough because
    // the entries keep their own copies of the labels.
    app.set_menus(
        menu_bar({.app_name = services::app().name,
                  .preferences = settings::app_part(app),
                  .appearance = appearance != nullptr ? *appearance : settings::Appearance::System,
                  .ai_connect_on = ai != nullptr ? std::optional(ai->is_on(app)) : std::nullopt}));
}

}  // namespace shell::menus
