/*
 * Judges a speech model file before a library loads it, by reading it once from front to back.
 * check_model_file rewinds the ModelFile and hands it to walk, which wraps it in a Reader and
 * takes the magic, header, mel filters, vocabulary and tensor records in that order. The header
 * must pass check_hyper_parameters first, because the later sizes and the tensor list from
 * tensor_shapes are computed from it. Each tensor record is then matched by name, shape and type
 * against that list, and its data is scanned for values that are not finite. The first failure
 * ends the walk and comes back as text.
 */
#include "app/speech/model_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <ggml.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "base/endian.hpp"

namespace ml::speech {
namespace {

// Weight types the library can run, by the file's type code (the code modulo
// the quantisation-version factor). A code missing here makes the library
// abort; plain 32-bit weights abort it too, later, so they are refused.
struct WeightType {
    std::int32_t ftype;
    ggml_type type;
};
constexpr std::array<WeightType, 11> WEIGHT_TYPES{{
    {1, GGML_TYPE_F16},
    {2, GGML_TYPE_Q4_0},
    {3, GGML_TYPE_Q4_1},
    {7, GGML_TYPE_Q8_0},
    {8, GGML_TYPE_Q5_0},
    {9, GGML_TYPE_Q5_1},
    {10, GGML_TYPE_Q2_K},
    {11, GGML_TYPE_Q3_K},
    {12, GGML_TYPE_Q4_K},
    {13, GGML_TYPE_Q5_K},
    {14, GGML_TYPE_Q6_K},
}};
constexpr std::int32_t QUANTISATION_VERSION_FACTOR = 1000;
constexpr std::int32_t LATEST_QUANTISATION_VERSION = 2;

// Splits the code into a version and a type: 2003 gives version 2 and type 3, so GGML_TYPE_Q4_1,
// while 3003 is refused for its version. The sign is tested first because a negative code would
// leave a negative remainder.
std::optional<ggml_type> weight_type(std::int32_t ftype) {
    if (ftype < 0 || ftype / QUANTISATION_VERSION_FACTOR > LATEST_QUANTISATION_VERSION) {
        return std::nullopt;
    }
    for (const WeightType& entry : WEIGHT_TYPES) {
        if (entry.ftype == ftype % QUANTISATION_VERSION_FACTOR) {
            return entry.type;
        }
    }
    return std::nullopt;
}

// Accepts plain 32-bit floats besides the table's types: a file may not use them as its weight
// type, yet its biases, norms and positional embeddings are stored that way.
bool known_tensor_type(std::int32_t type) {
    if (type == GGML_TYPE_F32) {
        return true;
    }
    for (const WeightType& entry : WEIGHT_TYPES) {
        if (entry.type == type) {
            return true;
        }
    }
    return false;
}

// The ranges every released model lies in, wide enough for smaller test
// models: vocabularies of 51,864 to 51,866 tokens, the 30-second window.
struct Range {
    const char* name;
    // A pointer to member, so that one loop can check differently named fields and report each by
    // its name.
    std::int32_t HyperParameters::* field;
    std::int32_t low;
    std::int32_t high;
};
// Both bounds are inclusive. The lower bounds keep head counts from being zero before they divide,
// and the upper ones keep tensor sizes small: the largest product, 4096 × 51,866, is 212,443,136
// elements. The weight type is not listed here, as it is looked up rather than ranged.
constexpr std::array<Range, 10> RANGES{{
    {"n_vocab", &HyperParameters::n_vocab, 51864, 51866},
    {"n_audio_ctx", &HyperParameters::n_audio_ctx, 1, 1500},
    {"n_audio_state", &HyperParameters::n_audio_state, 1, 4096},
    {"n_audio_head", &HyperParameters::n_audio_head, 1, 64},
    {"n_audio_layer", &HyperParameters::n_audio_layer, 1, 64},
    {"n_text_ctx", &HyperParameters::n_text_ctx, 8, 448},
    {"n_text_state", &HyperParameters::n_text_state, 1, 4096},
    {"n_text_head", &HyperParameters::n_text_head, 1, 64},
    {"n_text_layer", &HyperParameters::n_text_layer, 1, 64},
    {"n_mels", &HyperParameters::n_mels, 80, 128},
}};

// Appends one block's tensors. The default attention also brings the block's feed-forward part, 15
// tensors in all; another attention name adds just its own 9, so a decoder layer can be built from
// two calls without repeating a name.
void add_layer(std::vector<TensorShape>& shapes, std::string_view prefix, std::int32_t layer,
               std::int32_t state, std::int32_t wtype, std::string_view attention = "attn") {
    auto name = [&](std::string_view part) {
        return fmt::format("{}.blocks.{}.{}", prefix, layer, part);
    };
    // Norms and biases stay 32-bit floats whatever the file's weight type is.
    const auto vector = [&](std::string_view part, std::int32_t length) {
        shapes.push_back({name(part), {length}, GGML_TYPE_F32});
    };
    // The inner extent is the row length, which tensor_bytes later requires to be a whole number
    // of the type's blocks.
    const auto matrix = [&](std::string_view part, std::int32_t inner, std::int32_t outer) {
        shapes.push_back({name(part), {inner, outer}, wtype});
    };
    if (attention == "attn") {
        vector("mlp_ln.weight", state);
        vector("mlp_ln.bias", state);
        // The feed-forward part widens by four and narrows again: with a state of 384 the two
        // matrices are 384 by 1536 and 1536 by 384.
        matrix("mlp.0.weight", state, 4 * state);
        vector("mlp.0.bias", 4 * state);
        matrix("mlp.2.weight", 4 * state, state);
        vector("mlp.2.bias", state);
    }
    vector(fmt::format("{}_ln.weight", attention), state);
    vector(fmt::format("{}_ln.bias", attention), state);
    matrix(fmt::format("{}.query.weight", attention), state, state);
    vector(fmt::format("{}.query.bias", attention), state);
    // The key has a weight but no bias, unlike query, value and out; a file with such a bias fails
    // as holding an unknown tensor.
    matrix(fmt::format("{}.key.weight", attention), state, state);
    matrix(fmt::format("{}.value.weight", attention), state, state);
    vector(fmt::format("{}.value.bias", attention), state);
    matrix(fmt::format("{}.out.weight", attention), state, state);
    vector(fmt::format("{}.out.bias", attention), state);
}

// Whether values stored as `type` are all numbers. The library's vector code
// aborts the process on a sum that is NaN or infinite, which one such weight
// or filter value gives. Plain and half floats are judged by their exponent
// bits; quantised blocks are expanded by the library's own conversion.
class FiniteValues {
public:
    // One object serves one section of the file and keeps its expansion buffer from piece to
    // piece.
    explicit FiniteValues(ggml_type type) : type_(type) {}

    // `bytes` holds whole values (whole blocks of a quantised type).
    bool operator()(std::span<const std::byte> bytes) {
        switch (type_) {
            case GGML_TYPE_F32:
                return exponents_below<std::uint32_t>(bytes, 0x7f800000U);
            case GGML_TYPE_F16:
                return exponents_below<std::uint16_t>(bytes, 0x7c00U);
            default:
                return expanded_finite(bytes);
        }
    }

private:
    // A float whose exponent bits are all set is infinite or NaN.
    template <class Bits>
    static bool exponents_below(std::span<const std::byte> bytes, Bits exponent) {
        // The answer is gathered over the whole piece without leaving early; stopping is left to
        // the reader, between pieces.
        bool all_below = true;
        for (std::size_t at = 0; at + sizeof(Bits) <= bytes.size(); at += sizeof(Bits)) {
            Bits bits = 0;
            // Copying the bytes avoids reading them through a pointer of another type, which
            // alignment and aliasing rules would not allow for a byte span.
            std::memcpy(&bits, bytes.data() + at, sizeof bits);
            all_below &= (bits & exponent) != exponent;
        }
        return all_below;
    }

    // Counts blocks first and then values: a Q4_0 block packs 32 values into 18 bytes, so 180
    // bytes are 10 blocks and expand to 320 floats. Both float types are dealt with before this
    // point, so what arrives here is quantised.
    bool expanded_finite(std::span<const std::byte> bytes) {
        const std::size_t blocks = bytes.size() / ggml_type_size(type_);
        const auto values = static_cast<std::int64_t>(blocks) * ggml_blck_size(type_);
        // The vector keeps its capacity, so after the first full piece the later ones need no new
        // allocation.
        values_.resize(static_cast<std::size_t>(values));
        ggml_get_type_traits(type_)->to_float(bytes.data(), values_.data(), values);
        return std::ranges::all_of(values_, [](float value) { return std::isfinite(value); });
    }

    ggml_type type_;
    std::vector<float> values_;
};

// Sequential reads with the file's length known, so that every declared
// length is compared with what is left before anything is allocated.
class Reader {
public:
    // Counting starts at zero, so the file must stand at its first byte, and it must outlive the
    // reader, which holds a reference.
    Reader(ModelFile& file, std::uint64_t size) : file_(file), size_(size) {}

    // Cannot wrap round: the position advances only after the length has been compared with what
    // is left.
    std::uint64_t left() const { return size_ - at_; }

    // Reads four little-endian bytes whatever the machine's own order. The section name is used
    // for the error text alone.
    std::expected<std::int32_t, std::string> int32(std::string_view what) {
        std::array<unsigned char, 4> bytes{};
        if (auto read = read_exact(bytes, what); !read) {
            return std::unexpected(std::move(read.error()));
        }
        return static_cast<std::int32_t>(
            base::endian::le32(std::span<const std::uint8_t>(bytes), 0));
    }

    // An empty text succeeds without touching the file. The position moves after a full read, so
    // it stays equal to the bytes really consumed.
    std::expected<std::string, std::string> text(std::uint64_t length, std::string_view what) {
        if (length > left()) {
            return std::unexpected(fmt::format("the file ends inside {}", what));
        }
        std::string bytes(length, '\0');
        if (length != 0 && file_.read(bytes.data(), length) != length) {
            return std::unexpected(fmt::format("the file could not be read at {}", what));
        }
        at_ += length;
        return bytes;
    }

    // Hands the next `length` bytes to `look` in pieces of whole `unit`s,
    // stopping at the first piece it refuses.
    std::expected<bool, std::string> scan(
        std::uint64_t length, std::size_t unit, std::string_view what,
        const std::function<bool(std::span<const std::byte>)>& look) {
        if (length > left()) {
            return std::unexpected(fmt::format("the file ends inside {}", what));
        }
        // Rounds the piece down to whole units so that no value or block is split between two
        // calls. With 18-byte blocks, 131,072 / 18 is 7281, giving pieces of 131,058 bytes; a unit
        // larger than the piece size would still get one unit at a time.
        const std::size_t piece = std::max<std::size_t>(SCAN_PIECE / unit, 1) * unit;
        buffer_.resize(piece);
        for (std::uint64_t done = 0; done < length;) {
            // The last piece is the remainder, which is whole units as long as the total length is
            // a multiple of the unit.
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece, length - done));
            // The length already fits the size taken when the file was opened, so a short read
            // here means a read error or a file that has shrunk since.
            if (file_.read(buffer_.data(), size) != size) {
                return std::unexpected(fmt::format("the file could not be read at {}", what));
            }
            at_ += size;
            done += size;
            if (!look(std::span(buffer_).first(size))) {
                return false;
            }
        }
        return true;
    }

    // Lets a section pass without storing it, under the same length check as the other reads.
    std::expected<void, std::string> skip(std::uint64_t length, std::string_view what) {
        if (length > left()) {
            return std::unexpected(fmt::format("the file ends inside {}", what));
        }
        if (file_.skip(length) != length) {
            return std::unexpected(fmt::format("the file could not be read at {}", what));
        }
        at_ += length;
        return {};
    }

private:
    template <std::size_t N>
    std::expected<void, std::string> read_exact(std::array<unsigned char, N>& bytes,
                                                std::string_view what) {
        if (N > left()) {
            return std::unexpected(fmt::format("the file ends inside {}", what));
        }
        if (file_.read(bytes.data(), N) != N) {
            return std::unexpected(fmt::format("the file could not be read at {}", what));
        }
        at_ += N;
        return {};
    }
    static constexpr std::size_t SCAN_PIECE = 1 << 17;

    ModelFile& file_;
    std::uint64_t size_;
    // Bytes consumed so far, kept at or below size_ by the checks before each read.
    std::uint64_t at_ = 0;
    std::vector<std::byte> buffer_;
};

// Fills the fields without judging them; walk passes the result to check_hyper_parameters before
// using it.
std::expected<HyperParameters, std::string> read_hyper_parameters(Reader& reader) {
    HyperParameters params;
    // The order of this list is the order of the values in the file, so moving an entry would put
    // numbers in the wrong fields.
    for (std::int32_t HyperParameters::* field :
         {&HyperParameters::n_vocab, &HyperParameters::n_audio_ctx, &HyperParameters::n_audio_state,
          &HyperParameters::n_audio_head, &HyperParameters::n_audio_layer,
          &HyperParameters::n_text_ctx, &HyperParameters::n_text_state,
          &HyperParameters::n_text_head, &HyperParameters::n_text_layer, &HyperParameters::n_mels,
          &HyperParameters::ftype}) {
        auto value = reader.int32("the header");
        if (!value) {
            return std::unexpected(value.error());
        }
        params.*field = *value;
    }
    return params;
}

// Requires the section's own two dimensions to agree with the header and the fixed bin count, then
// scans the filter values.
std::expected<void, std::string> check_mel_filters(Reader& reader, const HyperParameters& params) {
    auto mels = reader.int32("the mel filters");
    // A failed first read is carried along instead of reading again, so one test below covers
    // both.
    auto bins = mels ? reader.int32("the mel filters") : mels;
    if (!bins) {
        return std::unexpected(bins.error());
    }
    // Must come before the size is computed: it rules out negative or huge counts. What remains is
    // 4 × 80 × 201 = 64,320 bytes, or 102,912 for 128 mels.
    if (*mels != params.n_mels || *bins != MEL_FFT_BINS) {
        return std::unexpected(fmt::format("the mel filters are {} × {}, not {} × {}", *mels, *bins,
                                           params.n_mels, MEL_FFT_BINS));
    }
    FiniteValues finite(GGML_TYPE_F32);
    // Passed by reference because std::function would otherwise store a copy of the checker.
    auto scanned = reader.scan(
        std::uint64_t{4} * static_cast<std::uint64_t>(*mels) * static_cast<std::uint64_t>(*bins),
        sizeof(float), "the mel filters", std::ref(finite));
    if (!scanned) {
        return std::unexpected(scanned.error());
    }
    if (!*scanned) {
        return std::unexpected("the mel filters hold values that are not numbers");
    }
    return {};
}

std::expected<void, std::string> check_vocabulary(Reader& reader, const HyperParameters& params) {
    auto count = reader.int32("the vocabulary");
    if (!count) {
        return std::unexpected(count.error());
    }
    // Fewer tokens than the header names are accepted; more are not. This also limits the loop
    // below to n_vocab rounds.
    if (*count < 0 || *count > params.n_vocab) {
        return std::unexpected(
            fmt::format("the vocabulary holds {} tokens, more than the {} the header names", *count,
                        params.n_vocab));
    }
    for (std::int32_t token = 0; token < *count; ++token) {
        auto length = reader.int32("the vocabulary");
        if (!length) {
            return std::unexpected(length.error());
        }
        // Lengths are unsigned in the format.
        const auto bytes = static_cast<std::uint32_t>(*length);
        // A length written as -1 becomes 4,294,967,295 and is refused unless that many bytes are
        // left. Zero-length tokens pass.
        if (auto skipped = reader.skip(bytes, "the vocabulary"); !skipped) {
            return skipped;
        }
    }
    return {};
}

using ShapesByName = std::map<std::string, const TensorShape*, std::less<>>;

// Checks one record: three integers, the extents, the name, then the data. Names already met are
// kept in `seen`, which lets walk tell at the end whether the set is complete.
std::expected<void, std::string> check_tensor(Reader& reader, const ShapesByName& shapes,
                                              std::set<std::string>& seen) {
    auto dimensions = reader.int32("a tensor header");
    auto name_length = dimensions ? reader.int32("a tensor header") : dimensions;
    auto type = name_length ? reader.int32("a tensor header") : name_length;
    if (!type) {
        return std::unexpected(type.error());
    }
    // Bounds the counts before they are used: the dimensions drive the loop below, and the name
    // length is cast to unsigned and allocated.
    if (*dimensions < 1 || *dimensions > 4 || *name_length < 1 || *name_length > 256 ||
        !known_tensor_type(*type)) {
        return std::unexpected("a tensor header is damaged");
    }
    std::vector<std::int32_t> extents;
    for (std::int32_t d = 0; d < *dimensions; ++d) {
        auto extent = reader.int32("a tensor header");
        if (!extent) {
            return std::unexpected(extent.error());
        }
        extents.push_back(*extent);
    }
    auto name = reader.text(static_cast<std::uint64_t>(*name_length), "a tensor name");
    if (!name) {
        return std::unexpected(name.error());
    }
    const auto found = shapes.find(*name);
    // The order of the two tests matters: an unknown name is never inserted, so `seen` holds
    // expected names alone. A failed insertion means the tensor came twice.
    if (found == shapes.end() || !seen.insert(*name).second) {
        return std::unexpected("the file holds an unknown or repeated tensor");
    }
    const TensorShape& expected = *found->second;
    // The number of dimensions counts too: {1, 384} and {384} hold equally many values but do not
    // match.
    if (expected.extents != extents || expected.type != *type) {
        return std::unexpected(fmt::format("the tensor {} has the wrong shape or type", *name));
    }
    // The size comes from the expected shape, now known to equal the record's, and tells where the
    // next record begins.
    auto bytes = tensor_bytes(expected);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    const auto stored = static_cast<ggml_type>(expected.type);
    FiniteValues finite(stored);
    // The unit is the bytes of one value for float types and of one block for quantised ones, so
    // the checker gets whole blocks.
    auto scanned = reader.scan(*bytes, ggml_type_size(stored), fmt::format("the tensor {}", *name),
                               std::ref(finite));
    if (!scanned) {
        return std::unexpected(scanned.error());
    }
    if (!*scanned) {
        return std::unexpected(
            fmt::format("the tensor {} holds values that are not numbers", *name));
    }
    return {};
}

// Runs the sections in file order, each starting where the one before stopped.
std::expected<HyperParameters, std::string> walk(ModelFile& file, std::uint64_t size) {
    Reader reader(file, size);
    auto magic = reader.int32("the header");
    if (!magic) {
        return std::unexpected(magic.error());
    }
    if (static_cast<std::uint32_t>(*magic) != MODEL_MAGIC) {
        return std::unexpected("the file is not a speech model (wrong magic)");
    }
    auto params = read_hyper_parameters(reader);
    if (!params) {
        return std::unexpected(params.error());
    }
    // Has to precede everything below: the filter size relies on n_mels, and tensor_shapes on a
    // weight type that exists.
    if (auto checked = check_hyper_parameters(*params); !checked) {
        return std::unexpected(checked.error());
    }
    if (auto filters = check_mel_filters(reader, *params); !filters) {
        return std::unexpected(filters.error());
    }
    if (auto vocabulary = check_vocabulary(reader, *params); !vocabulary) {
        return std::unexpected(vocabulary.error());
    }
    // Must stay alive and unchanged while by_name is in use, since the map points at its elements.
    const std::vector<TensorShape> shapes = tensor_shapes(*params);
    ShapesByName by_name;
    for (const TensorShape& shape : shapes) {
        by_name.emplace(shape.name, &shape);
    }
    std::set<std::string> seen;
    // Records run to the end of the file with no count of their own, so stray bytes after the last
    // tensor are read as another header and refused.
    while (reader.left() != 0) {
        if (auto tensor = check_tensor(reader, by_name, seen); !tensor) {
            return std::unexpected(tensor.error());
        }
    }
    // Comparing sizes is enough, because `seen` holds distinct expected names; a smaller number
    // means tensors are absent.
    if (seen.size() != shapes.size()) {
        return std::unexpected(
            fmt::format("the file holds {} of the model's {} tensors", seen.size(), shapes.size()));
    }
    return *params;
}

}  // namespace

// The ranges go first, so the head counts are at least 1 when the remainders are taken further
// down.
std::expected<void, std::string> check_hyper_parameters(const HyperParameters& params) {
    for (const Range& range : RANGES) {
        const std::int32_t value = params.*range.field;
        if (value < range.low || value > range.high) {
            return std::unexpected(fmt::format("the header's {} is {}, outside {} to {}",
                                               range.name, value, range.low, range.high));
        }
    }
    if (params.n_mels != 80 && params.n_mels != 128) {
        return std::unexpected(
            fmt::format("the header's n_mels is {}, not 80 or 128", params.n_mels));
    }
    // The tensor list uses one state size for both halves, hence the equality. Each head takes an
    // equal share: 384 with 6 heads gives 64 apiece, while 5 heads would be refused.
    if (params.n_audio_state != params.n_text_state ||
        params.n_audio_state % params.n_audio_head != 0 ||
        params.n_text_state % params.n_text_head != 0) {
        return std::unexpected("the header's state sizes do not fit its heads");
    }
    if (!weight_type(params.ftype)) {
        return std::unexpected(
            fmt::format("the header's weight type {} is not one the library runs", params.ftype));
    }
    return {};
}

// Needs parameters that passed the check, because the weight type is dereferenced without a test.
// With 4 audio and 4 text layers the list has 7 + 4 × 15 + 4 + 4 × 24 = 167 tensors.
std::vector<TensorShape> tensor_shapes(const HyperParameters& params) {
    const std::int32_t wtype = *weight_type(params.ftype);
    // The convolution weights are half floats whatever weight type the header gives.
    const std::int32_t conv_type = GGML_TYPE_F16;
    const std::int32_t state = params.n_audio_state;
    // The convolution biases have two dimensions, {1, state}, and the norms one; the comparison in
    // check_tensor depends on that difference.
    std::vector<TensorShape> shapes{
        {"encoder.positional_embedding", {state, params.n_audio_ctx}, GGML_TYPE_F32},
        {"encoder.conv1.weight", {3, params.n_mels, state}, conv_type},
        {"encoder.conv1.bias", {1, state}, GGML_TYPE_F32},
        {"encoder.conv2.weight", {3, state, state}, conv_type},
        {"encoder.conv2.bias", {1, state}, GGML_TYPE_F32},
        {"encoder.ln_post.weight", {state}, GGML_TYPE_F32},
        {"encoder.ln_post.bias", {state}, GGML_TYPE_F32},
    };
    for (std::int32_t layer = 0; layer < params.n_audio_layer; ++layer) {
        add_layer(shapes, "encoder", layer, state, wtype);
    }
    shapes.push_back({"decoder.positional_embedding", {state, params.n_text_ctx}, GGML_TYPE_F32});
    shapes.push_back({"decoder.token_embedding.weight", {state, params.n_vocab}, wtype});
    shapes.push_back({"decoder.ln.weight", {state}, GGML_TYPE_F32});
    shapes.push_back({"decoder.ln.bias", {state}, GGML_TYPE_F32});
    for (std::int32_t layer = 0; layer < params.n_text_layer; ++layer) {
        add_layer(shapes, "decoder", layer, state, wtype);
        // A decoder layer gets a second attention under its own name, which no encoder layer has.
        add_layer(shapes, "decoder", layer, state, wtype, "cross_attn");
    }
    return shapes;
}

// Expects at least one extent and none negative, as tensor_shapes produces from checked
// parameters.
std::expected<std::uint64_t, std::string> tensor_bytes(const TensorShape& shape) {
    const auto type = static_cast<ggml_type>(shape.type);
    const auto block = static_cast<std::uint64_t>(ggml_blck_size(type));
    // Multiplied in 64 bits, so the product can be compared with the 32-bit limit instead of
    // wrapping.
    std::uint64_t elements = 1;
    for (std::int32_t extent : shape.extents) {
        elements *= static_cast<std::uint64_t>(extent);
    }
    // The library counts elements in 32 bits and packs rows in whole blocks.
    if (elements > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        static_cast<std::uint64_t>(shape.extents.front()) % block != 0) {
        return std::unexpected(fmt::format("the tensor {} is too large for its type", shape.name));
    }
    // The division is exact because the first extent is whole blocks. A Q4_0 matrix of 384 by 1536
    // has 589,824 values, so 18,432 blocks of 18 bytes, or 331,776 bytes.
    return elements / block * ggml_type_size(type);
}

std::expected<ModelFile, std::string> ModelFile::open(const std::string& path) {
    // The close-on-exec flag keeps the descriptor out of programs this process starts.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::unexpected(std::strerror(errno));
    }
    return ModelFile(descriptor);
}

// Asks about the open descriptor rather than the path, so the answer concerns the very file that
// will be read. If the call fails or the file is of another kind, the size stays 0.
ModelFile::ModelFile(int descriptor) : descriptor_(descriptor), buffer_(BUFFER_SIZE) {
    struct stat status{};
    if (::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode)) {
        regular_ = true;
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
}

// Takes the descriptor and leaves -1 behind, so that it is closed once. The buffer travels with
// its two offsets, and unread bytes carry on in the new object.
ModelFile::ModelFile(ModelFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      regular_(other.regular_),
      size_(other.size_),
      buffer_(std::move(other.buffer_)),
      buffered_at_(other.buffered_at_),
      buffered_end_(other.buffered_end_),
      ended_(other.ended_) {}

ModelFile& ModelFile::operator=(ModelFile&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it still needs.
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        regular_ = other.regular_;
        size_ = other.size_;
        buffer_ = std::move(other.buffer_);
        buffered_at_ = other.buffered_at_;
        buffered_end_ = other.buffered_end_;
        ended_ = other.ended_;
    }
    return *this;
}

ModelFile::~ModelFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::size_t ModelFile::read_from_file(std::byte* output, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptor_, output, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // An interrupted call has read nothing, so it is simply repeated.
        if (errno != EINTR) {
            return 0;
        }
    }
}

// Serves buffered bytes first and refills when they run out. A 4-byte read with 1 byte left in the
// buffer takes that byte, refills, then takes 3 more.
std::size_t ModelFile::read(void* output, std::size_t size) {
    auto* into = static_cast<std::byte*>(output);
    std::size_t done = 0;
    while (done < size && !ended_) {
        if (buffered_at_ == buffered_end_) {
            // A read as large as the buffer goes straight to its place.
            if (size - done >= buffer_.size()) {
                // Reached just when the buffer is empty; otherwise the bytes waiting there would
                // be passed over.
                const std::size_t got = read_from_file(into + done, size - done);
                // Set by a read that yields nothing, not by reaching the last byte, so reading
                // exactly to the end leaves the flag clear. Once set, it stops further reads until
                // rewind.
                ended_ = got == 0;
                done += got;
                continue;
            }
            buffered_at_ = 0;
            buffered_end_ = read_from_file(buffer_.data(), buffer_.size());
            ended_ = buffered_end_ == 0;
            continue;
        }
        const std::size_t taken = std::min(size - done, buffered_end_ - buffered_at_);
        std::memcpy(into + done, buffer_.data() + buffered_at_, taken);
        buffered_at_ += taken;
        done += taken;
    }
    return done;
}

// Moves the buffer offset without copying, and returns less than asked when the file ends or fails
// first.
std::uint64_t ModelFile::skip(std::uint64_t length) {
    std::uint64_t done = 0;
    while (done < length && !ended_) {
        if (buffered_at_ == buffered_end_) {
            buffered_at_ = 0;
            buffered_end_ = read_from_file(buffer_.data(), buffer_.size());
            ended_ = buffered_end_ == 0;
            continue;
        }
        const auto taken = static_cast<std::size_t>(
            std::min<std::uint64_t>(length - done, buffered_end_ - buffered_at_));
        buffered_at_ += taken;
        done += taken;
    }
    return done;
}

void ModelFile::rewind() {
    ::lseek(descriptor_, 0, SEEK_SET);
    // The buffered bytes belong to the old position and must be dropped with it, or the next read
    // would return them as the file's start.
    buffered_at_ = 0;
    buffered_end_ = 0;
    ended_ = false;
}

std::expected<HyperParameters, std::string> check_model_file(ModelFile& file) {
    // Other kinds of file have no recorded size, and the walk needs one to bound each declared
    // length.
    if (!file.is_regular()) {
        return std::unexpected("the model is not a regular file");
    }
    file.rewind();
    auto walked = walk(file, file.size());
    // Done after failure as well as success, so the caller finds the file at its start either way.
    file.rewind();
    return walked;
}

}  // namespace ml::speech
