// Writes the fuzzer's first inputs with our own writer: an empty session, a
// short recording (Zstandard chunks, a marker), and one with a part, a
// thumbnail and a foreign entry.
//   project_fuzz_seeds FOLDER

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/document/document.hpp"
#include "sound/project/writer.hpp"

namespace {

// Each channel's 300 floats come to 1200 bytes, well over the 256 below which chunk_method stores
// a chunk uncompressed.
session::package::Package recording() {
    std::vector<std::vector<float>> channels(2, std::vector<float>(300));
    for (std::size_t i = 0; i < 300; ++i) {
        channels[0][i] = std::sin(static_cast<float>(i) * 0.1f);
        // Halving makes the second channel's bytes differ from the first's. Chunks are named by
        // hash, so equal bytes would share one name.
        channels[1][i] = 0.5f * channels[0][i];
    }
    session::Marker marker;
    marker.name = "m";
    marker.start = 10;
    const session::document::Document document(
        session::document::File{*session::document::AudioData::create(8000, std::move(channels)),
                                session::markers::into_shared(std::vector{marker})});
    return document.to_json(session::package::Manifest{});
}

std::vector<std::byte> bytes_of(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: project_fuzz_seeds FOLDER\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    session::package::Package everything =
        session::document::Document(session::Session(48000)).to_json({});
    // Each addition reaches another entry class: a part named "mix" becomes parts/mix.json, the
    // picture goes under its fixed name, and "notes.txt" matches no known name. A part name has to
    // satisfy is_part_name.
    everything.parts["mix"] = base::json::Value{{"gain", 2}};
    everything.thumbnail = bytes_of("\x89PNG\r\n\x1a\n");
    everything.foreign["notes.txt"] = bytes_of("notes");
    const std::pair<const char*, session::package::Package> seeds[] = {
        {"empty.zsound", session::document::Document(session::Session(48000)).to_json({})},
        {"recording.zsound", recording()},
        {"everything.zsound", everything},
    };
    // The first failure ends the run with status 1, and seeds written before it stay in the
    // folder. The folder itself is not made here.
    for (const auto& [name, package] : seeds) {
        if (!project::write_package(folder / name, package, project::Backup::No)) {
            std::fprintf(stderr, "project_fuzz_seeds: %s was not written\n", name);
            return 1;
        }
    }
    return 0;
}
