/*
 * Breaks, cuts and measures text on top of a cache of lines shaped by the back end. The other
 * methods get their widths through shape_line, directly or from the character offsets of a shaped
 * line, so a paragraph is broken without shaping each of its lines. Each entry has its own
 * allocation: a rehash moves slots and leaves returned references valid, while trim_cache drops
 * what went unused and starts the next period.
 */
#include "framework/view/text_system.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace fw {
namespace {

Font font_of(const TextStyle& style) {
    return {style.family, style.weight};
}

}  // namespace

std::size_t next_char(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        ++at;
    }
    return std::min(at, text.size());
}

float ShapedLine::x_at(std::size_t byte) const {
    auto found = std::lower_bound(boundaries.begin(), boundaries.end(), byte,
                                  [](const Boundary& b, std::size_t at) { return b.byte < at; });
    return found != boundaries.end() ? found->x : width;
}

std::size_t TextSystem::key_hash(std::string_view text, const Font& font, float size) {
    std::size_t h = std::hash<std::string_view>{}(text);
    h ^= font.family.hash() + 0x9e3779b9 + (h << 6) + (h >> 2);
    // The size's bits, not std::hash<float>, which hashes its bytes in a
    // call of its own; -0 is 0, as the key's comparison takes it.
    const std::size_t size_bits = size == 0 ? 0 : std::bit_cast<std::uint32_t>(size);
    h ^= size_bits * 0x9e3779b97f4a7c15ULL + (font.weight << 3);
    return h;
}

void TextSystem::EntryDeleter::operator()(Entry* entry) const {
    // The block is raw memory longer than an Entry, so destroying and freeing are separate steps
    // that mirror make_entry; plain delete would not match the allocation.
    entry->~Entry();
    ::operator delete(entry);
}

TextSystem::EntryPtr TextSystem::make_entry(std::string_view text, const Font& font, float size,
                                            ShapedLine line) {
    void* block = ::operator new(sizeof(Entry) + text.size());
    EntryPtr entry(new (block) Entry{font, size, std::move(line), text.size()});
    std::memcpy(entry.get() + 1, text.data(), text.size());
    return entry;
}

TextSystem::Slot& TextSystem::find_slot(std::vector<Slot>& slots, std::size_t hash,
                                        std::string_view text, const Font& font, float size) {
    // The mask needs a power of two: the table starts at 1024 slots and grows by doubling. The
    // probe ends because at least half the slots are empty.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots[at];
        if (!slot.entry || (slot.hash == hash && slot.entry->size == size &&
                            slot.entry->font == font && slot.entry->text() == text)) {
            return slot;
        }
    }
}

void TextSystem::rehash(std::size_t slot_count) {
    spare_slots_.clear();
    spare_slots_.resize(slot_count);
    for (Slot& slot : slots_) {
        if (slot.entry) {
            const Entry& e = *slot.entry;
            // Keys are unique, so this finds an empty slot. The entry changes owner but not
            // address, which keeps references from shape_line good.
            find_slot(spare_slots_, slot.hash, e.text(), e.font, e.size) = std::move(slot);
        }
    }
    std::swap(slots_, spare_slots_);
}

const ShapedLine& TextSystem::shape_line(std::string_view text, const Font& font, float size) {
    const std::size_t hash = key_hash(text, font, size);
    Slot* slot = &find_slot(slots_, hash, text, font, size);
    if (!slot->entry) {
        ShapedLine line = shape(text, font, size);
        // At 1024 slots the 512th line still fits and the 513th doubles the table. Growing moves
        // the slots, so the pointer found before is stale and is looked up again.
        if ((cached_ + 1) * 2 > slots_.size()) {
            rehash(slots_.size() * 2);
            slot = &find_slot(slots_, hash, text, font, size);
        }
        slot->hash = hash;
        slot->entry = make_entry(text, font, size, std::move(line));
        ++cached_;
    }
    slot->used = period_;
    return slot->entry->line;
}

void TextSystem::trim_cache() {
    bool dropped = false;
    for (Slot& slot : slots_) {
        // A line last used in period 7 outlives the trims of periods 7 and 8 and goes in that of
        // 9.
        if (slot.entry && slot.used + 1 < period_) {
            slot.entry.reset();
            --cached_;
            dropped = true;
        }
    }
    // A probe stops at an empty slot, so a key stored past a freed one would look absent and be
    // shaped twice.
    if (dropped) {
        rehash(slots_.size());  // the probe runs close over the freed slots
    }
    ++period_;
}

float TextSystem::line_width(std::string_view text, const TextStyle& style) {
    return shape_line(text, font_of(style), style.size).width;
}

float TextSystem::ellipsis_width(const TextStyle& style) {
    const Font font = font_of(style);
    for (const EllipsisWidth& known : ellipsis_widths_) {
        if (known.size == style.size && known.font == font) {
            return known.width;
        }
    }
    const float width = line_width(ELLIPSIS, style);
    // Kept outside the line cache, so trim_cache does not drop it.
    ellipsis_widths_.push_back({font, style.size, width});
    return width;
}

std::vector<TextLine> TextSystem::wrap(std::string_view text, const TextStyle& style,
                                       std::optional<float> width) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view paragraph = text.substr(start, end - start);
        if (width) {
            wrap_paragraph(paragraph, start, style, *width, lines);
        } else {
            lines.push_back({start, end, line_width(paragraph, style), {}});
        }
        // Testing after the push gives an empty text one line, and "a\n" two, the second empty.
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// Greedy: each line takes words while they fit; spaces at a break belong to
// no line.
void TextSystem::wrap_paragraph(std::string_view text, std::size_t offset, const TextStyle& style,
                                float width, std::vector<TextLine>& lines) {
    const ShapedLine& shaped = shape_line(text, font_of(style), style.size);
    if (shaped.width <= width) {
        lines.push_back({offset, offset + text.size(), shaped.width, {}});
        return;
    }
    std::size_t line_start = 0;
    while (true) {
        // Later lines start past their spaces already, so this drops the leading spaces of a
        // paragraph that has to wrap; one that fits keeps them.
        while (line_start < text.size() && text[line_start] == ' ') {
            ++line_start;
        }
        float base = shaped.x_at(line_start);
        std::size_t line_end = line_start;  // end of the last word that fits
        std::size_t at = line_start;
        while (at < text.size()) {
            std::size_t word_end = std::min(text.find(' ', at), text.size());
            bool fits = shaped.x_at(word_end) - base <= width;
            // A word too wide for the room is still taken when it comes first, so each round moves
            // on. With characters 10 wide and a width of 50, "aaa bbb" gives two lines of 30; with
            // a width of 20 the lines are the same, each sticking out.
            if (!fits && line_end > line_start) {
                break;
            }
            line_end = word_end;
            at = word_end;
            while (at < text.size() && text[at] == ' ') {
                ++at;
            }
            if (!fits) {
                break;
            }
        }
        lines.push_back({offset + line_start, offset + line_end, shaped.x_at(line_end) - base, {}});
        // The trailing spaces are already skipped, so they do not make an empty last line.
        if (at >= text.size()) {
            return;
        }
        line_start = at;
    }
}

std::string TextSystem::truncate(std::string_view text, const TextStyle& style, float width) {
    const ShapedLine& shaped = shape_line(text, font_of(style), style.size);
    if (shaped.width <= width) {
        return std::string(text);
    }
    // The shaped line stays valid although this call may add another to the cache. With characters
    // 10 wide, "hello world" in 75 and an ellipsis of 10 leave 65: the cut falls at 60, the space
    // goes, and "hello…" remains. A negative room stops at the first boundary and keeps the
    // ellipsis alone.
    float room = width - ellipsis_width(style);
    std::size_t cut = 0;
    for (const ShapedLine::Boundary& boundary : shaped.boundaries) {
        if (boundary.x > room) {
            break;
        }
        cut = boundary.byte;
    }
    std::string_view kept = text.substr(0, cut);
    while (!kept.empty() && kept.back() == ' ') {
        kept.remove_suffix(1);
    }
    return std::string(kept) + std::string(ELLIPSIS);
}

float TextSystem::min_content_width(std::string_view text, const TextStyle& style) {
    float widest = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        if (end > at) {
            widest = std::max(widest, line_width(text.substr(at, end - at), style));
        }
        at = end + 1;
    }
    return widest;
}

}  // namespace fw
