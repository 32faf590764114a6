#pragma once
// The layout of a speech model file in whisper.cpp's format, and the check a
// file passes before the library reads it. The library trusts its input: an
// unknown weight type aborts the process, a huge mel count or vocabulary
// length crashes or hangs it, and a file cut short loads as an empty model
// that crashes later. So every count is held to the range real models use and
// every declared byte must lie inside the file; a weight that is not a number
// aborts it in the middle of a transcription, so none may be.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <vector>

namespace ml::speech {

inline constexpr std::uint32_t MODEL_MAGIC = 0x67676d6c;  // "ggml", little-endian
inline constexpr std::int32_t MEL_FFT_BINS = 201;         // 400-point transform
inline constexpr std::int32_t SPACE_TOKEN = 220;          // " " in every vocabulary

// The eleven 32-bit values after the magic, in file order.
struct HyperParameters {
    std::int32_t n_vocab = 0;
    std::int32_t n_audio_ctx = 0;
    std::int32_t n_audio_state = 0;
    std::int32_t n_audio_head = 0;
    std::int32_t n_audio_layer = 0;
    std::int32_t n_text_ctx = 0;
    std::int32_t n_text_state = 0;
    std::int32_t n_text_head = 0;
    std::int32_t n_text_layer = 0;
    std::int32_t n_mels = 0;
    std::int32_t ftype = 0;
};

// One tensor the model must hold: its name, its extents (first the fastest)
// and the library's element type code.
struct TensorShape {
    std::string name;
    std::vector<std::int32_t> extents;
    std::int32_t type = 0;
};

// Why the hyper-parameters are unusable, or nothing.
std::expected<void, std::string> check_hyper_parameters(const HyperParameters& params);

// Every tensor of a model with these (checked) hyper-parameters, in the order
// the library's converter writes them.
std::vector<TensorShape> tensor_shapes(const HyperParameters& params);

// Bytes of one tensor's data; none when its extents do not fit its type.
std::expected<std::uint64_t, std::string> tensor_bytes(const TensorShape& shape);

// Walks the open file from its start (magic, hyper-parameters, mel filters,
// vocabulary, every tensor record with every value a number) and leaves it
// at its start again. The text says what is wrong, naming the section.
std::expected<HyperParameters, std::string> check_model_file(std::FILE* file);

}  // namespace ml::speech
