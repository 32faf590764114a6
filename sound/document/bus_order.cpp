/*
 * Orders the buses by counting the routes into each one and releasing a bus once all its feeders
 * are placed. Ids are first turned into list positions, and the steps after that work on positions
 * alone. A bus in a loop, or fed from one, keeps a count above zero, so a result shorter than the
 * list is the sign of a loop.
 */
#include "sound/document/bus_order.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace session {

namespace {

// Bus ids with their positions, sorted by id; of two buses sharing an id the
// later one in the list is found.
class BusPositions {
public:
    explicit BusPositions(std::span<const Shared<Bus>> buses) {
        entries_.reserve(buses.size());
        for (std::uint64_t position = 0; position < buses.size(); ++position) {
            entries_.emplace_back(buses[position]->id, position);
        }
        // The sort must be stable: `find` takes the last of several equal ids, which is the later
        // bus just because list order is kept among them.
        std::ranges::stable_sort(entries_, {}, &Entry::first);
    }

    std::optional<std::uint64_t> find(std::uint64_t id) const {
        // Stops one past the last entry with this id and steps back. With ids 3, 5, 5, 8, looking
        // for 5 stops at 8 and yields the second 5, while looking for 4 steps back to 3 and finds
        // nothing.
        const auto past = std::ranges::upper_bound(entries_, id, {}, &Entry::first);
        if (past == entries_.begin() || std::prev(past)->first != id) {
            return std::nullopt;
        }
        return std::prev(past)->second;
    }

private:
    using Entry = std::pair<std::uint64_t, std::uint64_t>;
    std::vector<Entry> entries_;
};

// The ids a bus routes into: its sends in order, then its output.
std::vector<std::uint64_t> destinations(const Bus& bus) {
    std::vector<std::uint64_t> ids;
    ids.reserve(bus.sends.size() + 1);
    for (const Send& send : bus.sends) {
        ids.push_back(send.bus);
    }
    if (bus.output.bus) {
        ids.push_back(*bus.output.bus);
    }
    return ids;
}

}  // namespace

std::expected<std::vector<std::uint64_t>, audio::AudioError> bus_order(
    std::span<const Shared<Bus>> buses) {
    const BusPositions positions(buses);
    std::vector<std::vector<std::uint64_t>> routes(buses.size());
    std::vector<std::uint64_t> incoming(buses.size(), 0);
    for (std::size_t from = 0; from < buses.size(); ++from) {
        for (const std::uint64_t id : destinations(*buses[from])) {
            // A route to an id that no bus has is left out of the order and does not fail here.
            if (const auto to = positions.find(id)) {
                routes[from].push_back(*to);
                // A bus that both sends to and outputs into the same bus counts twice. It is also
                // listed twice in `routes`, so the count still comes down to zero.
                ++incoming[*to];
            }
        }
    }

    std::vector<std::uint64_t> ready;
    for (std::uint64_t position = 0; position < buses.size(); ++position) {
        if (incoming[position] == 0) {
            ready.push_back(position);
        }
    }
    std::vector<std::uint64_t> order;
    order.reserve(buses.size());
    while (!ready.empty()) {
        // Taking from the end makes the bus freed last come first: when buses 0 and 1 both feed
        // bus 2, the order is 1, 0, 2.
        const std::uint64_t position = ready.back();
        ready.pop_back();
        order.push_back(position);
        for (const std::uint64_t to : routes[position]) {
            if (--incoming[to] == 0) {
                ready.push_back(to);
            }
        }
    }
    // A bus that feeds itself, for example, starts with a count of 1 and is not released.
    if (order.size() != buses.size()) {
        return std::unexpected(audio::AudioError::damaged("buses feed each other in a loop"));
    }
    return order;
}

}  // namespace session
