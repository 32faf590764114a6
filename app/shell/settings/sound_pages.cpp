/*
 * Supplies the sound editor's own pages and the rows it adds to the settings window. The page's
 * kind and name choose a row builder, which reads the preferences once and passes the values to
 * switches and dropdowns. Their callbacks carry a number back, and a small setter casts it to the
 * field's type inside a preference change. Devices are the exception: their number is a place in a
 * list, which the handler turns into a hash of the device id.
 */
#include "app/shell/settings/sound_pages.hpp"

#include <algorithm>
#include <utility>

#include "app/preferences/persisted.hpp"
#include "app/shell/settings/rows.hpp"
#include "app/shell/settings/texts.hpp"
#include "app/ui/components/time/time_text.hpp"
#include "framework/pack/controls.hpp"

namespace shell::settings {

namespace {

// Keys, not shown text: sound_pages hands them out as page names and sound_page_rows compares
// against them, so both sides must use the same constants. The shown titles come from the texts of
// the current language.
constexpr std::string_view AUDIO = "Audio";
constexpr std::string_view EDITING = "Editing";
// The longest count-in offered; a longer one stored shows as this.
constexpr std::uint64_t MOST_COUNT_IN_BARS = 2;

using AppField = void (*)(Preferences&, std::uint64_t);

// Takes a function pointer, so a field setter must be a lambda without captures; everything it
// needs comes in as its two arguments.
ChoiceHandler app_setter(AppField field) {
    return std::make_shared<fw::Fn<void(std::uint64_t, fw::App&)>>(
        [field](std::uint64_t value, fw::App& a) {
            ::settings::change_app(a, [field, value](Preferences& p) { field(p, value); });
        });
}

// The switch has no visible label of its own, so the row's title is passed again as its accessible
// name.
fw::AnyElement app_switch(std::string id, bool on, AppField field, std::string_view title,
                          fw::Window& window, fw::App& app) {
    return fw::pack::Switch{.id = fw::ElementId(std::move(id)),
                            .label = {},
                            .on = on,
                            .disabled = false,
                            .on_change =
                                [field](bool checked, fw::Window&, fw::App& a) {
                                    ::settings::change_app(a, [field, checked](Preferences& p) {
                                        field(p, checked ? 1 : 0);
                                    });
                                },
                            .a11y_name = std::string(title)}
        .render(window, app);
}

// The device dropdown: an item's value is its place in the list taken at
// render time, and choosing it stores the hash of the id text that item
// carries, so a list that changed meanwhile cannot pick another device.
fw::AnyElement device_dropdown(std::string id, std::string_view name,
                               audio::host::Direction direction,
                               const std::shared_ptr<AudioDevices>& devices, DeviceHash stored,
                               fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // One list serves both the labels and the handler below, which keeps positions and devices in
    // step.
    std::vector<audio::host::DeviceEntry> entries = devices->list(direction, t.system_chooses);
    std::vector<Choice> choices;
    // A stored device that is not there (unplugged) shows the first entry,
    // the system's choice, which is what plays; the stored hash stays.
    std::optional<std::uint64_t> current;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        choices.push_back({entries[i].label, i});
        // An entry without an id gives nullopt, which equals a preference where no device was
        // chosen. With the second of two real devices stored, entries 0 and 1 differ and entry 2
        // matches, so current becomes 2.
        const DeviceHash hash =
            entries[i].id ? DeviceHash(audio::host::device_id_hash(*entries[i].id)) : std::nullopt;
        // Only the first match counts, so equal hashes cannot move the check to a later entry.
        if (hash == stored && !current) {
            current = i;
        }
    }
    // The entries are moved here, so this has to follow the loop that reads them. The handler then
    // owns the list its indexes refer to.
    auto choose = std::make_shared<fw::Fn<void(std::uint64_t, fw::App&)>>(
        [entries = std::move(entries), direction, devices](std::uint64_t index, fw::App& a) {
            // The index is one of the positions given out above; at() would throw on any other.
            const std::optional<std::string>& device = entries.at(index).id;
            const DeviceHash hash =
                device ? DeviceHash(audio::host::device_id_hash(*device)) : std::nullopt;
            ::settings::change_app(a, [direction, hash](Preferences& p) {
                (direction == audio::host::Direction::Output ? p.output : p.input) = hash;
            });
            // Runs after the preference is stored, so the callback can already read the new
            // device. It is skipped for inputs and when no function was set.
            if (direction == audio::host::Direction::Output && devices->output_chosen) {
                devices->output_chosen(a);
            }
        });
    // Falls back to item 0 when nothing matched; if the list itself is empty there is no such item
    // and the button's label is empty.
    return dropdown(std::move(id), name, std::move(choices), current.value_or(0), std::move(choose),
                    window, app);
}

std::vector<fw::AnyElement> audio_rows(const std::shared_ptr<AudioDevices>& devices,
                                       fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // A copy taken once, so all rows of this build show the same state even though each callback
    // later changes the live preferences.
    const Preferences p = ::settings::app_part(app);
    std::vector<fw::AnyElement> rows;
    rows.push_back(row(app, t.speakers, std::string(t.speakers_description),
                       device_dropdown("output", t.speakers, audio::host::Direction::Output,
                                       devices, p.output, window, app)));
    rows.push_back(row(app, t.microphone, std::nullopt,
                       device_dropdown("input", t.microphone, audio::host::Direction::Input,
                                       devices, p.input, window, app)));
    // The setter compares with 0 because app_switch sends the state as 1 or 0.
    rows.push_back(
        row(app, t.monitor, std::string(t.monitor_description),
            app_switch(
                "monitor", p.monitor, [](Preferences& q, std::uint64_t on) { q.monitor = on != 0; },
                t.monitor, window, app)));
    std::vector<Choice> rates;
    // The value is the rate itself and only the label is converted: 44100 is listed as 44.1 kHz.
    // The cast back in the setter loses nothing, since each value came from a 32-bit rate.
    for (std::uint32_t rate : NEW_FILE_RATES) {
        rates.push_back({time_text::khz(rate), rate});
    }
    rows.push_back(row(app, t.rate, std::string(t.rate_description),
                       dropdown("rate", t.rate, std::move(rates), p.sample_rate,
                                app_setter([](Preferences& q, std::uint64_t v) {
                                    q.sample_rate = static_cast<std::uint32_t>(v);
                                }),
                                window, app)));
    // The numbers are LoudnessPreset values, cast to a number for the current choice and back in
    // the setter. They have to agree with the enumeration: item 2, for instance, stores
    // LoudnessPreset::Broadcast.
    std::vector<Choice> targets = {
        {std::string(t.loudness_streaming), 0}, {std::string(t.loudness_podcast), 1},
        {std::string(t.loudness_radio), 2},     {std::string(t.loudness_us_tv), 3},
        {std::string(t.loudness_audiobook), 4},
    };
    rows.push_back(row(
        app, t.loudness, std::string(t.loudness_description),
        dropdown("loudness", t.loudness, std::move(targets), static_cast<std::uint64_t>(p.loudness),
                 app_setter([](Preferences& q, std::uint64_t v) {
                     q.loudness = static_cast<LoudnessPreset>(v);
                 }),
                 window, app)));
    std::vector<Choice> tempos;
    for (std::uint16_t tempo : TEMPOS) {
        tempos.push_back({std::to_string(tempo), tempo});
    }
    // A tempo stored outside the list gets an item of its own, so the button
    // always says what is in effect.
    if (std::ranges::find(TEMPOS, p.tempo) == TEMPOS.end()) {
        // Goes at the end, not in numeric order: with 95 stored it follows 240 as item 17, counted
        // from 0. Once a listed tempo is chosen, the next build leaves it out.
        tempos.push_back({std::to_string(p.tempo), p.tempo});
    }
    rows.push_back(row(app, t.tempo, std::string(t.tempo_description),
                       dropdown("tempo", t.tempo, std::move(tempos), p.tempo,
                                app_setter([](Preferences& q, std::uint64_t v) {
                                    q.tempo = static_cast<std::uint16_t>(v);
                                }),
                                window, app)));
    std::vector<Choice> beats;
    // The list starts at 2, so an item's place and its value differ by two: item 1 stores 3 beats.
    for (std::uint64_t n = 2; n <= 7; ++n) {
        beats.push_back({std::to_string(n), n});
    }
    rows.push_back(row(app, t.beats, std::string(t.beats_description),
                       dropdown("beats", t.beats, std::move(beats), p.beats_per_bar,
                                app_setter([](Preferences& q, std::uint64_t v) {
                                    q.beats_per_bar = static_cast<std::uint8_t>(v);
                                }),
                                window, app)));
    // The highest value here must equal MOST_COUNT_IN_BARS, because the clamped value below has to
    // find an item and its label.
    std::vector<Choice> count_in = {{std::string(t.count_in_off), 0},
                                    {std::string(t.one_bar), 1},
                                    {std::string(t.two_bars), 2}};
    // The clamp is for showing only: 3 stored bars appear as two, and the 3 stays stored until the
    // user picks an item.
    rows.push_back(row(app, t.count_in, std::string(t.count_in_description),
                       dropdown("count-in", t.count_in, std::move(count_in),
                                std::min<std::uint64_t>(p.count_in, MOST_COUNT_IN_BARS),
                                app_setter([](Preferences& q, std::uint64_t v) {
                                    q.count_in = static_cast<std::uint8_t>(v);
                                }),
                                window, app)));
    return rows;
}

std::vector<fw::AnyElement> editing_rows(fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // As on the audio page, one copy of the preferences feeds every switch, and each setter
    // touches a single field.
    const Preferences p = ::settings::app_part(app);
    std::vector<fw::AnyElement> rows;
    rows.push_back(
        row(app, t.snap, std::string(t.snap_description),
            app_switch(
                "snap", p.snap, [](Preferences& q, std::uint64_t on) { q.snap = on != 0; }, t.snap,
                window, app)));
    rows.push_back(
        row(app, t.ripple, std::string(t.ripple_description),
            app_switch(
                "ripple", p.ripple, [](Preferences& q, std::uint64_t on) { q.ripple = on != 0; },
                t.ripple, window, app)));
    rows.push_back(row(app, t.backup, std::string(t.backup_description),
                       app_switch(
                           "backup", p.backup_on_save,
                           [](Preferences& q, std::uint64_t on) { q.backup_on_save = on != 0; },
                           t.backup, window, app)));
    return rows;
}

std::vector<fw::AnyElement> general_rows(fw::Window& window, fw::App& app) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    // The mode lives in the shell part of the preferences, which the application's part contains.
    const bool advanced = ::settings::app_part(app).shell.mode == ::settings::Mode::Advanced;
    std::vector<fw::AnyElement> rows;
    // Built by hand instead of with app_switch: the mode is an enumeration, not a flag, and it is
    // changed through update_global rather than change_app.
    rows.push_back(row(
        app, t.advanced_mode, std::string(t.advanced_mode_description),
        fw::pack::Switch{.id = "advanced",
                         .label = {},
                         .on = advanced,
                         .disabled = false,
                         .on_change =
                             [](bool on, fw::Window&, fw::App& a) {
                                 ::settings::update_global(
                                     on ? ::settings::Mode::Advanced : ::settings::Mode::Simple, a);
                             },
                         .a11y_name = std::string(t.advanced_mode)}
            .render(window, app)));
    return rows;
}

}  // namespace

// The order here is the order in the page list. Each title is a function, not a string, so it is
// looked up when asked for and follows a change of language.
std::vector<AppPage> sound_pages() {
    return {
        {AUDIO, [] { return settings::SettingsTexts::current().audio; }, "icons/speaker.svg"},
        {EDITING, [] { return settings::SettingsTexts::current().editing; }, "icons/scissors.svg"},
    };
}

std::vector<fw::AnyElement> sound_page_rows(const Page& page,
                                            const std::shared_ptr<AudioDevices>& devices,
                                            fw::Window& window, fw::App& app) {
    // General gets its extra row whatever the page's name is; application pages are told apart by
    // name.
    switch (page.kind) {
        case Page::Kind::General:
            return general_rows(window, app);
        case Page::Kind::Application:
            if (page.name == AUDIO) {
                return audio_rows(devices, window, app);
            }
            if (page.name == EDITING) {
                return editing_rows(window, app);
            }
            // A page name that is not known here gives no rows rather than an error, so a page can
            // be opened under a name nobody offers.
            return {};
        default:
            return {};
    }
}

}  // namespace shell::settings
