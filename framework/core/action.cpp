/*
 * Keeps the records in a vector in the order added, with a map from each name to its index there,
 * through which lookup and building both go.
 */
#include "framework/core/action.hpp"

#include <fmt/format.h>

#include "framework/core/error.hpp"

namespace fw {

namespace detail {
std::string not_buildable_from_json(std::string_view name) {
    return fmt::format("{} cannot be built from JSON", name);
}
}  // namespace detail

void ActionRegistry::add_record(ActionRecord record) {
    if (by_name_.contains(record.name)) {
        FW_FATAL(fmt::format("the action {} is registered twice", record.name));
    }
    // The index is read before the push, so the third action gets 2. The key is a view: the name's
    // characters must outlive the registry.
    by_name_.emplace(record.name, records_.size());
    records_.push_back(std::move(record));
}

// A later add may move the records, so the pointer is good only until then.
const ActionRecord* ActionRegistry::find(std::string_view name) const {
    auto found = by_name_.find(name);
    return found != by_name_.end() ? &records_[found->second] : nullptr;
}

std::expected<BoxedAction, std::string> ActionRegistry::build(std::string_view name,
                                                              const base::json::Value& value) {
    auto found = by_name_.find(name);
    if (found == by_name_.end()) {
        return std::unexpected(fmt::format("no action is named \"{}\"", name));
    }
    return records_[found->second].build(value);
}

}  // namespace fw
