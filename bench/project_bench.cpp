// Saves raw interleaved stereo 32-bit float samples as a single-file
// document's project file, then opens it again, and prints the seconds of
// each ("save S", "open S") on standard output:
//   project_bench RATE INPUT.f32 OUTPUT.zsound
// The save includes working out the chunks' hashes, as the first save of a
// freshly decoded file does; the open includes every reader check.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/loudness_raw.hpp"
#include "sound/project/reader.hpp"
#include "sound/project/writer.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: project_bench RATE INPUT.f32 OUTPUT.zsound\n");
        return 1;
    }
    const auto rate = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    std::vector<float> samples = read_raw_floats(argv[2]);
    auto buffer = audio::AudioBuffer::from_interleaved(rate, 2, samples);
    if (!buffer) {
        std::fprintf(stderr, "project_bench: %s\n", buffer.error().fmt().c_str());
        return 1;
    }
    samples = {};
    auto shared = std::make_shared<const audio::AudioBuffer>(std::move(*buffer));
    {
        const session::document::Document document(
            session::document::File{session::document::AudioData::of(shared), {}});
        const auto start = std::chrono::steady_clock::now();
        auto written = project::write_package(
            argv[3], document.to_json(session::package::Manifest{}), project::Backup::No);
        if (!written) {
            std::fprintf(stderr, "project_bench: %s\n", written.error().text().c_str());
            return 1;
        }
        std::printf("save %.6f\n", seconds_since(start));
    }
    shared.reset();
    const auto start = std::chrono::steady_clock::now();
    auto opened = project::read_package(argv[3]);
    if (!opened) {
        std::fprintf(stderr, "project_bench: %s\n", opened.error().debug_text().c_str());
        return 1;
    }
    std::printf("open %.6f\n", seconds_since(start));
    return 0;
}
