/*
 * Computes discrete Fourier transforms on separate real and imaginary arrays, in three layers. The
 * power-of-two transform recurses in radix-4 passes; the split transform adds a factor of 3 or 5
 * around a power-of-two part; the half-bin transform packs real samples into half as many complex
 * values and untangles the spectrum afterwards. Each resize builds the tables and work arrays its
 * transforms rely on, so it must come first. The transforms write to those work arrays, so one
 * object cannot serve two calls at once. Results are not scaled: forward followed by inverse
 * multiplies the data by the transform size.
 */
#include "audio/dsp/stretch/fft.hpp"

#include <cassert>
#include <cmath>

namespace dsp::stretch {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// The angle is rounded to single precision before its cosine and sine are
// taken, so every table holds the same values whatever built it.
Complex unit(double angle) {
    const auto rounded = static_cast<float>(angle);
    return {std::cos(rounded), std::sin(rounded)};
}

}  // namespace

// ---------------------------------------------------------------- Pow2Fft

void Pow2Fft::resize(std::size_t n) {
    // `n` must be a power of two, since the recursion divides by 4 until it reaches 4, 2 or 1.
    size_ = n;
    // Three quarters of a turn is enough: the highest index radix4 reads is 3 * (n / 4 - 1), for
    // example 9 of 12 entries at size 16.
    const std::size_t count = 3 * n / 4;
    twiddle_re_.resize(count);
    twiddle_im_.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const Complex w = unit(-two_pi * static_cast<double>(k) / static_cast<double>(n));
        twiddle_re_[k] = w.re;
        twiddle_im_[k] = w.im;
    }
    work_re_.assign(n, 0.0f);
    work_im_.assign(n, 0.0f);
}

// The output must not overlap the input: the passes use it as working space while the input is
// still being read, and radix4 declares its pointers as not aliasing.
void Pow2Fft::forward(const float* in_re, const float* in_im, float* out_re, float* out_im) {
    pass<false>(size_, 1, in_re, in_im, out_re, out_im, work_re_.data(), work_im_.data());
}

void Pow2Fft::inverse(const float* in_re, const float* in_im, float* out_re, float* out_im) {
    pass<true>(size_, 1, in_re, in_im, out_re, out_im, work_re_.data(), work_im_.data());
}

// Transforms the `stride` interleaved columns of an n-row block. Larger
// sizes first transform the four decimated sub-blocks (rows of one residue
// mod 4 form one column of a block with four times the stride) into the
// temporary, then combine them with one radix-4 pass.
template <bool Inverse>
void Pow2Fft::pass(std::size_t n, std::size_t stride, const float* src_re, const float* src_im,
                   float* dst_re, float* dst_im, float* tmp_re, float* tmp_im) const {
    // Reached for a transform of size 1 alone, because a block of 4 is handled whole below and is
    // not split into ones.
    if (n == 1) {
        for (std::size_t j = 0; j < stride; ++j) {
            dst_re[j] = src_re[j];
            dst_im[j] = src_im[j];
        }
    } else if (n == 2) {
        for (std::size_t j = 0; j < stride; ++j) {
            const float ar = src_re[j], ai = src_im[j];
            const float br = src_re[stride + j], bi = src_im[stride + j];
            dst_re[j] = ar + br;
            dst_im[j] = ai + bi;
            dst_re[stride + j] = ar - br;
            dst_im[stride + j] = ai - bi;
        }
    } else if (n == 4) {
        radix4<Inverse>(4, stride, src_re, src_im, dst_re, dst_im);
    } else {
        // The sub-blocks swap the roles of `dst` and `tmp`, so their results land in `tmp` and the
        // radix-4 pass can write to `dst` out of place. At size 64, the 4-row blocks go from `src`
        // to `dst`, the 16-row pass from `dst` to `tmp` and the 64-row pass from `tmp` to `dst`.
        // `src` is never written.
        pass<Inverse>(n / 4, 4 * stride, src_re, src_im, tmp_re, tmp_im, dst_re, dst_im);
        radix4<Inverse>(n, stride, tmp_re, tmp_im, dst_re, dst_im);
    }
}

// Merges four transforms of n / 4 rows into one of n rows. Input row 4 * i + r holds bin i of the
// sub-block with residue r; output rows i, i + n / 4, i + n / 2 and i + 3 * n / 4 receive the four
// combined bins.
template <bool Inverse>
void Pow2Fft::radix4(std::size_t n, std::size_t stride, const float* __restrict src_re,
                     const float* __restrict src_im, float* __restrict dst_re,
                     float* __restrict dst_im) const {
    const std::size_t quarter = n / 4;
    // The one table is built for the full size, so smaller blocks step through it. At size 64 a
    // 16-row block has step 4, and i = 3 reads entries 12, 24 and 36.
    const std::size_t twiddle_step = size_ / n;
    // Negating the imaginary part conjugates the forward twiddles, so both directions share the
    // table.
    const float sign = Inverse ? -1.0f : 1.0f;
    for (std::size_t i = 0; i < quarter; ++i) {
        const std::size_t c = i * twiddle_step;
        const float w1r = twiddle_re_[c], w1i = sign * twiddle_im_[c];
        const float w2r = twiddle_re_[2 * c], w2i = sign * twiddle_im_[2 * c];
        const float w3r = twiddle_re_[3 * c], w3i = sign * twiddle_im_[3 * c];
        const float* x0r = src_re + 4 * i * stride;
        const float* x0i = src_im + 4 * i * stride;
        const float* x1r = x0r + stride;
        const float* x1i = x0i + stride;
        const float* x2r = x1r + stride;
        const float* x2i = x1i + stride;
        const float* x3r = x2r + stride;
        const float* x3i = x2i + stride;
        float* y0r = dst_re + i * stride;
        float* y0i = dst_im + i * stride;
        float* y1r = y0r + quarter * stride;
        float* y1i = y0i + quarter * stride;
        float* y2r = y1r + quarter * stride;
        float* y2i = y1i + quarter * stride;
        float* y3r = y2r + quarter * stride;
        float* y3i = y2i + quarter * stride;
        // The twiddles depend on the row and not on the column, so this loop runs over consecutive
        // floats with constant factors.
        for (std::size_t j = 0; j < stride; ++j) {
            const float a0r = x0r[j], a0i = x0i[j];
            const float a1r = x1r[j] * w1r - x1i[j] * w1i;
            const float a1i = x1r[j] * w1i + x1i[j] * w1r;
            const float a2r = x2r[j] * w2r - x2i[j] * w2i;
            const float a2i = x2r[j] * w2i + x2i[j] * w2r;
            const float a3r = x3r[j] * w3r - x3i[j] * w3i;
            const float a3i = x3r[j] * w3i + x3i[j] * w3r;
            const float sum02r = a0r + a2r, sum02i = a0i + a2i;
            const float dif02r = a0r - a2r, dif02i = a0i - a2i;
            const float sum13r = a1r + a3r, sum13i = a1i + a3i;
            // (a1 - a3) turned by -i (forward) or +i (inverse).
            const float rot13r = sign * (a1i - a3i);
            const float rot13i = sign * (a3r - a1r);
            y0r[j] = sum02r + sum13r;
            y0i[j] = sum02i + sum13i;
            y1r[j] = dif02r + rot13r;
            y1i[j] = dif02i + rot13i;
            y2r[j] = sum02r - sum13r;
            y2i[j] = sum02i - sum13i;
            y3r[j] = dif02r - rot13r;
            y3i[j] = dif02i - rot13i;
        }
    }
}

// --------------------------------------------------------------- SplitFft

void SplitFft::resize(std::size_t size) {
    // Moves all factors of two into `inner_`: 640 becomes 128 * 5 and 1536 becomes 512 * 3. `size`
    // must not be 0.
    inner_ = 1;
    outer_ = size;
    while (outer_ % 2 == 0) {
        inner_ *= 2;
        outer_ /= 2;
    }
    // final_dfts has kernels for 3 and 5, and 1 bypasses it through the pass-through plan.
    assert(outer_ == 1 || outer_ == 3 || outer_ == 5);
    inner_fft_.resize(inner_);
    scratch_re_.assign(size, 0.0f);
    scratch_im_.assign(size, 0.0f);

    // The first sub-transform would have factors of 1, so it gets no entries and the table starts
    // with s = 1. At size 12 (inner 4, outer 3), s = 2 and d = 3 fill entry 7 with half a turn,
    // which apply_twiddles uses on output 11.
    const std::size_t twiddles = (outer_ - 1) * inner_;
    outer_twiddle_re_.resize(twiddles);
    outer_twiddle_im_.resize(twiddles);
    for (std::uint64_t s = 1; s < outer_; ++s) {
        for (std::uint64_t d = 0; d < inner_; ++d) {
            const Complex w = unit(-two_pi * static_cast<double>(d * s) / static_cast<double>(size));
            outer_twiddle_re_[d + (s - 1) * inner_] = w.re;
            outer_twiddle_im_[d + (s - 1) * inner_] = w.im;
        }
    }

    // The plan is rebuilt on each resize. Its order matters: the inner transforms read what
    // Deinterleave left in the scratch arrays, and the last two steps work in place on what the
    // inner transforms wrote.
    plan_.clear();
    if (outer_ == 1) {
        plan_.push_back({StepKind::PassThrough, 0});
        return;
    }
    plan_.push_back({StepKind::Deinterleave, 0});
    for (std::uint64_t s = 0; s < outer_; ++s) {
        plan_.push_back({StepKind::InnerFft, s * inner_});
    }
    plan_.push_back({StepKind::Twiddles, 0});
    plan_.push_back({StepKind::FinalDfts, 0});
}

void SplitFft::forward(const float* in_re, const float* in_im, float* out_re, float* out_im) {
    run<false>(in_re, in_im, out_re, out_im);
}

void SplitFft::inverse(const float* in_re, const float* in_im, float* out_re, float* out_im) {
    run<true>(in_re, in_im, out_re, out_im);
}

// The steps hand data on through the scratch and output arrays, so all steps of one transform need
// the same output pointers and the same direction.
template <bool Inverse>
void SplitFft::run(const float* in_re, const float* in_im, float* out_re, float* out_im) {
    for (const Step& step : plan_) {
        run_step<Inverse>(step, in_re, in_im, out_re, out_im);
    }
}

template <bool Inverse>
void SplitFft::run_step(const Step& step, const float* in_re, const float* in_im, float* out_re,
                        float* out_im) {
    const auto inner_transform = [&](const float* re, const float* im, float* to_re, float* to_im) {
        if constexpr (Inverse) {
            inner_fft_.inverse(re, im, to_re, to_im);
        } else {
            inner_fft_.forward(re, im, to_re, to_im);
        }
    };
    switch (step.kind) {
    case StepKind::PassThrough:
        inner_transform(in_re, in_im, out_re, out_im);
        break;
    case StepKind::Deinterleave:
        // Gathers every `outer_`-th sample into a contiguous run. At size 12 with outer 3, inputs
        // 0, 3, 6, 9 fill scratch 0 to 3 and inputs 1, 4, 7, 10 fill scratch 4 to 7.
        for (std::uint64_t s = 0; s < outer_; ++s) {
            for (std::uint64_t i = 0; i < inner_; ++i) {
                scratch_re_[s * inner_ + i] = in_re[outer_ * i + s];
                scratch_im_[s * inner_ + i] = in_im[outer_ * i + s];
            }
        }
        break;
    case StepKind::InnerFft:
        inner_transform(scratch_re_.data() + step.offset, scratch_im_.data() + step.offset,
                        out_re + step.offset, out_im + step.offset);
        break;
    case StepKind::Twiddles:
        apply_twiddles<Inverse>(out_re, out_im);
        break;
    case StepKind::FinalDfts:
        final_dfts<Inverse>(out_re, out_im);
        break;
    }
}

template <bool Inverse>
void SplitFft::apply_twiddles(float* __restrict out_re, float* __restrict out_im) const {
    const float sign = Inverse ? -1.0f : 1.0f;
    const std::size_t count = outer_twiddle_re_.size();
    // Skips the first sub-transform, which needs no turning, and so lines up output and table
    // indices.
    float* re = out_re + inner_;
    float* im = out_im + inner_;
    for (std::size_t j = 0; j < count; ++j) {
        const float wr = outer_twiddle_re_[j], wi = sign * outer_twiddle_im_[j];
        const float xr = re[j], xi = im[j];
        re[j] = xr * wr - xi * wi;
        im[j] = xr * wi + xi * wr;
    }
}

// For each i, replaces the values at i, i + n, i + 2 * n and so on by their 3- or 5-point
// transform. This works in place because each round loads all its values before storing any.
template <bool Inverse>
void SplitFft::final_dfts(float* __restrict out_re, float* __restrict out_im) const {
    // The forward kernels turn by -i where the inverse turns by +i.
    const float sign = Inverse ? -1.0f : 1.0f;
    const std::size_t n = inner_;
    if (outer_ == 3) {
        constexpr float half = 0.5f, sin60 = 0.8660254f;
        for (std::size_t i = 0; i < n; ++i) {
            const float x0r = out_re[i], x0i = out_im[i];
            const float x1r = out_re[i + n], x1i = out_im[i + n];
            const float x2r = out_re[i + 2 * n], x2i = out_im[i + 2 * n];
            const float sr = x1r + x2r, si = x1i + x2i;
            const float dr = x1r - x2r, di = x1i - x2i;
            const float tr = x0r - half * sr, ti = x0i - half * si;
            // -i * sin60 * d (forward)
            const float rr = sign * sin60 * di, ri = -sign * sin60 * dr;
            out_re[i] = x0r + sr;
            out_im[i] = x0i + si;
            out_re[i + n] = tr + rr;
            out_im[i + n] = ti + ri;
            out_re[i + 2 * n] = tr - rr;
            out_im[i + 2 * n] = ti - ri;
        }
        return;
    }
    // Cosines and sines of 72 and 144 degrees, the angles of a fifth and two fifths of a turn.
    constexpr float c1 = 0.309017f, c2 = -0.809017f;
    constexpr float s1 = 0.95105654f, s2 = 0.58778524f;
    for (std::size_t i = 0; i < n; ++i) {
        const float x0r = out_re[i], x0i = out_im[i];
        const float x1r = out_re[i + n], x1i = out_im[i + n];
        const float x2r = out_re[i + 2 * n], x2i = out_im[i + 2 * n];
        const float x3r = out_re[i + 3 * n], x3i = out_im[i + 3 * n];
        const float x4r = out_re[i + 4 * n], x4i = out_im[i + 4 * n];
        const float a1r = x1r + x4r, a1i = x1i + x4i;
        const float b1r = x1r - x4r, b1i = x1i - x4i;
        const float a2r = x2r + x3r, a2i = x2i + x3i;
        const float b2r = x2r - x3r, b2i = x2i - x3i;
        // Cosine parts of bins 1/4 and 2/3, and the sine parts before the turn.
        const float e1r = x0r + c1 * a1r + c2 * a2r, e1i = x0i + c1 * a1i + c2 * a2i;
        // Doubling the angles for bin 2 turns 72 into 144 and 144 into 288 degrees. The latter has
        // the cosine of 72 and its negated sine, so c1 and c2 swap here and s1 enters `o2r` and
        // `o2i` with a minus.
        const float e2r = x0r + c2 * a1r + c1 * a2r, e2i = x0i + c2 * a1i + c1 * a2i;
        const float o1r = s1 * b1r + s2 * b2r, o1i = s1 * b1i + s2 * b2i;
        const float o2r = s2 * b1r - s1 * b2r, o2i = s2 * b1i - s1 * b2i;
        // Bin 1 = e1 - i o1, bin 4 = e1 + i o1 (forward); likewise 2 and 3.
        out_re[i] = x0r + a1r + a2r;
        out_im[i] = x0i + a1i + a2i;
        out_re[i + n] = e1r + sign * o1i;
        out_im[i + n] = e1i - sign * o1r;
        out_re[i + 4 * n] = e1r - sign * o1i;
        out_im[i + 4 * n] = e1i + sign * o1r;
        out_re[i + 2 * n] = e2r + sign * o2i;
        out_im[i + 2 * n] = e2i - sign * o2r;
        out_re[i + 3 * n] = e2r - sign * o2i;
        out_im[i + 3 * n] = e2i + sign * o2r;
    }
}

// --------------------------------------------------------- HalfBinRealFft

void HalfBinRealFft::resize(std::size_t n) {
    // `n` must be even, and n / 2 must be a size the complex transform accepts.
    size_ = n;
    const std::size_t half = n / 2;
    freq_re_.assign(half, 0.0f);
    freq_im_.assign(half, 0.0f);
    time_re_.assign(half, 0.0f);
    time_im_.assign(half, 0.0f);
    const auto size = static_cast<double>(n);
    // Both loops over bin pairs run up to n / 4 inclusive, hence the extra entry. A mirror bin
    // needs no entry of its own because it is derived from its partner's.
    post_twiddles_.resize(n / 4 + 1);
    for (std::size_t i = 0; i < post_twiddles_.size(); ++i) {
        // The 0.5 places the bins halfway between the usual frequencies. The further quarter turn
        // cancels the factor i that the odd samples carry from being packed as imaginary parts.
        post_twiddles_[i] = unit(-two_pi * (static_cast<double>(i) + 0.5) / size - two_pi / 4.0);
    }
    pre_twiddles_.resize(half);
    for (std::size_t j = 0; j < half; ++j) {
        // Turning the packed values by this angle shifts the complex transform up by half a bin.
        pre_twiddles_[j] = unit(-two_pi * static_cast<double>(j) / size);
    }
    complex_fft_.resize(half);
}

// Fills n / 2 bins, where bin k is the sum of samples[m] turned by -2 pi (k + 0.5) m / n. Even
// samples travel as real parts and odd samples as imaginary parts.
void HalfBinRealFft::forward(const float* samples, Complex* bins) {
    const std::size_t half = size_ / 2;
    for (std::size_t j = 0; j < half; ++j) {
        const Complex z = Complex{samples[2 * j], samples[2 * j + 1]} * pre_twiddles_[j];
        time_re_[j] = z.re;
        time_im_[j] = z.im;
    }
    complex_fft_.forward(time_re_.data(), time_im_.data(), freq_re_.data(), freq_im_.data());
    // The bound is inclusive so that an odd `half` covers its middle bin, which is its own mirror:
    // i = 2 at half 5. With an even `half` the middle pair is visited twice, as 3 and 4 and then 4
    // and 3 at half 8, giving the same values up to rounding.
    for (std::size_t i = 0; i <= half / 2; ++i) {
        const std::size_t mirror = half - 1 - i;
        const Complex a{freq_re_[i], freq_im_[i]};
        const Complex b = conj(Complex{freq_re_[mirror], freq_im_[mirror]});
        // Since the samples are real, the sum and difference with the conjugated mirror separate
        // the spectra of the even and the odd samples.
        const Complex even = (a + b) * 0.5f;
        const Complex odd = (a - b) * 0.5f;
        const Complex turned = post_twiddles_[i] * odd;
        bins[i] = even + turned;
        bins[mirror] = conj(even - turned);
    }
}

// Runs the steps of forward backwards with conjugated twiddles, overwriting the same work arrays;
// `bins` is left unchanged.
void HalfBinRealFft::inverse(const Complex* bins, float* samples) {
    const std::size_t half = size_ / 2;
    for (std::size_t i = 0; i <= half / 2; ++i) {
        const std::size_t mirror = half - 1 - i;
        const Complex a = bins[i];
        const Complex b = conj(bins[mirror]);
        // Without the halving that forward applies, `low` and `high` are twice the packed
        // spectrum. Together with the n / 2 from an unscaled complex inverse, this makes the
        // overall factor n.
        const Complex sum = a + b;
        const Complex turned = conj(post_twiddles_[i]) * (a - b);
        const Complex low = sum + turned;
        const Complex high = conj(sum - turned);
        freq_re_[i] = low.re;
        freq_im_[i] = low.im;
        freq_re_[mirror] = high.re;
        freq_im_[mirror] = high.im;
    }
    complex_fft_.inverse(freq_re_.data(), freq_im_.data(), time_re_.data(), time_im_.data());
    for (std::size_t j = 0; j < half; ++j) {
        const Complex z = Complex{time_re_[j], time_im_[j]} * conj(pre_twiddles_[j]);
        samples[2 * j] = z.re;
        samples[2 * j + 1] = z.im;
    }
}

}  // namespace dsp::stretch
