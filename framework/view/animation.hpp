#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <type_traits>
#include <utility>

#include "framework/view/child.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

struct Animation {
    Duration duration{};
    bool once = true;  // else it repeats
    // Maps the linear progress 0…1; none: linear.
    float (*easing)(float) = nullptr;
};

inline float ease_in_out(float t) {
    return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

// `animate(element, progress)` gives what is drawn at each frame; the start
// is kept under `id` and starts again after a frame without it. It asks for
// frames (on the app clock) until it is done. The platform's reduced-motion
// setting is the caller's to honour.
template <class E, class F>
class Animated {
public:
    Animated(ElementId id, Animation animation, E element, F animate)
        : id_(std::move(id)),
          animation_(animation),
          element_(std::move(element)),
          animate_(std::move(animate)) {}

    AnyElement render(Window& window, App& app) && {
        const Instant now = app.now();
        const Instant start =
            with_element_state<Instant>(window, id_, [&](std::optional<Instant>& started) {
                if (!started) {
                    started = now;
                }
                return *started;
            });
        float progress = 1;
        if (animation_.duration.count() > 0) {
            progress = std::chrono::duration<float>(now - start) /
                       std::chrono::duration<float>(animation_.duration);
        }
        if (animation_.once) {
            if (progress < 1) {
                window.request_animation_frame();
            }
            progress = std::min(progress, 1.0f);
        } else {
            window.request_animation_frame();
            progress -= std::floor(progress);
        }
        if (animation_.easing != nullptr) {
            progress = animation_.easing(progress);
        }
        return into_any_element(animate_(std::move(element_), progress));
    }

private:
    ElementId id_;
    Animation animation_;
    E element_;
    F animate_;
};

template <class E, class F>
Animated<std::remove_cvref_t<E>, F> with_animation(ElementId id, Animation animation, E&& element,
                                                   F animate) {
    return Animated<std::remove_cvref_t<E>, F>(std::move(id), animation, std::forward<E>(element),
                                               std::move(animate));
}

}  // namespace fw
