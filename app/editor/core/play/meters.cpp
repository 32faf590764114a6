/*
 * Turns the engine's peaks and output samples into the levels the editor draws, once per tick.
 * While sound plays, update_meters reads the strip peaks and drains the output tap into the
 * loudness meter; otherwise it lets the last levels fall by halves. In both cases hold_peak runs
 * last, on the output pair just written. The input of a take comes in separately through
 * note_input, and all results meet in the editor's MeterRecord.
 */
#include "app/editor/core/play/meters.hpp"

#include <algorithm>
#include <cmath>

#include "app/editor/core/play/playback.hpp"
#include "base/log.hpp"

namespace sound_app::editor::play {

namespace {

// Ends the halving, which would otherwise go on through ever smaller values and ask for a redraw
// each time. A left level of 1.0 is about 0.00012 after 13 steps and goes to 0 on the 14th.
constexpr float IDLE_FLOOR = 0.0001f;

// The larger of two values, a NaN counting as missing; 0 when both are.
float larger(float a, float b) {
    // NaN is sorted out first because comparisons with it are false, so std::max would give
    // whichever argument stands first.
    if (std::isnan(a)) {
        return std::isnan(b) ? 0.0f : b;
    }
    if (std::isnan(b)) {
        return a;
    }
    return std::max(a, b);
}

// The position of a strip in the stamp doubles as its index into the engine's meters, so the
// stamp's order must be that of the graph that is playing.
std::optional<std::size_t> strip_index(const GraphStamp& stamp, StripRef strip) {
    const auto found = std::ranges::find(stamp.strips, strip);
    if (found == stamp.strips.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - stamp.strips.begin());
}

std::pair<float, float> take_peak(engine::Meters& meters, std::optional<std::size_t> index) {
    // A strip the graph lacks, or an index past the meters, reads as silence.
    if (!index || *index >= meters.size()) {
        return {0.0f, 0.0f};
    }
    return meters.take_peak(*index);
}

void read_playing_meters(Editor& editor, Player& player) {
    const std::shared_ptr<engine::Meters>& meters = player.controller().meters();
    // Without a stamp no meter can be matched to a strip; the earlier levels then stay as they
    // are.
    if (!player.stamp || !meters) {
        return;
    }
    const GraphStamp& stamp = *player.stamp;
    const auto [left, right] =
        take_peak(*meters, strip_index(stamp, {.kind = StripRef::Kind::Master, .id = 0}));
    editor.meters.output_left = left;
    editor.meters.output_right = right;
    const OpenDocument* document = editor.active_document();
    const session::Session* session = document ? document->history.session() : nullptr;
    if (session == nullptr) {
        return;
    }
    for (const auto& track : *session->tracks) {
        const auto index = strip_index(stamp, {.kind = StripRef::Kind::Track, .id = track->id});
        // A track that is not in the playing graph, such as one added since it was built, is
        // passed over.
        if (index) {
            const auto [l, r] = take_peak(*meters, index);
            editor.meters.track_levels[track->id] = larger(l, r);
        }
    }
}

void read_tap(MeterRecord& meters, LiveMeter& live, Player& player) {
    engine::RingConsumer<float>& tap = player.tap();
    // Grows to 8192 values on the first call and keeps its size, so later ticks do not allocate.
    live.scratch.resize(std::max<std::size_t>(live.scratch.size(), 8192));
    // An even count, so that a full buffer does not split a left and right pair.
    const std::size_t room = live.scratch.size() - live.scratch.size() % 2;
    while (true) {
        const std::size_t got = tap.pop_some(std::span<float>(live.scratch).first(room));
        if (got == 0) {
            break;
        }
        // Without a meter the samples are still taken out, which keeps the tap from filling up.
        if (live.loudness) {
            note_loudness(meters, *live.loudness, std::span<const float>(live.scratch).first(got));
        }
        // A short read means the tap was emptied, so another round is not needed.
        if (got < room) {
            break;
        }
    }
}

}  // namespace

bool fall_idle(MeterRecord& meters) {
    // Written as a negated "greater than" so that NaN counts as silence too.
    if (!(meters.output_left > 0.0f) && !(meters.output_right > 0.0f)) {
        return false;
    }
    meters.output_left *= 0.5f;
    meters.output_right *= 0.5f;
    if (meters.output_left < IDLE_FLOOR) {
        meters.output_left = 0.0f;
        meters.output_right = 0.0f;
    }
    for (auto& [id, level] : meters.track_levels) {
        level *= 0.5f;
    }
    return true;
}

void hold_peak(MeterRecord& meters, Instant now) {
    const float current = larger(meters.output_left, meters.output_right);
    // An equal peak renews the time as well. With 0.8 held and 0.3 coming in, 0.8 is still shown
    // at 1500 ms and gives way just after.
    if (current >= meters.held_peak || now - meters.held_at > PEAK_HOLD) {
        meters.held_peak = current;
        meters.held_at = now;
    }
}

void note_input(MeterRecord& meters, TakeLevels& levels, float left, float right, bool capturing,
                Instant now) {
    meters.input_left = left;
    meters.input_right = right;
    if (!capturing) {
        return;
    }
    // The first call with capture running sets the zero point of the history and empties the
    // previous one.
    if (!levels.capturing_since) {
        levels.capturing_since = now;
        meters.record_peaks.clear();
    }
    const float level = larger(left, right);
    const double seconds = std::chrono::duration<double>(now - *levels.capturing_since).count();
    // Two seconds into the take gives index 50. A negative time is raised to 0 before the cast to
    // unsigned, and past the limit the last slot goes on taking the peaks.
    const auto index =
        std::min(static_cast<std::size_t>(std::max(seconds, 0.0) * LEVEL_VALUES_PER_SECOND),
                 LEVEL_HISTORY_MOST - 1);
    std::vector<float>& history = meters.record_peaks;
    if (history.size() <= index) {
        // Ticks that came late leave no gap: with 10 values stored and index 12 due, three are
        // added, all at the present level.
        history.resize(index + 1, level);
    }
    // Two ticks that fall into one slot keep the larger level.
    history.back() = std::max(history.back(), level);
}

void note_loudness(MeterRecord& meters, dsp::LiveLoudness& loudness,
                   std::span<const float> samples) {
    loudness.add_interleaved(samples);
    meters.momentary = loudness.momentary();
    meters.short_term = loudness.short_term();
    meters.integrated = loudness.integrated();
}

bool update_meters(Editor& editor, EnginePlayback& playback, Instant now) {
    bool changed = false;
    if (playback.player) {
        Player& player = *playback.player;
        LiveMeter& live = playback.live_meter;
        const bool playing = player.playing();
        // The step from stopped to playing makes a new meter at the device's rate, so integrated
        // loudness starts over with each playback.
        if (playing && !live.was_playing) {
            auto meter = dsp::LiveLoudness::create(player.device_rate);
            if (!meter) {
                base::log::warn("sound_app::editor::play", "no live loudness: {}",
                                meter.error().message());
            }
            // A meter that could not be made costs the loudness values alone; peaks and playback
            // go on.
            live.loudness = meter ? std::optional(std::move(*meter)) : std::nullopt;
            editor.meters.momentary.reset();
            editor.meters.short_term.reset();
            editor.meters.integrated.reset();
        }
        live.was_playing = playing;
        if (playing) {
            read_playing_meters(editor, player);
            read_tap(editor.meters, live, player);
            changed = true;
        } else {
            // What was left in the tap after a stop is not measured.
            engine::RingConsumer<float>& tap = player.tap();
            (void)tap.skip(tap.available());
            changed = fall_idle(editor.meters);
        }
    } else {
        changed = fall_idle(editor.meters);
    }
    // A held peak let go after playback stopped needs a frame of its own.
    const float held = editor.meters.held_peak;
    hold_peak(editor.meters, now);
    // Comparing with the value from before hold_peak catches a change that fall_idle, already at
    // rest, does not report.
    return changed || editor.meters.held_peak != held;
}

}  // namespace sound_app::editor::play
