#pragma once
// The failure of a file or system operation: the system's error code, and
// for failures the system has no code of its own for, our own text.

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace base {

struct IoError {
    std::error_code code;
    std::string detail;  // replaces the code's own text when not empty

    std::string message() const { return detail.empty() ? code.message() : detail; }

    // The error the last failed system call left in errno.
    static IoError last() { return {std::error_code(errno, std::generic_category()), {}}; }
    static IoError of(std::errc code, std::string detail = {}) {
        return {std::make_error_code(code), std::move(detail)};
    }
};

}  // namespace base
