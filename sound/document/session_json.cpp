/*
 * Turns a session and its records into JSON values and back, driven by one constexpr table of keys
 * per record type. read_record takes a value, a table and a starting record and lets each key's
 * reader fill its member; write_record walks the same table in order. Nested records go through
 * small read and write functions that enter these two templates again with their own table, so a
 * session unfolds into tracks, clips, fades and so on. The first error ends the read and is
 * returned in the Result. Reading looks at one value at a time and does not compare records with
 * each other, such as a clip's media id with the media list.
 */
#include "sound/document/session_json.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "base/expected.hpp"
#include "base/utf8.hpp"

namespace session {

namespace {

namespace json = base::json;
using json::Result;
using json::Value;

// --- keys ------------------------------------------------------------------

template <class M>
struct MemberOf;
// Splits a pointer to member into its record and its value type: &Clip::gain_db gives Clip and
// float. This lets into and from take just the member pointer and work out their signatures from
// it.
template <class R, class T>
struct MemberOf<T R::*> {
    using Record = R;
    using Type = T;
};

// Required is tested after the values have been read. An absent optional key is no error: the
// member keeps what the starting record held.
enum class Presence { Required, Optional };

// One key of a record: whether an object must hold it, how its value is read
// into the record and how it is written from the record (none leaves the key
// out). Readers and writers take the names, and writers the order, from here.
template <class R>
struct Key {
    std::string_view name;
    Presence presence;
    // Plain function pointers keep a key a compile-time constant. Whatever varies, the member and
    // its value reader, is therefore a template argument of into and from and not a captured
    // value.
    Result<void> (*read)(R& record, const Value& value);
    // Takes the whole record and not one member, so that a writer may decide from the record
    // whether its key appears at all, as write_crossfade does.
    std::optional<Value> (*write)(const R& record);
};

constexpr Presence REQUIRED = Presence::Required;
constexpr Presence OPTIONAL = Presence::Optional;

template <auto member, auto reader>
Result<void> into(typename MemberOf<decltype(member)>::Record& record, const Value& value) {
    // On a failed read the error leaves the function here, before the assignment, so the member is
    // not touched.
    record.*member = VANTRO_TRY(reader(value));
    return {};
}

// Writes the member with `writer`, or as the JSON value of its type.
template <auto member, auto writer = nullptr>
std::optional<Value> from(const typename MemberOf<decltype(member)>::Record& record) {
    // The default writer is nullptr, and its type picks the branch at compile time. Integers,
    // booleans and strings take the direct way; a member whose type has its own JSON form needs a
    // writer named in the table.
    if constexpr (std::is_null_pointer_v<decltype(writer)>) {
        return Value(record.*member);
    } else {
        return writer(record.*member);
    }
}

// Derives the list of names from the table, so a key added there is at once known to the record's
// form and to record_keys. The order of the table is kept, and it is also the order of values in
// the array form.
template <class R, std::size_t N>
constexpr std::array<std::string_view, N> names_of(const std::array<Key<R>, N>& keys) {
    std::array<std::string_view, N> names;
    std::ranges::transform(keys, names.begin(), &Key<R>::name);
    return names;
}

template <class R, std::size_t N>
Result<void> read_key(R& record, const std::array<Key<R>, N>& keys, std::string_view name,
                      const Value& value) {
    auto key = std::ranges::find(keys, name, &Key<R>::name);
    // A name not in the table counts as read, not as an error. For records with an extra member
    // read_record picks it up afterwards through unknown_members.
    return key == keys.end() ? Result<void>{} : key->read(record, value);
}

// Reads the values where they stand (object members in their order, array
// values in key order), then looks for absent required keys, so that a bad
// value is reported before a missing key. Records that keep unknown members
// get them in `extra`.
template <class R, std::size_t N>
Result<R> read_record(const Value& value, const json::RecordForm& form,
                      const std::array<Key<R>, N>& keys, R record) {
    // From here on find answers by key name for both shapes of value, so the check for required
    // keys below is the same for objects and arrays.
    const json::Fields fields = VANTRO_TRY(json::Fields::take(value, form));
    if (value.is_object()) {
        for (const auto& [name, member] : value.get_ref<const Value::object_t&>()) {
            VANTRO_TRY(read_key(record, keys, name, member));
        }
    } else {
        // An array value has no names, so each key asks for the value at its own place; a key
        // without one is skipped. For an AutoPoint, [480, 0.5] sets at to 480 and value to 0.5,
        // and curve stays Linear.
        for (const Key<R>& key : keys) {
            if (const Value* member = fields.find(key.name)) {
                VANTRO_TRY(key.read(record, *member));
            }
        }
    }
    for (const Key<R>& key : keys) {
        if (key.presence == Presence::Required && fields.find(key.name) == nullptr) {
            return std::unexpected(json::missing_key(key.name));
        }
    }
    // Clip, Track, Bus and Session have this member; for the other records the branch is dropped
    // at compile time. A record type opts in by declaring extra, with no entry in its key table.
    if constexpr (requires { record.extra; }) {
        record.extra = fields.unknown_members();
    }
    return record;
}

// Every key in table order; kept members go after the record's own keys.
template <class R, std::size_t N>
Value write_record(const R& record, const std::array<Key<R>, N>& keys) {
    Value object = Value::object();
    for (const Key<R>& key : keys) {
        // No value means no key. An empty optional member is a different case: optional_out
        // returns a Value for it, so a key such as loop_span is written even when no span is set.
        if (std::optional<Value> value = key.write(record)) {
            json::append_member(object, key.name, std::move(*value));
        }
    }
    if constexpr (requires { record.extra; }) {
        // Comes after the loop so that the record's own keys lead. Because extra holds just names
        // the table lacks, a member carried over from reading does not repeat a key written above.
        json::append_members(object, record.extra);
    }
    return object;
}

// --- value readers and writers ---------------------------------------------

template <class F>
struct WriterOf;
// Finds the record type from a writer's parameter: &write_send takes a const Send&, which gives
// Send. The list, shared-list and optional writers can then name their argument type with the
// writer as their single template argument.
template <class A>
struct WriterOf<Value (*)(A)> {
    using Type = std::remove_cvref_t<A>;
};
template <auto writer>
using WrittenType = typename WriterOf<decltype(writer)>::Type;

// Taking the reader as a template argument leaves a function of one Value, the shape that into
// expects. The wrappers for shared lists, optionals and enums below follow the same pattern, which
// lets them be nested inside a table entry.
template <auto reader>
auto list_of(const Value& value) {
    return json::read_list(value, reader);
}

template <auto writer>
Value list_out(const std::vector<WrittenType<writer>>& list) {
    return json::write_list(list, writer);
}

template <auto reader>
auto shared_list_of(const Value& value) -> Result<SharedList<json::ReadType<decltype(reader)>>> {
    // The whole list is read as plain records first and wrapped afterwards, so a bad item ends the
    // read before a shared list exists.
    return into_shared(VANTRO_TRY(json::read_list(value, reader)));
}

template <auto writer>
Value shared_list_out(const SharedList<WrittenType<writer>>& list) {
    // The list holds shared handles, not records, so the array is built here by dereferencing each
    // one; list_out covers the plain vectors.
    Value array = Value::array();
    for (const auto& item : *list) {
        array.push_back(writer(*item));
    }
    return array;
}

template <auto reader>
auto optional_of(const Value& value) {
    return json::read_optional(value, reader);
}

template <auto writer>
Value optional_out(const std::optional<WrittenType<writer>>& item) {
    return json::write_optional(item, writer);
}

// The names are a reference template argument, so the table must have static storage. Each pairing
// of an enum with its table becomes a function of its own that a key can point to.
template <class E, const auto& names>
Result<E> enum_of(const Value& value) {
    return json::read_enum<E>(value, names);
}

template <class E, const auto& names>
Value name_of(E variant) {
    return json::write_enum(variant, std::span<const std::string_view>(names));
}

// A path is text without NUL characters: no file name holds one, so a path
// with one names some other file than it seems to.
Result<std::string> read_path_text(const Value& value) {
    std::string text = VANTRO_TRY(json::read_string(value));
    // A std::string can hold a NUL, while system calls stop at it: a.wav, NUL, b.wav would open
    // a.wav.
    if (text.find('\0') != std::string::npos) {
        return std::unexpected(json::bad_value(value, "a path without NUL characters"));
    }
    return text;
}

Result<std::filesystem::path> read_path(const Value& value) {
    return std::filesystem::path(VANTRO_TRY(read_path_text(value)));
}

Result<std::filesystem::path> read_relative_path(const Value& value) {
    std::string text = VANTRO_TRY(read_path_text(value));
    // Makes a relative path stored with backslashes usable where the slash separates folders:
    // audio\take.wav becomes audio/take.wav. read_path does not do this, so an absolute path keeps
    // its text as stored.
    std::ranges::replace(text, '\\', '/');
    return std::filesystem::path(std::move(text));
}

Value write_path(const std::filesystem::path& path) {
    // Paths are refused where they enter a session unless they are UTF-8;
    // one made otherwise is still written, never lost as a whole.
    return Value(base::utf8::replace_invalid(path.native()));
}

// An automation key is a parameter number in canonical decimal: digits
// without sign or leading zeros, as the writer spells it, so that no two
// keys of one object can name the same lane.
Result<std::uint64_t> read_parameter_index(const std::string& text) {
    const bool digits =
        !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    // Accepts "0" and "12" and refuses "", "-1", "+1" and "03". Without the rule on leading zeros,
    // "3" and "03" would both mean lane 3.
    const bool canonical = digits && (text == "0" || text.front() != '0');
    std::uint64_t index = 0;
    const char* end = text.data() + text.size();
    // A text that is not canonical gets a made-up failure in place of a parse, so that it shares
    // the one error exit below with a number too large for 64 bits, such as 18446744073709551616,
    // which from_chars reports as out of range.
    const auto read = canonical ? std::from_chars(text.data(), end, index)
                                : std::from_chars_result{text.data(), std::errc::invalid_argument};
    if (read.ec != std::errc{} || read.ptr != end) {
        return std::unexpected(
            json::bad_value(Value(text), "a parameter number in decimal, as in \"3\""));
    }
    return index;
}

// Lanes have numbers for keys and so cannot use a key table; the object is walked by hand. The
// number's form is checked here, but not whether the insert's effect has such a parameter, since
// this reader sees just the automation value.
Result<std::map<std::uint64_t, Automation>> read_insert_lanes(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::wrong_type(value, "an object"));
    }
    std::map<std::uint64_t, Automation> lanes;
    for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
        const std::uint64_t index = VANTRO_TRY(read_parameter_index(key));
        lanes.emplace(index, VANTRO_TRY(read_automation(member)));
    }
    return lanes;
}

Value write_insert_lanes(const std::map<std::uint64_t, Automation>& lanes) {
    Value object = Value::object();
    // The map runs in numeric order, so lane 2 is written before lane 10, which an ordering by
    // text would reverse. to_string gives the canonical spelling that read_parameter_index
    // demands.
    for (const auto& [index, lane] : lanes) {
        json::append_member(object, std::to_string(index), write_automation(lane));
    }
    return object;
}

// Gives the member function to_json the free-function shape that from needs for its writer;
// reading needs no such step, as Effect::from_json can be named in the table directly.
Value write_effect(const Effect& effect) {
    return effect.to_json();
}

// The positions matter: read_output takes index 0 for the master and the other for a bus, and
// write_output picks its names by the same indices.
constexpr std::array<std::string_view, 2> OUTPUT_NAMES = {"Master", "Bus"};

// The tables below name these functions as template arguments, while their bodies need the
// finished tables. Declaring them first breaks that circle.
Result<Clip> read_clip(const Value& value);
Result<Track> read_track(const Value& value);
Result<Bus> read_bus(const Value& value);
Value write_clip(const Clip& clip);
Value write_track(const Track& track);
Value write_bus(const Bus& bus);

// The crossfade shape is written only when it is not the default.
std::optional<Value> write_crossfade(const Track& track) {
    // This shape must stay equal to the default of Track::crossfade: a reader that finds no key
    // leaves that default in place, so changing one of the two alone would turn a stored session's
    // curve into another.
    if (track.crossfade == FadeShape::EqualPower) {
        return std::nullopt;
    }
    return name_of<FadeShape, FADE_SHAPE_NAMES>(track.crossfade);
}

// --- record tables ---------------------------------------------------------

constexpr std::array AUTO_POINT_KEYS{
    Key<AutoPoint>{"at", REQUIRED, into<&AutoPoint::at, &json::read_u64>, &from<&AutoPoint::at>},
    Key<AutoPoint>{"value", REQUIRED, into<&AutoPoint::value, &json::read_f32>,
                   &from<&AutoPoint::value, &json::write_f32>},
    Key<AutoPoint>{"curve", OPTIONAL, into<&AutoPoint::curve, &enum_of<Curve, CURVE_NAMES>>,
                   &from<&AutoPoint::curve, &name_of<Curve, CURVE_NAMES>>},
};
constexpr auto AUTO_POINT_NAMES = names_of(AUTO_POINT_KEYS);
// The array form goes by position, so the order of the table is part of the stored format: a key
// put between "at" and "value" would change the meaning of existing arrays. The count of 2 covers
// the two required keys at the front.
constexpr json::RecordForm AUTO_POINT_FORM{.name = "AutoPoint",
                                           .keys = AUTO_POINT_NAMES,
                                           .array_form = json::ArrayForm{.required_values = 2}};

// Points are read in the order they are stored, each through read_auto_point, and written back in
// the order of the vector.
constexpr std::array AUTOMATION_KEYS{
    Key<Automation>{"points", REQUIRED, into<&Automation::points, &list_of<&read_auto_point>>,
                    &from<&Automation::points, &list_out<&write_auto_point>>},
};
constexpr auto AUTOMATION_NAMES = names_of(AUTOMATION_KEYS);
constexpr json::RecordForm AUTOMATION_FORM{.name = "Automation",
                                           .keys = AUTOMATION_NAMES,
                                           .array_form = json::ArrayForm{.required_values = 1}};

// Every key is optional, so an empty object reads as a default strip: 0 dB, centred, constant
// power, neither muted nor solo, with two empty lanes. The array form therefore requires 0 values.
constexpr std::array STRIP_KEYS{
    Key<Strip>{"volume_db", OPTIONAL, into<&Strip::volume_db, &json::read_f32>,
               &from<&Strip::volume_db, &json::write_f32>},
    Key<Strip>{"pan", OPTIONAL, into<&Strip::pan, &json::read_f32>,
               &from<&Strip::pan, &json::write_f32>},
    Key<Strip>{"pan_law", OPTIONAL, into<&Strip::pan_law, &enum_of<PanLaw, PAN_LAW_NAMES>>,
               &from<&Strip::pan_law, &name_of<PanLaw, PAN_LAW_NAMES>>},
    Key<Strip>{"mute", OPTIONAL, into<&Strip::mute, &json::read_bool>, &from<&Strip::mute>},
    Key<Strip>{"solo", OPTIONAL, into<&Strip::solo, &json::read_bool>, &from<&Strip::solo>},
    Key<Strip>{"volume_automation", OPTIONAL, into<&Strip::volume_automation, &read_automation>,
               &from<&Strip::volume_automation, &write_automation>},
    Key<Strip>{"pan_automation", OPTIONAL, into<&Strip::pan_automation, &read_automation>,
               &from<&Strip::pan_automation, &write_automation>},
};
constexpr auto STRIP_NAMES = names_of(STRIP_KEYS);
constexpr json::RecordForm STRIP_FORM{
    .name = "Strip", .keys = STRIP_NAMES, .array_form = json::ArrayForm{.required_values = 0}};

// In array form [3, -6.0] is a send to bus 3 at -6 dB; pre_fader stays false and the lane stays
// empty.
constexpr std::array SEND_KEYS{
    Key<Send>{"bus", REQUIRED, into<&Send::bus, &json::read_u64>, &from<&Send::bus>},
    Key<Send>{"level_db", REQUIRED, into<&Send::level_db, &json::read_f32>,
              &from<&Send::level_db, &json::write_f32>},
    Key<Send>{"pre_fader", OPTIONAL, into<&Send::pre_fader, &json::read_bool>,
              &from<&Send::pre_fader>},
    Key<Send>{"automation", OPTIONAL, into<&Send::automation, &read_automation>,
              &from<&Send::automation, &write_automation>},
};
constexpr auto SEND_NAMES = names_of(SEND_KEYS);
constexpr json::RecordForm SEND_FORM{
    .name = "Send", .keys = SEND_NAMES, .array_form = json::ArrayForm{.required_values = 2}};

// Just the effect is required. An insert stored without "enabled" comes back switched on, from the
// default in Insert.
constexpr std::array INSERT_KEYS{
    Key<Insert>{"effect", REQUIRED, into<&Insert::effect, &Effect::from_json>,
                &from<&Insert::effect, &write_effect>},
    Key<Insert>{"enabled", OPTIONAL, into<&Insert::enabled, &json::read_bool>,
                &from<&Insert::enabled>},
    Key<Insert>{"automation", OPTIONAL, into<&Insert::automation, &read_insert_lanes>,
                &from<&Insert::automation, &write_insert_lanes>},
};
constexpr auto INSERT_NAMES = names_of(INSERT_KEYS);
constexpr json::RecordForm INSERT_FORM{
    .name = "Insert", .keys = INSERT_NAMES, .array_form = json::ArrayForm{.required_values = 1}};

// A fade stored without a shape reads as EqualPower, the default in Fade. Its writer puts the
// shape out even when it is that default, unlike the crossfade of a track.
constexpr std::array FADE_KEYS{
    Key<Fade>{"length", REQUIRED, into<&Fade::length, &json::read_u64>, &from<&Fade::length>},
    Key<Fade>{"shape", OPTIONAL, into<&Fade::shape, &enum_of<FadeShape, FADE_SHAPE_NAMES>>,
              &from<&Fade::shape, &name_of<FadeShape, FADE_SHAPE_NAMES>>},
};
constexpr auto FADE_NAMES = names_of(FADE_KEYS);
constexpr json::RecordForm FADE_FORM{
    .name = "Fade", .keys = FADE_NAMES, .array_form = json::ArrayForm{.required_values = 1}};

// Both ends are required, so half a span is an error; having no span at all is expressed by the
// optional members of Session that hold one.
constexpr std::array SPAN_KEYS{
    Key<Span>{"start", REQUIRED, into<&Span::start, &json::read_u64>, &from<&Span::start>},
    Key<Span>{"end", REQUIRED, into<&Span::end, &json::read_u64>, &from<&Span::end>},
};
constexpr auto SPAN_NAMES = names_of(SPAN_KEYS);
constexpr json::RecordForm SPAN_FORM{
    .name = "Span", .keys = SPAN_NAMES, .array_form = json::ArrayForm{.required_values = 2}};

// A marker without a length reads as 0 frames long, and one without a note gets an empty text. The
// array order is name, start, length, note.
constexpr std::array MARKER_KEYS{
    Key<Marker>{"name", REQUIRED, into<&Marker::name, &json::read_string>, &from<&Marker::name>},
    Key<Marker>{"start", REQUIRED, into<&Marker::start, &json::read_u64>, &from<&Marker::start>},
    Key<Marker>{"length", OPTIONAL, into<&Marker::length, &json::read_u64>, &from<&Marker::length>},
    Key<Marker>{"note", OPTIONAL, into<&Marker::note, &json::read_string>, &from<&Marker::note>},
};
constexpr auto MARKER_NAMES = names_of(MARKER_KEYS);
constexpr json::RecordForm MARKER_FORM{
    .name = "Marker", .keys = MARKER_NAMES, .array_form = json::ArrayForm{.required_values = 2}};

// An entry without rate or frames reads them as 0, which the edit functions understand:
// speed_factor then uses a ratio of 1 and media_frames returns none.
constexpr std::array MEDIA_REF_KEYS{
    Key<MediaRef>{"id", REQUIRED, into<&MediaRef::id, &json::read_u64>, &from<&MediaRef::id>},
    Key<MediaRef>{"path", REQUIRED, into<&MediaRef::path, &read_path>,
                  &from<&MediaRef::path, &write_path>},
    Key<MediaRef>{"relative", OPTIONAL,
                  into<&MediaRef::relative, &optional_of<&read_relative_path>>,
                  &from<&MediaRef::relative, &optional_out<&write_path>>},
    Key<MediaRef>{"fingerprint", REQUIRED, into<&MediaRef::fingerprint, &base::read_fingerprint>,
                  &from<&MediaRef::fingerprint, &base::write_fingerprint>},
    Key<MediaRef>{"sample_rate", OPTIONAL, into<&MediaRef::sample_rate, &json::read_u32>,
                  &from<&MediaRef::sample_rate>},
    Key<MediaRef>{"channels", OPTIONAL, into<&MediaRef::channels, &json::read_count>,
                  &from<&MediaRef::channels>},
    Key<MediaRef>{"frames", OPTIONAL, into<&MediaRef::frames, &json::read_u64>,
                  &from<&MediaRef::frames>},
};
constexpr auto MEDIA_REF_NAMES = names_of(MEDIA_REF_KEYS);
// Four values although three keys are required: "fingerprint" stands fourth, behind the optional
// "relative", and an array cannot leave out a place in the middle.
constexpr json::RecordForm MEDIA_REF_FORM{.name = "MediaRef",
                                          .keys = MEDIA_REF_NAMES,
                                          .array_form = json::ArrayForm{.required_values = 4}};

// The members are doubles and use the f64 reader and writer; float members elsewhere use the f32
// pair. A new key should follow the width of its member.
constexpr std::array LOUDNESS_TARGET_KEYS{
    Key<LoudnessTarget>{"lufs", REQUIRED, into<&LoudnessTarget::lufs, &json::read_f64>,
                        &from<&LoudnessTarget::lufs, &json::write_f64>},
    Key<LoudnessTarget>{"true_peak_db", REQUIRED,
                        into<&LoudnessTarget::true_peak_db, &json::read_f64>,
                        &from<&LoudnessTarget::true_peak_db, &json::write_f64>},
};
constexpr auto LOUDNESS_TARGET_NAMES = names_of(LOUDNESS_TARGET_KEYS);
constexpr json::RecordForm LOUDNESS_TARGET_FORM{
    .name = "LoudnessTarget",
    .keys = LOUDNESS_TARGET_NAMES,
    .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array DUCKING_KEYS{
    Key<Ducking>{"amount_db", REQUIRED, into<&Ducking::amount_db, &json::read_f32>,
                 &from<&Ducking::amount_db, &json::write_f32>},
};
constexpr auto DUCKING_NAMES = names_of(DUCKING_KEYS);
constexpr json::RecordForm DUCKING_FORM{
    .name = "Ducking", .keys = DUCKING_NAMES, .array_form = json::ArrayForm{.required_values = 1}};

// The order here sets how a clip is written and is independent of the order of fields in Clip,
// which is arranged for memory. Either can be changed without the other. The member extra has no
// entry, as read_record and write_record handle it themselves.
constexpr std::array CLIP_KEYS{
    Key<Clip>{"id", REQUIRED, into<&Clip::id, &json::read_u64>, &from<&Clip::id>},
    Key<Clip>{"name", REQUIRED, into<&Clip::name, &json::read_string>, &from<&Clip::name>},
    Key<Clip>{"media", REQUIRED, into<&Clip::media, &json::read_u64>, &from<&Clip::media>},
    Key<Clip>{"start", REQUIRED, into<&Clip::start, &json::read_u64>, &from<&Clip::start>},
    Key<Clip>{"offset", REQUIRED, into<&Clip::offset, &json::read_u64>, &from<&Clip::offset>},
    Key<Clip>{"length", REQUIRED, into<&Clip::length, &json::read_u64>, &from<&Clip::length>},
    Key<Clip>{"gain_db", OPTIONAL, into<&Clip::gain_db, &json::read_f32>,
              &from<&Clip::gain_db, &json::write_f32>},
    Key<Clip>{"fade_in", OPTIONAL, into<&Clip::fade_in, &read_fade>,
              &from<&Clip::fade_in, &write_fade>},
    Key<Clip>{"fade_out", OPTIONAL, into<&Clip::fade_out, &read_fade>,
              &from<&Clip::fade_out, &write_fade>},
    Key<Clip>{"stretch", OPTIONAL, into<&Clip::stretch, &json::read_f64>,
              &from<&Clip::stretch, &json::write_f64>},
    Key<Clip>{"pitch_semitones", OPTIONAL, into<&Clip::pitch_semitones, &json::read_f32>,
              &from<&Clip::pitch_semitones, &json::write_f32>},
    Key<Clip>{"muted", OPTIONAL, into<&Clip::muted, &json::read_bool>, &from<&Clip::muted>},
};
constexpr auto CLIP_NAMES = names_of(CLIP_KEYS);
// No array form: clips, tracks, buses and sessions keep unknown members by name, and an array has
// no names to keep.
constexpr json::RecordForm CLIP_FORM{
    .name = "Clip", .keys = CLIP_NAMES, .array_form = std::nullopt};

// "crossfade" is the one key whose writer takes the whole track and may leave the key out; the
// others go through from. "channels" is required even though Track has a default of 1, so a stored
// track without it is refused.
constexpr std::array TRACK_KEYS{
    Key<Track>{"id", REQUIRED, into<&Track::id, &json::read_u64>, &from<&Track::id>},
    Key<Track>{"name", REQUIRED, into<&Track::name, &json::read_string>, &from<&Track::name>},
    Key<Track>{"kind", OPTIONAL, into<&Track::kind, &enum_of<TrackKind, TRACK_KIND_NAMES>>,
               &from<&Track::kind, &name_of<TrackKind, TRACK_KIND_NAMES>>},
    Key<Track>{"channels", REQUIRED, into<&Track::channels, &json::read_count>,
               &from<&Track::channels>},
    Key<Track>{"clips", OPTIONAL, into<&Track::clips, &shared_list_of<&read_clip>>,
               &from<&Track::clips, &shared_list_out<&write_clip>>},
    Key<Track>{"strip", OPTIONAL, into<&Track::strip, &read_strip>,
               &from<&Track::strip, &write_strip>},
    Key<Track>{"output", OPTIONAL, into<&Track::output, &read_output>,
               &from<&Track::output, &write_output>},
    Key<Track>{"sends", OPTIONAL, into<&Track::sends, &list_of<&read_send>>,
               &from<&Track::sends, &list_out<&write_send>>},
    Key<Track>{"inserts", OPTIONAL, into<&Track::inserts, &list_of<&read_insert>>,
               &from<&Track::inserts, &list_out<&write_insert>>},
    Key<Track>{"ducking", OPTIONAL, into<&Track::ducking, &optional_of<&read_ducking>>,
               &from<&Track::ducking, &optional_out<&write_ducking>>},
    Key<Track>{"armed", OPTIONAL, into<&Track::armed, &json::read_bool>, &from<&Track::armed>},
    Key<Track>{"crossfade", OPTIONAL,
               into<&Track::crossfade, &enum_of<FadeShape, FADE_SHAPE_NAMES>>, &write_crossfade},
};
constexpr auto TRACK_NAMES = names_of(TRACK_KEYS);
constexpr json::RecordForm TRACK_FORM{
    .name = "Track", .keys = TRACK_NAMES, .array_form = std::nullopt};

// Strip, output, sends and inserts use the same readers and writers as in a track, so a change to
// one of those functions alters both records.
constexpr std::array BUS_KEYS{
    Key<Bus>{"id", REQUIRED, into<&Bus::id, &json::read_u64>, &from<&Bus::id>},
    Key<Bus>{"name", REQUIRED, into<&Bus::name, &json::read_string>, &from<&Bus::name>},
    Key<Bus>{"strip", OPTIONAL, into<&Bus::strip, &read_strip>, &from<&Bus::strip, &write_strip>},
    Key<Bus>{"output", OPTIONAL, into<&Bus::output, &read_output>,
             &from<&Bus::output, &write_output>},
    Key<Bus>{"sends", OPTIONAL, into<&Bus::sends, &list_of<&read_send>>,
             &from<&Bus::sends, &list_out<&write_send>>},
    Key<Bus>{"inserts", OPTIONAL, into<&Bus::inserts, &list_of<&read_insert>>,
             &from<&Bus::inserts, &list_out<&write_insert>>},
};
constexpr auto BUS_NAMES = names_of(BUS_KEYS);
constexpr json::RecordForm BUS_FORM{.name = "Bus", .keys = BUS_NAMES, .array_form = std::nullopt};

// A sample rate alone makes a readable session; the lists then stay empty and the spans and the
// loudness target unset. Tracks, buses, media and markers are read into shared lists, while
// master_inserts is a plain vector and uses list_of.
constexpr std::array SESSION_KEYS{
    Key<Session>{"sample_rate", REQUIRED, into<&Session::sample_rate, &json::read_u32>,
                 &from<&Session::sample_rate>},
    Key<Session>{"tracks", OPTIONAL, into<&Session::tracks, &shared_list_of<&read_track>>,
                 &from<&Session::tracks, &shared_list_out<&write_track>>},
    Key<Session>{"buses", OPTIONAL, into<&Session::buses, &shared_list_of<&read_bus>>,
                 &from<&Session::buses, &shared_list_out<&write_bus>>},
    Key<Session>{"master", OPTIONAL, into<&Session::master, &read_strip>,
                 &from<&Session::master, &write_strip>},
    Key<Session>{"master_inserts", OPTIONAL, into<&Session::master_inserts, &list_of<&read_insert>>,
                 &from<&Session::master_inserts, &list_out<&write_insert>>},
    Key<Session>{"media", OPTIONAL, into<&Session::media, &shared_list_of<&read_media_ref>>,
                 &from<&Session::media, &shared_list_out<&write_media_ref>>},
    Key<Session>{"markers", OPTIONAL, into<&Session::markers, &shared_list_of<&read_marker>>,
                 &from<&Session::markers, &shared_list_out<&write_marker>>},
    Key<Session>{"loop_span", OPTIONAL, into<&Session::loop_span, &optional_of<&read_span>>,
                 &from<&Session::loop_span, &optional_out<&write_span>>},
    Key<Session>{"punch", OPTIONAL, into<&Session::punch, &optional_of<&read_span>>,
                 &from<&Session::punch, &optional_out<&write_span>>},
    Key<Session>{"loudness_target", OPTIONAL,
                 into<&Session::loudness_target, &optional_of<&read_loudness_target>>,
                 &from<&Session::loudness_target, &optional_out<&write_loudness_target>>},
    Key<Session>{"next_id", OPTIONAL, into<&Session::next_id, &json::read_u64>,
                 &from<&Session::next_id>},
};
constexpr auto SESSION_NAMES = names_of(SESSION_KEYS);
constexpr json::RecordForm SESSION_FORM{
    .name = "Session", .keys = SESSION_NAMES, .array_form = std::nullopt};

// The empty Clip passed in supplies the value of each absent optional key, such as a stretch of
// 1.0 and a gain of 0 dB. The other record readers work in the same way, so a changed default in a
// struct also changes how older stored data reads.
Result<Clip> read_clip(const Value& value) {
    return read_record(value, CLIP_FORM, CLIP_KEYS, Clip{});
}

Result<Track> read_track(const Value& value) {
    return read_record(value, TRACK_FORM, TRACK_KEYS, Track{});
}

Result<Bus> read_bus(const Value& value) {
    return read_record(value, BUS_FORM, BUS_KEYS, Bus{});
}

Value write_clip(const Clip& clip) {
    return write_record(clip, CLIP_KEYS);
}

Value write_track(const Track& track) {
    return write_record(track, TRACK_KEYS);
}

Value write_bus(const Bus& bus) {
    return write_record(bus, BUS_KEYS);
}

}  // namespace

// Gives other code the key names of each record from the arrays the readers themselves use, so the
// two cannot drift apart. The static is built once, on the first call, and the reference stays
// valid until the program ends.
const RecordKeys& record_keys() {
    static const RecordKeys KEYS{
        .session = SESSION_NAMES,
        .track = TRACK_NAMES,
        .clip = CLIP_NAMES,
        .bus = BUS_NAMES,
        .strip = STRIP_NAMES,
        .automation = AUTOMATION_NAMES,
        .auto_point = AUTO_POINT_NAMES,
        .send = SEND_NAMES,
        .insert = INSERT_NAMES,
        .fade = FADE_NAMES,
        .span = SPAN_NAMES,
        .marker = MARKER_NAMES,
        .media_ref = MEDIA_REF_NAMES,
        .loudness_target = LOUDNESS_TARGET_NAMES,
        .ducking = DUCKING_NAMES,
    };
    return KEYS;
}

Result<Strip> read_strip(const Value& value) {
    return read_record(value, STRIP_FORM, STRIP_KEYS, Strip{});
}

Value write_strip(const Strip& strip) {
    return write_record(strip, STRIP_KEYS);
}

// Reads the two forms that write_output makes: the text "Master", or an object such as {"Bus": 3}.
// The name is looked up first, and it decides what payload is allowed.
Result<Output> read_output(const Value& value) {
    const json::Variant variant = VANTRO_TRY(json::read_variant(value));
    if (VANTRO_TRY(json::find_name(variant.name, OUTPUT_NAMES)) == 0) {
        // The master takes no data, so {"Master": 1} is refused and not quietly read as the
        // master.
        if (!variant.payload->is_null()) {
            return std::unexpected(json::wrong_type(*variant.payload, "unit variant"));
        }
        return Output::master();
    }
    // A bus needs its id: the bare name "Bus" gets this message and does not fall through to the
    // number reader. Whether a bus with that id exists is not looked at here.
    if (variant.payload->is_null()) {
        return std::unexpected(json::wrong_type(*variant.payload, "a bus id"));
    }
    return Output::to_bus(VANTRO_TRY(json::read_u64(*variant.payload)));
}

Value write_output(const Output& output) {
    if (output.is_master()) {
        return Value(OUTPUT_NAMES[0]);
    }
    Value object = Value::object();
    // The optional holds a value here, as the master case has returned above. A single member with
    // the variant's name and the id as its payload is what read_output takes apart again.
    object[std::string(OUTPUT_NAMES[1])] = *output.bus;
    return object;
}

Result<Send> read_send(const Value& value) {
    return read_record(value, SEND_FORM, SEND_KEYS, Send{});
}

Value write_send(const Send& send) {
    return write_record(send, SEND_KEYS);
}

Result<Insert> read_insert(const Value& value) {
    return read_record(value, INSERT_FORM, INSERT_KEYS, Insert{});
}

Value write_insert(const Insert& insert) {
    return write_record(insert, INSERT_KEYS);
}

Result<Automation> read_automation(const Value& value) {
    return read_record(value, AUTOMATION_FORM, AUTOMATION_KEYS, Automation{});
}

Value write_automation(const Automation& lane) {
    return write_record(lane, AUTOMATION_KEYS);
}

Result<AutoPoint> read_auto_point(const Value& value) {
    return read_record(value, AUTO_POINT_FORM, AUTO_POINT_KEYS, AutoPoint{});
}

Value write_auto_point(const AutoPoint& point) {
    return write_record(point, AUTO_POINT_KEYS);
}

Result<Fade> read_fade(const Value& value) {
    return read_record(value, FADE_FORM, FADE_KEYS, Fade{});
}

Value write_fade(const Fade& fade) {
    return write_record(fade, FADE_KEYS);
}

Result<Span> read_span(const Value& value) {
    return read_record(value, SPAN_FORM, SPAN_KEYS, Span{});
}

Value write_span(const Span& span) {
    return write_record(span, SPAN_KEYS);
}

Result<Marker> read_marker(const Value& value) {
    return read_record(value, MARKER_FORM, MARKER_KEYS, Marker{});
}

Value write_marker(const Marker& marker) {
    return write_record(marker, MARKER_KEYS);
}

Result<MediaRef> read_media_ref(const Value& value) {
    return read_record(value, MEDIA_REF_FORM, MEDIA_REF_KEYS, MediaRef{});
}

Value write_media_ref(const MediaRef& media) {
    return write_record(media, MEDIA_REF_KEYS);
}

Result<LoudnessTarget> read_loudness_target(const Value& value) {
    return read_record(value, LOUDNESS_TARGET_FORM, LOUDNESS_TARGET_KEYS, LoudnessTarget{});
}

Value write_loudness_target(const LoudnessTarget& target) {
    return write_record(target, LOUDNESS_TARGET_KEYS);
}

Result<Ducking> read_ducking(const Value& value) {
    return read_record(value, DUCKING_FORM, DUCKING_KEYS, Ducking{});
}

Value write_ducking(const Ducking& ducking) {
    return write_record(ducking, DUCKING_KEYS);
}

Result<Session> Session::from_json(const Value& value) {
    // Session has no default constructor, so 0 stands in for the rate. It cannot reach the caller
    // unread: "sample_rate" is required, and without it read_record returns an error.
    Session start(0);
    // Replaces the 1 that a new session starts with, so a stored session without "next_id" comes
    // back with 0 and can be told from one that stored 1.
    start.next_id = 0;
    return read_record(value, SESSION_FORM, SESSION_KEYS, std::move(start));
}

// Writes next_id along with the lists, so ids drawn after reading the session back continue from
// the same counter.
Value Session::to_json() const {
    return write_record(*this, SESSION_KEYS);
}

}  // namespace session
