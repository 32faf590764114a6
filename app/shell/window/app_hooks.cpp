/*
 * Joins the settings window to the sound editor by filling a table of callbacks, and gives other
 * code the recent-file list and a way to open a settings page by name. The callbacks hold no
 * editor: those that need one look up EditorGlobal when they run, so the table can be installed
 * before the editor exists, and they do nothing while there is none. The device list works on the
 * sound host passed in, which the callbacks share and so keep alive.
 */
#include "app/shell/window/app_hooks.hpp"

#include <utility>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/settings/pages.hpp"
#include "app/shell/settings/sound_pages.hpp"
#include "app/shell/settings/window.hpp"
#include "sound/host/devices.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;

// Builds the table the Audio page works with. The list callback holds its own share of the host.
std::shared_ptr<settings::AudioDevices> audio_devices(std::shared_ptr<audio::host::Host> host) {
    auto devices = std::make_shared<settings::AudioDevices>();
    devices->list = [host](audio::host::Direction direction, std::string_view system_choice) {
        // A null host gives an empty list instead of a dereference.
        return host ? audio::host::list_devices(*host, direction, system_choice)
                    : std::vector<audio::host::DeviceEntry>{};
    };
    // The next play opens the chosen device.
    devices->output_chosen = [](fw::App& app) {
        if (auto editor = EditorGlobal::get(app)) {
            // Releasing the player is all that happens here; no device is opened until playback
            // needs one.
            editor->update(app, [](Editor& e, EditorContext& cx) {
                sound_app::editor::play::release_player(e, cx);
            });
        }
    };
    return devices;
}

}  // namespace

void install_app_hooks(fw::App& app, std::shared_ptr<audio::host::Host> host) {
    auto devices = audio_devices(std::move(host));
    settings::install_app_hooks(
        app, settings::AppHooks{
                 .pages = settings::sound_pages(),
                 .rows =
                     [devices](const settings::Page& page, fw::Window& window, fw::App& a) {
                         // The captured shared pointer keeps the device table alive for every
                         // later drawing of the rows.
                         return settings::sound_page_rows(page, devices, window, a);
                     },
                 .has_recent_documents = [](fw::App& a) { return has_recent_files(a); },
                 .clear_recent_documents = [](fw::App& a) { clear_recent_files(a); },
                 .show_start_screen =
                     [](fw::App& a) {
                         if (auto editor = EditorGlobal::get(a)) {
                             editor->update(
                                 a, [](Editor& e, EditorContext& cx) { e.show_start_screen(cx); });
                         }
                     },
                 .guided = true,
             });
}

bool has_recent_files(fw::App& app) {
    const auto editor = EditorGlobal::get(app);
    // The null test comes first, because read needs a live editor.
    return editor && !editor->read(app).recent_files.paths.empty();
}

void clear_recent_files(fw::App& app) {
    if (auto editor = EditorGlobal::get(app)) {
        editor->update(app, [](Editor& e, EditorContext& cx) {
            // The list is emptied before the data folder is asked for, so it is cleared for this
            // run even when there is no folder to write to.
            e.recent_files.paths.clear();
            if (auto folder = services::data_dir()) {
                (void)e.recent_files.save(*folder);
            }
            cx.notify();
        });
    }
}

void open_settings_page(fw::App& app, std::string_view page) {
    if (page == "AI Connect") {
        settings::open_page(settings::Page::ai_connect(), app);
        return;
    }
    if (page == "General") {
        settings::open_page(settings::Page::general(), app);
        return;
    }
    // Names are compared exactly, so "audio" would not find "Audio" and would fall through to the
    // plain open below.
    for (const settings::AppPage& known : settings::sound_pages()) {
        if (known.name == page) {
            settings::open_page(settings::Page::application(known.name), app);
            return;
        }
    }
    settings::open(app);
}

}  // namespace shell::window
