/*
 * Reduces audio to the extremes of each pixel column and paints those as bars. columns() resolves
 * each column through column_at(), which asks from_cache() when the step is long enough and
 * otherwise scans the samples. build_cache() fills the finest level and with_coarser_levels()
 * derives the others from it. Both renderers take their geometry from bars_of() and their pixel
 * loop from lay_bars(), so they show the same picture and differ in what they store per pixel.
 */
#include "app/editor/view/peaks/peaks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "base/par.hpp"

namespace sound_app::editor::view::peaks {

namespace {

// quantised() multiplies by this and from_cache() divides by it, so the two must stay the same
// number: 1.0 is stored as 32767 and reads back as 1.0.
constexpr float FULL_SCALE = 32767.0f;
// Must equal the ratio between neighbouring CACHE_BLOCK_SIZES (4096 / 256 and 65536 / 4096), or
// combined() would make blocks of another length than their level states.
constexpr std::uint64_t BLOCKS_PER_LEVEL = 16;

// The least and greatest sample of `samples`, eight at a time, then one by
// one; a sample that is not a number changes neither.
struct Extremes {
    // Starts with min above max, so that an ordinary sample replaces both; a pair still in that
    // order means that no number was seen.
    float min = std::numeric_limits<float>::max();
    float max = -std::numeric_limits<float>::max();

    void take(std::span<const float> samples) {
        constexpr std::size_t lanes = 8;
        float low[lanes];
        float high[lanes];
        // The lanes start from the current extremes, so take() can be called for one run after
        // another and keeps what the earlier ones found.
        std::fill(std::begin(low), std::end(low), min);
        std::fill(std::begin(high), std::end(high), max);
        // Rounded down to whole groups of eight: 21 samples give 16 here and leave 5 to the last
        // loop.
        const std::size_t whole = samples.size() / lanes * lanes;
        const float* data = samples.data();
        for (std::size_t i = 0; i < whole; i += lanes) {
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                const float v = data[i + lane];
                // A comparison with NaN is false, so the old value must stand on the false side;
                // with the operands turned round, a NaN would be taken in.
                low[lane] = v < low[lane] ? v : low[lane];
                high[lane] = v > high[lane] ? v : high[lane];
            }
        }
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            min = low[lane] < min ? low[lane] : min;
            max = high[lane] > max ? high[lane] : max;
        }
        for (std::size_t i = whole; i < samples.size(); ++i) {
            min = data[i] < min ? data[i] : min;
            max = data[i] > max ? data[i] : max;
        }
    }
};

// The extremes of frames `first` up to but not including `end`, gathered over the buffer's
// separate runs into one result. It stays with min above max when no number is found.
Extremes scan(const audio::AudioBuffer& audio, std::size_t channel, std::uint64_t first,
              std::uint64_t end) {
    Extremes found;
    audio.for_each_run(
        first, end, [&](const audio::AudioBuffer::Run& run) { found.take(run.channel(channel)); });
    return found;
}

std::int16_t quantised(float sample) {
    // The clamp comes before the cast because converting a float that does not fit the integer
    // type is undefined; a sample of 1.5 is held to 32767.
    return static_cast<std::int16_t>(
        std::clamp(std::round(sample * FULL_SCALE), -32768.0f, 32767.0f));
}

std::vector<Block> finest_blocks(const audio::AudioBuffer& audio, std::size_t channel,
                                 std::uint64_t block_size) {
    // Rounded up so that a short tail gets a block: 1000 frames in blocks of 256 give 1255 / 256 =
    // 4, the last covering 232 frames.
    const std::uint64_t count = (audio.frames() + block_size - 1) / block_size;
    std::vector<Block> blocks(count);
    for (std::uint64_t b = 0; b < count; ++b) {
        const Extremes found =
            scan(audio, channel, b * block_size, std::min(audio.frames(), (b + 1) * block_size));
        // False when the block held no number. It then keeps its zeros, where quantising the
        // starting extremes would have stored an inverted full-scale pair.
        if (found.min <= found.max) {
            blocks[b] = block_of(found.min, found.max);
        }
    }
    return blocks;
}

std::vector<Block> combined(const std::vector<Block>& finer) {
    // Rounded up as well: 782 finer blocks give 797 / 16 = 49, the last made from the remaining
    // 14. So each group has at least one finer block, which replaces the inverted start below.
    std::vector<Block> blocks((finer.size() + BLOCKS_PER_LEVEL - 1) / BLOCKS_PER_LEVEL);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto first = finer.begin() + static_cast<std::ptrdiff_t>(b * BLOCKS_PER_LEVEL);
        const auto last = finer.begin() + static_cast<std::ptrdiff_t>(
                                              std::min(finer.size(), (b + 1) * BLOCKS_PER_LEVEL));
        Block block{32767, -32768};
        for (auto it = first; it != last; ++it) {
            block.min = std::min(block.min, it->min);
            block.max = std::max(block.max, it->max);
        }
        blocks[b] = block;
    }
    return blocks;
}

// The level a column of `span` frames reads: the coarsest whose blocks are
// no longer than the span, else the finest.
const Level& level_for(const Cache& cache, std::uint64_t span) {
    // Relies on the levels being in order of increasing block size and on the cache not being
    // empty. A span of 5000 passes over 65536 and takes 4096.
    for (auto level = cache.rbegin(); level != cache.rend(); ++level) {
        if (level->block_size <= span) {
            return *level;
        }
    }
    return cache.front();
}

// Reads whole blocks, so the result can include samples just outside the column: frames 300 to 900
// at block size 256 read blocks 1 to 3, which are frames 256 to 1024. Returns nothing when the
// cache has no level, no such channel or no block there, and column_at() then scans the samples.
std::optional<Column> from_cache(const Cache& cache, std::size_t channel, std::uint64_t first,
                                 std::uint64_t end) {
    if (cache.empty()) {
        return std::nullopt;
    }
    const Level& level = level_for(cache, std::max<std::uint64_t>(end - first, 1));
    if (channel >= level.channels.size() || level.block_size == 0) {
        return std::nullopt;
    }
    const std::vector<Block>& blocks = level.channels[channel];
    const std::uint64_t m = level.block_size;
    // Both ends are held to the blocks the level has; a column that starts past the last one ends
    // up with `from` equal to `to`.
    const std::uint64_t from = std::min<std::uint64_t>(first / m, blocks.size());
    const std::uint64_t to =
        std::min<std::uint64_t>(end / m + (end % m != 0 ? 1 : 0), blocks.size());
    if (from >= to) {
        return std::nullopt;
    }
    std::int16_t low = 32767;
    std::int16_t high = -32768;
    for (std::uint64_t b = from; b < to; ++b) {
        low = std::min(low, blocks[b].min);
        high = std::max(high, blocks[b].max);
    }
    return Column{true, low / FULL_SCALE, high / FULL_SCALE};
}

// The same as the finest block size. For shorter columns a block would be wider than the column
// and show its neighbours' peaks in it.
constexpr double CACHE_FROM_STEP = 256.0;

Column column_at(const audio::AudioBuffer& audio, const Cache* cache, std::size_t channel,
                 double first_frame, double step) {
    const auto frames = static_cast<double>(audio.frames());
    const double end_frame = first_frame + step;
    // Written so that a NaN gives an absent column too.
    if (!(first_frame < frames) || !(end_frame > 0)) {
        return {};
    }
    // Negative starts are raised to 0 before the cast, since converting a negative double to an
    // unsigned type is undefined. A start of -2.5 with step 3.7 ends at 1.2 and so covers frames 0
    // and 1.
    const auto first = static_cast<std::uint64_t>(std::max(first_frame, 0.0));
    // An end at or past the audio's takes the frame count itself, so a huge position is never
    // converted to an integer.
    const std::uint64_t end =
        end_frame >= frames ? audio.frames() : static_cast<std::uint64_t>(std::ceil(end_frame));
    // A step of 0 at a whole frame gets here: start 5 gives first 5 and end 5. The column then
    // shows the one sample under its start.
    if (end <= first) {
        float sample = 0.0f;
        audio.read(channel, first, std::span<float>(&sample, 1));
        return {true, sample, sample};
    }
    // Tests the step, not the frames left after cutting at the audio's edges, so a shortened last
    // column still reads the cache like its neighbours.
    if (step >= CACHE_FROM_STEP && cache != nullptr) {
        if (const std::optional<Column> column = from_cache(*cache, channel, first, end)) {
            return *column;
        }
    }
    const Extremes found = scan(audio, channel, first, end);
    return {true, found.min, found.max};
}

// `colour` premultiplied, as blue, green, red, alpha bytes.
std::array<std::uint8_t, 4> premultiplied(std::uint32_t colour) {
    const std::uint32_t r = colour & 0xff;
    const std::uint32_t g = colour >> 8 & 0xff;
    const std::uint32_t b = colour >> 16 & 0xff;
    const std::uint32_t a = colour >> 24 & 0xff;
    // The division rounds down: 165 at alpha 128 gives 21120 / 255 = 82. The order turns from red
    // first in the packed colour to blue first in memory.
    return {static_cast<std::uint8_t>(b * a / 255), static_cast<std::uint8_t>(g * a / 255),
            static_cast<std::uint8_t>(r * a / 255), static_cast<std::uint8_t>(a)};
}

// Premultiplied `top` laid over premultiplied `under`, rounded as the
// painter's blend rounds it (which is a little off x / 255 in a few
// cases), so that a tile over its ground shows what the tile alone laid
// over that ground would.
std::array<std::uint8_t, 4> over(const std::array<std::uint8_t, 4>& top,
                                 const std::array<std::uint8_t, 4>& under) {
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        // For 152 under a top alpha of 26, the product is 152 × 229 = 34808; adding 135 and 128
        // gives 35071, and the shift leaves 136. As premultiplied colour never exceeds its alpha,
        // the sum below stays within 255.
        const std::uint32_t product = std::uint32_t{under[i]} * (255u - top[3]);
        out[i] = static_cast<std::uint8_t>(top[i] + ((product + (product >> 8) + 0x80u) >> 8));
    }
    return out;
}

// The four bytes of a pixel as they lie in memory.
std::uint32_t word_of(const std::array<std::uint8_t, 4>& bytes) {
    std::uint32_t word = 0;
    // Copying keeps the byte order in memory on any machine; on a little-endian one the word reads
    // as 0xAARRGGBB.
    std::memcpy(&word, bytes.data(), 4);
    return word;
}

// The level scaled by the gain and held to -1..1; not a number counts as
// silence.
double held(float level, float gain) {
    const float scaled = level * gain;
    // NaN is caught first because std::clamp would hand it through, and bars_of() converts the
    // resulting rows to integers.
    return std::isnan(scaled) ? 0.0 : std::clamp(static_cast<double>(scaled), -1.0, 1.0);
}

}  // namespace

Block block_of(float min, float max) {
    // Expects numbers; finest_blocks() calls it only once it has found one.
    return {quantised(min), quantised(max)};
}

Cache build_cache(const audio::AudioBuffer& audio) {
    Level finest{CACHE_BLOCK_SIZES[0], std::vector<std::vector<Block>>(audio.channel_count())};
    // The channel list has its full size beforehand and each task assigns only its own element, so
    // the tasks need no lock.
    base::par::for_each(0, audio.channel_count(), [&](std::size_t channel) {
        finest.channels[channel] = finest_blocks(audio, channel, CACHE_BLOCK_SIZES[0]);
    });
    return with_coarser_levels(std::move(finest));
}

Cache with_coarser_levels(Level finest) {
    Cache cache;
    cache.push_back(std::move(finest));
    for (std::size_t level = 1; level < std::size(CACHE_BLOCK_SIZES); ++level) {
        Level coarser{CACHE_BLOCK_SIZES[level], {}};
        // Reads the level pushed last, so each level comes from the one just below. The new level
        // is pushed after this loop, as push_back may move the levels being read.
        for (const std::vector<Block>& blocks : cache.back().channels) {
            coarser.channels.push_back(combined(blocks));
        }
        cache.push_back(std::move(coarser));
    }
    return cache;
}

std::vector<Column> columns(const audio::AudioBuffer& audio, const Cache* cache,
                            std::size_t channel, double start, double step, std::uint64_t count) {
    std::vector<Column> found(count);
    // Besides giving absent columns for a buffer without channels, this keeps the subtraction
    // below from wrapping round.
    if (audio.channel_count() == 0) {
        return found;
    }
    channel = std::min(channel, audio.channel_count() - 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each start is computed from the index rather than by adding up steps, so rounding errors
        // do not build up along the row.
        found[i] = column_at(audio, cache, channel, start + static_cast<double>(i) * step, step);
    }
    return found;
}

namespace {

// Where each column's bar lies: its first and last row, and the rows
// between the highest bar's top and the lowest bar's bottom.
struct Bars {
    std::uint32_t width = 1;
    std::uint32_t height = 2;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> last;
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    std::uint32_t centre_row = 0;
};

// Turns levels into rows, row 0 at the top. With 20 rows, half is 10 and scale 9, so a column from
// -0.5 to 0.75 runs from floor(3.25) = 3 to ceil(14.5) = 15.
Bars bars_of(std::span<const Column> columns, std::uint32_t rows, float gain) {
    Bars bars;
    bars.width = static_cast<std::uint32_t>(std::max<std::size_t>(columns.size(), 1));
    bars.height = std::max<std::uint32_t>(rows, 2);
    const double half = rows * 0.5;
    const double scale = std::max(half - 1.0, 1.0);
    // An absent column keeps first = height and last = 0, a range no row falls in. If all are
    // absent, `lowest` likewise stays at the height and every row but the centre counts as plain
    // ground.
    bars.first.assign(bars.width, bars.height);
    bars.last.assign(bars.width, 0);
    bars.lowest = bars.height;
    const auto width = std::min<std::size_t>(columns.size(), bars.width);
    for (std::size_t x = 0; x < width; ++x) {
        const Column& column = columns[x];
        if (!column.present) {
            continue;
        }
        const double bottom = std::max(std::ceil(half - held(column.min, gain) * scale), 0.0);
        const double top = std::max(std::floor(half - held(column.max, gain) * scale), 0.0);
        bars.first[x] = static_cast<std::uint32_t>(top);
        // The larger of the two serves a column whose min is above its max. The limit keeps the
        // row inside the tile: in two rows a level of -1 gives ceil(1 + 1) = 2, held to 1.
        bars.last[x] = std::min(static_cast<std::uint32_t>(std::max(bottom, top)), bars.height - 1);
        bars.lowest = std::min(bars.lowest, bars.first[x]);
        bars.highest = std::max(bars.highest, bars.last[x]);
    }
    bars.centre_row = static_cast<std::uint32_t>(half);
    return bars;
}

// Whether the rows that hold neither a bar nor the centre line already
// show the ground, as a tile's zeroed storage does when the ground is zero.
enum class GroundLaid : std::uint8_t { Already, NotYet };

// Writes the tile's pixels through `put(index, pixel)`, the index counting
// along its rows from the top; the rows of ground alone only when they do
// not show it yet.
template <class Pixel, class Put>
void lay_bars(const Bars& bars, Pixel ground, Pixel bar, Pixel centre, GroundLaid laid, Put put) {
    for (std::uint32_t y = 0; y < bars.height; ++y) {
        const bool centre_here = y == bars.centre_row;
        const std::size_t row = static_cast<std::size_t>(y) * bars.width;
        // No bar reaches these rows, so they need no test per pixel; the centre row is left out
        // because it must be painted even where no bar is near.
        if (!centre_here && (y < bars.lowest || y > bars.highest)) {
            if (laid == GroundLaid::NotYet) {
                for (std::uint32_t x = 0; x < bars.width; ++x) {
                    put(row + x, ground);
                }
            }
            continue;
        }
        const Pixel behind = centre_here ? centre : ground;
        for (std::uint32_t x = 0; x < bars.width; ++x) {
            // The bar is tested first, so it covers the centre line where they meet.
            put(row + x, bars.first[x] <= y && y <= bars.last[x] ? bar : behind);
        }
    }
}

}  // namespace

Tile render_tile(std::span<const Column> columns, std::uint32_t rows, std::uint32_t bar_colour,
                 std::uint32_t centre_colour, float gain, std::uint32_t ground_colour) {
    const Bars bars = bars_of(columns, rows, gain);
    const std::array<std::uint8_t, 4> ground_bytes = premultiplied(ground_colour);
    const std::uint32_t ground = word_of(ground_bytes);
    Tile tile{
        .bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(bars.width) * bars.height * 4),
        .width = bars.width,
        .height = bars.height};
    std::uint8_t* const bytes = tile.bytes.data();
    // The colours are blended with the ground once here, so the pixel loop only copies finished
    // words.
    lay_bars(bars, ground, word_of(over(premultiplied(bar_colour), ground_bytes)),
             word_of(over(premultiplied(centre_colour), ground_bytes)),
             ground == 0 ? GroundLaid::Already : GroundLaid::NotYet,
             [bytes](std::size_t pixel, std::uint32_t word) {
                 std::memcpy(bytes + pixel * 4, &word, 4);
             });
    return tile;
}

IndexedTile render_indexed_tile(std::span<const Column> columns, std::uint32_t rows,
                                std::uint32_t bar_colour, std::uint32_t centre_colour, float gain,
                                std::uint32_t ground_colour) {
    const Bars bars = bars_of(columns, rows, gain);
    const std::array<std::uint8_t, 4> ground = premultiplied(ground_colour);
    // The palette order must match the indices 0, 1 and 2 given to lay_bars() below.
    IndexedTile tile{
        .palette = {word_of(ground), word_of(over(premultiplied(bar_colour), ground)),
                    word_of(over(premultiplied(centre_colour), ground))},
        .indices = std::vector<std::uint8_t>(static_cast<std::size_t>(bars.width) * bars.height, 0),
        .width = bars.width,
        .height = bars.height};
    std::uint8_t* const indices = tile.indices.data();
    lay_bars<std::uint8_t>(
        bars, 0, 1, 2, GroundLaid::Already,
        [indices](std::size_t pixel, std::uint8_t index) { indices[pixel] = index; });
    return tile;
}

}  // namespace sound_app::editor::view::peaks
