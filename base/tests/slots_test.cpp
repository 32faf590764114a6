// Naming the empty slots of a table of callbacks, plain and shared.

#include "base/slots.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace base {
namespace {

struct Hooks {
    std::function<void()> open;
    std::function<int(int)> count;
    // Can be empty in two ways: a null pointer, or a pointer to a function object that holds
    // nothing. The cases below expect the same name for both.
    std::shared_ptr<std::function<void()>> close;

    // The prefix of the reported names, as in "Hooks::count".
    static constexpr std::string_view TABLE = "Hooks";
    static constexpr auto slots() {
        // The order here is the order in which empty slots are reported.
        return std::tuple{slot("open", &Hooks::open), slot("count", &Hooks::count),
                          slot("close", &Hooks::close)};
    }
};

// A table with a member its list leaves out.
struct Unnamed {
    std::function<void()> open;
    std::function<void()> forgotten;

    static constexpr auto slots() { return std::tuple{slot("open", &Unnamed::open)}; }
};

// A new table with each slot set, so a case starts full and its change cannot leak into the next
// one.
Hooks filled() {
    return Hooks{.open = [] {},
                 .count = [](int n) { return n; },
                 .close = std::make_shared<std::function<void()>>([] {})};
}

TEST(Slots, EachEmptySlotIsNamedInTheTablesOrder) {
    struct Case {
        const char* what;
        std::function<void(Hooks&)> change;
        std::vector<std::string> empty;
    };
    const Case cases[] = {
        {"all filled", [](Hooks&) {}, {}},
        {"one plain slot", [](Hooks& h) { h.count = nullptr; }, {"Hooks::count"}},
        {"no shared callback", [](Hooks& h) { h.close.reset(); }, {"Hooks::close"}},
        {"a shared empty callback",
         [](Hooks& h) { h.close = std::make_shared<std::function<void()>>(); },
         {"Hooks::close"}},
        {"all empty",
         [](Hooks& h) { h = Hooks{}; },
         {"Hooks::open", "Hooks::count", "Hooks::close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hooks hooks = filled();
        // The change empties the slots of this case; "all filled" changes nothing and expects an
        // empty list.
        c.change(hooks);
        EXPECT_EQ(empty_slots(hooks), c.empty);
    }
}

TEST(Slots, AMemberLeftOutOfTheListIsSeen) {
    // Checked while compiling, so a member missing from the list of Hooks breaks the build before
    // a test runs.
    static_assert(slots_cover<Hooks>());
    static_assert(!slots_cover<Unnamed>());
}

}  // namespace
}  // namespace base
