/*
 * Wraps a pair of FFTW plans, one per direction, for a single transform size. create validates the
 * size, plans on scratch buffers under a process-wide lock and hands out a shared immutable
 * object. forward and inverse then run those plans without the lock on the caller's buffers, after
 * checking length and alignment.
 */
#include "sound/dsp/fft/real_fft.hpp"

#include <bit>
#include <initializer_list>
#include <mutex>

#include <fftw3.h>

namespace dsp {
namespace {

// Also keeps the size well inside the int that FFTW takes.
constexpr std::size_t MAX_SIZE = std::size_t{1} << 24;

// FFTW's planner is not thread-safe; only executing a finished plan is.
std::mutex& planner_lock() {
    static std::mutex lock;
    return lock;
}

fftwf_complex* as_fftw(Complex* values) {
    return reinterpret_cast<fftwf_complex*>(values);
}

// Plans are made in estimate mode: measuring costs 0.2 to 2 s per size in
// every run of the program, far more than it gains at the sizes we use.
constexpr unsigned PLAN_FLAGS = FFTW_ESTIMATE;

// FFTW may run a plan on other arrays only if they are aligned like those it was planned with.
// Planning uses 64-byte aligned FftVectors, whose alignment offset is 0.
bool aligned(const void* data) {
    return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(data))) == 0;
}

}  // namespace

std::expected<std::shared_ptr<const RealFft>, AudioError> RealFft::create(std::size_t size) {
    if (size < 2 || size > MAX_SIZE || !std::has_single_bit(size)) {
        return std::unexpected(
            AudioError::invalid("FFT size must be a power of two from 2 to 16777216"));
    }
    const int n = static_cast<int>(size);
    // These serve only for planning and are freed on return. As they are two separate arrays, the
    // plans are out of place, and callers must not pass overlapping buffers.
    FftVector<float> time(size);
    FftVector<Complex> bins(size / 2 + 1);
    std::lock_guard guard(planner_lock());
    auto* forward = fftwf_plan_dft_r2c_1d(n, time.data(), as_fftw(bins.data()), PLAN_FLAGS);
    auto* inverse = fftwf_plan_dft_c2r_1d(n, as_fftw(bins.data()), time.data(), PLAN_FLAGS);
    if (forward == nullptr || inverse == nullptr) {
        // One direction may have been planned although the other failed; the lock is still held
        // for destroying it.
        for (auto* plan : {forward, inverse}) {
            if (plan != nullptr)
                fftwf_destroy_plan(plan);
        }
        return std::unexpected(AudioError::invalid("the FFT could not be planned"));
    }
    return std::shared_ptr<const RealFft>(new RealFft(size, forward, inverse));
}

RealFft::RealFft(std::size_t size, fftwf_plan_s* forward, fftwf_plan_s* inverse)
    : size_(size), forward_(forward), inverse_(inverse) {}

RealFft::~RealFft() {
    // Destroying a plan touches planner state too, so it takes the same lock.
    std::lock_guard guard(planner_lock());
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(inverse_);
}

bool RealFft::forward(std::span<float> time, std::span<Complex> bins) const {
    if (time.size() != size_ || bins.size() != this->bins() || !aligned(time.data()) ||
        !aligned(bins.data())) {
        return false;
    }
    fftwf_execute_dft_r2c(forward_, time.data(), as_fftw(bins.data()));
    return true;
}

bool RealFft::inverse(std::span<Complex> bins, std::span<float> time) const {
    if (time.size() != size_ || bins.size() != this->bins() || !aligned(time.data()) ||
        !aligned(bins.data())) {
        return false;
    }
    fftwf_execute_dft_c2r(inverse_, as_fftw(bins.data()), time.data());
    return true;
}

}  // namespace dsp
