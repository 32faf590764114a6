#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace dsp::stretch {

// A few threads of the offline stretch's own that help the calling thread
// run the parts of one job at a time. A block's jobs last tens of
// microseconds, a few per block, and the process's pool spent more waking
// its threads for each than the parts saved; these stay awake, spinning,
// while jobs follow each other closely, and sleep once the work stops.
// The helpers flush subnormals, as the offline jobs that call them do, so
// a part gives the bits it would give on the calling thread.
class Team {
public:
    // `helpers` threads besides the caller.
    explicit Team(std::size_t helpers);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Calls body(i) once for every i below count, on the calling thread and
    // the helpers, and returns when all calls are done.
    template <typename Body>
    void run(std::size_t count, Body& body) {
        run_job(count, call_of<Body>(), &body);
    }

    // The most parts `run_in_order` takes.
    static constexpr std::size_t ORDERED_PARTS = 64;

    // Like `run`, and the calling thread calls then(i) for every i in order,
    // each once body(i) is done, running each part that no helper has
    // taken yet itself.
    template <typename Body, typename Then>
    void run_in_order(std::size_t count, Body& body, Then& then) {
        run_job(count, call_of<Body>(), &body, call_of<Then>(), &then);
    }

private:
    using Call = void (*)(void*, std::size_t);

    template <typename F>
    static Call call_of() {
        return [](void* object, std::size_t i) { (*static_cast<F*>(object))(i); };
    }

    enum class End : std::uint8_t { Front, Back };

    void run_job(std::size_t count, Call call, void* object, Call then = nullptr,
                 void* then_object = nullptr);
    void publish(std::size_t count, Call call, void* object);
    void await_part(std::size_t part, std::uint64_t job);
    // The next part of `job` from one end; none once all are taken or the
    // job is over.
    std::optional<std::size_t> claim(std::uint64_t job, End end);
    void run_part(std::uint64_t job, std::size_t part);
    void help();

    // The job and the parts not yet taken (see team.cpp). A part is taken
    // by moving the ticket on, which fails for a helper whose ticket is of
    // an earlier job.
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<Call> call_{nullptr};
    std::atomic<void*> object_{nullptr};
    std::atomic<std::size_t> done_{0};
    // The job in which each of the first parts was last done.
    std::array<std::atomic<std::uint64_t>, ORDERED_PARTS> finished_{};
    std::atomic<std::size_t> sleepers_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace dsp::stretch
