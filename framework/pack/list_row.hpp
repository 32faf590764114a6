#pragma once

#include "framework/view/elements.hpp"

namespace fw::pack {

// A row of a list: 32 px tall, never shrunk by its list (lists scroll); a
// list item to assistive technology, named by its text.
Div list_row(ElementId id);

}  // namespace fw::pack
