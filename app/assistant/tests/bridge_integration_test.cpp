// The bridge as assistants meet it: the official MCP client SDK starts the
// bridge, lists the tools and calls one. A call that reaches an editor goes
// to an endpoint this test serves; since the two ends check that they run
// the same program, this test executable is also the bridge it starts
// (its own `--mcp` role runs the bridge's main function).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/assistant/bridge.hpp"
#include "app/assistant/endpoint.hpp"
#include "app/assistant/tools.hpp"
#include "app/services/app_info.hpp"
#include "base/testing/tool_output.hpp"

namespace {

namespace fs = std::filesystem;
using base::json::Value;
using base::testing_support::command_output;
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
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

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

    fs::path root_;
};

TEST_F(Bridge, TheSdkInitialisesAndListsTheToolTable) {
    const Value seen = drive(VANTRO_EXECUTABLE);
    EXPECT_EQ(seen["server"],
              (Value{{"name", "zelm-sound"}, {"title", "Vantro"}, {"version", "1.2.1"}}));
    EXPECT_EQ(seen["capabilities"], (Value{{"tools", Value::object()}}));
    EXPECT_EQ(seen["instructions"],
              "Tools that work in Vantro, which must be running with AI Connect turned on. The "
              "user approves every change in Vantro, and every change can be undone there.");
    const Value& tools = seen["tools"];
    ASSERT_EQ(tools.size(), ai::TOOLS.size());
    for (std::size_t i = 0; i < ai::TOOLS.size(); ++i) {
        const ai::Tool& tool = ai::TOOLS[i];
        SCOPED_TRACE(std::string(tool.name));
        EXPECT_EQ(tools[i]["name"], tool.name);
        EXPECT_EQ(tools[i]["title"], tool.title);
        EXPECT_EQ(tools[i]["description"], tool.description);
        // The SDK rebuilds the schema objects in an order of its own; the
        // order on the wire is the unit tests' concern.
        EXPECT_EQ(nlohmann::json::parse(base::json::to_text(tools[i]["inputSchema"])),
                  nlohmann::json::parse(base::json::to_text(tool.input_schema())));
        EXPECT_EQ(
            tools[i]["annotations"],
            (Value{{"title", tool.title}, {"readOnlyHint", tool.kind == ai::ToolKind::Read}}));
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
    auto [sender, receiver] = ai::channel<ai::Event>();
    const auto location = ai::endpoint_location("zz.zelm.sound");
    ASSERT_TRUE(location.has_value());
    auto endpoint =
        ai::Endpoint::start(ai::EndpointSettings{.location = *location,
                                                 .secret = std::string(64, 'a'),
                                                 .own_path = ai::own_image_path().value_or(""),
                                                 .app_name = "Vantro",
                                                 .app_version = "1.2.1",
                                                 .tools = {"get_peaks"},
                                                 .events = std::move(sender),
                                                 .clock = nullptr});
    ASSERT_TRUE(endpoint.has_value()) << endpoint.error().message();
    std::thread editor([&receiver] {
        for (;;) {
            auto event = receiver.receive_for(30s);
            if (!event) {
                return;
            }
            if (auto* call = std::get_if<ai::event::Call>(&*event)) {
                call->reply.send(ai::ToolOutput{
                    .text = call->client + " asked " + call->tool + " " +
                            base::json::to_text(call->args),
                    .data = Value{{"peak_db", -3.5}},
                    .image = ai::Image{.mime = "image/png", .data = "iVBORw0KGgo="}});
                return;
            }
        }
    });
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const Value seen = drive(std::string(self, static_cast<std::size_t>(length)), "get_peaks",
                             R"({"start":1.5,"points":10})");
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
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--mcp") {
        shell::set_app(shell::APP_INFO);
        return bridge::main(ai::bridge_identity());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
