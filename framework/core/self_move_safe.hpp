#pragma once

#include <type_traits>
#include <utility>

namespace fw {

// A builder's fields, held as one aggregate and moved as one. A chain such
// as `row = std::move(row).child(…)` moves a builder onto itself, which a
// member-wise move does not survive (a vector moved onto itself is left
// empty); this move leaves an object moved onto itself as it was. A builder
// derives from `SelfMoveSafe<ItsFields>` and leaves its own moves defaulted.
template <class Fields>
struct SelfMoveSafe : Fields {
    SelfMoveSafe() = default;
    explicit SelfMoveSafe(Fields fields) : Fields(std::move(fields)) {}
    SelfMoveSafe(const SelfMoveSafe&) = default;
    SelfMoveSafe(SelfMoveSafe&&) noexcept(std::is_nothrow_move_constructible_v<Fields>) = default;
    SelfMoveSafe& operator=(const SelfMoveSafe&) = default;
    SelfMoveSafe& operator=(SelfMoveSafe&& other) noexcept(
        std::is_nothrow_move_assignable_v<Fields>) {
        if (this != &other) {
            Fields::operator=(std::move(other));
        }
        return *this;
    }
    ~SelfMoveSafe() = default;
};

}  // namespace fw
