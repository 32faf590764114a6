/*
 * Compiles a session into an engine graph. Control starts in prepare, which validates the session,
 * orders the buses, collects the known media ids and then builds tracks, buses and master. For a
 * clip, build_clips asks prepared_audio, which looks in the cache, then among the copies this run
 * already has, and otherwise resamples, stretches and shifts the pitch. One Preparation travels
 * through the track building and records which processed copies are in use, so that the rest can
 * be dropped at the end. session_from_audio wraps a single decoded file in a session for the same
 * path.
 */
#include "sound/engine/prepare.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "base/expected.hpp"
#include "sound/document/bus_order.hpp"
#include "sound/document/validate.hpp"
#include "sound/dsp/effects/processor_factory.hpp"
#include "sound/dsp/resample.hpp"
#include "sound/dsp/stretch/stretch.hpp"
#include "sound/dsp/stretch/stretch_buffer.hpp"

namespace engine::render {

namespace {

using engine::ChannelBuffers;
using session::SharedBuffer;

constexpr std::uint64_t PLAYBACK_BLOCK = 1024;

ChannelBuffers zeroed(std::uint64_t channels, std::uint64_t frames) {
    return ChannelBuffers(channels, std::vector<float>(frames, 0.0f));
}

std::uint64_t saturated_u64(double value) {
    // Written as a negation so that NaN, which fails the comparison, gives 0 along with zero and
    // negative values.
    if (!(value > 0.0)) {
        return 0;
    }
    // As a double this literal rounds to 2^64, so the test below catches each value too large for
    // the cast, which would otherwise be undefined.
    constexpr double limit = 18446744073709551615.0;
    return value >= limit ? std::numeric_limits<std::uint64_t>::max()
                          : static_cast<std::uint64_t>(value);
}

// The shortest output the stretch engine makes at this rate: twice its
// output latency.
std::uint64_t shortest_stretch_output(std::uint32_t sample_rate, std::size_t channels) {
    const dsp::stretch::UniqueHandle engine(dsp::stretch::stretch_create(
        static_cast<std::int32_t>(channels), static_cast<float>(sample_rate), 0));
    return engine
               ? 2 * static_cast<std::uint64_t>(dsp::stretch::stretch_output_latency(engine.get()))
               : 0;
}

// `dsp::stretch_buffer`, also for a target under the engine's shortest
// output: the input is padded with silence so that the output reaches it,
// and the result is cut back to the target, so one short clip does not stop
// the whole session from playing.
std::expected<audio::AudioBuffer, AudioError> stretch_to(const audio::AudioBuffer& input,
                                                         std::uint64_t target, float semitones) {
    const std::uint64_t shortest =
        shortest_stretch_output(input.sample_rate(), input.channel_count());
    // The first two tests also protect the ratio below: an empty input would divide by zero, and a
    // zero target would make the ratio zero and the padded length infinite.
    if (target == 0 || input.frames() == 0 || target >= shortest) {
        return dsp::stretch_buffer(input, target, semitones);
    }
    // The ratio stays that of the real clip, so the padding does not change its speed. With 1000
    // frames in, a target of 500 and a shortest output of 2000, the ratio is 0.5, the input is
    // padded to 4000 frames, the padded target is 2000, and the final slice keeps the first 500.
    const double ratio = static_cast<double>(target) / static_cast<double>(input.frames());
    const auto padded_frames =
        static_cast<std::uint64_t>(std::ceil(static_cast<double>(shortest) / ratio));
    audio::AudioBuffer padded = input;
    VANTRO_TRY(padded.insert_silence(input.frames(), padded_frames - input.frames()));
    const auto padded_target = std::max<std::uint64_t>(
        shortest,
        static_cast<std::uint64_t>(std::llround(ratio * static_cast<double>(padded_frames))));
    auto stretched = dsp::stretch_buffer(padded, padded_target, semitones);
    if (!stretched) {
        return stretched;
    }
    return stretched->slice(0, target);
}

bool stretch_in_range(double stretch) {
    return stretch >= 0.1 && stretch <= 10.0;
}
bool pitch_in_range(float pitch) {
    return std::abs(pitch) <= 36.0f;
}

// What one preparation gathers: the media the session names, and the
// processed copies it plays, also by the decoded audio they were made from,
// so that media entries sharing one decoded copy share its processed copies.
struct Preparation {
    std::unordered_set<std::uint64_t> known_media;
    // Keys found or made in this run. prepare hands them to the cache at the end, which keeps
    // these copies and drops the others.
    std::set<session::DerivedKey> used;
    using Source =
        std::tuple<const audio::AudioBuffer*, std::uint64_t, std::uint32_t, std::uint32_t>;
    // Lets a second media id with the same decoded buffer reuse the first one's result. The key
    // holds the buffer's address, so equal samples in two separate buffers do not match.
    std::map<Source, SharedBuffer> by_source;

    // The float settings are compared by their bits, which gives the map a strict order even for
    // NaN. As a result 0.0 and -0.0 are different keys.
    static Source source_of(const SharedBuffer& decoded, const session::DerivedKey& key) {
        return {decoded.get(), std::bit_cast<std::uint64_t>(key.stretch), key.sample_rate,
                std::bit_cast<std::uint32_t>(key.pitch_semitones)};
    }
};

// The clip's audio at the graph rate, stretched and pitched, from the cache
// or made and stored there.
std::expected<SharedBuffer, AudioError> prepared_audio(session::MediaCache& cache,
                                                       const SharedBuffer& decoded,
                                                       const session::Clip& clip,
                                                       std::uint32_t sample_rate,
                                                       Preparation& preparation) {
    // Lookup goes from cheap to costly: the cache by media id and settings, then this run's copies
    // by decoded buffer, then processing. The id is part of the first key, so two ids sharing a
    // buffer meet only in the second lookup.
    const session::DerivedKey key{clip.media, clip.stretch, sample_rate, clip.pitch_semitones};
    const Preparation::Source source = Preparation::source_of(decoded, key);
    const SharedBuffer* found = cache.find_derived(key);
    if (found == nullptr) {
        if (const auto made = preparation.by_source.find(source);
            made != preparation.by_source.end()) {
            // Stored under this id's key too, so that the next preparation finds it in the cache
            // directly. The pointer into by_source stays valid, since inserting into a std::map
            // does not move its elements.
            cache.store_derived(key, made->second);
            found = &made->second;
        }
    }
    if (found != nullptr) {
        // A hit has to be marked as used just like a new copy, or keep_only_derived would drop a
        // copy this session still plays.
        preparation.used.insert(key);
        preparation.by_source.emplace(source, *found);
        return *found;
    }
    const bool stretched = clip.stretch != 1.0;
    const bool pitched = clip.pitch_semitones != 0.0f;
    if (!stretched && !pitched && decoded->sample_rate() == sample_rate) {
        return decoded;
    }
    // NaN differs from 1.0, so it counts as stretched and is refused here. Both settings are
    // checked before the resampling, which is the first costly step.
    if (stretched && !stretch_in_range(clip.stretch)) {
        return std::unexpected(AudioError::invalid("stretch out of range"));
    }
    if (pitched && !pitch_in_range(clip.pitch_semitones)) {
        return std::unexpected(AudioError::invalid("pitch out of range"));
    }
    audio::AudioBuffer working;
    if (decoded->sample_rate() != sample_rate) {
        working = VANTRO_TRY(dsp::resample(*decoded, sample_rate));
    } else {
        working = *decoded;
    }
    // Stretching comes after resampling, so the target is in frames at the graph rate: 48000
    // frames with a stretch of 1.5 become 72000. Pitch is a second pass whose target is the length
    // it was given, so it leaves the duration alone.
    if (stretched) {
        const auto target = static_cast<std::uint64_t>(
            std::llround(clip.stretch * static_cast<double>(working.frames())));
        working = VANTRO_TRY(stretch_to(working, target, 0.0f));
    }
    if (pitched) {
        working = VANTRO_TRY(stretch_to(working, working.frames(), clip.pitch_semitones));
    }
    auto result = std::make_shared<const audio::AudioBuffer>(std::move(working));
    cache.store_derived(key, result);
    preparation.used.insert(key);
    preparation.by_source.emplace(source, result);
    return result;
}

engine::GraphStrip build_strip(const session::Strip& strip, const RatePair& rates) {
    return {.volume_automation = convert_points(strip.volume_automation.points, rates),
            .pan_automation = convert_points(strip.pan_automation.points, rates),
            .volume_db = strip.volume_db,
            .pan = strip.pan,
            .mute_ramp = strip.mute ? 0.0f : 1.0f,
            .mute = strip.mute,
            .solo = strip.solo,
            .pan_law = strip.pan_law};
}

// Position of the output's bus in the list, which is how the graph refers to buses. Master and an
// unknown bus both give no index: build_track and build_bus then set output_is_bus to false, while
// build_sends drops the send.
std::optional<std::uint64_t> bus_index(std::span<const session::Shared<session::Bus>> buses,
                                       const session::Output& output) {
    if (output.is_master()) {
        return std::nullopt;
    }
    const auto found = std::ranges::find_if(
        buses, [&](const session::Shared<session::Bus>& bus) { return bus->id == *output.bus; });
    if (found == buses.end()) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(found - buses.begin());
}

std::uint64_t enabled_latency(const std::vector<engine::GraphInsert>& inserts) {
    std::uint64_t latency = 0;
    for (const auto& insert : inserts) {
        if (insert.enabled) {
            latency += insert.processor->latency();
        }
    }
    return latency;
}

std::expected<std::vector<engine::GraphClip>, AudioError> build_clips(const session::Track& track,
                                                                      session::MediaCache& cache,
                                                                      std::uint32_t sample_rate,
                                                                      const RatePair& rates,
                                                                      Preparation& preparation) {
    std::vector<engine::GraphClip> clips;
    for (const auto& shared_clip : *track.clips) {
        const session::Clip& clip = *shared_clip;
        // Muted and empty clips are skipped without an error, and so, below, are those whose media
        // is unlisted or not decoded. A failure in prepared_audio, by contrast, ends the whole
        // preparation.
        if (clip.muted || clip.length == 0) {
            continue;
        }
        const bool known = preparation.known_media.contains(clip.media);
        const SharedBuffer* decoded = known ? cache.find(clip.media) : nullptr;
        if (decoded == nullptr) {
            continue;
        }
        SharedBuffer audio =
            VANTRO_TRY(prepared_audio(cache, *decoded, clip, sample_rate, preparation));
        const double source_rate = std::max<std::uint32_t>((*decoded)->sample_rate(), 1);
        // Start, length and fades are session frames and go through rates, but the offset counts
        // frames of the source media and follows its stretch. An offset of 44100 in 44.1 kHz
        // media, at a graph rate of 48000 and a stretch of 2, becomes 96000 in the processed
        // audio.
        clips.push_back(
            {.fade_in_length = rates.convert(clip.fade_in.length),
             .fade_in_shape = clip.fade_in.shape,
             .fade_out_length = rates.convert(clip.fade_out.length),
             .fade_out_shape = clip.fade_out.shape,
             .audio = std::move(audio),
             .start = rates.convert(clip.start),
             .length = rates.convert(clip.length),
             .offset = saturated_u64(std::round(static_cast<double>(clip.offset) * sample_rate /
                                                source_rate * clip.stretch)),
             .gain = dsp::db_to_gain(clip.gain_db)});
    }
    sort_clips(clips);
    return clips;
}

std::expected<engine::GraphTrack, AudioError> build_track(
    const session::Session& session, const session::Track& track, session::MediaCache& cache,
    std::uint32_t sample_rate, std::uint64_t block, const RatePair& rates,
    Preparation& preparation) {
    engine::GraphTrack built;
    built.clips = VANTRO_TRY(build_clips(track, cache, sample_rate, rates, preparation));
    built.inserts = build_inserts(track.inserts, sample_rate, track.channels, rates);
    for (const auto& clip : built.clips) {
        built.max_clip_length = std::max(built.max_clip_length, clip.length);
    }
    built.strip = build_strip(track.strip, rates);
    const auto output = bus_index(*session.buses, track.output);
    built.output_is_bus = output.has_value();
    built.output_bus = output.value_or(0);
    built.sends = build_sends(*session.buses, track.sends, rates);
    if (track.ducking) {
        // The sign does not matter: -12 and 12 both give a gain of about 0.25. From 144 dB on the
        // gain is exactly 0.
        const float amount = std::abs(track.ducking->amount_db);
        built.ducked = true;
        built.duck_gain = amount >= 144.0f ? 0.0f : std::pow(10.0f, -amount / 20.0f);
    } else {
        built.ducked = false;
    }
    // Zero channels become one and more than two become two; the buffers here and the delay lines
    // later are sized by this value.
    built.channels = std::clamp<std::uint64_t>(track.channels, 1, 2);
    built.buffers = zeroed(built.channels, block);
    built.track_id = track.id;
    built.kind = track.kind;
    return built;
}

engine::GraphBus build_bus(const session::Session& session, const session::Bus& bus,
                           std::uint32_t sample_rate, std::uint64_t block, const RatePair& rates) {
    const auto output = bus_index(*session.buses, bus.output);
    return {.output_is_bus = output.has_value(),
            .output_bus = output.value_or(0),
            .strip = build_strip(bus.strip, rates),
            .sends = build_sends(*session.buses, bus.sends, rates),
            .inserts = build_inserts(bus.inserts, sample_rate, 2, rates),
            .buffers = zeroed(2, block)};
}

// Brings each track up to the largest track latency. With latencies of 0 and 512, the first gets
// delay lines of 512 frames and the second none. graph.latency must be final, and the latencies
// must be in track order, since they are matched by index.
void compensate_latency(engine::Graph& graph, const std::vector<std::uint64_t>& track_latencies) {
    for (std::size_t t = 0; t < graph.tracks.size(); ++t) {
        if (track_latencies[t] < graph.latency) {
            graph.tracks[t].delay_lines =
                zeroed(graph.tracks[t].channels, graph.latency - track_latencies[t]);
            graph.tracks[t].delay_index = 0;
        }
    }
}

}  // namespace

// Neither rate is zero after this, which convert relies on when it divides.
RatePair::RatePair(std::uint32_t graph_rate, std::uint32_t session_rate)
    : graph(std::max<std::uint32_t>(graph_rate, 1)),
      session(std::max<std::uint32_t>(session_rate, 1)) {}

std::uint64_t RatePair::convert(std::uint64_t frame) const {
    if (graph == session) {
        return frame;
    }
    // A 64-bit frame times a 32-bit rate fits in 96 bits, so the product cannot overflow and the
    // division loses only the fraction. Frame 100 from 44100 to 48000 gives 4800000 ÷ 44100, so
    // 108. A quotient beyond 64 bits saturates.
    const unsigned __int128 product = static_cast<unsigned __int128>(frame) * graph;
    const unsigned __int128 quotient = product / session;
    return quotient > std::numeric_limits<std::uint64_t>::max()
               ? std::numeric_limits<std::uint64_t>::max()
               : static_cast<std::uint64_t>(quotient);
}

std::vector<engine::GraphPoint> convert_points(std::span<const session::AutoPoint> points,
                                               const RatePair& rates) {
    std::vector<engine::GraphPoint> converted;
    converted.reserve(points.size());
    for (const auto& point : points) {
        if (std::isfinite(point.value)) {
            converted.push_back({rates.convert(point.at), point.value, point.curve});
        }
    }
    // Different session frames can land on one graph frame: going from 48000 to 24000, frames 10
    // and 11 both become 5. The stable sort keeps such points in their original order.
    std::ranges::stable_sort(converted, {}, &engine::GraphPoint::at);
    return converted;
}

std::vector<engine::GraphInsert> build_inserts(std::span<const session::Insert> rack,
                                               std::uint32_t sample_rate, std::uint64_t channels,
                                               const RatePair& rates) {
    std::vector<engine::GraphInsert> inserts;
    inserts.reserve(rack.size());
    for (const auto& insert : rack) {
        // The pitch shifter runs only when it is built for exactly the
        // channels it is given, and a track mixes at most two.
        const bool pitch_shift =
            std::holds_alternative<session::PitchShift>(insert.effect.settings);
        const std::uint64_t built_for =
            pitch_shift ? std::clamp<std::uint64_t>(channels, 1, 2) : channels;
        engine::GraphInsert built{
            .lanes = {},
            .processor = dsp::make_processor(insert.effect, sample_rate, built_for),
            .enabled = insert.enabled};
        for (const auto& [param, automation] : insert.automation) {
            built.lanes.push_back({param, convert_points(automation.points, rates)});
        }
        inserts.push_back(std::move(built));
    }
    return inserts;
}

std::vector<engine::GraphSend> build_sends(std::span<const session::Shared<session::Bus>> buses,
                                           std::span<const session::Send> sends,
                                           const RatePair& rates) {
    std::vector<engine::GraphSend> built;
    for (const auto& send : sends) {
        const auto bus = bus_index(buses, session::Output::to_bus(send.bus));
        if (!bus) {
            continue;
        }
        built.push_back({.level_automation = convert_points(send.automation.points, rates),
                         .bus = *bus,
                         .level_db = send.level_db,
                         .pre_fader = send.pre_fader});
    }
    return built;
}

void sort_clips(std::vector<engine::GraphClip>& clips) {
    std::ranges::stable_sort(clips, {}, &engine::GraphClip::start);
}

// The steps that can fail come before the cache clean-up at the end, so a failed preparation drops
// no processed copies, though those it has made by then remain in the given cache.
std::expected<std::unique_ptr<engine::Graph>, AudioError> prepare(const session::Session& session,
                                                                  session::MediaCache& cache,
                                                                  std::uint32_t sample_rate,
                                                                  std::uint64_t block) {
    VANTRO_TRY(session.validate(session::Limits::STANDARD));
    auto graph = std::make_unique<engine::Graph>();
    graph->bus_order = VANTRO_TRY(session::bus_order(*session.buses));
    const RatePair rates(sample_rate, session.sample_rate);
    Preparation preparation;
    // Has to be complete before the first track, because build_clips takes an id missing here as
    // unknown media and leaves the clip out.
    for (const auto& media : *session.media) {
        preparation.known_media.insert(media->id);
    }
    std::vector<std::uint64_t> track_latencies;
    for (const auto& track : *session.tracks) {
        engine::GraphTrack built =
            VANTRO_TRY(build_track(session, *track, cache, sample_rate, block, rates, preparation));
        track_latencies.push_back(enabled_latency(built.inserts));
        graph->latency = std::max(graph->latency, track_latencies.back());
        graph->tracks.push_back(std::move(built));
    }
    compensate_latency(*graph, track_latencies);
    for (const auto& bus : *session.buses) {
        graph->buses.push_back(build_bus(session, *bus, sample_rate, block, rates));
    }
    graph->meters =
        std::make_shared<engine::Meters>(graph->tracks.size() + graph->buses.size() + 1);
    graph->end_frame = rates.convert(session::Session::end_frame(session.tracks));
    graph->master = build_strip(session.master, rates);
    graph->master_inserts = build_inserts(session.master_inserts, sample_rate, 2, rates);
    graph->master_buffers = zeroed(2, block);
    graph->post_fader = zeroed(2, block);
    graph->volume_scratch.assign(block, 0.0f);
    graph->pan_scratch.assign(block, 0.0f);
    graph->duck_envelope.assign(block, 0.0f);
    graph->block = block;
    graph->sample_rate = sample_rate;
    graph->recompute_solo();
    graph->rest_mute_ramps();
    // Copies for clips this session no longer plays would otherwise stay in
    // memory for as long as the document is open.
    cache.keep_only_derived(preparation.used);
    return graph;
}

AudioSession session_from_audio(SharedBuffer buffer) {
    const std::uint32_t rate = buffer->sample_rate();
    const std::uint64_t channels = buffer->channel_count();
    const std::uint64_t frames = buffer->frames();
    session::Session session(std::max<std::uint32_t>(rate, 1));
    // The ids used here are 1 for the media, 2 for the track and 3 for the clip, so new ones start
    // above them.
    session.next_id = 10;

    session::Clip clip;
    clip.id = 3;
    clip.media = 1;
    clip.length = frames;
    clip.fade_in.length = 0;
    clip.fade_out.length = 0;

    session::Track track;
    track.id = 2;
    track.name = "file";
    track.kind = session::TrackKind::Other;
    track.channels = channels == 0 ? 1 : std::min<std::uint64_t>(channels, 2);
    track.clips = session::clips::into_shared({std::move(clip)});
    session.tracks = session::into_shared(std::vector<session::Track>{std::move(track)});

    session::MediaRef media;
    media.id = 1;
    media.sample_rate = rate;
    media.channels = channels;
    media.frames = frames;
    session.media = session::into_shared(std::vector<session::MediaRef>{std::move(media)});

    auto cache = std::make_shared<session::GuardedMediaCache>();
    // The same id 1 as in the clip and the media list; with a different one build_clips would find
    // no audio and skip the clip.
    cache->cache.insert(1, std::move(buffer));
    return {std::move(session), std::move(cache)};
}

std::expected<std::unique_ptr<engine::Graph>, AudioError> with_prepared(
    const session::Session& session, session::GuardedMediaCache& cache, std::uint32_t sample_rate) {
    return cache.with_copy([&](session::MediaCache& media) {
        return prepare(session, media, sample_rate, PLAYBACK_BLOCK);
    });
}

}  // namespace engine::render
