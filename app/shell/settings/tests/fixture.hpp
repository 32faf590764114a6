#pragma once
// A settings window on the headless platform: the program's look, the
// preferences road with its effects, the sound editor's pages over a fake
// device list, a fake AI Connect session and a model list of the test's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/settings/ai_connect_page.hpp"
#include "app/shell/settings/pages.hpp"
#include "app/shell/settings/rows.hpp"
#include "app/shell/settings/sound_pages.hpp"
#include "app/shell/settings/tests/change_effects.hpp"
#include "app/shell/settings/window.hpp"
#include "app/speech/manager.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/testing/data_home.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace shell::settings::testing {

namespace fs = std::filesystem;

// AI Connect's session as the page sees it, with what the page asked of it.
struct FakeAiConnect final : AiConnect {
    AiConnectState now{};
    bool temporary = false;
    std::vector<assistant::registration::Status> statuses{
        assistant::registration::NotSetUp{},
        assistant::registration::SetUpElsewhere{"/old/vantro"}};
    int reads = 0;
    std::optional<KeptStatuses> kept{};
    std::vector<std::string> asked{};

    AiConnectState state() const override { return now; }
    void set_on(bool on, fw::App& app) override {
        asked.push_back(on ? "on" : "off");
        now.on = on;
        app.refresh_windows();
    }
    void ask_every_time(fw::App& app) override {
        asked.push_back("ask");
        now.allowed_for_session = false;
        app.refresh_windows();
    }
    void copy_settings(fw::App& app) override {
        asked.push_back("copy");
        now.notice = "Copied";
        app.refresh_windows();
    }
    void run_setup(assistant::registration::Assistant assistant, bool set_up,
                   fw::App& app) override {
        asked.push_back(std::string(assistant == assistant::registration::Assistant::Codex
                                        ? "codex"
                                        : "claude") +
                        (set_up ? " set up" : " remove"));
        kept.reset();
        app.refresh_windows();
    }
    bool runs_from_temporary_place() const override { return temporary; }
    std::vector<assistant::registration::Status> read_statuses() override {
        ++reads;
        return statuses;
    }
    std::optional<KeptStatuses>& kept_statuses() override { return kept; }
};

// Devices as the host would list them, and the player releases asked for.
struct FakeDevices {
    std::vector<audio::host::DeviceEntry> outputs{
        {"", std::nullopt},
        {"Built-in speakers", "pulse:alsa_output.builtin"},
        {"USB headset", "pulse:alsa_output.usb"}};
    int releases = 0;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The harness's services come with its first window.
        (void)harness.open({10, 10}, [](fw::Window&, fw::App&) { return fw::div(); });
        app().set_global(program_change_effects());
        auto devices = std::make_shared<AudioDevices>();
        devices->list = [this](audio::host::Direction, std::string_view system) {
            std::vector<audio::host::DeviceEntry> entries = fake_devices.outputs;
            entries.front().label = std::string(system);
            return entries;
        };
        devices->output_chosen = [this](fw::App&) { ++fake_devices.releases; };
        AppHooks hooks;
        hooks.pages = sound_pages();
        hooks.rows = [devices](const Page& page, fw::Window& w, fw::App& a) {
            return sound_page_rows(page, devices, w, a);
        };
        hooks.has_recent_documents = [this](fw::App&) { return has_recent; };
        hooks.clear_recent_documents = [this](fw::App&) { ++clears; };
        hooks.guided = true;
        install_app_hooks(app(), std::move(hooks));
    }
    void TearDown() override { i18n::language::store(0); }

    fw::testing::TestApp& app() { return harness.app(); }

    void install_ai() { app().set_global(AiConnectService{ai}); }
    void offer_models(std::vector<std::string> offered) {
        auto& models = ml::models::Models::global(app());
        models.list = &model_list;
        models.offered = std::move(offered);
    }
    fs::path models_folder() const { return data_.path() / "zz.zelm.models"; }
    // Writes a model file of `size` bytes where the models folder keeps it.
    void write_model_file(const ::ml::Model& model, std::size_t size) {
        const fs::path path = model.file_path(models_folder(), model.file.front());
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'm');
    }

    // Opens (or brings forward) the settings window and gives its queries.
    ui::testing::ViewWindow open_settings(fw::Size size = WINDOW_SIZE) {
        open(app());
        ui::testing::ViewWindow window(
            harness.app(),
            fw::WindowHandle<fw::pack::Root>(app().global<SettingsWindow>().window.id()));
        if (window.surface().bounds.size != size) {
            window.resize(size);
        }
        window.draw();
        return window;
    }
    // The shell part of the preferences now.
    ::settings::ShellPreferences shell() { return current_shell(app()); }
    void click(ui::testing::ViewWindow& window, const fw::ElementId& id) {
        window.click(window.find(id).point(0.5F, 0.5F));
    }
    // Opens the dropdown and chooses its item `index`.
    void choose(ui::testing::ViewWindow& window, const fw::ElementId& dropdown, std::size_t index) {
        click(window, dropdown);
        window.click(window.find({"menu", fw::ElementId("menu-item", index)}).point(0.5F, 0.5F));
    }

    ui::testing::ViewHarness harness;
    std::shared_ptr<FakeAiConnect> ai = std::make_shared<FakeAiConnect>();
    FakeDevices fake_devices;
    bool has_recent = false;
    int clears = 0;
    ::ml::ModelList model_list;
    ui::testing::DataHome data_;
};

}  // namespace shell::settings::testing
