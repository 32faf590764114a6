// The waveform view drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2, kept under build/.../renders/editor_view_waveform/ for
// people to look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace sound_app::editor::view::waveform {
namespace {

using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// A 180 Hz tone under a slow envelope and a faster wobble, the same on every run. The channel
// index shifts the envelope, so the two channels of a stereo file look different. The envelope and
// the wobble stay at or below 1, so no sample passes 0.8.
session::document::SharedAudio speech_like(std::size_t channels, std::size_t frames) {
    audio::AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) / 48000;
            const float envelope = 0.5f + 0.5f * std::sin(t * 2.1f + static_cast<float>(c));
            data[c][i] = 0.8f * envelope * envelope * std::sin(t * 2 * 3.14159f * 180) *
                         (0.6f + 0.4f * std::sin(t * 13.0f));
        }
    }
    return *session::document::AudioData::create(48000, std::move(data));
}

class WaveformRenders : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(harness); }

    // Each call pushes one more document, which becomes the active one, so a test can open a
    // second file in the same window. The spectrum starts switched off; a test that wants it turns
    // it on afterwards.
    void open(session::document::SharedAudio audio, std::vector<session::Marker> markers = {}) {
        f.update([&](Editor& e, EditorContext& cx) {
            e.push_document(cx,
                            OpenDocument(session::document::Document(session::document::File{
                                             audio, session::into_shared(std::move(markers))}),
                                         std::nullopt, "take", OpenDocument::standard_size_of()),
                            OpenDocument::NO_TASK);
            OpenDocument& document = *e.active_document();
            // The peaks are computed here and put straight into the cache, so the first draw
            // already has a waveform to show without waiting for a job.
            document.caches.peaks = FilePeaks{audio, jobs::file_peaks(audio)};
            e.edit_preferences.spectrum = false;
            cx.notify();
        });
    }
    // The notification makes the view render again from the changed editor.
    void change(const std::function<void(Editor&)>& body) {
        f.update([&](Editor& e, EditorContext& cx) {
            body(e);
            cx.notify();
        });
    }

    // Runs the check once for every theme and scale, then renders the state in every language
    // without checking pixels. A check should ask for palette() inside its body, since the theme
    // changes between calls.
    void shoot_all(ViewWindow& window, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            // Theme and scale have to be set before drawing, or the shot would show the previous
            // variant.
            window.set_scale_factor(variant.scale);
            window.draw();
            window.draw();  // the measured size
            check(renders.shoot(harness, window, "waveform", state, variant), window);
        }
        ui::testing::renders::in_every_language(harness, window, renders, "waveform", state);
    }

    // Read from the app at each call, so it follows the theme set last.
    const ui::palette::Palette& palette() { return ui::palette::current(f.app); }
    fw::Hsla canvas() { return ui::palette::canvas_background(palette().dark); }

    ViewWindow window() {
        // The checks' coordinates are in this 960 x 420 space at either scale.
        return harness.open({960, 420}, [this](fw::Window& w, fw::App& a) {
            return fw::div().size_full().child(waveform_view(*f.editor, w, a));
        });
    }

    // The harness is built from f.app, so f must be declared before it and is destroyed after it.
    editor::testing::EditorFixture f;
    ui::testing::ViewHarness harness{f.app};
    Renders renders{"editor_view_waveform"};
};

TEST_F(WaveformRenders, EmptyFile) {
    // One channel with no frames: the file is open but has nothing to draw.
    open(*session::document::AudioData::create(48000, audio::AudioBuffer::Channels(1)));
    ViewWindow w = window();
    shoot_all(w, "empty", [&](const Shot& shot, ViewWindow& win) {
        EXPECT_GT(shot.ink(win.find("empty-file").bounds(), canvas()), 40);
        EXPECT_TRUE(shot.shows({10, 20}, palette().surface_sunken));
    });
}

TEST_F(WaveformRenders, MonoAndStereoWithASelection) {
    open(speech_like(1, 48000 * 8));
    ViewWindow w = window();
    const fw::Hsla green = ui::palette::named_colour(5);
    shoot_all(w, "mono", [&](const Shot& shot, ViewWindow&) {
        // The y is halfway between 68 and the bottom at 420, so 244, on the middle of the only
        // channel, where the wave is drawn whatever its height.
        EXPECT_TRUE(shot.shows({300, 68 + (420 - 68) / 2.0f}, green, canvas(), 40));
        EXPECT_TRUE(shot.shows({950, 300}, canvas()));  // past the end of the file
    });
    open(speech_like(2, 48000 * 8));
    change([](Editor& e) {
        // Seconds 2 to 4 are selected and the playhead is at 5.1 s, to the right of the selection,
        // so its line and chip don't cover what is checked there.
        e.active_document()->selection.start = 48000 * 2;
        e.active_document()->selection.end = 48000 * 4;
        e.player.playhead = 48000 * 5 + 4800;
    });
    shoot_all(w, "stereo-selection", [&](const Shot& shot, ViewWindow& win) {
        // The file's 8 s take less than 950 px, so x = 300 is past 2.5 s and therefore beyond the
        // selection's start.
        EXPECT_TRUE(shot.shows({300, 66}, palette().primary, palette().surface_sunken, 30));
        EXPECT_GT(shot.ink(win.find("playhead-chip").bounds(), palette().primary), 10);
    });
}

TEST_F(WaveformRenders, MarkersWithLongNames) {
    // The middle marker's name is far too long for its flag, which is what forces the cut; the
    // short ones keep their natural width.
    open(speech_like(1, 48000 * 8),
         {{.name = "Intro", .start = 48000, .length = 0, .note = ""},
          {.name = "A long interview question about the recording",
           .start = 48000 * 3,
           .length = 48000 * 2,
           .note = ""},
          {.name = "Outro", .start = 48000 * 6, .length = 0, .note = ""}});
    ViewWindow w = window();
    shoot_all(w, "markers", [&](const Shot& shot, ViewWindow& win) {
        // Flags are numbered by marker index, so 1 is the long name.
        const auto flag = win.find(fw::ElementId("marker-flag", 1));
        // The name's widest 160 px plus 6 px of padding on each side.
        EXPECT_LE(flag.bounds().width(), 160 + 12);
        // 2 px in is still padding, left of the text, and 9 px down is the middle of the 18 px
        // flag, clear of the rounded corners.
        EXPECT_TRUE(shot.shows({flag.bounds().left() + 2, flag.bounds().top() + 9},
                               palette().marker, palette().surface_sunken, 30));
        // The name is drawn in the dark text that reads on the orange.
        float darkest = 3;
        // Starting from 3, the sum for white, this looks for the darkest point. Half-pixel steps
        // reach each device pixel at scale 2, so thin strokes aren't missed.
        for (float y = flag.bounds().top(); y < flag.bounds().bottom(); y += 0.5f) {
            for (float x = flag.bounds().left(); x < flag.bounds().right(); x += 0.5f) {
                const fw::Rgba c = shot.at({x, y});
                darkest = std::min(darkest, c.r + c.g + c.b);
            }
        }
        EXPECT_LT(darkest, 0.5f);
    });
}

TEST_F(WaveformRenders, DrawnSpectralRegion) {
    open(speech_like(1, 48000 * 8));
    // The outline is a circle around 3 s with a radius of 1 s, from 0.2 to 0.8 of the height. The
    // selection of 2 s to 4 s is exactly its extent in time.
    change([](Editor& e) {
        e.edit_preferences.spectrum = true;
        PointList region;
        // 25 points at steps of 15 degrees; the last falls back on the first and closes the
        // outline.
        for (int i = 0; i <= 24; ++i) {
            const double angle = i * 2 * 3.14159 / 24;
            region.push_capped(static_cast<std::uint64_t>(48000 * (3 + std::cos(angle))),
                               static_cast<float>(0.5 + 0.3 * std::sin(angle)));
        }
        Selection selection = e.active_document()->selection;
        selection.region = std::make_shared<const PointList>(std::move(region));
        selection.start = 48000 * 2;
        selection.end = 48000 * 4;
        e.active_document()->selection = selection;
    });
    ViewWindow w = window();
    shoot_all(w, "spectral-region", [&](const Shot& shot, ViewWindow&) {
        // Must match the window's height of 420, the single channel and the spectrum being on, or
        // the y below would miss the spectrum's row.
        const WaveRows rows = wave_rows(420, 1, true);
        const float y = *rows.spectrum_top + 0.5f * rows.spectrum_height;
        // Inside the outline: white at a quarter over the spectrum, whose
        // tiles are not computed here (its background shows).
        const float x =
            static_cast<float>(3 * 48000 / f.read().active_document()->view.frames_per_pixel);
        EXPECT_TRUE(shot.shows({x, y}, fw::hsla(0, 0, 1, 0.25f), fw::rgb(0x080a1c), 24));
    });
}

}  // namespace
}  // namespace sound_app::editor::view::waveform
