#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <typeinfo>

namespace fw {

// An expected failure of the framework. Callers decide what it means; most
// drop it and end quietly.
class Error {
public:
    enum class Kind : std::uint8_t {
        EntityReleased,
        NoCurrentWindow,
        WindowNotFound,
        AppReleased,
        AppQuitting,
        // Asked for a value while the entity or window is being updated:
        // the value cannot wait for that update to end.
        Busy,
        Platform,
    };
    static constexpr Kind ENTITY_RELEASED = Kind::EntityReleased;
    static constexpr Kind NO_CURRENT_WINDOW = Kind::NoCurrentWindow;
    static constexpr Kind WINDOW_NOT_FOUND = Kind::WindowNotFound;
    static constexpr Kind APP_RELEASED = Kind::AppReleased;
    static constexpr Kind APP_QUITTING = Kind::AppQuitting;
    static constexpr Kind BUSY = Kind::Busy;

    Error(Kind kind) : kind_(kind) {}  // NOLINT: Error e = Error::EntityReleased
    // A failure reported by the platform (a dialog, the clipboard) in its own words.
    static Error platform(std::string text);

    Kind kind() const { return kind_; }
    std::string_view message() const;

    friend bool operator==(const Error&, const Error&) = default;

private:
    Kind kind_;
    std::string text_;
};

template <class T>
using Result = std::expected<T, Error>;

namespace detail {

[[noreturn]] void fatal(std::string_view message, const char* file, int line);

// The full name of a type as written in code, e.g. "sound_app::editor::Editor".
std::string type_name(const std::type_info& type);

template <class T>
std::string type_name() {
    return type_name(typeid(T));
}

}  // namespace detail
}  // namespace fw

// A programming error: prints the message and aborts.
#define FW_FATAL(message) ::fw::detail::fatal((message), __FILE__, __LINE__)
