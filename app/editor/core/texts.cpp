#include "app/editor/core/texts.hpp"

namespace sound_app::editor::texts {

const document::CheckTexts& check_texts() {
    static const document::CheckTexts texts{
        .rack_full = "A track holds at most {n} effects. Remove one to add another.",
        .too_big = "That would be more than one project can hold, so nothing was changed.",
    };
    return texts;
}

}  // namespace sound_app::editor::texts
