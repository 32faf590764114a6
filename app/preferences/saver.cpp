/*
 * Keeps at most one drain loop going per saver. `save` leaves its text in a slot for one and
 * starts a loop only when none runs; the loop empties the slot until it finds nothing there. One
 * lock covers both slot and flag, so a text cannot arrive unseen just as the loop ends.
 */
#include "app/preferences/saver.hpp"

#include <span>
#include <system_error>

#include "base/files.hpp"

namespace settings {

SerialSaver::SerialSaver(std::filesystem::path target, Dispatch dispatch)
    : target_(std::move(target)), dispatch_(std::move(dispatch)) {}

void SerialSaver::save(std::string text) {
    {
        const std::scoped_lock guard(state_->lock);
        state_->waiting = std::move(text);
        if (state_->running) {
            return;
        }
        state_->running = true;
    }
    // Called with the lock released, since a dispatch that runs the body at once would take it
    // again in `drain`. The body holds its own copy of the target and a share of the state, so it
    // may outlive the saver.
    dispatch_([target = target_, state = state_] { drain(target, state); });
}

void SerialSaver::drain(const std::filesystem::path& target, const std::shared_ptr<State>& state) {
    while (true) {
        std::string text;
        {
            const std::scoped_lock guard(state->lock);
            if (!state->waiting) {
                state->running = false;
                state->idle.notify_all();
                return;
            }
            text = std::move(*state->waiting);
            state->waiting.reset();
        }
        std::error_code ignored;
        std::filesystem::create_directories(target.parent_path(), ignored);
        (void)base::fs_util::write_atomically(target, std::as_bytes(std::span(text)));
    }
}

void SerialSaver::wait_until_idle() {
    std::unique_lock guard(state_->lock);
    state_->idle.wait(guard, [&] { return !state_->running; });
}

}  // namespace settings
