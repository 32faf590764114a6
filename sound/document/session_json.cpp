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
template <class R, class T>
struct MemberOf<T R::*> {
    using Record = R;
    using Type = T;
};

enum class Presence { Required, Optional };

// One key of a record: whether an object must hold it, how its value is read
// into the record and how it is written from the record (none leaves the key
// out). Readers and writers take the names, and writers the order, from here.
template <class R>
struct Key {
    std::string_view name;
    Presence presence;
    Result<void> (*read)(R& record, const Value& value);
    std::optional<Value> (*write)(const R& record);
};

constexpr Presence required = Presence::Required;
constexpr Presence optional = Presence::Optional;

template <auto member, auto reader>
Result<void> into(typename MemberOf<decltype(member)>::Record& record, const Value& value) {
    record.*member = VANTRO_TRY(reader(value));
    return {};
}

// Writes the member with `writer`, or as the JSON value of its type.
template <auto member, auto writer = nullptr>
std::optional<Value> from(const typename MemberOf<decltype(member)>::Record& record) {
    if constexpr (std::is_null_pointer_v<decltype(writer)>) {
        return Value(record.*member);
    } else {
        return writer(record.*member);
    }
}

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
    return key == keys.end() ? Result<void>{} : key->read(record, value);
}

// Reads the values where they stand (object members in their order, array
// values in key order), then looks for absent required keys, so that a bad
// value is reported before a missing key. Records that keep unknown members
// get them in `extra`.
template <class R, std::size_t N>
Result<R> read_record(const Value& value, const json::RecordForm& form,
                      const std::array<Key<R>, N>& keys, R record) {
    const json::Fields fields = VANTRO_TRY(json::Fields::take(value, form));
    if (value.is_object()) {
        for (const auto& [name, member] : value.get_ref<const Value::object_t&>()) {
            VANTRO_TRY(read_key(record, keys, name, member));
        }
    } else {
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
        if (std::optional<Value> value = key.write(record)) {
            json::append_member(object, key.name, std::move(*value));
        }
    }
    if constexpr (requires { record.extra; }) {
        json::append_members(object, record.extra);
    }
    return object;
}

// --- value readers and writers ---------------------------------------------

template <class F>
struct WriterOf;
template <class A>
struct WriterOf<Value (*)(A)> {
    using Type = std::remove_cvref_t<A>;
};
template <auto writer>
using WrittenType = typename WriterOf<decltype(writer)>::Type;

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
    return into_shared(VANTRO_TRY(json::read_list(value, reader)));
}

template <auto writer>
Value shared_list_out(const SharedList<WrittenType<writer>>& list) {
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
    const bool canonical = digits && (text == "0" || text.front() != '0');
    std::uint64_t index = 0;
    const char* end = text.data() + text.size();
    const auto read = canonical ? std::from_chars(text.data(), end, index)
                                : std::from_chars_result{text.data(), std::errc::invalid_argument};
    if (read.ec != std::errc{} || read.ptr != end) {
        return std::unexpected(
            json::bad_value(Value(text), "a parameter number in decimal, as in \"3\""));
    }
    return index;
}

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
    for (const auto& [index, lane] : lanes) {
        json::append_member(object, std::to_string(index), write_automation(lane));
    }
    return object;
}

Value write_effect(const Effect& effect) {
    return effect.to_json();
}

constexpr std::array<std::string_view, 2> output_names = {"Master", "Bus"};

Result<Clip> read_clip(const Value& value);
Result<Track> read_track(const Value& value);
Result<Bus> read_bus(const Value& value);
Value write_clip(const Clip& clip);
Value write_track(const Track& track);
Value write_bus(const Bus& bus);

// The crossfade shape is written only when it is not the default.
std::optional<Value> write_crossfade(const Track& track) {
    if (track.crossfade == FadeShape::EqualPower) {
        return std::nullopt;
    }
    return name_of<FadeShape, fade_shape_names>(track.crossfade);
}

// --- record tables ---------------------------------------------------------

constexpr std::array auto_point_keys{
    Key<AutoPoint>{"at", required, into<&AutoPoint::at, &json::read_u64>, &from<&AutoPoint::at>},
    Key<AutoPoint>{"value", required, into<&AutoPoint::value, &json::read_f32>,
                   &from<&AutoPoint::value, &json::write_f32>},
    Key<AutoPoint>{"curve", optional, into<&AutoPoint::curve, &enum_of<Curve, curve_names>>,
                   &from<&AutoPoint::curve, &name_of<Curve, curve_names>>},
};
constexpr auto auto_point_names = names_of(auto_point_keys);
constexpr json::RecordForm auto_point_form{.name = "AutoPoint",
                                           .keys = auto_point_names,
                                           .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array automation_keys{
    Key<Automation>{"points", required, into<&Automation::points, &list_of<&read_auto_point>>,
                    &from<&Automation::points, &list_out<&write_auto_point>>},
};
constexpr auto automation_names = names_of(automation_keys);
constexpr json::RecordForm automation_form{.name = "Automation",
                                           .keys = automation_names,
                                           .array_form = json::ArrayForm{.required_values = 1}};

constexpr std::array strip_keys{
    Key<Strip>{"volume_db", optional, into<&Strip::volume_db, &json::read_f32>,
               &from<&Strip::volume_db, &json::write_f32>},
    Key<Strip>{"pan", optional, into<&Strip::pan, &json::read_f32>,
               &from<&Strip::pan, &json::write_f32>},
    Key<Strip>{"pan_law", optional, into<&Strip::pan_law, &enum_of<PanLaw, pan_law_names>>,
               &from<&Strip::pan_law, &name_of<PanLaw, pan_law_names>>},
    Key<Strip>{"mute", optional, into<&Strip::mute, &json::read_bool>, &from<&Strip::mute>},
    Key<Strip>{"solo", optional, into<&Strip::solo, &json::read_bool>, &from<&Strip::solo>},
    Key<Strip>{"volume_automation", optional, into<&Strip::volume_automation, &read_automation>,
               &from<&Strip::volume_automation, &write_automation>},
    Key<Strip>{"pan_automation", optional, into<&Strip::pan_automation, &read_automation>,
               &from<&Strip::pan_automation, &write_automation>},
};
constexpr auto strip_names = names_of(strip_keys);
constexpr json::RecordForm strip_form{
    .name = "Strip", .keys = strip_names, .array_form = json::ArrayForm{.required_values = 0}};

constexpr std::array send_keys{
    Key<Send>{"bus", required, into<&Send::bus, &json::read_u64>, &from<&Send::bus>},
    Key<Send>{"level_db", required, into<&Send::level_db, &json::read_f32>,
              &from<&Send::level_db, &json::write_f32>},
    Key<Send>{"pre_fader", optional, into<&Send::pre_fader, &json::read_bool>,
              &from<&Send::pre_fader>},
    Key<Send>{"automation", optional, into<&Send::automation, &read_automation>,
              &from<&Send::automation, &write_automation>},
};
constexpr auto send_names = names_of(send_keys);
constexpr json::RecordForm send_form{
    .name = "Send", .keys = send_names, .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array insert_keys{
    Key<Insert>{"effect", required, into<&Insert::effect, &Effect::from_json>,
                &from<&Insert::effect, &write_effect>},
    Key<Insert>{"enabled", optional, into<&Insert::enabled, &json::read_bool>,
                &from<&Insert::enabled>},
    Key<Insert>{"automation", optional, into<&Insert::automation, &read_insert_lanes>,
                &from<&Insert::automation, &write_insert_lanes>},
};
constexpr auto insert_names = names_of(insert_keys);
constexpr json::RecordForm insert_form{
    .name = "Insert", .keys = insert_names, .array_form = json::ArrayForm{.required_values = 1}};

constexpr std::array fade_keys{
    Key<Fade>{"length", required, into<&Fade::length, &json::read_u64>, &from<&Fade::length>},
    Key<Fade>{"shape", optional, into<&Fade::shape, &enum_of<FadeShape, fade_shape_names>>,
              &from<&Fade::shape, &name_of<FadeShape, fade_shape_names>>},
};
constexpr auto fade_names = names_of(fade_keys);
constexpr json::RecordForm fade_form{
    .name = "Fade", .keys = fade_names, .array_form = json::ArrayForm{.required_values = 1}};

constexpr std::array span_keys{
    Key<Span>{"start", required, into<&Span::start, &json::read_u64>, &from<&Span::start>},
    Key<Span>{"end", required, into<&Span::end, &json::read_u64>, &from<&Span::end>},
};
constexpr auto span_names = names_of(span_keys);
constexpr json::RecordForm span_form{
    .name = "Span", .keys = span_names, .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array marker_keys{
    Key<Marker>{"name", required, into<&Marker::name, &json::read_string>, &from<&Marker::name>},
    Key<Marker>{"start", required, into<&Marker::start, &json::read_u64>, &from<&Marker::start>},
    Key<Marker>{"length", optional, into<&Marker::length, &json::read_u64>, &from<&Marker::length>},
    Key<Marker>{"note", optional, into<&Marker::note, &json::read_string>, &from<&Marker::note>},
};
constexpr auto marker_names = names_of(marker_keys);
constexpr json::RecordForm marker_form{
    .name = "Marker", .keys = marker_names, .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array media_ref_keys{
    Key<MediaRef>{"id", required, into<&MediaRef::id, &json::read_u64>, &from<&MediaRef::id>},
    Key<MediaRef>{"path", required, into<&MediaRef::path, &read_path>,
                  &from<&MediaRef::path, &write_path>},
    Key<MediaRef>{"relative", optional,
                  into<&MediaRef::relative, &optional_of<&read_relative_path>>,
                  &from<&MediaRef::relative, &optional_out<&write_path>>},
    Key<MediaRef>{"fingerprint", required, into<&MediaRef::fingerprint, &base::read_fingerprint>,
                  &from<&MediaRef::fingerprint, &base::write_fingerprint>},
    Key<MediaRef>{"sample_rate", optional, into<&MediaRef::sample_rate, &json::read_u32>,
                  &from<&MediaRef::sample_rate>},
    Key<MediaRef>{"channels", optional, into<&MediaRef::channels, &json::read_count>,
                  &from<&MediaRef::channels>},
    Key<MediaRef>{"frames", optional, into<&MediaRef::frames, &json::read_u64>,
                  &from<&MediaRef::frames>},
};
constexpr auto media_ref_names = names_of(media_ref_keys);
constexpr json::RecordForm media_ref_form{.name = "MediaRef",
                                          .keys = media_ref_names,
                                          .array_form = json::ArrayForm{.required_values = 4}};

constexpr std::array loudness_target_keys{
    Key<LoudnessTarget>{"lufs", required, into<&LoudnessTarget::lufs, &json::read_f64>,
                        &from<&LoudnessTarget::lufs, &json::write_f64>},
    Key<LoudnessTarget>{"true_peak_db", required,
                        into<&LoudnessTarget::true_peak_db, &json::read_f64>,
                        &from<&LoudnessTarget::true_peak_db, &json::write_f64>},
};
constexpr auto loudness_target_names = names_of(loudness_target_keys);
constexpr json::RecordForm loudness_target_form{
    .name = "LoudnessTarget",
    .keys = loudness_target_names,
    .array_form = json::ArrayForm{.required_values = 2}};

constexpr std::array ducking_keys{
    Key<Ducking>{"amount_db", required, into<&Ducking::amount_db, &json::read_f32>,
                 &from<&Ducking::amount_db, &json::write_f32>},
};
constexpr auto ducking_names = names_of(ducking_keys);
constexpr json::RecordForm ducking_form{
    .name = "Ducking", .keys = ducking_names, .array_form = json::ArrayForm{.required_values = 1}};

constexpr std::array clip_keys{
    Key<Clip>{"id", required, into<&Clip::id, &json::read_u64>, &from<&Clip::id>},
    Key<Clip>{"name", required, into<&Clip::name, &json::read_string>, &from<&Clip::name>},
    Key<Clip>{"media", required, into<&Clip::media, &json::read_u64>, &from<&Clip::media>},
    Key<Clip>{"start", required, into<&Clip::start, &json::read_u64>, &from<&Clip::start>},
    Key<Clip>{"offset", required, into<&Clip::offset, &json::read_u64>, &from<&Clip::offset>},
    Key<Clip>{"length", required, into<&Clip::length, &json::read_u64>, &from<&Clip::length>},
    Key<Clip>{"gain_db", optional, into<&Clip::gain_db, &json::read_f32>,
              &from<&Clip::gain_db, &json::write_f32>},
    Key<Clip>{"fade_in", optional, into<&Clip::fade_in, &read_fade>,
              &from<&Clip::fade_in, &write_fade>},
    Key<Clip>{"fade_out", optional, into<&Clip::fade_out, &read_fade>,
              &from<&Clip::fade_out, &write_fade>},
    Key<Clip>{"stretch", optional, into<&Clip::stretch, &json::read_f64>,
              &from<&Clip::stretch, &json::write_f64>},
    Key<Clip>{"pitch_semitones", optional, into<&Clip::pitch_semitones, &json::read_f32>,
              &from<&Clip::pitch_semitones, &json::write_f32>},
    Key<Clip>{"muted", optional, into<&Clip::muted, &json::read_bool>, &from<&Clip::muted>},
};
constexpr auto clip_names = names_of(clip_keys);
constexpr json::RecordForm clip_form{
    .name = "Clip", .keys = clip_names, .array_form = std::nullopt};

constexpr std::array track_keys{
    Key<Track>{"id", required, into<&Track::id, &json::read_u64>, &from<&Track::id>},
    Key<Track>{"name", required, into<&Track::name, &json::read_string>, &from<&Track::name>},
    Key<Track>{"kind", optional, into<&Track::kind, &enum_of<TrackKind, track_kind_names>>,
               &from<&Track::kind, &name_of<TrackKind, track_kind_names>>},
    Key<Track>{"channels", required, into<&Track::channels, &json::read_count>,
               &from<&Track::channels>},
    Key<Track>{"clips", optional, into<&Track::clips, &shared_list_of<&read_clip>>,
               &from<&Track::clips, &shared_list_out<&write_clip>>},
    Key<Track>{"strip", optional, into<&Track::strip, &read_strip>,
               &from<&Track::strip, &write_strip>},
    Key<Track>{"output", optional, into<&Track::output, &read_output>,
               &from<&Track::output, &write_output>},
    Key<Track>{"sends", optional, into<&Track::sends, &list_of<&read_send>>,
               &from<&Track::sends, &list_out<&write_send>>},
    Key<Track>{"inserts", optional, into<&Track::inserts, &list_of<&read_insert>>,
               &from<&Track::inserts, &list_out<&write_insert>>},
    Key<Track>{"ducking", optional, into<&Track::ducking, &optional_of<&read_ducking>>,
               &from<&Track::ducking, &optional_out<&write_ducking>>},
    Key<Track>{"armed", optional, into<&Track::armed, &json::read_bool>, &from<&Track::armed>},
    Key<Track>{"crossfade", optional,
               into<&Track::crossfade, &enum_of<FadeShape, fade_shape_names>>, &write_crossfade},
};
constexpr auto track_names = names_of(track_keys);
constexpr json::RecordForm track_form{
    .name = "Track", .keys = track_names, .array_form = std::nullopt};

constexpr std::array bus_keys{
    Key<Bus>{"id", required, into<&Bus::id, &json::read_u64>, &from<&Bus::id>},
    Key<Bus>{"name", required, into<&Bus::name, &json::read_string>, &from<&Bus::name>},
    Key<Bus>{"strip", optional, into<&Bus::strip, &read_strip>, &from<&Bus::strip, &write_strip>},
    Key<Bus>{"output", optional, into<&Bus::output, &read_output>,
             &from<&Bus::output, &write_output>},
    Key<Bus>{"sends", optional, into<&Bus::sends, &list_of<&read_send>>,
             &from<&Bus::sends, &list_out<&write_send>>},
    Key<Bus>{"inserts", optional, into<&Bus::inserts, &list_of<&read_insert>>,
             &from<&Bus::inserts, &list_out<&write_insert>>},
};
constexpr auto bus_names = names_of(bus_keys);
constexpr json::RecordForm bus_form{.name = "Bus", .keys = bus_names, .array_form = std::nullopt};

constexpr std::array session_keys{
    Key<Session>{"sample_rate", required, into<&Session::sample_rate, &json::read_u32>,
                 &from<&Session::sample_rate>},
    Key<Session>{"tracks", optional, into<&Session::tracks, &shared_list_of<&read_track>>,
                 &from<&Session::tracks, &shared_list_out<&write_track>>},
    Key<Session>{"buses", optional, into<&Session::buses, &shared_list_of<&read_bus>>,
                 &from<&Session::buses, &shared_list_out<&write_bus>>},
    Key<Session>{"master", optional, into<&Session::master, &read_strip>,
                 &from<&Session::master, &write_strip>},
    Key<Session>{"master_inserts", optional, into<&Session::master_inserts, &list_of<&read_insert>>,
                 &from<&Session::master_inserts, &list_out<&write_insert>>},
    Key<Session>{"media", optional, into<&Session::media, &shared_list_of<&read_media_ref>>,
                 &from<&Session::media, &shared_list_out<&write_media_ref>>},
    Key<Session>{"markers", optional, into<&Session::markers, &shared_list_of<&read_marker>>,
                 &from<&Session::markers, &shared_list_out<&write_marker>>},
    Key<Session>{"loop_span", optional, into<&Session::loop_span, &optional_of<&read_span>>,
                 &from<&Session::loop_span, &optional_out<&write_span>>},
    Key<Session>{"punch", optional, into<&Session::punch, &optional_of<&read_span>>,
                 &from<&Session::punch, &optional_out<&write_span>>},
    Key<Session>{"loudness_target", optional,
                 into<&Session::loudness_target, &optional_of<&read_loudness_target>>,
                 &from<&Session::loudness_target, &optional_out<&write_loudness_target>>},
    Key<Session>{"next_id", optional, into<&Session::next_id, &json::read_u64>,
                 &from<&Session::next_id>},
};
constexpr auto session_names = names_of(session_keys);
constexpr json::RecordForm session_form{
    .name = "Session", .keys = session_names, .array_form = std::nullopt};

Result<Clip> read_clip(const Value& value) {
    return read_record(value, clip_form, clip_keys, Clip{});
}

Result<Track> read_track(const Value& value) {
    return read_record(value, track_form, track_keys, Track{});
}

Result<Bus> read_bus(const Value& value) {
    return read_record(value, bus_form, bus_keys, Bus{});
}

Value write_clip(const Clip& clip) {
    return write_record(clip, clip_keys);
}

Value write_track(const Track& track) {
    return write_record(track, track_keys);
}

Value write_bus(const Bus& bus) {
    return write_record(bus, bus_keys);
}

}  // namespace

const RecordKeys& record_keys() {
    static const RecordKeys keys{
        .session = session_names,
        .track = track_names,
        .clip = clip_names,
        .bus = bus_names,
        .strip = strip_names,
        .automation = automation_names,
        .auto_point = auto_point_names,
        .send = send_names,
        .insert = insert_names,
        .fade = fade_names,
        .span = span_names,
        .marker = marker_names,
        .media_ref = media_ref_names,
        .loudness_target = loudness_target_names,
        .ducking = ducking_names,
    };
    return keys;
}

Result<Strip> read_strip(const Value& value) {
    return read_record(value, strip_form, strip_keys, Strip{});
}

Value write_strip(const Strip& strip) {
    return write_record(strip, strip_keys);
}

Result<Output> read_output(const Value& value) {
    const json::Variant variant = VANTRO_TRY(json::read_variant(value));
    if (VANTRO_TRY(json::find_name(variant.name, output_names)) == 0) {
        if (!variant.payload->is_null()) {
            return std::unexpected(json::wrong_type(*variant.payload, "unit variant"));
        }
        return Output::master();
    }
    if (variant.payload->is_null()) {
        return std::unexpected(json::wrong_type(*variant.payload, "a bus id"));
    }
    return Output::to_bus(VANTRO_TRY(json::read_u64(*variant.payload)));
}

Value write_output(const Output& output) {
    if (output.is_master()) {
        return Value(output_names[0]);
    }
    Value object = Value::object();
    object[std::string(output_names[1])] = *output.bus;
    return object;
}

Result<Send> read_send(const Value& value) {
    return read_record(value, send_form, send_keys, Send{});
}

Value write_send(const Send& send) {
    return write_record(send, send_keys);
}

Result<Insert> read_insert(const Value& value) {
    return read_record(value, insert_form, insert_keys, Insert{});
}

Value write_insert(const Insert& insert) {
    return write_record(insert, insert_keys);
}

Result<Automation> read_automation(const Value& value) {
    return read_record(value, automation_form, automation_keys, Automation{});
}

Value write_automation(const Automation& lane) {
    return write_record(lane, automation_keys);
}

Result<AutoPoint> read_auto_point(const Value& value) {
    return read_record(value, auto_point_form, auto_point_keys, AutoPoint{});
}

Value write_auto_point(const AutoPoint& point) {
    return write_record(point, auto_point_keys);
}

Result<Fade> read_fade(const Value& value) {
    return read_record(value, fade_form, fade_keys, Fade{});
}

Value write_fade(const Fade& fade) {
    return write_record(fade, fade_keys);
}

Result<Span> read_span(const Value& value) {
    return read_record(value, span_form, span_keys, Span{});
}

Value write_span(const Span& span) {
    return write_record(span, span_keys);
}

Result<Marker> read_marker(const Value& value) {
    return read_record(value, marker_form, marker_keys, Marker{});
}

Value write_marker(const Marker& marker) {
    return write_record(marker, marker_keys);
}

Result<MediaRef> read_media_ref(const Value& value) {
    return read_record(value, media_ref_form, media_ref_keys, MediaRef{});
}

Value write_media_ref(const MediaRef& media) {
    return write_record(media, media_ref_keys);
}

Result<LoudnessTarget> read_loudness_target(const Value& value) {
    return read_record(value, loudness_target_form, loudness_target_keys, LoudnessTarget{});
}

Value write_loudness_target(const LoudnessTarget& target) {
    return write_record(target, loudness_target_keys);
}

Result<Ducking> read_ducking(const Value& value) {
    return read_record(value, ducking_form, ducking_keys, Ducking{});
}

Value write_ducking(const Ducking& ducking) {
    return write_record(ducking, ducking_keys);
}

Result<Session> Session::from_json(const Value& value) {
    Session start(0);
    start.next_id = 0;
    return read_record(value, session_form, session_keys, std::move(start));
}

Value Session::to_json() const {
    return write_record(*this, session_keys);
}

}  // namespace session
