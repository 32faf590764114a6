#pragma once
// Writing the preferences file in the background, one save at a time: a save
// asked for while another runs waits, and of several waiting only the newest
// is written, so an older snapshot never replaces a newer one.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/core/fn.hpp"

namespace settings {

class SerialSaver {
public:
    // Runs a body on a background thread.
    using Dispatch = fw::Fn<void(fw::Fn<void()>)>;

    SerialSaver(std::filesystem::path target, Dispatch dispatch);

    // Writes `text` as the target's whole content, atomically, after the
    // save that is running; replaces a text still waiting. Failures are
    // silent: the target keeps the last text written.
    void save(std::string text);
    // Until no save runs or waits.
    void wait_until_idle();

private:
    struct State {
        std::mutex lock;
        std::condition_variable idle;
        std::optional<std::string> waiting;
        bool running = false;
    };
    static void drain(const std::filesystem::path& target, const std::shared_ptr<State>& state);

    std::filesystem::path target_;
    Dispatch dispatch_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace settings
