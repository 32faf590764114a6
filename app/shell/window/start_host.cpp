/*
 * Carries out what the start screen and the guides ask of the main window, working on the editor
 * found in the app's globals. WindowStartHost gives the screen its content, and that content acts
 * through WindowEditorActions, which keeps no state and looks the editor up again for each request
 * that needs it. Requests for a sheet go instead through a deferred dispatch of the action,
 * because the task asking may itself be running inside the editor's update. install_practice
 * stores hooks over the same content and actions as a global for the guides.
 */
#include "app/shell/window/start_host.hpp"

#include "app/actions/actions.hpp"
#include "app/editor/commands/file_commands.hpp"
#include "app/editor/commands/new_documents.hpp"
#include "app/editor/commands/sample_documents.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/path_prompt.hpp"
#include "app/editor/view/layout/main_layout.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/learn/active_guide.hpp"
#include "app/shell/learn/catalogue.hpp"
#include "app/shell/learn/show_me.hpp"
#include "app/shell/settings/window.hpp"
#include "app/shell/start/texts.hpp"
#include "app/shell/window/shell_services.hpp"

namespace shell::window {
namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace commands = sound_app::editor::commands;
namespace fs = std::filesystem;

// Runs `body` in the registered editor; nothing when there is none.
template <class F>
void in_editor(fw::App& app, F body) {
    // The update runs `body` before it returns, so callers may capture their locals by reference.
    // Without an editor those locals keep their first values: recent_files then gives an empty
    // list.
    if (auto editor = sound_app::editor::EditorGlobal::get(app)) {
        editor->update(app, [&](Editor& e, EditorContext& cx) { body(e, cx); });
    }
}

// Dispatches `action` in the main window, as its key would. Asked from
// inside the editor's update (a start-screen task), it runs once that
// update is done, so the action's handler can update the editor; the
// window need not be busy for that (a task started from the effect queue
// finds it idle).
template <class Action>
void dispatch(fw::App& app, Action action) {
    // The closure owns its action, since dispatch has returned by the time it runs. The MainWindow
    // global is looked up only then, so an action with no main window at that moment is dropped.
    app.defer([action = std::move(action)](fw::App& a) {
        if (const auto* main = a.try_global<MainWindow>()) {
            (void)main->handle.update(
                a, [action](fw::Window& w, fw::App&) { fw::dispatch_action(w, action); });
        }
    });
}

// Translates between two enums that are declared apart. Everything but Mono becomes Stereo, so a
// value added to home::Channels would be taken as stereo until it gets its own case.
commands::FileChannels file_channels(home::Channels channels) {
    return channels == home::Channels::Mono ? commands::FileChannels::Mono
                                            : commands::FileChannels::Stereo;
}

// The guide is followed only while the preferences show guides; the task's
// document or sheet comes either way.
void follow_task_guide(fw::App& app, std::uint8_t task) {
    // Read again for each task, so a changed preference counts from the next task on.
    if (::settings::app_part(app).shell.show_guides) {
        learn::follow_guide(app, home::task_guide(task));
    }
}

// Asks for one file and opens it; a dismissed prompt opens nothing.
void open_one_file_for_task(EditorContext& cx) {
    // The callback is handed its own editor and context and captures nothing. It must use `inner`,
    // as `cx` belongs to the update that asked.
    prompt_then(
        cx, {.files = true, .directories = false, .multiple = false},
        [](Editor& editor, EditorContext& inner, const std::vector<std::filesystem::path>& chosen) {
            commands::open_paths(editor, inner, chosen);
        });
}

enum class EpisodeTracks : std::uint8_t { All, VoicesAndMusic };

// A new, unsaved podcast episode from the built-in template under `name`;
// mixing music under speech keeps only its voice and music tracks.
void add_podcast_session(Editor& e, EditorContext& cx, EpisodeTracks tracks, std::string name) {
    // Takes the sample rate from the editor, so this must run inside the editor's update, as both
    // callers do.
    auto made = session::Session::podcast_episode(
        e.default_sample_rate, {"Host", "Guest", "Music", "Sound effects", "Intro", "Interview"});
    // Tracks are dropped by kind and not by name, so renaming them above does not change which
    // ones stay. The rest keep their order.
    if (tracks == EpisodeTracks::VoicesAndMusic) {
        std::erase_if(made.tracks_mut(), [](const auto& track) {
            return track->kind != session::TrackKind::Dialogue &&
                   track->kind != session::TrackKind::Music;
        });
    }
    // `made` and `name` are moved away here, so any change to the tracks has to come before this
    // call. A name of "Episode" shows as "Episode.zsound".
    e.push_document(
        cx,
        sound_app::editor::OpenDocument(session::document::Document(std::move(made)), std::nullopt,
                                        std::move(name) + ".zsound",
                                        sound_app::editor::OpenDocument::standard_size_of()),
        sound_app::editor::OpenDocument::NO_TASK);
}

}  // namespace

// Called with the editor already being updated, so it works on `e` directly; going through
// in_editor would enter the same update again. A setup without a case here does nothing.
void start_task(Editor& e, EditorContext& cx, std::uint8_t task) {
    fw::App& app = cx.app();
    switch (home::task_setup(task)) {
        case home::TaskSetup::EmptyRecording:
            commands::create_file(e, cx, 0, commands::FileChannels::Mono);
            // The new file is reached as the active document, which relies on create_file having
            // made it active. With no active document there is nothing to rename.
            if (auto* made = e.active_document()) {
                made->display_name = std::string(home::ProductTexts::current().recording_name);
            }
            follow_task_guide(app, task);
            return;
        case home::TaskSetup::MusicSession:
            // The guide's title names the document even while guides are hidden, because only
            // follow_task_guide reads that preference.
            add_podcast_session(e, cx, EpisodeTracks::VoicesAndMusic, home::task_guide(task).title);
            follow_task_guide(app, task);
            return;
        case home::TaskSetup::BatchSheet:
            follow_task_guide(app, task);
            // Deferred, so the sheet opens after this update has ended, with the guide already
            // followed.
            dispatch(app, sound::Batch{});
            return;
        case home::TaskSetup::ToneFile:
            commands::create_file(e, cx, 0, commands::FileChannels::Stereo);
            follow_task_guide(app, task);
            // The stereo file is created within this update and the action runs after it, so the
            // generate sheet finds a document to work on.
            dispatch(app, sound::Generate{});
            return;
        case home::TaskSetup::AskForFile:
            // The guide is followed before the prompt is answered, so it stays even when the
            // prompt is dismissed.
            follow_task_guide(app, task);
            open_one_file_for_task(cx);
            return;
    }
}

namespace {

class WindowEditorActions final : public home::EditorActions {
public:
    void start_task(std::uint8_t task, fw::App& app) override {
        // The qualifier is needed: a plain start_task would find this member, which hides the free
        // function.
        in_editor(app, [&](Editor& e, EditorContext& cx) { window::start_task(e, cx, task); });
    }
    void create_file(std::uint32_t rate, home::Channels channels, fw::App& app) override {
        in_editor(app, [&](Editor& e, EditorContext& cx) {
            commands::create_file(e, cx, rate, file_channels(channels));
        });
    }
    void create_template_session(fw::App& app) override {
        in_editor(app, [](Editor& e, EditorContext& cx) {
            // Keeps all the template's tracks and follows no guide, unlike the music task that
            // shares this helper.
            add_podcast_session(e, cx, EpisodeTracks::All,
                                std::string(home::ProductTexts::current().podcast));
        });
    }
    void open_new_file_sheet(fw::App& app) override { dispatch(app, sound::NewFile{}); }
    void open_new_session_sheet(fw::App& app) override { dispatch(app, sound::NewSession{}); }
    void open_chosen_paths(std::vector<fs::path> paths, fw::App& app) override {
        in_editor(app, [&](Editor& e, EditorContext& cx) { commands::open_paths(e, cx, paths); });
    }
    void open_sample(std::string id, fw::App& app) override {
        in_editor(app, [&](Editor& e, EditorContext& cx) { commands::open_sample(e, cx, id); });
    }
    std::vector<fs::path> recent_files(fw::App& app) override {
        std::vector<fs::path> paths;
        // Copies the list, so the caller can go on walking it while forget_recent or clear_recent
        // changes the editor's own.
        in_editor(app, [&](Editor& e, EditorContext&) { paths = e.recent_files.paths; });
        return paths;
    }
    void forget_recent(const fs::path& path, fw::App& app) override {
        in_editor(app,
                  [&](Editor& e, EditorContext& cx) { commands::forget_recent_path(e, cx, path); });
    }
    void clear_recent(fw::App& app) override {
        in_editor(app, [](Editor& e, EditorContext& cx) {
            // Cleared before saving, so that the empty list is what gets written. Without a data
            // folder only the list in memory changes.
            e.recent_files.paths.clear();
            if (e.services.data_folder) {
                // A list that could not be written is only missed at the next start.
                (void)e.recent_files.save(*e.services.data_folder);
            }
            // The list was changed directly and not by a command, so the editor's observers have
            // to be told here.
            cx.notify();
        });
    }
};

class WindowStartHost final : public home::StartHost {
public:
    WindowStartHost() : content_(std::make_shared<WindowEditorActions>()) {}

    // Points into this host, so it is valid only as long as the host lives.
    const home::ProductContent* product_content(fw::App&) override { return &content_; }
    void open_settings(fw::App& app) override { settings::open(app); }
    bool has_guides(fw::App&) override { return !learn::catalogue().empty(); }
    std::optional<home::LearnTab> learn_panel(float width, fw::Window&, fw::App& app) override {
        // Created when first asked for and then kept, so the open guide and the search field last
        // from one call to the next.
        if (!panel_) {
            panel_ = learn::LearnPanel::create(app, learn::Presentation::Large);
        }
        bool guide_open = false;
        fw::Entity<fw::pack::TextInputState> search = panel_->read(app).search;
        panel_->update(app, [&](learn::LearnPanel& panel, fw::Context<learn::LearnPanel>& cx) {
            // Notifies only on a real change: asked twice with a width of 600, the second call
            // leaves the panel alone. Notifying each time would mark the panel as changed on every
            // call.
            if (panel.width != width) {
                panel.width = width;
                cx.notify();
            }
            guide_open = panel.current.has_value();
        });
        return home::LearnTab{
            .view = fw::into_any_element(*panel_), .guide_open = guide_open, .search = search};
    }

private:
    home::SoundContent content_;
    std::optional<fw::Entity<learn::LearnPanel>> panel_;
};

// What a guide's "Show me" does before its coach mark: the side panels
// shown and the page the guide begins on.
void prepare_for_guide(Editor& editor, learn::Prepare prepare) {
    // The panels are shown even for Prepare::None, which only leaves the chosen tabs as they are.
    // The other cases switch the tab on one side and keep the other side's. Notifying is left to
    // the caller.
    editor.panels.panels_shown = true;
    switch (prepare) {
        case learn::Prepare::None:
            break;
        case learn::Prepare::FixesTab:
            editor.panels.right_tab = sound_app::editor::RightTab::Fixes;
            break;
        case learn::Prepare::MarkersTab:
            editor.panels.right_tab = sound_app::editor::RightTab::Markers;
            break;
        case learn::Prepare::EffectsTab:
            editor.panels.left_tab = sound_app::editor::LeftTab::Effects;
            break;
    }
}

}  // namespace

void install_practice(fw::App& app, fw::WeakEntity<ui::chrome::tour::Tour> tour) {
    // Both hooks below share this content, and their captures keep it alive as long as the
    // Practice global holds them.
    auto content = std::make_shared<home::SoundContent>(std::make_shared<WindowEditorActions>());
    app.set_global(learn::Practice{
        .open_sample =
            [content](std::string_view id, fw::Window& window, fw::App& a) {
                // An id that matches no sample opens nothing, and the false result tells the
                // caller so.
                for (const home::Sample& sample : content->samples()) {
                    if (sample.id == id) {
                        content->open_sample(sample, window, a);
                        return true;
                    }
                }
                return false;
            },
        .new_voice_file =
            [content](fw::Window& window, fw::App& a) {
                for (const home::TaskEntry& preset : content->new_presets()) {
                    // Matched by id, so this text must stay equal to the preset's; with no match
                    // the hook does nothing.
                    if (preset.id == "voice") {
                        preset.action(window, a);
                    }
                }
            },
        .show_tour_step =
            [tour = std::move(tour)](const learn::ShowMe& show_me, ui::chrome::tour::TourStep step,
                                     fw::Window& window, fw::App& a) {
                // The tab is switched before the tour starts, so the step's target is on a page
                // already chosen. Without an editor neither happens.
                in_editor(a, [&](Editor& e, EditorContext& cx) {
                    prepare_for_guide(e, show_me.prepare);
                    cx.notify();
                    // Gone with the window: the guide shows no coach mark.
                    if (auto shown = tour.upgrade(a)) {
                        // The hook holds the tour weakly, so the global does not keep it alive
                        // after its window.
                        shown->update(a, [&](ui::chrome::tour::Tour& t,
                                             fw::Context<ui::chrome::tour::Tour>& tcx) {
                            t.start({std::move(step)}, window, tcx);
                        });
                    }
                });
            },
    });
}

fw::Entity<home::view::StartScreen> make_start_screen(fw::App& app) {
    // Each screen gets a host of its own, and with it its own learn panel.
    return home::view::StartScreen::create(app, std::make_shared<WindowStartHost>());
}

}  // namespace shell::window
