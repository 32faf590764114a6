#pragma once
// Which page the settings window shows, the pages the application adds, the
// application's hooks the pages read, and the one function that builds a
// page's body on every redraw.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/slots.hpp"
#include "framework/core/fn.hpp"
#include "framework/view/elements.hpp"

namespace shell::settings {

struct Page {
    enum class Kind : std::uint8_t { General, Appearance, Application, AiConnect, Models, About };
    Kind kind = Kind::General;
    // An application page's name, such as "Audio"; empty for the others.
    std::string_view name{};

    static Page general() { return {Kind::General, {}}; }
    static Page appearance() { return {Kind::Appearance, {}}; }
    static Page application(std::string_view name) { return {Kind::Application, name}; }
    static Page ai_connect() { return {Kind::AiConnect, {}}; }
    static Page models() { return {Kind::Models, {}}; }
    static Page about() { return {Kind::About, {}}; }

    // The page's key: its element id in the page list is "settings-" + key.
    std::string_view key() const;

    friend bool operator==(const Page& a, const Page& b) {
        return a.kind == b.kind && a.name == b.name;
    }
};

// One page of the application's list.
struct AppPage {
    std::string_view name;
    // The title in the current interface language.
    std::string_view (*title)();
    std::string_view icon;
};

// What the application tells the settings pages, installed once by the
// program (`install_app_hooks`); without it the pages show the shell's own
// rows only.
struct AppHooks {
    std::vector<AppPage> pages{};
    // The application's rows for a page: the General, Appearance and
    // application pages show them.
    fw::Fn<std::vector<fw::AnyElement>(const Page&, fw::Window&, fw::App&)> rows{};
    fw::Fn<bool(fw::App&)> has_recent_documents{};
    fw::Fn<void(fw::App&)> clear_recent_documents{};
    // Brings the start screen forward, where the welcome shows, so that
    // replaying it is seen over an open document too.
    fw::Fn<void(fw::App&)> show_start_screen{};
    // Whether the application offers the guided experience (simple mode,
    // guides, tour).
    bool guided = false;

    static constexpr std::string_view TABLE = "AppHooks";
    static constexpr auto slots() {
        return std::tuple{base::slot("rows", &AppHooks::rows),
                          base::slot("has_recent_documents", &AppHooks::has_recent_documents),
                          base::slot("clear_recent_documents", &AppHooks::clear_recent_documents),
                          base::slot("show_start_screen", &AppHooks::show_start_screen)};
    }
};

struct AppHooksGlobal {
    std::shared_ptr<AppHooks> hooks;
};
void install_app_hooks(fw::App& app, AppHooks hooks);
// The installed hooks; none before the program installs them.
AppHooks* app_hooks(fw::App& app);

// The title of a page: an application page's from the list (empty when the
// list has no page of that name).
std::string page_title(const Page& page, const std::vector<AppPage>& pages);

// The pages of the list, in order: General, Appearance, the application's,
// AI Connect and On-device models when available, About.
std::vector<Page> listed_pages(const std::vector<AppPage>& pages, fw::App& app);

enum class Narrow : std::uint8_t { No, Yes };

// The body of a page: its title and sections, in a column that scrolls.
fw::AnyElement render_page(const Page& page, Narrow narrow, fw::Window& window, fw::App& app);

}  // namespace shell::settings
