#pragma once
// Built-in settings kept out of the executable's readable text: each is
// stored as its UTF-8 bytes combined by exclusive-or with a keystream started
// from a seed of its own, and turned back into text where it is used. The
// build scrambles them (hidden_scramble.cpp); the panic report scrambles its
// location line with the same keystream.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace services::hidden {

// xorshift64*: the state advances before each byte; the byte is the top 8
// bits of the state times the generator's multiplier. Plain arithmetic, so a
// signal handler may use it.
class Keystream {
public:
    constexpr explicit Keystream(std::uint64_t seed) : state_(seed) {}

    constexpr std::uint8_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint8_t>((state_ * 0x2545F4914F6CDD1DULL) >> 56);
    }

private:
    std::uint64_t state_;
};

// Byte i of `bytes` combined with key byte i of the keystream from `seed`.
// Its own inverse: the same call scrambles and unscrambles.
std::string decode(std::span<const unsigned char> bytes, std::uint64_t seed);

// The setting as text: decoded, or empty when the result is not UTF-8.
std::string text(std::span<const unsigned char> bytes, std::uint64_t seed);

}  // namespace services::hidden
