// libFuzzer entry: the input is a project file. It is read as the editor
// opens one (every container check, then the document conversion) and as
// the start screen takes its picture.

#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/project/reader.hpp"
#include "sound/project/thumbnail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    const project::zip::MemorySource source(bytes);
    const auto& limits = project::ReadLimits::STANDARD;
    if (auto package = project::read_container(source, limits)) {
        (void)session::document::Document::from_json(*package);
    }
    (void)project::read_thumbnail(bytes, limits);
    return 0;
}
