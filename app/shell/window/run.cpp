/*
 * Brings the app up and takes it down. run() joins the start-up loader, turns the loaded state
 * into globals and listeners, and opens the main window last, so that the window finds them in
 * place. Quitting has two routes: the Quit action and outside requests go through quit(), which
 * lets the editor ask inside the main window, while closing that window ends the app directly.
 * Both routes find the window through the MainWindow global.
 */
#include "app/shell/window/run.hpp"

#include <memory>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/actions/key_bindings.hpp"
#include "app/editor/core/texts.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/update_checks.hpp"
#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/motion.hpp"
#include "framework/pack/theme.hpp"
#include "sound/dsp/effects/interface_text.hpp"

namespace shell::window {

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;

void install_themes(fw::App& app) {
    if (auto installed = ui::theme::install_program_themes(app); !installed) {
        FW_FATAL("the program's themes: " + installed.error());
    }
}

void install_listeners(fw::App& app) {
    // Deferred because quit() updates the main window, and the action may arrive while that window
    // is being updated. If the update failed, quit() would end the app without the question.
    app.on_action<shell::Quit>(
        [](const shell::Quit&, fw::App& a) { a.defer([](fw::App& later) { quit(later); }); });
    app.on_action<shell::OpenSettings>(
        [](const shell::OpenSettings&, fw::App& a) { settings::open(a); });
}

// Closing the main window ends the app, whatever else is open; without a
// main window the last window does.
void install_window_closed_rule(fw::App& app) {
    app.on_window_closed([](fw::App& a, fw::WindowId) {
           const auto open = a.windows();
           // The global alone does not show that the window is still open, so its handle is looked
           // up among the open ones. With the main and settings windows open, closing settings
           // finds the handle and returns; closing main does not, and the app quits with settings
           // still open.
           if (const auto* main = a.try_global<MainWindow>()) {
               if (std::ranges::find(open, main->handle) != open.end()) {
                   return;
               }
           } else if (!open.empty()) {
               return;
           }
           a.quit();
       })
        .detach();
}

// A request comes from outside (a logout's signal), which may not wait for
// the questions to be answered: the unsaved work goes into the journal
// first, then the quit sequence asks as the shell's Quit does.
void follow_quit_requests(fw::App& app, fw::Receiver<QuitRequest> requests) {
    app.spawn([requests = std::move(requests)](fw::AsyncApp cx) -> fw::Task<> {
           while (co_await requests.recv()) {
               (void)cx.update([](fw::App& a) {
                   // Without an editor there is nothing to keep and the quit follows at once. The
                   // result of the keeping is dropped, so a failure there does not hold the quit
                   // back.
                   if (auto editor = EditorGlobal::get(a)) {
                       editor->update(
                           a, [](Editor& e, EditorContext&) { (void)e.keep_all_for_recovery(); });
                   }
                   quit(a);
               });
           }
       })
        .detach();
}

}  // namespace

void install_preferences(fw::App& app, const Preferences& preferences) {
    // A reference into the caller's object: the hooks stored below take their values as arguments
    // and must not capture it.
    const ::settings::ShellPreferences& shell = preferences.shell;
    ::settings::store_language(shell.language);
    // The effect catalogue's texts follow the language through this lookup,
    // which reads the current language on every call; a later change needs
    // no second install.
    dsp::set_translate(ui::texts::translate_effect_text);
    sound_app::editor::texts::set_translate(sound_app::editor::app_texts::translate_app_text);
    ui::appearance::set_mode(shell.mode, app);
    app.set_global(::settings::PreferencesGlobal{::settings::persisted(preferences)});
    // Storing these hooks applies nothing yet, so the start-up values are also set by direct calls
    // in this function.
    app.set_global(::settings::ChangeEffects{
        .set_appearance = [](::settings::Appearance appearance,
                             fw::App& a) { ui::appearance::set_appearance(appearance, a); },
        .set_mode = [](::settings::Mode mode, fw::App& a) { ui::appearance::set_mode(mode, a); },
        .set_reduced_motion = [](bool on,
                                 fw::App& a) { fw::pack::set_reduced_motion_preference(on, a); },
    });
    fw::pack::set_reduced_motion_preference(shell.reduce_motion, app);
    install_themes(app);
    ui::appearance::set_appearance(shell.appearance, app);
}

void quit(fw::App& app) {
    const auto* main = app.try_global<MainWindow>();
    const auto editor = EditorGlobal::get(app);
    if (main != nullptr && editor) {
        const auto asked = main->handle.update(app, [&](fw::Window&, fw::App& a) {
            editor->update(a, [](Editor& e, EditorContext& cx) {
                e.confirm_unsaved_then(cx, {}, [](Editor&, EditorContext& inner) {
                    // Deferred so that the app quits only after the running update of the editor
                    // has returned.
                    inner.app().defer([](fw::App& later) { later.quit(); });
                });
            });
        });
        // Success means that the sequence was started, not that it was answered; the continuation
        // above does the quitting. Without a main window or an editor, or when the update fails,
        // the app quits at once.
        if (asked) {
            return;
        }
    }
    app.quit();
}

std::expected<void, std::string> run(fw::App& app, Handover handover) {
    ::settings::StartupState state = handover.loader->join();
    // Reads the state before it is moved into the window's start below; any other use of it
    // belongs above that move.
    install_preferences(app, state.preferences);
    ui::chrome::logo::install_source(app, std::string(services::app().logo_svg));
    app.bind_keys(shell::shell_bindings());
    start_update_checks(app);
    follow_quit_requests(app, std::move(handover.quit_requests));
    install_listeners(app);
    install_window_closed_rule(app);
    return open_main_window(app, MainWindowStart{.state = std::move(state),
                                                 .files = std::move(handover.files),
                                                 .demo = handover.demo,
                                                 .forwarded = std::move(handover.forwarded)});
}

}  // namespace shell::window
