/*
 * Stores key bindings and decides which one a keystroke reaches on a given context stack. Both the
 * lookup of a typed key and the reverse lookup from an action go through the same winner
 * selection, so the keystrokes listed for an action follow the same precedence as typing. Only the
 * filter differs: typed keys are compared with matches(), bindings among themselves with ==.
 */
#include "framework/core/key_map.hpp"

#include <optional>
#include <string>

#include "framework/core/error.hpp"

namespace fw {
namespace {

Keystroke parse_or_die(std::string_view text) {
    auto keystroke = Keystroke::parse(text);
    if (!keystroke) {
        FW_FATAL(keystroke.error());
    }
    return std::move(*keystroke);
}

std::shared_ptr<const ContextPredicate> parse_or_die_context(std::string_view text) {
    auto predicate = ContextPredicate::parse(text);
    if (!predicate) {
        FW_FATAL(predicate.error());
    }
    return std::move(*predicate);
}

// How strongly a binding applies on the stack: its context's depth, -2 for a
// binding without context; nullopt where it does not apply.
std::optional<int> rank(const KeyBinding& binding, std::span<const KeyContext> stack) {
    // -2 lies below the -1 of a predicate that holds through negations alone, so any binding with
    // a context that applies beats one without.
    if (!binding.context) {
        return -2;
    }
    return binding.context->depth(stack);
}

// The index of the winning binding among those `accept` lets through.
template <class Accept>
std::optional<std::size_t> winner(const std::vector<KeyBinding>& bindings,
                                  std::span<const KeyContext> stack, Accept&& accept) {
    std::optional<std::size_t> best;
    int best_rank = 0;
    for (std::size_t index = 0; index < bindings.size(); ++index) {
        if (!accept(bindings[index])) {
            continue;
        }
        std::optional<int> applies = rank(bindings[index], stack);
        // best_rank means nothing until best is set. With ranks -2, 1, 1 and 0 in binding order,
        // the third binding wins.
        if (applies && (!best || *applies >= best_rank)) {  // later wins ties
            best = index;
            best_rank = *applies;
        }
    }
    return best;
}

}  // namespace

KeyBinding::KeyBinding(std::string_view keystroke, BoxedAction action, std::string_view context)
    : KeyBinding(keystroke, std::move(action), parse_or_die_context(context)) {}

KeyBinding::KeyBinding(std::string_view keystroke, BoxedAction action,
                       std::shared_ptr<const ContextPredicate> context)
    : keystroke(parse_or_die(keystroke)), action(std::move(action)), context(std::move(context)) {}

// Appends, so later calls win ties against earlier ones. Growing the vector can invalidate
// pointers that match() returned.
void KeyMap::bind(std::vector<KeyBinding> bindings) {
    for (KeyBinding& binding : bindings) {
        bindings_.push_back(std::move(binding));
    }
}

const KeyBinding* KeyMap::match(const Keystroke& typed, std::span<const KeyContext> stack) const {
    auto found = winner(bindings_, stack, [&](const KeyBinding& binding) {
        return matches(binding.keystroke, typed);
    });
    return found ? &bindings_[*found] : nullptr;
}

std::vector<Keystroke> KeyMap::keystrokes_for(const Action& action,
                                              std::span<const KeyContext> stack) const {
    std::vector<Keystroke> keystrokes;
    for (std::size_t index = 0; index < bindings_.size(); ++index) {
        const KeyBinding& binding = bindings_[index];
        if (!binding.action->equals(action)) {
            continue;
        }
        // A binding that does not apply on this stack is never the winner, so it drops out here
        // too. Since one index wins per keystroke, two bindings of the same keystroke to this
        // action list it once.
        auto taker = winner(bindings_, stack, [&](const KeyBinding& other) {
            return other.keystroke == binding.keystroke;
        });
        if (taker == index) {
            keystrokes.push_back(binding.keystroke);
        }
    }
    return keystrokes;
}

}  // namespace fw
