#pragma once
// The error of the project container, the recovery journal and bounded file
// reads. Its texts are short lower-case phrases for logs and failure texts.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/io_error.hpp"
#include "base/quote.hpp"

namespace project {

using base::quote;

struct ProjectError {
    struct Io {
        base::IoError error;
    };
    struct NotAContainer {};
    struct WrongFormat {
        std::string found;
        std::string expected;
    };
    struct TooNew {
        std::uint32_t needs;
    };
    struct Damaged {
        std::string text;
    };
    struct Limit {
        std::string text;
    };
    struct Migration {
        std::uint32_t from;
        std::string message;
    };

    std::variant<Io, NotAContainer, WrongFormat, TooNew, Damaged, Limit, Migration> value;

    // "damaged: {}", "over a limit: {}", ...
    std::string text() const;
    // The variant and its fields, as in `Damaged("no manifest")` or
    // `TooNew { needs: 3 }`; with `pretty`, one field a line.
    std::string debug_text(bool pretty = false) const;
};

}  // namespace project

template <>
struct fmt::formatter<project::ProjectError> : fmt::formatter<std::string_view> {
    auto format(const project::ProjectError& error, fmt::format_context& context) const
        -> decltype(context.out()) {
        return fmt::formatter<std::string_view>::format(error.text(), context);
    }
};
