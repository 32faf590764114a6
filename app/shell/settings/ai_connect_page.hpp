#pragma once
// The AI Connect page: the switch that turns AI Connect on for the session,
// its state, the assistants on this computer with their set-up buttons and
// the copy of the settings for any other assistant. The session itself is
// AI Connect's; the page reaches it through `AiConnect`.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/assistant/registration/registration.hpp"
#include "framework/core/platform.hpp"
#include "framework/view/elements.hpp"

namespace shell::settings {

// What a render reads of the session.
struct AiConnectState {
    bool on = false;
    bool start_failed = false;
    bool allowed_for_session = false;
    // The connected assistants' names in connection order, repeats included.
    std::vector<std::string> clients{};
    // The last set-up or copy action's message, already filled.
    std::optional<std::string> notice{};
};

// The assistants' states kept in the session with the moment they were read.
struct KeptStatuses {
    std::vector<assistant::registration::Status> statuses;
    fw::Instant read_at;
};

inline constexpr std::chrono::seconds STATUS_LIFETIME{3};

// The session's side of the page, on the UI thread. Each action ends by
// redrawing the windows.
class AiConnect {
public:
    virtual ~AiConnect() = default;
    virtual AiConnectState state() const = 0;
    virtual void set_on(bool on, fw::App& app) = 0;
    // Withdraws the allowance given for the rest of the session.
    virtual void ask_every_time(fw::App& app) = 0;
    virtual void copy_settings(fw::App& app) = 0;
    virtual void run_setup(assistant::registration::Assistant assistant, bool set_up,
                           fw::App& app) = 0;
    virtual bool runs_from_temporary_place() const = 0;
    // Reads the assistants' configuration files: Claude Desktop, then Codex;
    // empty when the Codex home folder or the server entry is unknown.
    virtual std::vector<assistant::registration::Status> read_statuses() = 0;
    // The session's kept list; a finished set-up clears it.
    virtual std::optional<KeptStatuses>& kept_statuses() = 0;
};

// The app global of the running session; the page and its list entry exist
// only while one is installed.
struct AiConnectService {
    std::shared_ptr<AiConnect> session;
};
std::shared_ptr<AiConnect> ai_connect(fw::App& app);

// What `AiConnect::read_statuses` gives: Claude Desktop's and Codex's
// states for this program's entry; empty without the assistants' folders or
// the entry.
std::vector<assistant::registration::Status> read_assistant_statuses(
    const std::optional<assistant::registration::AssistantFolders>& folders,
    const std::optional<assistant::registration::ServerEntry>& entry);

// The kept list while it is younger than three seconds (or the clock reads
// earlier than its moment); else read again and kept.
const std::vector<assistant::registration::Status>& assistant_statuses(AiConnect& session,
                                                                       fw::Instant now);

// "Connected: {clients}" and the rest: the status row's title.
std::string status_text(const AiConnectState& state);

// A button of an assistant's row, "ai-setup-{key}-{true|false}".
fw::AnyElement action_button(std::weak_ptr<AiConnect> session,
                             assistant::registration::Assistant assistant, std::string label,
                             bool set_up, fw::Window& window, fw::App& app);

// The page's sections; none without a session.
std::vector<fw::AnyElement> ai_connect_sections(fw::Window& window, fw::App& app);

}  // namespace shell::settings
