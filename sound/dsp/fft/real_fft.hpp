#pragma once

#include <complex>
#include <cstddef>
#include <expected>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"

struct fftwf_plan_s;

namespace dsp {

using audio::AudioError;
using Complex = std::complex<float>;

// Allocates on the boundary the transforms' vector instructions want, so
// that any buffer made with it can be handed to `RealFft`.
template <typename T>
struct FftAllocator {
    using value_type = T;
    static constexpr std::align_val_t ALIGNMENT{64};

    FftAllocator() = default;
    template <typename U>
    FftAllocator(const FftAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), ALIGNMENT)); }
    void deallocate(T* memory, std::size_t) noexcept { ::operator delete(memory, ALIGNMENT); }

    template <typename U>
    bool operator==(const FftAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using FftVector = std::vector<T, FftAllocator<T>>;

// Forward and inverse real-input FFT of one power-of-two size, over FFTW in
// single precision. A plan is immutable once made and may be run from any
// number of threads at once, each with its own buffers.
class RealFft {
public:
    // Sizes are powers of two from 2 to 2^24.
    static std::expected<std::shared_ptr<const RealFft>, AudioError> create(std::size_t size);

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    ~RealFft();

    std::size_t size() const { return size_; }
    std::size_t bins() const { return size_ / 2 + 1; }

    // Zeroed buffers of the lengths the transforms take.
    FftVector<float> make_time_buffer() const { return FftVector<float>(size_); }
    FftVector<Complex> make_bin_buffer() const { return FftVector<Complex>(bins()); }

    // `size` samples to `bins` complex values. Returns false, doing nothing,
    // when a buffer has the wrong length or is not aligned like the buffers
    // above.
    [[nodiscard]] bool forward(std::span<float> time, std::span<Complex> bins) const;
    // `bins` complex values to `size` samples, not normalised:
    // inverse(forward(x)) = size * x. It overwrites `bins`.
    [[nodiscard]] bool inverse(std::span<Complex> bins, std::span<float> time) const;

private:
    RealFft(std::size_t size, fftwf_plan_s* forward, fftwf_plan_s* inverse);

    std::size_t size_;
    fftwf_plan_s* forward_;
    fftwf_plan_s* inverse_;
};

}  // namespace dsp
