// The spectrum under the waves drawn by the Qt back end, offscreen, light
// and dark at scale 1 and 2, kept under build/.../renders/
// editor_view_spectrogram/: a chirp, a chord and silence, each with an area
// drawn in it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/spectrogram/spectrogram.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace sound_app::editor::view {
namespace {

using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

constexpr std::uint32_t RATE = 48000;
constexpr std::size_t SECONDS = 8;

session::document::SharedAudio made_of(const std::function<double(double)>& wave) {
    std::vector<float> samples(RATE * SECONDS);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(wave(static_cast<double>(i) / RATE));
    }
    return *session::document::AudioData::create(RATE, {std::move(samples)});
}

// From 60 Hz to 20 kHz, exponentially: a straight rising line on the axis.
session::document::SharedAudio chirp() {
    // k is the growth rate that reaches 20 kHz at the end: ln(333.3) / 8 ≈ 0.726 per second.
    const double k = std::log(20000.0 / 60.0) / SECONDS;
    // The sine takes the integral of the frequency as its phase. Its derivative gives 60 × e^(kt)
    // Hz, the value the Chirp test looks for; putting that frequency straight into sin(2πft) would
    // sweep too fast.
    return made_of(
        [k](double t) { return 0.5 * std::sin(2 * M_PI * 60.0 * (std::exp(k * t) - 1) / k); });
}

constexpr std::array<double, 3> CHORD_NOTES{220.0, 277.18, 329.63};
session::document::SharedAudio chord() {
    return made_of([](double t) {
        double v = 0;
        for (const double f : CHORD_NOTES) {
            // Each note has a quieter octave above it. The three together peak at no more than 3 ×
            // 0.25 = 0.75, so the sum stays within full scale.
            v += 0.2 * std::sin(2 * M_PI * f * t) + 0.05 * std::sin(2 * M_PI * 2 * f * t);
        }
        return v;
    });
}

session::document::SharedAudio silence() {
    return made_of([](double) { return 0.0; });
}

class SpectrogramRenders : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(harness); }

    void open(session::document::SharedAudio audio) {
        f.update([&](Editor& e, EditorContext& cx) {
            e.push_document(
                cx,
                OpenDocument(session::document::Document(session::document::File{
                                 audio, session::into_shared(std::vector<session::Marker>{})}),
                             std::nullopt, "take", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            OpenDocument& document = *e.active_document();
            // Peaks are computed in place, as fill_tiles serves only the spectrum's tiles.
            document.caches.peaks = FilePeaks{audio, jobs::file_peaks(audio)};
            e.edit_preferences.spectrum = true;
            PointList outline;
            // A 24-point ellipse centred at 5 s and height 0.45, where heights run from 0 at the
            // top of the axis to 1 at the bottom. It spans 4.2 to 5.8 s and heights 0.20 to 0.70;
            // point 6, for example, is frame 240000 at height 0.70. The selection set below, 4 to
            // 6 s, encloses it.
            for (int i = 0; i < 24; ++i) {
                const double angle = i * 2 * M_PI / 24;
                outline.push_capped(static_cast<std::uint64_t>(RATE * (5 + 0.8 * std::cos(angle))),
                                    static_cast<float>(0.45 + 0.25 * std::sin(angle)));
            }
            document.selection.region = std::make_shared<const PointList>(std::move(outline));
            document.selection.start = RATE * 4;
            document.selection.end = RATE * 6;
            cx.notify();
        });
        // fill_tiles computes from this audio, so it must be the one the document holds.
        this->audio = audio;
    }

    // Computes here what the view asked the background for, until it asks
    // for nothing more, so every render shows every tile.
    void fill_tiles(ViewWindow& window) {
        // A draw asks for at most MOST_REQUESTS new tiles, so several rounds may be needed; the
        // limit turns an endless series of requests into a failure.
        for (int round = 0; round < 40; ++round) {
            window.draw();
            auto& documents = f.app.default_global<spectrogram::Global>().documents;
            ASSERT_EQ(documents.size(), 1u);
            spectrogram::State& state = documents.begin()->second;
            // Tested right after a draw, so on return the last frame already found nothing
            // missing.
            if (state.pending.empty()) {
                return;
            }
            // Passing the state's own identity makes receive store the tiles; it also clears their
            // requests, which lets the loop end.
            spectrogram::receive(state, state.identity,
                                 jobs::spectrogram_tiles(state.pending, audio->buffer()));
        }
        FAIL() << "the view kept asking for tiles";
    }

    void shoot_all(ViewWindow& window, std::string_view state,
                   const std::function<void(const Shot&)>& check) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            fill_tiles(window);
            check(renders.shoot(harness, window, "spectrogram", state, variant));
        }
        ui::testing::renders::in_every_language(harness, window, renders, "spectrogram", state);
    }

    ViewWindow window() {
        return harness.open({960, 420}, [this](fw::Window& w, fw::App& a) {
            return fw::div().size_full().child(waveform::waveform_view(*f.editor, w, a));
        });
    }

    // The window's y of the spectrum row showing `hz`.
    float y_of(double hz) const {
        // The 420 repeats the height window() opens with, so the two must change together.
        const waveform::WaveRows rows = waveform::wave_rows(420, 1, true);
        const double h = std::floor(rows.spectrum_height - 1);
        return *rows.spectrum_top + 1 + static_cast<float>(SpectrumAxis(RATE).height_of(hz) * h);
    }
    float x_of(double second) {
        // No scroll is subtracted, so this holds only while the view starts at frame 0.
        return static_cast<float>(second * RATE /
                                  f.read().active_document()->view.frames_per_pixel);
    }
    // How bright the spectrum is at a point: its red channel.
    static float red(const Shot& shot, fw::Point p) { return shot.at(p).r; }

    // The harness is built on this fixture's app, so f must be declared first.
    editor::testing::EditorFixture f;
    ui::testing::ViewHarness harness{f.app};
    Renders renders{"editor_view_spectrogram"};
    session::document::SharedAudio audio;
};

TEST_F(SpectrogramRenders, Chirp) {
    open(chirp());
    ViewWindow w = window();
    const double k = std::log(20000.0 / 60.0) / SECONDS;
    shoot_all(w, "chirp", [&](const Shot& shot) {
        // These times lie outside the outline's 4.2 to 5.8 s, so its overlay can't affect the
        // brightness.
        for (const double t : {1.0, 3.0, 7.0}) {
            const double hz = 60.0 * std::exp(k * t);
            SCOPED_TRACE(hz);
            EXPECT_GT(red(shot, {x_of(t), y_of(hz)}), 0.8f);
            // The dark point is taken above the tone early on and below it later: at 7 s the tone
            // is near 9.7 kHz, and four times that would pass the 24 kHz top of the axis.
            EXPECT_LT(red(shot, {x_of(t), y_of(t < 5 ? hz * 4 : hz / 4)}),
                      0.6f);  // two octaves off
        }
    });
}

TEST_F(SpectrogramRenders, Chord) {
    open(chord());
    ViewWindow w = window();
    shoot_all(w, "chord", [&](const Shot& shot) {
        for (const double hz : CHORD_NOTES) {
            EXPECT_GT(red(shot, {x_of(1.5), y_of(hz)}), 0.8f) << hz;
        }
        // 5 kHz is far above the highest partial, 659.26 Hz.
        EXPECT_LT(red(shot, {x_of(1.5), y_of(5000)}), 0.3f);
    });
}

TEST_F(SpectrogramRenders, Silence) {
    open(silence());
    ViewWindow w = window();
    // The same colour as the spectrum's BACKGROUND, 8, 10, 28.
    const fw::Hsla ground = fw::rgb(0x080a1c);
    shoot_all(w, "silence", [&](const Shot& shot) {
        EXPECT_TRUE(shot.shows({x_of(1), y_of(1000)}, ground, ground, 6));
        // Inside the drawn outline: white at a quarter over the spectrum.
        EXPECT_TRUE(shot.shows({x_of(5), y_of(SpectrumAxis(RATE).frequency_at(0.45))},
                               fw::hsla(0, 0, 1, 0.25f), ground, 24));
    });
}

}  // namespace
}  // namespace sound_app::editor::view
