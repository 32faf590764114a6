// The mixer: clips with fades into the track buffers, inserts, latency
// compensation, ducking, strips and sends, buses in dependency order, the
// master and the meters.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "sound/engine/graph.hpp"
#include "sound/engine/strip.hpp"

namespace engine {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// The follower level above which the key tracks count as speaking.
constexpr float DUCK_THRESHOLD = 0.0056f;
// The `self` of a track's routing: no bus is the track itself.
constexpr std::uint64_t NOT_A_BUS = std::numeric_limits<std::uint64_t>::max();

// Maps progress u in 0..1 to a gain in 0..1, with 0 at u = 0 and 1 at u = 1. Halfway, at u = 0.5,
// linear and the S-curve give 0.5, equal power 0.707, logarithmic 0.875 and exponential 0.125.
float fade_shape(session::FadeShape shape, float u) {
    switch (shape) {
        case session::FadeShape::Linear:
            return u;
        case session::FadeShape::EqualPower:
            return std::sin(u * PI / 2.0f);
        case session::FadeShape::Logarithmic: {
            const float rest = 1.0f - u;
            return 1.0f - rest * rest * rest;
        }
        case session::FadeShape::Exponential:
            return u * u * u;
        case session::FadeShape::SCurve:
            break;
    }
    return 0.5f - 0.5f * std::cos(u * PI);
}

// A clip's fades, shortened in proportion when together they are longer
// than the clip.
struct Fades {
    std::uint64_t in = 0;
    std::uint64_t out = 0;

    explicit Fades(const GraphClip& clip) : in(clip.fade_in_length), out(clip.fade_out_length) {
        const unsigned __int128 sum = static_cast<unsigned __int128>(in) + out;
        // With a length of 100 and fades of 80 and 120, the sum is 200 and the fades become 40 and
        // 60. The 128-bit products cannot overflow, and rounding down keeps in + out within the
        // length, so subtracting a fade from the clip length never wraps. A sum of 0 never gets
        // here, so nothing divides by 0.
        if (sum > clip.length) {
            in = static_cast<std::uint64_t>(static_cast<unsigned __int128>(clip.length) * in / sum);
            out =
                static_cast<std::uint64_t>(static_cast<unsigned __int128>(clip.length) * out / sum);
        }
    }
};

// The fade gain of clip frame d.
float fade_gain(const GraphClip& clip, const Fades& fades, std::uint64_t d) {
    float gain = 1.0f;
    if (d < fades.in) {
        // The half frame samples the curve at the middle of each frame: a linear fade-in of 4
        // frames gives 0.125, 0.375, 0.625 and 0.875.
        const double u = (static_cast<double>(d) + 0.5) / static_cast<double>(fades.in);
        gain = fade_shape(clip.fade_in_shape, static_cast<float>(std::min(u, 1.0)));
    }
    if (fades.out > 0 && d + fades.out >= clip.length) {
        // Mirrors the fade-in. In a clip of 10 frames with a fade-out of 4, frame 6 has into = 0.5
        // and u = 0.875, and frame 9 has u = 0.125. The condition above keeps the unsigned
        // subtraction from going below 0.
        const double into = static_cast<double>(d + fades.out - clip.length) + 0.5;
        const double u = std::clamp(1.0 - into / static_cast<double>(fades.out), 0.0, 1.0);
        gain *= fade_shape(clip.fade_out_shape, static_cast<float>(u));
    }
    return gain;
}

// Adds clip frames d_begin..d_end at gain g(d) into the track buffers from
// buffer frame `at`, run by run of the audio's pieces.
template <class Gain>
void add_clip_frames(const GraphClip& clip, ChannelBuffers& buffers, std::uint64_t d_begin,
                     std::uint64_t d_end, std::uint64_t at, Gain gain) {
    const audio::AudioBuffer& audio = *clip.audio;
    const bool mono = audio.channel_count() == 1;
    audio.for_each_run(
        d_begin + clip.offset, d_end + clip.offset, [&](const audio::AudioBuffer::Run& run) {
            // Runs arrive in audio frames, so the offset is taken off to get clip frames. With
            // offset 50, d_begin 100 and at 0, a run whose first frame is 200 begins at clip frame
            // 150 and lands at buffer frame 50.
            const std::uint64_t run_begin = run.first - clip.offset;
            const std::uint64_t run_end = run_begin + run.length;
            const std::uint64_t to = at + (run_begin - d_begin);
            const float* a0 = run.channel(0).data() - run_begin;
            if (mono) {
                // A mono clip goes into every channel of the track at full level, while a
                // two-channel clip in a mono track is averaged below.
                for (auto& buffer : buffers) {
                    for (std::uint64_t d = run_begin; d < run_end; ++d) {
                        buffer[to + d - run_begin] += gain(d) * a0[d];
                    }
                }
                return;
            }
            const float* a1 = run.channel(1).data() - run_begin;
            if (buffers.size() == 1) {
                for (std::uint64_t d = run_begin; d < run_end; ++d) {
                    buffers[0][to + d - run_begin] += gain(d) * (a0[d] + a1[d]) * 0.5f;
                }
                return;
            }
            for (std::uint64_t d = run_begin; d < run_end; ++d) {
                const float g = gain(d);
                buffers[0][to + d - run_begin] += g * a0[d];
                buffers[1][to + d - run_begin] += g * a1[d];
            }
        });
}

// The clip's frames that fall in position..position + n and that its
// audio still has, in three runs: fade-in, full gain, fade-out.
void render_clip(const GraphClip& clip, ChannelBuffers& buffers, std::uint64_t position,
                 std::uint64_t n) {
    // A clip without audio counts as 0 frames and leaves at the next test, which also keeps
    // audio_frames - clip.offset from wrapping.
    const std::uint64_t audio_frames = clip.audio ? clip.audio->frames() : 0;
    if (clip.offset >= audio_frames) {
        return;
    }
    const std::uint64_t first = std::max(clip.start, position);
    const std::uint64_t clip_end = saturating_add(clip.start, clip.length);
    const std::uint64_t audio_end = saturating_add(clip.start, audio_frames - clip.offset);
    const std::uint64_t last = std::min({clip_end, audio_end, saturating_add(position, n)});
    if (first >= last) {
        return;
    }
    const std::uint64_t d_begin = first - clip.start;
    const std::uint64_t d_end = last - clip.start;
    const Fades fades(clip);
    // The clamps keep the three runs in order and inside d_begin..d_end, so no frame is added
    // twice. For a clip of 1000 frames with fades of 100 and 200, a block covering 64..128 gives
    // full_from = 100 and full_to = 128: 36 faded frames, 28 at full gain and an empty last run.
    const std::uint64_t full_from = std::clamp(fades.in, d_begin, d_end);
    const std::uint64_t fade_out_from = clip.length - fades.out;
    const std::uint64_t full_to = std::clamp(fade_out_from, full_from, d_end);
    const auto faded = [&](std::uint64_t d) { return clip.gain * fade_gain(clip, fades, d); };
    const auto full = [&](std::uint64_t) { return clip.gain; };
    const std::uint64_t at = first - position;
    add_clip_frames(clip, buffers, d_begin, full_from, at, faded);
    add_clip_frames(clip, buffers, full_from, full_to, at + (full_from - d_begin), full);
    add_clip_frames(clip, buffers, full_to, d_end, at + (full_to - d_begin), faded);
}

void render_clips(GraphTrack& track, std::uint64_t position, std::uint64_t n) {
    const auto& clips = track.clips;
    // Skips the clips that must have ended, which holds only while clips are sorted by start and
    // max_clip_length is at least the longest clip. With a longest clip of 1000 and position 5000,
    // clips starting at 4000 or earlier are passed over. A shorter clip that ended already may
    // stay in the window; render_clip drops it.
    const auto begin = std::ranges::partition_point(clips, [&](const GraphClip& clip) {
        return saturating_add(clip.start, track.max_clip_length) <= position;
    });
    const std::uint64_t window_end = saturating_add(position, n);
    const auto end = std::ranges::partition_point(
        begin, clips.end(), [&](const GraphClip& clip) { return clip.start < window_end; });
    for (auto clip = begin; clip != end; ++clip) {
        render_clip(*clip, track.buffers, position, n);
    }
}

// The track sounds exactly as many frames late as its delay lines are long.
void compensate_latency(GraphTrack& track, std::uint64_t n) {
    if (track.delay_lines.empty() || track.delay_lines.front().empty()) {
        return;
    }
    const std::uint64_t length = track.delay_lines.front().size();
    const std::size_t lines = std::min(track.delay_lines.size(), track.buffers.size());
    for (std::size_t c = 0; c < lines; ++c) {
        std::vector<float>& line = track.delay_lines[c];
        std::vector<float>& buffer = track.buffers[c];
        std::uint64_t j = track.delay_index;
        for (std::uint64_t i = 0; i < n; ++i) {
            // The line is a ring: each swap takes out the sample stored `length` frames ago and
            // leaves the new one in its place. With a length of 3, the sample of frame 0 comes out
            // at frame 3, also when that falls in a later block.
            std::swap(buffer[i], line[j]);
            j = j + 1 == length ? 0 : j + 1;
        }
    }
    // Moved once, after every channel has started from the same index, so the channels stay
    // aligned. With length 100, index 90 and n = 256 the next index is (90 + 56) % 100 = 46, where
    // the loop above stopped.
    track.delay_index = (track.delay_index + n % length) % length;
}

void zero(ChannelBuffers& buffers, std::uint64_t n) {
    for (auto& buffer : buffers) {
        std::fill_n(buffer.begin(), n, 0.0f);
    }
}

void add_into(const ChannelBuffers& from, ChannelBuffers& to, std::uint64_t n) {
    const std::size_t channels = std::min<std::size_t>({2, from.size(), to.size()});
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::uint64_t i = 0; i < n; ++i) {
            to[c][i] += from[c][i];
        }
    }
}

// A channel's peak (NaN passed over) and sum of finite squares, eight
// frames side by side so that both run in vector registers.
struct Levels {
    float peak = 0.0f;
    double sum_of_squares = 0.0;
};

// Each lane keeps its own peak and sum, merged after the loop, and the frames beyond the last
// whole group of eight are handled one at a time by the same rules. An infinite sample raises the
// peak but adds nothing to the sum.
Levels channel_levels(std::span<const float> samples) {
    constexpr std::size_t lanes = 8;
    std::array<float, lanes> peaks{};
    std::array<double, lanes> sums{};
    const std::size_t whole = samples.size() / lanes * lanes;
    for (std::size_t i = 0; i < whole; i += lanes) {
        for (std::size_t l = 0; l < lanes; ++l) {
            const float x = samples[i + l];
            const float magnitude = std::abs(x);
            peaks[l] = magnitude > peaks[l] ? magnitude : peaks[l];  // false for NaN
            // x - x is 0 for finite x and NaN otherwise.
            const double square = static_cast<double>(x) * x;
            sums[l] += x - x == 0.0f ? square : 0.0;
        }
    }
    Levels levels;
    for (std::size_t l = 0; l < lanes; ++l) {
        levels.peak = peaks[l] > levels.peak ? peaks[l] : levels.peak;
        levels.sum_of_squares += sums[l];
    }
    for (std::size_t i = whole; i < samples.size(); ++i) {
        const float x = samples[i];
        levels.peak = std::abs(x) > levels.peak ? std::abs(x) : levels.peak;
        levels.sum_of_squares += std::isfinite(x) ? static_cast<double>(x) * x : 0.0;
    }
    return levels;
}

void meter(Meters& meters, std::size_t entry, const ChannelBuffers& post_fader, std::uint64_t n) {
    float peaks[2] = {0.0f, 0.0f};
    float rms[2] = {0.0f, 0.0f};
    for (std::size_t c = 0; c < 2; ++c) {
        const Levels levels = channel_levels(std::span<const float>(post_fader[c]).first(n));
        peaks[c] = levels.peak;
        // The divisor is at least 1, so an empty block gives 0 instead of 0 / 0. Samples left out
        // of the sum still count in n, as if they were silent.
        rms[c] = static_cast<float>(
            std::sqrt(levels.sum_of_squares / static_cast<double>(std::max<std::uint64_t>(n, 1))));
    }
    meters.raise_peak(entry, peaks[0], peaks[1]);
    meters.store_rms(entry, rms[0], rms[1]);
}

struct TrackGate {
    Muted muted = Muted::No;
    float pre_fader_gain = 1.0f;
};

// Mute wins over the strip's own solo, and once any track is soloed every track without solo is
// silenced. The strip fades through its mute ramp, but a pre-fader send bypasses the strip, so it
// needs a gain of its own.
TrackGate gate_of(const GraphStrip& strip, bool any_solo) {
    if (strip.mute || (any_solo && !strip.solo)) {
        return {Muted::Yes, 0.0f};
    }
    return {Muted::No, 1.0f};
}

// The same rule as gate_of, so dialogue that mute or solo silences does not duck other tracks.
bool keys_ducking(const GraphTrack& track, bool any_solo) {
    return track.kind == session::TrackKind::Dialogue && !track.strip.mute &&
           (!any_solo || track.strip.solo);
}

}  // namespace

// Each target must match the Muted value that rendering passes to the same strip, or the next
// block would begin with a fade. Solo acts on tracks only: a bus follows its own mute, so a soloed
// track routed through a bus is still heard.
void Graph::rest_mute_ramps() {
    for (GraphTrack& track : tracks) {
        track.strip.mute_ramp = mute_target(gate_of(track.strip, any_solo).muted);
    }
    for (GraphBus& bus : buses) {
        bus.strip.mute_ramp = mute_target(bus.strip.mute ? Muted::Yes : Muted::No);
    }
    master.mute_ramp = mute_target(master.mute ? Muted::Yes : Muted::No);
}

void Graph::render(std::uint64_t position, std::uint64_t frames,
                   std::span<const std::span<float>> output, std::uint64_t offset) {
    const std::uint64_t n = std::min(frames, block);
    holds_signal = true;
    for (auto& bus : buses) {
        zero(bus.buffers, n);
    }
    zero(master_buffers, n);
    // Every track gets its clips, inserts and delay before any strip runs, because the duck
    // envelope reads the finished buffers of all the keying tracks. Silenced tracks are processed
    // too, so their inserts and delay lines keep moving with the timeline.
    for (auto& track : tracks) {
        zero(track.buffers, n);
        render_clips(track, position, n);
        const ChannelSpans spans(track.buffers);
        run_inserts(track.inserts, spans.list(), position, n);
        compensate_latency(track, n);
    }
    // Without a ducked track the envelope is not computed, and the follower and level keep their
    // last values.
    if (std::ranges::any_of(tracks, &GraphTrack::ducked)) {
        render_duck_envelope(n);
    }
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        render_track(k, position, n);
    }
    // The order matters because a bus is rendered once per block: signal added after its turn
    // would be zeroed at the start of the next block unheard.
    for (const std::uint64_t b : bus_order) {
        if (b < buses.size()) {
            render_bus(b, position, n);
        }
    }
    const ChannelSpans master_spans(master_buffers);
    run_inserts(master_inserts, master_spans.list(), position, n);
    master.render(master_buffers, master.mute ? Muted::Yes : Muted::No, position, n, volume_scratch,
                  pan_scratch, post_fader[0], post_fader[1]);
    meter(*meters, tracks.size() + buses.size(), post_fader, n);
    const std::size_t channels = std::min<std::size_t>(2, output.size());
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::uint64_t i = 0; i < n; ++i) {
            output[c][offset + i] += post_fader[c][i];
        }
    }
}

void Graph::render_duck_envelope(std::uint64_t n) {
    std::fill_n(duck_envelope.begin(), n, 0.0f);
    for (const GraphTrack& track : tracks) {
        if (!keys_ducking(track, any_solo)) {
            continue;
        }
        for (const auto& buffer : track.buffers) {
            for (std::uint64_t i = 0; i < n; ++i) {
                const float magnitude = std::abs(buffer[i]);
                if (magnitude > duck_envelope[i]) {  // false for NaN
                    duck_envelope[i] = magnitude;
                }
            }
        }
    }
    const auto rate = static_cast<float>(sample_rate);
    // Each coefficient shrinks a distance to 1/e over its time: 0.4 s for the follower, 0.05 s for
    // attack, 0.6 s for release. After a peak of 0.5 the follower needs about 1.8 s of silence to
    // fall below the threshold, which bridges the pauses between words.
    const float follower_decay = std::exp(-1.0f / (0.4f * rate));
    const float attack = std::exp(-1.0f / (0.05f * rate));
    const float release = std::exp(-1.0f / (0.6f * rate));
    for (std::uint64_t i = 0; i < n; ++i) {
        const float peak = duck_envelope[i];
        // Rises at once and falls exponentially; a frame louder than the decaying value restarts
        // the fall from its own magnitude.
        duck_follower = peak > duck_follower ? peak : duck_follower * follower_decay;
        const float target = duck_follower > DUCK_THRESHOLD ? 1.0f : 0.0f;
        const float c = duck_level < target ? attack : release;
        duck_level += (target - duck_level) * (1.0f - c);
        // The buffer is reused: the frame's key peak was read above, and from here on it holds the
        // duck level, 0 for none and 1 for full, that render_track applies.
        duck_envelope[i] = duck_level;
    }
}

void Graph::render_track(std::size_t k, std::uint64_t position, std::uint64_t n) {
    GraphTrack& track = tracks[k];
    if (track.ducked) {
        for (auto& buffer : track.buffers) {
            for (std::uint64_t i = 0; i < n; ++i) {
                // Level 0 leaves the sample alone and level 1 gives duck_gain; a level of 0.5 with
                // duck_gain 0.25 multiplies by 0.625. This happens ahead of the sends, so
                // pre-fader sends are ducked as well.
                buffer[i] *= 1.0f + duck_envelope[i] * (track.duck_gain - 1.0f);
            }
        }
    }
    const TrackGate gate = gate_of(track.strip, any_solo);
    for (const GraphSend& send : track.sends) {
        if (send.pre_fader) {
            send.render(track.buffers, buses, position, n, pan_scratch, gate.pre_fader_gain);
        }
    }
    // post_fader is shared by all tracks, buses and the master, so metering, post-fader sends and
    // routing have to finish before the next strip renders into it.
    track.strip.render(track.buffers, gate.muted, position, n, volume_scratch, pan_scratch,
                       post_fader[0], post_fader[1]);
    meter(*meters, k, post_fader, n);
    for (const GraphSend& send : track.sends) {
        if (!send.pre_fader) {
            send.render(post_fader, buses, position, n, pan_scratch, 1.0f);
        }
    }
    route(track.output_is_bus, track.output_bus, NOT_A_BUS, n);
}

void Graph::render_bus(std::size_t b, std::uint64_t position, std::uint64_t n) {
    GraphBus& bus = buses[b];
    const ChannelSpans spans(bus.buffers);
    run_inserts(bus.inserts, spans.list(), position, n);
    // The strip writes to post_fader and leaves bus.buffers as the inserts made them, so pre-fader
    // sends can still read them afterwards.
    bus.strip.render(bus.buffers, bus.strip.mute ? Muted::Yes : Muted::No, position, n,
                     volume_scratch, pan_scratch, post_fader[0], post_fader[1]);
    // Bus meters follow those of the tracks: with 5 tracks, bus 0 is entry 5.
    meter(*meters, tracks.size() + b, post_fader, n);
    for (const GraphSend& send : bus.sends) {
        send.render(send.pre_fader ? bus.buffers : post_fader, buses, position, n, pan_scratch,
                    1.0f);
    }
    route(bus.output_is_bus, bus.output_bus, b, n);
}

// `post_fader` into the bus named, unless that is `self` or not there, else
// into the master.
void Graph::route(bool to_bus, std::uint64_t target, std::uint64_t self, std::uint64_t n) {
    // The size test comes before the index, so a target that does not exist falls back to the
    // master and the signal is still heard.
    ChannelBuffers& into =
        to_bus && target != self && target < buses.size() ? buses[target].buffers : master_buffers;
    add_into(post_fader, into, n);
}

}  // namespace engine
