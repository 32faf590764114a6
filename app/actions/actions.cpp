/*
 * Expands the action table into `registry.add` calls, one per row; payload rows also pass their
 * doc text.
 */
#include "app/actions/actions.hpp"

namespace shell {

void register_actions(fw::ActionRegistry& registry) {
#define ACTION(ns, Name) registry.add<::ns::Name>();
#define ACTION_WITH(ns, Name, Payload, doc) registry.add<::ns::Name>(doc);
#include "app/actions/actions.def"
#undef ACTION
#undef ACTION_WITH
}

}  // namespace shell
