/*
 * Checks the order `bus_order` gives to a session's buses, and the error it returns when their
 * routing loops. Each case lists buses as small routing rows, which `buses_of` turns into shared
 * `Bus` records in the same sequence. Rows name buses by id, while the expected orders hold
 * positions in the list, counted from 0.
 */
#include "sound/document/bus_order.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace session;

struct Routing {
    std::uint64_t id;
    std::vector<std::uint64_t> sends;
    // None routes the bus to the master output.
    std::optional<std::uint64_t> output;
};

std::vector<Shared<Bus>> buses_of(const std::vector<Routing>& routing) {
    std::vector<Shared<Bus>> buses;
    for (const auto& r : routing) {
        Bus bus;
        bus.id = r.id;
        for (const std::uint64_t to : r.sends) {
            bus.sends.push_back(Send{to, 0.0f, false, {}});
        }
        bus.output = r.output ? Output::to_bus(*r.output) : Output::master();
        buses.emplace_back(std::move(bus));
    }
    return buses;
}

struct OrderCase {
    const char* what;
    std::vector<Routing> buses;
    // Exact, ties included: of buses free at the same time, the later position is expected first.
    std::optional<std::vector<std::uint64_t>> order;  // none: a loop
};

TEST(BusOrder, EveryBusComesAfterTheBusesFeedingIt) {
    // In the backwards chain, id 3 (position 2) sends to id 2 (position 1), which outputs to id 1
    // (position 0), hence 2, 1, 0.
    const std::vector<OrderCase> cases = {
        {"no buses", {}, std::vector<std::uint64_t>{}},
        {"unrelated buses in reverse",
         {{1, {}, {}}, {2, {}, {}}, {3, {}, {}}},
         std::vector<std::uint64_t>{2, 1, 0}},
        {"two outputs into one",
         {{1, {}, 3}, {2, {}, 3}, {3, {}, {}}},
         std::vector<std::uint64_t>{1, 0, 2}},
        {"chain listed backwards",
         {{1, {}, {}}, {2, {}, 1}, {3, {2}, {}}},
         std::vector<std::uint64_t>{2, 1, 0}},
        {"a send twice counts like one",
         {{1, {2, 2}, {}}, {2, {}, {}}},
         std::vector<std::uint64_t>{0, 1}},
        {"a send to an unknown id is ignored",
         {{1, {99}, {}}, {2, {}, {}}},
         std::vector<std::uint64_t>{1, 0}},
        {"send and output loop", {{1, {2}, {}}, {2, {}, 1}}, std::nullopt},
        {"output into itself", {{1, {}, 1}}, std::nullopt},
        {"loop behind a free bus", {{1, {}, {}}, {2, {3}, {}}, {3, {2}, {}}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto buses = buses_of(c.buses);
        const auto order = bus_order(buses);
        if (c.order) {
            // An unexpected error becomes {99}, which equals no expected order, so the check fails
            // without reading a missing value.
            EXPECT_EQ(order.value_or(std::vector<std::uint64_t>{99}), *c.order) << c.what;
        } else {
            EXPECT_EQ(order ? "an order" : order.error().fmt(),
                      "damaged audio data: buses feed each other in a loop")
                << c.what;
        }
    }
}

TEST(BusOrder, OfTwoBusesSharingAnIdTheLaterOneIsTheDestination) {
    // Buses 1 and 2 share id 7; bus 0 sends to 7, which is found as position 2.
    const auto buses = buses_of({{1, {7}, {}}, {7, {}, {}}, {7, {}, {}}});
    // Were position 1 the destination, it could not precede position 0.
    const auto order = bus_order(buses);
    ASSERT_TRUE(order);
    EXPECT_EQ(*order, (std::vector<std::uint64_t>{1, 0, 2}));
}

}  // namespace
