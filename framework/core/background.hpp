#pragma once

#include <type_traits>
#include <utility>

#include "framework/core/channel.hpp"
#include "framework/core/platform.hpp"
#include "framework/core/task.hpp"

namespace fw {

namespace detail {

struct Unit {};
template <class R>
using JobResult = std::conditional_t<std::is_void_v<R>, Unit, R>;

template <class R>
Task<R> await_job(OneshotReceiver<JobResult<R>> result) {
    auto value = co_await result.recv();
    if (!value) {
        FW_FATAL("a background job ended without a result");
    }
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*value);
    }
}

}  // namespace detail

// Runs bodies on background threads. A body gets only the values it was
// given: it never touches entities or their handles. It may block and must
// not throw.
class BackgroundExecutor {
public:
    explicit BackgroundExecutor(Platform& platform) : platform_(platform) {}

    // The body starts at once. Dropping the task does not stop it; its
    // result is then dropped.
    template <class F>
    Task<std::invoke_result_t<F&>> spawn(F body) {
        using R = std::invoke_result_t<F&>;
        auto result = oneshot<detail::JobResult<R>>();
        platform_.dispatch_background(
            [body = std::move(body), sender = std::move(result.first)]() mutable {
                if constexpr (std::is_void_v<R>) {
                    body();
                    std::move(sender).send({});
                } else {
                    std::move(sender).send(body());
                }
            });
        return detail::await_job<R>(std::move(result.second));
    }

private:
    Platform& platform_;
};

}  // namespace fw
