#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "sound/dsp/stretch/complex.hpp"

// Four floats processed as one, so that the engine's loops run four lanes at
// a time on any target. Every lane does exactly the scalar operations, so
// results do not depend on the lane count. memcpy keeps loads and stores
// unaligned-safe.
namespace dsp::stretch {

using Vec = float __attribute__((vector_size(16)));
using IVec = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t LANES = 4;

inline Vec load(const float* p) {
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline IVec load(const std::int32_t* p) {
    IVec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Two neighbouring complex values: re, im of p[0], then of p[1].
inline Vec load(const Complex* p) {
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(float* p, Vec v) {
    std::memcpy(p, &v, sizeof v);
}
inline void store(std::int32_t* p, IVec v) {
    std::memcpy(p, &v, sizeof v);
}

// Scalar counterparts, so that one kernel serves four lanes and one.
template <typename T>
T load_as(const float* p) {
    if constexpr (std::is_same_v<T, float>) {
        return *p;
    } else {
        return load(p);
    }
}
inline void store(float* p, float v) {
    *p = v;
}

inline Vec splat(float x) {
    return Vec{x, x, x, x};
}
inline IVec splat(std::int32_t x) {
    return IVec{x, x, x, x};
}

// Lanes where the mask is set from a, the others from b.
inline Vec select(IVec mask, Vec a, Vec b) {
    return std::bit_cast<Vec>((mask & std::bit_cast<IVec>(a)) | (~mask & std::bit_cast<IVec>(b)));
}
inline IVec select(IVec mask, IVec a, IVec b) {
    return (mask & a) | (~mask & b);
}
inline bool all(IVec mask) {
#if defined(__SSE__)
    return _mm_movemask_ps(std::bit_cast<__m128>(mask)) == 0xf;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

// Toward zero; only for lanes within the int32 range.
inline IVec truncate(Vec v) {
    return __builtin_convertvector(v, IVec);
}
inline Vec to_float(IVec v) {
    return __builtin_convertvector(v, Vec);
}

// Lanes I0..I3 of the eight lanes of a then b.
template <int I0, int I1, int I2, int I3>
inline Vec shuffle(Vec a, Vec b) {
    return __builtin_shufflevector(a, b, I0, I1, I2, I3);
}

// Rows r0..r3 become columns: result q holds lane q of every row.
inline std::array<Vec, 4> transpose(Vec r0, Vec r1, Vec r2, Vec r3) {
    const Vec t0 = shuffle<0, 4, 1, 5>(r0, r1);
    const Vec t1 = shuffle<0, 4, 1, 5>(r2, r3);
    const Vec t2 = shuffle<2, 6, 3, 7>(r0, r1);
    const Vec t3 = shuffle<2, 6, 3, 7>(r2, r3);
    return {shuffle<0, 1, 4, 5>(t0, t1), shuffle<2, 3, 6, 7>(t0, t1), shuffle<0, 1, 4, 5>(t2, t3),
            shuffle<2, 3, 6, 7>(t2, t3)};
}

// A complex value per lane (T = Vec) or a single one (T = float), with the
// products of `Complex`, so that one kernel serves four lanes and one.
template <typename T>
struct ComplexOf {
    T re;
    T im;
};
using ComplexLanes = ComplexOf<Vec>;

template <typename T>
[[gnu::always_inline]] inline ComplexOf<T> operator+(ComplexOf<T> a, ComplexOf<T> b) {
    return {a.re + b.re, a.im + b.im};
}
template <typename T>
[[gnu::always_inline]] inline ComplexOf<T> operator-(ComplexOf<T> a, ComplexOf<T> b) {
    return {a.re - b.re, a.im - b.im};
}
template <typename T>
[[gnu::always_inline]] inline ComplexOf<T> operator*(ComplexOf<T> a, ComplexOf<T> b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <typename T>
[[gnu::always_inline]] inline ComplexOf<T> scaled(ComplexOf<T> a, float scale) {
    return {a.re * scale, a.im * scale};
}
template <typename T>
[[gnu::always_inline]] inline ComplexOf<T> conj(ComplexOf<T> a) {
    return {a.re, -a.im};
}

// Four consecutive complex values.
inline ComplexLanes load_lanes(const Complex* p) {
    const Vec low = load(p);
    const Vec high = load(p + 2);
    return {shuffle<0, 2, 4, 6>(low, high), shuffle<1, 3, 5, 7>(low, high)};
}
// Four pairs of floats (first[j], second[j]) at p, one after the other.
inline void store_pairs(void* p, Vec first, Vec second) {
    const Vec low = shuffle<0, 4, 1, 5>(first, second);
    const Vec high = shuffle<2, 6, 3, 7>(first, second);
    std::memcpy(p, &low, sizeof low);
    std::memcpy(static_cast<char*>(p) + sizeof low, &high, sizeof high);
}
inline void store_lanes(Complex* p, ComplexLanes v) {
    store_pairs(p, v.re, v.im);
}

// Lane j takes rows[j][0] and, as `next`, rows[j][1].
struct ComplexPairs {
    ComplexLanes first;
    ComplexLanes next;
};
inline ComplexPairs gather_pairs(const Complex* p0, const Complex* p1, const Complex* p2,
                                 const Complex* p3) {
    const auto [re, im, next_re, next_im] = transpose(load(p0), load(p1), load(p2), load(p3));
    return {{re, im}, {next_re, next_im}};
}

}  // namespace dsp::stretch
