// Hashes one file as the model install check does (SHA-256, 1 MiB reads) and
// prints the hex digest.

#include <cstdio>

#include "app/speech/model_files.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_sha256 FILE\n");
        return 2;
    }
    auto digest = ml::sha256_of_file(argv[1]);
    if (!digest) {
        std::fprintf(stderr, "%s: %s\n", argv[1], digest.error().display().c_str());
        return 1;
    }
    std::printf("%s\n", digest->c_str());
    return 0;
}
