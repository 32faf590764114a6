/*
 * Gives out chunk bytes, held or freshly encoded, and stores chunks by hash.
 */
#include "sound/document/package.hpp"

#include <utility>

namespace session::package {

ChunkBytes::ChunkBytes(SharedBytes bytes)
    : held_(bytes ? std::move(bytes) : std::make_shared<const std::vector<std::byte>>()),
      size_(held_->size()) {}

ChunkBytes::ChunkBytes(std::uint64_t size, Encoder encode)
    : encode_(std::move(encode)), size_(size) {}

SharedBytes ChunkBytes::load() const {
    if (encode_) {
        auto bytes = std::make_shared<std::vector<std::byte>>(size_);
        encode_(*bytes);
        return bytes;
    }
    // A default-made object holds nothing; an empty vector spares callers a null check.
    return held_ ? held_ : std::make_shared<const std::vector<std::byte>>();
}

const ChunkData* ChunkMap::get(const base::hash::Hash& hash) const {
    auto found = entries_.find(hash);
    return found == entries_.end() ? nullptr : &found->second;
}

bool ChunkMap::insert(const base::hash::Hash& hash, ChunkData chunk) {
    return entries_.try_emplace(hash, std::move(chunk)).second;
}

}  // namespace session::package
