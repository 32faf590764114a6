/*
 * Turns a TOML text into a ModelList in two stages and keeps one such list for the whole process.
 * ModelList::parse first lets walk fill the records from the field tables, where LIST_FIELDS leads
 * into MODEL_FIELDS and that into FILE_FIELDS, and then lets list_problem judge the filled list as
 * a whole. The second stage relies on the first: it sees only values of the right type with the
 * required keys present. Either stage stops at its first failure, which travels up as text and
 * becomes a Manifest error. load_builtin chooses the text to parse, and builtin runs it once and
 * shares the result.
 */
#include "app/speech/manifest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <span>

#include <toml++/toml.h>

#include "app/services/hidden.hpp"
#include "app/services/panic.hpp"
#include "app/speech/model_manifest.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace ml {
namespace {

// The order must match the enumerators of Kind, because take_kind casts the index found here
// straight to Kind: "people" sits at index 2 and so becomes Kind::People.
constexpr std::array<std::string_view, 6> KIND_NAMES{"speech",   "subject",   "people",
                                                     "language", "translate", "runtime"};
constexpr std::size_t MAX_MODELS = 64;
constexpr std::size_t MAX_FILES = 16;
constexpr std::size_t MAX_ID = 48;
constexpr std::size_t MAX_NAME = 96;
// This is 2 to the power 32, one more than a 32-bit number holds, so sizes must stay in 64 bits. A
// file of exactly this size is still accepted.
constexpr std::uint64_t MAX_FILE_SIZE = 4'294'967'296ULL;
// Keys quoted in messages are cut here, so that a crafted key cannot make a
// message of any length.
constexpr std::size_t QUOTED_KEY = 40;

// A schema failure: its text, in the style of the TOML reader's own messages.
struct WalkError {
    std::string text;
};

// What a field's value taker found wrong: the text after the quoted key, or
// the whole message of a nested record that failed.
struct Problem {
    std::string text;
    // Set when the text comes from a nested walk and already carries its own key and position. The
    // outer walk then passes it on unchanged instead of putting its own key in front.
    bool whole = false;
};

std::string place(const toml::source_region& source) {
    if (source.begin.line == 0) {
        return {};
    }
    return fmt::format(" at line {}, column {}", source.begin.line, source.begin.column);
}

std::string quoted(std::string_view key) {
    if (key.size() <= QUOTED_KEY) {
        return fmt::format("'{}'", key);
    }
    return fmt::format("'{}…'", key.substr(0, QUOTED_KEY));
}

// Texts quoted in messages (the reader's description, ids, names, the
// address) are cut here, so that a crafted list cannot make a message of any
// length.
std::string cut(std::string_view text) {
    // Counted in bytes, not characters, and without the ellipsis added at the end.
    constexpr std::size_t LONGEST = 160;
    if (text.size() <= LONGEST) {
        return std::string(text);
    }
    std::size_t end = LONGEST;
    // Steps back while the first byte to be dropped is a continuation byte. If a three-byte
    // character fills bytes 159 to 161, end moves from 160 to 159 and the whole character is left
    // out. Reading text[end] is in range because the text is longer than LONGEST here.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;  // not inside a UTF-8 sequence
    }
    return fmt::format("{}…", text.substr(0, end));
}

enum class Presence : std::uint8_t { Required, Optional };

// One key of a record: its name, whether it must be there, and how its value
// is taken (a failure text when the value has another type or range).
template <typename Record>
struct Field {
    std::string_view key;
    Presence presence;
    std::function<std::optional<Problem>(const toml::node&, Record&)> take;
};

// Goes through the keys that are present first and looks for missing ones afterwards, so an
// unknown or mistyped key is reported ahead of a missing one. On failure the record may be partly
// filled, and the callers drop it.
template <typename Record>
std::expected<void, WalkError> walk(const toml::table& table, std::string_view record_name,
                                    std::span<const Field<Record>> fields, Record& record) {
    for (auto&& [key, node] : table) {
        const auto field = std::ranges::find(fields, key.str(), &Field<Record>::key);
        if (field == fields.end()) {
            return std::unexpected(WalkError{fmt::format(
                "unknown key {} in {}{}", quoted(key.str()), record_name, place(key.source()))});
        }
        if (auto problem = field->take(node, record)) {
            if (problem->whole) {
                return std::unexpected(WalkError{std::move(problem->text)});
            }
            return std::unexpected(WalkError{
                fmt::format("{} {}{}", quoted(key.str()), problem->text, place(node.source()))});
        }
    }
    // Absent optional keys are passed over, so their members keep the defaults of the record, such
    // as quality 0.
    for (const Field<Record>& field : fields) {
        if (field.presence == Presence::Required && !table.contains(field.key)) {
            return std::unexpected(WalkError{fmt::format(
                "missing key {} in {}{}", quoted(field.key), record_name, place(table.source()))});
        }
    }
    return {};
}

// Value takers shared by the field tables.
std::optional<Problem> take_text(const toml::node& node, std::string& out) {
    const auto* value = node.as_string();
    if (value == nullptr) {
        return Problem{"must be a string"};
    }
    out = value->get();
    return std::nullopt;
}

std::optional<Problem> take_optional_text(const toml::node& node, std::optional<std::string>& out) {
    // Read into a local first, so that the optional gets a value only after the type check has
    // passed.
    std::string text;
    if (auto problem = take_text(node, text)) {
        return problem;
    }
    out = std::move(text);
    return std::nullopt;
}

template <typename Unsigned>
std::optional<Problem> take_whole(const toml::node& node, Unsigned& out, std::uint64_t max) {
    const auto* value = node.as_integer();
    if (value == nullptr) {
        return Problem{"must be an integer"};
    }
    const std::int64_t number = value->get();
    // The sign is tested before the cast, since -1 would turn into the largest unsigned value. The
    // bound keeps the narrowing below exact: with a max of 255, a quality of 256 is refused
    // instead of wrapping to 0.
    if (number < 0 || static_cast<std::uint64_t>(number) > max) {
        return Problem{fmt::format("is out of range ({})", number)};
    }
    out = static_cast<Unsigned>(number);
    return std::nullopt;
}

std::optional<Problem> take_kind(const toml::node& node, Kind& out) {
    std::string text;
    if (auto problem = take_text(node, text)) {
        return problem;
    }
    const auto found = std::ranges::find(KIND_NAMES, text);
    if (found == KIND_NAMES.end()) {
        return Problem{fmt::format("must be one of {}", fmt::join(KIND_NAMES, ", "))};
    }
    // The position in KIND_NAMES is the value of the enumerator: "language" is found at index 3,
    // which is Kind::Language.
    out = static_cast<Kind>(found - KIND_NAMES.begin());
    return std::nullopt;
}

template <typename Item>
std::optional<Problem> take_tables(const toml::node& node, std::string_view record_name,
                                   std::span<const Field<Item>> fields, std::vector<Item>& out) {
    const auto* array = node.as_array();
    // An empty array needs its own test because is_array_of_tables is false for it. It passes here
    // and is refused later with a clearer message: a list without models ends as "model count" in
    // list_problem.
    if (array == nullptr || (!array->empty() && !array->is_array_of_tables())) {
        return Problem{"must be an array of tables"};
    }
    for (const toml::node& element : *array) {
        Item item;
        // as_table cannot give null here, as every element was found to be a table above.
        auto walked = walk(*element.as_table(), record_name, fields, item);
        if (!walked) {
            return Problem{std::move(walked.error().text), true};
        }
        out.push_back(std::move(item));
    }
    return std::nullopt;
}

// The three field tables hold std::function objects and are therefore filled during static
// initialisation. Nothing that runs earlier, such as a static object of another source file, may
// call parse. The size is bounded only by its type here; valid_file applies the real range.
const std::array<Field<ModelFile>, 8> FILE_FIELDS{{
    {"name", Presence::Required, [](auto& n, auto& f) { return take_text(n, f.name); }},
    {"platform", Presence::Optional,
     [](auto& n, auto& f) { return take_optional_text(n, f.platform); }},
    {"size", Presence::Required,
     [](auto& n, auto& f) { return take_whole(n, f.size, UINT64_MAX); }},
    {"sha256", Presence::Required, [](auto& n, auto& f) { return take_text(n, f.sha256); }},
    {"upstream", Presence::Optional,
     [](auto& n, auto& f) { return take_optional_text(n, f.upstream); }},
    {"archive", Presence::Optional,
     [](auto& n, auto& f) { return take_optional_text(n, f.archive); }},
    {"archive_sha256", Presence::Optional,
     [](auto& n, auto& f) { return take_optional_text(n, f.archive_sha256); }},
    {"member", Presence::Optional,
     [](auto& n, auto& f) { return take_optional_text(n, f.member); }},
}};

// A key added to Model needs an entry here, or walk refuses it as unknown. The key "file" is
// singular because each entry is written as its own [[model.file]] table.
const std::array<Field<Model>, 11> MODEL_FIELDS{{
    {"id", Presence::Required, [](auto& n, auto& m) { return take_text(n, m.id); }},
    {"name", Presence::Required, [](auto& n, auto& m) { return take_text(n, m.name); }},
    {"version", Presence::Required, [](auto& n, auto& m) { return take_text(n, m.version); }},
    {"kind", Presence::Required, [](auto& n, auto& m) { return take_kind(n, m.kind); }},
    {"quality", Presence::Optional,
     [](auto& n, auto& m) { return take_whole(n, m.quality, UINT8_MAX); }},
    {"needs", Presence::Optional, [](auto& n, auto& m) { return take_optional_text(n, m.needs); }},
    {"licence", Presence::Required, [](auto& n, auto& m) { return take_text(n, m.licence); }},
    {"weights_licence", Presence::Required,
     [](auto& n, auto& m) { return take_text(n, m.weights_licence); }},
    {"project", Presence::Required, [](auto& n, auto& m) { return take_text(n, m.project); }},
    {"source", Presence::Required, [](auto& n, auto& m) { return take_text(n, m.source); }},
    {"file", Presence::Required,
     [](auto& n, auto& m) { return take_tables<ModelFile>(n, "a file", FILE_FIELDS, m.file); }},
}};

// Any 32-bit format number is taken at this stage, so that a 2 is reported by list_problem as
// "format 2" and not as a value out of range.
const std::array<Field<ModelList>, 3> LIST_FIELDS{{
    {"format", Presence::Required,
     [](auto& n, auto& l) { return take_whole(n, l.format, UINT32_MAX); }},
    {"base_url", Presence::Required, [](auto& n, auto& l) { return take_text(n, l.base_url); }},
    {"model", Presence::Required,
     [](auto& n, auto& l) { return take_tables<Model>(n, "a model", MODEL_FIELDS, l.model); }},
}};

std::expected<ModelList, Error> read_records(std::string_view text) {
    toml::table table;
    // The TOML reader reports bad syntax and repeated keys by throwing; the exception is turned
    // into an Error here and does not leave this function. The position is added after the cut, so
    // a long description cannot push it out.
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& error) {
        return std::unexpected(
            Error::manifest(fmt::format("{}{}", cut(error.description()), place(error.source()))));
    }
    ModelList list;
    // The record type is spelled out because it cannot be deduced from a std::array passed where a
    // span is expected.
    auto walked = walk<ModelList>(table, "the model list", LIST_FIELDS, list);
    if (!walked) {
        return std::unexpected(Error::manifest(std::move(walked.error().text)));
    }
    return list;
}

bool is_id_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_name_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool valid_id(std::string_view id) {
    // The test for empty is needed, since all_of is true for a text without bytes.
    return !id.empty() && id.size() <= MAX_ID && std::ranges::all_of(id, is_id_byte);
}

// Also a single path segment: never "." or "..", which begin with a dot.
bool valid_name(std::string_view name) {
    return !name.empty() && name.size() <= MAX_NAME && name.front() != '.' &&
           std::ranges::all_of(name, is_name_byte);
}

bool valid_digest(std::string_view digest) {
    // 64 hex digits spell the 32 bytes of a SHA-256. Upper-case digits are refused, which leaves
    // one spelling per digest.
    return digest.size() == 64 && std::ranges::all_of(digest, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Call only when model.needs has a value. The needed model may stand anywhere in the list but may
// not need another one itself: if a needs b and b needs c, then a is refused. This rules out
// chains and cycles, and is_usable_here depends on it by following a single step.
bool needs_resolves(const ModelList& list, const Model& model) {
    const std::string& needed = *model.needs;
    if (needed == model.id) {
        return false;
    }
    return std::ranges::any_of(list.model, [&](const Model& other) {
        return other.id == needed && !other.needs.has_value();
    });
}

bool valid_file(const Model& model, std::size_t at) {
    const ModelFile& file = model.file[at];
    if (!valid_name(file.name) || file.size < 1 || file.size > MAX_FILE_SIZE ||
        !valid_digest(file.sha256) ||
        (file.archive_sha256 && !valid_digest(*file.archive_sha256))) {
        return false;
    }
    // Looking at earlier files is enough, because model_problem calls this for each index and so
    // meets a repeated pair at its second file. One name may appear again for a different
    // platform; two files that both name no platform count as equal.
    return std::none_of(model.file.begin(), model.file.begin() + static_cast<std::ptrdiff_t>(at),
                        [&](const ModelFile& earlier) {
                            return earlier.name == file.name && earlier.platform == file.platform;
                        });
}

std::optional<std::string> model_problem(const ModelList& list, std::size_t at) {
    const Model& model = list.model[at];
    const auto earlier = std::span(list.model).first(at);
    // A shared name is refused as well as a shared id, and the message shows the id in both cases:
    // if a and b are both named x, the report is "b twice". The id has not been validated at this
    // point, which is why it is cut.
    if (std::ranges::any_of(earlier, [&](const Model& other) {
            return other.id == model.id || other.name == model.name;
        })) {
        return fmt::format("{} twice", cut(model.id));
    }
    if (!valid_id(model.id) || !valid_name(model.name) || !valid_name(model.version)) {
        return fmt::format("names of {}", cut(model.id));
    }
    if (model.needs && !needs_resolves(list, model)) {
        return fmt::format("{} needs {}", cut(model.id), cut(*model.needs));
    }
    if (model.file.empty() || model.file.size() > MAX_FILES) {
        return fmt::format("files of {}", cut(model.id));
    }
    for (std::size_t file = 0; file < model.file.size(); ++file) {
        if (!valid_file(model, file)) {
            return fmt::format("{} in {}", cut(model.file[file].name), cut(model.id));
        }
    }
    return std::nullopt;
}

std::optional<std::string> list_problem(const ModelList& list) {
    // Tested before the other rules, so a list in another format is reported as such and not by
    // some later rule.
    if (list.format != 1) {
        return fmt::format("format {}", list.format);
    }
    const std::string_view url = list.base_url;
    if (url.size() < 8 || !url.starts_with("https://") || url.back() == '/') {
        return fmt::format("base url {}", cut(url));
    }
    if (list.model.empty() || list.model.size() > MAX_MODELS) {
        return std::string("model count");
    }
    // The count was limited above, which bounds the comparison of each model with all earlier ones
    // to 64 models.
    for (std::size_t at = 0; at < list.model.size(); ++at) {
        if (auto problem = model_problem(list, at)) {
            return problem;
        }
    }
    return std::nullopt;
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Must stay a string literal: load_builtin passes data() to getenv, which reads up to the
// terminating zero.
constexpr std::string_view MANIFEST_VARIABLE = "VANTRO_MODEL_MANIFEST";

ModelList load_named_file(const char* named) {
    const std::filesystem::path path(named);
    // One byte more than parse accepts, so that a text of 262'145 bytes is not mistaken for one
    // that just fits; parse refuses it as too large.
    auto bytes = base::fs_util::read_limited(path, MAX_MANIFEST_BYTES + 1);
    if (!bytes) {
        base::log::error("shell::ml", "the model list {} could not be read: {}", path.string(),
                         bytes.error().message());
        // The empty list has format 0 and no models and has not been through list_problem, so
        // users must look at empty() before relying on its other fields.
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Bytes that are not UTF-8 are replaced by an empty text, which parse refuses for its missing
    // keys. The log line then speaks of a missing key, not of the encoding.
    auto list = ModelList::parse(base::utf8::is_valid(text) ? text : std::string_view{});
    if (!list) {
        base::log::error("shell::ml", "the model list {} is not used: {}", path.string(),
                         list.error().display());
        return {};
    }
    return std::move(*list);
}

}  // namespace

std::expected<ModelList, Error> ModelList::parse(std::string_view text) {
    // Measured before the byte order mark is removed, so the mark counts towards the limit.
    if (text.size() > MAX_MANIFEST_BYTES) {
        return std::unexpected(Error::manifest("too large"));
    }
    if (text.starts_with(BYTE_ORDER_MARK)) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    auto list = read_records(text);
    if (!list) {
        return list;
    }
    if (auto problem = list_problem(*list)) {
        return std::unexpected(Error::manifest(std::move(*problem)));
    }
    return list;
}

ModelList ModelList::load_builtin() {
    // A variable that is set but empty counts as unset. Once a file is named there is no way back
    // to the built-in text: if that file fails, the result is the empty list.
    if (const char* named = std::getenv(MANIFEST_VARIABLE.data()); named != nullptr && *named) {
        return load_named_file(named);
    }
    const std::string text =
        services::hidden::text(services::hidden::settings::model_manifest_bytes,
                               services::hidden::settings::model_manifest_seed);
    // This build may ship no list at all; a list that is given must pass.
    if (text.empty() && services::hidden::settings::model_manifest_bytes.empty()) {
        // Reached only when the build holds no bytes at all. Bytes that yield an empty text go on
        // to parse, fail there and end in the panic below.
        return {};
    }
    auto list = parse(text);
    if (!list) {
        services::panic(fmt::format("models/manifest.toml: {}", list.error().debug()));
    }
    return std::move(*list);
}

const ModelList& ModelList::builtin() {
    // Initialised once, even when several threads arrive together, and constant from then on. A
    // later change of the environment variable has no effect, and pointers to its models stay
    // valid while the program runs.
    static const ModelList LIST = load_builtin();
    return LIST;
}

bool ModelList::is_usable_here(const Model& candidate) const {
    if (candidate.files_for_this_computer().empty()) {
        return false;
    }
    if (!candidate.needs) {
        return true;
    }
    const Model* needed = find_model(*this, *candidate.needs);
    // The needed model can be null when the candidate comes from another list or this one was not
    // checked; the candidate then counts as unusable.
    return needed != nullptr && !needed->files_for_this_computer().empty();
}

// Gives null when no id matches. The pointer leads into list.model, so it is valid only while that
// list lives and its vector is not changed. In a list that passed parse, ids are unique and the
// first match is the only one.
const Model* find_model(const ModelList& list, std::string_view id) {
    const auto found = std::ranges::find(list.model, id, &Model::id);
    return found == list.model.end() ? nullptr : &*found;
}

}  // namespace ml
