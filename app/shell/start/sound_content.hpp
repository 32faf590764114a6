#pragma once
// The sound editor's answers to the start screen: nine tasks, three
// new-file presets and the custom size, the podcast template, six samples, the
// extensions it opens, the editor's recent files and its open actions. The
// editor's side is reached through `EditorActions`, which the main window
// implements; every action runs as a deferred step after the event that
// started it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/core/guide_state.hpp"
#include "app/shell/start/product_content.hpp"

namespace shell::home {

enum class Channels : std::uint8_t { Mono, Stereo };

// The editor operations the start screen's entries run, in the main
// window's editor; each does nothing when there is no main window or editor.
class EditorActions {
public:
    virtual ~EditorActions() = default;
    // Task 0 to 8, in the order of the task list.
    virtual void start_task(std::uint8_t task, fw::App& app) = 0;
    virtual void create_file(std::uint32_t sample_rate, Channels channels, fw::App& app) = 0;
    virtual void create_template_session(fw::App& app) = 0;
    virtual void open_new_file_sheet(fw::App& app) = 0;
    virtual void open_new_session_sheet(fw::App& app) = 0;
    virtual void open_chosen_paths(std::vector<std::filesystem::path> paths, fw::App& app) = 0;
    // The built-in sample with this id as a new, unsaved document.
    virtual void open_sample(std::string id, fw::App& app) = 0;
    // The editor's recent list, newest first; empty without an editor.
    virtual std::vector<std::filesystem::path> recent_files(fw::App& app) = 0;
    // Removes every entry equal to the path (by component) and saves the list.
    virtual void forget_recent(const std::filesystem::path& path, fw::App& app) = 0;
    // Empties the recent list and saves it. An editor that keeps the list
    // in one file overrides this to save once.
    virtual void clear_recent(fw::App& app) {
        for (const std::filesystem::path& path : recent_files(app)) {
            forget_recent(path, app);
        }
    }
};

inline constexpr std::size_t TASK_COUNT = 9;

// What starting a task makes before its guide is followed.
enum class TaskSetup : std::uint8_t {
    AskForFile,      // one file asked for and opened
    EmptyRecording,  // an empty mono file "Recording"
    MusicSession,    // a podcast session with its voice and music tracks only
    BatchSheet,      // the batch sheet
    ToneFile,        // an empty stereo file and the generate sheet
};
TaskSetup task_setup(std::uint8_t task);

// The guide a task is followed by, in the current language: id "sound-"
// and the task's id, its title, its steps with the actions that do them.
sound_app::editor::guides::ActiveGuide task_guide(std::uint8_t task);

class SoundContent final : public ProductContent {
public:
    explicit SoundContent(std::shared_ptr<EditorActions> editor) : editor_(std::move(editor)) {}

    std::string_view icon() const override;
    fw::Hsla product_colour(fw::App& app) const override;
    std::string craft() const override;
    std::vector<TaskEntry> tasks() const override;
    std::vector<TaskEntry> new_presets() const override;
    std::optional<EntryAction> custom_new() const override;
    std::optional<std::string> custom_new_detail() const override;
    std::vector<TaskEntry> templates() const override;
    std::vector<Sample> samples() const override;
    void open_sample(const Sample& sample, fw::Window& window, fw::App& app) const override;
    std::span<const std::string_view> open_extensions() const override;
    std::vector<std::filesystem::path> recent_files(fw::App& app) const override;
    void forget_recent(const std::filesystem::path& path, fw::App& app) const override;
    std::optional<EntryAction> clear_recent() const override;
    void open_paths(std::vector<std::filesystem::path> paths, fw::Window& window,
                    fw::App& app) const override;
    ThumbnailReader thumbnail_reader() const override;
    bool onboarding() const override { return true; }

private:
    // An action that defers `step` with the editor's operations.
    template <class F>
    EntryAction deferred(F step) const;

    std::shared_ptr<EditorActions> editor_;
};

}  // namespace shell::home
