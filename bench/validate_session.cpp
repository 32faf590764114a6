// Times the session check on a generated session of CLIPS clips with five
// automation points per clip; prints the median time of RUNS checks in
// milliseconds and the fastest.
//
// Each check starts with the session out of the processor caches, as it is
// when an edit is kept after other work: a small session would otherwise be
// timed from the cache and a large one from memory, and their ratio would
// measure the cache size rather than the check.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/document/session.hpp"
#include "sound/document/validate.hpp"

namespace {

constexpr std::size_t CLIPS_PER_TRACK = 2000;
constexpr std::size_t CLIPS_PER_MEDIA = 10;
constexpr std::size_t POINTS_PER_CLIP = 5;

// Tracks of 2000 clips each, a compressor and a send to one of four buses on
// every track, one media file per ten clips, and five points per clip on the
// tracks' volume lanes.
session::Session generated(std::size_t clip_count) {
    session::Session session(48000);
    std::vector<session::Bus> buses(4);
    for (std::size_t i = 0; i < buses.size(); ++i) {
        buses[i].id = session.draw_id();
        buses[i].name = "Bus " + std::to_string(i + 1);
    }
    session.buses = session::into_shared(buses);
    for (std::size_t i = 0; i < clip_count / CLIPS_PER_MEDIA; ++i) {
        session::MediaRef media;
        media.id = session.draw_id();
        media.path = "/media/take-" + std::to_string(i) + ".wav";
        media.fingerprint.size = i + 1;
        session.media_mut().emplace_back(std::move(media));
    }
    const std::uint64_t first_media = (*session.media)[0]->id;
    for (std::size_t track = 0; track * CLIPS_PER_TRACK < clip_count; ++track) {
        session.add_track("Track " + std::to_string(track + 1), session::TrackKind::Dialogue);
        std::vector<session::NewClip> clips;
        for (std::size_t i = 0; i < CLIPS_PER_TRACK; ++i) {
            const std::size_t n = track * CLIPS_PER_TRACK + i;
            clips.push_back(
                {first_media + n / CLIPS_PER_MEDIA, "Clip " + std::to_string(n), i * 48000, 36000});
        }
        session.add_clips(track, clips);
        session.add_default_compressor((*session.tracks)[track]->id);
        auto& edited = session::Track::make_mut(session.tracks_mut()[track]);
        edited.sends.push_back({(*session.buses)[track % 4]->id, -6.0f, false, {}});
        for (std::size_t p = 0; p < CLIPS_PER_TRACK * POINTS_PER_CLIP; ++p) {
            edited.strip.volume_automation.points.push_back(
                {p * 9600, -static_cast<float>(p % 24), session::Curve::Linear});
        }
    }
    return session;
}

// Evicts the session from the caches by reading a buffer larger than any of
// them; reading only, so the lines it leaves behind are clean and the check
// does not pay for writing them back.
void evict_caches(const std::vector<unsigned char>& buffer) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 64) {
        sum += buffer[i];
    }
    volatile unsigned sink = sum;
    (void)sink;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: validate_session CLIPS RUNS\n");
        return 2;
    }
    const auto clip_count = std::strtoull(argv[1], nullptr, 10);
    const auto runs = std::max(1ull, std::strtoull(argv[2], nullptr, 10));
    const session::Session session = generated(clip_count);
    const std::vector<unsigned char> eviction(std::size_t{256} << 20, 1);
    std::vector<double> times;
    for (unsigned long long i = 0; i < runs; ++i) {
        evict_caches(eviction);
        const auto start = std::chrono::steady_clock::now();
        const auto checked = session.validate(session::Limits::STANDARD);
        const auto end = std::chrono::steady_clock::now();
        if (!checked) {
            std::fprintf(stderr, "validate_session: %s\n", checked.error().fmt().c_str());
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::ranges::sort(times);
    std::printf("%.4f %.4f\n", times[times.size() / 2], times.front());
    return 0;
}
