#pragma once
// Caption lines: short runs of consecutive transcribed words that read as one
// caption, broken at sentence ends, long pauses and 200 characters.

#include <cstdint>
#include <string>
#include <vector>

#include "app/speech/transcribe.hpp"

namespace ml::transcribe {

struct CaptionLine {
    std::string text;
    double start = 0;
    double end = 0;
    std::uint64_t word_count = 0;
};

// Every word of every segment lands in exactly one line, in order.
std::vector<CaptionLine> caption_lines(const std::vector<Segment>& segments);

}  // namespace ml::transcribe
