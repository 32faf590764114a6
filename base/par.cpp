/*
 * Runs the header's type-erased callables on oneTBB. A `Ref` holds only borrowed pointers, which
 * stay valid because each call here waits for its pieces.
 */
#include "base/par.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

namespace base::par {

namespace detail {

void join(Ref<> a, Ref<> b) {
    tbb::parallel_invoke([a] { a.call(a.object); }, [b] { b.call(b.object); });
}

void for_each(std::size_t begin, std::size_t end, Ref<std::size_t> body) {
    if (begin >= end) {
        return;
    }
    // Grain size 1 with the simple partitioner splits down to single indexes: 0..4 becomes four
    // pieces, so uneven work spreads one index at a time.
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(begin, end, 1),
        [body](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                body.call(body.object, i);
            }
        },
        tbb::simple_partitioner());
}

void for_chunks(std::size_t begin, std::size_t end, Ref<std::size_t, std::size_t> body) {
    if (begin >= end) {
        return;
    }
    // The default partitioner may stop splitting early, so one chunk can hold many indexes.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(begin, end),
                      [body](const tbb::blocked_range<std::size_t>& range) {
                          body.call(body.object, range.begin(), range.end());
                      });
}

}  // namespace detail

std::size_t thread_count() {
    return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
}

}  // namespace base::par
