#pragma once
// The bridge process (`vantro --mcp`): a Model Context Protocol server for
// one assistant over standard input and output, which lists the tool table
// and forwards each tool call over one link to the running editor.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/assistant/connection.hpp"
#include "app/assistant/location.hpp"
#include "app/assistant/wire.hpp"
#include "base/json.hpp"

namespace assistant {

// The four texts that name the program to assistants.
struct Identity {
    std::string server_name;   // "zelm-sound"
    std::string display_name;  // the application's display name
    std::string identity;      // "zz.zelm.sound"
    std::string version;       // "1.2.1"
};

// From the installed application descriptor.
Identity bridge_identity();

}  // namespace assistant

namespace assistant::bridge {

inline constexpr auto CALL_DEADLINE = std::chrono::seconds(900);
inline constexpr auto EDITOR_START_WAIT = std::chrono::seconds(20);
inline constexpr auto EDITOR_POLL = std::chrono::milliseconds(500);

// One call on its way to the editor. It is abandoned when nobody will read
// the editor's answer: its deadline passed, the assistant cancelled it or
// went away. That may happen while it waits for the link or for the editor;
// the link then never sends it (nor starts an editor for it), or cancels only
// its own transfer.
struct CallTicket {
    std::atomic<bool> abandoned{false};
};

enum class StartEditor : std::uint8_t { No, Yes };

// The one link to the editor, opened by the first call and reopened once
// when a call finds it broken. Calls take it one at a time.
class EditorLink {
public:
    struct Settings {
        assistant::EndpointLocation location;
        std::filesystem::path own_path;
        std::string display_name;
        StartEditor start_editor = StartEditor::Yes;
        std::chrono::milliseconds start_wait = EDITOR_START_WAIT;
        std::chrono::milliseconds poll = EDITOR_POLL;
    };
    explicit EditorLink(Settings settings) : settings_(std::move(settings)) {}

    // Blocks; runs on a call's own thread. Every failure is a tool error with
    // a sentence for the assistant.
    assistant::ToolResult call(const std::string& client, std::string_view tool,
                               const base::json::Value& args, CallTicket& ticket);

    // Makes the pending transfer of `ticket` fail, when it is the one in
    // flight; any other call's transfer is left alone.
    void cancel(const CallTicket& ticket);

private:
    assistant::ToolResult call_locked(const std::string& client, std::string_view tool,
                                      const base::json::Value& args, CallTicket& ticket);
    std::optional<assistant::ToolResult> open(const std::string& client, const CallTicket& ticket);
    assistant::ToolError not_listening() const;

    Settings settings_;
    std::mutex lock_;
    bool poisoned_ = false;
    std::optional<assistant::Connection> connection_;
    std::uint64_t next_id_ = 1;

    // The transfer in flight, for a cancel from the server's side.
    std::mutex flight_lock_;
    const CallTicket* in_flight_ = nullptr;
    int flight_socket_ = -1;
};

// What `tools/call` hands a call to; the production form is an EditorLink.
struct Forwarder {
    std::function<assistant::ToolResult(const std::string& client, std::string_view tool,
                                        const base::json::Value& args, CallTicket& ticket)>
        call;
    std::function<void(const CallTicket&)> cancel;
};

struct ServeOptions {
    std::chrono::milliseconds call_deadline = CALL_DEADLINE;
};

// The server information answered to `initialize`.
base::json::Value server_info(const assistant::Identity& identity,
                              std::string_view protocol_version);

// The MCP tool result of an AI Connect tool result.
base::json::Value to_call_result(const assistant::ToolResult& result);

// The `tools/list` answer: the tool table in its order.
base::json::Value tool_list();

// Serves MCP on the two descriptors until the input ends. 1 when the
// handshake failed, 0 once the service ran and every call has ended.
int serve(int input, int output, const assistant::Identity& identity, Forwarder forwarder,
          ServeOptions options = {});

// The process's bridge role.
int main(const assistant::Identity& identity);

}  // namespace assistant::bridge
