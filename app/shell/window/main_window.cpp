/*
 * Builds the main window and everything the editor needs to run in it, then opens the start-up
 * documents. open_main_window drives the sequence: hooks and recovery come first, the window's
 * build callback creates the editor with its services, and the globals and sheet openers follow
 * once the window exists. Later work, such as quitting or files handed over by another start,
 * reaches the editor through EditorGlobal and the window through its handle.
 */
#include "app/shell/window/main_window.hpp"

#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/key_bindings.hpp"
#include "app/editor/commands/file_commands.hpp"
#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/file_services.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/menus.hpp"
#include "app/shell/window/action_listeners.hpp"
#include "app/shell/window/ai_connect.hpp"
#include "app/shell/window/app_hooks.hpp"
#include "app/shell/window/child_views.hpp"
#include "app/shell/window/hook_check.hpp"
#include "app/shell/window/panel_wiring.hpp"
#include "app/shell/window/root_view.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/speech_models.hpp"
#include "app/shell/window/start_host.hpp"
#include "app/ui/chrome/toast/toast.hpp"
#include "base/expected.hpp"
#include "base/log.hpp"
#include "framework/core/open_urls.hpp"
#include "framework/pack/root.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"
#include "sound/host/pulse/pulse_host.hpp"
#include "sound/project/journal/recovery_session.hpp"

namespace shell::window {

namespace {

namespace editor = sound_app::editor;
namespace play = sound_app::editor::play;
using editor::Editor;
using editor::EditorContext;

// The journal of a run without a session folder: nothing is kept.
class JournalOff final : public editor::Journal {
public:
    // No folder is an ordinary answer here, while write_info below reports an error, since nothing
    // can be written.
    std::optional<project::journal::StateFolder> open(std::uint32_t) override {
        return std::nullopt;
    }
    std::expected<void, std::string> write_info(std::uint32_t,
                                                const services::journal::Info&) override {
        return std::unexpected("the recovery journal is off for this run");
    }
    void discard(std::uint32_t) override {}
};

// Picks playback's settings out of the stored preferences. It is called through a callback, so
// each call sees the values of that moment.
play::PlaybackPreferences playback_preferences(fw::App& app) {
    const Preferences preferences = ::settings::app_part(app);
    return {.loop_playback = preferences.loop_playback,
            .metronome = preferences.metronome,
            .tempo = preferences.tempo,
            .beats_per_bar = preferences.beats_per_bar,
            .count_in = preferences.count_in,
            .monitor = preferences.monitor,
            .output_device = preferences.output,
            .input_device = preferences.input};
}

// What the start opens: the files handed over; without any (and without
// the demo), when the user chose to open the last document at launch, the
// newest recent document that is still a file. None shows the start screen.
std::vector<std::filesystem::path> launch_files(fw::App& app, const MainWindowStart& start) {
    // A desktop launcher hands over "file://" addresses.
    std::vector<std::filesystem::path> files = editor::commands::argument_paths(start.files);
    // Files handed over win over everything. With the demo, or another launch setting, the list
    // returned here is empty and no recent document is tried.
    if (!files.empty() || start.demo == Editor::Demo::Yes ||
        ::settings::app_part(app).shell.on_launch != ::settings::OnLaunch::LastDocument) {
        return files;
    }
    // Entries that no longer lead to a regular file are passed over: with a deleted first entry
    // and an existing second one, the second is opened. At most one document is returned.
    for (const std::filesystem::path& path : start.state.recent.paths) {
        std::error_code error;
        // The overload with an error code reports an unreachable path as false instead of
        // throwing, so a bad entry cannot stop the start.
        if (std::filesystem::is_regular_file(path, error)) {
            return {path};
        }
    }
    return files;
}

// Chooses the journal by whether this run has a recovery session, so the session must have been
// started before the editor's services are made.
std::unique_ptr<editor::Journal> this_runs_journal() {
    if (const std::filesystem::path* folder = project::journal::recovery_session()) {
        return std::make_unique<editor::RecoveryJournal>(*folder);
    }
    return std::make_unique<JournalOff>();
}

editor::EditorServices editor_services(fw::App& app, fw::Window& built,
                                       std::shared_ptr<audio::host::Host> host) {
    // The services that outlive this call get the handle.
    const fw::AnyWindowHandle window = built.handle();
    editor::EditorServices services;
    // The clock is made first because playback takes a reference to it. It lives on the heap, so
    // that reference stays good when the services are returned and moved.
    services.clock = std::make_unique<editor::AppClock>(app);
    services.playback = std::make_unique<play::EnginePlayback>(
        play::PlaybackConfig{.host = std::move(host),
                             .preferences = [&app] { return playback_preferences(app); },
                             .take_folder = play::default_take_folder(services::app().name)},
        *services.clock);
    services.prompter = window_prompter(app, window);
    services.saver = std::make_unique<editor::EditorSaver>();
    services.journal = this_runs_journal();
    services.toasts = ui::chrome::toast::layer_service(app);
    services.shell = window_shell(app, window);
    services.feeds = window_feeds(built);
    services.cache_jobs =
        std::make_unique<editor::BackgroundCacheJobs>(app, codec::media_decoder());
    services.data_folder = services::data_dir();
    services.tick = EditorTick{};
    return services;
}

// The window has no system frame; its title bar is drawn by MainView.
fw::WindowOptions main_window_options() {
    return {.title = std::string(services::app().name),
            .size = MAIN_WINDOW_SIZE,
            .minimum_size = MAIN_WINDOW_MINIMUM,
            .frameless = true,
            .app_id = std::string(services::app().id)};
}

// Keeps what is unsaved in this run's journal when the app quits; the
// hook's work is done before it returns.
void keep_unsaved_at_quit(fw::App& app) {
    app.on_app_quit([](fw::App& a) -> fw::Task<> {
        // Without an editor there is nothing to keep, and the quit goes on. The editor's update
        // has ended by the time finish_quit gets its result.
        if (auto editor = editor::EditorGlobal::get(a)) {
            services::journal::finish_quit(editor->update(
                a, [](Editor& e, EditorContext&) { return e.keep_all_for_recovery(); }));
        }
        co_return;
    });
}

// Opens what later starts hand over, for as long as the app runs.
// Paths handed to the running program: opened in the editor, then the
// window comes to the front.
void open_handed_over(fw::App& app, std::span<const std::filesystem::path> paths,
                      const fw::AnyWindowHandle& window) {
    // The window is brought to the front even when the list is empty or the editor is gone, so a
    // second start without files still shows the running program.
    if (auto editor = editor::EditorGlobal::get(app)) {
        editor->update(app, [&](Editor& e, EditorContext& inner) {
            editor::commands::open_paths(e, inner, paths);
        });
    }
    (void)window.update(app, [](fw::Window& w, fw::App&) { w.activate(); });
}

void start_inbox_task(fw::App& app, fw::Receiver<services::inbox::Paths> forwarded,
                      fw::AnyWindowHandle window) {
    app.spawn([forwarded = std::move(forwarded), window](fw::AsyncApp cx) -> fw::Task<> {
           // Each turn waits for one batch of paths; the loop, and with it the task, ends when the
           // channel yields no more.
           while (auto paths = co_await forwarded.recv()) {
               (void)cx.update([&](fw::App& app) {
                   open_handed_over(app, editor::commands::argument_paths(*paths), window);
               });
           }
       })
        .detach();
}

// The desktop's open-URLs request: its "file://" addresses, decoded, in
// the order given; other schemes are skipped.
void follow_open_urls(fw::App& app, fw::AnyWindowHandle window) {
    app.set_global(fw::OpenUrls{.handler = [window](std::vector<std::string> urls, fw::App& a) {
        open_handed_over(a, editor::commands::paths_from_file_urls(urls), window);
    }});
}

}  // namespace

void EditorTick::operator()(Editor& editor, EditorContext& cx) {
    // Counting before the test puts the first slow tick at the twelfth call, not the first.
    ++ticks;
    play::tick(editor, cx);
    // The counter wraps at 4294967296, which is not a multiple of 12: the last slow tick before
    // the wrap is 4294967292 and the next is 0, only four ticks later. One journal check comes
    // early and none is lost.
    if (ticks % SLOW_TICK_EVERY == 0) {
        editor.write_due_journals(cx);
    }
}

std::vector<services::journal::Entry> take_over_recovery(
    const std::optional<std::filesystem::path>& data_folder) {
    // Without a data folder no session is started.
    if (!data_folder) {
        return {};
    }
    const std::filesystem::path root = *data_folder / services::journal::RECOVERY_FOLDER_NAME;
    // The scan must come before start_session, or this run's new folder could be counted among
    // those left by earlier runs.
    auto kept = services::journal::scan_sessions(root);
    services::journal::start_session(root);
    return kept;
}

// The order of steps matters throughout. A failure to open the window or an empty hook returns
// before any start-up document is opened.
std::expected<void, std::string> open_main_window(fw::App& app, MainWindowStart start) {
    app.bind_keys(shell::editor_bindings());
    register_speech_models(app);
    // One sound server client for playback and the settings' device lists.
    std::shared_ptr<audio::host::Host> host(audio::host::pulse::make_pulse_host());
    // The hooks take a share of the host; the build callback below passes another to playback.
    install_app_hooks(app, host);
    shell::menus::build_menu_bar(app);
    // Runs before the window is built, as the editor's journal is chosen there from this run's
    // session. The entries found are held until the start-up documents are opened.
    auto kept = take_over_recovery(services::data_dir());

    std::optional<fw::Entity<Editor>> created;
    std::optional<fw::WeakEntity<ui::chrome::tour::Tour>> tour;
    // Must come before the next line, which moves the recent list out of start.
    const std::vector<std::filesystem::path> files = launch_files(app, start);
    auto recent = std::move(start.state.recent);
    // The callback captures locals by reference and moves from some of them, which holds because
    // it runs once, before open_window returns. It leaves the editor and the tour in created and
    // tour for the steps below.
    auto opened =
        fw::pack::open_window(app, main_window_options(), [&](fw::Window& window, fw::App& a) {
            auto editor = Editor::create(a, editor_services(a, window, host));
            editor.update(a, [&](Editor& e, EditorContext&) {
                e.recent_files = std::move(recent);
                // The stored list may be longer than the present limit, so it is trimmed as soon
                // as it is set.
                e.keep_recent_within(::settings::app_part(a).shell.recent_limit);
            });
            // The weak handle keeps the window's callback from holding the editor alive. If the
            // editor has gone there is nobody to ask, and the window may close.
            window.on_should_close([weak = editor.downgrade()](fw::Window&, fw::App& x) {
                auto may_close = weak.update(
                    x, [](Editor& e, EditorContext& cx) { return e.on_window_should_close(cx); });
                return may_close.value_or(true);
            });
            // A copy of the handle is kept here, since the original is moved into MainView below.
            created = editor;
            ChildViews views = main_window_child_views(a);
            tour = views.tour->downgrade();
            return a.new_entity<MainView>([&](fw::Context<MainView>& cx) {
                return MainView(std::move(editor), std::move(views), cx);
            });
        });
    if (!opened) {
        return std::unexpected(std::string(opened.error().message()));
    }
    const fw::AnyWindowHandle window = *opened;
    app.set_global(MainWindow{window});
    install_ai_connect(app);
    // The global holds a weak handle; the lasting strong one belongs to MainView. Lookups
    // therefore have to allow for a missing editor.
    app.set_global(editor::EditorGlobal{created->downgrade()});
    install_sheet_openers(app);
    keep_unsaved_at_quit(app);
    install_practice(app, *tour);
    install_panel_sheets(app);
    // Comes after the installers above, or the slots they fill would be reported as empty. An
    // error ends the start here.
    VANTRO_TRY(check_hooks(app));

    (void)window.update(app, [&](fw::Window&, fw::App& a) {
        // The documents open only now, with the globals and sheet openers in place, and together
        // with the work kept from earlier runs.
        created->update(a, [&](Editor& e, EditorContext& cx) {
            e.open_startup_files(cx, files, start.demo, std::move(kept));
        });
    });
    // Starts after the start-up documents, so paths from later starts are opened behind them.
    start_inbox_task(app, std::move(start.forwarded), window);
    follow_open_urls(app, window);
    (void)window.update(app, [](fw::Window& w, fw::App&) { w.activate(); });
    base::log::info("shell::window", "the main window is open");
    return {};
}

}  // namespace shell::window
