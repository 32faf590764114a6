#include "app/shell/window/ai_connect.hpp"

#include <optional>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/shell/ai/session.hpp"
#include "app/shell/settings/pages.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/root_view.hpp"
#include "app/shell/window/shell_services.hpp"

namespace shell::window {

namespace {

// Carries the AI Connect session's state into the title bar's chip (the
// `AiConnectStatus` global), which the editor's menu bar follows too.
class AiStatusMirror {
public:
    AiStatusMirror(fw::Entity<ai::Session> session, fw::Context<AiStatusMirror>& cx)
        : session_(std::move(session)),
          watch_(cx.observe(session_, [](AiStatusMirror&, const fw::Entity<ai::Session>& s,
                                         fw::Context<AiStatusMirror>& c) {
              publish(s.read(c.app()), c.app());
          })) {}

    static void publish(const ai::Session& session, fw::App& app) {
        AiConnectStatus status{
            .on = session.endpoint != nullptr, .clients = {}, .working = session.running};
        for (const auto& [id, name] : session.clients) {
            status.clients.push_back(name);
        }
        // Each change rebuilds the menu bar: only a different state is set.
        const AiConnectStatus* shown = app.try_global<AiConnectStatus>();
        if (shown == nullptr || shown->on != status.on || shown->clients != status.clients ||
            shown->working != status.working) {
            app.set_global(std::move(status));
        }
    }

private:
    fw::Entity<ai::Session> session_;
    fw::Subscription watch_;
};

// The window's hold on its AI Connect session and the chip's mirror.
struct AiConnectLink {
    fw::Entity<AiStatusMirror> mirror;
};

}  // namespace

void install_ai_connect(fw::App& app) {
    auto session = ai::install_session(
        app, ai::SessionHost{.main_window = [](fw::App& a) -> std::optional<fw::AnyWindowHandle> {
            if (const MainWindow* main = a.try_global<MainWindow>()) {
                return main->handle;
            }
            return std::nullopt;
        }});
    AiStatusMirror::publish(session.read(app), app);
    auto mirror = app.new_entity<AiStatusMirror>(
        [&](fw::Context<AiStatusMirror>& cx) { return AiStatusMirror(session, cx); });
    app.set_global(AiConnectLink{std::move(mirror)});
    // The menu's "AI Connect Settings…", the page the title bar's chip opens.
    app.on_action<shell::AiConnectSettings>([](const shell::AiConnectSettings&, fw::App& a) {
        settings::open_page(settings::Page::ai_connect(), a);
    });
}

}  // namespace shell::window
