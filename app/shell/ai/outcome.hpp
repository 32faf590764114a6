#pragma once
// What one assistant call comes to on the editor's side: an answer, a
// refusal, a change that waits for the user's approval, or work that answers
// later through the call's pending reply.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/assistant/tools.hpp"
#include "app/assistant/wire.hpp"
#include "framework/core/app.hpp"

namespace shell::ai {

// One call handed to the toolbox.
struct ToolCall {
    base::json::Value args{};  // as the assistant sent them
    std::string client{};
    const assistant::Tool* tool = nullptr;  // a row of `TOOLS`, found by name
};

// What the approval dialog shows of a proposed change.
struct ChangePreview {
    std::string title{};
    std::optional<std::string> document{};
    std::vector<std::string> points{};
    std::vector<std::string> lines{};
    bool undoable = true;
};

inline constexpr std::string_view CLOSED_UNFINISHED = "The user closed it without finishing.";

// The pending reply of one call, shared on the UI thread by whatever will
// answer it. The first reply is sent, later ones are dropped; when the last
// holder goes without replying, the call is answered `cancelled`.
class PendingCall {
public:
    explicit PendingCall(fw::OneshotSender<assistant::ToolResult> sender);

    void reply(assistant::ToolResult result) const;
    bool answered() const { return !slot_->sender.has_value(); }

private:
    struct Slot {
        std::optional<fw::OneshotSender<assistant::ToolResult>> sender;
        ~Slot();
    };
    std::shared_ptr<Slot> slot_;
};

// Runs once, on the UI thread, with the call's pending reply.
using ApplyAction = fw::Fn<void(PendingCall, fw::App&)>;

struct Change {
    ChangePreview preview;
    ApplyAction apply;
};
// Work that starts without asking and answers through the pending reply.
struct Continue {
    ApplyAction apply;
};

using CallOutcome = std::variant<assistant::ToolOutput, assistant::ToolError, Change, Continue>;

// The dispatcher's result: an outcome now, or a UI task that yields one
// when the tool's background work ends.
using Dispatched = std::variant<CallOutcome, fw::Task<CallOutcome>>;

inline CallOutcome refuse(assistant::ToolErrorCode code, std::string message) {
    return assistant::ToolError{code, std::move(message)};
}

}  // namespace shell::ai
