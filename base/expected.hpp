#pragma once
// Passing a failure up: libstdc++ 12 has no monadic operations on
// std::expected, and spelling out each early return hides what a function
// does.

#include <expected>
#include <utility>

// `VANTRO_TRY(expression)` evaluates an expression giving a std::expected.
// On failure the enclosing function returns its error (converted to the
// function's own error type); otherwise the whole macro is the value (nothing
// for std::expected<void, E>). A GNU statement expression, which clang and
// GCC both take; `__extension__` keeps -Wpedantic quiet about it.
#define VANTRO_TRY(...)                                                   \
    __extension__({                                                       \
        auto&& vantro_try_result = (__VA_ARGS__);                         \
        if (!vantro_try_result) {                                         \
            return std::unexpected(std::move(vantro_try_result).error()); \
        }                                                                 \
        std::move(vantro_try_result).value();                             \
    })
