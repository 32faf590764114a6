// The sheets drawn by the Qt back end, offscreen, light and dark at scale 1
// and 2 and in German at scale 1, kept under build/.../renders/editor_sheets/
// for people to look at; a few pixels of each are checked.
#include <gtest/gtest.h>

#include <functional>

#include <string>

#include "app/editor/sheets/clip_time_sheet.hpp"
#include "app/editor/sheets/convert_sheet.hpp"
#include "app/editor/sheets/generate_sheet.hpp"
#include "app/editor/sheets/info_sheet.hpp"
#include "app/editor/sheets/name_sheet.hpp"
#include "app/editor/sheets/new_file_sheet.hpp"
#include "app/editor/sheets/new_session_sheet.hpp"
#include "app/i18n/language.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets {
namespace {

using ui::testing::ViewHarness;
using ui::testing::renders::Renders;
using ui::testing::renders::RenderVariant;

class SheetRenders : public ::testing::Test {
protected:
    // The harness gets the Qt services before a test opens its first window, as the constructor
    // runs ahead of the test body.
    SheetRenders() { Renders::use_qt_services(harness); }
    // The language is held outside the fixture, so the tests that store German would pass it on to
    // the next test if it were not set back here.
    ~SheetRenders() override { i18n::language::store(0); }

    // The background is asked of the theme inside the build callback and not fixed here, since
    // shoot() changes the theme of a window that is already open.
    ui::testing::ViewWindow open_window() {
        return harness.open({720, 600}, [](fw::Window&, fw::App& a) {
            return fw::div().size_full().bg(fw::pack::theme_color(a, "background"));
        });
    }

    // Takes one picture of the window as it stands and checks it. Theme and scale go in before the
    // draw so that the frame shows them, which also means a caller that has just clicked need not
    // draw first. The window must hold an open sheet, because the title and both buttons are
    // looked up by their ids.
    void shoot(ui::testing::ViewWindow& window, std::string_view view, std::string_view state,
               const RenderVariant& variant) {
        // Names the failing picture in each message, for example "name-sheet-track-" followed by
        // the variant's name.
        SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
        harness.set_theme(variant.theme);
        window.set_scale_factor(variant.scale);
        window.draw();
        const ui::testing::renders::Shot shot =
            renders.shoot(harness, window, view, state, variant);
        // Read after set_theme, so that ink is measured against the background of the theme being
        // shot. The light theme's colour would make nearly all of a dark picture count as ink.
        const fw::Hsla card = fw::pack::theme_color(harness.app(), "background");
        // More than 20 of ink is asked within the bounds of each of the three, so a title or
        // button that was laid out but painted blank fails even though find() succeeds.
        for (const char* id : {"sheet-title", "sheet-ok", "sheet-cancel"}) {
            EXPECT_GT(shot.ink(window.find(id).bounds(), card), 20) << id;
        }
    }

    ViewHarness harness;
    Renders renders{"editor_sheets"};
};

TEST_F(SheetRenders, NameSheet) {
    const struct {
        const char* state;
        NameSheetPurpose purpose;
        const char* start;
    } cases[] = {
        {"track", NameSheetPurpose::track(3), "Drums"},
        {"favourite", NameSheetPurpose::favourite(), "My favourite 1"},
    };
    for (const auto& c : cases) {
        // Each case has a window of its own, so the second sheet is not opened over the first.
        ui::testing::ViewWindow window = open_window();
        open_name_sheet(c.purpose, c.start, window.window(), harness.app(),
                        [](fw::Window&, fw::App&, const NameSheetResult&) {});
        harness.app().run_until_parked();
        // The sheet is opened once and shot in each variant, so these pictures also cover a theme
        // and scale change on an open sheet.
        for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
            shoot(window, "name-sheet", c.state, variant);
        }
    }
}

TEST_F(SheetRenders, NameSheetInGerman) {
    // Stored before the sheet is opened, so its texts are German from the first frame. The
    // fixture's destructor puts the language back.
    i18n::language::store(1);
    ui::testing::ViewWindow window = open_window();
    open_name_sheet(NameSheetPurpose::marker(0), "Refrain", window.window(), harness.app(),
                    [](fw::Window&, fw::App&, const NameSheetResult&) {});
    harness.app().run_until_parked();
    shoot(window, "name-sheet", "marker-german", {ui::testing::Theme::Light, 1});
}

TEST_F(SheetRenders, NewFileSheet) {
    ui::testing::ViewWindow window = open_window();
    open_new_file_sheet(Preferences{}, window.window(), harness.app(),
                        [](fw::Window&, fw::App&, const NewFileValues&) {});
    harness.app().run_until_parked();
    // With default preferences and no input, this is the sheet as it first appears.
    for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
        shoot(window, "new-file-sheet", "defaults", variant);
    }
}

TEST_F(SheetRenders, NewFileSheetInGerman) {
    i18n::language::store(1);
    ui::testing::ViewWindow window = open_window();
    open_new_file_sheet(Preferences{}, window.window(), harness.app(),
                        [](fw::Window&, fw::App&, const NewFileValues&) {});
    harness.app().run_until_parked();
    shoot(window, "new-file-sheet", "german", {ui::testing::Theme::Light, 1});
}

TEST_F(SheetRenders, ClipTimeSheet) {
    ui::testing::ViewWindow window = open_window();
    // A fractional stretch and a negative, fractional pitch put a decimal and a minus sign into
    // the pictures, which the neutral values of the German test leave out.
    open_clip_time_sheet({.clip = 1, .stretch = 1.5, .pitch_semitones = -3.5}, window.window(),
                         harness.app(), [](fw::Window&, fw::App&, const ClipTimeValues&) {});
    harness.app().run_until_parked();
    for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
        shoot(window, "clip-time-sheet", "stretched", variant);
    }
}

TEST_F(SheetRenders, ClipTimeSheetInGerman) {
    i18n::language::store(1);
    ui::testing::ViewWindow window = open_window();
    // Stretch 1 and pitch 0 leave the clip's time and pitch as they are, so this shows the sheet
    // with nothing changed.
    open_clip_time_sheet({.clip = 1, .stretch = 1, .pitch_semitones = 0}, window.window(),
                         harness.app(), [](fw::Window&, fw::App&, const ClipTimeValues&) {});
    harness.app().run_until_parked();
    shoot(window, "clip-time-sheet", "german", {ui::testing::Theme::Light, 1});
}

TEST_F(SheetRenders, NewSessionSheet) {
    ui::testing::ViewWindow window = open_window();
    open_new_session_sheet(Preferences{}, window.window(), harness.app(),
                           [](fw::Window&, fw::App&, const NewSessionValues&) {});
    harness.app().run_until_parked();
    // These shots come before the click because the template starts switched on and hides the
    // track slider.
    for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
        shoot(window, "new-session-sheet", "template", variant);
    }
    // Switches the template off, which brings the track slider in for the "plain" shots. No draw
    // is needed here, since shoot() draws before it takes the picture.
    window.click(window.find("podcast-template").point(0.5, 0.5));
    for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
        shoot(window, "new-session-sheet", "plain", variant);
    }
}

TEST_F(SheetRenders, NewSessionSheetInGerman) {
    i18n::language::store(1);
    ui::testing::ViewWindow window = open_window();
    open_new_session_sheet(Preferences{}, window.window(), harness.app(),
                           [](fw::Window&, fw::App&, const NewSessionValues&) {});
    harness.app().run_until_parked();
    // Clicked before the only shot, so the German picture includes the track slider and its label.
    window.click(window.find("podcast-template").point(0.5, 0.5));
    shoot(window, "new-session-sheet", "german", {ui::testing::Theme::Light, 1});
}

TEST_F(SheetRenders, GenerateSheet) {
    ui::testing::ViewWindow window = open_window();
    open_generate_sheet(window.window(), harness.app(),
                        [](fw::Window&, fw::App&, const GenerateValues&) {});
    harness.app().run_until_parked();
    // Used only to name the pictures. The order has to follow the segments of "generate-kind", as
    // the index of a name is also the segment clicked: index 2 clicks the third segment and saves
    // it as "silence".
    const char* kinds[] = {"tone", "noise", "silence", "phone"};
    for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
        // One sheet stays open through the loop, so each kind after the first is shown by
        // switching from the one before. The click on index 0 makes the first picture independent
        // of the kind the sheet opens with.
        window.click(window.find({"generate-kind", kind}).point(0.5, 0.5));
        for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
            shoot(window, "generate-sheet", kinds[kind], variant);
        }
    }
}

TEST_F(SheetRenders, GenerateSheetInGerman) {
    i18n::language::store(1);
    ui::testing::ViewWindow window = open_window();
    open_generate_sheet(window.window(), harness.app(),
                        [](fw::Window&, fw::App&, const GenerateValues&) {});
    harness.app().run_until_parked();
    // Nothing is clicked here, so the picture shows the kind the sheet opens with.
    shoot(window, "generate-sheet", "german", {ui::testing::Theme::Light, 1});
}

TEST_F(SheetRenders, ConvertSheet) {
    ui::testing::ViewWindow window = open_window();
    // The state name below repeats this source format, 44100 in two channels; change both
    // together.
    open_convert_sheet({.rate = 44100, .channels = 2}, window.window(), harness.app(),
                       [](fw::Window&, fw::App&, const ConvertValues&) {});
    harness.app().run_until_parked();
    for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
        shoot(window, "convert-sheet", "stereo-44k", variant);
    }
}

TEST_F(SheetRenders, ConvertSheetInGerman) {
    i18n::language::store(1);
    ui::testing::ViewWindow window = open_window();
    // One channel at 24000, so that this picture covers a different source from the stereo one
    // above.
    open_convert_sheet({.rate = 24000, .channels = 1}, window.window(), harness.app(),
                       [](fw::Window&, fw::App&, const ConvertValues&) {});
    harness.app().run_until_parked();
    shoot(window, "convert-sheet", "mono-24k-german", {ui::testing::Theme::Light, 1});
}

// A small opaque picture as the preview, so the box shows what a cover does.
std::shared_ptr<InfoSheetHooks> preview_hooks() {
    // The hooks are stubs that touch no file. Reading a cover finds none and a refusal does
    // nothing, so the only picture the sheet can get is the one it is opened with.
    auto hooks = std::make_shared<InfoSheetHooks>();
    hooks->read_cover = [](const std::filesystem::path&) {
        return std::optional<session::document::Picture>();
    };
    // Ignores the picture it is given and draws its own, which is why any_png() can pass bytes
    // that hold no image.
    hooks->preview = [](const session::document::Picture&) {
        constexpr std::uint32_t side = 16;
        // Four bytes for each pixel, 16 * 16 * 4 = 1024 in all.
        std::vector<std::uint8_t> pixels(side * side * 4);
        for (std::uint32_t i = 0; i < side * side; ++i) {
            // A checkerboard of squares four pixels wide. Pixel 0 gives 0 + 0, even and light;
            // pixel 4 gives 1 + 0, odd and dark; pixel 68 is column 4 of row 4 and gives 1 + 1,
            // light again.
            const bool light = ((i % side) / 4 + (i / side) / 4) % 2 == 0;
            // Bgra8 stores blue first, so 220, 140, 40 is a light blue and not an orange.
            pixels[i * 4 + 0] = light ? 220 : 120;
            pixels[i * 4 + 1] = light ? 140 : 60;
            pixels[i * 4 + 2] = light ? 40 : 20;
            // Full alpha, so the box behind the preview does not show through.
            pixels[i * 4 + 3] = 255;
        }
        return std::optional(
            fw::Image::from_pixels(side, side, fw::PixelFormat::Bgra8, std::move(pixels)));
    };
    hooks->cover_refused = [](fw::App&) {};
    return hooks;
}

// Sixteen bytes, the eight of the head and then zeros, with no image data after them. The result
// is dereferenced straight away, so from_bytes has to accept a picture on these bytes alone.
session::document::Picture any_png() {
    auto bytes = std::make_shared<std::vector<std::byte>>(16, std::byte{0});
    const unsigned char head[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (std::size_t i = 0; i < 8; ++i) {
        (*bytes)[i] = std::byte{head[i]};
    }
    return *session::document::Picture::from_bytes(std::move(bytes));
}

TEST_F(SheetRenders, InfoSheet) {
    const struct {
        const char* state;
        // With nullopt the sheet shows its empty cover box, and with a picture it shows the
        // preview hook's checkerboard.
        std::optional<session::document::Picture> cover;
    } cases[] = {{"empty", std::nullopt}, {"cover", any_png()}};
    for (const auto& c : cases) {
        ui::testing::ViewWindow window = open_window();
        open_info_sheet({.title = "Episode 12",
                         .artist = "The Morning Show",
                         .album = "Season 2",
                         .comment = "",
                         .cover = c.cover},
                        preview_hooks(), window.window(), harness.app(),
                        [](fw::Window&, fw::App&, const InfoSheetValues&) {});
        harness.app().run_until_parked();
        for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
            shoot(window, "info-sheet", c.state, variant);
        }
    }
}

TEST_F(SheetRenders, InfoSheetInGerman) {
    i18n::language::store(1);
    ui::testing::ViewWindow window = open_window();
    // The text fields are empty while the cover is set, a mix that neither case of the test above
    // has.
    open_info_sheet({.title = "", .artist = "", .album = "", .comment = "", .cover = any_png()},
                    preview_hooks(), window.window(), harness.app(),
                    [](fw::Window&, fw::App&, const InfoSheetValues&) {});
    harness.app().run_until_parked();
    shoot(window, "info-sheet", "cover-german", {ui::testing::Theme::Light, 1});
}

// Each sheet in every language: nothing of it cut, its buttons holding
// their labels.
TEST_F(SheetRenders, EverySheetInEveryLanguage) {
    // Each entry wraps one opener with its own arguments behind the same signature, so that one
    // loop can drive all the sheets. A new sheet is covered in every language once it has an entry
    // here.
    const struct {
        const char* view;
        std::function<void(fw::Window&, fw::App&)> open;
    } sheets[] = {
        {"name-sheet",
         [](fw::Window& w, fw::App& a) {
             open_name_sheet(NameSheetPurpose::track(3), "Drums", w, a,
                             [](fw::Window&, fw::App&, const NameSheetResult&) {});
         }},
        {"new-file-sheet",
         [](fw::Window& w, fw::App& a) {
             open_new_file_sheet(Preferences{}, w, a,
                                 [](fw::Window&, fw::App&, const NewFileValues&) {});
         }},
        {"clip-time-sheet",
         [](fw::Window& w, fw::App& a) {
             open_clip_time_sheet({.clip = 1, .stretch = 1.5, .pitch_semitones = -3.5}, w, a,
                                  [](fw::Window&, fw::App&, const ClipTimeValues&) {});
         }},
        {"new-session-sheet",
         [](fw::Window& w, fw::App& a) {
             open_new_session_sheet(Preferences{}, w, a,
                                    [](fw::Window&, fw::App&, const NewSessionValues&) {});
         }},
        {"generate-sheet",
         [](fw::Window& w, fw::App& a) {
             open_generate_sheet(w, a, [](fw::Window&, fw::App&, const GenerateValues&) {});
         }},
        {"convert-sheet",
         [](fw::Window& w, fw::App& a) {
             open_convert_sheet({.rate = 44100, .channels = 2}, w, a,
                                [](fw::Window&, fw::App&, const ConvertValues&) {});
         }},
        {"info-sheet",
         [](fw::Window& w, fw::App& a) {
             open_info_sheet({.title = "Episode 12",
                              .artist = "The Morning Show",
                              .album = "Season 2",
                              .comment = "",
                              .cover = any_png()},
                             preview_hooks(), w, a,
                             [](fw::Window&, fw::App&, const InfoSheetValues&) {});
         }},
    };
    for (const auto& sheet : sheets) {
        // A new window for each sheet, so the labels looked up below belong to this sheet alone.
        ui::testing::ViewWindow window = open_window();
        sheet.open(window.window(), harness.app());
        harness.app().run_until_parked();
        // The lambda adds a check that only the generate sheet needs. The view is tested in the
        // loop's condition, so for the other sheets the body never runs and no wave label is
        // looked for. Wrapping the name in a string_view makes the comparison one of characters
        // and not of pointers.
        ui::testing::renders::in_every_language(
            harness, window, renders, sheet.view, "every", {}, [&] {
                // The tone's four waves share the row in
                // quarters, each named whole.
                for (std::uint64_t wave = 0;
                     sheet.view == std::string_view("generate-sheet") && wave < 4; ++wave) {
                    // The path leads to the segment's label by its wave number, so for wave 2 it
                    // is segment 2 and the "segment-label" numbered 2 inside it.
                    EXPECT_TRUE(ui::testing::renders::label_whole(
                        window, {"generate-wave", fw::ElementId(wave),
                                 fw::ElementId("segment-label", wave)}));
                }
            });
    }
}

}  // namespace
}  // namespace sound_app::editor::sheets
