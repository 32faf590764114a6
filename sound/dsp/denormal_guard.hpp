#pragma once
// Flush-to-zero and denormals-are-zero on the calling thread while a guard
// lives: a decaying filter or reverb tail otherwise spends its last seconds
// on subnormal numbers, which cost the processor many times a normal one.
// Every thread that runs processors (the audio callback, offline renders
// and effects) holds one around its work; the previous mode comes back
// when the guard ends.

#include <xmmintrin.h>

namespace dsp {

class DenormalGuard {
public:
    DenormalGuard() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | flush_to_zero | denormals_are_zero);
    }
    ~DenormalGuard() { _mm_setcsr(saved_); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    // MXCSR bits: results that would be subnormal become 0 (bit 15);
    // subnormal inputs count as 0 (bit 6).
    static constexpr unsigned flush_to_zero = 1u << 15;
    static constexpr unsigned denormals_are_zero = 1u << 6;
    unsigned saved_;
};

}  // namespace dsp
