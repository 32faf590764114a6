/*
 * Discrete Fourier transforms for the stretch engine, in three layers: power-of-two sizes, sizes
 * with an extra factor of 3 or 5, and real signals whose bins sit half a bin above the usual grid.
 * The real transform packs sample pairs into complex values and hands a half-size problem to
 * SplitFft, which in turn runs Pow2Fft on its power-of-two parts. Each layer's resize must come
 * before its transforms, since it builds the tables and buffers they read. Transforms write to
 * those member buffers, so one object can run only one at a time. Nothing is normalised: forward
 * followed by inverse returns the input times the size.
 */
#include "sound/dsp/stretch/fft.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "sound/dsp/stretch/lanes.hpp"

namespace dsp::stretch {
namespace {

constexpr double TWO_PI = 6.283185307179586476925286766559;

// The angle is rounded to single precision before its cosine and sine are
// taken, so every table holds the same values whatever built it.
Complex unit(double angle) {
    const auto rounded = static_cast<float>(angle);
    return {std::cos(rounded), std::sin(rounded)};
}

// Spreads the four results of a butterfly `step` floats apart. With vectors the step must be at
// least four, or a store would overwrite part of the one before it.
template <typename T>
[[gnu::always_inline]] inline void store_quad(float* p, std::size_t step,
                                              const std::array<T, 4>& v) {
    store(p, v[0]);
    store(p + step, v[1]);
    store(p + 2 * step, v[2]);
    store(p + 3 * step, v[3]);
}

// The four complex inputs or outputs of a radix-4 butterfly, split into real and imaginary parts.
// With T = float it is one butterfly, with T = Vec four side by side.
template <typename T>
struct Lanes4 {
    std::array<T, 4> re;
    std::array<T, 4> im;
};

// Rows of four values (row k holding x0..x3 of butterfly k) become the
// columns x_q of four butterflies.
inline std::array<Vec, 4> transpose_rows(const float* rows) {
    // Column q collects rows[q], rows[4 + q], rows[8 + q] and rows[12 + q], so lane k of every
    // column belongs to butterfly k.
    return transpose(load(rows), load(rows + 4), load(rows + 8), load(rows + 12));
}

// The 4-point DFT of (x0, w1 x1, w2 x2, w3 x3); the twiddles come
// conjugated for the inverse.
template <bool Inverse, typename T>
[[gnu::always_inline]] inline Lanes4<T> butterfly4(const Lanes4<T>& x, const std::array<T, 3>& wr,
                                                   const std::array<T, 3>& wi) {
    // The direction only changes the quarter turn of a1 - a3 here, as the caller has already
    // conjugated the twiddles.
    const float sign = Inverse ? -1.0f : 1.0f;
    const T a0r = x.re[0], a0i = x.im[0];
    const T a1r = x.re[1] * wr[0] - x.im[1] * wi[0];
    const T a1i = x.re[1] * wi[0] + x.im[1] * wr[0];
    const T a2r = x.re[2] * wr[1] - x.im[2] * wi[1];
    const T a2i = x.re[2] * wi[1] + x.im[2] * wr[1];
    const T a3r = x.re[3] * wr[2] - x.im[3] * wi[2];
    const T a3i = x.re[3] * wi[2] + x.im[3] * wr[2];
    const T sum02r = a0r + a2r, sum02i = a0i + a2i;
    const T dif02r = a0r - a2r, dif02i = a0i - a2i;
    const T sum13r = a1r + a3r, sum13i = a1i + a3i;
    // (a1 - a3) turned by -i (forward) or +i (inverse).
    const T rot13r = sign * (a1i - a3i);
    const T rot13i = sign * (a3r - a1r);
    // Example, forward with unit twiddles and inputs 1, 2, 3, 4: the sums are 4 and 6, a0 - a2 is
    // -2 and the turned difference is 2i, which gives 10, -2 + 2i, -2 and -2 - 2i.
    return {{sum02r + sum13r, dif02r + rot13r, sum02r - sum13r, dif02r - rot13r},
            {sum02i + sum13i, dif02i + rot13i, sum02i - sum13i, dif02i - rot13i}};
}

// Sum and difference of rows 0 and 1 of a two-row block at column j. Its only twiddle would be 1
// and there is no quarter turn, so the same code serves both directions.
template <typename T>
[[gnu::always_inline]] inline void butterfly2(const float* src_re, const float* src_im,
                                              float* dst_re, float* dst_im, std::size_t stride,
                                              std::size_t j) {
    const T ar = load_as<T>(src_re + j), ai = load_as<T>(src_im + j);
    const T br = load_as<T>(src_re + stride + j), bi = load_as<T>(src_im + stride + j);
    store(dst_re + j, ar + br);
    store(dst_im + j, ai + bi);
    store(dst_re + stride + j, ar - br);
    store(dst_im + stride + j, ai - bi);
}

// One radix-4 butterfly of a Stockham pass: inputs `in_step` apart, outputs
// `out_step` apart, at column j.
struct Column {
    const float* in_re;
    const float* in_im;
    // Distance in floats between inputs x_q and x_(q+1) of one butterfly: the stride of the pass.
    std::size_t in_step;
    float* out_re;
    float* out_im;
    // Distance between outputs y_q and y_(q+1): a quarter of the block, so the four results land
    // in four separate quarters of the destination.
    std::size_t out_step;
};

// Written out without loops over q, so that every value stays in a register.
template <bool Inverse, typename T>
[[gnu::always_inline]] inline void column_butterfly4(const Column& c, std::size_t j,
                                                     const float (&wr)[3], const float (&wi)[3]) {
    const std::size_t a = c.in_step;
    const Lanes4<T> x{{load_as<T>(c.in_re + j), load_as<T>(c.in_re + a + j),
                       load_as<T>(c.in_re + 2 * a + j), load_as<T>(c.in_re + 3 * a + j)},
                      {load_as<T>(c.in_im + j), load_as<T>(c.in_im + a + j),
                       load_as<T>(c.in_im + 2 * a + j), load_as<T>(c.in_im + 3 * a + j)}};
    // Adding a scalar to a zero T repeats it in every lane: all columns of a row share the same
    // three twiddles.
    const Lanes4<T> y = butterfly4<Inverse, T>(x, {T{} + wr[0], T{} + wr[1], T{} + wr[2]},
                                               {T{} + wi[0], T{} + wi[1], T{} + wi[2]});
    store_quad(c.out_re + j, c.out_step, y.re);
    store_quad(c.out_im + j, c.out_step, y.im);
}

// Values at j of split arrays, multiplied in place by a twiddle table.
struct Twiddled {
    float* re;
    float* im;
    const float* w_re;
    const float* w_im;
};

// The table holds forward twiddles; the inverse uses their conjugates by flipping the sign of the
// imaginary part, so one table serves both directions.
template <bool Inverse, typename T>
[[gnu::always_inline]] inline void twiddle(const Twiddled& t, std::size_t j) {
    const float sign = Inverse ? -1.0f : 1.0f;
    const T wr = load_as<T>(t.w_re + j), wi = sign * load_as<T>(t.w_im + j);
    const T xr = load_as<T>(t.re + j), xi = load_as<T>(t.im + j);
    store(t.re + j, xr * wr - xi * wi);
    store(t.im + j, xr * wi + xi * wr);
}

// The 3-point DFT in place over out[i + r n], r < 3; the forward kernel
// turns by -i where the inverse turns by +i.
template <bool Inverse, typename T>
[[gnu::always_inline]] inline void dft3(float* out_re, float* out_im, std::size_t n,
                                        std::size_t i) {
    const float sign = Inverse ? -1.0f : 1.0f;
    constexpr float half = 0.5f, sin60 = 0.8660254f;
    // All three inputs are read before the first store, because the results go back to the same
    // places.
    const T x0r = load_as<T>(out_re + i), x0i = load_as<T>(out_im + i);
    const T x1r = load_as<T>(out_re + i + n), x1i = load_as<T>(out_im + i + n);
    const T x2r = load_as<T>(out_re + i + 2 * n), x2i = load_as<T>(out_im + i + 2 * n);
    const T sr = x1r + x2r, si = x1i + x2i;
    const T dr = x1r - x2r, di = x1i - x2i;
    // Bins 1 and 2 share this part, as the cosines of 120 and 240 degrees are both -0.5. Example,
    // forward on 1, 2, 3: s = 5, d = -1, t = -1.5, the turned part is 0.866i, and the bins are 6,
    // -1.5 + 0.866i and -1.5 - 0.866i.
    const T tr = x0r - half * sr, ti = x0i - half * si;
    // -i * sin60 * d (forward)
    const T rr = sign * sin60 * di, ri = -sign * sin60 * dr;
    store(out_re + i, x0r + sr);
    store(out_im + i, x0i + si);
    store(out_re + i + n, tr + rr);
    store(out_im + i + n, ti + ri);
    store(out_re + i + 2 * n, tr - rr);
    store(out_im + i + 2 * n, ti - ri);
}

// The 5-point DFT in place over out[i + r n], r < 5.
template <bool Inverse, typename T>
[[gnu::always_inline]] inline void dft5(float* out_re, float* out_im, std::size_t n,
                                        std::size_t i) {
    const float sign = Inverse ? -1.0f : 1.0f;
    // Cosines and sines of 72 and 144 degrees, the steps of a fifth of a turn.
    constexpr float c1 = 0.309017f, c2 = -0.809017f;
    constexpr float s1 = 0.95105654f, s2 = 0.58778524f;
    const T x0r = load_as<T>(out_re + i), x0i = load_as<T>(out_im + i);
    const T x1r = load_as<T>(out_re + i + n), x1i = load_as<T>(out_im + i + n);
    const T x2r = load_as<T>(out_re + i + 2 * n), x2i = load_as<T>(out_im + i + 2 * n);
    const T x3r = load_as<T>(out_re + i + 3 * n), x3i = load_as<T>(out_im + i + 3 * n);
    const T x4r = load_as<T>(out_re + i + 4 * n), x4i = load_as<T>(out_im + i + 4 * n);
    // Inputs 1 and 4 (and 2 and 3) have conjugate twiddles, so their sums need only the cosines
    // and their differences only the sines. That halves the products.
    const T a1r = x1r + x4r, a1i = x1i + x4i;
    const T b1r = x1r - x4r, b1i = x1i - x4i;
    const T a2r = x2r + x3r, a2i = x2i + x3i;
    const T b2r = x2r - x3r, b2i = x2i - x3i;
    // Cosine parts of bins 1/4 and 2/3, and the sine parts before the turn.
    const T e1r = x0r + c1 * a1r + c2 * a2r, e1i = x0i + c1 * a1i + c2 * a2i;
    // Bin 2 doubles the angles: x1 turns by 144 degrees and x2 by 288, whose cosine equals that of
    // 72 and whose sine is its negative. Hence c1 and c2 swap places, and s1 enters o2 with a
    // minus.
    const T e2r = x0r + c2 * a1r + c1 * a2r, e2i = x0i + c2 * a1i + c1 * a2i;
    const T o1r = s1 * b1r + s2 * b2r, o1i = s1 * b1i + s2 * b2i;
    const T o2r = s2 * b1r - s1 * b2r, o2i = s2 * b1i - s1 * b2i;
    // Bin 1 = e1 - i o1, bin 4 = e1 + i o1 (forward); likewise 2 and 3.
    store(out_re + i, x0r + a1r + a2r);
    store(out_im + i, x0i + a1i + a2i);
    store(out_re + i + n, e1r + sign * o1i);
    store(out_im + i + n, e1i - sign * o1r);
    store(out_re + i + 4 * n, e1r - sign * o1i);
    store(out_im + i + 4 * n, e1i + sign * o1r);
    store(out_re + i + 2 * n, e2r + sign * o2i);
    store(out_im + i + 2 * n, e2i - sign * o2r);
    store(out_re + i + 3 * n, e2r - sign * o2i);
    store(out_im + i + 3 * n, e2i + sign * o2r);
}

}  // namespace

// ---------------------------------------------------------------- Pow2Fft

void Pow2Fft::resize(std::size_t n) {
    size_ = n;
    // A butterfly i below n/4 reads entries i, 2i and 3i, the highest being 3n/4 - 3, so the last
    // quarter of the circle is never needed.
    const std::size_t count = 3 * n / 4;
    twiddle_re_.resize(count);
    twiddle_im_.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const Complex w = unit(-TWO_PI * static_cast<double>(k) / static_cast<double>(n));
        twiddle_re_[k] = w.re;
        twiddle_im_[k] = w.im;
    }
    // One work array of n floats per part is enough, since each level of the recursion covers
    // exactly n values, whatever its stride.
    work_re_.assign(n, 0.0f);
    work_im_.assign(n, 0.0f);

    // For the top pass, per group of four butterflies: their w1s, w2s, w3s.
    const bool grouped = (n / 4) % LANES == 0;
    // The vector form of the top pass needs n/4 to be a multiple of the lane count. Sizes 4 and 8
    // fail this, leave these tables empty and take the general loop in radix4, which tests the
    // same condition.
    last_twiddle_re_.assign(grouped ? count : 0, 0.0f);
    last_twiddle_im_.assign(grouped ? count : 0, 0.0f);
    for (std::size_t i = 0; grouped && i < n / 4; ++i) {
        // Each group takes twelve entries. Example: i = 5 is lane 1 of group 1, so group = 13, and
        // twiddles 5, 10 and 15 go to entries 13, 17 and 21.
        const std::size_t group = i / LANES * 3 * LANES + i % LANES;
        for (std::size_t q = 1; q < 4; ++q) {
            last_twiddle_re_[group + (q - 1) * LANES] = twiddle_re_[q * i];
            last_twiddle_im_[group + (q - 1) * LANES] = twiddle_im_[q * i];
        }
    }
}

// Input and output must be separate arrays of size_ floats: the output also serves as workspace
// while the input is still being read. The input is left unchanged.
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
    // At every level n * stride equals size_. The stride grows by four each time, so the recursion
    // ends at 1, 2 or 4 rows, depending on the size: 64 goes to 16 and 4, while 32 goes to 8 and
    // 2.
    if (n == 1) {
        std::copy_n(src_re, stride, dst_re);
        std::copy_n(src_im, stride, dst_im);
    } else if (n == 2) {
        std::size_t j = 0;
        for (; j + LANES <= stride; j += LANES) {
            butterfly2<Vec>(src_re, src_im, dst_re, dst_im, stride, j);
        }
        for (; j < stride; ++j) {
            butterfly2<float>(src_re, src_im, dst_re, dst_im, stride, j);
        }
    } else if (n == 4) {
        radix4<Inverse>(4, stride, src_re, src_im, dst_re, dst_im);
    } else {
        // Destination and temporary swap roles on the way down, so that the sub-blocks end up in
        // tmp and the last pass lands in dst without a copy. For size 64 the data goes from src to
        // dst, to tmp and back to dst. Only the innermost level reads src.
        pass<Inverse>(n / 4, 4 * stride, src_re, src_im, tmp_re, tmp_im, dst_re, dst_im);
        radix4<Inverse>(n, stride, tmp_re, tmp_im, dst_re, dst_im);
    }
}

template <bool Inverse>
void Pow2Fft::radix4(std::size_t n, std::size_t stride, const float* __restrict src_re,
                     const float* __restrict src_im, float* __restrict dst_re,
                     float* __restrict dst_im) const {
    const std::size_t quarter = n / 4;
    // A stride of 1 means n == size_, which last_radix4 relies on: it takes its quarter from size_
    // and its twiddles from the table built for the full size.
    if (stride == 1 && quarter % LANES == 0) {
        last_radix4<Inverse>(src_re, src_im, dst_re, dst_im);
        return;
    }
    // The table is laid out for size_, so a smaller block steps through it faster. Example: with
    // size_ = 64 and n = 16 the step is 4, and butterfly i = 3 reads entries 12, 24 and 36.
    const std::size_t twiddle_step = size_ / n;
    const float sign = Inverse ? -1.0f : 1.0f;
    for (std::size_t i = 0; i < quarter; ++i) {
        const std::size_t c = i * twiddle_step;
        const float wr[3] = {twiddle_re_[c], twiddle_re_[2 * c], twiddle_re_[3 * c]};
        const float wi[3] = {sign * twiddle_im_[c], sign * twiddle_im_[2 * c],
                             sign * twiddle_im_[3 * c]};
        // Butterfly i reads the neighbouring rows 4i to 4i + 3 and writes rows i, i + n/4, i + n/2
        // and i + 3n/4. This reordering leaves the final output in natural order, with no bit
        // reversal.
        const Column column{src_re + 4 * i * stride, src_im + 4 * i * stride, stride,
                            dst_re + i * stride,     dst_im + i * stride,     quarter * stride};
        // Strides are powers of four, so either the vector loop covers every column or, at a
        // stride of 1, the scalar loop does the single one.
        std::size_t j = 0;
        for (; j + LANES <= stride; j += LANES) {
            column_butterfly4<Inverse, Vec>(column, j, wr, wi);
        }
        for (; j < stride; ++j) {
            column_butterfly4<Inverse, float>(column, j, wr, wi);
        }
    }
}

// The top pass has a stride of 1: four neighbouring butterflies at a time,
// their inputs transposed out of the source rows, their twiddles from a
// table laid out for it.
template <bool Inverse>
void Pow2Fft::last_radix4(const float* __restrict src_re, const float* __restrict src_im,
                          float* __restrict dst_re, float* __restrict dst_im) const {
    const std::size_t quarter = size_ / 4;
    const float sign = Inverse ? -1.0f : 1.0f;
    for (std::size_t i = 0; i < quarter; i += LANES) {
        const Lanes4<Vec> x{transpose_rows(src_re + 4 * i), transpose_rows(src_im + 4 * i)};
        // Butterflies i to i + 3 own twelve twiddles, hence 3 * i: four w1s, then four w2s, then
        // four w3s.
        const float* wr = last_twiddle_re_.data() + 3 * i;
        const float* wi = last_twiddle_im_.data() + 3 * i;
        const Lanes4<Vec> y = butterfly4<Inverse, Vec>(
            x, {load(wr), load(wr + LANES), load(wr + 2 * LANES)},
            {sign * load(wi), sign * load(wi + LANES), sign * load(wi + 2 * LANES)});
        store_quad(dst_re + i, quarter, y.re);
        store_quad(dst_im + i, quarter, y.im);
    }
}

// --------------------------------------------------------------- SplitFft

void SplitFft::resize(std::size_t size) {
    // Splits the size into a power of two and an odd rest, for example 96 = 32 * 3. The size must
    // not be 0, as halving it would never end.
    inner_ = 1;
    outer_ = size;
    while (outer_ % 2 == 0) {
        inner_ *= 2;
        outer_ /= 2;
    }
    // final_dfts has kernels for 3 and 5 only, and treats every outer size except 3 as 5. A size
    // such as 480 = 32 * 15 is not supported.
    assert(outer_ == 1 || outer_ == 3 || outer_ == 5);
    inner_fft_.resize(inner_);
    scratch_re_.assign(size, 0.0f);
    scratch_im_.assign(size, 0.0f);

    // Part 0 would be multiplied by 1 throughout, so the table starts with part 1; apply_twiddles
    // skips the first inner_ outputs to match.
    const std::size_t twiddles = (outer_ - 1) * inner_;
    outer_twiddle_re_.resize(twiddles);
    outer_twiddle_im_.resize(twiddles);
    for (std::uint64_t s = 1; s < outer_; ++s) {
        for (std::uint64_t d = 0; d < inner_; ++d) {
            const Complex w =
                unit(-TWO_PI * static_cast<double>(d * s) / static_cast<double>(size));
            outer_twiddle_re_[d + (s - 1) * inner_] = w.re;
            outer_twiddle_im_[d + (s - 1) * inner_] = w.im;
        }
    }

    // The steps depend on each other's results and must run in this order. For size 12 they are
    // the deinterleave, inner transforms at offsets 0, 4 and 8, the twiddles and the final DFTs.
    plan_.clear();
    if (outer_ == 1) {
        // A pure power of two needs no splitting and goes straight from input to output, leaving
        // the scratch arrays unused.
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

// Runs the whole plan in order. The steps pass their data on through the scratch arrays and then
// the output, so the output holds intermediate values until the last step is done.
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
            deinterleave(in_re, scratch_re_.data());
            deinterleave(in_im, scratch_im_.data());
            break;
        // Transforms one part from scratch to the same offset of the output. The parts do not
        // overlap, and the two arrays are distinct as Pow2Fft needs.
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

// out[s * inner + i] = in[outer * i + s]; for three parts twelve values at a
// time, shuffled.
void SplitFft::deinterleave(const float* __restrict in, float* __restrict out) const {
    std::uint64_t i = 0;
    if (outer_ == 3) {
        float* out1 = out + inner_;
        float* out2 = out + 2 * inner_;
        for (; i + LANES <= inner_; i += LANES) {
            // Shuffle indices 0 to 3 pick from the first vector and 4 to 7 from the second. With i
            // = 0, a, b and c hold in[0..11]; the first line gathers 0, 3 and 6 from a and b, then
            // adds 9 from c. The other two collect 1, 4, 7, 10 and 2, 5, 8, 11.
            const Vec a = load(in + 3 * i), b = load(in + 3 * i + 4), c = load(in + 3 * i + 8);
            store(out + i, shuffle<0, 1, 2, 5>(shuffle<0, 3, 6, 0>(a, b), c));
            store(out1 + i, shuffle<0, 1, 2, 6>(shuffle<1, 4, 7, 0>(a, b), c));
            store(out2 + i, shuffle<0, 1, 4, 7>(shuffle<2, 5, 0, 0>(a, b), c));
        }
    }
    // Takes what the vector loop left over, and everything when there are five parts.
    for (; i < inner_; ++i) {
        for (std::uint64_t s = 0; s < outer_; ++s) {
            out[s * inner_ + i] = in[outer_ * i + s];
        }
    }
}

template <bool Inverse>
void SplitFft::apply_twiddles(float* __restrict out_re, float* __restrict out_im) const {
    // The table covers parts 1 and up back to back, in the same layout as the output from inner_
    // on, so one running index serves both.
    const std::size_t count = outer_twiddle_re_.size();
    const Twiddled twiddled{out_re + inner_, out_im + inner_, outer_twiddle_re_.data(),
                            outer_twiddle_im_.data()};
    std::size_t j = 0;
    for (; j + LANES <= count; j += LANES) {
        twiddle<Inverse, Vec>(twiddled, j);
    }
    for (; j < count; ++j) {
        twiddle<Inverse, float>(twiddled, j);
    }
}

template <bool Inverse>
void SplitFft::final_dfts(float* __restrict out_re, float* __restrict out_im) const {
    // Entry i of each part goes into one small DFT, whose bin r lands at i + r * inner_. That is
    // already the final bin order.
    const std::size_t n = inner_;
    std::size_t i = 0;
    if (outer_ == 3) {
        for (; i + LANES <= n; i += LANES) {
            dft3<Inverse, Vec>(out_re, out_im, n, i);
        }
        for (; i < n; ++i) {
            dft3<Inverse, float>(out_re, out_im, n, i);
        }
        return;
    }
    for (; i + LANES <= n; i += LANES) {
        dft5<Inverse, Vec>(out_re, out_im, n, i);
    }
    for (; i < n; ++i) {
        dft5<Inverse, float>(out_re, out_im, n, i);
    }
}

// --------------------------------------------------------- HalfBinRealFft

void HalfBinRealFft::resize(std::size_t n) {
    // n must be even, and n / 2 must be a size SplitFft accepts. Example: n = 192 gives 96 = 32 *
    // 3.
    size_ = n;
    const std::size_t half = n / 2;
    freq_re_.assign(half, 0.0f);
    freq_im_.assign(half, 0.0f);
    time_re_.assign(half, 0.0f);
    time_im_.assign(half, 0.0f);
    const auto size = static_cast<double>(n);
    // One entry per mirrored pair, plus one because the scalar fold loops run up to and including
    // half / 2.
    post_re_.resize(n / 4 + 1);
    post_im_.resize(n / 4 + 1);
    for (std::size_t i = 0; i < post_re_.size(); ++i) {
        // The half-bin shift gives the 0.5. The extra quarter turn is the factor -i that separates
        // the odd samples, which were packed as imaginary parts.
        const Complex w = unit(-TWO_PI * (static_cast<double>(i) + 0.5) / size - TWO_PI / 4.0);
        post_re_[i] = w.re;
        post_im_[i] = w.im;
    }
    pre_re_.resize(half);
    pre_im_.resize(half);
    for (std::size_t j = 0; j < half; ++j) {
        // Turning packed pair j by j / n of a circle shifts the spectrum by half a bin, so that an
        // ordinary transform of half the size can follow.
        const Complex w = unit(-TWO_PI * static_cast<double>(j) / size);
        pre_re_[j] = w.re;
        pre_im_[j] = w.im;
    }
    complex_fft_.resize(half);
}

namespace {

// Bins i.. of the half-bin spectrum and their mirrors n - 1 - i.. pair up;
// four pairs at a time while the two groups cannot meet.
bool apart(std::size_t i, std::size_t half) {
    // The groups are i to i + 3 and half - 4 - i to half - 1 - i. Example: with half = 12, i = 0
    // pairs bins 0..3 with 8..11; at i = 4 the groups would overlap, as 15 is not below 12, and
    // the scalar loop takes over.
    return 2 * i + 2 * LANES - 1 < half;
}

Vec reversed(Vec v) {
    return shuffle<3, 2, 1, 0>(v, v);
}

// The forward fold of bins at i and their mirrors: X[i] = E + w D and
// X[mirror] = conj(E - w D) for E, D the even and odd parts.
template <typename T>
[[gnu::always_inline]] inline std::array<ComplexOf<T>, 2> fold_forward_at(ComplexOf<T> a,
                                                                          ComplexOf<T> mirrored,
                                                                          ComplexOf<T> w) {
    const ComplexOf<T> b = conj(mirrored);
    const ComplexOf<T> even = scaled(a + b, 0.5f);
    const ComplexOf<T> odd = scaled(a - b, 0.5f);
    // E and D are the half-size spectra of the even and odd samples, D still carrying a factor i
    // that w removes. Since the samples are real, the same two values also give the mirror bin.
    const ComplexOf<T> turned = w * odd;
    return {even + turned, conj(even - turned)};
}

// The inverse: Z[i] = S + T and Z[mirror] = conj(S - T).
template <typename T>
[[gnu::always_inline]] inline std::array<ComplexOf<T>, 2> fold_inverse_at(ComplexOf<T> a,
                                                                          ComplexOf<T> mirrored,
                                                                          ComplexOf<T> w) {
    const ComplexOf<T> b = conj(mirrored);
    const ComplexOf<T> sum = a + b;
    // Leaves out the halving of the forward fold, so a fold and its inverse double the values.
    // Together with the half-size transform's factor of n / 2, this makes the round trip scale by
    // n.
    const ComplexOf<T> turned = conj(w) * (a - b);
    return {sum + turned, conj(sum - turned)};
}

// Mirror bins run downwards as i runs upwards, so their lanes are flipped after loading and again
// before storing.
ComplexOf<Vec> reversed(ComplexOf<Vec> v) {
    return {reversed(v.re), reversed(v.im)};
}

}  // namespace

void HalfBinRealFft::fold_forward(Complex* bins, std::size_t i) const {
    // In an odd half the middle bin is its own mirror; both results are then the same value, and
    // writing it twice does no harm.
    const std::size_t mirror = size_ / 2 - 1 - i;
    const auto [low, high] =
        fold_forward_at<float>({freq_re_[i], freq_im_[i]}, {freq_re_[mirror], freq_im_[mirror]},
                               {post_re_[i], post_im_[i]});
    bins[i] = {low.re, low.im};
    bins[mirror] = {high.re, high.im};
}

// Fills the frequency buffers from the bins, which stay as they are. The buffers' earlier contents
// are lost.
void HalfBinRealFft::fold_inverse(const Complex* bins, std::size_t i) {
    const std::size_t mirror = size_ / 2 - 1 - i;
    const auto [low, high] = fold_inverse_at<float>(
        {bins[i].re, bins[i].im}, {bins[mirror].re, bins[mirror].im}, {post_re_[i], post_im_[i]});
    freq_re_[i] = low.re;
    freq_im_[i] = low.im;
    freq_re_[mirror] = high.re;
    freq_im_[mirror] = high.im;
}

void HalfBinRealFft::forward(const float* samples, Complex* bins) {
    const std::size_t half = size_ / 2;
    std::size_t j = 0;
    for (; j + LANES <= half; j += LANES) {
        const Vec low = load(samples + 2 * j);
        const Vec high = load(samples + 2 * j + 4);
        // Even samples become the real parts and odd samples the imaginary parts.
        const ComplexOf<Vec> x{shuffle<0, 2, 4, 6>(low, high), shuffle<1, 3, 5, 7>(low, high)};
        const ComplexOf<Vec> z =
            x * ComplexOf<Vec>{load(pre_re_.data() + j), load(pre_im_.data() + j)};
        store(time_re_.data() + j, z.re);
        store(time_im_.data() + j, z.im);
    }
    for (; j < half; ++j) {
        const ComplexOf<float> z = ComplexOf<float>{samples[2 * j], samples[2 * j + 1]} *
                                   ComplexOf<float>{pre_re_[j], pre_im_[j]};
        time_re_[j] = z.re;
        time_im_[j] = z.im;
    }
    complex_fft_.forward(time_re_.data(), time_im_.data(), freq_re_.data(), freq_im_.data());
    std::size_t i = 0;
    for (; apart(i, half); i += LANES) {
        // The first bin of the mirrored group, which spans four bins up to half - 1 - i.
        const std::size_t mirror = half - LANES - i;
        const auto [low, high] =
            fold_forward_at<Vec>({load(freq_re_.data() + i), load(freq_im_.data() + i)},
                                 reversed(ComplexOf<Vec>{load(freq_re_.data() + mirror),
                                                         load(freq_im_.data() + mirror)}),
                                 {load(post_re_.data() + i), load(post_im_.data() + i)});
        store_lanes(bins + i, low);
        store_lanes(bins + mirror, reversed(high));
    }
    // With an even half this visits the middle pair twice: for half = 8, i = 4 repeats bins 4 and
    // 3. That is harmless because the fold reads the frequency buffers and writes only to bins.
    for (; i <= half / 2; ++i) {
        fold_forward(bins, i);
    }
}

// Undoes forward in reverse order: fold, half-size inverse transform, then the conjugate turn. The
// samples come out n times too large, and scaling them is left to the caller.
void HalfBinRealFft::inverse(const Complex* bins, float* samples) {
    const std::size_t half = size_ / 2;
    std::size_t i = 0;
    for (; apart(i, half); i += LANES) {
        const std::size_t mirror = half - LANES - i;
        const auto [low, high] =
            fold_inverse_at<Vec>(load_lanes(bins + i), reversed(load_lanes(bins + mirror)),
                                 {load(post_re_.data() + i), load(post_im_.data() + i)});
        store(freq_re_.data() + i, low.re);
        store(freq_im_.data() + i, low.im);
        store(freq_re_.data() + mirror, reversed(high.re));
        store(freq_im_.data() + mirror, reversed(high.im));
    }
    for (; i <= half / 2; ++i) {
        fold_inverse(bins, i);
    }
    complex_fft_.inverse(freq_re_.data(), freq_im_.data(), time_re_.data(), time_im_.data());
    std::size_t j = 0;
    for (; j + LANES <= half; j += LANES) {
        const ComplexOf<Vec> z =
            ComplexOf<Vec>{load(time_re_.data() + j), load(time_im_.data() + j)} *
            conj(ComplexOf<Vec>{load(pre_re_.data() + j), load(pre_im_.data() + j)});
        // Interleaves the parts again: the first store holds pairs j and j + 1 as re, im, re, im,
        // the second pairs j + 2 and j + 3.
        store(samples + 2 * j, shuffle<0, 4, 1, 5>(z.re, z.im));
        store(samples + 2 * j + 4, shuffle<2, 6, 3, 7>(z.re, z.im));
    }
    for (; j < half; ++j) {
        const ComplexOf<float> z = ComplexOf<float>{time_re_[j], time_im_[j]} *
                                   conj(ComplexOf<float>{pre_re_[j], pre_im_[j]});
        samples[2 * j] = z.re;
        samples[2 * j + 1] = z.im;
    }
}

}  // namespace dsp::stretch
