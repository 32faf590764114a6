#pragma once

namespace dsp {

// Whether the processor has AVX2 and FMA; asked once.
bool has_wide_vectors();

// How a copy for wide vectors rounds: `Separate` keeps every multiply and
// add rounded on its own, so that it gives the plain copy's bits; `Fused`
// lets multiplies and adds become one operation, for readings that only
// need to be close.
enum class Rounding { Separate, Fused };

// Runs `body` (a lambda marked always_inline) in a copy compiled for AVX2 on
// processors that have it, and in the plain copy elsewhere. The choice is a
// branch at run time rather than the loader's (target clones resolve before
// a sanitizer's runtime is ready).
template <Rounding rounding = Rounding::Separate, typename Body>
[[gnu::always_inline]] inline auto on_wide_vectors(Body body) {
    if (has_wide_vectors()) {
        if constexpr (rounding == Rounding::Separate) {
            return [&]() __attribute__((target("avx2"))) { return body(); }();
        } else {
            return [&]() __attribute__((target("avx2,fma"))) { return body(); }();
        }
    }
    return body();
}

}  // namespace dsp
