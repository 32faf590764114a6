/*
 * Builds the two binding lists by including one table twice, each time with the other list's row
 * macro defined as empty, so a row lands in exactly one list.
 */
#include "app/actions/key_bindings.hpp"

#include "app/actions/actions.hpp"

namespace shell {

// A row that does not parse stops the program at start-up (KeyBinding).
std::vector<fw::KeyBinding> shell_bindings() {
    std::vector<fw::KeyBinding> bindings;
#define SHELL_KEY(keys, Action) bindings.emplace_back(keys, fw::BoxedAction(Action{}));
#define EDITOR_KEY(keys, Action, context)
#include "app/actions/key_bindings.def"
#undef SHELL_KEY
#undef EDITOR_KEY
    return bindings;
}

std::vector<fw::KeyBinding> editor_bindings() {
    std::vector<fw::KeyBinding> bindings;
// Empty rather than undefined, so that shell rows still expand, to nothing.
#define SHELL_KEY(keys, Action)
#define EDITOR_KEY(keys, Action, context) \
    bindings.emplace_back(keys, fw::BoxedAction(Action{}), context);
#include "app/actions/key_bindings.def"
#undef SHELL_KEY
#undef EDITOR_KEY
    return bindings;
}

}  // namespace shell
