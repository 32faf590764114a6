#include "sound/dsp/float_mode.hpp"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace dsp {

namespace {

#if defined(__SSE__)
// MXCSR: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
constexpr unsigned FLUSH_BITS = 0x8040;

unsigned current_mode() {
    return _mm_getcsr();
}

void set_mode(unsigned mode) {
    _mm_setcsr(mode);
}
#else
// Targets without the SSE control register keep their mode.
constexpr unsigned flush_bits = 0;

unsigned current_mode() {
    return 0;
}

void set_mode(unsigned) {}
#endif

}  // namespace

SubnormalsFlushed::SubnormalsFlushed() : saved_mode_(current_mode()) {
    set_mode(saved_mode_ | FLUSH_BITS);
}

SubnormalsFlushed::~SubnormalsFlushed() {
    set_mode(saved_mode_);
}

}  // namespace dsp
