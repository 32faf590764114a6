/*
 * Gives errors their text, prints and aborts on fatal ones, and demangles type names. The view a
 * platform error hands out points into that error's own string, so it must not outlive the error.
 */
#include "framework/core/error.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fw {

Error Error::platform(std::string text) {
    Error error(Kind::Platform);
    error.text_ = std::move(text);
    return error;
}

std::string_view Error::message() const {
    switch (kind_) {
        case Kind::EntityReleased:
            return "entity released";
        case Kind::NoCurrentWindow:
            return "entity has no current window";
        case Kind::WindowNotFound:
            return "window not found";
        case Kind::AppReleased:
            return "app was released";
        case Kind::AppQuitting:
            return "app is quitting";
        case Kind::Busy:
            return "being updated";
        case Kind::Platform:
            return text_;
    }
    // Reached only if kind_ holds a value outside the enumerators.
    return text_;
}

namespace detail {

void fatal(std::string_view message, const char* file, int line) {
    // A string_view need not end in a null byte, so the length goes along as the precision.
    std::fprintf(stderr, "fatal: %.*s (%s:%d)\n", static_cast<int>(message.size()), message.data(),
                 file, line);
    std::fflush(stderr);
    std::abort();
}

std::string type_name(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter; on failure the
    // mangled name is returned.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace detail
}  // namespace fw
