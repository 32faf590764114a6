// The bridge as assistants meet it: the official MCP client SDK starts the
// bridge, lists the tools and calls one. A call that reaches an editor goes
// to an endpoint this test serves; since the two ends check that they run
// the same program, this test executable is also the bridge it starts
// (its own `--mcp` role runs the bridge's main function).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/assistant/bridge.hpp"
#include "app/assistant/endpoint.hpp"
#include "app/assistant/location.hpp"
#include "app/assistant/registration/registration.hpp"
#include "app/assistant/tools.hpp"
#include "app/services/app_info.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/testing/process/process.hpp"
#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using base::json::Value;
using base::testing_support::command_output;
using base::testing_support::Process;
using namespace std::chrono_literals;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A fresh data and runtime folder, so the bridge finds only this test's
// endpoint.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("bridge-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);
        environment_.set("XDG_DATA_HOME", root_ / "data");
        environment_.set("XDG_RUNTIME_DIR", root_ / "run");
        // An editor a call starts opens its window off screen, without sound.
        environment_.set("QT_QPA_PLATFORM", "offscreen");
        environment_.set("SOUND_NO_AUDIO", "1");
    }
    void TearDown() override {
        stop_editors();
        fs::remove_all(root_);
    }

    // The editors started for this test: processes of the program, not
    // bridges, whose data folder is this test's. Past its front, a started
    // program runs the whole program's image.
    std::vector<pid_t> editors() const {
        const std::string mark = "XDG_DATA_HOME=" + (root_ / "data").string();
        const fs::path program = fs::canonical(VANTRO_WHOLE_PROGRAM);
        std::vector<pid_t> found;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.empty() ||
                !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) {
                continue;
            }
            std::error_code error;
            if (fs::read_symlink(entry.path() / "exe", error) != program) {
                continue;
            }
            const std::string environment =
                base::testing_support::read_text(entry.path() / "environ");
            const std::string arguments =
                base::testing_support::read_text(entry.path() / "cmdline");
            if (environment.find(mark + '\0') != std::string::npos &&
                arguments.find(std::string("--mcp")) == std::string::npos) {
                found.push_back(static_cast<pid_t>(std::stoi(name)));
            }
        }
        return found;
    }

    // Asks each editor to quit, as a logout does, and waits until it has.
    void stop_editors() const {
        for (const pid_t editor : editors()) {
            ::kill(editor, SIGTERM);
        }
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!editors().empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(editors().empty()) << "an editor started for the test did not quit";
    }

    // What the SDK saw of `command --mcp`, with an optional call.
    static Value drive(const std::string& command, const std::string& tool = "",
                       const std::string& args = "") {
        std::string line =
            "node " + quoted(MCP_CLIENT_SCRIPT) + " " + quoted(MCP_SDK) + " " + quoted(command);
        if (!tool.empty()) {
            line += " " + quoted(tool) + (args.empty() ? "" : " " + quoted(args));
        }
        const std::string output = command_output(line);
        auto parsed = base::json::parse(output);
        EXPECT_TRUE(parsed.has_value()) << output;
        return parsed.value_or(Value{});
    }

    // `program --mcp` past its handshake, fed raw lines on its standard
    // input.
    static std::unique_ptr<Process> started_bridge(const std::string& program) {
        auto bridge = std::make_unique<Process>(
            program, std::vector<std::string>{"--mcp"},
            // An editor it starts logs when its window has come up.
            std::map<std::string, std::optional<std::string>>{{"PLIX_LOG", "info"}}, std::string(),
            base::testing_support::Streams{.input = base::testing_support::Input::Pipe,
                                           .output_file = {}});
        bridge->send(
            R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
            "\n");
        EXPECT_TRUE(bridge->wait_for_output("\n", 10s)) << "no answer to initialize";
        return bridge;
    }

    // An editor's endpoint in this process, its events to `receiver_`.
    std::expected<std::shared_ptr<assistant::Endpoint>, base::IoError> start_endpoint() {
        auto [sender, receiver] = assistant::channel<assistant::Event>();
        receiver_ = std::move(receiver);
        const auto location = assistant::endpoint_location("zz.zelm.sound");
        if (!location) {
            return std::unexpected(base::IoError::of(std::errc::no_such_file_or_directory,
                                                     "no data folder for the endpoint"));
        }
        return assistant::Endpoint::start(
            assistant::EndpointSettings{.location = *location,
                                        .secret = std::string(64, 'a'),
                                        .own_path = own_program(),
                                        .app_name = "Vantro",
                                        .app_version = "1.2.1",
                                        .tools = {"app_status", "get_peaks"},
                                        .events = std::move(sender),
                                        .clock = nullptr});
    }

    // The peer checks want the bridge to be the program the endpoint runs
    // in, so the bridge that meets this test's endpoint is this program.
    static std::string own_program() { return assistant::own_image_path().value_or("").string(); }

    // The lines the editor writes each time its window has come up.
    std::size_t editor_starts() const {
        std::ifstream log(root_ / "data/zz.zelm.sound/logs/app.log");
        std::size_t starts = 0;
        for (std::string line; std::getline(log, line);) {
            starts += line.ends_with("the first frame is painted") ? 1 : 0;
        }
        return starts;
    }

    fs::path root_;
    base::testing_support::EnvironmentChanges environment_;
    std::optional<assistant::Receiver<assistant::Event>> receiver_;
};

std::vector<Value> answers_after_the_handshake(const std::string& output) {
    std::vector<Value> answers;
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        auto parsed = base::json::parse(line);
        EXPECT_TRUE(parsed.has_value()) << line;
        answers.push_back(parsed.value_or(Value{}));
    }
    return answers;
}

// Until `count` answers have come after the handshake.
bool wait_for_answers(Process& bridge, std::size_t count) {
    return bridge.wait_until(
        [&](const std::string& out) {
            return static_cast<std::size_t>(std::ranges::count(out, '\n')) >= count + 1;
        },
        10s);
}

std::string tool_call(std::string_view id, std::string_view tool) {
    return R"({"jsonrpc":"2.0","id":)" + std::string(id) +
           R"(,"method":"tools/call","params":{"name":")" + std::string(tool) + "\"}}\n";
}

std::string cancellation(std::string_view id) {
    return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" +
           std::string(id) + "}}\n";
}

// A value from a file the assistants read, as Python's json or tomllib reads
// it: `path` names the keys down to it.
std::string read_by_python(const fs::path& file, const std::string& reader,
                           const std::string& path) {
    return command_output(
        "python3 -c " +
        quoted("import json,sys,tomllib; d=" + reader + "; print(d" + path + ", end='')") + " " +
        quoted(file.string()));
}

// AI Connect writes the front `vantro` into the assistants' files, as
// earlier versions did, though the editor that registers it runs the whole
// program it executes; the command the files name starts the bridge, and
// a registration naming either reads as this program's.
TEST_F(Bridge, TheAssistantsFilesNameTheFrontWhichStartsTheBridge) {
    using assistant::registration::Assistant;
    const fs::path whole = fs::canonical(VANTRO_WHOLE_PROGRAM);
    const fs::path front = assistant::program_to_register(whole);
    ASSERT_EQ(fs::canonical(front), fs::canonical(VANTRO_EXECUTABLE));
    const assistant::registration::ServerEntry entry{"zelm-sound", front, {whole}};
    const assistant::registration::AssistantFolders folders{root_ / "config", root_ / "codex"};
    const fs::path claude = folders.roaming / "Claude" / "claude_desktop_config.json";
    const fs::path codex = folders.codex_home / "config.toml";
    fs::create_directories(claude.parent_path());
    fs::create_directories(codex.parent_path());
    for (const Assistant assistant : {Assistant::ClaudeDesktop, Assistant::Codex}) {
        ASSERT_TRUE(assistant::registration::set_up(assistant, folders, entry).has_value());
        EXPECT_EQ(assistant::registration::status(assistant, folders, entry),
                  assistant::registration::Status(assistant::registration::SetUpHere{}));
    }
    const std::string claude_command = read_by_python(claude, "json.load(open(sys.argv[1]))",
                                                      "['mcpServers']['zelm-sound']['command']");
    EXPECT_EQ(claude_command, front.string());
    EXPECT_EQ(read_by_python(codex, "tomllib.load(open(sys.argv[1],'rb'))",
                             "['mcp_servers']['zelm-sound']['command']"),
              front.string());
    EXPECT_EQ(drive(claude_command)["server"]["name"], "zelm-sound");

    // What the version before this one registered: the whole program.
    std::ofstream(claude) << R"({"mcpServers":{"zelm-sound":{"command":")" << whole.string()
                          << R"(","args":["--mcp"]}}})";
    EXPECT_EQ(assistant::registration::status(Assistant::ClaudeDesktop, folders, entry),
              assistant::registration::Status(assistant::registration::SetUpHere{}));
}

TEST_F(Bridge, ARequestWhoseIdIsNeitherTextNorAWholeNumberIsInvalid) {
    auto bridge = started_bridge(VANTRO_EXECUTABLE);
    for (std::string_view id : {"1.5", "null", "true", "[1]"}) {
        bridge->send(R"({"jsonrpc":"2.0","id":)" + std::string(id) +
                     R"(,"method":"ping"})"
                     "\n");
    }
    bridge->send(R"({"jsonrpc":"2.0","id":7,"method":"ping"})"
                 "\n");
    ASSERT_TRUE(wait_for_answers(*bridge, 5)) << bridge->output();
    const Value invalid{{"jsonrpc", "2.0"},
                        {"id", nullptr},
                        {"error", Value{{"code", -32600}, {"message", "Invalid Request"}}}};
    EXPECT_EQ(
        answers_after_the_handshake(bridge->output()),
        (std::vector<Value>{invalid, invalid, invalid, invalid,
                            Value{{"jsonrpc", "2.0"}, {"id", 7}, {"result", Value::object()}}}));
    bridge->close_input();
    EXPECT_EQ(bridge->finish().exit_code, 0);
}

TEST_F(Bridge, AMalformedRequestIsAnsweredAsInvalidAndAResponseIsDropped) {
    auto bridge = started_bridge(VANTRO_EXECUTABLE);
    const std::vector<std::string> malformed = {
        R"({"jsonrpc":"2.0","id":1,"method":5})",
        R"({"jsonrpc":"2.0","id":2,"method":null})",
        R"({"jsonrpc":"2.0","id":3,"method":["ping"]})",
        R"({"jsonrpc":"2.0","id":4,"method":{"name":"ping"}})",
        R"({"jsonrpc":"2.0","id":5})",
        R"({"jsonrpc":"1.0","id":6,"method":"ping"})",
        R"({"id":7,"method":"ping"})",
        R"({"jsonrpc":"2.0","id":8,"method":"ping","params":"x"})",
        R"({"jsonrpc":"2.0","id":9,"method":"ping","params":3})",
        R"({"jsonrpc":"2.0","method":5})",
    };
    for (const auto& line : malformed) {
        bridge->send(line + "\n");
    }
    // An answer to a request the bridge never made is no request.
    bridge->send(R"({"jsonrpc":"2.0","id":40,"result":{}})"
                 "\n");
    bridge->send(R"({"jsonrpc":"2.0","id":10,"method":"ping","params":[]})"
                 "\n");
    ASSERT_TRUE(wait_for_answers(*bridge, malformed.size() + 1)) << bridge->output();
    const auto invalid = [](Value id) {
        return Value{{"jsonrpc", "2.0"},
                     {"id", std::move(id)},
                     {"error", Value{{"code", -32600}, {"message", "Invalid Request"}}}};
    };
    std::vector<Value> expected;
    for (int id = 1; id <= 9; ++id) {
        expected.push_back(invalid(id));
    }
    expected.push_back(invalid(nullptr));
    expected.push_back(Value{{"jsonrpc", "2.0"}, {"id", 10}, {"result", Value::object()}});
    EXPECT_EQ(answers_after_the_handshake(bridge->output()), expected);
    bridge->close_input();
    EXPECT_EQ(bridge->finish().exit_code, 0);
}

TEST_F(Bridge, ACancellationOfACallNotInFlightChangesNothing) {
    auto endpoint = start_endpoint();
    ASSERT_TRUE(endpoint) << endpoint.error().message();
    std::atomic<bool> done = false;
    std::thread editor([&] {
        while (!done) {
            auto event = receiver_->receive_for(100ms);
            if (auto* call = event ? std::get_if<assistant::event::Call>(&*event) : nullptr) {
                call->reply.send(assistant::ToolOutput{.text = "done"});
            }
        }
    });
    auto bridge = started_bridge(own_program());
    // Cancelled before they are made, then made.
    bridge->send(cancellation("9") + cancellation(R"("a")"));
    bridge->send(tool_call("9", "app_status") + tool_call(R"("a")", "app_status"));
    const bool answered = wait_for_answers(*bridge, 2);
    // Cancelled after their answers, and the id used again.
    bridge->send(cancellation("9") + cancellation(R"("a")"));
    bridge->send(tool_call("9", "app_status"));
    const bool answered_again = answered && wait_for_answers(*bridge, 3);
    bridge->close_input();
    const auto end = bridge->finish();
    done = true;
    editor.join();
    (*endpoint)->stop();
    (*endpoint)->join_threads();
    ASSERT_TRUE(answered_again) << end.out;
    std::multiset<std::string> ids;
    for (const Value& answer : answers_after_the_handshake(end.out)) {
        ids.insert(base::json::to_text(answer["id"]));
        EXPECT_EQ(answer["result"]["content"][0]["text"], "done");
    }
    EXPECT_EQ(ids, (std::multiset<std::string>{"9", "9", R"("a")"}));
    EXPECT_EQ(end.exit_code, 0);
}

TEST_F(Bridge, ClosedInputDropsWaitingCallsAndStartsNoEditorForThem) {
    auto bridge = started_bridge(VANTRO_EXECUTABLE);
    // Nobody listens: the first call starts the editor (whose AI Connect is
    // off) and waits for it; the others wait for the link.
    for (int id = 1; id <= 20; ++id) {
        bridge->send(tool_call(std::to_string(id), "app_status"));
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (editor_starts() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(editor_starts(), 1U) << "the first call started no editor";
    const auto closed = std::chrono::steady_clock::now();
    bridge->close_input();
    const auto end = bridge->finish(30s);
    const auto took = std::chrono::steady_clock::now() - closed;
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_LT(took, 5s) << "the bridge ran on after its input closed";
    EXPECT_TRUE(answers_after_the_handshake(end.out).empty()) << end.out;
    // An editor started late would have written its line by now.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(editor_starts(), 1U);
}

TEST_F(Bridge, ClosedInputCutsOffTheCallInFlight) {
    auto endpoint = start_endpoint();
    ASSERT_TRUE(endpoint.has_value()) << endpoint.error().message();
    auto bridge = started_bridge(own_program());
    bridge->send(tool_call("1", "app_status") + tool_call("2", "app_status"));
    // The first call reaches the editor, which never answers it.
    std::optional<assistant::event::Call> held;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!held && std::chrono::steady_clock::now() < deadline) {
        auto event = receiver_->receive_for(1s);
        if (event && std::holds_alternative<assistant::event::Call>(*event)) {
            held = std::move(std::get<assistant::event::Call>(*event));
        }
    }
    ASSERT_TRUE(held.has_value()) << "no call reached the editor";
    const auto closed = std::chrono::steady_clock::now();
    bridge->close_input();
    const auto end = bridge->finish(30s);
    const auto took = std::chrono::steady_clock::now() - closed;
    held.reset();  // the endpoint's thread of that call waits for its reply
    // The second call never went out. Calls that did are dropped here with
    // their reply slots, so that the endpoint's threads can end.
    while (auto event = receiver_->receive_for(100ms)) {
        EXPECT_FALSE(std::holds_alternative<assistant::event::Call>(*event));
    }
    (*endpoint)->stop();
    (*endpoint)->join_threads();
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_LT(took, 5s) << "the bridge waited for a call nobody will read";
    EXPECT_TRUE(answers_after_the_handshake(end.out).empty()) << end.out;
}

TEST_F(Bridge, TheSdkInitialisesAndListsTheToolTable) {
    const Value seen = drive(VANTRO_EXECUTABLE);
    EXPECT_EQ(seen["server"],
              (Value{{"name", "zelm-sound"}, {"title", "Vantro"}, {"version", "1.2.1"}}));
    EXPECT_EQ(seen["capabilities"], (Value{{"tools", Value::object()}}));
    EXPECT_EQ(seen["instructions"],
              "Tools that work in Vantro, which must be running with AI Connect turned on. The "
              "user approves every change in Vantro, and every change can be undone there.");
    const Value& tools = seen["tools"];
    ASSERT_EQ(tools.size(), assistant::TOOLS.size());
    for (std::size_t i = 0; i < assistant::TOOLS.size(); ++i) {
        const assistant::Tool& tool = assistant::TOOLS[i];
        SCOPED_TRACE(std::string(tool.name));
        EXPECT_EQ(tools[i]["name"], tool.name);
        EXPECT_EQ(tools[i]["title"], tool.title);
        EXPECT_EQ(tools[i]["description"], tool.description);
        // The SDK rebuilds the schema objects in an order of its own; the
        // order on the wire is the unit tests' concern.
        EXPECT_EQ(nlohmann::json::parse(base::json::to_text(tools[i]["inputSchema"])),
                  nlohmann::json::parse(base::json::to_text(tool.input_schema())));
        EXPECT_EQ(tools[i]["annotations"],
                  (Value{{"title", tool.title},
                         {"readOnlyHint", tool.kind == assistant::ToolKind::Read}}));
    }
}

TEST_F(Bridge, ANameOutsideTheTableIsAnErrorResultWithoutTheEditor) {
    const Value seen = drive(VANTRO_EXECUTABLE, "App_Status");
    EXPECT_EQ(seen["call"],
              (Value{{"content", Value::array({Value{{"type", "text"},
                                                     {"text", "There is no tool of that name."}}})},
                     {"isError", true}}));
}

TEST_F(Bridge, ACallReachesTheEditorAndItsAnswerTheAssistant) {
    auto endpoint = start_endpoint();
    ASSERT_TRUE(endpoint.has_value()) << endpoint.error().message();
    std::thread editor([this] {
        for (;;) {
            auto event = receiver_->receive_for(30s);
            if (!event) {
                return;
            }
            if (auto* call = std::get_if<assistant::event::Call>(&*event)) {
                call->reply.send(assistant::ToolOutput{
                    .text = call->client + " asked " + call->tool + " " +
                            base::json::to_text(call->args),
                    .data = Value{{"peak_db", -3.5}},
                    .image = assistant::Image{.mime = "image/png", .data = "iVBORw0KGgo="}});
                return;
            }
        }
    });
    const Value seen = drive(own_program(), "get_peaks", R"({"start":1.5,"points":10})");
    editor.join();
    (*endpoint)->stop();
    (*endpoint)->join_threads();
    EXPECT_EQ(seen["call"]["isError"], false);
    ASSERT_EQ(seen["call"]["content"].size(), 2U);
    EXPECT_EQ(seen["call"]["content"][0],
              (Value{{"type", "text"},
                     {"text", R"(SDK Test asked get_peaks {"start":1.5,"points":10})"}}));
    EXPECT_EQ(seen["call"]["content"][1],
              (Value{{"type", "image"}, {"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}}));
    EXPECT_EQ(seen["call"]["structuredContent"], (Value{{"peak_db", -3.5}}));
}

TEST_F(Bridge, WithoutADisplayTheCallSaysTheEditorCouldNotStart) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment_.unset(name);
    }
    const Value seen = drive(VANTRO_EXECUTABLE, "app_status");
    EXPECT_EQ(
        seen["call"],
        (Value{{"content",
                Value::array({Value{{"type", "text"},
                                    {"text",
                                     "Vantro could not start: there is no display to show its "
                                     "window on."}}})},
               {"isError", true}}));
    EXPECT_TRUE(editors().empty());
}

// The exit status of `vantro --mcp` given `input` on standard input, which
// then closes.
int exit_status(const std::string& input) {
    const std::string output =
        command_output("printf '%s' " + quoted(input) + " | " + quoted(VANTRO_EXECUTABLE) +
                       " --mcp >/dev/null 2>&1; echo $?");
    return std::atoi(output.c_str());
}

TEST_F(Bridge, ClosingStandardInputEndsTheBridgeWithTheHandshakesStatus) {
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
        "\n";
    EXPECT_EQ(exit_status(initialize), 0);
    EXPECT_EQ(exit_status(""), 1);
    EXPECT_EQ(exit_status(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                          "\n"),
              1);
    EXPECT_EQ(exit_status("not json\n"), 1);
    // An initialize that is no JSON-RPC 2.0 request is none.
    for (const std::string& malformed :
         {R"({"jsonrpc":"1.0","id":1,"method":"initialize","params":{}})",
          R"({"id":1,"method":"initialize","params":{}})",
          R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":"x"})"}) {
        EXPECT_EQ(exit_status(malformed + "\n"), 1) << malformed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--mcp") {
        services::set_app(services::APP_INFO);
        return assistant::bridge::main(assistant::bridge_identity());
    }
    // A bridge that has ended fails the test's writes instead of ending it.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
