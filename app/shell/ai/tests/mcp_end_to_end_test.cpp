// The official MCP client SDK drives the bridge, which forwards each call
// over the real socket to the session of an editor core in this process.
// The program is its own bridge ("--mcp"), so that both ends pass each
// other's check that the peer runs the same program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "app/assistant/bridge.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/ai/session.hpp"
#include "app/shell/ai/tests/fixture.hpp"
#include "app/shell/ai/tests/session_window.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "base/tests/scratch_folder.hpp"

namespace shell::ai {
namespace {

using Json = base::json::Value;
using namespace std::chrono_literals;

// EndToEnd sets this in its own environment and each process started from here inherits it. main
// reads it to tell an app start by the bridge from a run of the tests, since neither passes an
// argument.
constexpr const char* CHILD_MARK = "VANTRO_AI_END_TO_END";

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs the SDK's client against this program's bridge on a thread.
std::future<Json> run_client(const std::string& tool, const Json& args) {
    // With a tool the line reads node, script, SDK, this program, tool, arguments; without one it
    // stops at the program. The arguments are dumped to one JSON text and quoted, so that the
    // shell hands them over as a single word.
    std::string command = "node " + quoted(MCP_CLIENT_SCRIPT) + " " + quoted(MCP_SDK) + " " +
                          quoted(assistant::own_image_path()->string());
    if (!tool.empty()) {
        command += " " + quoted(tool) + " " + quoted(args.dump());
    }
    // Reading the pipe blocks until the client ends, and the client waits for answers that need
    // the app to run. The read therefore has a thread of its own, with a copy of the command
    // because it outlives this call.
    return std::async(std::launch::async, [command]() -> Json {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return nullptr;
        }
        std::string out;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
        // The last argument turns exceptions off: output that is not JSON gives a discarded value,
        // which fails the test's is_object check.
        return Json::parse(out, nullptr, false);
    });
}

struct EndToEnd : testing::SessionWindow {
    EndToEnd() : SessionWindow(30s) {
        setenv(CHILD_MARK, "1", 1);
        Session::set_on(true, fx.app);
    }

    // Runs the app until the client has finished; the wait of 0 s merely polls. After a timeout
    // the future's destructor still waits for the command to end, as for each future from
    // std::async.
    Json seen(std::future<Json>& client) {
        if (!run_until([&] { return client.wait_for(0s) == std::future_status::ready; })) {
            ADD_FAILURE() << "the MCP client did not finish in time";
            return nullptr;
        }
        return client.get();
    }
};

// at throws where a step of the path is missing, so an answer of another shape ends the test here.
std::string text_of(const Json& seen) {
    return seen.at("call").at("content").at(0).at("text").get<std::string>();
}

TEST(McpEndToEnd, ListReadAndApproveAGainChange) {
    EndToEnd e;
    auto listed = run_client("list_tracks", Json::object());
    const Json tracks = e.seen(listed);
    ASSERT_TRUE(tracks.is_object()) << tracks.dump();
    EXPECT_EQ(tracks["tools"].size(), 13u);
    EXPECT_EQ(text_of(tracks), "2 tracks.");

    auto markers = run_client("list_markers", Json::object());
    EXPECT_EQ(text_of(e.seen(markers)), "2 markers.");

    auto loudness = run_client("get_loudness", Json::object());
    EXPECT_EQ(text_of(e.seen(loudness)), "Measured the whole mix.");

    const std::size_t before = e.fx.active().history.steps().size();
    auto gain = run_client("apply_effect", Json{{"effect", "gain"}, {"amount", 3}, {"track", 1}});
    ASSERT_TRUE(e.run_until([&] { return e.dialog_open(); }));
    e.window.click(e.window.find("ai-allow-once").point(0.5f, 0.5f));
    EXPECT_EQ(text_of(e.seen(gain)), "The effect is on the track.");
    e.fx.app.advance_clock(1s);  // the closed dialog fades away
    EXPECT_EQ(e.fx.active().history.steps().size(), before + 1);

    auto denied = run_client("add_marker", Json{{"name", "Outro"}});
    ASSERT_TRUE(e.run_until([&] { return e.dialog_open(); }));
    e.window.click(e.window.find("ai-deny").point(0.5f, 0.5f));
    const Json refused = e.seen(denied);
    EXPECT_EQ(text_of(refused), "The user did not allow this.");
    EXPECT_TRUE(refused["call"]["isError"].get<bool>());
    e.fx.app.advance_clock(1s);

    auto unanswered = run_client("add_marker", Json{{"name", "Outro"}});
    ASSERT_TRUE(e.run_until([&] { return e.dialog_open(); }));
    // This moves the app's own clock, so the question runs out without two minutes of real
    // waiting.
    e.fx.app.advance_clock(120s);
    EXPECT_EQ(text_of(e.seen(unanswered)),
              "Nobody answered in the app in time, so nothing was changed.");
    // Still one step more than at the start: the gain's. The denied marker and the unanswered one
    // added none.
    EXPECT_EQ(e.fx.active().history.steps().size(), before + 1);
}

}  // namespace
}  // namespace shell::ai

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--mcp") == 0) {
        services::set_app(services::APP_INFO);
        return assistant::bridge::main(assistant::bridge_identity());
    }
    // The mark is set while the tests run, after this check has passed in the test process itself.
    // Without the check a child started with no arguments would run the whole suite again.
    if (argc == 1 && std::getenv(shell::ai::CHILD_MARK) != nullptr) {
        return 0;  // an editor the bridge started: this test serves it already
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
