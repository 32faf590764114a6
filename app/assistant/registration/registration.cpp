/*
 * Adds, removes and looks up this program's server entry in the settings files of Claude Desktop
 * (JSON) and Codex (TOML). `set_up` resolves the file, reads it, edits the text in memory and
 * hands the result to `write_config`, which makes a backup before it replaces anything; `status`
 * reads the same files and writes nothing. JSON is edited as text: `JsonReader` checks the whole
 * file but keeps each value as written, so foreign settings come back unchanged apart from the
 * spacing around members. The update functions return no text when there is nothing to change, and
 * an error when the file cannot be understood, which stops the edit before any write. The folders
 * come from the environment, with the password database as the fallback for the home folder.
 */
#include "app/assistant/registration/registration.hpp"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <span>
#include <system_error>

#include "app/assistant/registration/toml_edit.hpp"
#include "base/files.hpp"
#include "base/hex.hpp"
#include "base/json.hpp"
#include "base/utf8.hpp"

namespace assistant::registration {
namespace {

namespace fs_util = base::fs_util;

constexpr std::string_view CLAUDE_FOLDER = "Claude";
constexpr std::string_view CLAUDE_FILE = "claude_desktop_config.json";
constexpr std::string_view CODEX_FILE = "config.toml";
constexpr std::string_view JSON_CONTAINER = "mcpServers";
constexpr std::string_view TOML_CONTAINER = "mcp_servers";
constexpr std::string_view BRIDGE_ARGUMENT = "--mcp";
// Fifteen minutes for one tool call; only the Codex entry carries it.
constexpr std::int64_t TOOL_TIMEOUT_SEC = 900;
// Deeper JSON is refused rather than followed, so that a crafted file
// cannot exhaust the stack.
constexpr std::size_t JSON_DEPTH_LIMIT = 128;

// ---- JSON, kept as text ----------------------------------------------------

// One member of an object: the name as written and decoded, and the value
// exactly as written.
struct Member {
    std::string name_text;
    std::string name;
    std::string value_text;
};

std::string json_string(std::string_view text) {
    return base::json::to_text(base::json::Value(std::string(text)));
}

// A strict JSON reader that checks the whole text and gives the members of
// the top-level object with their value texts. Linear in the text.
class JsonReader {
public:
    // The reader only views the text, which must outlive it; the members it returns are copies.
    explicit JsonReader(std::string_view text) : text_(text) {}

    // For `{"a": 1, "b": [2]}` this gives the value texts `1` and `[2]`. Anything but white space
    // after the closing brace is an error, so a file with two objects in a row is refused rather
    // than cut short.
    std::expected<std::vector<Member>, std::string> object_members() {
        skip_space();
        if (peek() != '{') {
            if (at_end())
                return fail("EOF while parsing a value");
            return fail(fmt::format("invalid type: {}, expected a JSON object", found()));
        }
        auto members = object(0);
        if (!members)
            return members;
        skip_space();
        if (!at_end())
            return fail("trailing characters");
        return members;
    }

    // The text as one JSON string, decoded; none when it is something else.
    std::optional<std::string> whole_string() {
        skip_space();
        if (peek() != '"')
            return std::nullopt;
        auto decoded = string();
        skip_space();
        if (!decoded || !at_end())
            return std::nullopt;
        return *decoded;
    }

private:
    // The test is `>=` because `escape` steps once past the end when the text stops right after a
    // backslash.
    bool at_end() const { return at_ >= text_.size(); }
    // The zero returned at the end matches no JSON token, so callers need no bounds check before
    // comparing; `at_end` tells the end from a real zero byte.
    char peek() const { return at_end() ? '\0' : text_[at_]; }

    template <typename T = std::vector<Member>>
    std::expected<T, std::string> fail(std::string_view what) const {
        const std::string_view before = text_.substr(0, std::min(at_, text_.size()));
        const std::size_t line_start = before.rfind('\n');
        const std::string_view line =
            line_start == std::string_view::npos ? before : before.substr(line_start + 1);
        return std::unexpected(fmt::format("{} at line {} column {}", what,
                                           std::ranges::count(before, '\n') + 1,
                                           base::utf8::count_chars(line) + 1));
    }

    std::string found() const {
        switch (peek()) {
            case '[':
                return "an array";
            case '"':
                return "a string";
            case 't':
            case 'f':
                return "a boolean";
            case 'n':
                return "null";
            default:
                return "a number";
        }
    }

    void skip_space() {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++at_;
    }

    // Expects to stand on "{" and ends just past the matching "}". Repeated names are all kept in
    // order; the callers decide which one counts.
    std::expected<std::vector<Member>, std::string> object(std::size_t depth) {
        ++at_;
        std::vector<Member> members;
        skip_space();
        if (peek() == '}') {
            ++at_;
            return members;
        }
        while (true) {
            skip_space();
            // A comma must be followed by another name, so `{"a":1,}` fails here at the brace.
            if (at_end())
                return fail("EOF while parsing an object");
            if (peek() != '"')
                return fail("key must be a string");
            const std::size_t name_begin = at_;
            auto name = string();
            if (!name)
                return std::unexpected(name.error());
            const std::size_t name_end = at_;
            skip_space();
            if (peek() != ':')
                return fail(at_end() ? "EOF while parsing an object" : "expected `:`");
            ++at_;
            skip_space();
            const std::size_t value_begin = at_;
            if (auto done = value(depth + 1); !done)
                return std::unexpected(done.error());
            // The value's range is taken before the white space behind it is skipped, so
            // `value_text` begins and ends exactly with the value.
            members.push_back({std::string(text_.substr(name_begin, name_end - name_begin)),
                               std::move(*name),
                               std::string(text_.substr(value_begin, at_ - value_begin))});
            skip_space();
            if (peek() == ',') {
                ++at_;
            } else if (peek() == '}') {
                ++at_;
                return members;
            } else {
                return fail(at_end() ? "EOF while parsing an object" : "expected `,` or `}`");
            }
        }
    }

    // The top object's values have depth 1 and each level of nesting adds one, so depth 128 is
    // still read and 129 is refused. The members of nested objects are thrown away; what counts is
    // that the syntax was checked and `at_` moved past the value.
    std::expected<void, std::string> value(std::size_t depth) {
        if (depth > JSON_DEPTH_LIMIT)
            return fail<void>("recursion limit exceeded");
        switch (peek()) {
            case '{': {
                auto members = object(depth);
                if (!members)
                    return std::unexpected(members.error());
                return {};
            }
            case '[':
                return array(depth);
            case '"': {
                auto decoded = string();
                if (!decoded)
                    return std::unexpected(decoded.error());
                return {};
            }
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number();
        }
    }

    // After a comma a value is required, so `[1,]` reaches `number` at the bracket and fails with
    // "expected value".
    std::expected<void, std::string> array(std::size_t depth) {
        ++at_;
        skip_space();
        if (peek() == ']') {
            ++at_;
            return {};
        }
        while (true) {
            skip_space();
            if (auto done = value(depth + 1); !done)
                return done;
            skip_space();
            if (peek() == ',') {
                ++at_;
            } else if (peek() == ']') {
                ++at_;
                return {};
            } else {
                return fail<void>(at_end() ? "EOF while parsing a list" : "expected `,` or `]`");
            }
        }
    }

    // Only the word itself is matched; for "truex" the caller then fails on the "x", where it
    // wants a comma or a closing bracket.
    std::expected<void, std::string> literal(std::string_view word) {
        if (!text_.substr(at_).starts_with(word))
            return fail<void>("expected value");
        at_ += word.size();
        return {};
    }

    bool digits() {
        const std::size_t begin = at_;
        while (peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > begin;
    }

    // Also the place where a character that starts no JSON value ends up, hence "expected value"
    // when no digit is found. A leading zero ends the whole part: of "012" only "0" is read, and
    // the caller rejects the "1".
    std::expected<void, std::string> number() {
        if (at_end())
            return fail<void>("EOF while parsing a value");
        if (peek() == '-')
            ++at_;
        if (peek() == '0') {
            ++at_;
        } else if (!digits()) {
            return fail<void>("expected value");
        }
        if (peek() == '.') {
            ++at_;
            if (!digits())
                return fail<void>("invalid number");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-')
                ++at_;
            if (!digits())
                return fail<void>("invalid number");
        }
        return {};
    }

    std::expected<char32_t, std::string> hex4() {
        // `at_` stands behind a "u" that was really read, so it is not past the end and the
        // subtraction cannot wrap.
        if (text_.size() - at_ < 4)
            return fail<char32_t>("EOF while parsing a string");
        char32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            const auto v = base::hex_digit(text_[at_++]);
            if (!v) {
                return fail<char32_t>("invalid escape");
            }
            // Each digit moves the earlier ones up four bits: "00e9" gives 0, 0, 14 and then 14 *
            // 16 + 9 = 233.
            c = c * 16 + *v;
        }
        return c;
    }

    // Called with `at_` just behind the backslash; appends the decoded character to `out` as
    // UTF-8.
    std::expected<void, std::string> escape(std::string& out) {
        const char e = peek();
        ++at_;
        switch (e) {
            case '"':
                out += '"';
                return {};
            case '\\':
                out += '\\';
                return {};
            case '/':
                out += '/';
                return {};
            case 'b':
                out += '\b';
                return {};
            case 'f':
                out += '\f';
                return {};
            case 'n':
                out += '\n';
                return {};
            case 'r':
                out += '\r';
                return {};
            case 't':
                out += '\t';
                return {};
            case 'u':
                break;
            default:
                return fail<void>(at_end() ? "EOF while parsing a string" : "invalid escape");
        }
        auto c = hex4();
        if (!c)
            return std::unexpected(c.error());
        // A second half of a surrogate pair cannot stand first, and a lone half has no UTF-8 form,
        // so both halves must be present and in order.
        if (*c >= 0xDC00 && *c <= 0xDFFF)
            return fail<void>("lone leading surrogate in hex escape");
        if (*c >= 0xD800 && *c <= 0xDBFF) {
            if (!text_.substr(at_).starts_with("\\u")) {
                return fail<void>("unexpected end of hex escape");
            }
            at_ += 2;
            auto low = hex4();
            if (!low)
                return std::unexpected(low.error());
            if (*low < 0xDC00 || *low > 0xDFFF)
                return fail<void>("invalid unicode code point");
            *c = 0x10000 + ((*c - 0xD800) << 10) + (*low - 0xDC00);
        }
        base::utf8::append(out, *c);
        return {};
    }

    // Starts on the opening quote and ends behind the closing one. Bytes outside escapes are
    // copied without a UTF-8 check, which `read_config` has made for text that comes from a file.
    std::expected<std::string, std::string> string() {
        ++at_;
        std::string out;
        while (true) {
            if (at_end())
                return fail<std::string>("EOF while parsing a string");
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            // The cast matters where `char` is signed: bytes of non-ASCII characters would be
            // negative and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail<std::string>(
                    "control character (\\u0000-\\u001F) found while parsing a string");
            }
            ++at_;
            if (c != '\\') {
                out += c;
            } else if (auto done = escape(out); !done) {
                return std::unexpected(done.error());
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// "{", the members each on its own line `indent` + 2 spaces in, "}".
std::string object_text(const std::vector<Member>& members, std::size_t indent) {
    // With indent 0 and one member "a" of value 1, the result is "{", then two spaces and `"a":
    // 1`, then "}", on three lines. Values go in as they are, so a nested value keeps its own
    // layout, whatever `indent` is.
    if (members.empty())
        return "{}";
    std::string out = "{\n";
    for (std::size_t k = 0; k < members.size(); ++k) {
        if (k > 0)
            out += ",\n";
        out += std::string(indent + 2, ' ') + members[k].name_text + ": " + members[k].value_text;
    }
    return out + "\n" + std::string(indent, ' ') + "}";
}

// Gives, for example, `{"command":"/opt/bin/vantro","args":["--mcp"]}`. The command passes through
// `json_string`, so quotes and backslashes in a path are escaped.
std::string claude_entry_value(const ServerEntry& entry) {
    return "{\"command\":" + json_string(command_text(entry)) + ",\"args\":[" +
           json_string(BRIDGE_ARGUMENT) + "]}";
}

// JSON readers take the last of members with the same name, Claude Desktop
// and Python among them; so the last "mcpServers" is the one that counts.
std::vector<Member>::iterator last_named(std::vector<Member>& members, std::string_view name) {
    // The base of a reverse iterator lies one place behind the element it refers to. With the
    // names a, b, a the search for "a" stops at index 2, `base()` is index 3, and `prev` leads
    // back to 2.
    const auto found = std::find_if(members.rbegin(), members.rend(),
                                    [&](const Member& m) { return m.name == name; });
    return found == members.rend() ? members.end() : std::prev(found.base());
}

// Changes the same container that `read_claude_settings` took the servers from; an earlier
// duplicate stays as written. A new container goes last, so the order of the other settings does
// not change.
void set_container(std::vector<Member>& top, std::string value_text) {
    const auto found = last_named(top, JSON_CONTAINER);
    if (found != top.end()) {
        found->value_text = std::move(value_text);
        return;
    }
    top.push_back(
        {json_string(JSON_CONTAINER), std::string(JSON_CONTAINER), std::move(value_text)});
}

// In the place of the first server of the name, later ones dropped, so that
// every reader sees this one; else last.
void set_server(std::vector<Member>& servers, std::string_view name, std::string value_text) {
    // With servers a, x, b, x, setting "x" gives a, the new x, b.
    const auto first = std::ranges::find(servers, name, &Member::name);
    if (first == servers.end()) {
        servers.push_back({json_string(name), std::string(name), std::move(value_text)});
        return;
    }
    first->value_text = std::move(value_text);
    servers.erase(std::remove_if(std::next(first), servers.end(),
                                 [&](const Member& m) { return m.name == name; }),
                  servers.end());
}

// Steps 1 and 2 of an edit: the top-level members and the server list.
struct ClaudeSettings {
    // `top` still holds the container's old text while `servers` is edited; the change takes
    // effect only when `set_container` puts the new text back.
    std::vector<Member> top;
    std::vector<Member> servers;
};

std::expected<ClaudeSettings, std::string> read_claude_settings(
    std::optional<std::string_view> text) {
    ClaudeSettings settings;
    // A missing file, an empty one and one of white space alone all count as settings without
    // members, so setting up can start from nothing.
    if (text && !base::utf8::trim(*text).empty()) {
        auto top = JsonReader(*text).object_members();
        if (!top)
            return std::unexpected("not valid JSON settings (" + top.error() + ")");
        settings.top = std::move(*top);
    }
    const auto container = last_named(settings.top, JSON_CONTAINER);
    // No container is the normal state before the first server is added, so the empty list is not
    // an error.
    if (container == settings.top.end())
        return settings;
    // The value text has no leading white space, so its first character tells the type. Refusing
    // other types keeps an edit from overwriting a value that this code does not understand.
    if (!container->value_text.starts_with('{')) {
        return std::unexpected(fmt::format("\"{}\" is not an object", JSON_CONTAINER));
    }
    // Already checked as part of the whole text.
    settings.servers =
        JsonReader(container->value_text).object_members().value_or(std::vector<Member>{});
    return settings;
}

// ---- files -------------------------------------------------------------------

ConfigError io_failure(const Path& path, base::IoError error) {
    return {path, std::move(error)};
}

bool folder_exists(const Path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// Whether bytes cut at a read limit are UTF-8, allowing the cut to fall
// inside the last character.
bool valid_up_to_cut(std::string_view bytes) {
    // Steps back over at most three continuation bytes to the start of the last character and
    // leaves that character out. If the bytes end in E2 82, the first two of the three bytes of
    // "€", the second step meets E2 and `keep` becomes the size less 2. The answer only decides
    // which error `read_config` gives for a file over the limit.
    std::size_t keep = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) != 0x80) {
            if (byte >= 0xC0)
                keep = bytes.size() - back;
            break;
        }
    }
    return base::utf8::is_valid(bytes.substr(0, keep)) || base::utf8::is_valid(bytes);
}

// A path that cannot be resolved, such as one to a file not yet made, is used as given.
Path resolved_or_same(const Path& path) {
    std::error_code error;
    Path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved;
}

// The original is read in full before the backup is touched, and the backup gets its name only
// after the copy is synced, so a failure up to then leaves an earlier backup in place.
std::expected<void, base::IoError> copy_to_backup(const fs_util::SaveTarget& original,
                                                  const Path& backup) {
    auto bytes = fs_util::read_limited(original.path, CONFIG_SIZE_LIMIT);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto target = fs_util::find_save_target(backup);
    if (!target)
        return std::unexpected(target.error());
    // The copy is as private as the file: settings may hold keys.
    target->mode = original.mode;
    target->group = original.group;
    auto file = fs_util::TempFile::create_for(*target);
    if (!file)
        return std::unexpected(file.error());
    if (auto done = file->write_all(*bytes); !done)
        return done;
    if (auto done = file->sync(); !done)
        return done;
    return file->replace(target->path, target->was);
}

std::expected<void, base::IoError> write_through_temporary(const fs_util::SaveTarget& target,
                                                           const Path& temporary,
                                                           std::string_view text) {
    // A leftover of an earlier attempt goes; a folder of that name stays and
    // makes the creation below fail.
    ::unlink(temporary.c_str());
    const bool present = target.was == fs_util::TargetWas::Present;
    // A new file gets the usual mode through the umask; an old file's mode
    // is set exactly once the temporary is private.
    auto file = fs_util::TempFile::create_at(temporary, present ? 0600 : 0666);
    if (!file)
        return std::unexpected(file.error());
    // An existing file keeps its group and mode. The group is set before the mode, because the
    // mode may open the file to the group, and that should not be the group the temporary happened
    // to be created with. The user id of -1 leaves the owner alone.
    if (present) {
        if (target.group)
            (void)::fchown(file->fd(), static_cast<uid_t>(-1), *target.group);
        if (::fchmod(file->fd(), target.mode) != 0)
            return std::unexpected(base::IoError::last());
    }
    // The sync comes before the replacement, so the final name does not come to stand for text
    // that has not reached the disk.
    if (auto done = file->write_all(std::as_bytes(std::span(text))); !done)
        return done;
    if (auto done = file->sync(); !done)
        return done;
    return file->replace(target.path, target.was);
}

}  // namespace

std::string command_text(const ServerEntry& entry) {
    return base::utf8::replace_invalid(entry.command.native());
}

// Gives "path: cause", with the path made valid UTF-8 for display.
std::string ConfigError::text() const {
    const std::string cause_text = std::holds_alternative<std::string>(cause)
                                       ? std::get<std::string>(cause)
                                       : std::get<base::IoError>(cause).message();
    return base::utf8::replace_invalid(path.native()) + ": " + cause_text;
}

// Each assistant has one file at present; the result is a list, and both `set_up` and `status`
// loop over it.
std::vector<Path> config_path(Assistant assistant, const AssistantFolders& folders) {
    if (assistant == Assistant::Codex)
        return {folders.codex_home / CODEX_FILE};
    return {folders.roaming / CLAUDE_FOLDER / CLAUDE_FILE};
}

// No value means that there is no file, which differs from an empty file's empty text. Every other
// failure to open is an error, so that a file that exists but cannot be read is not mistaken for a
// missing one and replaced.
std::expected<std::optional<std::string>, ConfigError> read_config(const Path& path) {
    auto fd = fs_util::open_regular_file(path);
    if (!fd) {
        if (fd.error().code == std::errc::no_such_file_or_directory)
            return std::nullopt;
        return std::unexpected(io_failure(path, fd.error()));
    }
    // Read in pieces, so that a small file takes little memory; one byte
    // past the limit tells that the file is too large.
    std::string text;
    std::array<char, 65536> piece{};
    while (text.size() <= CONFIG_SIZE_LIMIT) {
        // With exactly the limit already read, one more byte is asked for: if it comes, the file
        // is too large; if the read returns 0, the file is accepted.
        const std::size_t wanted = std::min(piece.size(), CONFIG_SIZE_LIMIT + 1 - text.size());
        const ssize_t got = ::read(fd->get(), piece.data(), wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(io_failure(path, base::IoError::last()));
        if (got == 0)
            break;
        text.append(piece.data(), static_cast<std::size_t>(got));
    }
    const bool over_limit = text.size() > CONFIG_SIZE_LIMIT;
    // The encoding is judged before the size, so an oversized binary file is reported as not being
    // UTF-8.
    if (!(over_limit ? valid_up_to_cut(text) : base::utf8::is_valid(text))) {
        return std::unexpected(
            io_failure(path, base::IoError::of(std::errc::illegal_byte_sequence,
                                               "stream did not contain valid UTF-8")));
    }
    if (over_limit)
        return std::unexpected(ConfigError{path, std::string("the file is too large")});
    return text;
}

// With `entry` the server is added or replaced, without it removed. The result is the file's whole
// new text.
Edited update_claude_config(std::optional<std::string_view> text, std::string_view name,
                            const std::optional<ServerEntry>& entry) {
    auto settings = read_claude_settings(text);
    if (!settings)
        return std::unexpected(settings.error());
    std::vector<Member>& servers = settings->servers;
    if (entry) {
        set_server(servers, name, claude_entry_value(*entry));
    } else if (std::erase_if(servers, [&](const Member& m) { return m.name == name; }) == 0) {
        // Nothing was removed, so the caller gets no text and has no reason to rewrite the file.
        return std::nullopt;
    }
    // The servers are laid out at indent 2 because their object is itself a member of the top one:
    // their names stand 4 spaces in and the closing brace 2. When the last server goes, the
    // container stays behind as "{}".
    set_container(settings->top, object_text(servers, 2));
    return object_text(settings->top, 0) + "\n";
}

// Follows the same contract as `update_claude_config`: new text, no value when there is nothing to
// remove, or an error. Missing text is parsed as an empty document.
Edited update_codex_config(std::optional<std::string_view> text, std::string_view name,
                           const std::optional<ServerEntry>& entry) {
    auto document = toml_edit::Document::parse(std::string(text.value_or("")));
    if (!document)
        return std::unexpected("not valid TOML settings (" + document.error() + ")");
    const toml_edit::Kind kind = document->kind_of(TOML_CONTAINER);
    if (kind == toml_edit::Kind::Absent && !entry)
        return std::nullopt;
    // `mcp_servers` exists but holds something that is not a table, so neither adding nor removing
    // may go on.
    if (kind == toml_edit::Kind::Other) {
        return std::unexpected(fmt::format("\"{}\" is not a table", TOML_CONTAINER));
    }
    if (entry) {
        const std::vector<toml_edit::Field> fields{
            {"command", command_text(*entry)},
            {"args", std::vector<std::string>{std::string(BRIDGE_ARGUMENT)}},
            {"tool_timeout_sec", TOOL_TIMEOUT_SEC},
        };
        if (auto done = document->set_table(TOML_CONTAINER, name, fields); !done) {
            return std::unexpected(done.error());
        }
    } else {
        auto removed = document->remove(TOML_CONTAINER, name);
        if (!removed)
            return std::unexpected(removed.error());
        if (!*removed)
            return std::nullopt;
    }
    return document->text();
}

// Returns the backup's path, or none when there was no earlier file to save. A failed backup ends
// the call before the settings file is touched.
std::expected<std::optional<Path>, ConfigError> write_config(const Path& path,
                                                             std::string_view text,
                                                             std::string_view name) {
    const Path folder = path.parent_path();
    if (folder.empty() || !path.has_filename())
        return std::unexpected(ConfigError{path, std::string("no folder")});
    std::error_code created;
    // Folders that already exist are not an error. This must come before the save target is looked
    // up, because the assistant's folder may not be there yet.
    std::filesystem::create_directories(folder, created);
    if (created)
        return std::unexpected(io_failure(path, {created, {}}));
    auto target = fs_util::find_save_target(path);
    if (!target)
        return std::unexpected(io_failure(path, target.error()));
    const std::string file = target->path.filename().native();
    std::optional<Path> backup;
    if (target->was == fs_util::TargetWas::Present) {
        // For "config.toml" and the name "vantro" the backup is "config.toml.vantro.bak" and the
        // temporary ".config.toml.vantro.tmp". Both lie beside `target->path`, the file really
        // written, which keeps the replacement within one folder.
        backup = target->path.parent_path() / fmt::format("{}.{}.bak", file, name);
        if (auto done = copy_to_backup(*target, *backup); !done) {
            return std::unexpected(io_failure(path, done.error()));
        }
    }
    const Path temporary = target->path.parent_path() / fmt::format(".{}.{}.tmp", file, name);
    if (auto done = write_through_temporary(*target, temporary, text); !done) {
        return std::unexpected(io_failure(path, done.error()));
    }
    return backup;
}

std::expected<std::vector<SetUpOutcome>, ConfigError> set_up(Assistant assistant,
                                                             const AssistantFolders& folders,
                                                             const ServerEntry& entry) {
    std::vector<SetUpOutcome> outcomes;
    for (const Path& candidate : config_path(assistant, folders)) {
        // Resolved up front, so that reading, writing, errors and the outcome all speak of the
        // same file, even when the settings file is a symbolic link.
        const Path resolved = resolved_or_same(candidate);
        auto text = read_config(resolved);
        if (!text)
            return std::unexpected(text.error());
        // Only a view, so `text` has to stay alive until the edit is done.
        const std::optional<std::string_view> current =
            *text ? std::optional<std::string_view>(**text) : std::nullopt;
        auto edited = assistant == Assistant::ClaudeDesktop
                          ? update_claude_config(current, entry.name, entry)
                          : update_codex_config(current, entry.name, entry);
        if (!edited)
            return std::unexpected(ConfigError{resolved, edited.error()});
        if (!*edited)
            continue;  // an entry always gives new text
        auto backup = write_config(resolved, **edited, entry.name);
        if (!backup)
            return std::unexpected(backup.error());
        outcomes.push_back({resolved, *backup});
    }
    return outcomes;
}

namespace {

// The command a file registers under `name`; none when it registers none,
// or the error text.
std::expected<std::optional<std::string>, std::string> registered_command(Assistant assistant,
                                                                          std::string_view text,
                                                                          std::string_view name) {
    // Only settings that cannot be parsed are an error. An entry of an unexpected shape, such as a
    // server that is not an object or a command that is not a string, counts as none registered.
    if (assistant == Assistant::Codex) {
        auto document = toml_edit::Document::parse(std::string(text));
        if (!document)
            return std::unexpected("not valid TOML settings (" + document.error() + ")");
        return document->string_at({TOML_CONTAINER, name, "command"});
    }
    auto settings = read_claude_settings(text);
    if (!settings)
        return std::unexpected(settings.error());
    const auto server = last_named(settings->servers, name);
    if (server == settings->servers.end() || !server->value_text.starts_with('{'))
        return std::nullopt;
    auto members = JsonReader(server->value_text).object_members();
    if (!members)
        return std::nullopt;
    const auto command = last_named(*members, "command");
    if (command == members->end())
        return std::nullopt;
    // The command is still JSON text here and must be decoded before it can serve as a path:
    // `"\/opt\/vantro"` becomes /opt/vantro.
    return JsonReader(command->value_text).whole_string();
}

// Both sides are resolved first, so a link and its target are equal; a path to a missing program
// is compared as written. The comparison goes part by part, so doubled slashes make no difference.
bool same_file_path(const Path& a, const Path& b) {
    return std::ranges::equal(resolved_or_same(a), resolved_or_same(b));
}

// A missing file and a file without the entry both mean "not set up"; a file that cannot be read
// or parsed is reported with its reason instead, so that the two cases are not confused.
Status file_status(Assistant assistant, const Path& candidate, const ServerEntry& entry) {
    auto text = read_config(candidate);
    if (!text)
        return Unreadable{text.error().text()};
    if (!*text)
        return NotSetUp{};
    auto command = registered_command(assistant, **text, entry.name);
    if (!command)
        return Unreadable{ConfigError{candidate, command.error()}.text()};
    if (!*command)
        return NotSetUp{};
    const Path registered(**command);
    // The registered command may also be one of the entry's other paths to this program, which
    // count as set up here too.
    if (same_file_path(registered, entry.command) ||
        std::ranges::any_of(entry.also_this_program,
                            [&](const Path& other) { return same_file_path(registered, other); }))
        return SetUpHere{};
    return SetUpElsewhere{**command};
}

}  // namespace

Status status(Assistant assistant, const AssistantFolders& folders, const ServerEntry& entry) {
    const std::vector<Path> candidates = config_path(assistant, folders);
    // The folder is tested, not the file: an assistant may have its folder but no settings yet,
    // and then the answer is "not set up" rather than "not found".
    if (std::ranges::none_of(candidates,
                             [](const Path& p) { return folder_exists(p.parent_path()); })) {
        return NotFound{};
    }
    Status aggregate = NotSetUp{};
    for (const Path& candidate : candidates) {
        if (std::holds_alternative<SetUpHere>(aggregate))
            break;
        Status one = file_status(assistant, candidate, entry);
        // A file without the entry does not override what another one reported, and `SetUpHere`
        // ends the search. Otherwise the last file with something to report decides.
        if (!std::holds_alternative<NotFound>(one) && !std::holds_alternative<NotSetUp>(one)) {
            aggregate = std::move(one);
        }
    }
    return aggregate;
}

// Compares whole path parts, ignoring ASCII case: "/Apps/Vantro/bin" is inside "/apps/vantro",
// while "/apps/vantro2" is not. A folder is inside itself. Nothing is looked up on disk, so a
// caller that wants links or ".." followed must resolve both paths first.
bool path_is_inside(const Path& path, const Path& folder) {
    const auto lowered = [](const Path& p) {
        std::string text = base::utf8::replace_invalid(p.native());
        std::ranges::transform(text, text.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        std::vector<std::string> parts;
        for (const Path& part : Path(text)) {
            // A trailing slash yields an empty last part, which would otherwise make "/a/" differ
            // from "/a".
            if (!part.empty())
                parts.push_back(part.native());
        }
        return parts;
    };
    const std::vector<std::string> inner = lowered(path);
    const std::vector<std::string> outer = lowered(folder);
    // The size test must come first, since `std::equal` reads as many parts of `inner` as `outer`
    // has.
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace assistant::registration

namespace assistant::registration {

// The value is copied, because a later change of the environment may invalidate the pointer. A
// variable set to nothing gives an empty string, not none.
std::optional<std::string> process_environment(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

namespace {

// An empty or relative value counts as unset, so the caller falls back to its default instead of
// using a folder that depends on the working directory.
std::optional<std::filesystem::path> absolute_folder(const Environment& environment,
                                                     const char* name) {
    std::optional<std::string> value = environment(name);
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path folder(*value);
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> home_folder(const Environment& environment) {
    if (auto home = absolute_folder(environment, "HOME"))
        return home;
    // `getpwuid_r` keeps the entry's strings in this buffer, so the folder is copied into a path
    // before returning. It reports an unknown user as success with a null `found`, hence the
    // separate test; an entry too big for the buffer gives none.
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

// With only HOME=/home/u set, the folders are /home/u/.config and /home/u/.codex; each of the two
// variables replaces just its own folder. Without a home folder there is no result, even if both
// variables are set.
std::optional<registration::AssistantFolders> codex_home(const Environment& environment) {
    const std::optional<std::filesystem::path> home = home_folder(environment);
    if (!home)
        return std::nullopt;
    return registration::AssistantFolders{
        .roaming = absolute_folder(environment, "XDG_CONFIG_HOME").value_or(*home / ".config"),
        .codex_home = absolute_folder(environment, "CODEX_HOME").value_or(*home / ".codex"),
    };
}

}  // namespace assistant::registration
