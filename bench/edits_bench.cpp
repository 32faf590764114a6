// Edits through the editor on large documents: a cut (copy, then delete) and
// a paste of 10 seconds in the middle of a one-hour stereo 48 kHz file (1.38
// GB of samples, which each edit shares instead of copying), each undone
// before the next edit, and a 100-step drag of one clip in a session of 200 clips (8 tracks of 25),
// each move a coalescing commit with its refresh. The editor runs on the
// test platform with its services faked. Prints one line per round:
//   round R: cut A ms, paste B ms, drag step C ms
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/timeline/timeline_geometry.hpp"
#include "bench/hour_document.hpp"

namespace {

using namespace sound_app::editor;
using Watch = std::chrono::steady_clock;

constexpr std::uint32_t RATE = bench::HOUR_RATE;
constexpr std::uint64_t FRAMES = bench::HOUR_FRAMES;
constexpr std::uint64_t PIECE = std::uint64_t{RATE} * 10;
constexpr std::size_t TRACKS = 8;
constexpr std::size_t CLIPS_PER_TRACK = 25;
constexpr int DRAG_STEPS = 100;

double ms_since(Watch::time_point start) {
    return std::chrono::duration<double, std::milli>(Watch::now() - start).count();
}

OpenDocument two_hundred_clips() {
    session::Session session(RATE);
    for (std::size_t t = 0; t < TRACKS; ++t) {
        session.add_track("T" + std::to_string(t + 1), session::TrackKind::Other);
    }
    for (std::size_t t = 0; t < TRACKS; ++t) {
        std::vector<session::NewClip> clips;
        for (std::size_t c = 0; c < CLIPS_PER_TRACK; ++c) {
            session::MediaRef media;
            media.id = session.draw_id();
            media.sample_rate = RATE;
            media.frames = 10 * RATE;
            media.channels = 2;
            session.media_mut().emplace_back(media);
            clips.push_back({media.id, "clip", c * 12 * RATE, 10 * RATE});
        }
        session.add_clips(t, clips);
    }
    return OpenDocument(session::document::Document(std::move(session)), std::nullopt, "session",
                        OpenDocument::standard_size_of());
}

constexpr sound_app::editor::view::canvas::CanvasBounds CANVAS{
    .known = true, .x = 0.0f, .y = 0.0f, .width = 1280.0f, .height = 800.0f};

Selection frames(std::uint64_t start, std::uint64_t end) {
    Selection selection;
    selection.start = start;
    selection.end = end;
    return selection;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : 3;
    testing::EditorFixture fx;
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.push_document(cx, bench::one_hour_stereo(), OpenDocument::NO_TASK);
        editor.push_document(cx, two_hundred_clips(), OpenDocument::NO_TASK);
    });
    for (int round = 1; round <= rounds; ++round) {
        double cut = 0.0;
        double paste = 0.0;
        double drag = 0.0;
        bool ok = true;
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.activate_document(cx, 0);
            editor.select(cx, frames(FRAMES / 2, FRAMES / 2 + PIECE));
            auto started = Watch::now();
            editor.copy(cx);
            editor.delete_selection(cx);
            cut = ms_since(started);
            ok = ok && editor.active_document()->history.length_frames() == FRAMES - PIECE;
            editor.step_history(cx, Editor::HistoryMove::Undo);

            // Pasting where the cut was, into the file as it was; the commit
            // drops the undone cut, as it would for the user.
            editor.select(cx, frames(FRAMES / 2, FRAMES / 2));
            started = Watch::now();
            editor.paste(cx, sound_app::editor::audio_edits::PasteMode::Insert);
            paste = ms_since(started);
            ok = ok && editor.active_document()->history.length_frames() == FRAMES + PIECE;
            editor.step_history(cx, Editor::HistoryMove::Undo);
            ok = ok && editor.active_document()->history.length_frames() == FRAMES;

            editor.activate_document(cx, 1);
            OpenDocument& session = *editor.active_document();
            session.view.frames_per_pixel = 4800.0;
            const std::size_t step_before = session.history.current();
            const auto& first = *(*(*session.history.session()->tracks)[0]->clips)[0];
            editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = first.id};
            started = Watch::now();
            // Each step as the timeline's canvas hands it on: the pointer
            // read by the view's geometry, then the core's gesture.
            for (int step = 1; step <= DRAG_STEPS; ++step) {
                const float x = sound_app::editor::view::timeline::session_view::HEADER_WIDTH +
                                3.0f * static_cast<float>(step);
                const auto point = sound_app::editor::view::timeline::timeline_drag_point(
                    editor, CANVAS, {x, 60.0f}, DragFreely::Yes);
                if (!point) {
                    ok = false;
                    break;
                }
                editor.drag_gesture(cx, *point);
            }
            drag = ms_since(started) / DRAG_STEPS;
            editor.end_gesture(cx);
            ok = ok && session.history.current() == step_before + 1 && !session.history.can_redo();
            editor.step_history(cx, Editor::HistoryMove::Undo);
        });
        if (!ok) {
            std::fprintf(stderr, "edits: an edit did not give the expected document\n");
            return 1;
        }
        std::printf("round %d: cut %.3f ms, paste %.3f ms, drag step %.4f ms\n", round, cut, paste,
                    drag);
        std::fflush(stdout);
    }
    return 0;
}
