// Times Document::to_json of one hour of stereo 48 kHz audio twice on the
// same document: the first call hashes every audio block, the second finds
// the hashes remembered with the audio. Each run starts from a fresh copy of
// the samples, so its first call starts cold.
//
// Usage: document_json [RUNS]. The last line reads
// "document-json: R x (first A s, second B s)", R the speed-up.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "sound/document/document.hpp"

namespace {

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t FRAMES = 3600ull * RATE;

// Noise from a fixed generator, so that no two blocks are alike.
session::document::AudioData::Channels one_hour() {
    session::document::AudioData::Channels channels(2, std::vector<float>(FRAMES));
    std::uint32_t state = 1;
    for (auto& channel : channels) {
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        }
    }
    return channels;
}

double seconds_of(const session::document::Document& document, std::size_t& chunks) {
    const auto start = std::chrono::steady_clock::now();
    const session::package::Package package = document.to_json({});
    const auto end = std::chrono::steady_clock::now();
    chunks = package.chunks.size();
    return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto samples = one_hour();
    const double bytes = static_cast<double>(FRAMES * 2 * sizeof(float));
    double best_first = std::numeric_limits<double>::max();
    double best_second = std::numeric_limits<double>::max();
    for (int run = 1; run <= runs; ++run) {
        auto audio = session::document::AudioData::create(RATE, samples);
        if (!audio) {
            fmt::print(stderr, "document-json: {}\n", audio.error().fmt());
            return 1;
        }
        const session::document::Document document(session::document::File{std::move(*audio), {}});
        std::size_t first_chunks = 0;
        std::size_t second_chunks = 0;
        const double first = seconds_of(document, first_chunks);
        const double second = seconds_of(document, second_chunks);
        if (first_chunks != second_chunks) {
            fmt::print(stderr, "document-json: {} chunks, then {}\n", first_chunks, second_chunks);
            return 1;
        }
        best_first = std::min(best_first, first);
        best_second = std::min(best_second, second);
        fmt::print("run {}: {} chunks; first {:.4f} s ({:.0f} MiB/s), second {:.7f} s\n", run,
                   first_chunks, first, bytes / first / 1048576.0, second);
    }
    fmt::print("document-json: {:.0f} x (first {:.4f} s, second {:.7f} s)\n",
               best_first / best_second, best_first, best_second);
    return 0;
}
