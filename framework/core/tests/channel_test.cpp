/*
 * Exercises the app's channels and oneshots: when a send is accepted, refused as full or refused
 * as closed, and when a receive waits, gives an item or ends. A table of small scripts covers the
 * single-threaded rules, each writing what it sees to a log that is compared as a whole. The later
 * tests send from real threads while a task on the app receives. Those tests end only because
 * every sender is destroyed, which is what makes the receiving loop stop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/testing/test_app.hpp"

namespace fw_tests {
namespace {

using fw::AsyncApp;
using fw::SendResult;
using fw::Task;
using fw::testing::TestApp;
using Log = std::vector<std::string>;

// The return after the switch is reached only by a value outside the three enumerators.
std::string sent(SendResult result) {
    switch (result) {
        case SendResult::Sent:
            return "sent";
        case SendResult::Full:
            return "full";
        case SendResult::Closed:
            return "closed";
    }
    return "?";
}

// An empty optional is how a receive reports that the channel has ended, so it is logged apart
// from any number.
std::string got(std::optional<int> item) {
    return item ? "got " + std::to_string(*item) : "end";
}

struct ChannelCase {
    const char* name;
    std::function<void(TestApp&, Log&)> script;
    Log expected;
};

TEST(Channel, SendAndCloseTable) {
    const std::vector<ChannelCase> cases = {
        {"a bounded channel refuses past its capacity",
         [](TestApp& app, Log& log) {
             auto [tx, rx] = fw::channel<int>(2);
             for (int i = 1; i <= 3; ++i) {
                 log.push_back(sent(tx.try_send(i)));
             }
             // With a capacity of 2 the third send is refused and its item is lost. Taking out 1
             // frees one place, so the send of 4 is accepted.
             log.push_back(got(app.block_on(rx.recv())));
             log.push_back(sent(tx.try_send(4)));
         },
         {"sent", "sent", "full", "got 1", "sent"}},
        {"a dropped receiver closes the channel",
         [](TestApp&, Log& log) {
             auto [tx, rx] = fw::channel<int>();
             {
                 // A structured binding cannot be destroyed early, so the receiver is moved into a
                 // local that dies at the closing brace. The other scripts end their senders in
                 // the same way.
                 auto gone = std::move(rx);
             }
             log.push_back(sent(tx.try_send(1)));
         },
         {"closed"}},
        {"items outlive their senders",
         [](TestApp& app, Log& log) {
             auto [tx, rx] = fw::channel<int>();
             (void)tx.try_send(1);
             (void)tx.try_send(2);
             {
                 auto gone = std::move(tx);
             }
             // There is one receive more than there are items: what was queued is still delivered
             // after the sender has gone, and only then comes the end.
             for (int i = 0; i < 3; ++i) {
                 log.push_back(got(app.block_on(rx.recv())));
             }
         },
         {"got 1", "got 2", "end"}},
        {"a copied sender keeps the channel open",
         [](TestApp& app, Log& log) {
             auto [tx, rx] = fw::channel<int>();
             // The optional lets the script destroy this second sender later with reset().
             std::optional<fw::Sender<int>> copy(tx);
             {
                 auto gone = std::move(tx);
             }
             // The receive is given its chance to run before anything is sent. It must still be
             // waiting, since the copy keeps the channel open although the first sender is gone.
             Task<std::optional<int>> pending = rx.recv();
             app.run_until_parked();
             log.push_back(pending.done() ? "ended early" : "waiting");
             (void)copy->try_send(3);
             log.push_back(got(app.block_on(std::move(pending))));
             copy.reset();
             log.push_back(got(app.block_on(rx.recv())));
         },
         {"waiting", "got 3", "end"}},
        {"a waiting receiver wakes when the last sender goes",
         [](TestApp& app, Log& log) {
             auto [tx, rx] = fw::channel<int>();
             // The receive is already waiting when the sender goes, so the closing itself has to
             // wake it.
             Task<std::optional<int>> pending = rx.recv();
             app.run_until_parked();
             {
                 auto gone = std::move(tx);
             }
             log.push_back(got(app.block_on(std::move(pending))));
         },
         {"end"}},
        {"a oneshot delivers its value",
         [](TestApp& app, Log& log) {
             auto [tx, rx] = fw::oneshot<int>();
             // Sending uses up the sender, hence the move. The result converts to true only if the
             // receiver could still be reached.
             log.push_back(std::move(tx).send(7) ? "sent" : "closed");
             log.push_back(got(app.block_on(rx.recv())));
         },
         {"sent", "got 7"}},
        {"a oneshot whose sender is dropped gives nothing",
         [](TestApp& app, Log& log) {
             auto [tx, rx] = fw::oneshot<int>();
             {
                 auto gone = std::move(tx);
             }
             log.push_back(got(app.block_on(rx.recv())));
         },
         {"end"}},
        {"a oneshot to a dropped receiver reports it",
         [](TestApp&, Log& log) {
             auto [tx, rx] = fw::oneshot<int>();
             {
                 auto gone = std::move(rx);
             }
             log.push_back(std::move(tx).send(1) ? "sent" : "closed");
         },
         {"closed"}},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh app and log for each case keep one script's tasks and entries out of the next.
        TestApp app;
        Log log;
        c.script(app, log);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(Channel, ADroppedReceiveTaskLeavesTheItemForTheNext) {
    TestApp app;
    auto [tx, rx] = fw::channel<int>();
    {
        // This receive is destroyed while it waits. The item sent afterwards must go to the next
        // receive and not be lost to the abandoned one.
        Task<std::optional<int>> abandoned = rx.recv();
        app.run_until_parked();
    }
    (void)tx.try_send(5);
    EXPECT_EQ(app.block_on(rx.recv()), 5);
}

TEST(Channel, ManyProducerThreadsKeepTheirOwnOrder) {
    constexpr int producers = 4;
    constexpr int items = 500;
    TestApp app;
    auto [tx, rx] = fw::channel<std::pair<int, int>>();
    // The task borrows rx by reference, so rx must outlive it; block_on below sees the task
    // finished before the test returns.
    auto received = app.spawn([&rx](AsyncApp) -> Task<std::map<int, std::vector<int>>> {
        std::map<int, std::vector<int>> by_producer;
        while (auto item = co_await rx.recv()) {
            by_producer[item->first].push_back(item->second);
        }
        co_return by_producer;
    });
    {
        std::vector<std::jthread> threads;
        for (int p = 0; p < producers; ++p) {
            // Each thread owns a copy of the sender, which is destroyed with the thread's closure.
            // The vector joins the threads at the end of the block.
            threads.emplace_back([sender = tx, p] {
                for (int i = 0; i < items; ++i) {
                    EXPECT_EQ(sender.try_send({p, i}), SendResult::Sent);
                }
            });
        }
        // The test's own sender has to go too. If it stayed, the channel would remain open after
        // the threads finish and block_on would wait forever.
        auto gone = std::move(tx);
    }
    std::map<int, std::vector<int>> by_producer = app.block_on(std::move(received));
    ASSERT_EQ(by_producer.size(), static_cast<std::size_t>(producers));
    // Items of different producers may interleave in any way, so only the sequence within each
    // producer is compared: 0 to 499 without gaps or swaps.
    for (const auto& [producer, seen] : by_producer) {
        std::vector<int> expected(items);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(seen, expected) << "producer " << producer;
    }
}

TEST(Channel, ABoundedChannelUnderThreadsDeliversWhatItAccepted) {
    TestApp app;
    auto [tx, rx] = fw::channel<int>(8);
    std::atomic<int> accepted = 0;
    auto count = app.spawn([&rx](AsyncApp) -> Task<int> {
        int n = 0;
        // The condition tests whether there is an item, not its value, so the 0 that each thread
        // sends first is counted as well.
        while (co_await rx.recv()) {
            ++n;
        }
        co_return n;
    });
    {
        std::vector<std::jthread> threads;
        for (int p = 0; p < 3; ++p) {
            threads.emplace_back([sender = tx, &accepted] {
                for (int i = 0; i < 300; ++i) {
                    // With 8 places and 900 attempts a send may be refused as full, and how often
                    // depends on timing. Only accepted sends are counted, and exactly that many
                    // must arrive.
                    if (sender.try_send(i) == SendResult::Sent) {
                        ++accepted;
                    }
                }
            });
        }
        auto gone = std::move(tx);
    }
    // The threads were joined at the end of the block above, so the accepted count is final here.
    EXPECT_EQ(app.block_on(std::move(count)), accepted.load());
}

TEST(Channel, AOneshotCrossesThreads) {
    TestApp app;
    auto [tx, rx] = fw::oneshot<std::string>();
    // The lambda is mutable because sending moves from the captured sender. The receive below may
    // start before or after the send; the result is the same.
    std::jthread sender([tx = std::move(tx)]() mutable { std::move(tx).send("from a thread"); });
    EXPECT_EQ(app.block_on(rx.recv()), "from a thread");
}

}  // namespace
}  // namespace fw_tests
