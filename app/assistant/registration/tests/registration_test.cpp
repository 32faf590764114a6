/*
 * Runs the text editors on strings in memory and the file functions inside real temporary folders,
 * and compares whole results and messages byte for byte. An edited text is checked twice: against
 * the expected bytes, and by a python3 process that parses it and prints our entry, so a wrong
 * expectation that is not valid JSON or TOML is caught as well. The tests share no files, since
 * each one that touches the disk makes its own `Folder`. What they do share is `ENTRY` and the
 * texts derived from it, which have to change together.
 */
#include "app/assistant/registration/registration.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/testing/tool_output/tool_output.hpp"

namespace assistant::registration {
namespace {

namespace fs = std::filesystem;
using base::testing_support::command_output;

// `also_this_program` keeps its empty default here; the status test builds its own entry to cover
// it. The command is a literal that no test needs to find on disk, because the editors just write
// it down.
const ServerEntry ENTRY{"zelm-sound", "/opt/zelm/vantro"};
// This is the form written into the file, without spaces after colons and commas. The read-back
// constants below have those spaces because Python's `json.dumps` adds them, so the two forms
// cannot be exchanged.
constexpr std::string_view ENTRY_JSON = R"({"command":"/opt/zelm/vantro","args":["--mcp"]})";
constexpr std::string_view ENTRY_TOML =
    "command = \"/opt/zelm/vantro\"\nargs = [\"--mcp\"]\ntool_timeout_sec = 900\n";
// What Python reads back as our entry.
constexpr std::string_view CLAUDE_READ_BACK =
    R"({"command": "/opt/zelm/vantro", "args": ["--mcp"]})";
// The keys stand in the order of `ENTRY_TOML`: tomllib fills its dictionary in file order and
// `json.dumps` keeps that order, so reordering the written keys changes this text too.
constexpr std::string_view CODEX_READ_BACK =
    R"({"command": "/opt/zelm/vantro", "args": ["--mcp"], "tool_timeout_sec": 900})";

// A fresh temporary folder that lives as long as the object and is deleted with everything in it.
// Declared first in a test, it outlives the paths and results built from it, and it is also
// cleaned up when a failed ASSERT leaves the test early.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "registration-XXXXXX").string();
        // `mkdtemp` replaces the six X in the buffer it is given and returns that buffer, so the
        // pattern has to be a mutable string, and the path is copied before the string goes away.
        path_ = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ignored;
        // Entries cannot be deleted from a folder without write permission, and one test sets its
        // folder to 0555. The owner's rights are therefore added back before the removal. Both
        // calls take an error code, so that nothing is thrown out of the destructor.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Replaces whatever the file held. Parent folders are made first because `ofstream` does not
// create them, and the stream is a temporary, so the text is flushed and closed when the statement
// ends and the code under test sees all of it.
void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares about existence has to ask for it separately.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Another program's reading of a result: Python's json or tomllib loads the
// file and prints our entry, or null, as JSON.
std::string read_back(Assistant assistant, std::string_view text) {
    const Folder folder;
    const fs::path file = folder.path() / "settings";
    write_file(file, text);
    // The program is put between double quotes on a shell command line, so its own strings use
    // single quotes. A missing table or entry becomes `None` through the two `get` calls and
    // prints as `null`, which is what the removal cases expect.
    const std::string program =
        assistant == Assistant::ClaudeDesktop
            ? "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
              "print(json.dumps(d.get('mcpServers',{}).get('zelm-sound')))"
            : "import json,sys,tomllib; d=tomllib.load(open(sys.argv[1],'rb'))\n"
              "print(json.dumps(d.get('mcp_servers',{}).get('zelm-sound')))";
    std::string out = command_output("python3 -c \"" + program + "\" '" + file.string() + "'");
    // `print` ends its output with one line break; it is dropped so that the result compares equal
    // to the one-line constants.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// One edit: the file's text before (none stands for an absent file), whether the entry is added or
// removed, and the text that must come out. Both editors' tables use it, but they mark "nothing to
// change" differently: the Claude table by an empty `after`, the Codex table by "-".
struct EditCase {
    const char* what;
    std::optional<std::string> before;
    bool with_entry;
    std::string after;  // exact bytes; empty: nothing to change
};

// Wraps ready-made member lines in the layout the editor gives a file that holds nothing but
// servers. The caller supplies the four-space indentation and the commas between members, and
// leaves out the last line break.
std::string claude_file(std::string_view servers_lines) {
    return "{\n  \"mcpServers\": {\n" + std::string(servers_lines) + "\n  }\n}\n";
}

TEST(ClaudeConfig, EditsGiveTheExactBytesAndPythonReadsThem) {
    const std::string ours = "    \"zelm-sound\": " + std::string(ENTRY_JSON);
    const std::string new_file = claude_file(ours);
    const std::vector<EditCase> cases{
        {"absent", std::nullopt, true, new_file},
        {"empty", "", true, new_file},
        {"white space only", " \n\t\r\n ", true, new_file},
        {"other servers and settings",
         R"({"theme":"dark","mcpServers":{"other":{"command":"npx", "args":[ "-y" ]}},"n":1.50})",
         true,
         "{\n  \"theme\": \"dark\",\n  \"mcpServers\": {\n    \"other\": {\"command\":\"npx\", "
         "\"args\":[ "
         "\"-y\" ]},\n" +
             ours + "\n  },\n  \"n\": 1.50\n}\n"},
        {"odd formatting kept inside values",
         "\n  {  \"list\" :[1,\n   2 ]  ,\n\"esc\\u0041\" : \"\\u00e9\\n\"}  \n", true,
         "{\n  \"list\": [1,\n   2 ],\n  \"esc\\u0041\": \"\\u00e9\\n\",\n  \"mcpServers\": {\n" +
             ours + "\n  }\n}\n"},
        {"an older entry of ours replaced in place",
         R"({"mcpServers":{"a":1,"zelm-sound":{"command":"/old/vantro","args":["--mcp"]},"b":2}})",
         true, claude_file("    \"a\": 1,\n" + ours + ",\n    \"b\": 2")},
        // Readers take the last of repeated names, so the last gets it.
        {"two mcpServers members: the last gets it",
         R"({"mcpServers":{"a":1},"x":2,"mcpServers":{"b":2}})", true,
         "{\n  \"mcpServers\": {\"a\":1},\n  \"x\": 2,\n  \"mcpServers\": {\n    \"b\": 2,\n" +
             ours + "\n  }\n}\n"},
        {"our name twice: the first place gets it, the later one goes",
         R"({"mcpServers":{"zelm-sound":1,"a":2,"zelm-sound":3}})", true,
         claude_file(ours + ",\n    \"a\": 2")},
        {"removal keeps the others", R"({"mcpServers":{"a":1,"zelm-sound":{},"b":[]},"c":null})",
         false, "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"b\": []\n  },\n  \"c\": null\n}\n"},
        {"removal of the last server leaves an empty object", R"({"mcpServers":{"zelm-sound":{}}})",
         false, "{\n  \"mcpServers\": {}\n}\n"},
        {"removal removes every member of the name",
         R"({"mcpServers":{"zelm-sound":1,"a":2,"zelm-sound":3}})", false,
         claude_file("    \"a\": 2")},
        {"removal from a file without it writes nothing", R"({"mcpServers":{"a":1}})", false, ""},
        {"removal from an absent file writes nothing", std::nullopt, false, ""},
        {"removal without mcpServers writes nothing", R"({"a":1})", false, ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The view points into the string held by the case, which outlives the call; none stays
        // none, so an absent file remains distinct from an empty one.
        const std::optional<std::string_view> before =
            c.before ? std::optional<std::string_view>(*c.before) : std::nullopt;
        // The last argument chooses between adding and removing. The name is passed on its own
        // because a removal has no entry to take it from.
        auto edited = update_claude_config(before, ENTRY.name,
                                           c.with_entry ? std::optional(ENTRY) : std::nullopt);
        // Two layers are unwrapped in turn: the outer one says whether the text was understood,
        // the inner one whether there is anything to write. Success with an empty inner value is
        // the "leave the file alone" answer.
        ASSERT_TRUE(edited.has_value()) << edited.error();
        if (c.after.empty()) {
            EXPECT_FALSE(edited->has_value());
            continue;
        }
        ASSERT_TRUE(edited->has_value());
        EXPECT_EQ(**edited, c.after);
        // This also guards the choice among repeated names. Python keeps the last of two
        // `mcpServers` members, so an entry put in the first one would read back as `null`.
        EXPECT_EQ(read_back(Assistant::ClaudeDesktop, **edited),
                  c.with_entry ? std::string(CLAUDE_READ_BACK) : "null");
    }
}

TEST(ClaudeConfig, CommandTextIsEscaped) {
    // The path mixes the characters JSON must escape (quotes, a backslash, the control byte 01)
    // with the byte FF, which is not valid UTF-8. The first kinds have to survive a round trip,
    // while FF turns into U+FFFD and cannot be recovered from the file.
    const ServerEntry odd{"zelm-sound", "/opt/a \"b\"\\c\x01/\xff"};
    auto edited = update_claude_config(std::nullopt, odd.name, odd);
    ASSERT_TRUE(edited && *edited);
    EXPECT_NE((*edited)->find(R"({"command":"/opt/a \"b\"\\c\u0001/)"
                              "\xEF\xBF\xBD"
                              R"(","args":["--mcp"]})"),
              std::string::npos);
    EXPECT_EQ(read_back(Assistant::ClaudeDesktop, **edited),
              R"({"command": "/opt/a \"b\"\\c\u0001/\ufffd", "args": ["--mcp"]})");
}

TEST(ClaudeConfig, RefusedTextsSayWhy) {
    // Columns count from 1. In `{"a":1` the six characters are used up, so the end of input is
    // column 7; in `{"a":1}}` the surplus brace is itself the eighth character. The nested case is
    // balanced, so depth alone can refuse it: five characters precede the brackets, which makes
    // column 134 the 129th of the 200.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"mcpServers":[1]})", "\"mcpServers\" is not an object"},
        {R"({"mcpServers":"x"})", "\"mcpServers\" is not an object"},
        {"[1]",
         "not valid JSON settings (invalid type: an array, expected a JSON object at line 1 column "
         "1)"},
        {"\n \"text\"",
         "not valid JSON settings (invalid type: a string, expected a JSON object at line 2 column "
         "2)"},
        {"{\"a\":1", "not valid JSON settings (EOF while parsing an object at line 1 column 7)"},
        {"{\"a\":1}}", "not valid JSON settings (trailing characters at line 1 column 8)"},
        {"{\"a\":01}", "not valid JSON settings (expected `,` or `}` at line 1 column 7)"},
        {"{\"a\":tru}", "not valid JSON settings (expected value at line 1 column 6)"},
        {"{\"a\":\"\\x\"}", "not valid JSON settings (invalid escape at line 1 column 9)"},
        {"{\"é\":\n  \"\\ud800\"}",
         "not valid JSON settings (unexpected end of hex escape at line 2 column 10)"},
        {"{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}",
         "not valid JSON settings (recursion limit exceeded at line 1 column 134)"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        // A removal has to refuse these texts with the same message as an addition. If it answered
        // "nothing to change" instead, the caller would take a file that was not understood for
        // one without our entry.
        for (const bool with_entry : {true, false}) {
            auto edited = update_claude_config(text, ENTRY.name,
                                               with_entry ? std::optional(ENTRY) : std::nullopt);
            ASSERT_FALSE(edited.has_value());
            EXPECT_EQ(edited.error(), message);
        }
    }
}

// The entry as a table of its own, the form used whenever the file has no inline `mcp_servers`
// table to hold it. Blank lines around it are left to the expected texts, since they depend on the
// neighbours.
std::string codex_section() {
    return "[mcp_servers.zelm-sound]\n" + std::string(ENTRY_TOML);
}

TEST(CodexConfig, EditsGiveTheExactBytesAndPythonReadsThem) {
    // TOML does not let a header extend an inline table, so when `mcp_servers` is written as `{
    // ... }` the entry must go between those braces, on one line.
    const std::string inline_ours =
        R"(zelm-sound = { command = "/opt/zelm/vantro", args = ["--mcp"], tool_timeout_sec = 900 })";
    // Comments at the end of a line, inside an array and at the end of the file, plus uneven
    // spacing around `=`, would be lost by parsing and printing the file again. The case shows
    // that they are kept and that the new section goes in ahead of the closing comment.
    const std::string commented =
        "# Codex settings\n"
        "model = \"o3\"  # the model\n"
        "\n"
        "[profiles.fast]\n"
        "model   =   'o4-mini'\n"
        "\n"
        "[mcp_servers.other]\n"
        "command = \"npx\"\n"
        "args = [\n  \"-y\", # the package\n  \"other\",\n]\n"
        "\n"
        "# the end\n";
    // Unlike the JSON editor, this one leaves the surrounding layout alone and sees to one blank
    // line before a new section: `a = 1` without a line break gets two, one to end the line and
    // one for the gap. In the quoted-key case `keep = true` must stay above the new header,
    // because a key below a header belongs to that table. Spellings such as
    // `'mcp_servers'."zelm-sound"` name the same key as the bare form and have to be found too.
    const std::vector<EditCase> cases{
        {"absent", std::nullopt, true, codex_section()},
        {"empty", "", true, codex_section()},
        {"white space only", "\n\n", true, "\n\n\n" + codex_section()},
        {"comments, other tables and odd layout kept", commented, true,
         "# Codex settings\nmodel = \"o3\"  # the model\n\n[profiles.fast]\nmodel   =   "
         "'o4-mini'\n\n"
         "[mcp_servers.other]\ncommand = \"npx\"\nargs = [\n  \"-y\", # the package\n  "
         "\"other\",\n]\n\n" +
             codex_section() + "\n# the end\n"},
        {"no final line break", "a = 1", true, "a = 1\n\n" + codex_section()},
        {"an older entry of ours replaced in place, its sub-tables gone",
         "[mcp_servers.zelm-sound]  # ours\ncommand = \"/old\"\nenv = { A = \"1\" }\n\n"
         "[mcp_servers.zelm-sound.env2]\nx = 1\n\n[other]\ny = 2\n",
         true, codex_section() + "\n[other]\ny = 2\n"},
        {"a dotted older entry under an explicit table",
         "[mcp_servers]\nzelm-sound.command = \"/old\"\nother.command = \"y\"\n\n[z]\n", true,
         "[mcp_servers]\nother.command = \"y\"\n\n" + codex_section() + "\n[z]\n"},
        {"a quoted older entry at the top level",
         "'mcp_servers'.\"zelm-sound\" = { command = \"/old\" }\nkeep = true\n", true,
         "keep = true\n\n" + codex_section()},
        {"header-like text in a multi-line string is not a header",
         "notes = \"\"\"\n[mcp_servers.zelm-sound]\n\"\"\"\nwhen = 1979-05-27 07:32:00Z\n", true,
         "notes = \"\"\"\n[mcp_servers.zelm-sound]\n\"\"\"\nwhen = 1979-05-27 07:32:00Z\n\n" +
             codex_section()},
        {"inline table with others", "mcp_servers = { other = { command = \"x\" } }  # inline\n",
         true, "mcp_servers = { other = { command = \"x\" }, " + inline_ours + " }  # inline\n"},
        {"empty inline table", "mcp_servers = {}\n", true,
         "mcp_servers = { " + inline_ours + " }\n"},
        {"inline older entry replaced in place",
         "mcp_servers = {a=1,zelm-sound={command=\"/old\"},b=2}\n", true,
         "mcp_servers = {a=1," + inline_ours + ",b=2}\n"},
        {"removal between tables takes its blank line",
         "a = 1\n\n[mcp_servers.zelm-sound]\ncommand = \"x\"\n# about b\n\n[b]\nc = 2\n", false,
         "a = 1\n\n# about b\n\n[b]\nc = 2\n"},
        {"removal of the only table", codex_section(), false, ""},
        {"removal inside an inline table", "mcp_servers = { a = 1, zelm-sound = {}, b = 2 }\n",
         false, "mcp_servers = { a = 1, b = 2 }\n"},
        {"removal of the last inline entry", "mcp_servers = { zelm-sound = {} }\n", false,
         "mcp_servers = {}\n"},
        {"removal from a file without it writes nothing", "[mcp_servers.a]\nx = 1\n", false, "-"},
        {"removal without mcp_servers writes nothing", "x = 1\n", false, "-"},
        {"removal from an absent file writes nothing", std::nullopt, false, "-"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string_view> before =
            c.before ? std::optional<std::string_view>(*c.before) : std::nullopt;
        auto edited = update_codex_config(before, ENTRY.name,
                                          c.with_entry ? std::optional(ENTRY) : std::nullopt);
        ASSERT_TRUE(edited.has_value()) << edited.error();
        // An empty `after` is a real result here: removing the only table leaves an empty text
        // that still has to be written. Hence the separate mark "-" for nothing to change.
        if (c.after == "-") {
            EXPECT_FALSE(edited->has_value());
            continue;
        }
        ASSERT_TRUE(edited->has_value());
        EXPECT_EQ(**edited, c.after);
        EXPECT_EQ(read_back(Assistant::Codex, **edited),
                  c.with_entry ? std::string(CODEX_READ_BACK) : "null");
    }
}

TEST(CodexConfig, RefusedTextsSayWhy) {
    // A string, an array of tables and a plain array: each is valid TOML, so the refusal is about
    // the type of `mcp_servers` and not about syntax.
    for (const std::string text :
         {"mcp_servers = \"x\"\n", "[[mcp_servers]]\na = 1\n", "mcp_servers = [1]\n"}) {
        SCOPED_TRACE(text);
        for (const bool with_entry : {true, false}) {
            auto edited = update_codex_config(text, ENTRY.name,
                                              with_entry ? std::optional(ENTRY) : std::nullopt);
            ASSERT_FALSE(edited.has_value());
            EXPECT_EQ(edited.error(), "\"mcp_servers\" is not a table");
        }
    }
    // The value is missing after `=`. Just the frame of the message and the line are checked; the
    // parser's reason and the column are left open.
    auto broken = update_codex_config("a = \n", ENTRY.name, ENTRY);
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().starts_with("not valid TOML settings (")) << broken.error();
    EXPECT_NE(broken.error().find("at line 1 column"), std::string::npos) << broken.error();
}

// ---- files ------------------------------------------------------------------

mode_t mode_of(const fs::path& path) {
    // The word `struct` is needed because the function `stat` hides the type of the same name. The
    // mask in the return drops the file type bits, so the result compares directly with a value
    // such as 0640.
    struct stat facts{};
    EXPECT_EQ(::stat(path.c_str(), &facts), 0);
    return facts.st_mode & 0777;
}

TEST(ReadConfig, LimitAndTextChecks) {
    const Folder folder;
    const fs::path file = folder.path() / "c.json";
    // A run of `a` is not JSON, yet it must be read without complaint: size and encoding are
    // judged here, syntax later by the editors. Exactly 4,194,304 bytes pass and one more is
    // refused, which fixes the limit as inclusive.
    write_file(file, std::string(CONFIG_SIZE_LIMIT, 'a'));
    auto at_limit = read_config(file);
    ASSERT_TRUE(at_limit && *at_limit);
    EXPECT_EQ((*at_limit)->size(), CONFIG_SIZE_LIMIT);

    write_file(file, std::string(CONFIG_SIZE_LIMIT + 1, 'a'));
    EXPECT_EQ(read_config(file).error().text(), file.string() + ": the file is too large");
    // A cut inside a character still reads as too large.
    write_file(file, std::string(CONFIG_SIZE_LIMIT - 1, 'a') + "\xC3\xA9");
    // The text has one byte more than the limit, and its first `CONFIG_SIZE_LIMIT` bytes end in
    // the lone lead byte C3. If the encoding were checked on that cut before the length, the
    // message would blame UTF-8.
    EXPECT_EQ(read_config(file).error().text(), file.string() + ": the file is too large");

    // C3 announces a two-byte character, but 28 is a plain `(` and no continuation byte.
    write_file(file, "{\"a\":\"\xC3\x28\"}");
    EXPECT_EQ(read_config(file).error().text(),
              file.string() + ": stream did not contain valid UTF-8");

    // The comparison holds just for a successful result without text. An error would compare
    // unequal, so a missing file or folder is shown not to count as a failure.
    EXPECT_EQ(read_config(folder.path() / "none.json"), std::nullopt);
    EXPECT_EQ(read_config(folder.path() / "no" / "folder.json"), std::nullopt);
    // Nobody opens the other end of this FIFO, so an ordinary open for reading would wait forever
    // and hang the test.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(read_config(folder.path() / "fifo").has_value());  // refused, not blocked on
}

TEST(WriteConfig, BacksUpAndKeepsTheMode) {
    const Folder folder;
    const fs::path file = folder.path() / "sub" / "config.toml";
    // The folder `sub` does not exist yet, so this call also shows that the writer creates it.
    auto created = write_config(file, "a = 1\n", "zelm-sound");
    ASSERT_TRUE(created.has_value()) << created.error().text();
    EXPECT_EQ(*created, std::nullopt);
    EXPECT_EQ(file_text(file), "a = 1\n");

    // The mode is set explicitly, because the one a new file gets depends on the process's umask.
    // The replacement is a newly created file renamed into place, so it has 0640 afterwards just
    // because the mode is carried over.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    auto replaced = write_config(file, "a = 2\n", "zelm-sound");
    ASSERT_TRUE(replaced.has_value()) << replaced.error().text();
    const fs::path backup = folder.path() / "sub" / "config.toml.zelm-sound.bak";
    EXPECT_EQ(*replaced, backup);
    EXPECT_EQ(file_text(file), "a = 2\n");
    EXPECT_EQ(file_text(backup), "a = 1\n");
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(mode_of(backup), 0640u);
    EXPECT_FALSE(fs::exists(folder.path() / "sub" / ".config.toml.zelm-sound.tmp"));

    // A bare file name has an empty parent path, and the writer refuses it rather than falling
    // back to the current folder.
    EXPECT_EQ(write_config("config.toml", "x", "zelm-sound").error().text(),
              "config.toml: no folder");
}

TEST(WriteConfig, AFailedWriteLeavesTheOldFile) {
    const Folder folder;
    const fs::path file = folder.path() / "config.toml";
    write_file(file, "old = 1\n");

    // A folder sitting at the temporary file's name makes its creation fail before the real file
    // is touched. The message names the settings file, not the temporary one, since that is the
    // path a user knows.
    fs::create_directory(folder.path() / ".config.toml.zelm-sound.tmp");
    auto taken = write_config(file, "new = 1\n", "zelm-sound");
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().text(), file.string() + ": File exists");
    EXPECT_EQ(file_text(file), "old = 1\n");
    // The obstacle has to go before the next part, or that call could fail for this reason instead
    // of the missing permission.
    fs::remove(folder.path() / ".config.toml.zelm-sound.tmp");

    if (::geteuid() != 0) {  // permissions do not stop the superuser
        // Clears any backup the previous attempt left, so that the check at the end of this block
        // speaks about the read-only attempt alone. Removing a file that is not there is no error.
        fs::remove(folder.path() / "config.toml.zelm-sound.bak");
        ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
        auto read_only = write_config(file, "new = 1\n", "zelm-sound");
        ::chmod(folder.path().c_str(), 0755);
        // The folder's mode is restored before this check because a failed ASSERT returns at once;
        // the parts below also need to create files in the folder.
        ASSERT_FALSE(read_only.has_value());
        EXPECT_EQ(read_only.error().text(), file.string() + ": Permission denied");
        EXPECT_EQ(file_text(file), "old = 1\n");
        EXPECT_FALSE(fs::exists(folder.path() / "config.toml.zelm-sound.bak"));
    }

    // A write that fails half-way (the file size limit of a child process,
    // which stops the superuser too) deletes the temporary file.
    const pid_t child = ::fork();
    // The size limit applies to a whole process and would break later writes, so it is set in a
    // child.
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // By default exceeding the limit kills the process with SIGXFSZ; with the signal ignored,
        // the write fails with an error instead. The backup of 8 bytes still fits into 64, so it
        // is the 4096-byte temporary file that is cut off.
        const rlimit small{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The child reports through its exit code, 0 for exactly the expected message. It leaves
        // by `_exit`, because returning from the test would run the destructor of `folder` and
        // delete the files the parent checks next.
        auto cut = write_config(file, std::string(4096, '#'), "zelm-sound");
        ::_exit(!cut.has_value() && cut.error().text() == file.string() + ": File too large" ? 0
                                                                                             : 1);
    }
    int child_status = 0;
    ASSERT_EQ(::waitpid(child, &child_status, 0), child);
    // Both conditions are needed: after death by a signal the exit code has no meaning, so it is
    // read just when the child ended normally.
    EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
    EXPECT_EQ(file_text(file), "old = 1\n");
    EXPECT_FALSE(fs::exists(folder.path() / ".config.toml.zelm-sound.tmp"));

    const fs::path fifo = folder.path() / "fifo.toml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(write_config(fifo, "x = 1\n", "zelm-sound").has_value());
    // A rename over the path would have turned the FIFO into a regular file, so its type is
    // checked as well as the error.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(SetUp, CreatesTheClassicFileAndRenewsTheBackup) {
    const Folder folder;
    const AssistantFolders folders{folder.path() / "config", folder.path() / "codex"};
    // The assistant's folder is missing altogether here, which is a different answer from
    // `NotSetUp`, given when the folder is there without our entry.
    EXPECT_EQ(status(Assistant::ClaudeDesktop, folders, ENTRY), Status(NotFound{}));

    auto first = set_up(Assistant::ClaudeDesktop, folders, ENTRY);
    ASSERT_TRUE(first.has_value()) << first.error().text();
    const fs::path file = folder.path() / "config" / "Claude" / "claude_desktop_config.json";
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ((*first)[0].written, file);
    EXPECT_EQ((*first)[0].backup, std::nullopt);
    const std::string once = file_text(file);
    EXPECT_EQ(once, claude_file("    \"zelm-sound\": " + std::string(ENTRY_JSON)));

    // The entry is already in place, yet the file is written again and a backup is made. Old and
    // new text are equal, so registering twice changes nothing but the backup.
    auto second = set_up(Assistant::ClaudeDesktop, folders, ENTRY);
    ASSERT_TRUE(second.has_value()) << second.error().text();
    EXPECT_EQ((*second)[0].backup,
              file.parent_path() / "claude_desktop_config.json.zelm-sound.bak");
    EXPECT_EQ(file_text(file), once);
    EXPECT_EQ(file_text(*(*second)[0].backup), once);

    write_file(file, R"({"mcpServers":[]})");
    auto refused = set_up(Assistant::ClaudeDesktop, folders, ENTRY);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), file.string() + ": \"mcpServers\" is not an object");
    EXPECT_EQ(file_text(file), R"({"mcpServers":[]})");
    // The text is refused before the backup step. Had the copy come first, the good backup would
    // now hold the refused text.
    EXPECT_EQ(file_text(file.parent_path() / "claude_desktop_config.json.zelm-sound.bak"), once);
}

TEST(SetUp, ALinkedFileIsEditedWithItsBackupBesideIt) {
    const Folder folder;
    const AssistantFolders folders{folder.path() / "config", folder.path() / "codex"};
    const fs::path real = folder.path() / "dotfiles" / "codex.toml";
    write_file(real, "# mine\nmodel = \"o3\"\n");
    fs::create_directories(folders.codex_home);
    // Stands for a settings file kept elsewhere and linked into place. Renaming a new file over
    // the link would replace the link and leave the real file unchanged, so the link must be
    // followed first, and the backup then lands beside the real file.
    fs::create_symlink(real, folders.codex_home / "config.toml");

    auto done = set_up(Assistant::Codex, folders, ENTRY);
    ASSERT_TRUE(done.has_value()) << done.error().text();
    ASSERT_EQ(done->size(), 1u);
    EXPECT_EQ((*done)[0].written, real);
    EXPECT_EQ((*done)[0].backup, real.parent_path() / "codex.toml.zelm-sound.bak");
    EXPECT_TRUE(fs::is_symlink(folders.codex_home / "config.toml"));
    EXPECT_EQ(file_text(real), "# mine\nmodel = \"o3\"\n\n" + codex_section());
    EXPECT_EQ(file_text(real.parent_path() / "codex.toml.zelm-sound.bak"),
              "# mine\nmodel = \"o3\"\n");
    EXPECT_FALSE(fs::exists(folders.codex_home / "config.toml.zelm-sound.bak"));
    EXPECT_EQ(status(Assistant::Codex, folders, ENTRY), Status(SetUpHere{}));

    // A removal may hand the link itself to the writer.
    auto direct = write_config(folders.codex_home / "config.toml", "x = 1\n", "zelm-sound");
    // The writer is given the link here without `set_up` resolving it, and has to come to the same
    // result: the target is edited, its backup renewed and the link kept.
    ASSERT_TRUE(direct.has_value()) << direct.error().text();
    EXPECT_EQ(*direct, real.parent_path() / "codex.toml.zelm-sound.bak");
    EXPECT_TRUE(fs::is_symlink(folders.codex_home / "config.toml"));
    EXPECT_EQ(file_text(real), "x = 1\n");
}

TEST(Status, EdgeCases) {
    const Folder folder;
    const fs::path program = folder.path() / "bin" / "vantro";
    // An empty file is enough, as nothing runs it; it exists so that the link made next has a
    // target to resolve to. `whole_program` is never created, so it must be recognised by its path
    // alone.
    write_file(program, "");
    fs::create_symlink(program, folder.path() / "bin" / "link");
    const fs::path whole_program = folder.path() / "bin" / "vantro-full";
    const ServerEntry here{"zelm-sound", program, {whole_program}};
    const AssistantFolders folders{folder.path() / "config", folder.path() / "codex"};
    const fs::path claude = folders.roaming / "Claude" / "claude_desktop_config.json";
    const fs::path codex = folders.codex_home / "config.toml";
    // The command is inserted as raw JSON, so the caller adds the quotes. That lets one case pass
    // the bare number `7`.
    const auto claude_with = [](const std::string& command) {
        return R"({"mcpServers":{"zelm-sound":{"command":)" + command + "}}}";
    };
    struct Case {
        const char* what;
        Assistant assistant;
        std::optional<std::string> text;  // none: folder only
        Status expected;
    };
    // A status differs from an edit in how it treats odd files. A Codex `mcp_servers` that is a
    // string gives `NotSetUp`, although the Codex editor refuses the same text, while a Claude
    // `mcpServers` of the wrong type is `Unreadable`. For another copy the command comes back as
    // written in the file.
    const std::vector<Case> cases{
        {"folder without a file", Assistant::ClaudeDesktop, std::nullopt, NotSetUp{}},
        {"this program", Assistant::ClaudeDesktop, claude_with("\"" + program.string() + "\""),
         SetUpHere{}},
        {"this program through a link", Assistant::ClaudeDesktop,
         claude_with("\"" + (folder.path() / "bin" / "link").string() + "\""), SetUpHere{}},
        {"the whole program this one executes", Assistant::ClaudeDesktop,
         claude_with("\"" + whole_program.string() + "\""), SetUpHere{}},
        {"another copy", Assistant::ClaudeDesktop, claude_with("\"/old/vantro\""),
         SetUpElsewhere{"/old/vantro"}},
        {"another copy's whole program", Assistant::ClaudeDesktop,
         claude_with("\"/old/vantro-full\""), SetUpElsewhere{"/old/vantro-full"}},
        {"a command that is no string", Assistant::ClaudeDesktop, claude_with("7"), NotSetUp{}},
        {"other servers only", Assistant::ClaudeDesktop, R"({"mcpServers":{"a":{"command":"x"}}})",
         NotSetUp{}},
        {"white space only", Assistant::ClaudeDesktop, "  \n", NotSetUp{}},
        {"mcpServers an array", Assistant::ClaudeDesktop, R"({"mcpServers":[]})",
         Unreadable{claude.string() + ": \"mcpServers\" is not an object"}},
        {"not JSON", Assistant::ClaudeDesktop, "{",
         Unreadable{claude.string() +
                    ": not valid JSON settings (EOF while parsing an object at line 1 column 2)"}},
        {"not UTF-8", Assistant::ClaudeDesktop, "\xFF",
         Unreadable{claude.string() + ": stream did not contain valid UTF-8"}},
        {"codex: this program", Assistant::Codex,
         "[mcp_servers.zelm-sound]\ncommand = '" + program.string() + "'\n", SetUpHere{}},
        {"codex: the whole program this one executes", Assistant::Codex,
         "[mcp_servers.zelm-sound]\ncommand = '" + whole_program.string() + "'\n", SetUpHere{}},
        {"codex: inline, another copy", Assistant::Codex,
         "mcp_servers = { zelm-sound = { command = \"/old/vantro\" } }\n",
         SetUpElsewhere{"/old/vantro"}},
        {"codex: mcp_servers a string", Assistant::Codex, "mcp_servers = \"x\"\n", NotSetUp{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = c.assistant == Assistant::Codex ? codex : claude;
        // Each case starts from an empty folder, or the case without a text could see the file of
        // an earlier one. The folder is made again right away because without it the answer would
        // be `NotFound`.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        if (c.text)
            write_file(file, *c.text);
        EXPECT_EQ(status(c.assistant, folders, here), c.expected);
    }
    fs::remove_all(codex.parent_path());
    EXPECT_EQ(status(Assistant::Codex, folders, here), Status(NotFound{}));
}

TEST(Folders, ComeFromTheEnvironment) {
    using Env = std::map<std::string, std::string>;
    // Looks names up in a map instead of the process, so the result does not depend on the
    // variables of the machine running the tests. A name missing from the map counts as unset.
    const auto folders_of = [](const Env& env) {
        return registration::codex_home([&](const char* name) -> std::optional<std::string> {
            auto found = env.find(name);
            if (found == env.end())
                return std::nullopt;
            return found->second;
        });
    };
    auto plain = folders_of({{"HOME", "/home/u"}});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->roaming, "/home/u/.config");
    EXPECT_EQ(plain->codex_home, "/home/u/.codex");
    auto relative =
        folders_of({{"HOME", "/home/u"}, {"CODEX_HOME", "rel/codex"}, {"XDG_CONFIG_HOME", "cfg"}});
    // Relative values are passed over as if unset and both folders fall back to the home folder;
    // otherwise they would depend on the current folder of whichever process asks.
    EXPECT_EQ(relative->codex_home, "/home/u/.codex");
    EXPECT_EQ(relative->roaming, "/home/u/.config");
    auto set = folders_of(
        {{"HOME", "/home/u"}, {"CODEX_HOME", "/srv/codex"}, {"XDG_CONFIG_HOME", "/cfg"}});
    // Absolute values are taken as they are: `.config` and `.codex` belong to the fallback and are
    // not appended. The `Claude` part is added later by `config_path`.
    EXPECT_EQ(set->codex_home, "/srv/codex");
    EXPECT_EQ(set->roaming, "/cfg");
    EXPECT_EQ(config_path(Assistant::ClaudeDesktop, *set),
              std::vector<fs::path>{"/cfg/Claude/claude_desktop_config.json"});
    EXPECT_EQ(config_path(Assistant::Codex, *set), std::vector<fs::path>{"/srv/codex/config.toml"});
}

TEST(PathIsInside, ComparesWholeComponentsIgnoringCase) {
    // `/tmpfoo` begins with the characters of `/tmp` but its component is a different name, so a
    // plain prefix test would be wrong. The trailing slash in `/tmp/` gives a last, empty
    // component when the path is split, which must not count. A path shorter than the folder,
    // `/tmp` against `/tmp/x`, is outside it.
    const std::vector<std::tuple<const char*, const char*, bool>> cases{
        {"/tmp/x/vantro", "/tmp", true}, {"/TMP/X/vantro", "/tmp/", true},
        {"/tmp", "/tmp", true},          {"/tmpfoo/vantro", "/tmp", false},
        {"/opt/vantro", "/tmp", false},  {"/tmp", "/tmp/x", false},
    };
    for (const auto& [path, folder, inside] : cases) {
        EXPECT_EQ(path_is_inside(path, folder), inside) << path << " in " << folder;
    }
}

}  // namespace
}  // namespace assistant::registration
