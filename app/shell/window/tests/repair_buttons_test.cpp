// The tool strip's repair buttons in the main window's view, pressed with
// the pointer: "Find a noise" finds and selects a short noise, and each
// spectral fix repairs the drawn area as a step named by its button.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/shell/window/action_listeners.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/tests/window_fixture.hpp"

namespace shell::window {
namespace {

namespace editor = sound_app::editor;

// Quiet noise with one short burst at one second.
session::document::SharedAudio quiet_noise_with_a_burst() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(48000 * 3);
    for (float& sample : samples) {
        sample = 0.003f * uniform(random);
    }
    for (std::size_t i = 48000; i < 48000 + 64; ++i) {
        samples[i] = 0.5f * uniform(random);
    }
    return *session::document::AudioData::create(48000,
                                                 audio::AudioBuffer::Channels{std::move(samples)});
}

class RepairButtons : public ::testing::Test {
protected:
    RepairButtons() : window(w.open()) {
        w.fx.app.set_global(MainWindow{fw::AnyWindowHandle(window.handle())});
        w.fx.app.set_global(editor::EditorGlobal{w.fx.editor->downgrade()});
        w.fx.update([](editor::Editor& e, editor::EditorContext& cx) {
            e.push_document(cx,
                            editor::OpenDocument(
                                editor::testing::file_with_markers(quiet_noise_with_a_burst(), {}),
                                std::nullopt, "take", editor::OpenDocument::standard_size_of()),
                            editor::OpenDocument::NO_TASK);
        });
        settle();
        press("spectrum");
    }

    // Runs the background work a press started, then its ending.
    void settle() {
        while (w.fx.app.queued_background_jobs() > 0) {
            w.fx.app.run_background();
        }
        w.fx.app.run_until_parked();
        window.draw();
    }
    void press(const char* button) {
        window.click(window.find(button).point(0.5f, 0.5f));
        settle();
    }
    bool toasted(std::string_view start) {
        return std::ranges::any_of(*w.fx.log, [&](const std::string& line) {
            return line.starts_with("toast " + std::string(start));
        });
    }

    testing::WindowFixture w;
    ui::testing::ViewWindow window;
};

TEST_F(RepairButtons, FindANoiseSelectsTheBurstAsABox) {
    press("find-noise");
    const editor::Selection& selection = w.document().selection;
    ASSERT_TRUE(selection.band) << "a box on the spectrum";
    EXPECT_LE(selection.start, 48000u);
    EXPECT_GE(selection.end, 48064u);
    EXPECT_TRUE(toasted("Noise 1 of")) << ::testing::PrintToString(*w.fx.log);
}

TEST_F(RepairButtons, EachSpectralFixRepairsTheBoxAsAStepNamedByItsButton) {
    struct Case {
        const char* button;
        const char* step;
    };
    for (const Case& c :
         {Case{"spectral-quieter", "Make quieter"}, Case{"spectral-repair", "Repair"},
          Case{"spectral-remove", "Remove"}, Case{"spectral-keep", "Keep only this"}}) {
        press("find-noise");
        ASSERT_TRUE(w.document().selection.band) << c.button;
        const auto steps = w.document().history.steps().size();
        press(c.button);
        EXPECT_EQ(w.document().history.steps().size(), steps + 1) << c.button;
        EXPECT_EQ(w.document().history.current_step().label.text(), c.step) << c.button;
        window.dispatch(sound::Undo{});  // the burst back for the next button
        settle();
    }
}

}  // namespace
}  // namespace shell::window
