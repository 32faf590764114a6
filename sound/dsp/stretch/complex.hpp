#pragma once

namespace dsp::stretch {

// A single-precision complex value with the plain textbook products. The
// engine fixes its operation order, and std::complex would route products
// through the library's NaN-recovery path.
struct Complex {
    float re = 0.0f;
    float im = 0.0f;
};

inline Complex operator+(Complex a, Complex b) {
    return {a.re + b.re, a.im + b.im};
}
inline Complex operator-(Complex a, Complex b) {
    return {a.re - b.re, a.im - b.im};
}
inline Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Complex operator*(Complex a, float scale) {
    return {a.re * scale, a.im * scale};
}
inline Complex operator/(Complex a, float divisor) {
    return {a.re / divisor, a.im / divisor};
}
inline Complex& operator+=(Complex& a, Complex b) {
    return a = a + b;
}
inline Complex conj(Complex a) {
    return {a.re, -a.im};
}
inline float norm(Complex a) {
    return a.re * a.re + a.im * a.im;
}

}  // namespace dsp::stretch
