#pragma once
// A WAV file as the decoding library is shown it: each "cue " chunk states
// no more points than the decoder keeps as chapters. The library makes a
// chapter of every point a chunk states, so a chunk of millions of them
// would take memory many times the file's size for chapters never kept.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "sound/codecs/decode/byte_source.hpp"

namespace codec {

// A source whose bytes at a few places read as given instead.
class PatchedSource final : public ByteSource {
public:
    struct Patch {
        std::uint64_t offset = 0;
        std::array<std::uint8_t, 4> bytes{};
    };

    PatchedSource(std::unique_ptr<ByteSource> inner, std::vector<Patch> patches)
        : inner_(std::move(inner)), patches_(std::move(patches)) {}

    std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> into) override;
    std::expected<void, std::error_code> seek(std::uint64_t offset) override;
    std::optional<std::uint64_t> size() const override { return inner_->size(); }

private:
    std::unique_ptr<ByteSource> inner_;
    std::vector<Patch> patches_;
    std::uint64_t position_ = 0;
};

// The source unchanged unless it is a RIFF WAVE file with a "cue " chunk
// that states more points than `MAX_CHAPTERS`; then one that states that
// many. The source is left at its start.
std::expected<std::unique_ptr<ByteSource>, AudioError> with_cue_counts_capped(
    std::unique_ptr<ByteSource> source);

}  // namespace codec
