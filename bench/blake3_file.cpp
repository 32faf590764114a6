// Hashes one file with our BLAKE3 on one thread and prints the hex digest.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "base/files.hpp"
#include "base/hash.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: blake3_file FILE\n");
        return 2;
    }
    base::fs_util::UniqueFd fd(::open(argv[1], O_RDONLY | O_CLOEXEC));
    if (!fd) {
        std::perror(argv[1]);
        return 1;
    }
    // Pieces that stay in the cache between the read and the hashing.
    std::vector<std::byte> buffer(1 << 18);
    base::hash::Hasher hasher;
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            std::perror(argv[1]);
            return 1;
        }
        if (got == 0) {
            break;
        }
        hasher.update(std::span(buffer).first(static_cast<std::size_t>(got)));
    }
    std::printf("%s\n", base::hash::hash_to_hex(hasher.finalize()).c_str());
    return 0;
}
