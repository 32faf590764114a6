#include "base/par.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

namespace base::par {

// The thread sanitizer cannot see the synchronisation inside the pool's
// library, which is not instrumented, and reports every hand-over of a
// piece as a race. Under it the pieces run one after another on the caller's
// thread; every other thread of the program is still checked.
#if defined(__SANITIZE_THREAD__)
constexpr bool use_pool = false;
#else
constexpr bool USE_POOL = true;
#endif

namespace detail {

void join(Ref<> a, Ref<> b) {
    if (!USE_POOL) {
        a.call(a.object);
        b.call(b.object);
        return;
    }
    tbb::parallel_invoke([a] { a.call(a.object); }, [b] { b.call(b.object); });
}

void for_each(std::size_t begin, std::size_t end, Ref<std::size_t> body) {
    if (!USE_POOL) {
        for (std::size_t i = begin; i < end; ++i) {
            body.call(body.object, i);
        }
        return;
    }
    if (begin >= end) {
        return;
    }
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
    if (!USE_POOL) {
        body.call(body.object, begin, end);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(begin, end),
                      [body](const tbb::blocked_range<std::size_t>& range) {
                          body.call(body.object, range.begin(), range.end());
                      });
}

}  // namespace detail

std::size_t thread_count() {
    return USE_POOL ? static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()) : 1;
}

}  // namespace base::par
