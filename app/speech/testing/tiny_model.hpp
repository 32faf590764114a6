#pragma once
// A speech model small enough to write in a test: whisper.cpp's real file
// layout (header, mel filters, vocabulary, every tensor) with tiny sizes and
// random weights from a fixed seed, in the weight type the header names. Its words are gibberish,
// but the library runs it from start to end.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "app/speech/model_file.hpp"

namespace speech_testing {

ml::speech::HyperParameters tiny_parameters();

// The file's bytes and where each section ends, so tests can damage one.
struct ModelBytes {
    std::string bytes;
    std::size_t header_end = 0;
    std::size_t filters_end = 0;
    std::size_t vocabulary_end = 0;
    std::size_t first_tensor_end = 0;
    std::map<std::string, std::size_t, std::less<>>
        tensor_data;  // where each tensor's values start
};

ModelBytes tiny_model(const ml::speech::HyperParameters& params, std::uint32_t seed = 7);

void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace speech_testing
