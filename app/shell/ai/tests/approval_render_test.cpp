// The approval dialog drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2, kept under build/.../renders/app_shell_ai/ for people to
// look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include "app/shell/ai/approval.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace shell::ai::approval {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;
using ui::testing::renders::Renders;

// Draws the approval dialog for one preview in several themes, scales and languages, checking
// after each theme and scale that the dialog and its allow button left visible marks.
class ApprovalRenders : public ::testing::Test {
protected:
    // Runs before each test body, so the Qt services are in place before shoot opens a window.
    void SetUp() override { Renders::use_qt_services(harness); }

    // Opens the dialog once over a plain background, then redraws that same dialog for each theme
    // and scale.
    void shoot(const ChangePreview& preview, bool offer_session, std::string_view state) {
        ViewWindow window = harness.open({720, 560}, [](fw::Window&, fw::App& app) {
            return fw::div().size_full().bg(ui::palette::current(app).background);
        });
        auto opened =
            open(harness.app(), fw::AnyWindowHandle(window.id()), preview, "Claude", offer_session);
        // Ends shoot when the dialog could not open, before the lookups below search for elements
        // that are not there.
        ASSERT_TRUE(opened);
        // Lets queued work settle, so the dialog is in place before the first draw.
        harness.app().run_until_parked();
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            const auto shot = renders.shoot(harness, window, "approval", state, variant);
            // Read again in each pass because the colour follows the theme set above.
            const fw::Hsla ground = ui::palette::current(harness.app()).surface_raised;
            EXPECT_GT(shot.ink(window.find("ai-approval").bounds(), ground), 50);
            EXPECT_GT(shot.ink(window.find("ai-allow-once").bounds(), ground), 10);
        }
        ui::testing::renders::in_every_language(harness, window, renders, "approval", state);
    }

    ViewHarness harness;
    Renders renders{"app_shell_ai"};
};

TEST_F(ApprovalRenders, ChangeWithPointsAndLines) {
    ChangePreview preview{.title = "Put Louder or quieter on the track Voice 1",
                          .document = "Interview.vantro",
                          .points = {"Raises the track by 4 dB", "Stays on the track as an effect"},
                          .lines = {},
                          .undoable = true};
    // i % 10 keeps the seconds to one digit behind the fixed 0: clip 9 reads 0:09.000 and clip 10
    // reads 0:00.000.
    for (int i = 1; i <= 14; ++i) {
        preview.lines.push_back("Clip " + std::to_string(i) + ": 0:0" + std::to_string(i % 10) +
                                ".000");
    }
    shoot(preview, true, "lines");
}

// Covers the dialog's other shape: no session allowance, not undoable, and empty lists of points
// and lines.
TEST_F(ApprovalRenders, ExportWithoutSessionAllowance) {
    shoot(ChangePreview{.title = "Export as WAV, 24-bit",
                        .document = "voice.wav",
                        .points = {},
                        .lines = {},
                        .undoable = false},
          false, "export");
}

}  // namespace
}  // namespace shell::ai::approval
