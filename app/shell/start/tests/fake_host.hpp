/*
 * Stands in for the two interfaces the start screen works through, without opening files or
 * showing sheets. `FakeHost` builds the real `SoundContent` over a shared `FakeEditor`, so an
 * entry's action passes through the product code and ends as a line in the editor's `log`. Opening
 * the settings writes to the same log, which keeps one order for everything. Tests set the public
 * fields to choose what the host reports.
 */
#pragma once
// The program around the start screen, faked: an editor that records the
// operations the screen's entries run and keeps a recent list, and a host
// that hands out the sound application's content over it.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/shell/start/sound_content.hpp"
#include "app/shell/start/start_screen.hpp"

namespace shell::home::testing {

class FakeEditor final : public EditorActions {
public:
    void start_task(std::uint8_t task, fw::App&) override {
        log.push_back(fmt::format("task {}", task));
    }
    void create_file(std::uint32_t rate, Channels channels, fw::App&) override {
        log.push_back(
            fmt::format("file {} {}", rate, channels == Channels::Mono ? "mono" : "stereo"));
    }
    void create_template_session(fw::App&) override { log.push_back("template session"); }
    void open_new_file_sheet(fw::App&) override { log.push_back("new file sheet"); }
    void open_new_session_sheet(fw::App&) override { log.push_back("new session sheet"); }
    // Logs file names without their folders, so expectations hold wherever the files lie:
    // "/a/x.wav" and "/b/y.wav" give "open x.wav y.wav".
    void open_chosen_paths(std::vector<std::filesystem::path> paths, fw::App&) override {
        std::string line = "open";
        for (const auto& path : paths) {
            line += " " + path.filename().string();
        }
        log.push_back(line);
    }
    void open_sample(std::string id, fw::App&) override { log.push_back("sample " + id); }
    std::vector<std::filesystem::path> recent_files(fw::App&) override { return recent; }
    void clear_recent(fw::App&) override {
        recent.clear();
        log.push_back("clear recent");
    }
    // Removes every entry equal to the path. The line is logged even when the list held none.
    void forget_recent(const std::filesystem::path& path, fw::App&) override {
        std::erase(recent, path);
        log.push_back("forget " + path.filename().string());
    }

    std::vector<std::string> log;
    std::vector<std::filesystem::path> recent;
};

class FakeHost final : public StartHost {
public:
    // `content` is built from `editor`, so `editor` must stay declared before it: members are
    // initialised in the order of declaration.
    FakeHost() : editor(std::make_shared<FakeEditor>()), content(editor) {}

    const ProductContent* product_content(fw::App&) override {
        return has_content ? &content : nullptr;
    }
    void open_settings(fw::App&) override { editor->log.push_back("settings"); }
    bool has_guides(fw::App&) override { return guides; }
    std::optional<LearnTab> learn_panel(float width, fw::Window&, fw::App& app) override {
        // Recorded before the check for guides, so a test can read the width asked for even when
        // no panel is returned.
        learn_width = width;
        if (!guides) {
            return std::nullopt;
        }
        // Made on the first call and kept, so later calls hand out the same input with whatever
        // was typed in it.
        if (!learn_search) {
            learn_search = fw::pack::TextInputState::create(app);
        }
        return LearnTab{.view = fw::into_any_element(fw::div().id("guide-list").child("Guides")),
                        .guide_open = guide_open,
                        .search = learn_search};
    }

    std::shared_ptr<FakeEditor> editor;
    SoundContent content;
    bool has_content = true;
    bool guides = false;
    bool guide_open = false;
    float learn_width = 0;
    std::optional<fw::Entity<fw::pack::TextInputState>> learn_search;
};

}  // namespace shell::home::testing
