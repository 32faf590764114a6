// Hashes one file with our BLAKE3 on one thread, the way the program hashes
// files, and prints the hex digest.

#include <cstdio>

#include "base/hash.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: blake3_file FILE\n");
        return 2;
    }
    const auto hash = base::hash::blake3_file(argv[1]);
    if (!hash) {
        std::fprintf(stderr, "%s: %s\n", argv[1], hash.error().message().c_str());
        return 1;
    }
    std::printf("%s\n", base::hash::hash_to_hex(*hash).c_str());
    return 0;
}
