#pragma once
// The thirteen tools an assistant can call through AI Connect, the argument
// records they take, the JSON Schema of each record and the reading of a
// call's JSON arguments into one. Static data, the same in the bridge and in
// the editor; one table serves the tool list, the schemas and the reader.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/assistant/wire.hpp"
#include "base/json.hpp"

namespace assistant {

enum class ToolKind : std::uint8_t { Read, Edit, Export };

enum class ValueType : std::uint8_t { Text, Number, ShortNumber, Id, Count };
enum class Required : std::uint8_t { No, Yes };

struct FieldSpec {
    std::string_view name;
    ValueType type;
    Required required;
    std::string_view description;  // empty: the schema carries none
};

struct RecordSpec {
    std::string_view name;  // "NoArgs", "RangeArgs", ...
    std::span<const FieldSpec> fields;
};

namespace records {
extern const RecordSpec NO_ARGS;
extern const RecordSpec RANGE_ARGS;
extern const RecordSpec PEAKS_ARGS;
extern const RecordSpec SELECT_ARGS;
extern const RecordSpec EFFECT_ARGS;
extern const RecordSpec LOUDNESS_ARGS;
extern const RecordSpec CUT_ARGS;
extern const RecordSpec MARKER_ARGS;
extern const RecordSpec EXPORT_ARGS;
}  // namespace records

struct Tool {
    std::string_view name;
    std::string_view title;
    std::string_view description;
    ToolKind kind;
    const RecordSpec* record;

    // A fresh schema document of the tool's argument record.
    base::json::Value input_schema() const;
};

// In the order of the tool list.
extern const std::array<Tool, 13> TOOLS;

// The row whose name is exactly `name`, case included.
const Tool* find_tool(std::string_view name);

// The schema document of a record: "type", "additionalProperties",
// "properties", "required", in that order.
base::json::Value input_schema(const RecordSpec& record);

using FieldValue = std::variant<std::string, double, float, std::uint64_t>;

// A call's arguments read into a record: one value per field in record
// order, none for an optional field left out.
struct Args {
    const RecordSpec* record = nullptr;
    std::vector<std::optional<FieldValue>> values;

    std::optional<std::string> text(std::string_view field) const;
    std::optional<double> number(std::string_view field) const;
    std::optional<float> short_number(std::string_view field) const;
    std::optional<std::uint64_t> integer(std::string_view field) const;  // ids and counts
};

inline constexpr std::size_t MAX_ARGUMENT_BYTES = 65'536;

// Fails with `too_large` above 65,536 bytes of compact JSON, else with
// `invalid_arguments` and the first problem found.
std::expected<Args, ToolError> read_args(const RecordSpec& record, const base::json::Value& value);

}  // namespace assistant
