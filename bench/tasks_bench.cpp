// Times the framework's executors: `tasks_bench foreground N` spawns and
// completes N foreground tasks; `tasks_bench background N` makes N
// sequential round trips from a foreground task to the background threads.
// Prints nanoseconds per task.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "framework/testing/test_app.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using fw::AsyncApp;
using fw::Task;
using fw::testing::BackgroundMode;
using fw::testing::TestApp;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double foreground(long count) {
    TestApp app;
    long completed = 0;
    auto start = Clock::now();
    for (long i = 0; i < count; ++i) {
        app.spawn([&completed](AsyncApp) -> Task<> {
               ++completed;
               co_return;
           })
            .detach();
    }
    app.run_until_parked();
    double elapsed = seconds_since(start);
    if (completed != count) {
        std::fprintf(stderr, "only %ld of %ld tasks completed\n", completed, count);
        std::exit(1);
    }
    return elapsed;
}

double background(long count) {
    TestApp app(BackgroundMode::Threads);
    auto start = Clock::now();
    long sum = app.block_on(app.spawn([count](AsyncApp cx) -> Task<long> {
        long total = 0;
        for (long i = 0; i < count; ++i) {
            total += co_await cx.background().spawn([i] { return i & 1; });
        }
        co_return total;
    }),
                            std::chrono::minutes(5));
    double elapsed = seconds_since(start);
    if (sum != count / 2) {
        std::fprintf(stderr, "background results were lost\n");
        std::exit(1);
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tasks_bench foreground|background COUNT\n");
        return 2;
    }
    std::string_view mode = argv[1];
    long count = std::atol(argv[2]);
    double elapsed = mode == "foreground" ? foreground(count) : background(count);
    std::printf("%.1f\n", elapsed * 1e9 / static_cast<double>(count));
    return 0;
}
