/*
 * Delivers at most one reply per assistant call: reply and the slot's destructor both empty the
 * shared sender before using it, so whichever comes first wins and the other finds nothing to
 * send.
 */
#include "app/shell/ai/outcome.hpp"

#include <utility>

namespace shell::ai {

PendingCall::PendingCall(fw::OneshotSender<assistant::ToolResult> sender)
    : slot_(std::make_shared<Slot>()) {
    slot_->sender.emplace(std::move(sender));
}

void PendingCall::reply(assistant::ToolResult result) const {
    if (auto sender = std::exchange(slot_->sender, std::nullopt)) {
        std::move(*sender).send(std::move(result));
    }
}

PendingCall::Slot::~Slot() {
    if (auto pending = std::exchange(sender, std::nullopt)) {
        std::move(*pending).send(std::unexpected(assistant::ToolError{
            assistant::ToolErrorCode::Cancelled, std::string(CLOSED_UNFINISHED)}));
    }
}

}  // namespace shell::ai
