// Walks 20 chosen folders of 500 subfolders with 10 audio files each
// (100,000 files in 10,020 folders) as a batch does, several rounds, and
// prints each round's rate: "round R: A files/s".
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/editor/core/audio_files.hpp"

namespace fs = std::filesystem;

// The tree is built once under a fresh temporary folder, so every round walks the same files and
// only `expand_chosen_paths` is timed. The tree is removed on success and on a wrong count alike.
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    // `mkdtemp` replaces the six X's in place, so the string must be writable, and `root` may take
    // its path only after the call.
    std::string pattern = (fs::temp_directory_path() / "vantro-collect-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const fs::path root = pattern;
    std::vector<fs::path> chosen;
    for (int top = 0; top < 20; ++top) {
        chosen.push_back(root / fmt::format("chosen {:02}", top));
        for (int folder = 0; folder < 500; ++folder) {
            const fs::path dir = chosen.back() / fmt::format("take {:03}", folder);
            fs::create_directories(dir);
            for (int file = 0; file < 10; ++file) {
                // The temporary stream creates an empty file and closes it at the end of the
                // statement.
                std::ofstream(dir / fmt::format("clip {}.wav", file));
            }
        }
    }
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const auto found = sound_app::editor::expand_chosen_paths(chosen);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // 20 × 500 × 10 files were made. A walk that missed some would show a rate for less work,
        // so the run stops here.
        if (found.size() != 100000) {
            std::fprintf(stderr, "collect: found %zu files, not 100000\n", found.size());
            fs::remove_all(root);
            return 1;
        }
        std::printf("round %d: %.0f files/s\n", round + 1,
                    static_cast<double>(found.size()) / took.count());
    }
    fs::remove_all(root);
    return 0;
}
