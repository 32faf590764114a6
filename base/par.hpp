#pragma once

#include <cstddef>
#include <memory>

// The process's work-stealing pool: the two ways the program spreads work
// over it. Both block the caller until every piece has run, and may be
// nested freely (a piece may join or loop again).
namespace base::par {

namespace detail {

// A borrowed callable: a function pointer and the object it is called on.
template <typename... Args>
struct Ref {
    void (*call)(void*, Args...);
    void* object;

    template <typename F>
    static Ref of(F& f) {
        return {[](void* o, Args... args) { (*static_cast<F*>(o))(args...); },
                static_cast<void*>(std::addressof(f))};
    }
};

void join(Ref<> a, Ref<> b);
void for_each(std::size_t begin, std::size_t end, Ref<std::size_t> body);
void for_chunks(std::size_t begin, std::size_t end, Ref<std::size_t, std::size_t> body);

}  // namespace detail

// Runs `a` and `b`, possibly at the same time, and returns when both are done.
template <typename A, typename B>
void join(A&& a, B&& b) {
    detail::join(detail::Ref<>::of(a), detail::Ref<>::of(b));
}

// Calls `body(i)` once for every i in begin..end (end exclusive), in no
// particular order, splitting the range in halves down to single indexes.
template <typename F>
void for_each(std::size_t begin, std::size_t end, F&& body) {
    detail::for_each(begin, end, detail::Ref<std::size_t>::of(body));
}

// Calls `body(first, last)` for consecutive chunks first..last that together
// cover begin..end exactly once; the pool picks the chunk sizes. A body can
// set up its working buffers once per chunk instead of once per index.
template <typename F>
void for_chunks(std::size_t begin, std::size_t end, F&& body) {
    detail::for_chunks(begin, end, detail::Ref<std::size_t, std::size_t>::of(body));
}

// How many threads the pool runs work on.
std::size_t thread_count();

}  // namespace base::par
