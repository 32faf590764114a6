#pragma once
// Reading the raw interleaved 32-bit float files that the bench scripts make
// with sox, shared by our programs and the loudness reference program.

#include <cstdio>
#include <vector>

inline std::vector<float> read_raw_floats(const char* path) {
    std::vector<float> samples;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return samples;
    }
    float chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, sizeof(float), 65536, file)) > 0) {
        samples.insert(samples.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return samples;
}
