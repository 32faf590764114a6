/*
 * Turns a ProjectError into text in two forms: a short phrase for messages, and the variant with
 * its fields for debugging. Both visit the variant with one handler for each alternative, and the
 * debug form hands its fields to one shared formatter.
 */
#include "sound/project/project_error.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace project {

namespace {

// Joins several lambdas into one visitor by inheriting their call operators. None of the handlers
// below is generic, so a new alternative in the variant fails to compile until both visits handle
// it.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

struct Field {
    std::string_view name;  // empty for the content of a tuple variant
    std::string value;
};

// Two fields give `Migration { from: 1, message: "x" }` on one line. With `pretty`, each field
// stands on its own line, indented by four spaces and ended by a comma, the last one too. No
// fields give the bare name.
std::string debug_form(std::string_view variant, const std::vector<Field>& fields, bool pretty) {
    if (fields.empty()) {
        return std::string(variant);
    }
    // The first field decides for all of them: an empty name there selects round brackets and
    // drops the names, so named and unnamed fields must not be mixed in one list.
    bool named = !fields.front().name.empty();
    std::string out(variant);
    out += named ? (pretty ? " {\n" : " { ") : (pretty ? "(\n" : "(");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string item =
            named ? fmt::format("{}: {}", fields[i].name, fields[i].value) : fields[i].value;
        if (pretty) {
            out += fmt::format("    {},\n", item);
        } else {
            out += (i > 0 ? ", " : "") + item;
        }
    }
    out += named ? (pretty ? "}" : " }") : ")";
    return out;
}

}  // namespace

std::string ProjectError::text() const {
    return std::visit(
        Overloaded{
            [](const Io& io) { return io.error.message(); },
            [](const NotAContainer&) { return std::string("not a project file"); },
            [](const WrongFormat& wrong) {
                return fmt::format("a project file of {}, not {}", quote(wrong.found),
                                   quote(wrong.expected));
            },
            [](const TooNew& too_new) {
                return fmt::format("needs a newer version (format {})", too_new.needs);
            },
            [](const Damaged& damaged) { return fmt::format("damaged: {}", damaged.text); },
            [](const Limit& limit) { return fmt::format("over a limit: {}", limit.text); },
            [](const Migration& migration) {
                return fmt::format("could not upgrade from format {}: {}", migration.from,
                                   migration.message);
            },
        },
        value);
}

std::string ProjectError::debug_text(bool pretty) const {
    return std::visit(
        Overloaded{
            [&](const Io& io) {
                // Strings are quoted before they are handed over, while numbers go in bare,
                // because debug_form copies a value as it is.
                return debug_form("Io", {{"", quote(io.error.message())}}, pretty);
            },
            [&](const NotAContainer&) { return debug_form("NotAContainer", {}, pretty); },
            [&](const WrongFormat& wrong) {
                return debug_form(
                    "WrongFormat",
                    {{"found", quote(wrong.found)}, {"expected", quote(wrong.expected)}}, pretty);
            },
            [&](const TooNew& too_new) {
                return debug_form("TooNew", {{"needs", std::to_string(too_new.needs)}}, pretty);
            },
            [&](const Damaged& damaged) {
                return debug_form("Damaged", {{"", quote(damaged.text)}}, pretty);
            },
            [&](const Limit& limit) {
                return debug_form("Limit", {{"", quote(limit.text)}}, pretty);
            },
            [&](const Migration& migration) {
                return debug_form("Migration",
                                  {{"from", std::to_string(migration.from)},
                                   {"message", quote(migration.message)}},
                                  pretty);
            },
        },
        value);
}

}  // namespace project
