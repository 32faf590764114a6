#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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
    Fn(F&& f)  // NOLINT: converts from any callable, like std::function
        : callable_(std::make_unique<Callable<std::decay_t<F>>>(std::forward<F>(f))) {}

    Fn(Fn&&) noexcept = default;
    Fn& operator=(Fn&&) noexcept = default;
    Fn& operator=(std::nullptr_t) noexcept {
        callable_.reset();
        return *this;
    }

    R operator()(Args... args) { return callable_->call(std::forward<Args>(args)...); }
    explicit operator bool() const noexcept { return callable_ != nullptr; }

private:
    struct Base {
        virtual ~Base() = default;
        virtual R call(Args&&... args) = 0;
    };
    template <class F>
    struct Callable final : Base {
        template <class G>
        explicit Callable(G&& g) : f(std::forward<G>(g)) {}
        R call(Args&&... args) override { return std::invoke(f, std::forward<Args>(args)...); }
        F f;
    };

    std::unique_ptr<Base> callable_;
};

}  // namespace fw
