/*
 * Builds a model file in memory, appending to one string: magic, header values, mel filters,
 * vocabulary, then the tensors, noting the offset where each section ends. A single generator,
 * seeded once, feeds the filters and then the tensors in order, so the same parameters and seed
 * repeat the same weights, and one extra draw anywhere shifts the values after it. write_file then
 * puts the bytes on disk.
 */
#include "app/speech/testing/tiny_model.hpp"

#include <fmt/format.h>
#include <ggml.h>

#include <fstream>
#include <random>
#include <vector>

namespace speech_testing {
namespace {

// The vocabulary section has this many entries whatever n_vocab says. tiny_parameters gives 51865,
// so 1608 tokens have no text in the file.
constexpr std::int32_t VOCABULARY_IN_FILE = 50257;

// Writes the lowest byte first on any host: 51865 is 0xCA99 and becomes 99 CA 00 00. Shifting the
// unsigned copy keeps negative values well defined.
void put_int32(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void put_bytes(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}

// Token 220 is the space the library's decoder looks for; the rest are
// words with and without a leading space, so that both word rules run.
std::string token_text(std::int32_t token) {
    if (token == ml::speech::SPACE_TOKEN) {
        return " ";
    }
    // Token 3 becomes " w3" and token 4 becomes "x4".
    return token % 3 == 0 ? fmt::format(" w{}", token) : fmt::format("x{}", token);
}

// A tensor is its dimension count, name length and type, then the extents, the name without a
// terminator, and the values with no padding between.
void put_tensor(ModelBytes& model, const ml::speech::TensorShape& shape, std::mt19937& random) {
    std::string& out = model.bytes;
    put_int32(out, static_cast<std::int32_t>(shape.extents.size()));
    put_int32(out, static_cast<std::int32_t>(shape.name.size()));
    put_int32(out, shape.type);
    std::size_t elements = 1;
    for (std::int32_t extent : shape.extents) {
        put_int32(out, extent);
        elements *= static_cast<std::size_t>(extent);
    }
    out += shape.name;
    // Taken after the name, so the offset is that of the first value byte.
    model.tensor_data[shape.name] = out.size();
    std::uniform_real_distribution<float> weight(-0.05F, 0.05F);
    std::vector<float> values(elements);
    for (float& value : values) {
        value = weight(random);
    }
    const auto type = static_cast<ggml_type>(shape.type);
    if (type == GGML_TYPE_F32) {
        put_bytes(out, values.data(), values.size() * sizeof(float));
        return;
    }
    // Half floats and quantised blocks, by the library's own conversion.
    const auto row = static_cast<std::int64_t>(shape.extents.front());
    const auto rows = static_cast<std::int64_t>(elements) / row;
    // The first extent is the row length. A 64 by 64 tensor in half floats has 64 rows of 128
    // bytes, 8192 in all; a quantised type needs a row that divides into whole blocks.
    std::string packed(ggml_row_size(type, row) * static_cast<std::size_t>(rows), '\0');
    ggml_quantize_chunk(type, values.data(), packed.data(), 0, rows, row, nullptr);
    out += packed;
}

}  // namespace

ml::speech::HyperParameters tiny_parameters() {
    return {.n_vocab = 51865,
            .n_audio_ctx = 1500,
            .n_audio_state = 64,
            .n_audio_head = 2,
            .n_audio_layer = 1,
            .n_text_ctx = 16,
            .n_text_state = 64,
            .n_text_head = 2,
            .n_text_layer = 1,
            .n_mels = 80,
            .ftype = 1};
}

ModelBytes tiny_model(const ml::speech::HyperParameters& params, std::uint32_t seed) {
    ModelBytes model;
    std::string& out = model.bytes;
    std::mt19937 random(seed);
    put_int32(out, static_cast<std::int32_t>(ml::speech::MODEL_MAGIC));
    for (std::int32_t value :
         {params.n_vocab, params.n_audio_ctx, params.n_audio_state, params.n_audio_head,
          params.n_audio_layer, params.n_text_ctx, params.n_text_state, params.n_text_head,
          params.n_text_layer, params.n_mels, params.ftype}) {
        put_int32(out, value);
    }
    model.header_end = out.size();
    put_int32(out, params.n_mels);
    put_int32(out, ml::speech::MEL_FFT_BINS);
    std::uniform_real_distribution<float> filter(0.0F, 0.02F);
    for (std::int32_t i = 0; i < params.n_mels * ml::speech::MEL_FFT_BINS; ++i) {
        const float value = filter(random);
        put_bytes(out, &value, sizeof value);
    }
    model.filters_end = out.size();
    put_int32(out, VOCABULARY_IN_FILE);
    for (std::int32_t token = 0; token < VOCABULARY_IN_FILE; ++token) {
        const std::string text = token_text(token);
        put_int32(out, static_cast<std::int32_t>(text.size()));
        out += text;
    }
    model.vocabulary_end = out.size();
    for (const ml::speech::TensorShape& shape : ml::speech::tensor_shapes(params)) {
        put_tensor(model, shape, random);
        // Zero means no tensor has been written yet; a real offset is never zero, because the
        // header comes first.
        if (model.first_tensor_end == 0) {
            model.first_tensor_end = out.size();
        }
    }
    return model;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // The folder must exist already. The temporary stream closes at the end of the statement, so a
    // reader may open the file straight after the call.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace speech_testing
