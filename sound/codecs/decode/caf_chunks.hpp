#pragma once
// Our own walk of a CAF file's chunks, to say in our words which chunk a
// damaged header has wrong: the library only says that something was.

#include <optional>
#include <string>

#include "sound/codecs/decode/byte_source.hpp"

namespace codec {

// What is wrong with the chunks of the CAF file in `source`, read from its
// start: a size that runs past the end of the file or is negative (only a
// last "data" chunk may leave its size open), or a chunk too short for what
// it must hold. None when the walk finds nothing wrong.
std::optional<std::string> caf_chunk_fault(ByteSource& source);

}  // namespace codec
