/*
 * Converts the preferences between their record in memory and the JSON text of their file. One
 * table pairs each key with a writer and a reader; writing walks it to fill an object, and parsing
 * walks it to fill a record that starts out with the defaults. The table also supplies the key
 * list for the form the parser checks against, and its first entries serve the shorter text of the
 * shell's part. Errors travel back as results, and reading from disk reduces them to a message.
 */
#include "app/preferences/preferences.hpp"

#include <limits>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/files.hpp"

namespace settings {
namespace {

namespace json = base::json;
using json::Value;
using settings::Appearance;

// Reads a whole number and checks it against `max` before narrowing it. Without the check a colour
// component of 256 would wrap to 0 in a byte; here it is refused with "at most 255". The caller
// picks a `max` that fits in T.
template <class T>
json::Result<T> read_bounded(const Value& value, std::uint64_t max) {
    const std::uint64_t read = VANTRO_TRY(json::read_u64(value));
    if (read > max) {
        return std::unexpected(json::bad_value(value, fmt::format("at most {}", max)));
    }
    return static_cast<T>(read);
}

// Bytes 0 to 6 become their code, so 1 is written as "de". A byte past the table, FOLLOW_SYSTEM's
// 255 among them, is written as null.
Value write_language(std::uint8_t language) {
    return language < LANGUAGE_CODES.size() ? Value(LANGUAGE_CODES[language]) : Value(nullptr);
}

// Null stands for FOLLOW_SYSTEM and is caught before the code lookup, which accepts strings from
// LANGUAGE_CODES. The position found there is the stored byte: "hu" gives 4.
json::Result<std::uint8_t> read_language(const Value& value) {
    if (value.is_null()) {
        return FOLLOW_SYSTEM;
    }
    return static_cast<std::uint8_t>(VANTRO_TRY(json::read_unit_variant(value, LANGUAGE_CODES)));
}

// An empty slot is written as null instead of being left out, so the array keeps its full length
// and each colour its place, as read_colors requires.
Value write_colors(const RecentColors& colors) {
    Value list = Value::array();
    for (const auto& slot : colors) {
        list.push_back(slot ? Value::array({slot->r, slot->g, slot->b}) : Value(nullptr));
    }
    return list;
}

json::Result<RecentColors> read_colors(const Value& value) {
    if (!value.is_array()) {
        return std::unexpected(json::wrong_type(value, "an array of six colours"));
    }
    RecentColors colors{};
    // The length must match exactly; a shorter or longer list is an error and is neither padded
    // nor cut.
    if (value.size() != colors.size()) {
        return std::unexpected(json::wrong_length(value.size(), "6 colours"));
    }
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const Value& slot = value[i];
        if (slot.is_null()) {
            // The slot is already empty from the initialisation above, so null needs no
            // assignment.
            continue;
        }
        if (!slot.is_array() || slot.size() != 3) {
            return std::unexpected(json::wrong_type(slot, "null or three components"));
        }
        colors[i] = Rgb{VANTRO_TRY(read_bounded<std::uint8_t>(slot[0], 255)),
                        VANTRO_TRY(read_bounded<std::uint8_t>(slot[1], 255)),
                        VANTRO_TRY(read_bounded<std::uint8_t>(slot[2], 255))};
    }
    return colors;
}

// No chosen device is written as null, which read_device turns back into an empty value.
Value write_device(const DeviceHash& device) {
    return device ? Value(*device) : Value(nullptr);
}

json::Result<DeviceHash> read_device(const Value& value) {
    return json::read_optional(value, json::read_u64);
}

// One key of the application's record: how it is written and read. The
// table's order is the file's key order and the array form's value order.
struct Field {
    std::string_view key;
    Value (*write)(const Preferences&);
    // Stores into the record only after the value has been read successfully; on an error the
    // member keeps what it had.
    json::Result<void> (*read)(const Value&, Preferences&);
};

// Taking the member as a template argument gives each bool a plain function of its own. That fits
// the function pointer in Field, which could not hold a lambda with captures.
template <auto Member>
json::Result<void> read_bool_into(const Value& value, Preferences& p) {
    p.*Member = VANTRO_TRY(json::read_bool(value));
    return {};
}
// The same for a bool inside the shell part, which a pointer to a member of Preferences cannot
// reach.
template <auto Member>
json::Result<void> read_shell_bool_into(const Value& value, Preferences& p) {
    p.shell.*Member = VANTRO_TRY(json::read_bool(value));
    return {};
}

// The order matters beyond the look of the file: shell_file_text takes the first six entries by
// index, so a new key must not go before or among them. The array's size has to grow with a new
// entry. A size larger than the list would leave entries with null function pointers, which the
// loops below would call.
const std::array<Field, 25> FIELDS = {{
    {"appearance",
     [](const Preferences& p) {
         return json::write_enum(p.shell.appearance, settings::APPEARANCE_NAMES);
     },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.shell.appearance =
             VANTRO_TRY(json::read_enum<Appearance>(v, settings::APPEARANCE_NAMES));
         return {};
     }},
    {"language", [](const Preferences& p) { return write_language(p.shell.language); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.shell.language = VANTRO_TRY(read_language(v));
         return {};
     }},
    {"on_launch",
     [](const Preferences& p) { return json::write_enum(p.shell.on_launch, ON_LAUNCH_NAMES); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.shell.on_launch = VANTRO_TRY(json::read_enum<OnLaunch>(v, ON_LAUNCH_NAMES));
         return {};
     }},
    {"recent_limit", [](const Preferences& p) { return Value(p.shell.recent_limit); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.shell.recent_limit = VANTRO_TRY(json::read_u64(v));
         return {};
     }},
    {"check_updates", [](const Preferences& p) { return Value(p.shell.check_updates); },
     read_shell_bool_into<&ShellPreferences::check_updates>},
    {"recent_colors", [](const Preferences& p) { return write_colors(p.shell.recent_colors); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.shell.recent_colors = VANTRO_TRY(read_colors(v));
         return {};
     }},
    {"advanced", [](const Preferences& p) { return Value(p.shell.mode == Mode::Advanced); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         // The file keeps the mode as a bool under "advanced": true gives Mode::Advanced and false
         // gives Mode::Simple.
         p.shell.mode = VANTRO_TRY(json::read_bool(v)) ? Mode::Advanced : Mode::Simple;
         return {};
     }},
    {"welcomed", [](const Preferences& p) { return Value(p.shell.welcomed); },
     read_shell_bool_into<&ShellPreferences::welcomed>},
    {"reduce_motion", [](const Preferences& p) { return Value(p.shell.reduce_motion); },
     read_shell_bool_into<&ShellPreferences::reduce_motion>},
    {"show_guides", [](const Preferences& p) { return Value(p.shell.show_guides); },
     read_shell_bool_into<&ShellPreferences::show_guides>},
    {"output", [](const Preferences& p) { return write_device(p.output); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.output = VANTRO_TRY(read_device(v));
         return {};
     }},
    {"input", [](const Preferences& p) { return write_device(p.input); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.input = VANTRO_TRY(read_device(v));
         return {};
     }},
    {"sample_rate", [](const Preferences& p) { return Value(p.sample_rate); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.sample_rate = VANTRO_TRY(json::read_u32(v));
         return {};
     }},
    {"stereo", [](const Preferences& p) { return Value(p.stereo); },
     read_bool_into<&Preferences::stereo>},
    {"loudness",
     [](const Preferences& p) { return json::write_enum(p.loudness, LOUDNESS_PRESET_NAMES); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.loudness = VANTRO_TRY(json::read_enum<LoudnessPreset>(v, LOUDNESS_PRESET_NAMES));
         return {};
     }},
    {"snap", [](const Preferences& p) { return Value(p.snap); },
     read_bool_into<&Preferences::snap>},
    {"ripple", [](const Preferences& p) { return Value(p.ripple); },
     read_bool_into<&Preferences::ripple>},
    {"loop_playback", [](const Preferences& p) { return Value(p.loop_playback); },
     read_bool_into<&Preferences::loop_playback>},
    {"backup_on_save", [](const Preferences& p) { return Value(p.backup_on_save); },
     read_bool_into<&Preferences::backup_on_save>},
    {"spectrum", [](const Preferences& p) { return Value(p.spectrum); },
     read_bool_into<&Preferences::spectrum>},
    {"metronome", [](const Preferences& p) { return Value(p.metronome); },
     read_bool_into<&Preferences::metronome>},
    {"tempo", [](const Preferences& p) { return Value(p.tempo); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         // Accepts 0 to 65535, the full range of the 16-bit member; 65536 is refused where a bare
         // cast would make it 0.
         p.tempo =
             VANTRO_TRY(read_bounded<std::uint16_t>(v, std::numeric_limits<std::uint16_t>::max()));
         return {};
     }},
    {"beats_per_bar", [](const Preferences& p) { return Value(p.beats_per_bar); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.beats_per_bar = VANTRO_TRY(read_bounded<std::uint8_t>(v, 255));
         return {};
     }},
    {"count_in", [](const Preferences& p) { return Value(p.count_in); },
     [](const Value& v, Preferences& p) -> json::Result<void> {
         p.count_in = VANTRO_TRY(read_bounded<std::uint8_t>(v, 255));
         return {};
     }},
    {"monitor", [](const Preferences& p) { return Value(p.monitor); },
     read_bool_into<&Preferences::monitor>},
}};

// Derived from FIELDS so that the accepted keys cannot drift from the table. FIELDS, KEYS and FORM
// must be defined in this order, since each is initialised from the one before it.
const std::array<std::string_view, FIELDS.size()> KEYS = [] {
    std::array<std::string_view, FIELDS.size()> keys{};
    for (std::size_t i = 0; i < FIELDS.size(); ++i) {
        keys[i] = FIELDS[i].key;
    }
    return keys;
}();

const json::RecordForm FORM{.name = "Preferences", .keys = KEYS, .array_form = json::ArrayForm{}};

}  // namespace

std::string file_text(const Preferences& preferences) {
    Value object = Value::object();
    // Each key is written even when it holds its default, unlike the optional keys in
    // shell_file_text.
    for (const Field& field : FIELDS) {
        object[std::string(field.key)] = field.write(preferences);
    }
    return json::to_pretty_text(object);
}

std::string shell_file_text(const ShellPreferences& shell) {
    // The writers in the table take a whole record, so the shell part is wrapped in one whose
    // other members stay at their defaults.
    const Preferences whole{.shell = shell};
    Value object = Value::object();
    // The first six keys are the application's record's.
    for (std::size_t i = 0; i < 6; ++i) {
        object[std::string(FIELDS[i].key)] = FIELDS[i].write(whole);
    }
    const ShellPreferences defaults{};
    if (shell.mode == Mode::Advanced) {
        object["mode"] = "advanced";
    }
    // These three switches are written only when they differ from their defaults. A shell that
    // matches them and is not in advanced mode yields just the six keys above.
    if (shell.welcomed != defaults.welcomed) {
        object["welcomed"] = shell.welcomed;
    }
    if (shell.reduce_motion != defaults.reduce_motion) {
        object["reduce_motion"] = shell.reduce_motion;
    }
    if (shell.show_guides != defaults.show_guides) {
        object["show_guides"] = shell.show_guides;
    }
    return json::to_pretty_text(object);
}

json::Result<Preferences> parse_preferences(std::string_view text) {
    // A key given twice is an error here, so neither of its values silently wins.
    const Value value =
        VANTRO_TRY(json::parse(text, json::DEFAULT_DEPTH_LIMIT, json::Duplicates::Refuse));
    const json::Fields fields = VANTRO_TRY(json::Fields::take(value, FORM));
    // Starts from the defaults, so a key absent from the text keeps its default value. The readers
    // run in table order, whatever the order in the text, and the first failure ends the parse
    // without handing out a half-filled record.
    Preferences preferences;
    for (const Field& field : FIELDS) {
        if (const Value* found = fields.find(field.key)) {
            VANTRO_TRY(field.read(*found, preferences));
        }
    }
    return preferences;
}

std::expected<Preferences, std::string> read_preferences(const std::filesystem::path& data_folder) {
    // A failed read is returned as an error and not as default preferences, so the caller can tell
    // the two apart.
    auto bytes = base::fs_util::read_limited(data_folder / PREFERENCES_FILE_NAME, SMALL_FILE_LIMIT);
    if (!bytes) {
        return std::unexpected(bytes.error().message());
    }
    // This is a view into `bytes`, not a copy, so `bytes` must stay alive until the parse is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto parsed = parse_preferences(text);
    if (!parsed) {
        return std::unexpected(std::move(parsed.error().message));
    }
    return std::move(*parsed);
}

}  // namespace settings
