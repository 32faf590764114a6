#include "sound/dsp/wide_vectors.hpp"

namespace dsp {

bool has_wide_vectors() {
    static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return present;
}

}  // namespace dsp
