/*
 * Holds the tool table and the argument records as static data, and works from the same field rows
 * in two directions. Going out, input_schema turns a record into a JSON Schema document. Coming
 * in, read_args checks a call's JSON against the record and fills an Args with one slot per field,
 * which the typed getters then look up by name. The first problem stops the reading and comes back
 * as a message in the result.
 */
#include "app/assistant/tools.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "base/quote.hpp"

namespace assistant {
namespace records {
namespace {

using enum ValueType;
constexpr Required YES = Required::Yes;
constexpr Required NO = Required::No;

// These arrays have static storage, so the spans in the RecordSpec constants below stay valid for
// the whole run. Row order matters: it is the order of the schema's properties, of the slots in
// Args, and of the elements when arguments come as an array.
constexpr std::array<FieldSpec, 2> RANGE{{
    {"start", Number, NO,
     "Start in seconds. Leave out (with end) for the selection, or the whole file without one."},
    {"end", Number, NO, "End in seconds."},
}};
// An empty description only drops "description" from the schema; the field is read like the
// others.
constexpr std::array<FieldSpec, 3> PEAKS{{
    {"start", Number, NO, ""},
    {"end", Number, NO, ""},
    {"points", Count, NO,
     "How many points of the level envelope to return, 1 to 400. Default 100."},
}};
constexpr std::array<FieldSpec, 2> SELECT{{
    {"start", Number, YES, "Start in seconds."},
    {"end", Number, YES, "End in seconds; equal to start places the cursor."},
}};
// Ranges and lists of choices are description text for the assistant. The reader checks the JSON
// type alone, so an amount of 900 or an unlisted effect id passes read_args and reaches the code
// that uses the Args.
constexpr std::array<FieldSpec, 6> EFFECT{{
    {"effect", Text, YES,
     "gain, normalize, fade_in, fade_out, eq, noise_reduction, remove_hum, remove_clicks, "
     "compressor, limiter, de_esser, reverb, echo, pitch, speed, reverse, or any id from "
     "list_effects."},
    {"amount", ShortNumber, NO,
     "gain: dB (-40 to 24); normalize: peak dB (-30 to 0); noise_reduction: dB of reduction (0 to "
     "40); pitch: semitones (-12 to 12); speed: percent (25 to 400)."},
    {"preset", Text, NO, "eq only: clear_voice, warm, bright, phone or low_cut."},
    {"start", Number, NO,
     "File: start in seconds (leave out for the selection or the whole file)."},
    {"end", Number, NO, ""},
    {"track", Id, NO,
     "Session: the track id from list_tracks the effect goes on (live, the files stay unchanged)."},
}};
constexpr std::array<FieldSpec, 1> LOUDNESS{{
    {"target", Text, YES,
     "podcast (-16 LUFS), streaming (-14), broadcast (-23), broadcast_us (-24) or audiobook "
     "(-19)."},
}};
// A left-out mode arrives as no value, not as "delete"; the default named here is applied by
// whoever reads the Args.
constexpr std::array<FieldSpec, 3> CUT{{
    {"start", Number, YES, "Start in seconds."},
    {"end", Number, YES, "End in seconds."},
    {"mode", Text, NO,
     "\"delete\" removes the range and closes the gap (default); \"trim\" keeps only the range; "
     "\"silence\" makes it silent."},
}};
constexpr std::array<FieldSpec, 3> MARKER{{
    {"name", Text, YES, ""},
    {"at", Number, NO, "Where, in seconds. Default: the playhead."},
    {"length", Number, NO, "A range marker's length in seconds. Default 0."},
}};
constexpr std::array<FieldSpec, 2> EXPORT{{
    {"format", Text, NO,
     "wav16, wav24, wav32f, flac16, flac24, aiff16, aiff24, opus96, opus160, mp3128, mp3192, "
     "mp3320 (when MP3 is installed) or aac256 (macOS)."},
    {"loudness", Text, NO,
     "A loudness target to match on the way out: podcast, streaming, broadcast, broadcast_us or "
     "audiobook."},
}};

}  // namespace

// With no fields, this record accepts null, {} and []; a member of any name is an unknown field.
const RecordSpec NO_ARGS{"NoArgs", {}};
const RecordSpec RANGE_ARGS{"RangeArgs", RANGE};
const RecordSpec PEAKS_ARGS{"PeaksArgs", PEAKS};
const RecordSpec SELECT_ARGS{"SelectArgs", SELECT};
const RecordSpec EFFECT_ARGS{"EffectArgs", EFFECT};
const RecordSpec LOUDNESS_ARGS{"LoudnessArgs", LOUDNESS};
const RecordSpec CUT_ARGS{"CutArgs", CUT};
const RecordSpec MARKER_ARGS{"MarkerArgs", MARKER};
const RecordSpec EXPORT_ARGS{"ExportArgs", EXPORT};

}  // namespace records

// The size is fixed in the type. A row too many does not compile, but a missing row would leave a
// last entry with an empty name and a null record, so change the number and the rows together.
const std::array<Tool, 13> TOOLS{{
    {"app_status", "App status",
     "The open documents and the one in view: a single file (length, sample rate, channels, "
     "selection, markers) or a multitrack session (tracks, clips, length).",
     ToolKind::Read, &records::NO_ARGS},
    {"list_tracks", "List tracks",
     "The session's tracks: id, name, kind (dialogue, music, effects, ambience, other), volume "
     "dB, pan, mute, solo, clips and live effects.",
     ToolKind::Read, &records::NO_ARGS},
    {"list_clips", "List clips",
     "Every clip of the session: id, track, name, start and length in seconds, gain dB, fades in "
     "seconds, and whether its file is missing.",
     ToolKind::Read, &records::NO_ARGS},
    {"list_markers", "List markers",
     "The markers of the file or session: name, start and length in seconds.", ToolKind::Read,
     &records::NO_ARGS},
    {"list_effects", "List effects",
     "Every effect id with its plain name, what it does, whether it can run live on a track, and "
     "its settings.",
     ToolKind::Read, &records::NO_ARGS},
    {"get_loudness", "Get loudness",
     "Integrated loudness (LUFS), loudness range, true peak, peak, RMS, DC offset and clipping of "
     "a range of the file, or of the whole session's mix.",
     ToolKind::Read, &records::RANGE_ARGS},
    {"get_peaks", "Get peaks",
     "Peak and RMS levels in dB per channel over a range of the file, and an envelope of peak "
     "levels over time.",
     ToolKind::Read, &records::PEAKS_ARGS},
    {"select_range", "Select a range",
     "Selects a stretch of the file in seconds (or places the cursor). Effects and edits then "
     "work on it.",
     ToolKind::Edit, &records::SELECT_ARGS},
    {"apply_effect", "Apply an effect",
     "Applies an effect to a range of the file (or adds it live to a session track). One undo "
     "step.",
     ToolKind::Edit, &records::EFFECT_ARGS},
    {"match_loudness", "Match loudness",
     "Brings the file or the session's mix to a loudness target with a true-peak ceiling. One "
     "undo step.",
     ToolKind::Edit, &records::LOUDNESS_ARGS},
    {"cut_range", "Cut, trim or silence a range",
     "Deletes a range of the file and closes the gap, keeps only it, or makes it silent. One "
     "undo step.",
     ToolKind::Edit, &records::CUT_ARGS},
    {"add_marker", "Add a marker",
     "Adds a named marker (or a range marker) to the file or session. One undo step.",
     ToolKind::Edit, &records::MARKER_ARGS},
    {"export_audio", "Export audio",
     "Exports the file or the session's mix in a format, with loudness matched when asked. The "
     "user chooses where to save it.",
     ToolKind::Export, &records::EXPORT_ARGS},
}};

namespace {

using base::json::Value;

// How one ValueType looks from outside: the first three members shape the schema, and `word` names
// the expected type in error messages.
struct TypeForm {
    std::string_view json_type;
    std::string_view format;  // empty: none
    bool minimum_zero;
    std::string_view word;  // in reader messages
};

// In the order of ValueType.
constexpr std::array<TypeForm, 5> TYPE_FORMS{{
    {"string", "", false, "a string"},
    {"number", "double", false, "f64"},
    {"number", "float", false, "f32"},
    {"integer", "uint64", true, "u64"},
    {"integer", "uint", true, "usize"},
}};

const TypeForm& form(ValueType type) {
    // The enum's number is the row index. A ValueType added without a row makes at() throw instead
    // of reading past the table.
    return TYPE_FORMS.at(static_cast<std::size_t>(type));
}

// Builds one property. The optional `points` gives type ["integer", "null"], format "uint",
// minimum 0, its description and default null; the required `start` of SelectArgs gives type
// "number", format "double" and its description.
Value field_schema(const FieldSpec& field) {
    const TypeForm& type = form(field.type);
    Value schema = Value::object();
    if (field.required == Required::Yes) {
        schema["type"] = type.json_type;
    } else {
        // Null is listed because field_value accepts it for an optional field and treats it as
        // left out.
        schema["type"] = Value::array({type.json_type, "null"});
    }
    if (!type.format.empty()) {
        schema["format"] = type.format;
    }
    if (type.minimum_zero) {
        schema["minimum"] = 0;
    }
    if (!field.description.empty()) {
        schema["description"] = field.description;
    }
    if (field.required == Required::No) {
        schema["default"] = nullptr;
    }
    return schema;
}

// The shortest text that reads back to the same double, with a decimal
// place kept, as assistants see floating point numbers described.
std::string float_text(double value) {
    std::array<char, 64> buffer{};
    // Without a format or precision argument, to_chars writes the shortest text that reads back
    // exactly.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    // 2.0 comes out as "2" and becomes "2.0", so it is not mistaken for an integer in a message;
    // "0.5" and "1e+30" stay as they are, and infinities and NaN get no decimal place.
    if (std::isfinite(value) && text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Describes the value that was received, for the "invalid type" messages. Scalars are shown with
// their content, arrays and objects only by kind, so a large one does not end up in the message.
std::string found(const Value& value) {
    if (value.is_null()) {
        return "null";
    }
    if (value.is_boolean()) {
        return fmt::format("boolean `{}`", value.get<bool>());
    }
    // Unsigned comes before signed, so a number above the signed 64-bit maximum is printed in full
    // and not forced through int64_t.
    if (value.is_number_unsigned()) {
        return fmt::format("integer `{}`", value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return fmt::format("integer `{}`", value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        return fmt::format("floating point `{}`", float_text(value.get<double>()));
    }
    if (value.is_string()) {
        return "string " + base::quote(value.get<std::string>());
    }
    return value.is_array() ? "sequence" : "map";
}

std::string record_word(const RecordSpec& record) {
    return fmt::format("struct {}", record.name);
}

// The wording follows the number of fields: none, one, two joined by "or", or a list. For CutArgs
// and the key `x` it reads: unknown field `x`, expected one of `start`, `end`, `mode`.
std::string unknown_field(const RecordSpec& record, std::string_view key) {
    const auto& fields = record.fields;
    if (fields.empty()) {
        return fmt::format("unknown field `{}`, there are no fields", key);
    }
    if (fields.size() == 1) {
        return fmt::format("unknown field `{}`, expected `{}`", key, fields[0].name);
    }
    if (fields.size() == 2) {
        return fmt::format("unknown field `{}`, expected `{}` or `{}`", key, fields[0].name,
                           fields[1].name);
    }
    std::string names;
    for (const FieldSpec& field : fields) {
        // The separator goes in front of each name except the first, so none trails at the end.
        names += names.empty() ? "" : ", ";
        names += fmt::format("`{}`", field.name);
    }
    return fmt::format("unknown field `{}`, expected one of {}", key, names);
}

std::unexpected<std::string> wrong_type(const Value& value, ValueType type) {
    return std::unexpected(
        fmt::format("invalid type: {}, expected {}", found(value), form(type).word));
}

// A present, non-null value converted to the field's type.
std::expected<FieldValue, std::string> convert(const Value& value, ValueType type) {
    // The alternative stored here must be the one the matching Args getter asks for: a string for
    // Text, double for Number, float for ShortNumber, uint64_t for Id and Count. A mismatch would
    // not fail; the getter would just return nothing.
    switch (type) {
        case ValueType::Text:
            if (value.is_string()) {
                return value.get<std::string>();
            }
            return wrong_type(value, type);
        case ValueType::Number:
        case ValueType::ShortNumber:
            // Integers are accepted too, so 3 is read as 3.0. Numbers in strings, such as "3", are
            // a wrong type.
            if (!value.is_number()) {
                return wrong_type(value, type);
            }
            if (type == ValueType::ShortNumber) {
                // Narrowing rounds to the nearest float, so 0.1 is no longer exactly the double
                // 0.1.
                return static_cast<float>(value.get<double>());
            }
            return value.get<double>();
        case ValueType::Id:
        case ValueType::Count:
            // Only an integer held as unsigned passes. A float is refused even when whole: 3.0
            // gives: invalid type: floating point `3.0`, expected u64.
            if (value.is_number_unsigned()) {
                return value.get<std::uint64_t>();
            }
            // A negative integer has the right type but not the right range, so it gets its own
            // wording: -1 for a Count gives: invalid value: integer `-1`, expected usize.
            if (value.is_number_integer()) {
                return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}",
                                                   value.get<std::int64_t>(), form(type).word));
            }
            return wrong_type(value, type);
    }
    // Reached only by a type outside the enum; the switch returns for each named one.
    return wrong_type(value, type);
}

// The result has two layers: an error if the value does not fit, else an optional that is empty
// for a null in an optional field.
std::expected<std::optional<FieldValue>, std::string> field_value(const FieldSpec& field,
                                                                  const Value& value) {
    // A null in a required field goes on to convert and fails there as a wrong type, for example:
    // invalid type: null, expected f64.
    if (value.is_null() && field.required == Required::No) {
        return std::nullopt;
    }
    auto converted = convert(value, field.type);
    if (!converted) {
        return std::unexpected(converted.error());
    }
    return std::move(*converted);
}

// Reads named arguments. Members are taken in the object's order and the missing-field check comes
// last, so for SelectArgs {"start": "x"} reports the wrong type of `start`, not the missing `end`.
std::expected<void, std::string> read_object(Args& args, const Value& object) {
    const RecordSpec& record = *args.record;
    // Records which fields appeared, apart from their values, since an empty slot can also mean an
    // explicit null.
    std::vector<bool> given(record.fields.size(), false);
    for (const auto& [key, value] : object.items()) {
        std::size_t index = 0;
        while (index < record.fields.size() && record.fields[index].name != key) {
            ++index;
        }
        // An unknown key is an error whatever its value, in line with "additionalProperties":
        // false in the schema.
        if (index == record.fields.size()) {
            return std::unexpected(unknown_field(record, key));
        }
        auto read = field_value(record.fields[index], value);
        if (!read) {
            return std::unexpected(read.error());
        }
        args.values[index] = std::move(*read);
        given[index] = true;
    }
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        if (record.fields[i].required == Required::Yes && !given[i]) {
            return std::unexpected(fmt::format("missing field `{}`", record.fields[i].name));
        }
    }
    return {};
}

// Reads arguments given by position. For SelectArgs, [1.5, 4] sets start to 1.5 and end to 4.0. To
// skip an optional field in the middle, the caller passes null in its place.
std::expected<void, std::string> read_array(Args& args, const Value& array) {
    const RecordSpec& record = *args.record;
    const std::size_t count = record.fields.size();
    if (array.size() > count) {
        return std::unexpected(
            fmt::format("invalid length {}, expected fewer elements in array", array.size()));
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= array.size()) {
            // Trailing optional fields may be left off; a required one may not. For SelectArgs,
            // [1.5] gives: invalid length 1, expected struct SelectArgs with 2 elements. Elements
            // before the gap are read first, so a wrong type among them is reported instead.
            if (record.fields[i].required == Required::Yes) {
                return std::unexpected(
                    fmt::format("invalid length {}, expected {} with {} element{}", array.size(),
                                record_word(record), count, count == 1 ? "" : "s"));
            }
            continue;
        }
        auto read = field_value(record.fields[i], array[i]);
        if (!read) {
            return std::unexpected(read.error());
        }
        args.values[i] = std::move(*read);
    }
    return {};
}

// The index found here is also the slot in Args::values, as both follow the record's order.
std::optional<std::size_t> field_index(const RecordSpec& record, std::string_view name) {
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        if (record.fields[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

// Returns nothing in three cases: the record has no such field, the call gave no value, or the
// field holds another type than T. A misspelt name or the wrong getter therefore looks just like
// an argument left out.
template <class T>
std::optional<T> value_of(const Args& args, std::string_view field) {
    const auto index = field_index(*args.record, field);
    if (!index || !args.values[*index]) {
        return std::nullopt;
    }
    // There is no conversion between alternatives: `amount` of EffectArgs is a ShortNumber, so
    // short_number finds it and number does not.
    if (const T* value = std::get_if<T>(&*args.values[*index])) {
        return *value;
    }
    return std::nullopt;
}

}  // namespace

Value Tool::input_schema() const {
    // The qualified name is needed: inside the member function, a plain input_schema would find
    // the member, which takes no arguments.
    return assistant::input_schema(*record);
}

// Returns null for an unknown name. The pointer goes into the static table, so the caller does not
// own it and it stays valid.
const Tool* find_tool(std::string_view name) {
    for (const Tool& tool : TOOLS) {
        if (tool.name == name) {
            return &tool;
        }
    }
    return nullptr;
}

// Builds the schema from the same rows the reader uses, so a change to a field reaches both at
// once.
Value input_schema(const RecordSpec& record) {
    Value schema = Value::object();
    schema["type"] = "object";
    schema["additionalProperties"] = false;
    for (const FieldSpec& field : record.fields) {
        // "properties" comes into being with the first field and "required" with the first
        // required one. NoArgs therefore has neither, and RangeArgs has "properties" alone.
        schema["properties"][std::string(field.name)] = field_schema(field);
        if (field.required == Required::Yes) {
            schema["required"].push_back(field.name);
        }
    }
    return schema;
}

std::optional<std::string> Args::text(std::string_view field) const {
    return value_of<std::string>(*this, field);
}
std::optional<double> Args::number(std::string_view field) const {
    return value_of<double>(*this, field);
}
std::optional<float> Args::short_number(std::string_view field) const {
    return value_of<float>(*this, field);
}
std::optional<std::uint64_t> Args::integer(std::string_view field) const {
    return value_of<std::uint64_t>(*this, field);
}

// Entry point for a call's arguments. The returned Args points to `record` and does not copy it,
// so the record must outlive it, as the static ones do.
std::expected<Args, ToolError> read_args(const RecordSpec& record, const Value& value) {
    // The value is written out again to measure it, so spacing in the text it was parsed from does
    // not count. Exactly MAX_ARGUMENT_BYTES still passes.
    if (base::json::to_text(value).size() > MAX_ARGUMENT_BYTES) {
        return std::unexpected(
            ToolError{ToolErrorCode::TooLarge,
                      fmt::format("The arguments are larger than {} bytes.", MAX_ARGUMENT_BYTES)});
    }
    // There is an empty slot for each field from the start, so the readers can assign by index and
    // skipped fields stay without a value.
    Args args{&record, std::vector<std::optional<FieldValue>>(record.fields.size())};
    std::expected<void, std::string> read;
    // Null counts as an empty object. That suits records with optional fields only; for SelectArgs
    // it ends in: missing field `start`.
    if (value.is_null()) {
        read = read_object(args, Value::object());
    } else if (value.is_object()) {
        read = read_object(args, value);
    } else if (value.is_array()) {
        read = read_array(args, value);
    } else {
        read = std::unexpected(
            fmt::format("invalid type: {}, expected {}", found(value), record_word(record)));
    }
    if (!read) {
        return std::unexpected(ToolError{ToolErrorCode::InvalidArguments,
                                         fmt::format("Invalid arguments: {}", read.error())});
    }
    return args;
}

}  // namespace assistant
