/*
 * Builds an empty 32 px row with the list item role, for the caller to fill.
 */
#include "framework/pack/list_row.hpp"

namespace fw::pack {

Div list_row(ElementId id) {
    return div()
        .id(std::move(id))
        .flex()
        .items_center()
        .gap(8)
        .h(32)
        .px(8)
        .flex_shrink_0()
        .role(Role::ListItem);
}

}  // namespace fw::pack
