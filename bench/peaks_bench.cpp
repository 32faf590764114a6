// peaks_bench MINUTES: peak columns over MINUTES of stereo 48 kHz audio held
// as one-minute pieces of eight shared stores (an edited file's layout),
// against memcpy of the same bytes on one thread; then the same columns
// spread over the pool, and tiles rasterised from them. Each measure runs
// three times, alternating; the best run counts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "app/editor/view/peaks/peaks.hpp"
#include "base/par.hpp"

namespace {

namespace peaks = sound_app::editor::view::peaks;
using Clock = std::chrono::steady_clock;

// The test audio is built once, outside the timing, and the same buffer goes to three timed
// functions: columns on one thread, a plain copy, and columns on the pool. Each adds something
// taken from its results to a shared check value, which is printed at the end so that the work
// cannot be optimised away. Tiles are timed afterwards, from columns computed before their clock
// starts. Throughput is the size of the whole audio divided by the best time.
constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t PIECE_FRAMES = 60ull * RATE;
constexpr int DISTINCT_STORES = 8;
// A column of a window about 1000 px wide showing 45 s.
constexpr double FRAMES_PER_COLUMN = 2048;

// The seed sets both the noise and the pitch, so the stores differ from each other yet stay the
// same from run to run. The channels share the sine but draw successive noise; samples stay within
// about 0.7 of zero.
audio::AudioBuffer one_minute(int seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    audio::AudioBuffer::Channels channels(2, std::vector<float>(PIECE_FRAMES));
    for (auto& channel : channels) {
        for (std::size_t i = 0; i < channel.size(); ++i) {
            channel[i] =
                0.5f * std::sin(static_cast<float>(i) * 0.013f * (1 + seed)) + noise(random);
        }
    }
    return *audio::AudioBuffer::create(RATE, std::move(channels));
}

// Ten minutes use stores 0 to 7 and then 0 and 1 again; one minute is store 0 alone.
audio::AudioBuffer pieced(int minutes) {
    std::vector<audio::AudioBuffer> stores;
    for (int s = 0; s < DISTINCT_STORES; ++s) {
        stores.push_back(one_minute(s));
    }
    audio::AudioBuffer audio = stores[0];
    for (int m = 1; m < minutes; ++m) {
        // Start and end are both the current length, so the splice replaces nothing and appends.
        if (!audio.splice(audio.frames(), audio.frames(), stores[m % DISTINCT_STORES])) {
            std::abort();
        }
    }
    return audio;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Rounds up so that a partly filled last column counts: one minute is 2,880,000 / 2048 = 1406.25,
// giving 1407 columns.
std::uint64_t column_count(const audio::AudioBuffer& audio) {
    return static_cast<std::uint64_t>(
        std::ceil(static_cast<double>(audio.frames()) / FRAMES_PER_COLUMN));
}

// A checksum of what the columns found, so that none of the work is left out.
double sum_of(const std::vector<peaks::Column>& columns) {
    double sum = 0;
    for (const peaks::Column& c : columns) {
        sum += c.max - c.min;
    }
    return sum;
}

// The time includes building each channel's column vector and summing it, as the pool version's
// does.
double columns_on_one_thread(const audio::AudioBuffer& audio, double& check) {
    const auto start = Clock::now();
    for (std::size_t ch = 0; ch < audio.channel_count(); ++ch) {
        check +=
            sum_of(peaks::columns(audio, nullptr, ch, 0, FRAMES_PER_COLUMN, column_count(audio)));
    }
    return seconds_since(start);
}

// Every run is copied to the start of target, so target must hold the longest run, not the whole
// audio. The runs are walked once per channel, to copy the same bytes that the columns read.
double memcpy_on_one_thread(const audio::AudioBuffer& audio, std::vector<float>& target,
                            double& check) {
    const auto start = Clock::now();
    for (std::size_t ch = 0; ch < audio.channel_count(); ++ch) {
        audio.for_each_run(0, audio.frames(), [&](const audio::AudioBuffer::Run& run) {
            const std::span<const float> samples = run.channel(ch);
            std::memcpy(target.data(), samples.data(), samples.size_bytes());
            // Reading one copied sample keeps the memcpy from being dropped.
            check += target[samples.size() / 2];
        });
    }
    return seconds_since(start);
}

double columns_on_the_pool(const audio::AudioBuffer& audio, double& check) {
    const std::uint64_t count = column_count(audio);
    constexpr std::uint64_t per_task = 1024;
    // Rounds up to cover the tail. One minute has 1407 columns, so 2 tasks per channel and 4 sums
    // in all.
    const std::size_t tasks = static_cast<std::size_t>((count + per_task - 1) / per_task);
    std::vector<double> sums(tasks * audio.channel_count());
    const auto start = Clock::now();
    // Task numbers interleave the channels. With those 4 tasks, task 3 is channel 1 from column
    // 1024, and takes the remaining 383 columns. Each task writes only its own slot of sums, so no
    // lock is needed.
    base::par::for_each(0, sums.size(), [&](std::size_t task) {
        const std::size_t ch = task % audio.channel_count();
        const std::uint64_t first = task / audio.channel_count() * per_task;
        const std::uint64_t n = std::min(per_task, count - first);
        sums[task] = sum_of(peaks::columns(audio, nullptr, ch,
                                           static_cast<double>(first) * FRAMES_PER_COLUMN,
                                           FRAMES_PER_COLUMN, n));
    });
    // The clock stops before the slots are added up; check is touched only by the calling thread.
    const double took = seconds_since(start);
    for (const double s : sums) {
        check += s;
    }
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: peaks_bench MINUTES\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, which max raises to one minute.
    const audio::AudioBuffer audio = pieced(std::max(1, std::atoi(argv[1])));
    const double bytes =
        static_cast<double>(audio.frames()) * audio.channel_count() * sizeof(float);
    // One channel of one piece, the longest run the copy is expected to meet.
    std::vector<float> target(PIECE_FRAMES);
    double ours = 1e30;
    double reference = 1e30;
    double pool = 1e30;
    double check = 0;
    // Taking turns spreads a passing slowdown of the machine over all three measures instead of
    // charging it to one.
    for (int run = 0; run < 3; ++run) {
        ours = std::min(ours, columns_on_one_thread(audio, check));
        reference = std::min(reference, memcpy_on_one_thread(audio, target, check));
        pool = std::min(pool, columns_on_the_pool(audio, check));
    }

    // Tiles of 256 columns, 100 rows, from the first minute's columns.
    const std::vector<peaks::Column> tile_columns =
        peaks::columns(audio, nullptr, 0, 0, 256, PIECE_FRAMES / 256);
    constexpr std::size_t tile_width = 256;
    constexpr std::uint32_t rows = 100;
    // Whole tiles only: 2,880,000 / 256 gives 11,250 columns, which make 43 tiles and leave 242
    // columns unused.
    const std::size_t tiles = tile_columns.size() / tile_width;
    double tile_time = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        for (std::size_t t = 0; t < tiles; ++t) {
            const peaks::Tile tile =
                peaks::render_tile(std::span(tile_columns).subspan(t * tile_width, tile_width),
                                   rows, 0xff5aa522, 0x80808080, 1.0f);
            check += tile.bytes[tile.bytes.size() / 2];
        }
        tile_time = std::min(tile_time, seconds_since(start));
    }
    // Counts only the tiles drawn in one run, to match tile_time, which is the best single run.
    const double pixels = static_cast<double>(tiles * tile_width * rows);

    std::printf("%.0f s of stereo audio in %zu pieces, %.2f GB; %u threads (check %.3f)\n",
                static_cast<double>(audio.frames()) / RATE, audio.piece_count(), bytes / 1e9,
                static_cast<unsigned>(base::par::thread_count()), check);
    std::printf("columns: one thread %.3f s, memcpy %.3f s, pool %.3f s\n", ours, reference, pool);
    std::printf("render_tile: %.1f Mpixels/s (%zu tiles of %zu x %u)\n", pixels / tile_time / 1e6,
                tiles, tile_width, rows);
    // Both speeds are over the same bytes, so the ratio of times is also the ratio of speeds: 0.50
    // means the columns take twice as long as memcpy.
    std::printf("peaks: ours %.2f GB/s, memcpy %.2f GB/s, ratio %.2f; pool %.3f s\n",
                bytes / ours / 1e9, bytes / reference / 1e9, reference / ours, pool);
    return 0;
}
