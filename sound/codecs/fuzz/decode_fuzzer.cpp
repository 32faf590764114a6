// libFuzzer entry: the first byte picks the decoder (its high bit the system
// decoder, which reads a path and takes no hint) and the extension hint of
// the general decoder; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "sound/codecs/decode/byte_source.hpp"
#include "sound/codecs/decode/file_types.hpp"
#include "sound/codecs/decode/general_decoder.hpp"
#include "sound/codecs/decode/pcm_header.hpp"
#include "sound/codecs/decode/system_decoder.hpp"

namespace {

// Small enough that the largest file the limits allow fits the fuzzer's
// memory budget.
session::DecodeLimits fuzz_limits() {
    session::DecodeLimits limits = session::DecodeLimits::STANDARD;
    limits.max_samples = 1 << 24;
    return limits;
}

// The system decoder reads a path: give it the bytes as an anonymous file.
void decode_as_file(std::span<const std::uint8_t> bytes, const session::DecodeLimits& limits) {
    const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
        (void)codec::decode_with_system_decoder("/proc/self/fd/" + std::to_string(fd), limits);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const session::DecodeLimits limits = fuzz_limits();
    const auto extensions = codec::open_extensions();
    const std::string_view extension = extensions[data[0] % extensions.size()];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    if (!codec::sniff_pcm_header(bytes.first(std::min(bytes.size(), codec::SNIFF_HEAD_BYTES)),
                                 limits.max_channels)) {
        return 0;
    }
    if (data[0] & 0x80) {
        decode_as_file(bytes, limits);
    } else {
        (void)codec::decode_with_general_decoder(std::make_unique<codec::MemorySource>(bytes),
                                                 extension, limits);
    }
    return 0;
}
