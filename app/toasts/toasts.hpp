#pragma once
// What a toast says and the service that shows one: the editor core and the
// back ends tell the user through it, the window chrome draws it. It lies
// below both so that neither reaches into the other for it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/fn.hpp"

namespace fw {
class App;
class Window;
}  // namespace fw

namespace toasts {

enum class Sticky : std::uint8_t { No, Yes };

// The button a toast offers; activating it closes the toast first.
struct ToastAction {
    std::shared_ptr<const std::string> label;
    std::shared_ptr<fw::Fn<void(fw::Window&, fw::App&)>> handler;
};

struct Toast {
    std::shared_ptr<const std::string> text;
    Sticky sticky = Sticky::No;
    std::optional<ToastAction> action;
};

// The window's toast layer: a new toast replaces the one shown; one that is
// not sticky goes after 8 seconds.
class Toasts {
public:
    virtual ~Toasts() = default;
    virtual void show(Toast toast) = 0;
};

}  // namespace toasts
