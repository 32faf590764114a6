// editor_frame_bench FRAMES: frames of the waveform view over one hour of
// stereo 48 kHz audio (one-minute pieces of eight shared stores) with its
// peaks present, drawn by a real QtWindow of 1920×1080 (under Xvfb: the
// script starts one). Every figure is a whole frame from the change to the
// backing store's flush, the record (render, layout, prepaint, paint into
// the scene) and the replay, in the process's CPU time:
//   warm      every pixel painted again, every tile from the cache
//   playhead  the playhead moves 3 px
//   zoom      the zoom changes, so every visible tile is missed and made
//   edit      the first frame after a cut of one second in the middle, its
//             new peaks not made yet
//   spectrum-scroll  with the spectrum shown and its tiles present, a scroll
//             of 3 px: the spectrum's image made again each frame
// Prints one line: "warm W ms playhead P ms zoom Z ms edit E ms
// spectrum-scroll S ms" (medians). `editor_frame_bench FRAMES zoom` times
// the zoom steps alone, after the same settling frames, and prints
// "zoom Z ms": what an instruction count of a zoom step runs (under
// callgrind, the difference of two FRAMES over their frames).
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>
#include <vector>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/spectrogram/spectrogram.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/components/assets/assets.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "bench/qt_frames.hpp"
#include "framework/qt/qt_platform.hpp"
#include "framework/qt/qt_window.hpp"

namespace {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
namespace editor = sound_app::editor;
namespace spectrogram = sound_app::editor::view::spectrogram;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t MINUTE = 60ull * RATE;

audio::AudioBuffer one_hour() {
    std::vector<audio::AudioBuffer> stores;
    for (int s = 0; s < 8; ++s) {
        std::mt19937 random(static_cast<std::uint32_t>(s));
        std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
        audio::AudioBuffer::Channels channels(2, std::vector<float>(MINUTE));
        for (auto& channel : channels) {
            for (std::size_t i = 0; i < channel.size(); ++i) {
                const float t = static_cast<float>(i) / RATE;
                channel[i] =
                    (0.4f + 0.4f * std::sin(t * (1.3f + s))) * std::sin(t * 1100) + noise(random);
            }
        }
        stores.push_back(*audio::AudioBuffer::create(RATE, std::move(channels)));
    }
    audio::AudioBuffer audio = stores[0];
    for (int m = 1; m < 60; ++m) {
        if (!audio.splice(audio.frames(), audio.frames(), stores[m % 8])) {
            std::abort();
        }
    }
    return audio;
}

double e_scroll(const fw::Entity<Editor>& entity, fw::App& app) {
    return entity.read(app).active_document()->view.scroll;
}

struct Root {
    fw::Entity<Editor> editor;
    fw::AnyElement render(fw::Window& window, fw::Context<Root>& cx) {
        return fw::into_any_element(fw::div().size_full().child(
            sound_app::editor::view::waveform::waveform_view(editor, window, cx.app())));
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool zoom_alone = argc == 3 && std::string_view(argv[2]) == "zoom";
    if (argc != 2 && !zoom_alone) {
        std::fprintf(stderr, "usage: %s FRAMES [zoom] (under an X display)\n", argv[0]);
        return 2;
    }
    const int frames = std::max(1, std::atoi(argv[1]));
    fw::qt::QtApp qt;
    static ui::assets::Assets assets;
    fw::qt::use_qt_window_services(qt.platform, &assets);
    if (!ui::theme::install_program_themes(qt.app)) {
        return 1;
    }
    ui::appearance::set_appearance(settings::Appearance::Light, qt.app);

    fw::Entity<Editor> entity = Editor::create(
        qt.app, editor::testing::fake_services(qt.app, std::make_shared<editor::testing::Log>()));
    const session::document::SharedAudio audio =
        session::document::AudioData::of(std::make_shared<const audio::AudioBuffer>(one_hour()));
    entity.update(qt.app, [&](Editor& e, EditorContext& cx) {
        e.push_document(
            cx,
            editor::OpenDocument(session::document::Document(session::document::File{
                                     audio, session::into_shared<session::Marker>({})}),
                                 std::nullopt, "hour", editor::OpenDocument::standard_size_of()),
            editor::OpenDocument::NO_TASK);
        e.active_document()->caches.peaks =
            editor::FilePeaks{audio, editor::jobs::file_peaks(audio)};
        e.edit_preferences.spectrum = false;
    });

    const auto shown = bench::open_shown(
        qt, {.title = "editor-frame", .size = {1920, 1080}}, [&](fw::Window&, fw::App& app) {
            return app.new_entity<Root>([&](fw::Context<Root>&) { return Root{entity}; });
        });
    if (!shown) {
        return 1;
    }
    fw::qt::QtWindow* window = shown->window;
    auto present = [&] { bench::present(*window); };
    auto timed = [&](auto change) { return bench::frame_ms(*window, change); };
    auto change_editor = [&](auto body) {
        entity.update(qt.app, [&](Editor& e, EditorContext& cx) {
            body(e);
            cx.notify();
        });
    };
    auto warm = [&] { bench::repaint_everything(qt.app, *shown); };
    // Show a minute from the fitted hour, then settle.
    change_editor([](Editor& e) {
        e.active_document()->view.frames_per_pixel = 1500;
        e.active_document()->view.scroll = 20 * MINUTE;
        e.player.playhead = 20 * MINUTE + 300 * 1500;
    });
    for (int i = 0; i < 10; ++i) {
        timed(warm);
    }
    std::vector<double> warms;
    std::vector<double> moves;
    std::vector<double> zooms;
    std::vector<double> edits;
    for (int i = 0; i < frames && !zoom_alone; ++i) {
        warms.push_back(timed(warm));
    }
    for (int i = 0; i < frames && !zoom_alone; ++i) {
        moves.push_back(
            timed([&] { change_editor([](Editor& e) { e.player.playhead += 3 * 1500; }); }));
    }
    for (int i = 0; i < frames; ++i) {
        zooms.push_back(timed([&] {
            change_editor([i](Editor& e) {
                e.active_document()->view.frames_per_pixel = 1500 * std::pow(1.01, i + 1);
            });
        }));
    }
    if (zoom_alone) {
        std::printf("zoom %.3f ms\n", bench::median(zooms));
        return 0;
    }
    for (int i = 0; i < frames; ++i) {
        edits.push_back(timed([&] {
            change_editor([&](Editor& e) {
                editor::OpenDocument& document = *e.active_document();
                const audio::AudioBuffer& now = document.history.audio_file()->audio->buffer();
                const std::uint64_t middle = now.frames() / 2;
                auto cut =
                    now.spliced(middle, middle + RATE, audio::AudioBuffer::silent(RATE, 2, 0));
                if (!cut) {
                    std::abort();
                }
                (void)document.commit("Cut",
                                      session::document::Document(session::document::File{
                                          session::document::AudioData::of(
                                              std::make_shared<const audio::AudioBuffer>(*cut)),
                                          session::into_shared<session::Marker>({})}),
                                      document.selection, editor::Instant{});
            });
        }));
        // Its peaks arrive, as the background job would bring them.
        change_editor([](Editor& e) {
            editor::OpenDocument& document = *e.active_document();
            const session::document::SharedAudio& now = document.history.audio_file()->audio;
            document.caches.peaks = editor::FilePeaks{now, editor::jobs::file_peaks(now)};
        });
        present();
    }
    // The spectrum shown, its tiles present for the whole scroll (computed
    // here for what the view asks, as the background would bring them).
    const double scroll_from = static_cast<double>(e_scroll(entity, qt.app));
    auto fill_spectrum = [&] {
        for (int round = 0; round < 100; ++round) {
            present();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            auto& documents = qt.app.default_global<spectrogram::Global>().documents;
            if (documents.empty() || documents.begin()->second.pending.empty()) {
                return;
            }
            spectrogram::State& state = documents.begin()->second;
            const session::document::SharedAudio& now =
                entity.read(qt.app).active_document()->history.audio_file()->audio;
            spectrogram::receive(state, state.identity,
                                 editor::jobs::spectrogram_tiles(state.pending, now->buffer()));
            change_editor([](Editor&) {});
        }
    };
    change_editor([&](Editor& e) {
        e.edit_preferences.spectrum = true;
        e.active_document()->view.frames_per_pixel = 1500;
        e.active_document()->view.scroll = scroll_from + 3.0 * 1500 * frames;
    });
    fill_spectrum();
    change_editor([&](Editor& e) { e.active_document()->view.scroll = scroll_from; });
    fill_spectrum();
    std::vector<double> scrolls;
    for (int i = 0; i < frames; ++i) {
        scrolls.push_back(timed([&] {
            change_editor([](Editor& e) { e.active_document()->view.scroll += 3 * 1500; });
        }));
    }
    std::printf("warm %.3f ms playhead %.3f ms zoom %.3f ms edit %.3f ms spectrum-scroll %.3f ms\n",
                bench::median(warms), bench::median(moves), bench::median(zooms),
                bench::median(edits), bench::median(scrolls));
    return 0;
}
