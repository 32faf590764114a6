#pragma once
// Tables of callbacks that a higher layer fills in for a lower one (the
// views' commands, the sheets' openers). An empty slot would make its
// control do nothing without a word, so each table names its slots once, in
// `static constexpr auto slots()` beside `static constexpr std::string_view
// TABLE`, and the program's start-up check and the tests name an empty one
// from that list alike. A table whose slots are all callbacks states
// `static_assert(base::slots_cover<Table>())`, so that a member added
// without a name fails to compile.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace base {

// One slot: its name and the member that holds it.
template <class Table, class Member>
struct Slot {
    using Type = Member;
    std::string_view name;
    Member Table::* member;
};

template <class Table, class Member>
constexpr Slot<Table, Member> slot(std::string_view name, Member Table::* member) {
    return {name, member};
}

// A callback, or a shared one, that is set.
template <class Callback>
bool slot_filled(const Callback& callback) {
    return static_cast<bool>(callback);
}
template <class Callback>
bool slot_filled(const std::shared_ptr<Callback>& callback) {
    return callback != nullptr && slot_filled(*callback);
}

// "Table::slot" for each slot of `table` left empty, in the table's order.
template <class Table>
std::vector<std::string> empty_slots(const Table& table) {
    std::vector<std::string> empty;
    std::apply(
        [&](const auto&... slots) {
            (
                [&](const auto& slot) {
                    if (!slot_filled(table.*(slot.member))) {
                        empty.push_back(std::string(Table::TABLE) + "::" + std::string(slot.name));
                    }
                }(slots),
                ...);
        },
        Table::slots());
    return empty;
}

// True when the named slots' members make up the whole table. Callbacks of
// one size leave no padding between them, so a member missing from
// `slots()` makes the sum fall short.
template <class Table>
consteval bool slots_cover() {
    const std::size_t named = std::apply(
        [](const auto&... slots) {
            return (std::size_t{0} + ... + sizeof(typename std::decay_t<decltype(slots)>::Type));
        },
        Table::slots());
    return named == sizeof(Table);
}

}  // namespace base
