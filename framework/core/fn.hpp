#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace fw {

template <class Sig>
class Fn;

// Callbacks the framework stores and calls later; they may own move-only
// captures. Not std::move_only_function: libstdc++ 12's, with clang 19 as
// with g++, applies sizeof to each parameter type, so it cannot be named
// with a reference to a type that is still incomplete, such as `App&` inside
// App itself.
template <class R, class... Args>
class Fn<R(Args...)> {
public:
    Fn() noexcept = default;
    Fn(std::nullptr_t) noexcept {}  // NOLINT: like std::function
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Fn> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    Fn(F&& f) {  // NOLINT: converts from any callable, like std::function
        using C = Callable<std::decay_t<F>>;
        if constexpr (FITS_INLINE<C>) {
            callable_ = new (buffer_) C(std::forward<F>(f));
        } else {
            callable_ = new C(std::forward<F>(f));
        }
    }

    Fn(Fn&& other) noexcept { take(other); }
    Fn& operator=(Fn&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    Fn& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~Fn() { reset(); }

    R operator()(Args... args) { return callable_->call(std::forward<Args>(args)...); }
    explicit operator bool() const noexcept { return callable_ != nullptr; }

private:
    // Small callables (a few captured pointers or handles) live inside the
    // Fn, the others on the heap.
    static constexpr std::size_t INLINE_SIZE = 4 * sizeof(void*);

    struct Base {
        virtual ~Base() = default;
        virtual R call(Args&&... args) = 0;
        // Moves the callable into `buffer` and destroys this one.
        virtual Base* move_into(void* buffer) noexcept = 0;
        virtual bool is_inline() const noexcept = 0;
    };
    template <class C>
    static constexpr bool FITS_INLINE =
        sizeof(C) <= INLINE_SIZE && alignof(C) <= alignof(std::max_align_t) &&
        std::is_nothrow_move_constructible_v<C>;
    template <class F>
    struct Callable final : Base {
        template <class G>
        explicit Callable(G&& g) : f(std::forward<G>(g)) {}
        R call(Args&&... args) override { return std::invoke(f, std::forward<Args>(args)...); }
        Base* move_into(void* buffer) noexcept override {
            if constexpr (FITS_INLINE<Callable>) {
                Base* moved = new (buffer) Callable(std::move(f));
                this->~Callable();
                return moved;
            } else {
                return nullptr;  // never inline
            }
        }
        bool is_inline() const noexcept override { return FITS_INLINE<Callable>; }
        F f;
    };

    void take(Fn& other) noexcept {
        if (other.callable_ == nullptr) {
            return;
        }
        if (other.callable_->is_inline()) {
            callable_ = other.callable_->move_into(buffer_);
        } else {
            callable_ = other.callable_;
        }
        other.callable_ = nullptr;
    }
    void reset() noexcept {
        if (callable_ == nullptr) {
            return;
        }
        if (callable_->is_inline()) {
            callable_->~Base();
        } else {
            delete callable_;
        }
        callable_ = nullptr;
    }

    alignas(std::max_align_t) std::byte buffer_[INLINE_SIZE];
    Base* callable_ = nullptr;
};

}  // namespace fw
