#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "framework/core/action.hpp"
#include "framework/core/key_context.hpp"
#include "framework/core/keystroke.hpp"

namespace fw {

// One keystroke bound to an action, optionally only where a context
// predicate holds (null: everywhere).
struct KeyBinding {
    // A keystroke or context that does not parse is a programming error,
    // found at start-up.
    KeyBinding(std::string_view keystroke, BoxedAction action, std::string_view context);
    KeyBinding(std::string_view keystroke, BoxedAction action,
               std::shared_ptr<const ContextPredicate> context = nullptr);

    Keystroke keystroke;
    BoxedAction action;
    std::shared_ptr<const ContextPredicate> context;
};

// The app's bindings in the order bound. Among the bindings a keystroke
// matches on a context stack, the one whose context is deepest wins; on a
// tie, the one bound later. Bindings without a context rank below all
// others.
class KeyMap {
public:
    void bind(std::vector<KeyBinding> bindings);
    const std::vector<KeyBinding>& bindings() const { return bindings_; }

    // The binding that takes the typed keystroke on this stack (root first),
    // or null.
    const KeyBinding* match(const Keystroke& typed, std::span<const KeyContext> stack) const;

    // The keystrokes that reach `action` on this stack, in binding order:
    // those whose binding applies here and is not outranked by another
    // binding of the same keystroke.
    std::vector<Keystroke> keystrokes_for(const Action& action,
                                          std::span<const KeyContext> stack) const;

private:
    std::vector<KeyBinding> bindings_;
};

}  // namespace fw
