#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The names an element gives the key bindings inside it ("SoundEditor").
// The focused element's context stack runs from the root's context to the
// innermost one.
class KeyContext {
public:
    KeyContext() = default;
    explicit KeyContext(std::string name) { add(std::move(name)); }

    void add(std::string name);
    bool contains(std::string_view name) const;

private:
    std::vector<std::string> names_;
};

// A condition on the context stack: context names combined with "!", "&&",
// "||" and parentheses ("SoundEditor && !SoundArea"). A name holds when any
// context on the stack has it.
class ContextPredicate {
public:
    static std::expected<std::shared_ptr<const ContextPredicate>, std::string> parse(
        std::string_view text);

    // The index in `stack` of the deepest context that one of the
    // predicate's names (those not negated) refers to; -1 when the predicate
    // holds through negations alone; nullopt when it does not hold.
    std::optional<int> depth(std::span<const KeyContext> stack) const;

    struct Node;
    ContextPredicate(std::unique_ptr<const Node> root, std::vector<std::string> positive_names);
    ~ContextPredicate();

private:
    std::unique_ptr<const Node> root_;
    std::vector<std::string> positive_names_;
};

}  // namespace fw
