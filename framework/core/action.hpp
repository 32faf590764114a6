#pragma once

#include <concepts>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "framework/core/fn.hpp"

namespace fw {

// A named command ("sound::Undo") that key bindings, menus and buttons hand
// to a window, and listeners registered for its type receive. Declare one
// with FW_ACTION or FW_ACTION_WITH.
class Action {
public:
    virtual ~Action() = default;

    virtual std::type_index type() const = 0;
    virtual std::unique_ptr<Action> clone() const = 0;
    // True for the same action type with an equal payload.
    virtual bool equals(const Action& other) const = 0;
    virtual std::string_view name() const = 0;

protected:
    Action() = default;
    Action(const Action&) = default;
    Action& operator=(const Action&) = default;
};

// An action of a type without payload: every value equals every other.
template <class Derived>
class UnitAction : public Action {
public:
    std::type_index type() const override { return typeid(Derived); }
    std::unique_ptr<Action> clone() const override { return std::make_unique<Derived>(); }
    bool equals(const Action& other) const override { return other.type() == type(); }
    std::string_view name() const override { return Derived::action_name; }
};

// An action carrying one value, compared by equality.
template <class Derived, std::equality_comparable Payload>
class PayloadAction : public Action {
public:
    using payload_type = Payload;

    PayloadAction() = default;
    explicit PayloadAction(Payload payload) : value(std::move(payload)) {}

    std::type_index type() const override { return typeid(Derived); }
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool equals(const Action& other) const override {
        return other.type() == type() && static_cast<const Derived&>(other).value == value;
    }
    std::string_view name() const override { return Derived::action_name; }

    Payload value{};
};

// An owned action value that copies by cloning, for menus and bindings.
class BoxedAction {
public:
    template <std::derived_from<Action> A>
    BoxedAction(const A& action)  // NOLINT: any action converts
        : action_(action.clone()) {}
    explicit BoxedAction(std::unique_ptr<Action> action) : action_(std::move(action)) {}
    BoxedAction(const BoxedAction& other) : action_(other.action_->clone()) {}
    BoxedAction(BoxedAction&&) noexcept = default;
    BoxedAction& operator=(const BoxedAction& other) {
        action_ = other.action_->clone();
        return *this;
    }
    BoxedAction& operator=(BoxedAction&&) noexcept = default;

    const Action& operator*() const { return *action_; }
    const Action* operator->() const { return action_.get(); }

    friend bool operator==(const BoxedAction& a, const BoxedAction& b) {
        return a.action_->equals(*b.action_);
    }

private:
    std::unique_ptr<Action> action_;
};

// The builder of an action type: makes a value from JSON, or says why not.
using ActionBuilder = Fn<std::expected<BoxedAction, std::string>(const base::json::Value&)>;

struct ActionRecord {
    std::string_view name;
    std::type_index type;
    ActionBuilder build;
    std::string doc;
};

// The actions the program knows, by name. Every action type is added once,
// from an explicit list, before the app opens a window.
class ActionRegistry {
public:
    // A type without payload is built from any JSON value, which it ignores;
    // a type with payload cannot be built from JSON.
    template <class A>
    void add(std::string doc = {});

    // The action named `name` built from `value`; fails with a text when no
    // action has that name or its builder refuses.
    std::expected<BoxedAction, std::string> build(std::string_view name,
                                                  const base::json::Value& value);
    const ActionRecord* find(std::string_view name) const;
    // In the order added.
    const std::vector<ActionRecord>& records() const { return records_; }

private:
    void add_record(ActionRecord record);

    std::vector<ActionRecord> records_;
    std::unordered_map<std::string_view, std::size_t> by_name_;
};

namespace detail {
std::string not_buildable_from_json(std::string_view name);
}

template <class A>
void ActionRegistry::add(std::string doc) {
    ActionBuilder build;
    if constexpr (requires { typename A::payload_type; }) {
        build = [](const base::json::Value&) -> std::expected<BoxedAction, std::string> {
            return std::unexpected(detail::not_buildable_from_json(A::action_name));
        };
    } else {
        build = [](const base::json::Value&) -> std::expected<BoxedAction, std::string> {
            return BoxedAction(A{});
        };
    }
    add_record(ActionRecord{A::action_name, typeid(A), std::move(build), std::move(doc)});
}

}  // namespace fw

// Declares the action type ns::Name, named "ns::Name", without payload:
// FW_ACTION(sound, Undo) at namespace scope gives `sound::Undo{}`.
#define FW_ACTION(ns, Name)                                               \
    namespace ns {                                                        \
    struct Name final : ::fw::UnitAction<Name> {                          \
        static constexpr ::std::string_view action_name = #ns "::" #Name; \
    };                                                                    \
    }

// Declares the action type ns::Name carrying one Payload value (`.value`):
// FW_ACTION_WITH(sound, OpenEffect, std::uint8_t) gives `sound::OpenEffect{3}`.
#define FW_ACTION_WITH(ns, Name, Payload)                                 \
    namespace ns {                                                        \
    struct Name final : ::fw::PayloadAction<Name, Payload> {              \
        using PayloadAction::PayloadAction;                               \
        static constexpr ::std::string_view action_name = #ns "::" #Name; \
    };                                                                    \
    }
