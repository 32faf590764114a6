/*
 * Keeps one recovery session in static storage, filled by the first set call and published to
 * readers through an atomic flag.
 */
#include "sound/project/journal/recovery_session.hpp"

#include <atomic>
#include <mutex>

namespace project::journal {

namespace {

std::once_flag installed;
std::optional<RecoverySession> session_slot;
std::atomic<bool> session_set = false;

}  // namespace

bool set_recovery_session(std::optional<RecoverySession> session) {
    bool taken = false;
    std::call_once(installed, [&] {
        session_slot = std::move(session);
        // Stored after the slot, with release order, so a reader whose acquire load sees true also
        // sees the finished slot.
        session_set.store(true, std::memory_order_release);
        taken = true;
    });
    return taken;
}

const std::filesystem::path* recovery_session() {
    if (!session_set.load(std::memory_order_acquire) || !session_slot) {
        return nullptr;
    }
    return &session_slot->folder;
}

}  // namespace project::journal
