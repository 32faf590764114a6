// Decodes each file named on the command line with the program's decoder
// and prints what it holds, so that a benchmark can check the work was done.

#include <cstdio>

#include "sound/codecs/decode/decode_file.hpp"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const auto decoded = codec::decode_file(argv[i], session::DecodeLimits::STANDARD);
        if (!decoded) {
            std::fprintf(stderr, "%s: %s\n", argv[i], decoded.error().fmt().c_str());
            return 1;
        }
        std::printf("%s: %llu frames, %llu channels, %u Hz\n", argv[i],
                    static_cast<unsigned long long>(decoded->frames()),
                    static_cast<unsigned long long>(decoded->channels()), decoded->sample_rate());
    }
    return 0;
}
