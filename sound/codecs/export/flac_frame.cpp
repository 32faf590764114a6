#include "sound/codecs/export/flac_frame.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace codec {
namespace {

constexpr unsigned MAX_FIXED_ORDER = 4;
constexpr unsigned MAX_PARTITION_ORDER = 8;

// Assignment codes of the frame header for two channels.
enum class Stereo : std::uint8_t { Independent = 1, LeftSide = 8, RightSide = 9, MidSide = 10 };

constexpr std::array<std::uint8_t, 256> crc8_table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) : (crc << 1);
        }
        table[byte] = static_cast<std::uint8_t>(crc);
    }
    return table;
}

// Slicing by eight: table[s][b] is the CRC of byte b followed by s zero bytes.
constexpr std::array<std::array<std::uint16_t, 256>, 8> crc16_tables() {
    std::array<std::array<std::uint16_t, 256>, 8> tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x8005) : (crc << 1);
        }
        tables[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t slice = 1; slice < 8; ++slice) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint16_t previous = tables[slice - 1][byte];
            tables[slice][byte] =
                static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    }
    return tables;
}

constexpr auto CRC8 = crc8_table();
constexpr auto CRC16 = crc16_tables();

std::uint8_t crc8(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc = CRC8[crc ^ byte];
    }
    return crc;
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint8_t* b = bytes.data() + i;
        crc = CRC16[7][(crc >> 8) ^ b[0]] ^ CRC16[6][(crc & 0xFF) ^ b[1]] ^ CRC16[5][b[2]] ^
              CRC16[4][b[3]] ^ CRC16[3][b[4]] ^ CRC16[2][b[5]] ^ CRC16[1][b[6]] ^ CRC16[0][b[7]];
    }
    for (; i < bytes.size(); ++i) {
        crc = ((crc << 8) ^ CRC16[0][(crc >> 8) ^ bytes[i]]) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc);
}

std::uint32_t low_mask(unsigned count) {
    return static_cast<std::uint32_t>((std::uint64_t{1} << count) - 1);
}

// Most significant bit first into memory the caller has sized for the
// frame. Whole 32-bit words leave the accumulator as soon as they are full.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}

    // `value` below 2^count, count at most 32.
    void put(std::uint32_t value, unsigned count) {
        accumulator_ = (accumulator_ << count) | value;
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            const std::uint32_t word =
                std::byteswap(static_cast<std::uint32_t>(accumulator_ >> pending_));
            std::memcpy(out_, &word, 4);
            out_ += 4;
        }
    }

    // Two's complement in `count` bits.
    void put_signed(std::int32_t value, unsigned count) {
        put(static_cast<std::uint32_t>(value) & low_mask(count), count);
    }

    // u >> k zero bits, a one bit, then the low k bits of u.
    void put_rice(std::uint32_t u, unsigned k) {
        std::uint32_t quotient = u >> k;
        if (quotient + k < 32) {
            put((1u << k) | (u & low_mask(k)), quotient + 1 + k);
            return;
        }
        for (; quotient >= 32; quotient -= 32) {
            put(0, 32);
        }
        put(1, quotient + 1);
        put(u & low_mask(k), k);
    }

    // Pads with zero bits to a byte boundary and hands out the bytes.
    std::uint8_t* align() {
        put(0, (8 - pending_ % 8) % 8);
        while (pending_ >= 8) {
            pending_ -= 8;
            *out_++ = static_cast<std::uint8_t>(accumulator_ >> pending_);
        }
        return out_;
    }

private:
    std::uint8_t* out_;
    std::uint64_t accumulator_ = 0;
    unsigned pending_ = 0;
};

std::uint32_t fold(std::int32_t e) {
    return (static_cast<std::uint32_t>(e) << 1) ^ static_cast<std::uint32_t>(e >> 31);
}

// The fixed predictor's residual of `order` at i (i >= order).
std::int32_t residual(const std::int32_t* x, std::size_t i, unsigned order) {
    switch (order) {
        case 0:
            return x[i];
        case 1:
            return x[i] - x[i - 1];
        case 2:
            return x[i] - 2 * x[i - 1] + x[i - 2];
        case 3:
            return x[i] - 3 * x[i - 1] + 3 * x[i - 2] - x[i - 3];
        default:
            return x[i] - 4 * x[i - 1] + 6 * x[i - 2] - 4 * x[i - 3] + x[i - 4];
    }
}

std::uint64_t difference_cost(std::span<const std::int32_t> x) {
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const std::int32_t d = x[i] - x[i - 1];
        sum += static_cast<std::uint32_t>(d < 0 ? -d : d);
    }
    return sum;
}

// The order from 0 to min(n - 1, 4) whose folded residuals sum lowest, the
// lower order on a tie.
unsigned choose_fixed_order(std::span<const std::int32_t> x) {
    const std::size_t n = x.size();
    const unsigned max_order = static_cast<unsigned>(std::min<std::size_t>(n - 1, MAX_FIXED_ORDER));
    std::array<std::uint64_t, MAX_FIXED_ORDER + 1> score{};
    const std::int32_t* p = x.data();
    for (std::size_t i = 0; i < std::min<std::size_t>(n, MAX_FIXED_ORDER); ++i) {
        for (unsigned order = 0; order <= i; ++order) {
            score[order] += fold(residual(p, i, order));
        }
    }
    std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (std::size_t i = MAX_FIXED_ORDER; i < n; ++i) {
        const std::int32_t e0 = p[i];
        const std::int32_t e1 = e0 - p[i - 1];
        const std::int32_t e2 = e1 - (p[i - 1] - p[i - 2]);
        const std::int32_t e3 = e2 - (p[i - 1] - 2 * p[i - 2] + p[i - 3]);
        const std::int32_t e4 = e3 - (p[i - 1] - 3 * p[i - 2] + 3 * p[i - 3] - p[i - 4]);
        s0 += fold(e0);
        s1 += fold(e1);
        s2 += fold(e2);
        s3 += fold(e3);
        s4 += fold(e4);
    }
    score[0] += s0;
    score[1] += s1;
    score[2] += s2;
    score[3] += s3;
    score[4] += s4;
    unsigned best = 0;
    for (unsigned order = 1; order <= max_order; ++order) {
        if (score[order] < score[best]) {
            best = order;
        }
    }
    return best;
}

struct RicePlan {
    unsigned partition_order = 0;
    unsigned parameter_bits = 4;  // 5 when any parameter is 15 or more
    std::uint64_t bits = 0;       // parameters and residual codes
    std::array<std::uint8_t, 1u << MAX_PARTITION_ORDER> parameters{};
};

// The deepest partition order the block allows.
unsigned finest_partition_order(std::size_t n, unsigned order) {
    unsigned p = 0;
    while (p < MAX_PARTITION_ORDER && n % (std::size_t{1} << (p + 1)) == 0 &&
           (n >> (p + 1)) > order) {
        ++p;
    }
    return p;
}

unsigned lowest_parameter(unsigned mean_bits) {
    return std::min(mean_bits, 30u) >= 2 ? std::min(mean_bits, 30u) - 2 : 0;
}

unsigned highest_parameter(unsigned mean_bits) {
    return std::min(mean_bits, 29u) + 1;
}

unsigned mean_bits(std::uint64_t sum, std::uint64_t count) {
    return static_cast<unsigned>(std::bit_width(sum / std::max<std::uint64_t>(count, 1)));
}

// The residuals of partition j when a partition spans `size` samples: the
// first one is short by the predictor's warm-up samples.
struct Span {
    std::size_t begin;
    std::size_t end;
};
Span partition(std::size_t j, std::size_t size, unsigned order) {
    return {j == 0 ? 0 : j * size - order, (j + 1) * size - order};
}

// Sums, counts and the sums of u >> k for every k from `k_low` on, per
// partition of one level, kept in the scratch arrays.
struct PartitionTable {
    unsigned finest = 0;
    unsigned k_low = 0;
    std::size_t width = 0;  // parameters counted per partition
};

// Counts the finest level's partitions. A coarser partition's mean lies
// between those of its parts, so its candidate parameters are among theirs,
// and its sums are those of its two halves.
PartitionTable count_finest(std::span<const std::uint32_t> u, std::size_t n, unsigned order,
                            FlacScratch& scratch) {
    PartitionTable table;
    table.finest = finest_partition_order(n, order);
    const std::size_t parts = std::size_t{1} << table.finest;
    const std::size_t size = n >> table.finest;
    scratch.sums.assign(parts, 0);
    scratch.counts.assign(parts, 0);
    unsigned low_bits = 64, high_bits = 0;
    for (std::size_t j = 0; j < parts; ++j) {
        const auto [begin, end] = partition(j, size, order);
        std::uint64_t sum = 0;
        for (std::size_t i = begin; i < end; ++i) {
            sum += u[i];
        }
        scratch.sums[j] = sum;
        scratch.counts[j] = end - begin;
        const unsigned bits = mean_bits(sum, end - begin);
        low_bits = std::min(low_bits, bits);
        high_bits = std::max(high_bits, bits);
    }
    table.k_low = lowest_parameter(low_bits);
    table.width = highest_parameter(high_bits) - table.k_low + 1;
    scratch.shifted.assign(parts * table.width, 0);
    for (std::size_t j = 0; j < parts; ++j) {
        const auto [begin, end] = partition(j, size, order);
        for (std::size_t k = 0; k < table.width; ++k) {
            const unsigned shift = table.k_low + static_cast<unsigned>(k);
            std::uint64_t sum = 0;
            for (std::size_t i = begin; i < end; ++i) {
                sum += u[i] >> shift;
            }
            scratch.shifted[j * table.width + k] = sum;
        }
    }
    return table;
}

// Turns the table of one level into that of the next coarser one.
void merge_halves(FlacScratch& scratch, std::size_t parts, std::size_t width) {
    for (std::size_t j = 0; j < parts; ++j) {
        scratch.sums[j] = scratch.sums[2 * j] + scratch.sums[2 * j + 1];
        scratch.counts[j] = scratch.counts[2 * j] + scratch.counts[2 * j + 1];
        for (std::size_t k = 0; k < width; ++k) {
            scratch.shifted[j * width + k] =
                scratch.shifted[2 * j * width + k] + scratch.shifted[(2 * j + 1) * width + k];
        }
    }
}

// Each partition of level p takes the parameter with the fewest bits among
// those near the bit length of its mean, the smaller one on a tie.
RicePlan plan_level(unsigned p, const PartitionTable& table, const FlacScratch& scratch) {
    RicePlan level;
    level.partition_order = p;
    const std::size_t parts = std::size_t{1} << p;
    for (std::size_t j = 0; j < parts; ++j) {
        const unsigned bits = mean_bits(scratch.sums[j], scratch.counts[j]);
        unsigned chosen = lowest_parameter(bits);
        std::uint64_t fewest = UINT64_MAX;
        for (unsigned k = lowest_parameter(bits); k <= highest_parameter(bits); ++k) {
            const std::uint64_t size =
                scratch.shifted[j * table.width + (k - table.k_low)] + (k + 1) * scratch.counts[j];
            if (size < fewest) {
                fewest = size;
                chosen = k;
            }
        }
        level.parameters[j] = static_cast<std::uint8_t>(chosen);
        level.bits += fewest;
        if (chosen >= 15) {
            level.parameter_bits = 5;
        }
    }
    level.bits += level.parameter_bits * parts;
    return level;
}

// The partition order from 0 up to the finest with the fewest bits, the
// smaller order on a tie.
RicePlan plan_rice(std::span<const std::uint32_t> u, std::size_t n, unsigned order,
                   FlacScratch& scratch) {
    const PartitionTable table = count_finest(u, n, order, scratch);
    RicePlan best;
    best.bits = UINT64_MAX;
    for (unsigned p = table.finest + 1; p-- > 0;) {
        if (p < table.finest) {
            merge_halves(scratch, std::size_t{1} << p, table.width);
        }
        const RicePlan level = plan_level(p, table, scratch);
        // Going from fine to coarse, an equal count moves to the smaller order.
        if (level.bits <= best.bits) {
            best = level;
        }
    }
    return best;
}

void write_constant(BitWriter& out, std::int32_t value, unsigned depth) {
    out.put(0x00, 8);
    out.put_signed(value, depth);
}

void write_verbatim(BitWriter& out, std::span<const std::int32_t> x, unsigned depth) {
    out.put(0x02, 8);
    for (const std::int32_t sample : x) {
        out.put_signed(sample, depth);
    }
}

void write_fixed(BitWriter& out, std::span<const std::int32_t> x, unsigned depth, unsigned order,
                 std::span<const std::uint32_t> u, const RicePlan& plan) {
    out.put(0x10 | (order << 1), 8);
    for (unsigned i = 0; i < order; ++i) {
        out.put_signed(x[i], depth);
    }
    out.put(plan.parameter_bits == 5 ? 1 : 0, 2);
    out.put(plan.partition_order, 4);
    const std::size_t parts = std::size_t{1} << plan.partition_order;
    const std::size_t size = x.size() >> plan.partition_order;
    for (std::size_t j = 0; j < parts; ++j) {
        const unsigned k = plan.parameters[j];
        out.put(k, plan.parameter_bits);
        const auto [begin, end] = partition(j, size, order);
        for (std::size_t i = begin; i < end; ++i) {
            out.put_rice(u[i], k);
        }
    }
}

void write_subframe(BitWriter& out, std::span<const std::int32_t> x, unsigned depth,
                    FlacScratch& scratch) {
    const std::size_t n = x.size();
    if (std::ranges::all_of(x, [&](std::int32_t sample) { return sample == x[0]; })) {
        write_constant(out, x[0], depth);
        return;
    }
    const unsigned order = choose_fixed_order(x);
    auto& u = scratch.folded;
    u.resize(n - order);
    for (std::size_t i = order; i < n; ++i) {
        u[i - order] = fold(residual(x.data(), i, order));
    }
    const RicePlan plan = plan_rice(u, n, order, scratch);
    if (std::uint64_t{order} * depth + plan.bits + 6 < std::uint64_t{n} * depth) {
        write_fixed(out, x, depth, order, u, plan);
    } else {
        write_verbatim(out, x, depth);
    }
}

// The cheapest of the four codings by the sum of absolute first differences;
// a later candidate wins only when strictly cheaper.
Stereo choose_stereo(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                     std::span<const std::int32_t> side, std::span<const std::int32_t> mid) {
    const std::uint64_t l = difference_cost(left);
    const std::uint64_t r = difference_cost(right);
    const std::uint64_t s = difference_cost(side);
    const std::uint64_t m = difference_cost(mid);
    Stereo best = Stereo::Independent;
    std::uint64_t lowest = l + r;
    const std::pair<Stereo, std::uint64_t> candidates[] = {
        {Stereo::LeftSide, l + s}, {Stereo::RightSide, r + s}, {Stereo::MidSide, m + s}};
    for (const auto& [coding, estimate] : candidates) {
        if (estimate < lowest) {
            lowest = estimate;
            best = coding;
        }
    }
    return best;
}

// FLAC's UTF-8-like coding of a frame number (up to 36 bits).
std::size_t put_frame_number(std::uint8_t* out, std::uint64_t number) {
    if (number < 0x80) {
        out[0] = static_cast<std::uint8_t>(number);
        return 1;
    }
    std::size_t length = 2;
    while (length < 7 && number >= (std::uint64_t{1} << (5 * length + 1))) {
        ++length;
    }
    for (std::size_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<std::uint8_t>(0x80 | (number & 0x3F));
        number >>= 6;
    }
    const auto lead_ones = static_cast<std::uint8_t>(0xFF00 >> length);
    out[0] = static_cast<std::uint8_t>(lead_ones | number);
    return length;
}

std::size_t write_header(std::uint8_t* out, std::size_t n, std::uint16_t bits,
                         std::uint8_t assignment, std::uint64_t number) {
    const bool full = n == FLAC_BLOCK_FRAMES;
    const std::uint8_t sample_size = bits == 16 ? 4 : 6;
    out[0] = 0xFF;
    out[1] = 0xF8;
    out[2] = full ? 0xC0 : 0x70;
    out[3] = static_cast<std::uint8_t>((assignment << 4) | (sample_size << 1));
    std::size_t length = 4 + put_frame_number(out + 4, number);
    if (!full) {
        out[length++] = static_cast<std::uint8_t>((n - 1) >> 8);
        out[length++] = static_cast<std::uint8_t>(n - 1);
    }
    out[length] = crc8(std::span(out, length));
    return length + 1;
}

}  // namespace

void encode_flac_frame(std::span<const std::span<const std::int32_t>> block, std::uint16_t bits,
                       std::uint64_t number, FlacScratch& scratch, std::vector<std::uint8_t>& out) {
    const std::size_t n = block[0].size();
    // A verbatim subframe is never beaten by fewer bits than it takes, so
    // this bounds the frame: header, subframes at up to bits + 1, CRC.
    const std::size_t bound = 32 + block.size() * (2 + n * (bits + 1u) / 8);
    out.resize(bound);

    struct Coded {
        std::span<const std::int32_t> samples;
        unsigned depth;
    };
    std::array<Coded, 8> coded{};
    std::uint8_t assignment = static_cast<std::uint8_t>(block.size() - 1);
    for (std::size_t c = 0; c < block.size(); ++c) {
        coded[c] = {block[c], bits};
    }
    if (block.size() == 2) {
        const auto left = block[0];
        const auto right = block[1];
        scratch.side.resize(n);
        scratch.mid.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            scratch.side[i] = left[i] - right[i];
            scratch.mid[i] = (left[i] + right[i]) >> 1;
        }
        const std::span<const std::int32_t> side = scratch.side;
        const std::span<const std::int32_t> mid = scratch.mid;
        const Stereo stereo = choose_stereo(left, right, side, mid);
        assignment = static_cast<std::uint8_t>(stereo);
        const unsigned wide = bits + 1u;
        switch (stereo) {
            case Stereo::Independent:
                break;
            case Stereo::LeftSide:
                coded[1] = {side, wide};
                break;
            case Stereo::RightSide:
                coded[0] = {side, wide};
                break;
            case Stereo::MidSide:
                coded[0] = {mid, bits};
                coded[1] = {side, wide};
                break;
        }
    }

    const std::size_t header = write_header(out.data(), n, bits, assignment, number);
    BitWriter writer(out.data() + header);
    for (std::size_t c = 0; c < block.size(); ++c) {
        write_subframe(writer, coded[c].samples, coded[c].depth, scratch);
    }
    std::uint8_t* end = writer.align();
    const auto length = static_cast<std::size_t>(end - out.data());
    const std::uint16_t crc = crc16(std::span(out.data(), length));
    end[0] = static_cast<std::uint8_t>(crc >> 8);
    end[1] = static_cast<std::uint8_t>(crc);
    out.resize(length + 2);
}

}  // namespace codec
