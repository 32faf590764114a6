#pragma once
// The size of a document state as the undo history budgets it: only what
// grows with the document counts, and samples shared with the step before
// count nothing.

#include <cstdint>

#include "sound/document/document.hpp"

namespace project {

// `previous` is the state of the step before, or null for the first step.
std::uint64_t state_size(const session::document::Document& state,
                         const session::document::Document* previous);

}  // namespace project
