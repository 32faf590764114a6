// timeline_frame_bench FRAMES: frames of the session timeline drawn by a
// real QtWindow of 1920×1080 (under Xvfb: the script starts one), over a
// session of 16 tracks of 50 clips each with their decoded audio, fades and
// a volume lane, and one of 64 such tracks. Every figure is a whole frame
// in the process's CPU time, the record (render, layout, prepaint, paint
// into the scene) and the replay:
//   warm    every pixel painted again, every clip tile from the cache
//   drag    one step of a clip drag: a pointer move sent to the window as
//           Qt delivers it, the clip moved (a coalesced undo step) and the
//           frame painted
//   64-track  the 64-track session scrolled down by 37 px a frame
// The media's peak summaries are present, as the background brings them.
// It fails when the drag moved nothing or the scrolled frame shows no
// waveforms. Prints one line: "warm W ms drag D ms 64-track S ms" (medians).
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/timeline/session_timeline.hpp"
#include "app/editor/view/timeline/tests/timeline_fixture.hpp"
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

struct Root {
    fw::Entity<Editor> editor;
    fw::AnyElement render(fw::Window& window, fw::Context<Root>& cx) {
        return fw::into_any_element(fw::div().size_full().child(
            sound_app::editor::view::timeline::session_timeline(editor, window, cx.app())));
    }
};

// A session of `tracks` tracks of 50 one-second clips, its first track's
// volume lane open, at 400 frames per pixel.
void open_session(Editor& e, EditorContext& cx, std::size_t tracks) {
    editor::testing::TimelineSession made =
        editor::testing::timeline_session(tracks, 50, 48000, 24000);
    auto& voice = session::Track::make_mut(made.session.tracks_mut()[0]);
    for (std::uint64_t k = 0; k < 40; ++k) {
        voice.strip.volume_automation.set_point(k * 60000, static_cast<float>(k % 7) * -3.0f);
    }
    // With the peak summaries, as the background job brings them: the
    // tiles at 400 frames per pixel are made from them.
    editor::testing::open_timeline_session(e, cx, std::move(made), 48000);
    editor::OpenDocument& document = *e.active_document();
    document.view.expanded_lanes[(*document.history.session()->tracks)[0]->id] = {};
    document.view.fitted = true;
    document.view.frames_per_pixel = 400;
    document.view.scroll = 0;
}

// Whether a tenth of the lanes' area right of the header column is painted
// in strongly saturated colour: the clips' waveform tiles (the canvas, the
// bodies and the texts are grey or pale).
bool shows_waveforms(const QImage& shot) {
    const QImage image = shot.convertToFormat(QImage::Format_ARGB32);
    const qreal scale = image.devicePixelRatio();
    const int left = static_cast<int>(232 * scale);
    const int top = static_cast<int>(44 * scale);
    std::size_t coloured = 0;
    std::size_t all = 0;
    for (int y = top; y < image.height(); y += 2) {
        for (int x = left; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            coloured += c.hsvSaturation() > 128 && c.value() > 96 ? 1 : 0;
            ++all;
        }
    }
    return all > 0 && coloured * 10 >= all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FRAMES (under an X display)\n", argv[0]);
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
    entity.update(qt.app, [](Editor& e, EditorContext& cx) { open_session(e, cx, 16); });

    const auto shown = bench::open_shown(
        qt, {.title = "timeline-frame", .size = {1920, 1080}}, [&](fw::Window&, fw::App& app) {
            return app.new_entity<Root>([&](fw::Context<Root>&) { return Root{entity}; });
        });
    if (!shown) {
        return 1;
    }
    fw::qt::QtWindow* window = shown->window;
    auto present = [&] { bench::present(*window); };
    auto timed = [&](auto change) { return bench::frame_ms(*window, change); };
    auto warm = [&] { bench::repaint_everything(qt.app, *shown); };
    for (int i = 0; i < 10; ++i) {
        timed(warm);
    }
    std::vector<double> warms;
    for (int i = 0; i < frames; ++i) {
        warms.push_back(timed(warm));
    }

    // A clip of the fourth track (lane top 44 + 156 + 200) is grabbed in
    // its body and dragged right by 3 px a step.
    auto mouse = [&](QEvent::Type type, float x, float y, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(x, y), QPointF(x, y), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    const float y = 44 + 156 + 200 + 50;
    float x = 232 + 120000 / 400.0f + 20;
    mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton);
    present();
    std::vector<double> drags;
    for (int i = 0; i < frames; ++i) {
        x += 3;
        drags.push_back(timed([&] { mouse(QEvent::MouseMove, x, y, Qt::LeftButton); }));
    }
    mouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton);
    present();
    const auto& moved =
        *(*(*entity.read(qt.app).active_document()->history.session()->tracks)[3]->clips)[2];
    if (moved.start <= 120000) {
        std::fprintf(stderr, "timeline-frame: the drag moved nothing\n");
        return 1;
    }

    entity.update(qt.app, [](Editor& e, EditorContext& cx) {
        e.close_document(cx, 0);
        open_session(e, cx, 64);
    });
    for (int i = 0; i < 10; ++i) {
        timed(warm);
    }
    std::vector<double> scrolls;
    for (int i = 0; i < frames; ++i) {
        scrolls.push_back(timed([&] {
            entity.update(qt.app, [](Editor& e, EditorContext& cx) {
                e.active_document()->view.lane_scroll += 37;
                cx.notify();
            });
        }));
    }
    if (!shows_waveforms(window->screenshot())) {
        std::fprintf(stderr, "timeline-frame: the scrolled frame shows no waveforms\n");
        return 1;
    }
    std::printf("warm %.3f ms drag %.3f ms 64-track %.3f ms\n", bench::median(warms),
                bench::median(drags), bench::median(scrolls));
    return 0;
}
