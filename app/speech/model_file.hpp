#pragma once
// The layout of a speech model file in whisper.cpp's format, and the check a
// file passes before the library reads it. The library trusts its input: an
// unknown weight type aborts the process, a huge mel count or vocabulary
// length crashes or hangs it, and a file cut short loads as an empty model
// that crashes later. So every count is held to the range real models use and
// every declared byte must lie inside the file; a weight that is not a number
// aborts it in the middle of a transcription, so none may be.

#include <cstddef>
#include <cstdint>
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

// A model file open for reading through a buffer of its own. The library
// reads a vocabulary as two reads a token, some hundred thousand of a few
// bytes, and through a stdio stream each would take the stream's lock.
class ModelFile {
public:
    // The file at `path`, or nothing when it cannot be opened.
    static std::expected<ModelFile, std::string> open(const std::string& path);

    ModelFile(ModelFile&& other) noexcept;
    ModelFile& operator=(ModelFile&& other) noexcept;
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;
    ~ModelFile();

    bool is_regular() const { return regular_; }
    std::uint64_t size() const { return size_; }

    // Up to `size` bytes into `output`; fewer only at the end of the file or
    // when the file cannot be read on.
    std::size_t read(void* output, std::size_t size);
    // Reads past up to `length` bytes, as `read` would; what is skipped comes
    // in short pieces (a vocabulary's tokens), so it is read through rather
    // than sought past, most of it already in the buffer.
    std::uint64_t skip(std::uint64_t length);
    // Whether a read came back short, as a stream's end-of-file flag.
    bool ended() const { return ended_; }
    // Back to the first byte.
    void rewind();

private:
    explicit ModelFile(int descriptor);
    // One system read into `output`, waiting out interruptions; 0 at the end
    // or on an error.
    std::size_t read_from_file(std::byte* output, std::size_t size);

    static constexpr std::size_t BUFFER_SIZE = 1 << 16;

    int descriptor_ = -1;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    std::vector<std::byte> buffer_;
    std::size_t buffered_at_ = 0;
    std::size_t buffered_end_ = 0;
    bool ended_ = false;
};

// Walks the open file from its start (magic, hyper-parameters, mel filters,
// vocabulary, every tensor record with every value a number) and leaves it
// at its start again. The text says what is wrong, naming the section.
std::expected<HyperParameters, std::string> check_model_file(ModelFile& file);

}  // namespace ml::speech
