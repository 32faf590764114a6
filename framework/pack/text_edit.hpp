#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::pack {

// A selection of a one-line text by UTF-8 byte offsets on character
// boundaries: from where it was started (anchor) to where the caret is
// (head). Empty when they meet.
struct Selection {
    std::size_t anchor = 0;
    std::size_t head = 0;

    std::size_t start() const { return anchor < head ? anchor : head; }
    std::size_t end() const { return anchor < head ? head : anchor; }
    bool empty() const { return anchor == head; }
    friend bool operator==(const Selection&, const Selection&) = default;
};

enum class Move : std::uint8_t { Left, Right, WordLeft, WordRight, Home, End };
enum class Extend : std::uint8_t { No, Yes };

// The editing of one line of text, apart from drawing and keys: typing,
// deleting, caret moves by character and by word, selection, cut and paste
// of the selected text, undo of typing, and an input method's composition.
// Text that comes in has its line breaks turned into spaces (one line).
class TextEdit {
public:
    const std::string& text() const { return text_; }
    const Selection& selection() const { return selection_; }
    std::size_t caret() const { return selection_.head; }
    std::string selected_text() const;

    // Replaces everything; the caret goes to the end, nothing selected, no
    // composition, and the undo history is dropped.
    void set_text(std::string_view text);

    // Typing: replaces the selection (and any composition) with `text`.
    // Consecutive typing undoes as one step.
    void insert(std::string_view text);
    // Pasting: as typing, but an undo step of its own.
    void paste(std::string_view text);
    // Deletes the selection, or the character (or word) before the caret.
    void backspace(Move granularity = Move::Left);
    // Deletes the selection, or the character (or word) after the caret.
    void delete_forward(Move granularity = Move::Right);
    // Removes and gives the selected text.
    std::string cut();

    void move(Move move, Extend extend = Extend::No);
    void select_all();
    // Puts the caret at a byte offset (moved back to a character boundary).
    void set_caret(std::size_t byte, Extend extend = Extend::No);
    // Selects the word (or the run of spaces or punctuation) at the offset.
    void select_word_at(std::size_t byte);

    // ---- input method: the composition shows at the caret, in place of the
    // selection, until it is committed (insert) or cleared (empty text).
    void set_preedit(std::string_view text);
    const std::string& preedit() const { return preedit_; }
    // The text as shown: the composition inside it at the caret.
    std::string display_text() const;
    // Where the composition starts in the shown text; the caret is at its
    // end while composing.
    std::size_t display_caret() const;
    Selection display_selection() const;

    bool undo();
    bool redo();

private:
    enum class Kind : std::uint8_t { Typing, Deleting, Other };
    struct Snapshot {
        std::string text;
        Selection selection;
    };
    void replace_selection(std::string_view with, Kind kind);
    void remember(Kind kind);
    std::size_t target(Move move) const;

    std::string text_;
    Selection selection_;
    std::string preedit_;
    std::vector<Snapshot> undo_;
    std::vector<Snapshot> redo_;
    Kind last_ = Kind::Other;  // what the last change was, for coalescing
};

// ---- characters and words of UTF-8 text

// The byte offset of the character boundary before / after `at`.
std::size_t previous_boundary(std::string_view text, std::size_t at);
std::size_t next_boundary(std::string_view text, std::size_t at);
// Where the word before / after `at` starts / ends, skipping spaces and
// punctuation first. A run of letters of any script (Greek, Arabic, CJK
// ideographs …) and digits is a word.
std::size_t word_start_before(std::string_view text, std::size_t at);
std::size_t word_end_after(std::string_view text, std::size_t at);

}  // namespace fw::pack
