// A slider drag on a playing 16-track session: each track's volume fader,
// its gain effect's parameter and its pan moved in 50 steps each, through the
// commands the mixer and the effect controls call, with the real engine
// playing without a device. Each step is timed on the UI thread from the
// call to the end of the foreground work it leaves (the refresh included);
// the graphs built meanwhile are counted by the installed graph's identity
// and by the graphs being prepared. Prints one line per round:
//   round R: worst step A ms, median step B ms, graphs built C
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"

namespace {

using namespace sound_app::editor;
using Watch = std::chrono::steady_clock;

constexpr std::size_t TRACKS = 16;
constexpr std::uint64_t FRAMES = 60 * 48000;
constexpr int STEPS = 50;

OpenDocument sixteen_tracks() {
    session::Session session(48000);
    for (std::size_t t = 0; t < TRACKS; ++t) {
        session.add_track("T" + std::to_string(t + 1), session::TrackKind::Other);
        const std::uint64_t media = session.intern_media({.id = session.draw_id(),
                                                          .path = "/steady.wav",
                                                          .relative = std::nullopt,
                                                          .fingerprint = {},
                                                          .sample_rate = 48000,
                                                          .channels = 1,
                                                          .frames = FRAMES});
        session.add_clip(t, media, "steady", 0, FRAMES);
        auto& track = session::Track::make_mut(session.tracks_mut()[t]);
        track.inserts.push_back(session::Insert{
            .effect = {session::Gain{.db = 0.0f}}, .enabled = true, .automation = {}});
    }
    return OpenDocument(session::document::Document(std::move(session)), std::nullopt, "session",
                        OpenDocument::standard_size_of());
}

struct Round {
    double worst_ms = 0.0;
    double median_ms = 0.0;
    int graphs = 0;
};

Round one_round() {
    play::testing::PlayFixture fixture;
    fixture.open(sixteen_tracks());
    fixture.update([](Editor& editor, EditorContext& cx) {
        play::testing::put_steady_media(*editor.active_document(), 0.1f);
        play::play_pause(editor, cx);
    });
    fixture.app.run_until_parked();
    fixture.app.advance_clock(std::chrono::milliseconds(100));
    play::Player& player = *fixture.playback->player;
    if (!player.playing()) {
        std::fprintf(stderr, "slider-drag: the session did not play\n");
        std::exit(1);
    }
    std::vector<std::uint64_t> ids;
    for (const auto& track : *fixture.read().active_document()->history.session()->tracks) {
        ids.push_back(track->id);
    }
    auto installed = player.controller().meters();
    Round round;
    std::vector<double> steps;
    auto step = [&](auto&& body) {
        const auto start = Watch::now();
        fixture.update(body);
        fixture.app.run_until_parked();
        steps.push_back(std::chrono::duration<double, std::milli>(Watch::now() - start).count());
        round.graphs += static_cast<int>(fixture.playback->graphs_preparing);
        if (player.controller().meters() != installed) {
            installed = player.controller().meters();
            ++round.graphs;
        }
        // The engine renders between the hand's movements.
        fixture.app.advance_clock(std::chrono::milliseconds(16));
    };
    for (const std::uint64_t id : ids) {
        for (int s = 1; s <= STEPS; ++s) {
            const float value = -12.0f * static_cast<float>(s) / STEPS;
            step([&](Editor& editor, EditorContext& cx) {
                editor.set_track_volume(cx, id, value, "Volume");
            });
            step([&](Editor& editor, EditorContext& cx) {
                commands::set_track_effect_params_live(editor, cx, id, 0,
                                                       session::Effect{session::Gain{.db = value}});
            });
            step([&](Editor& editor, EditorContext& cx) {
                commands::set_track_pan(editor, cx, id, -100.0 * s / STEPS);
            });
        }
    }
    // A drag the commands refused would time nothing: the last values must
    // be in the document.
    for (const auto& track : *fixture.read().active_document()->history.session()->tracks) {
        const auto* gain = std::get_if<session::Gain>(&track->inserts[0].effect.settings);
        if (track->strip.volume_db != -12.0f || track->strip.pan != -1.0f || gain == nullptr ||
            gain->db != -12.0f) {
            std::fprintf(stderr, "slider-drag: a drag did not reach the document\n");
            std::exit(1);
        }
    }
    std::ranges::sort(steps);
    round.worst_ms = steps.back();
    round.median_ms = steps[steps.size() / 2];
    return round;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("SOUND_NO_AUDIO", "", 1);
    const int rounds = argc > 1 ? std::stoi(argv[1]) : 3;
    for (int r = 1; r <= rounds; ++r) {
        const Round round = one_round();
        std::printf("round %d: worst step %.4f ms, median step %.4f ms, graphs built %d\n", r,
                    round.worst_ms, round.median_ms, round.graphs);
    }
    return 0;
}
