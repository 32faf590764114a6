/*
 * Keeps the processor's answer in a function-local static, which the first call initialises
 * thread-safely.
 */
#include "sound/dsp/wide_vectors.hpp"

namespace dsp {

bool has_wide_vectors() {
    static const bool PRESENT = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return PRESENT;
}

}  // namespace dsp
