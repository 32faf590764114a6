/*
 * Edits one line of UTF-8 text, kept as a string with an anchor and a head in bytes. Typing,
 * pasting, deleting and cutting meet in replace_selection, which has remember save the old state
 * before the text changes; a deletion with nothing selected first widens the selection over what
 * is to go. Caret moves use the boundary and word functions, so offsets stay on character starts.
 * A composition lives apart in preedit_ and is laid over the selection only for display, so it
 * enters neither the text nor the history. Setting last_ to Other makes the next edit open a new
 * undo step.
 */
#include "framework/pack/text_edit.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace fw::pack {
namespace {

// The history keeps at most this many steps and this many bytes of text,
// dropping the oldest first, so that pasting a huge text over and over
// cannot make it grow without end.
constexpr std::size_t UNDO_STEPS = 100;
// This is 8 * 1,048,576 = 8,388,608 bytes, counted over the texts of the undo steps.
constexpr std::size_t UNDO_BYTES = std::size_t{8} << 20;

// Bytes after the first of a character have the form 10xxxxxx, so the top two bits tell them
// apart: 0xA9 & 0xC0 is 0x80, while a lead byte such as 0xC3 gives 0xC0.
bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The code point starting at `at` (a boundary of valid UTF-8).
char32_t code_point_at(std::string_view text, std::size_t at) {
    // Plain char may be signed, and a byte from 0x80 up would then be negative and pass for ASCII
    // in the comparisons below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // The lead byte tells the length. For C3 A9 it is 2: 0xC3 & 0x1F leaves 3, and 3 << 6 joined
    // with 0x29 gives U+00E9.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A character cut off by the end of the text gives the replacement character, so the loop
    // below cannot read past the end.
    if (at + length > text.size()) {
        return U'\uFFFD';
    }
    char32_t cp = length == 1   ? lead
                  : length == 2 ? lead & 0x1F
                  : length == 3 ? lead & 0x0F
                                : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    return cp;
}

enum class CharClass : std::uint8_t { Space, Punctuation, Word };

// Spaces must be tested first, since the ASCII space and tab would also pass the punctuation test
// below. What neither test names is a Word, which is how letters of other scripts get there
// without a table.
CharClass class_of(char32_t c) {
    if (c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u3000' ||
        (c >= U'\u2000' && c <= U'\u200A') || c == U'\u202F' || c == U'\u205F') {
        return CharClass::Space;
    }
    // The underscore counts as part of a word, so foo_bar is one word.
    bool ascii_punctuation = c < 0x80 && !(c >= U'0' && c <= U'9') && !(c >= U'a' && c <= U'z') &&
                             !(c >= U'A' && c <= U'Z') && c != U'_';
    bool general_punctuation =
        (c >= U'\u2010' && c <= U'\u205E') || (c >= U'\u3001' && c <= U'\u3003') ||
        (c >= U'\u3008' && c <= U'\u3011') || (c >= U'\uFF01' && c <= U'\uFF0F') ||
        c == U'\u060C' || c == U'\u061B' || c == U'\u061F' || c == U'\u00AB' || c == U'\u00BB';
    return ascii_punctuation || general_punctuation ? CharClass::Punctuation : CharClass::Word;
}

std::string one_line(std::string_view text) {
    // Invalid bytes go first, because the boundary functions and code_point_at count on valid
    // UTF-8. Each break then becomes one space of the same length, so a CR LF pair leaves two
    // spaces.
    std::string clean = base::utf8::replace_invalid(text);
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    std::replace(clean.begin(), clean.end(), '\r', ' ');
    return clean;
}

}  // namespace

// Steps back one byte and then over continuation bytes. In a text of one two-byte character, 2
// goes to 1, which is a continuation byte, and so to 0.
std::size_t previous_boundary(std::string_view text, std::size_t at) {
    if (at == 0) {
        return 0;
    }
    --at;
    while (at > 0 && is_continuation(text[at])) {
        --at;
    }
    return at;
}

std::size_t next_boundary(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return text.size();
    }
    ++at;
    while (at < text.size() && is_continuation(text[at])) {
        ++at;
    }
    return at;
}

// Two passes: back over what is not a word, then over the word itself. In "foo, bar" from 5, the
// first goes to 3 and the second to 0.
std::size_t word_start_before(std::string_view text, std::size_t at) {
    while (at > 0 &&
           class_of(code_point_at(text, previous_boundary(text, at))) != CharClass::Word) {
        at = previous_boundary(text, at);
    }
    while (at > 0 &&
           class_of(code_point_at(text, previous_boundary(text, at))) == CharClass::Word) {
        at = previous_boundary(text, at);
    }
    return at;
}

// The mirror of word_start_before: in "foo, bar" from 3, it skips to 5 and ends at 8.
std::size_t word_end_after(std::string_view text, std::size_t at) {
    while (at < text.size() && class_of(code_point_at(text, at)) != CharClass::Word) {
        at = next_boundary(text, at);
    }
    while (at < text.size() && class_of(code_point_at(text, at)) == CharClass::Word) {
        at = next_boundary(text, at);
    }
    return at;
}

std::string TextEdit::selected_text() const {
    return text_.substr(selection_.start(), selection_.end() - selection_.start());
}

void TextEdit::set_text(std::string_view text) {
    text_ = one_line(text);
    selection_ = {text_.size(), text_.size()};
    preedit_.clear();
    undo_.clear();
    redo_.clear();
    // Without this, typing after earlier typing would look like the same run, and with the history
    // just emptied no step would be saved to undo it.
    last_ = Kind::Other;
}

// Must run before the text changes, as it saves the state to go back to. Typing a, b and c in a
// row saves once, before a, so one undo removes all three.
void TextEdit::remember(Kind kind) {
    if (kind == Kind::Other || kind != last_) {
        undo_.push_back({text_, selection_});
        std::size_t bytes = 0;
        for (const Snapshot& step : undo_) {
            bytes += step.text.size();
        }
        // The newest step stays even if it is over the byte limit by itself, so the last change
        // can still be undone.
        while (undo_.size() > 1 && (undo_.size() > UNDO_STEPS || bytes > UNDO_BYTES)) {
            bytes -= undo_.front().text.size();
            undo_.erase(undo_.begin());
        }
    }
    // The redo steps lead on from a state that this edit replaces, so they are dropped even when
    // the edit joins an earlier step.
    redo_.clear();
    last_ = kind;
}

void TextEdit::replace_selection(std::string_view with, Kind kind) {
    preedit_.clear();
    // Nothing to remove and nothing to add, as with backspace at the start: no undo step is made
    // and the redo steps survive.
    if (with.empty() && selection_.empty()) {
        return;
    }
    remember(kind);
    const std::size_t start = selection_.start();
    // With "abcdef", 2 to 4 selected and "X" coming in, the text becomes "abXef" and the caret
    // lands at 3.
    text_.replace(start, selection_.end() - start, with);
    selection_ = {start + with.size(), start + with.size()};
}

void TextEdit::insert(std::string_view text) {
    replace_selection(one_line(text), Kind::Typing);
}

void TextEdit::paste(std::string_view text) {
    replace_selection(one_line(text), Kind::Other);
}

void TextEdit::backspace(Move granularity) {
    // With no selection, the anchor is moved over the character or word, and the common path then
    // deletes it. At the start of the text the anchor cannot move, so nothing happens.
    if (selection_.empty()) {
        selection_.anchor = granularity == Move::WordLeft
                                ? word_start_before(text_, selection_.head)
                                : previous_boundary(text_, selection_.head);
    }
    replace_selection("", Kind::Deleting);
}

void TextEdit::delete_forward(Move granularity) {
    if (selection_.empty()) {
        selection_.anchor = granularity == Move::WordRight ? word_end_after(text_, selection_.head)
                                                           : next_boundary(text_, selection_.head);
    }
    replace_selection("", Kind::Deleting);
}

std::string TextEdit::cut() {
    // Copied before the deletion, which empties the selection.
    std::string taken = selected_text();
    replace_selection("", Kind::Other);
    return taken;
}

std::size_t TextEdit::target(Move move) const {
    switch (move) {
        case Move::Left:
            // A plain move with a selection collapses it to its edge instead of stepping: with 1
            // to 3 selected, Left goes to 1 and Right to 3.
            return selection_.empty() ? previous_boundary(text_, selection_.head)
                                      : selection_.start();
        case Move::Right:
            return selection_.empty() ? next_boundary(text_, selection_.head) : selection_.end();
        case Move::WordLeft:
            return word_start_before(text_, selection_.head);
        case Move::WordRight:
            return word_end_after(text_, selection_.head);
        case Move::Home:
            return 0;
        case Move::End:
            return text_.size();
    }
    return selection_.head;
}

void TextEdit::move(Move move, Extend extend) {
    preedit_.clear();
    // Ends the run of typing, so that text typed before and after a caret move undoes separately.
    last_ = Kind::Other;
    if (extend == Extend::Yes) {
        // A character move extends from the caret, not from the selection's edge.
        selection_.head = move == Move::Left    ? previous_boundary(text_, selection_.head)
                          : move == Move::Right ? next_boundary(text_, selection_.head)
                                                : target(move);
    } else {
        std::size_t to = target(move);
        selection_ = {to, to};
    }
}

void TextEdit::select_all() {
    preedit_.clear();
    last_ = Kind::Other;
    selection_ = {0, text_.size()};
}

void TextEdit::set_caret(std::size_t byte, Extend extend) {
    preedit_.clear();
    last_ = Kind::Other;
    byte = std::min(byte, text_.size());
    // The end of the text is a boundary already and has no byte to look at, so the walk back is
    // only for offsets inside.
    while (byte > 0 && byte < text_.size() && is_continuation(text_[byte])) {
        --byte;
    }
    selection_.head = byte;
    if (extend == Extend::No) {
        selection_.anchor = byte;
    }
}

void TextEdit::select_word_at(std::size_t byte) {
    set_caret(byte);
    if (text_.empty()) {
        return;
    }
    // At the end of the text no character follows the caret, so the last one decides the class.
    std::size_t at =
        selection_.head == text_.size() ? previous_boundary(text_, text_.size()) : selection_.head;
    const CharClass kind = class_of(code_point_at(text_, at));
    std::size_t start = at;
    // Grows both ways while the class stays the same: in "foo", two spaces, "bar", offset 4
    // selects the spaces, 3 to 5.
    while (start > 0 && class_of(code_point_at(text_, previous_boundary(text_, start))) == kind) {
        start = previous_boundary(text_, start);
    }
    std::size_t end = next_boundary(text_, at);
    while (end < text_.size() && class_of(code_point_at(text_, end)) == kind) {
        end = next_boundary(text_, end);
    }
    selection_ = {start, end};
}

void TextEdit::set_preedit(std::string_view text) {
    preedit_ = one_line(text);
}

std::string TextEdit::display_text() const {
    if (preedit_.empty()) {
        return text_;
    }
    std::string shown = text_;
    shown.replace(selection_.start(), selection_.end() - selection_.start(), preedit_);
    return shown;
}

std::size_t TextEdit::display_caret() const {
    // With "abcd", 1 to 3 selected and "xyz" composed, the shown text is "axyzd" and the caret is
    // at 1 + 3 = 4.
    return preedit_.empty() ? selection_.head : selection_.start() + preedit_.size();
}

Selection TextEdit::display_selection() const {
    if (preedit_.empty()) {
        return selection_;
    }
    // The selected text is hidden behind the composition, so the shown selection is empty and sits
    // at the composition's end.
    return {display_caret(), display_caret()};
}

bool TextEdit::undo() {
    if (undo_.empty()) {
        return false;
    }
    preedit_.clear();
    // The present state is saved for redo before it is overwritten.
    redo_.push_back({text_, selection_});
    text_ = std::move(undo_.back().text);
    selection_ = undo_.back().selection;
    undo_.pop_back();
    last_ = Kind::Other;
    return true;
}

bool TextEdit::redo() {
    if (redo_.empty()) {
        return false;
    }
    preedit_.clear();
    // Pushed directly, since remember would clear the redo steps still to come.
    undo_.push_back({text_, selection_});
    text_ = std::move(redo_.back().text);
    selection_ = redo_.back().selection;
    redo_.pop_back();
    last_ = Kind::Other;
    return true;
}

}  // namespace fw::pack
