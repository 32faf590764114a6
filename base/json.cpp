/*
 * Parses JSON text into a tree under limits, prints trees back, and gives record readers typed
 * access with uniform errors. In parsing, the library sends events to a builder, which keeps a
 * stack of open containers and decides for each value whether it is stored, printed into a held
 * text or dropped; returning false from an event ends the parse, and the recorded error is what
 * the caller gets. Held texts are binary values marked with a subtype, which the printer copies
 * out unchanged and for_each_held_element parses later. Bad input comes back as an error in a
 * Result.
 */
#include "base/json.hpp"

#include <fmt/format.h>

#include <sys/random.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

#include "base/log.hpp"
#include "base/utf8.hpp"

namespace base::json {

namespace {

constexpr std::string_view LOG_TARGET = "json";

// An object's members as the vector they are, for access by position.
using MemberList = Value::object_t::Container;

// --- keyed hashing -----------------------------------------------------------

// SipHash-1-3 under a random key drawn once per process: the member index
// hashes keys from outside text, which must not be able to pick keys that
// collide.
class KeyHasher {
public:
    KeyHasher() {
        std::array<std::uint64_t, 2> key{0x0706050403020100u, 0x0f0e0d0c0b0a0908u};
        // Without random bytes (kernels before 3.17) the key stays fixed; the
        // index still works, only collisions become predictable.
        [[maybe_unused]] auto got = ::getrandom(key.data(), sizeof key, 0);
        k0_ = key[0];
        k1_ = key[1];
    }

    // Mixes the text in eight bytes at a time, then the rest together with the length. For 19
    // bytes `whole` is 16: two full words, then a last word with 3 bytes of text.
    std::uint64_t operator()(std::string_view text) const {
        std::uint64_t v0 = k0_ ^ 0x736f6d6570736575u;
        std::uint64_t v1 = k1_ ^ 0x646f72616e646f6du;
        std::uint64_t v2 = k0_ ^ 0x6c7967656e657261u;
        std::uint64_t v3 = k1_ ^ 0x7465646279746573u;
        auto round = [&] {
            v0 += v1;
            v1 = std::rotl(v1, 13) ^ v0;
            v0 = std::rotl(v0, 32);
            v2 += v3;
            v3 = std::rotl(v3, 16) ^ v2;
            v0 += v3;
            v3 = std::rotl(v3, 21) ^ v0;
            v2 += v1;
            v1 = std::rotl(v1, 17) ^ v2;
            v2 = std::rotl(v2, 32);
        };
        const std::size_t whole = text.size() / 8 * 8;
        for (std::size_t i = 0; i < whole; i += 8) {
            const std::uint64_t word = little_endian_word(text.substr(i, 8));
            v3 ^= word;
            round();
            v0 ^= word;
        }
        // At most 7 bytes are left over, so they never reach the top byte, which takes the length
        // modulo 256. The length keeps texts apart that differ only in a few trailing zero bytes.
        const std::uint64_t last =
            (std::uint64_t{text.size()} << 56) | little_endian_word(text.substr(whole));
        v3 ^= last;
        round();
        v0 ^= last;
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    // Takes at most 8 bytes; fewer leave the upper bytes zero. The cast to unsigned keeps a byte
    // of 0x80 or more from spreading its sign over the higher bits.
    static std::uint64_t little_endian_word(std::string_view bytes) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
        }
        return word;
    }

    std::uint64_t k0_;
    std::uint64_t k1_;
};

// Created at the first call and then shared, so each index in the process hashes under the same
// key. The language runs this initialisation once even when several threads arrive together.
const KeyHasher& key_hasher() {
    static const KeyHasher HASHER;
    return HASHER;
}

// The positions of an object's members by key, so that finding a key does
// not search the members. Open addressing over positions; the keys stay in
// the members. Small objects are searched instead.
class MemberIndex {
public:
    static constexpr std::size_t SEARCHED_BELOW = 16;

    // Keeps a pointer to the list, which must outlive the index. Positions rather than addresses
    // are stored, so the list may reallocate, but members may only be appended: a removal or a new
    // order would leave the slots naming the wrong ones.
    explicit MemberIndex(const MemberList& members) : members_(&members) {}

    // Gives the position of the key, or none. Members appended since the last call are indexed
    // here first, so callers need not announce them.
    std::optional<std::size_t> find(std::string_view key) {
        if (members_->size() < SEARCHED_BELOW) {
            for (std::size_t i = 0; i < members_->size(); ++i) {
                if ((*members_)[i].first == key) {
                    return i;
                }
            }
            return std::nullopt;
        }
        catch_up();
        // The table size is a power of two, so the mask wraps the probe round to the start. A free
        // slot ends the search, and catch_up keeps more than half of them free, so one is always
        // met.
        for (std::size_t slot = first_slot(key);; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::size_t entry = slots_[slot];
            if (entry == 0) {
                return std::nullopt;
            }
            if ((*members_)[entry - 1].first == key) {
                return entry - 1;
            }
        }
    }

private:
    std::size_t first_slot(std::string_view key) const {
        return static_cast<std::size_t>(key_hasher()(key)) & (slots_.size() - 1);
    }

    // Indexes the members added since the last look-up (none repeat a key).
    void catch_up() {
        // Grows before half the slots are used. At 16 members 34 exceeds the empty table, and
        // bit_ceil(68) gives 128 slots; at 64 members 130 exceeds 128, and 512 are taken. A new
        // size changes the first slot of the keys, so indexing starts over.
        if ((members_->size() + 1) * 2 > slots_.size()) {
            slots_.assign(std::bit_ceil((members_->size() + 1) * 4), 0);
            indexed_ = 0;
        }
        for (; indexed_ < members_->size(); ++indexed_) {
            std::size_t slot = first_slot((*members_)[indexed_].first);
            while (slots_[slot] != 0) {
                slot = (slot + 1) & (slots_.size() - 1);
            }
            slots_[slot] = indexed_ + 1;
        }
    }

    const MemberList* members_;
    std::vector<std::size_t> slots_;  // member position + 1; 0 is free
    std::size_t indexed_ = 0;
};

// --- building the tree -------------------------------------------------------

// The library prefixes its texts with "[json.exception.parse_error.101] "
// and quotes the token it stopped at between single quotes ("last read:
// '...'", "number overflow parsing '...'"), which may be a whole string.
std::string library_text(std::string_view text) {
    if (text.starts_with('[')) {
        if (auto end = text.find("] "); end != std::string_view::npos) {
            text.remove_prefix(end + 2);
        }
    }
    // Taken from the first quote to the last, so quotes inside the token stay part of it. Without
    // a pair of quotes the text is left whole.
    const auto open = text.find('\'');
    const auto close = text.rfind('\'');
    if (open == std::string_view::npos || close == open) {
        return std::string(text);
    }
    return fmt::format("{}{}{}", text.substr(0, open + 1),
                       quote_cut(text.substr(open + 1, close - open - 1)), text.substr(close));
}

std::string_view unsigned_width(std::uint64_t max) {
    return max == std::numeric_limits<std::uint32_t>::max() ? "an unsigned 32-bit integer"
                                                            : "an unsigned 64-bit integer";
}

// Accepts integers from 0 to `max`. A float such as 3.0 is a wrong type, while a negative or too
// large integer is a bad value.
Result<std::uint64_t> read_unsigned(const Value& value, std::uint64_t max,
                                    std::string_view expected) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > max) {
            return std::unexpected(bad_value(value, expected));
        }
        return number;
    }
    if (value.is_number_integer()) {
        // A signed integer that the parser found: negative, or "-0".
        auto number = value.get<std::int64_t>();
        if (number < 0) {
            return std::unexpected(bad_value(value, expected));
        }
        return static_cast<std::uint64_t>(number);
    }
    return std::unexpected(wrong_type(value, expected));
}

// Round to nearest: beyond the largest float by half a unit or more the value
// becomes an infinity of its sign. Written out because a plain conversion of
// an out-of-range double is undefined.
float nearest_float(double value) {
    constexpr double halfway_past_max = 0x1.ffffffp127;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // The largest float is 0x1.fffffep127, so the point halfway to the next step is
    // 0x1.ffffffp127, and a tie counts as beyond. A NaN fails this comparison and the next one and
    // passes through the cast.
    if (std::fabs(value) >= halfway_past_max) {
        return value > 0 ? infinity : -infinity;
    }
    // Between the largest float and the halfway point, the nearest float is the largest one.
    if (std::fabs(value) > FLT_MAX) {
        return value > 0 ? FLT_MAX : -FLT_MAX;
    }
    return static_cast<float>(value);
}

// --- printing ----------------------------------------------------------------

enum class Layout { Compact, Indented };

// The JSON text of a tree. Floats are written in the shortest form that
// reads back as the same 64-bit value (std::to_chars), with ".0" after an
// integral one; a float that is not finite is null. Strings keep their
// characters but escape quotes, backslashes and control characters; bytes
// that are not UTF-8 become U+FFFD.
template <class Out>
struct BasicPrinter {
    Out& out;
    Layout layout;

    // Prints one value and, through array and object, what it holds; the depth only sets the
    // indentation. The recursion goes as deep as the tree, so for parsed trees the depth limit of
    // the parse bounds it.
    void value(const Value& value, std::size_t depth) {
        switch (value.type()) {
            case Value::value_t::binary:
                // Held text is copied as it stands, so it stays compact even inside an indented
                // print. Other binary values have no JSON form and become null.
                if (is_held_text(value)) {
                    const std::string_view text = held_text(value);
                    out.append(text.data(), text.data() + text.size());
                    return;
                }
                out += "null";
                return;
            case Value::value_t::null:
            case Value::value_t::discarded:
                out += "null";
                return;
            case Value::value_t::boolean:
                out += value.get<bool>() ? "true" : "false";
                return;
            case Value::value_t::number_integer:
                number(value.get<std::int64_t>());
                return;
            case Value::value_t::number_unsigned:
                number(value.get<std::uint64_t>());
                return;
            case Value::value_t::number_float:
                floating(value.get<double>());
                return;
            case Value::value_t::string:
                string(value.get_ref<const std::string&>());
                return;
            case Value::value_t::array:
                array(value.get_ref<const Value::array_t&>(), depth);
                return;
            case Value::value_t::object:
                object(value.get_ref<const Value::object_t&>(), depth);
                return;
        }
    }

    template <class N>
    void number(N number) {
        // The longest cases, the smallest signed and the largest unsigned 64-bit integer, take 20
        // characters, so to_chars does not run out of room.
        std::array<char, 24> buffer{};
        const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number).ptr;
        out.append(buffer.data(), end);
    }

    // The shortest digits come from std::to_chars; they are laid out as the
    // JSON library lays out its own: plain up to 15 integer digits or down
    // to 0.0001, else with an exponent of at least two digits.
    void floating(double number) {
        if (!std::isfinite(number)) {
            out += "null";
            return;
        }
        std::array<char, 32> buffer{};
        const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                        std::chars_format::scientific)
                              .ptr;
        // 1234.5 arrives as "1.2345e+03": the digits become 12345 and the exponent 3 is handed on
        // as point 4, since lay_out counts the digits before the dot. The sign is written first,
        // so -0.0 keeps it.
        std::string_view text(buffer.data(), end);
        if (text.starts_with('-')) {
            out += '-';
            text.remove_prefix(1);
        }
        const std::size_t e = text.find('e');
        std::string digits(text.substr(0, e));
        std::erase(digits, '.');
        int exponent = 0;
        // from_chars takes a minus sign but no plus sign, so a plus is stepped over.
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0),
                        text.data() + text.size(), exponent);
        lay_out(digits, exponent + 1);
    }

    // The digits d1 d2 ... dk stand for 0.d1d2...dk times ten to the `point`.
    void lay_out(const std::string& digits, int point) {
        constexpr int plain_integer_digits = 15;
        constexpr int plain_fraction_zeros = -4;
        const int count = static_cast<int>(digits.size());
        // Integral values: digits 12 with point 4 give 1200.0. With the limit of 15, 1e14 prints
        // as 100000000000000.0 and 1e15 as 1e+15.
        if (count <= point && point <= plain_integer_digits) {
            out += digits;
            out.append(static_cast<std::size_t>(point - count), '0');
            out += ".0";
        } else if (0 < point && point <= plain_integer_digits) {
            out.append(digits, 0, static_cast<std::size_t>(point));
            out += '.';
            out.append(digits, static_cast<std::size_t>(point));
        } else if (plain_fraction_zeros < point && point <= 0) {
            // Digits 5 with point -2 give 0.005. Point -4 no longer comes here, so 0.0001 is
            // printed plain and 0.00001 as 1e-05.
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else {
            out += digits[0];
            if (count > 1) {
                out += '.';
                out.append(digits, 1);
            }
            // One digit stands before the dot in this form, so the exponent is one less than the
            // point: digits 15 with point 21 give 1.5e+20.
            out += fmt::format("e{}{:02}", point - 1 < 0 ? '-' : '+', std::abs(point - 1));
        }
    }

    void string(std::string_view text) {
        // Replaces the bad bytes of the whole text and starts again, which ends because the
        // replaced text is valid. Nothing may be written before this test, or it would appear
        // twice.
        if (!utf8::is_valid(text)) {
            const std::string replaced = utf8::replace_invalid(text);
            string(std::string_view(replaced));
            return;
        }
        out += '"';
        for (char c : text) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    // The cast matters where char is signed: bytes of 0x80 and above, the parts of
                    // longer UTF-8 characters, would otherwise compare as below 0x20 and be
                    // escaped.
                    if (static_cast<unsigned char>(c) < 0x20) {
                        out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                    } else {
                        out += c;
                    }
            }
        }
        out += '"';
    }

    void array(const Value::array_t& values, std::size_t depth) {
        if (values.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            separate(i, depth + 1);
            value(values[i], depth + 1);
        }
        end_line(depth);
        out += ']';
    }

    void object(const MemberList& members, std::size_t depth) {
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            separate(i, depth + 1);
            string(members[i].first);
            out += layout == Layout::Indented ? ": " : ":";
            value(members[i].second, depth + 1);
        }
        end_line(depth);
        out += '}';
    }

    // Takes the depth of the items, one more than that of their container; the closing bracket
    // then goes back to the container's own depth.
    void separate(std::size_t index, std::size_t depth) {
        if (index > 0) {
            out += ',';
        }
        end_line(depth);
    }

    // Writes nothing in the compact layout. A level is two spaces, so an item at depth 2 starts
    // after four.
    void end_line(std::size_t depth) {
        if (layout == Layout::Indented) {
            out += '\n';
            out.append(2 * depth, ' ');
        }
    }
};

using Printer = BasicPrinter<std::string>;

// The bytes of a held text as they are printed into it.
struct HeldBytes {
    // A byte vector rather than a string, because it goes as it is into the library's binary
    // value. The operators below mirror the std::string calls that BasicPrinter makes on its
    // output.
    std::vector<std::uint8_t> bytes;

    void operator+=(char c) { bytes.push_back(static_cast<std::uint8_t>(c)); }
    void operator+=(std::string_view text) { append(text.data(), text.data() + text.size()); }
    void append(const char* begin, const char* end) {
        bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(begin),
                     reinterpret_cast<const std::uint8_t*>(end));
    }
    void append(std::size_t count, char c) {
        bytes.insert(bytes.end(), count, static_cast<std::uint8_t>(c));
    }
    void append(const std::string& text, std::size_t at, std::size_t count = std::string::npos) {
        *this += std::string_view(text).substr(at, count);
    }
};

// Which of a set of paths (each the keys from the root, "*" for any key or
// position) go on from a parent container into its new child, as a mask,
// and the first of them that ends there.
struct PathMatch {
    // Bit i stays set while path i agrees with the keys followed so far.
    std::uint64_t mask = 0;
    // The lowest index when several paths end here, -1 when none does.
    int ends = -1;
};

// Works one level at a time from the parent's mask, so no path is compared from the root again.
// `depth` is the number of containers around the new one. With the path {"a", "*"}, the root keeps
// the bit, the container under "a" at depth 1 matches the first step, and a container inside that
// one at depth 2 matches "*" and ends the path.
template <class PathOf>
PathMatch match_child(std::size_t count, PathOf path_of, std::uint64_t parent_mask,
                      std::size_t depth, bool parent_is_array, std::string_view parent_key) {
    PathMatch match;
    for (std::size_t i = 0; i < count; ++i) {
        if ((parent_mask & (std::uint64_t{1} << i)) == 0) {
            continue;
        }
        const std::span<const std::string_view> path = path_of(i);
        // The root has no step to match, so only an empty path ends there.
        if (depth > 0) {
            if (path.size() < depth) {
                continue;
            }
            const std::string_view step = path[depth - 1];
            // A position in an array matches only "*", never a name.
            if (step != "*" && (parent_is_array || step != parent_key)) {
                continue;
            }
        }
        match.mask |= std::uint64_t{1} << i;
        if (path.size() == depth && match.ends < 0) {
            match.ends = static_cast<int>(i);
        }
    }
    return match;
}

// Builds the tree from the library's parsing events. Repeated keys keep
// their first position and take the last value, found through an index;
// the depth and the lists with limits are checked as the tree grows, so a
// refused text never becomes a whole tree. Members that a record shape does
// not know are skipped or held as text, and the lists to hold as text are
// printed into their text as they are read, never built whole.
class TreeBuilder {
public:
    // Takes each element of the root array once it is read; false stops the
    // parse.
    using ElementSink = std::function<bool(Value& element)>;

    // Keeps references to the root and the options, so both must outlive the builder.
    TreeBuilder(Value& root, const ParseOptions& options, ElementSink sink = {})
        : root_(root), options_(options), sink_(std::move(sink)) {
        totals_.resize(options.list_limits.size(), 0);
        // Limits counted across lists share one total per message.
        for (std::size_t i = 0; i < options.list_limits.size(); ++i) {
            // With limits 0 and 2 counted across lists under the same message, total_of_ becomes
            // {0, 1, 0}, and both add to totals_[0].
            std::size_t first = i;
            for (std::size_t j = 0; j < i; ++j) {
                if (options.list_limits[j].counted == Counted::AcrossLists &&
                    options.list_limits[j].message == options.list_limits[i].message) {
                    first = j;
                    break;
                }
            }
            total_of_.push_back(first);
        }
    }

    // Each event answers whether the parse goes on. The scalar events differ only in the Value
    // they make; put decides what becomes of it.
    bool null() { return put(Value(nullptr)); }
    bool boolean(bool value) { return put(Value(value)); }
    bool number_integer(Value::number_integer_t value) { return put(Value(value)); }
    bool number_unsigned(Value::number_unsigned_t value) { return put(Value(value)); }
    bool number_float(Value::number_float_t value, const Value::string_t&) {
        return put(Value(value));
    }
    bool string(Value::string_t& value) { return put(Value(std::move(value))); }
    // The library's event interface asks for this handler, though JSON text has no binary values.
    bool binary(Value::binary_t&) { return fail(ErrorKind::Syntax, "binary values are not JSON"); }

    // Decides what becomes of the value that follows and, in a built object, makes the slot it
    // goes into. The events for that value then read `next`, the slot and the key from the frame.
    bool key(Value::string_t& key) {
        Frame& frame = frames_.back();
        // Inside a skipped object nothing is recorded, so repeated keys go unnoticed there.
        if (frame.mode == Mode::Skip) {
            return true;
        }
        frame.next = member_rule(frame, key);
        // Only unknown members of built objects are counted; what lies inside a held text is not
        // counted again. The count goes on past the limit, which lets kept_members_left_out tell
        // how many were dropped: 12 seen with 10 allowed give 2.
        if (frame.next == Next::HoldContainer && frame.mode == Mode::Build &&
            ++kept_members_ > options_.max_kept_members) {
            frame.next = Next::Skip;
        }
        if (frame.next == Next::Skip) {
            return true;
        }
        if (frame.mode == Mode::Hold) {
            // The comma is written together with the key, so put and open add one only between
            // array elements.
            separate(frame);
            BasicPrinter<HeldBytes>{held_, Layout::Compact}.string(key);
            held_ += ':';
            frame.held_key = std::move(key);
            return true;
        }
        // Only built objects get this far, and they alone have a container and an index.
        MemberList& members = frame.container->get_ref<Value::object_t&>();
        std::size_t position = members.size();
        if (auto found = frame.index->find(key)) {
            if (options_.duplicates == Duplicates::Refuse) {
                return fail(ErrorKind::RepeatedKey,
                            fmt::format("duplicate field `{}`", quote_cut(key)));
            }
            position = *found;
            members[position].second = Value();  // the last value wins; the earlier one goes now
        } else {
            members.emplace_back(std::move(key), nullptr);
        }
        // Taken after the append, which can move the members to new memory.
        frame.slot = &members[position].second;
        // Valid until the next key: only then can the members move.
        frame.slot_key = members[position].first;
        return true;
    }

    // The parameter is an element count, which the library does not know in advance for JSON text,
    // so it is not used.
    bool start_object(std::size_t) { return open(Value::object()); }
    bool start_array(std::size_t) { return open(Value::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Called for errors in the text itself. When another handler has returned false, the library
    // stops without calling this, so the error recorded there stays.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        return fail(ErrorKind::Syntax, library_text(error.what()));
    }

    const std::optional<Error>& error() const { return error_; }

    // The unknown members that the limit on kept members left out.
    std::size_t kept_members_left_out() const {
        return kept_members_ - std::min(kept_members_, options_.max_kept_members);
    }

private:
    // How a container is read: built into the tree, printed into the held
    // text, or passed over.
    enum class Mode : std::uint8_t { Build, Hold, Skip };
    // What becomes of the value of an object's current member.
    enum class Next : std::uint8_t { Build, Skip, HoldContainer };

    // One open container; the stack of them runs from the root to the innermost. Which fields mean
    // something depends on the mode and on whether it is an array. The pointers into the tree stay
    // valid because a container gains no member or element while a child of it is open.
    struct Frame {
        Mode mode = Mode::Build;
        bool is_array = false;
        Value* container = nullptr;          // built containers
        std::optional<MemberIndex> index{};  // built objects
        Value* slot = nullptr;               // built objects: where the current key's value goes
        std::string_view slot_key;           // built objects: the current key
        std::string held_key{};              // held objects: the current key
        Next next = Next::Build;             // objects: the current member's value
        bool first = true;                   // held: nothing written inside yet
        bool holds = false;                  // held: the container the held text is of
        std::uint64_t limits = 0;            // list limits whose path leads through here
        std::uint64_t shapes = 0;            // record shapes whose path leads through here
        std::uint64_t held_lists = 0;        // held lists whose path leads through here
        int limit = -1;                      // arrays: the list limit counting this list
        int shape = -1;                      // objects: the record shape they have
        // arrays: the values counted so far, for a limit that is not shared across lists
        std::size_t count = 0;
    };

    // A held object has no member to keep its key, hence the copy in the frame. For an array the
    // result has no meaning, and match_child does not use it.
    static std::string_view key_of(const Frame& frame) {
        return frame.mode == Mode::Hold ? std::string_view(frame.held_key) : frame.slot_key;
    }

    // An object without a record shape keeps its members. In one with a shape, a key missing from
    // the known names follows the shape's rule, and holding applies only if the value turns out to
    // be a container: a scalar is stored as usual.
    Next member_rule(const Frame& frame, std::string_view key) const {
        if (frame.shape < 0) {
            return Next::Build;
        }
        const RecordShape& shape = options_.records[static_cast<std::size_t>(frame.shape)];
        if (std::ranges::find(shape.known, key) != shape.known.end()) {
            return Next::Build;
        }
        return shape.unknown == Unknown::Skip ? Next::Skip : Next::HoldContainer;
    }

    // Whether the next value of the innermost container is passed over.
    bool skips_next() const {
        if (frames_.empty()) {
            return false;
        }
        const Frame& frame = frames_.back();
        // `next` belongs to the current key of an object; in an array it keeps its initial value
        // and is not looked at.
        return frame.mode == Mode::Skip || (!frame.is_array && frame.next == Next::Skip);
    }

    // Counts a value of the innermost array against its list limit.
    bool count_value() {
        Frame& frame = frames_.back();
        if (!frame.is_array || frame.limit < 0) {
            return true;
        }
        const ListLimit& limit = options_.list_limits[static_cast<std::size_t>(frame.limit)];
        std::size_t& count = limit.counted == Counted::AcrossLists
                                 ? totals_[total_of_[static_cast<std::size_t>(frame.limit)]]
                                 : frame.count;
        // Counted before the value is stored, so with max_values 3 the fourth value ends the parse
        // without entering the list. Arrays printed into held text are counted too.
        if (++count > limit.max_values) {
            return fail(ErrorKind::TooMany, std::string(limit.message));
        }
        return true;
    }

    // Where the next built value goes.
    Value* next_place() {
        // In an array each call appends an element, so it may be called only once per value. It
        // must also come before the new frame is pushed, while the innermost frame is still the
        // parent.
        if (frames_.empty()) {
            return &root_;
        }
        Frame& frame = frames_.back();
        if (!frame.is_array) {
            return frame.slot;
        }
        auto& values = frame.container->get_ref<Value::array_t&>();
        values.emplace_back();
        return &values.back();
    }

    // A comma before the next member or value of a held container.
    void separate(Frame& frame) {
        if (!frame.first) {
            held_ += ',';
        }
        frame.first = false;
    }

    // The order of the tests matters: a skipped value is not counted against a limit, and a value
    // over the limit is neither printed nor stored.
    bool put(Value value) {
        if (skips_next()) {
            return true;
        }
        if (!frames_.empty() && !count_value()) {
            return false;
        }
        if (!frames_.empty() && frames_.back().mode == Mode::Hold) {
            Frame& frame = frames_.back();
            if (frame.is_array) {
                separate(frame);
            }
            // The depth is of no account, as the compact layout does not indent.
            BasicPrinter<HeldBytes>{held_, Layout::Compact}.value(value, 0);
            return true;
        }
        *next_place() = std::move(value);
        return give_element();
    }

    // An element of the root array handed to the sink, which takes it.
    bool give_element() {
        // One open frame means that the value just finished lies directly in the root container.
        // With a sink that container has to be an array, which for_each_held_element checks before
        // it parses.
        if (!sink_ || frames_.size() != 1) {
            return true;
        }
        auto& values = frames_.back().container->get_ref<Value::array_t&>();
        const bool taken = sink_(values.back());
        // The element leaves the array as soon as the sink has seen it, so the root never holds
        // more than one.
        values.pop_back();
        // This text only stops the parse; for_each_held_element returns the error of its callback
        // instead.
        return taken || fail(ErrorKind::BadValue, "an element was refused");
    }

    bool open(Value container) {
        // Comes before the skip test, so skipped and held containers count towards the depth as
        // well. With a limit of 2, "[[" is accepted and a third bracket fails.
        if (frames_.size() >= options_.depth_limit) {
            return fail(ErrorKind::TooDeep,
                        fmt::format("nesting deeper than {} levels", options_.depth_limit));
        }
        const bool is_array = container.is_array();
        if (skips_next()) {
            // Pushed although nothing is kept, so that the closing event finds its own frame to
            // pop.
            Frame skipped;
            skipped.mode = Mode::Skip;
            skipped.is_array = is_array;
            frames_.push_back(std::move(skipped));
            return true;
        }
        if (!frames_.empty() && !count_value()) {
            return false;
        }
        Frame frame;
        frame.is_array = is_array;
        const std::size_t depth = frames_.size();
        // Points into frames_, so it must not be used once a push_back below has run.
        const Frame* parent = frames_.empty() ? nullptr : &frames_.back();
        const auto child_of = [&](std::size_t count, auto path_of, std::uint64_t parent_mask) {
            // The root has no parent to narrow the choice, so all paths start out possible.
            return match_child(count, path_of, parent == nullptr ? ~std::uint64_t{0} : parent_mask,
                               depth, parent != nullptr && parent->is_array,
                               parent == nullptr ? std::string_view() : key_of(*parent));
        };
        const PathMatch limits = child_of(
            options_.list_limits.size(),
            [&](std::size_t i) { return options_.list_limits[i].path; },
            parent == nullptr ? 0 : parent->limits);
        const PathMatch shapes = child_of(
            options_.records.size(), [&](std::size_t i) { return options_.records[i].path; },
            parent == nullptr ? 0 : parent->shapes);
        const PathMatch held_lists = child_of(
            options_.held_lists.size(), [&](std::size_t i) { return options_.held_lists[i]; },
            parent == nullptr ? 0 : parent->held_lists);
        frame.limits = limits.mask;
        // Limits apply to arrays and shapes to objects, but the masks are passed down through
        // both, as a path may lead through either.
        frame.limit = is_array ? limits.ends : -1;
        frame.shapes = shapes.mask;
        frame.shape = is_array ? -1 : shapes.ends;
        frame.held_lists = held_lists.mask;
        if (parent != nullptr && parent->mode == Mode::Hold) {
            Frame& holder = frames_.back();
            if (holder.is_array) {
                separate(holder);
            }
            frame.mode = Mode::Hold;
        } else if ((is_array && held_lists.ends >= 0) || (parent != nullptr && !parent->is_array &&
                                                          parent->next == Next::HoldContainer)) {
            frame.mode = Mode::Hold;
            frame.holds = true;
            // One place is enough: containers inside a held one take the branch above, so two
            // texts are never held at the same time.
            hold_place_ = next_place();
        }
        if (frame.mode == Mode::Hold) {
            held_ += is_array ? '[' : '{';
            frames_.push_back(std::move(frame));
            return true;
        }
        Value* place = next_place();
        *place = std::move(container);
        frame.container = place;
        if (!is_array) {
            // The index refers to the object inside the tree, so it is made only after the
            // container has been moved there.
            frame.index.emplace(place->get_ref<const Value::object_t&>());
        }
        frames_.push_back(std::move(frame));
        return true;
    }

    bool close() {
        // Read before the pop, which destroys the frame. The pop in turn has to come before
        // give_element, which goes by the number of open frames.
        const Mode mode = frames_.back().mode;
        const bool holds = frames_.back().holds;
        if (mode == Mode::Hold) {
            held_ += frames_.back().is_array ? ']' : '}';
        }
        frames_.pop_back();
        // The outermost held container is complete: its text goes into the tree, and held_ is left
        // empty for the next one.
        if (holds) {
            *hold_place_ = Value::binary(std::exchange(held_.bytes, {}), HELD_TEXT);
        }
        if (mode == Mode::Skip || (mode == Mode::Hold && !holds)) {
            return true;
        }
        return give_element();
    }

    // Always gives false, so that a handler can record the error and stop the parse in one return.
    bool fail(ErrorKind kind, std::string message) {
        error_ = Error{kind, std::move(message)};
        return false;
    }

    Value& root_;
    const ParseOptions& options_;
    ElementSink sink_;
    std::vector<Frame> frames_;
    std::vector<std::size_t> totals_;
    std::vector<std::size_t> total_of_;  // the limit whose total each limit adds to
    HeldBytes held_;
    Value* hold_place_ = nullptr;
    std::size_t kept_members_ = 0;  // unknown members kept so far
    std::optional<Error> error_;
};

// Prefers the error that the builder recorded. Exceptions of the library, which accessors such as
// get_ref can throw, become syntax errors here.
Result<void> run_parse(std::string_view text, TreeBuilder& builder) {
    try {
        if (!Value::sax_parse(text.data(), text.data() + text.size(), &builder)) {
            return std::unexpected(
                builder.error().value_or(Error{ErrorKind::Syntax, "invalid JSON"}));
        }
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(Error{ErrorKind::Syntax, library_text(error.what())});
    }
    return {};
}

}  // namespace

// The tree is handed out only after the whole text was read; when anything fails, the partly built
// root is dropped.
Result<Value> parse(std::string_view text, const ParseOptions& options) {
    // Each limit takes a bit of the builder's path masks.
    if (options.list_limits.size() > 64 || options.records.size() > 64 ||
        options.held_lists.size() > 64) {
        std::abort();
    }
    // The library takes a NUL byte for the end of the text and would accept
    // anything after it; no JSON text holds one (strings escape it).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return std::unexpected(Error{
            ErrorKind::Syntax,
            fmt::format("syntax error at byte {}: a NUL byte; expected end of input", nul + 1)});
    }
    Value root;
    TreeBuilder builder(root, options);
    VANTRO_TRY(run_parse(text, builder));
    // Leaving members out is not a failure: the tree is still returned, and only the log tells of
    // it.
    if (const std::size_t left_out = builder.kept_members_left_out(); left_out > 0) {
        log::info(LOG_TARGET, "{} unknown members past the {} kept were left out", left_out,
                  options.max_kept_members);
    }
    return root;
}

bool is_held_text(const Value& value) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == HELD_TEXT;
}

// The value must be binary. The view points into its bytes and lasts only while the value lives
// unchanged.
std::string_view held_text(const Value& value) {
    const auto& bytes = value.get_binary();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Parses the held list and gives `take` one element at a time, so its tree never exists whole.
// Elements taken before a failure are not taken back: when the third of five is refused, `take`
// has accepted two, and the last two are never read.
Result<void> for_each_held_element(const Value& held,
                                   const std::function<Result<void>(const Value&)>& take) {
    const std::string_view text = held_text(held);
    if (!text.starts_with('[')) {
        return std::unexpected(wrong_type(held, "an array"));
    }
    std::optional<Error> refused;
    Value root;
    const ParseOptions options;
    TreeBuilder builder(root, options, [&](Value& element) {
        auto taken = take(element);
        if (!taken) {
            refused = std::move(taken.error());
        }
        return taken.has_value();
    });
    auto parsed = run_parse(text, builder);
    // Looked at first, because the result of the parse carries only the builder's general text for
    // a refusal.
    if (refused) {
        return std::unexpected(std::move(*refused));
    }
    return parsed;
}

Result<Value> parse(std::string_view text, std::size_t depth_limit, Duplicates duplicates) {
    return parse(
        text,
        ParseOptions{.depth_limit = depth_limit, .list_limits = {}, .duplicates = duplicates});
}

// A scalar has depth 0, [] has 1 and [[1]] has 2; held text counts as a scalar. The list of
// pending values takes the place of recursion, so a deep tree does not use up the call stack.
std::size_t nesting_depth(const Value& value) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Value*, std::size_t>> pending = {{&value, 0}};
    while (!pending.empty()) {
        const auto [next, depth] = pending.back();
        pending.pop_back();
        if (!next->is_structured()) {
            continue;
        }
        deepest = std::max(deepest, depth + 1);
        for (const Value& inner : *next) {
            pending.emplace_back(&inner, depth + 1);
        }
    }
    return deepest;
}

std::string to_text(const Value& value) {
    std::string text;
    Printer{text, Layout::Compact}.value(value, 0);
    return text;
}

std::string to_pretty_text(const Value& value) {
    std::string text;
    Printer{text, Layout::Indented}.value(value, 0);
    return text;
}

// Appends without looking for the key, so the caller has to know that it is not there yet.
// `object` must be an object, or get_ref throws.
void append_member(Value& object, std::string_view key, Value member) {
    object.get_ref<Value::object_t&>().emplace_back(std::string(key), std::move(member));
}

// Members of `extra` win but keep the position of those they replace: {"a":1,"b":2} with
// {"b":3,"c":4} becomes {"a":1,"b":3,"c":4}. The index picks up the appended members by itself at
// the next look-up.
void append_members(Value& object, const Value& extra) {
    MemberList& members = object.get_ref<Value::object_t&>();
    MemberIndex index(members);
    for (const auto& [key, member] : extra.get_ref<const Value::object_t&>()) {
        if (auto found = index.find(key)) {
            members[*found].second = member;
        } else {
            members.emplace_back(key, member);
        }
    }
}

// Keeps messages short however long the quoted text is; the ellipsis appears only when something
// was cut off.
std::string quote_cut(std::string_view text) {
    const std::string_view head = utf8::first_chars(text, QUOTED_CHARS);
    return head.size() < text.size() ? fmt::format("{}…", head) : std::string(text);
}

// Fills the gap with the last member, so the others need not move but the order changes: taking
// "a" out of a, b, c leaves c, b. Gives none for a missing key or a value that is not an object.
std::optional<Value> remove(Value& object, std::string_view key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto& members = object.get_ref<Value::object_t&>();
    auto found = std::find_if(members.begin(), members.end(),
                              [key](const auto& member) { return member.first == key; });
    if (found == members.end()) {
        return std::nullopt;
    }
    Value removed = std::move(found->second);
    auto last = std::prev(members.end());
    // When the last member is the one removed there is no gap to fill, and the steps below would
    // move from a member already destroyed.
    if (found != last) {
        // Members hold const keys, so the last one is rebuilt in the gap.
        std::destroy_at(std::addressof(*found));
        std::construct_at(std::addressof(*found), std::move(*last));
    }
    members.pop_back();
    return removed;
}

std::string describe(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
            return fmt::format("integer `{}`", to_text(value));
        case Value::value_t::number_float:
            return fmt::format("floating point `{}`", to_text(value));
        case Value::value_t::string: {
            // A huge string must not make a huge message.
            const auto& text = value.get_ref<const std::string&>();
            const std::string_view head = utf8::first_chars(text, QUOTED_CHARS);
            // Cut before it is escaped, so that no escape sequence is split. The ellipsis then
            // goes in front of the closing quote.
            std::string quoted = to_text(Value(std::string(head)));
            if (head.size() < text.size()) {
                quoted.insert(quoted.size() - 1, "…");
            }
            return fmt::format("string {}", quoted);
        }
        case Value::value_t::array:
            return "array";
        case Value::value_t::object:
            return "object";
        case Value::value_t::binary:
            // Described by what the text spells, so that a message does not depend on whether the
            // value was built or held.
            if (is_held_text(value)) {
                return held_text(value).starts_with('[') ? "array" : "object";
            }
            break;
        case Value::value_t::discarded:
            break;
    }
    return "unusable value";
}

Error missing_key(std::string_view key) {
    return {ErrorKind::MissingKey, fmt::format("missing field `{}`", key)};
}

Error repeated_key(std::string_view key) {
    return {ErrorKind::RepeatedKey, fmt::format("duplicate field `{}`", key)};
}

// For a value of the wrong JSON type; bad_value is for one whose type fits but whose content does
// not. Reading the string "5" with read_u32 gives: invalid type: string "5", expected an unsigned
// 32-bit integer.
Error wrong_type(const Value& found, std::string_view expected) {
    return {ErrorKind::WrongType,
            fmt::format("invalid type: {}, expected {}", describe(found), expected)};
}

Error bad_value(const Value& found, std::string_view expected) {
    return {ErrorKind::BadValue,
            fmt::format("invalid value: {}, expected {}", describe(found), expected)};
}

Error bad_value(std::string message) {
    return {ErrorKind::BadValue, std::move(message)};
}

// With the names a and b, the name c gives: unknown variant `c`, expected one of `a`, `b`. A
// single name is introduced by "expected" alone, and an empty list gives "there are no variants".
Error unknown_name(std::string_view name, std::span<const std::string_view> names) {
    std::string allowed;
    for (std::string_view each : names) {
        allowed += allowed.empty() ? "" : ", ";
        allowed += fmt::format("`{}`", each);
    }
    std::string_view lead = names.size() == 1 ? "expected " : "expected one of ";
    if (names.empty()) {
        lead = "there are no variants";
    }
    return {ErrorKind::UnknownName,
            fmt::format("unknown variant `{}`, {}{}", quote_cut(name), lead, allowed)};
}

Error wrong_length(std::size_t found, std::string_view expected) {
    return {ErrorKind::WrongLength, fmt::format("invalid length {}, expected {}", found, expected)};
}

Result<std::uint32_t> read_u32(const Value& value) {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    // The value was checked against `max`, so the narrowing cast loses nothing.
    return static_cast<std::uint32_t>(VANTRO_TRY(read_unsigned(value, max, unsigned_width(max))));
}

Result<std::uint64_t> read_u64(const Value& value) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    return read_unsigned(value, max, unsigned_width(max));
}

Result<std::size_t> read_count(const Value& value) {
    constexpr auto max = std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(VANTRO_TRY(read_unsigned(value, max, "a count")));
}

Result<std::int64_t> read_i64(const Value& value) {
    constexpr std::string_view expected = "a signed 64-bit integer";
    // is_number_integer is also true for unsigned numbers, so they are excluded here. The parser
    // stores 5 as unsigned and -5 as signed, which sends non-negative numbers to the second
    // branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        // Checked before the cast: 9223372036854775807 is the last number accepted.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected(bad_value(value, expected));
        }
        return static_cast<std::int64_t>(number);
    }
    return std::unexpected(wrong_type(value, expected));
}

Result<double> read_f64(const Value& value) {
    // Integers are accepted as well; beyond 2^53 the conversion to double can round them.
    if (!value.is_number()) {
        return std::unexpected(wrong_type(value, "a 64-bit float"));
    }
    return value.get<double>();
}

Result<float> read_f32(const Value& value) {
    if (!value.is_number()) {
        return std::unexpected(wrong_type(value, "a 32-bit float"));
    }
    // A number out of range is not an error: 1e39 becomes infinity.
    return nearest_float(value.get<double>());
}

Result<bool> read_bool(const Value& value) {
    if (!value.is_boolean()) {
        return std::unexpected(wrong_type(value, "a boolean"));
    }
    return value.get<bool>();
}

Result<std::string> read_string(const Value& value) {
    if (!value.is_string()) {
        return std::unexpected(wrong_type(value, "a string"));
    }
    return value.get<std::string>();
}

// Reads both spellings of a variant: "a" gives the name a with a null payload, {"a": 3} the name a
// with the payload 3. The payload points into `value`, which must outlive it, or to the static
// null, which outlasts the call.
Result<Variant> read_variant(const Value& value) {
    static const Value NULL_VALUE;
    if (value.is_string()) {
        return Variant{value.get_ref<const Value::string_t&>(), &NULL_VALUE};
    }
    if (!value.is_object()) {
        return std::unexpected(wrong_type(value, "a name or an object with a single key"));
    }
    if (value.size() != 1) {
        return std::unexpected(bad_value(value, "an object with a single key"));
    }
    const auto& member = *value.get_ref<const Value::object_t&>().begin();
    return Variant{member.first, &member.second};
}

// The result is a position in `names`, so their order matters to the caller.
Result<std::size_t> find_name(std::string_view name, std::span<const std::string_view> names) {
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
        return std::unexpected(unknown_name(name, names));
    }
    return static_cast<std::size_t>(found - names.begin());
}

Result<std::size_t> read_unit_variant(const Value& value, std::span<const std::string_view> names) {
    const Variant variant = VANTRO_TRY(read_variant(value));
    auto index = find_name(variant.name, names);
    // An unknown name is reported before an unwanted payload. Both "a" and {"a": null} are
    // accepted.
    if (index && !variant.payload->is_null()) {
        return std::unexpected(wrong_type(*variant.payload, "unit variant"));
    }
    return index;
}

// JSON has no infinity or NaN, so they are stored as null. read_f64 refuses null, so such a value
// does not read back as a number.
Value write_f64(double value) {
    return std::isfinite(value) ? Value(value) : Value(nullptr);
}

// Widening is exact, so read_f32 gives the same finite float back. The text shows the digits of
// the double: 0.1f is printed as 0.10000000149011612.
Value write_f32(float value) {
    return write_f64(static_cast<double>(value));
}

// Sorts the values into slots in the order of the form's keys, for an object and an array alike.
// Absent fields leave their slot null and unknown keys are passed over; neither is an error here.
// The slots point into `value`, which must outlive the result.
Result<Fields> Fields::take(const Value& value, const RecordForm& form) {
    Fields fields(value, form);
    if (value.is_object()) {
        for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
            auto index = std::find(form.keys.begin(), form.keys.end(), key);
            if (index == form.keys.end()) {
                continue;
            }
            const Value*& slot =
                fields.values_[static_cast<std::size_t>(index - form.keys.begin())];
            // parse leaves each key in an object once, but append_member does not look for
            // repeats, so an object built in code can still bring one here.
            if (slot != nullptr) {
                return std::unexpected(repeated_key(key));
            }
            slot = &member;
        }
        return fields;
    }
    if (value.is_array() && form.array_form) {
        const std::size_t count = value.size();
        const std::size_t required = form.array_form->required_values;
        // Values may be missing only at the end. With 3 keys and 2 required values, [1,2] leaves
        // the third slot null, and 4 values give: invalid length 4, expected 2 to 3 values.
        if (count < required || count > form.keys.size()) {
            std::string expected = required == form.keys.size()
                                       ? fmt::format("{} values", form.keys.size())
                                       : fmt::format("{} to {} values", required, form.keys.size());
            return std::unexpected(wrong_length(count, expected));
        }
        for (std::size_t i = 0; i < count; ++i) {
            fields.values_[i] = &value[i];
        }
        return fields;
    }
    std::string expected = form.array_form ? fmt::format("a {} object or array", form.name)
                                           : fmt::format("a {} object", form.name);
    return std::unexpected(wrong_type(value, expected));
}

// A null result means that the record did not hold the field.
const Value* Fields::find(std::string_view key) const {
    auto index = std::find(form_->keys.begin(), form_->keys.end(), key);
    // Asking for a key the form does not name is a mistake of the record's reader.
    if (index == form_->keys.end()) {
        std::abort();
    }
    return values_[static_cast<std::size_t>(index - form_->keys.begin())];
}

// Copies the members that the form does not name, in their order, so that they can outlive the
// source. A record read from an array has no names, and the result is then an empty object.
Value Fields::unknown_members() const {
    Value unknown = Value::object();
    if (!source_->is_object()) {
        return unknown;
    }
    for (const auto& [key, member] : source_->get_ref<const Value::object_t&>()) {
        // The source holds each key once, so none needs looking for.
        if (std::find(form_->keys.begin(), form_->keys.end(), key) == form_->keys.end()) {
            append_member(unknown, key, member);
        }
    }
    return unknown;
}

}  // namespace base::json
