// The export sheet drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2 and in German at scale 1, kept under
// build/.../renders/editor_sheets/ for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/editor/sheets/export_sheet.hpp"
#include "app/i18n/language.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets {
namespace {

using ui::testing::renders::Renders;
using ui::testing::renders::RenderVariant;

// Draws the export sheet over a plain themed background in an offscreen window and checks both its
// texts and its pixels. shoot_all opens the sheet once, then redraws it for each requested theme
// and scale, hands each drawing to the shared renders object and measures the resulting picture.
// The loudness test opens the sheet itself, because it reads element texts and keeps no picture.
// Confirming is never exercised here, so the command callbacks are empty.
class ExportSheetRenders : public ::testing::Test {
protected:
    ExportSheetRenders() { Renders::use_qt_services(harness); }
    // The stored language outlives the fixture. Without this reset, a test that runs after the
    // German one in the same process would get German texts and fail its comparisons with English
    // ones. A destructor does this even when an assertion has ended the test early.
    ~ExportSheetRenders() override { i18n::language::store(0); }

    // `mp3` decides two things that must agree: the presets offered to the sheet and the row
    // expected to be chosen, "mp3192" with it and "wav24" without. `state` goes into the picture's
    // name and the failure trace.
    void shoot_all(const char* state, ExportStart start, bool mp3,
                   std::span<const RenderVariant> variants) {
        ui::testing::ViewWindow window = harness.open({720, 900}, [](fw::Window&, fw::App& a) {
            return fw::div().size_full().bg(fw::pack::theme_color(a, "background"));
        });
        open_export_sheet(
            std::move(start), window.window(), harness.app(),
            [](fw::Window&, fw::App&, const ExportValues&) {},
            [mp3] { return codec::ExportFormat::presets(mp3); });
        harness.app().run_until_parked();
        for (const RenderVariant& variant : variants) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            // Theme and scale are set before the draw, since the shot and the element positions
            // below have to come from the same drawing.
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            const ui::testing::renders::Shot shot =
                renders.shoot(harness, window, "export-sheet", state, variant);
            // Read again for each variant, after set_theme, because the ink is counted against the
            // background of the theme now in use.
            const fw::Hsla card = fw::pack::theme_color(harness.app(), "background");
            for (const char* id : {"sheet-title", "sheet-ok", "sheet-cancel", "export-title"}) {
                EXPECT_GT(shot.ink(window.find(id).bounds(), card), 20) << id;
            }
            // The chosen format stands out at a glance from the rows beside
            // it, where a hover draws a faint shade.
            const std::string chosen = mp3 ? "mp3192" : "wav24";
            const auto pixel = [&](std::string_view preset) {
                // Element positions do not grow with the scale but the image does, so the point is
                // multiplied: at scale 2, x = 300 is read from column 600.
                const fw::Point at = window.find(format_row_id(preset)).point(0.98f, 0.5f);
                return shot.image().pixelColor(static_cast<int>(at.x * variant.scale),
                                               static_cast<int>(at.y * variant.scale));
            };
            const QColor picked = pixel(chosen);
            const QColor other = pixel("flac16");
            // The widest gap in a single colour channel counts. For example (200, 220, 240) beside
            // (230, 230, 240) gives 30 and passes, while a shade 10 away in each channel gives 10
            // and fails.
            const int difference = std::max({std::abs(picked.red() - other.red()),
                                             std::abs(picked.green() - other.green()),
                                             std::abs(picked.blue() - other.blue())});
            EXPECT_GE(difference, 24)
                << picked.name().toStdString() << " beside " << other.name().toStdString();
        }
    }

    ui::testing::ViewHarness harness;
    Renders renders{"editor_sheets"};
};

// Loudness code 1 is segment 2 of the control, the podcast choice.
const ExportStart SESSION_START{
    .is_session = true, .loudness = 1, .tags = {"Morning Show, Episode 3", "Ana", "", ""}};

TEST_F(ExportSheetRenders, SessionWithMp3) {
    shoot_all("session", SESSION_START, true, ui::testing::renders::RENDER_VARIANTS);
}

TEST_F(ExportSheetRenders, FileWithoutTheMp3Library) {
    shoot_all("file-no-mp3",
              ExportStart{.is_session = false, .loudness = 255, .tags = {"Interview", "", "", ""}},
              false, ui::testing::renders::RENDER_VARIANTS);
}

// Each loudness choice says whose target it is.
TEST_F(ExportSheetRenders, LoudnessChoicesCarryTheirTargetsNames) {
    ui::testing::ViewWindow window = harness.open({720, 900}, [](fw::Window&, fw::App& a) {
        return fw::div().size_full().bg(fw::pack::theme_color(a, "background"));
    });
    open_export_sheet(
        SESSION_START, window.window(), harness.app(),
        [](fw::Window&, fw::App&, const ExportValues&) {},
        [] { return codec::ExportFormat::presets(true); });
    harness.app().run_until_parked();
    window.draw();
    const char* const expected[] = {"Keep as is",
                                    "Streaming (Spotify, YouTube): -14 LUFS",
                                    "Podcast (Apple, Spotify): -16 LUFS",
                                    "Radio and TV (EBU): -23 LUFS",
                                    "US television: -24 LUFS",
                                    "Audiobook: -19 LUFS"};
    for (std::size_t segment = 0; segment < std::size(expected); ++segment) {
        const auto shown = window.find({"export-loudness", fw::ElementId(segment)});
        EXPECT_EQ(shown.text(), expected[segment]);
        // The comparison above takes the text as a whole; the laid-out lines are checked as well,
        // because a label too long for its segment would end in an ellipsis.
        for (const std::string& line : shown.lines()) {
            EXPECT_FALSE(line.ends_with("…")) << line;
        }
    }
}

TEST_F(ExportSheetRenders, SessionInGerman) {
    // Stored before shoot_all opens the sheet, so that the sheet is built with the German texts.
    i18n::language::store(1);
    const RenderVariant german[] = {{ui::testing::Theme::Light, 1}};
    shoot_all("session-german", SESSION_START, true, german);
}

}  // namespace
}  // namespace sound_app::editor::sheets
