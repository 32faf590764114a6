#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/dsp/stretch/complex.hpp"

namespace dsp::stretch {

// Unnormalised complex FFT of a power-of-two size on split arrays (real parts
// and imaginary parts apart), out of place: a radix-4 Stockham autosort.
// Forward Y[k] = sum y[j] e^(-2 pi i j k / n); inverse the same with +.
class Pow2Fft {
public:
    void resize(std::size_t n);

    void forward(const float* in_re, const float* in_im, float* out_re, float* out_im);
    void inverse(const float* in_re, const float* in_im, float* out_re, float* out_im);

private:
    template <bool Inverse>
    void pass(std::size_t n, std::size_t stride, const float* src_re, const float* src_im,
              float* dst_re, float* dst_im, float* tmp_re, float* tmp_im) const;
    template <bool Inverse>
    void radix4(std::size_t n, std::size_t stride, const float* src_re, const float* src_im,
                float* dst_re, float* dst_im) const;
    template <bool Inverse>
    void last_radix4(const float* src_re, const float* src_im, float* dst_re, float* dst_im) const;

    std::size_t size_ = 0;
    // Entry k = e^(-2 pi i k / n), 3n/4 entries.
    std::vector<float> twiddle_re_;
    std::vector<float> twiddle_im_;
    std::vector<float> work_re_;
    std::vector<float> work_im_;
    // The twiddles of the top pass, grouped for four butterflies at a time.
    std::vector<float> last_twiddle_re_;
    std::vector<float> last_twiddle_im_;
};

// Complex FFT of size 2^a * m with m in {1, 3, 5}: m power-of-two FFTs of
// the de-interleaved input, twiddles, then m-point DFTs. The computation is a
// plan of steps built once per size.
class SplitFft {
public:
    void resize(std::size_t size);
    std::size_t plan_length() const { return plan_.size(); }

    void forward(const float* in_re, const float* in_im, float* out_re, float* out_im);
    void inverse(const float* in_re, const float* in_im, float* out_re, float* out_im);

private:
    enum class StepKind : std::uint8_t { PassThrough, Deinterleave, InnerFft, Twiddles, FinalDfts };
    struct Step {
        StepKind kind;
        std::uint64_t offset;
    };

    template <bool Inverse>
    void run(const float* in_re, const float* in_im, float* out_re, float* out_im);
    template <bool Inverse>
    void run_step(const Step& step, const float* in_re, const float* in_im, float* out_re,
                  float* out_im);
    void deinterleave(const float* in, float* out) const;
    template <bool Inverse>
    void apply_twiddles(float* out_re, float* out_im) const;
    template <bool Inverse>
    void final_dfts(float* out_re, float* out_im) const;

    Pow2Fft inner_fft_;
    std::uint64_t inner_ = 1;
    std::uint64_t outer_ = 1;
    std::vector<float> scratch_re_;
    std::vector<float> scratch_im_;
    // Entry d + (s - 1) * inner = e^(-2 pi i d s / size).
    std::vector<float> outer_twiddle_re_;
    std::vector<float> outer_twiddle_im_;
    std::vector<Step> plan_;
};

// Real FFT of even size N whose N/2 bins sit at the frequencies (k + 1/2)/N:
// X[k] = sum_m x[m] e^(-2 pi i m (k + 1/2) / N). inverse(forward(x)) = N x.
class HalfBinRealFft {
public:
    void resize(std::size_t n);

    // N samples to N/2 bins.
    void forward(const float* samples, Complex* bins);
    // N/2 bins to N samples.
    void inverse(const Complex* bins, float* samples);

private:
    void fold_forward(Complex* bins, std::size_t i) const;
    void fold_inverse(const Complex* bins, std::size_t i);

    std::size_t size_ = 0;
    std::vector<float> freq_re_;
    std::vector<float> freq_im_;
    std::vector<float> time_re_;
    std::vector<float> time_im_;
    // Entry i = e^(i (-2 pi (i + 1/2) / N - pi/2)), N/4 + 1 entries, real
    // and imaginary parts apart.
    std::vector<float> post_re_;
    std::vector<float> post_im_;
    // Entry j = e^(-2 pi i j / N), N/2 entries.
    std::vector<float> pre_re_;
    std::vector<float> pre_im_;
    SplitFft complex_fft_;
};

}  // namespace dsp::stretch
