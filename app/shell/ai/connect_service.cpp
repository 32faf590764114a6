/*
 * Answers the AI Connect page from two sources: what the session entity holds, reached through a
 * weak handle, and the notice and kept statuses stored in the service object itself. Set-up,
 * removal, status reading and the copied text all start from `server_entry()`, so they agree on
 * one server name and one program. A set-up or removal goes through `change`, which turns a
 * failure into text for the log, while the page gets a translated notice. Set-up is refused from a
 * temporary place before a settings file is touched; removal has no such check.
 */
#include "app/shell/ai/connect_service.hpp"

#include <system_error>
#include <utility>

#include "app/assistant/bridge.hpp"
#include "app/assistant/location.hpp"
#include "app/i18n/text.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/ai/session.hpp"
#include "app/shell/ai/texts.hpp"
#include "app/shell/settings/texts.hpp"
#include "base/log.hpp"

namespace shell::ai {

namespace {

constexpr std::string_view PAGE_LOG = "shell::ai::page";

std::string display_name(assistant::registration::Assistant assistant) {
    const settings::SettingsTexts& t = settings::SettingsTexts::current();
    return std::string(assistant == assistant::registration::Assistant::Codex ? t.codex
                                                                              : t.claude_desktop);
}

// `canonical` needs the path to exist. On an error the path comes back as given, so callers can
// compare or open the result without handling a failure.
std::filesystem::path canonical_or_same(const std::filesystem::path& path) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved;
}

// Takes the entry out of each candidate file that holds it; links,
// folders and missing files are passed over.
std::expected<void, std::string> remove_from(
    assistant::registration::Assistant assistant,
    const assistant::registration::AssistantFolders& folders,
    const assistant::registration::ServerEntry& entry) {
    // An assistant can have several candidate files, and each is tried. The first failure ends the
    // loop, and files already rewritten by then stay rewritten.
    for (const auto& candidate : assistant::registration::config_path(assistant, folders)) {
        std::error_code error;
        // `symlink_status` looks at the entry itself, where `status` would follow a link and
        // report its target, so the link test below would never be true.
        const auto status = std::filesystem::symlink_status(candidate, error);
        if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status) ||
            std::filesystem::is_symlink(status)) {
            continue;
        }
        // The candidate is no link itself, but folders above it may be. Resolving them gives the
        // real location for reading, writing and the error text.
        const auto path = canonical_or_same(candidate);
        auto text = assistant::registration::read_config(path);
        if (!text) {
            return std::unexpected(text.error().text());
        }
        const std::optional<std::string_view> held =
            *text ? std::optional<std::string_view>(**text) : std::nullopt;
        // Only the entry's name is passed, with no new entry. Removal therefore doesn't depend on
        // which program path was registered earlier.
        auto edited =
            assistant == assistant::registration::Assistant::Codex
                ? assistant::registration::update_codex_config(held, entry.name, std::nullopt)
                : assistant::registration::update_claude_config(held, entry.name, std::nullopt);
        // Two layers are unpacked here: the outer one holds an error when the text can't be
        // edited, the inner one is empty when there is nothing to change.
        if (!edited) {
            return std::unexpected(path.string() + ": " + edited.error());
        }
        if (!*edited) {
            continue;  // nothing of ours there: left byte for byte
        }
        if (!path.has_parent_path()) {
            return std::unexpected(std::string("no folder"));
        }
        auto written = assistant::registration::write_config(path, **edited, entry.name);
        if (!written) {
            return std::unexpected(written.error().text());
        }
    }
    return {};
}

// Holds the app by reference, so the app must outlive it. The session is held weakly: an open
// settings page doesn't keep it alive, and each use has to cope with it being gone.
class SessionConnect final : public settings::AiConnect {
public:
    SessionConnect(fw::App& app, fw::WeakEntity<Session> session)
        : app_(app), session_(std::move(session)) {}

    // With the session gone the state keeps its defaults and no clients, but the notice is still
    // filled in, since it lives here and not in the session.
    settings::AiConnectState state() const override {
        settings::AiConnectState state;
        if (const auto session = session_.upgrade(app_)) {
            const Session& s = session->read(app_);
            state.on = s.endpoint != nullptr;
            state.start_failed = s.start_failed;
            state.allowed_for_session = s.allowed_for_session;
            for (const auto& client : s.clients) {
                state.clients.push_back(client.second);
            }
        }
        state.notice = message_;
        return state;
    }

    // Goes through the static `Session::set_on` and not through `session_`, so the call doesn't
    // depend on this object's weak handle.
    void set_on(bool on, fw::App& app) override {
        Session::set_on(on, app);
        app.refresh_windows();
    }

    void ask_every_time(fw::App& app) override {
        (void)session_.update(app, [](Session& s, fw::Context<Session>& cx) {
            s.allowed_for_session = false;
            cx.notify();
        });
        app.refresh_windows();
    }

    // Without an entry it returns early, leaving both the clipboard and the previous notice as
    // they were.
    void copy_settings(fw::App& app) override {
        const auto entry = server_entry();
        if (!entry) {
            return;
        }
        app.platform().write_clipboard_text(settings_text(*entry));
        message_ = std::string(ai::AiTexts::current().copied);
        app.refresh_windows();
    }

    void run_setup(assistant::registration::Assistant assistant, bool set_up,
                   fw::App& app) override {
        const std::string name = display_name(assistant);
        // Only set-up is stopped here; an entry can still be removed from a temporary place.
        // `kept_` stays, because no settings file has changed.
        if (set_up && runs_from_temporary_place()) {
            message_ = i18n::text::fill(settings::SettingsTexts::current().temporary_place,
                                        {{"app", services::app().name}});
            app.refresh_windows();
            return;
        }
        const auto result = change(assistant, set_up);
        const ai::AiTexts& t = ai::AiTexts::current();
        if (result) {
            message_ =
                i18n::text::fill(set_up ? t.setup_done : t.setup_removed, {{"assistant", name}});
        } else {
            base::log::warn(PAGE_LOG, "AI Connect setup for {} failed: {}", name, result.error());
            message_ = i18n::text::fill(t.setup_failed, {{"assistant", name}});
        }
        // Cleared after a failure too: a removal can fail on its second file with the first
        // already rewritten, so statuses read earlier may no longer hold.
        kept_.reset();
        app.refresh_windows();
    }

    bool runs_from_temporary_place() const override {
        std::error_code error;
        const auto temporary = std::filesystem::temp_directory_path(error);
        // "/tmp" stands in when the system can't name its temporary folder, so the check still has
        // a folder to compare with.
        return ai::runs_from_temporary_place(server_entry(), error ? "/tmp" : temporary);
    }

    std::vector<assistant::registration::Status> read_statuses() override {
        return settings::read_assistant_statuses(assistant::registration::codex_home(),
                                                 server_entry());
    }

    // Returns the slot itself, not a copy, so the page can fill it and `run_setup` can empty it.
    // `read_statuses` doesn't store its result here.
    std::optional<settings::KeptStatuses>& kept_statuses() override { return kept_; }

private:
    static std::expected<void, std::string> change(assistant::registration::Assistant assistant,
                                                   bool set_up) {
        const auto folders = assistant::registration::codex_home();
        const auto entry = server_entry();
        if (!folders || !entry) {
            return std::unexpected(std::string("no home folder"));
        }
        if (!set_up) {
            return remove_from(assistant, *folders, *entry);
        }
        auto done = assistant::registration::set_up(assistant, *folders, *entry);
        if (!done) {
            return std::unexpected(done.error().text());
        }
        return {};
    }

    fw::App& app_;
    fw::WeakEntity<Session> session_;
    // The last notice. It stays until another set-up, removal or copy replaces it; the switch and
    // "Ask Every Time" leave it alone.
    std::optional<std::string> message_;
    std::optional<settings::KeptStatuses> kept_;
};

}  // namespace

std::optional<assistant::registration::ServerEntry> server_entry() {
    auto own = assistant::own_image_path();
    if (!own) {
        return std::nullopt;
    }
    std::filesystem::path program = assistant::program_to_register(*own);
    // When the program to register is this executable, the entry needs no third field. Otherwise
    // this executable's path goes along in it, beside the program.
    if (program == *own) {
        return assistant::registration::ServerEntry{assistant::bridge_identity().server_name,
                                                    std::move(program)};
    }
    return assistant::registration::ServerEntry{
        assistant::bridge_identity().server_name, std::move(program), {std::move(*own)}};
}

bool runs_from_temporary_place(const std::optional<assistant::registration::ServerEntry>& entry,
                               const std::filesystem::path& temporary_folder) {
    if (!entry) {
        return false;
    }
    const std::filesystem::path& program = entry->command;
    if (program.string().find("/AppTranslocation/") != std::string::npos) {
        return true;
    }
    // The plain paths are compared first, then the resolved ones. On macOS /tmp is a link to
    // /private/tmp, so a program at /private/tmp/App is found inside /tmp only by the second
    // comparison.
    return assistant::registration::path_is_inside(program, temporary_folder) ||
           assistant::registration::path_is_inside(canonical_or_same(program),
                                                   canonical_or_same(temporary_folder));
}

// Builds three pieces in one text: JSON with the server under "mcpServers", a command line for
// Claude Code, and the TOML for Codex. The TOML comes from the same editing function as the
// set-up, given no existing text, and is left empty if that yields nothing.
std::string settings_text(const assistant::registration::ServerEntry& entry) {
    const std::string command = assistant::registration::command_text(entry);
    base::json::Value server = base::json::Value::object();
    server["command"] = command;
    server["args"] = base::json::Value::array({"--mcp"});
    base::json::Value servers = base::json::Value::object();
    servers[entry.name] = std::move(server);
    base::json::Value root = base::json::Value::object();
    root["mcpServers"] = std::move(servers);
    const std::string json = root.dump(2);
    const auto codex =
        assistant::registration::update_codex_config(std::nullopt, entry.name, entry);
    const std::string toml = codex && *codex ? **codex : std::string();
    return json + "\n\nClaude Code:\nclaude mcp add " + entry.name + " -- \"" + command +
           "\" --mcp\n\nCodex, in ~/.codex/config.toml:\n" + toml;
}

std::shared_ptr<settings::AiConnect> connect_service(fw::App& app,
                                                     fw::WeakEntity<Session> session) {
    return std::make_shared<SessionConnect>(app, std::move(session));
}

}  // namespace shell::ai
