/*
 * Parses context conditions into a tree of nodes and evaluates that tree against a context stack.
 * While parsing, each name that is not under an odd number of negations is also collected in a
 * list. Evaluation first asks the tree whether the condition holds, then searches the stack for
 * the collected names to tell how deep it applies. Parse errors travel up as strings through every
 * level of the parser.
 */
#include "framework/core/key_context.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <variant>

namespace fw {

void KeyContext::add(std::string name) {
    // Keeps the names unique; adding one again changes nothing.
    if (!contains(name)) {
        names_.push_back(std::move(name));
    }
}

bool KeyContext::contains(std::string_view name) const {
    return std::ranges::find(names_, name) != names_.end();
}

struct ContextPredicate::Node {
    enum class Kind : std::uint8_t { Name, Not, And, Or };
    Kind kind;
    std::string name;  // Kind::Name
    std::unique_ptr<const Node> left;
    std::unique_ptr<const Node> right;  // And, Or

    // Each name is looked up in the whole stack, so "A && B" holds even when A and B come from
    // different contexts. On an empty stack every name is false and "!A" is true.
    bool holds(std::span<const KeyContext> stack) const {
        switch (kind) {
            case Kind::Name:
                return std::ranges::any_of(
                    stack, [this](const KeyContext& context) { return context.contains(name); });
            case Kind::Not:
                return !left->holds(stack);
            case Kind::And:
                return left->holds(stack) && right->holds(stack);
            case Kind::Or:
                return left->holds(stack) || right->holds(stack);
        }
        return false;
    }
};

namespace {

using NodePtr = std::unique_ptr<const ContextPredicate::Node>;
using Node = ContextPredicate::Node;

// Recursive descent over: or := and ("||" and)*; and := unary ("&&" unary)*;
// unary := "!" unary | "(" or ")" | name.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<NodePtr, std::string> parse_all() {
        auto node = parse_or(false);
        // Blanks at the end are accepted, but anything else left over is an error, such as the "B"
        // in "A B".
        if (node && (skip_blanks(), at_ < text_.size())) {
            return fail("expected \"&&\", \"||\" or the end");
        }
        return node;
    }

    // Moves the list out, so call it once, after parse_all() has filled it.
    std::vector<std::string> take_positive_names() { return std::move(positive_names_); }

private:
    using Parsed = std::expected<NodePtr, std::string>;

    Parsed parse_or(bool negated) {
        return parse_binary("||", Node::Kind::Or, negated, [this](bool n) { return parse_and(n); });
    }

    Parsed parse_and(bool negated) {
        return parse_binary("&&", Node::Kind::And, negated,
                            [this](bool n) { return parse_unary(n); });
    }

    template <class Operand>
    Parsed parse_binary(std::string_view op, Node::Kind kind, bool negated, Operand operand) {
        Parsed left = operand(negated);
        // Folds to the left: "A || B || C" becomes Or(Or(A, B), C). Operands come from the next
        // tighter level, which makes "&&" bind tighter than "||".
        while (left && take(op)) {
            Parsed right = operand(negated);
            if (!right) {
                return right;
            }
            left = make(Node{kind, {}, std::move(*left), std::move(*right)});
        }
        return left;
    }

    Parsed parse_unary(bool negated) {
        if (take("!")) {
            // Flips the flag for everything under this "!", so in "!(A || !B)" only B counts as
            // positive.
            Parsed operand = parse_unary(!negated);
            if (!operand) {
                return operand;
            }
            return make(Node{Node::Kind::Not, {}, std::move(*operand), nullptr});
        }
        if (take("(")) {
            Parsed inner = parse_or(negated);
            if (inner && !take(")")) {
                return fail("expected \")\"");
            }
            return inner;
        }
        return parse_name(negated);
    }

    Parsed parse_name(bool negated) {
        skip_blanks();
        std::size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
            ++at_;
        }
        if (at_ == start || std::isdigit(static_cast<unsigned char>(text_[start]))) {
            // Back to the start of the name, so that the error gives the offset where it begins.
            at_ = start;
            return fail("expected a context name");
        }
        std::string name(text_.substr(start, at_ - start));
        if (!negated) {
            positive_names_.push_back(name);
        }
        return make(Node{Node::Kind::Name, std::move(name), nullptr, nullptr});
    }

    static Parsed make(Node node) { return std::make_unique<const Node>(std::move(node)); }

    // Consumes the token only if it comes next; blanks before it are skipped either way.
    bool take(std::string_view token) {
        skip_blanks();
        if (text_.substr(at_).starts_with(token)) {
            at_ += token.size();
            return true;
        }
        return false;
    }

    void skip_blanks() {
        while (at_ < text_.size() && text_[at_] == ' ') {
            ++at_;
        }
    }

    std::unexpected<std::string> fail(std::string_view what) const {
        return std::unexpected(
            fmt::format("invalid key context \"{}\": {} at offset {}", text_, what, at_));
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<std::string> positive_names_;
};

}  // namespace

ContextPredicate::ContextPredicate(NodePtr root, std::vector<std::string> positive_names)
    : root_(std::move(root)), positive_names_(std::move(positive_names)) {}

// Defined here because destroying the unique_ptr needs the complete Node, which the header only
// declares.
ContextPredicate::~ContextPredicate() = default;

std::expected<std::shared_ptr<const ContextPredicate>, std::string> ContextPredicate::parse(
    std::string_view text) {
    Parser parser(text);
    auto root = parser.parse_all();
    if (!root) {
        return std::unexpected(std::move(root.error()));
    }
    return std::make_shared<const ContextPredicate>(std::move(*root), parser.take_positive_names());
}

std::optional<int> ContextPredicate::depth(std::span<const KeyContext> stack) const {
    if (!root_->holds(stack)) {
        return std::nullopt;
    }
    // Searches from the innermost context outwards. On the stack [Root, SoundEditor], "Root ||
    // SoundEditor" gives 1, and "Root && !SoundArea" gives 0.
    for (int index = static_cast<int>(stack.size()) - 1; index >= 0; --index) {
        const KeyContext& context = stack[static_cast<std::size_t>(index)];
        if (std::ranges::any_of(positive_names_,
                                [&](const std::string& name) { return context.contains(name); })) {
            return index;
        }
    }
    // The predicate holds, yet no positive name is on the stack, as with "!SoundArea" where there
    // is no SoundArea.
    return -1;
}

}  // namespace fw
