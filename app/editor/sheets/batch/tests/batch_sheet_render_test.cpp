// The batch sheet drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2 and in German at scale 1, kept under
// build/.../renders/editor_sheets/ for people to look at.
#include <gtest/gtest.h>

#include <string>

#include "app/editor/sheets/batch/batch_sheet.hpp"
#include "app/i18n/language.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets::batch {
namespace {

using ui::testing::renders::Renders;
using ui::testing::renders::RenderVariant;

// Opens the real sheet over a plain window, takes pictures of it and checks that its main parts
// were drawn at all.
class BatchSheetRenders : public ::testing::Test {
protected:
    BatchSheetRenders() { Renders::use_qt_services(harness); }
    // The language is shared by the whole process, so it is put back to 0 here, or the German test
    // would change the tests that run after it.
    ~BatchSheetRenders() override { i18n::language::store(0); }

    ui::testing::ViewWindow open(std::vector<std::filesystem::path> files) {
        ui::testing::ViewWindow window = harness.open({760, 1000}, [](fw::Window&, fw::App& a) {
            return fw::div().size_full().bg(fw::pack::theme_color(a, "background"));
        });
        // The favourites are fixed and the command does nothing, so the pictures depend on no
        // editor.
        fw::Entity<BatchSheet> sheet = open_batch_sheet(
            Preferences{}, window.window(), harness.app(),
            [](fw::App&) {
                return std::vector<Favourite>{
                    {.name = "Clear voice", .items = {}, .preset_id = std::nullopt},
                    {.name = "Warm podcast", .items = {}, .preset_id = std::nullopt}};
            },
            [](fw::Window&, fw::App&, const BatchValues&) {});
        harness.app().run_until_parked();
        // Files go in through add_files, as they do after the prompt; notify is needed for the
        // sheet to be drawn again with them.
        sheet.update(harness.app(), [&](BatchSheet& s, fw::Context<BatchSheet>& cx) {
            s.add_files(files);
            cx.notify();
        });
        harness.app().run_until_parked();
        return window;
    }

    void shoot(ui::testing::ViewWindow& window, std::string_view state,
               const RenderVariant& variant) {
        SCOPED_TRACE(std::string(state) + "-" + variant.name());
        harness.set_theme(variant.theme);
        window.set_scale_factor(variant.scale);
        window.draw();
        const ui::testing::renders::Shot shot =
            renders.shoot(harness, window, "batch-sheet", state, variant);
        const fw::Hsla card = fw::pack::theme_color(harness.app(), "background");
        // More than 20 of ink against the background colour shows that the part is not blank; it
        // says nothing about whether it looks right.
        for (const char* id : {"sheet-title", "sheet-ok", "sheet-cancel", "batch-add"}) {
            EXPECT_GT(shot.ink(window.find(id).bounds(), card), 20) << id;
        }
    }

    ui::testing::ViewHarness harness;
    Renders renders{"editor_sheets"};
};

TEST_F(BatchSheetRenders, EmptyAndFilled) {
    std::vector<std::filesystem::path> files;
    // 14 files are two more than the sheet lists, so the line counting the rest is drawn, and the
    // long names put the truncation to use.
    for (int i = 0; i < 14; ++i) {
        files.emplace_back("/music/Interview with a rather long name, part " +
                           std::to_string(i + 1) + ".wav");
    }
    for (const auto& [state, list] :
         {std::pair{"empty", std::vector<std::filesystem::path>{}}, std::pair{"filled", files}}) {
        // Each state gets a new window, because files can be added to a sheet but not taken out.
        ui::testing::ViewWindow window = open(list);
        for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
            shoot(window, state, variant);
        }
    }
}

TEST_F(BatchSheetRenders, InGerman) {
    // Set before the sheet opens, since texts are looked up when it is drawn.
    i18n::language::store(1);
    ui::testing::ViewWindow window = open({"/music/Gespräch.flac", "/music/Intro.wav"});
    shoot(window, "german", {ui::testing::Theme::Light, 1});
}

}  // namespace
}  // namespace sound_app::editor::sheets::batch
