/*
 * Turns named chains of effect settings into JSON text and back, and supplies a fixed set of
 * ready-made chains. Reading goes from read_text through favourite and rack_item to the helpers
 * for kind and values; these give nullopt for malformed input, which read_text turns into a
 * skipped entry and a lowered flag. Writing goes from save through file_text, which puts out the
 * object forms that the reader accepts. The two directions meet in save, which reads the present
 * file again to decide whether it needs a backup first. No state is kept between calls.
 */
#include "app/editor/core/favourites.hpp"

#include <array>
#include <span>

#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace sound_app::editor::favourites {

namespace {

using base::json::Value;
using Kind = dsp::EffectKind;

// The equalisers of the presets, in row order: a speech clean-up (high-pass
// at 80 Hz, less mud, more presence) and a telephone band of 400 to 3200 Hz.
constexpr std::array<float, 17> SPEECH_EQ = {1, 80,   120, 0, 250,  -2, 1, 1500, 0,
                                             1, 4000, 2,   1, 8000, 0,  0, 16000};
// Values are found by position: the band's edges, 400 and 3200, are the second and the last of the
// 17. A value put in or left out would shift the meaning of those after it.
constexpr std::array<float, 17> PHONE_EQ = {1, 400,  120, 0, 300,  0, 1, 1500, 6,
                                            1, 5000, 0,   1, 8000, 0, 1, 3200};

// Presets pass through the same normalisation as chains read from the file, so both hold values in
// the same form.
RackItem on(Kind kind, std::span<const float> values) {
    return effects::normalized({.fx = kind, .values = {values.begin(), values.end()}, .on = true});
}

// Lets a preset write its values in braces. The span only views the list, which is enough because
// the other overload copies the values before returning.
RackItem on(Kind kind, std::initializer_list<float> values) {
    return on(kind, std::span<const float>(values.begin(), values.size()));
}

// The result points into `object`, so it is good only while that value lives unchanged; null means
// there is no such member. Callers check is_object first.
const Value* member(const Value& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<Kind> effect_kind(const Value& fx) {
    if (fx.is_string()) {
        return Kind::parse(fx.get_ref<const std::string&>());
    }
    // The other accepted form is an object with exactly one member whose value is null; the
    // member's key then names the effect. Two members, or a value other than null, give no kind.
    if (fx.is_object() && fx.size() == 1 && fx.begin().value().is_null()) {
        return Kind::parse(fx.begin().key());
    }
    return std::nullopt;
}

// One entry that is not a number refuses the whole list, since leaving it out would move later
// values to the wrong position. An empty array is accepted and gives an empty vector, which is not
// the same as nullopt.
std::optional<std::vector<float>> values_of(const Value& values) {
    if (!values.is_array()) {
        return std::nullopt;
    }
    std::vector<float> read;
    read.reserve(values.size());
    for (const Value& value : values) {
        if (!value.is_number()) {
            return std::nullopt;
        }
        read.push_back(static_cast<float>(value.get<double>()));
    }
    return read;
}

// {"fx", "values", "on"?} or [fx, values] or [fx, values, on].
std::optional<RackItem> rack_item(const Value& value) {
    // Both shapes are reduced to three pointers into `value`. Any other shape, such as an array of
    // four, leaves `fx` null and is refused by the one check below.
    const Value* fx = nullptr;
    const Value* values = nullptr;
    const Value* switched = nullptr;
    if (value.is_object()) {
        fx = member(value, "fx");
        values = member(value, "values");
        switched = member(value, "on");
    } else if (value.is_array() && (value.size() == 2 || value.size() == 3)) {
        fx = &value[0];
        values = &value[1];
        switched = value.size() == 3 ? &value[2] : nullptr;
    }
    // A missing switch is allowed, but one that is present must be a boolean: "on": null or "on":
    // 1 refuses the item.
    if (fx == nullptr || values == nullptr || (switched != nullptr && !switched->is_boolean())) {
        return std::nullopt;
    }
    const auto kind = effect_kind(*fx);
    auto read = values_of(*values);
    if (!kind || !read) {
        return std::nullopt;
    }
    // Without a switch the item is on. The values are still as written in the file; favourite
    // normalises them.
    return RackItem{.fx = *kind,
                    .values = std::move(*read),
                    .on = switched == nullptr || switched->get<bool>()};
}

// {"name", "items"} or [name, items], every item well formed.
std::optional<Favourite> favourite(const Value& value) {
    const Value* name = nullptr;
    const Value* items = nullptr;
    if (value.is_object()) {
        name = member(value, "name");
        items = member(value, "items");
    } else if (value.is_array() && value.size() == 2) {
        name = &value[0];
        items = &value[1];
    }
    if (name == nullptr || items == nullptr || !name->is_string() || !items->is_array()) {
        return std::nullopt;
    }
    std::vector<RackItem> read;
    // A single bad item refuses the whole favourite, so a chain is never read with a step missing
    // from its middle.
    for (const Value& item : *items) {
        auto converted = rack_item(item);
        if (!converted) {
            return std::nullopt;
        }
        read.push_back(std::move(*converted));
    }
    // The cut comes after all items were converted, so a malformed 70th item still refuses the
    // entry although only the first 64 would be kept.
    if (read.size() > MAX_ITEMS) {
        read.erase(read.begin() + MAX_ITEMS, read.end());
    }
    for (RackItem& item : read) {
        item = effects::normalized(std::move(item));
    }
    // The name is cut before the blank test, so 200 spaces followed by text count as blank.
    // Trimming serves only that test: spaces around an accepted name are kept.
    const std::string_view cut =
        base::utf8::first_chars(name->get_ref<const std::string&>(), NAME_CHARS);
    if (base::utf8::trim(cut).empty()) {
        return std::nullopt;
    }
    return Favourite{.name = std::string(cut), .items = std::move(read), .preset_id = std::nullopt};
}

}  // namespace

std::vector<Favourite> builtin_presets() {
    // Items used by more than one preset are built once, so that a changed setting reaches each of
    // them. The ids further down are views of string literals and stay valid for the whole run.
    const RackItem hum = on(Kind::Hum, {0, 6, 30});
    const RackItem clicks = on(Kind::Clicks, {5});
    const RackItem speech_eq = on(Kind::Equalizer, SPEECH_EQ);
    const RackItem podcast_loudness = on(Kind::MatchLoudness, {-16, -1});
    return {
        {std::string(texts::PRESET_PODCAST_VOICE),
         {hum, clicks, speech_eq, on(Kind::Compressor, {-24, 3, 10, 150, 6, 0}),
          on(Kind::DeEsser, {6000, -30, 10}), podcast_loudness},
         "podcast_voice"},
        {std::string(texts::PRESET_CLEAN_SPEECH),
         {on(Kind::AdaptiveNoise, {15, 1.5f, 0.5f}), hum, clicks, speech_eq},
         "clean_speech"},
        {std::string(texts::PRESET_LOUDNESS_PODCAST), {podcast_loudness}, "loudness_podcast"},
        {std::string(texts::PRESET_LOUDNESS_BROADCAST),
         {on(Kind::MatchLoudness, {-23, -1})},
         "loudness_broadcast"},
        {std::string(texts::PRESET_PHONE_VOICE),
         {on(Kind::Equalizer, PHONE_EQ), on(Kind::Distortion, {8, 3000, 0.6f})},
         "phone_voice"},
        {std::string(texts::PRESET_BIG_ROOM),
         {on(Kind::Reverb, {0.9f, 0.3f, 20, 1, 0.35f, 1})},
         "big_room"},
    };
}

// For a user's favourite the result views the name inside `favourite`, which must therefore
// outlive it. A preset's stored English name is the key for the translation.
std::string_view shown_name(const Favourite& favourite) {
    return favourite.preset_id ? texts::tr(favourite.name) : std::string_view(favourite.name);
}

namespace {

// What a reading of the file's text gave, and whether it took every entry
// the text holds.
struct Reading {
    std::vector<Favourite> list;
    // Read by keep_unread to decide on a backup; parse drops it.
    bool whole = true;
};

Reading read_text(std::string_view text) {
    auto parsed = base::json::parse(text, {.depth_limit = base::json::DEFAULT_DEPTH_LIMIT,
                                           .list_limits = {},
                                           .duplicates = base::json::Duplicates::Refuse});
    if (!parsed) {
        return {.list = {}, .whole = false};
    }
    const Value* list = &*parsed;
    // A bare array is taken as the list itself, an object only through its member.
    if (parsed->is_object()) {
        list = member(*parsed, "favourites");
        if (list == nullptr) {
            return {};
        }
    }
    if (!list->is_array()) {
        return {.list = {}, .whole = false};
    }
    // With 501 entries the first 500 are tried and the flag starts out false, even if all of those
    // convert.
    Reading read{.list = {}, .whole = list->size() <= MAX_ENTRIES};
    const std::size_t count = std::min(list->size(), MAX_ENTRIES);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto entry = favourite((*list)[i])) {
            read.list.push_back(std::move(*entry));
        } else {
            read.whole = false;
        }
    }
    return read;
}

// A file the editor did not read whole (too large, not the format, entries
// left out) is copied to "favourites.json.bak" before it is written over,
// so that what it held stays; once written, the file is read whole.
std::expected<void, base::IoError> keep_unread(const std::filesystem::path& file) {
    auto bytes = base::fs_util::read_limited(file, FILE_LIMIT);
    // A failed read, for instance of a file over the limit, skips this test and goes on to the
    // copy. The text is a view of `bytes`, with no second copy made.
    if (bytes &&
        read_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
            .whole) {
        return {};
    }
    // Appending keeps the full name, so "favourites.json" becomes "favourites.json.bak" in the
    // same folder. A backup already there is overwritten.
    std::filesystem::path kept = file;
    kept += ".bak";
    std::error_code error;
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
        return std::unexpected(base::IoError::of(std::errc(error.value()), error.message()));
    }
    base::log::warn(LOG_TARGET, "the favourites file was not read whole; it was kept as {}",
                    kept.filename().string());
    return {};
}

}  // namespace

std::vector<Favourite> parse(std::string_view text) {
    return read_text(text).list;
}

std::vector<Favourite> load(const std::filesystem::path& data_folder) {
    auto bytes = base::fs_util::read_limited(data_folder / FILE_NAME, FILE_LIMIT);
    if (!bytes) {
        // Only the size is logged. Other failures, such as no file at a first start, quietly give
        // an empty list.
        if (bytes.error().code == std::errc::file_too_large) {
            base::log::warn(LOG_TARGET, "the favourites file is too large; it was not read");
        }
        return {};
    }
    return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string file_text(std::span<const Favourite> list) {
    Value entries = Value::array();
    for (const Favourite& entry : list) {
        // Because presets are skipped here, a caller can pass the whole list from startup_list
        // without writing the presets into the user's file.
        if (entry.preset_id) {
            continue;
        }
        Value items = Value::array();
        for (const RackItem& given : entry.items) {
            // Normalised, a value that is not finite becomes its row's default
            // instead of a null that would drop the entry when read back.
            const RackItem item = effects::normalized(given);
            Value values = Value::array();
            for (const float value : item.values) {
                values.push_back(base::json::write_f32(value));
            }
            // These member names must match the ones rack_item and favourite look up, or saved
            // entries would be skipped at the next load.
            Value written = Value::object();
            written["fx"] = item.fx.id();
            written["values"] = std::move(values);
            written["on"] = item.on;
            items.push_back(std::move(written));
        }
        Value written = Value::object();
        written["name"] = entry.name;
        written["items"] = std::move(items);
        entries.push_back(std::move(written));
    }
    Value document = Value::object();
    document["favourites"] = std::move(entries);
    return base::json::to_pretty_text(document);
}

std::expected<void, base::IoError> save(const std::filesystem::path& data_folder,
                                        std::span<const Favourite> list) {
    std::error_code error;
    // A folder that already exists is not an error here, and with the error_code overload a
    // failure is returned instead of thrown.
    std::filesystem::create_directories(data_folder, error);
    if (error) {
        return std::unexpected(base::IoError::of(std::errc(error.value()), error.message()));
    }
    const auto target = VANTRO_TRY(base::fs_util::find_save_target(data_folder / FILE_NAME));
    // 0200 is the owner's write bit in octal: mode 0444 gives 0 and is refused, while 0644 goes
    // on.
    if (target.was == base::fs_util::TargetWas::Present && (target.mode & 0200) == 0) {
        return std::unexpected(
            base::IoError::of(std::errc::permission_denied, "the file is read-only"));
    }
    // This has to come before the write, while the old contents are still there to copy. If the
    // copy fails the save ends here, with the file untouched.
    if (target.was == base::fs_util::TargetWas::Present) {
        VANTRO_TRY(keep_unread(target.path));
    }
    const std::string text = file_text(list);
    return base::fs_util::write_atomically(data_folder / FILE_NAME, std::as_bytes(std::span(text)));
}

// Presets come first, so their positions do not depend on the file. Without a folder the list is
// the presets alone.
std::vector<Favourite> startup_list(const std::optional<std::filesystem::path>& data_folder) {
    std::vector<Favourite> list = builtin_presets();
    if (data_folder) {
        for (Favourite& entry : load(*data_folder)) {
            list.push_back(std::move(entry));
        }
    }
    return list;
}

}  // namespace sound_app::editor::favourites
