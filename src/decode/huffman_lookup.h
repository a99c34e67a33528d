// Table-driven decoding over a built decoder tree. Both compressed formats
// follow each code with a difference of as many bits as the code's value
// says; the next `lookup_bits` bits of the stream are looked up at once and,
// where code and difference fit in them together, yield both. Longer codes
// walk the rest of the tree bit by bit. Every value, every difference and
// every bit consumed is the same as walking the whole tree with `walk_tree`
// and reading the difference after it, which stays the reference.
#pragma once

#include <cstdint>

#include "decode/bit_reader.h"
#include "decode/huffman_tree.h"
#include "decode/stream_bits.h"

namespace rawvane {

constexpr int lookup_bits = 11;

// How many difference bits follow a code of this value (0 to 16).
using difference_size_rule = int (*)(int value);

// The difference `bits` of `size` bits stand for: themselves when their top
// bit is set, bits - (2^size - 1) otherwise, so that small steps of either
// sign stay short. No bits stand for 0. The sign follows the data, so it is
// chosen by a mask, not by a branch the processor would often mispredict.
inline std::int32_t extend_difference(std::uint32_t bits, int size) {
    const auto value = static_cast<std::int32_t>(bits);
    const std::int32_t top_clear = ((value >> ((size - 1) & 31)) & 1) - 1;  // all ones or 0
    return value - (((std::int32_t{1} << size) - 1) & top_clear);
}

struct coded_difference {
    int value;
    std::int32_t difference;
};

class huff_lookup {
public:
    // Makes the table for the tree at `root` as it is now. Without `tables`
    // (RAWVANE_HUFFMAN_TABLES=0) every lookup walks the whole tree instead.
    void build(const huff_node* root, difference_size_rule size_of, bool tables);

    // Whether lookups use the table.
    bool uses_table() const { return !walk_only_; }

    // The next code's value and the difference that follows it, read through
    // `bits`: the shared reader's `local_bits`, or a `stream_bits`.
    template <typename Bits>
    coded_difference decode(Bits& bits) const {
        // A tree that is a single leaf has entries of no code bits: its value comes
        // without a bit consumed, as the walk gives it.
        const entry& found = entries_[bits.peek(lookup_bits)];
        if (found.kind == entry_kind::node) {
            // A code longer than the table: the rest of the tree, walked bit by bit.
            bits.skip(found.consumed);
            return with_difference(bits, walk_rest(root_ + found.payload, bits));
        }
        // Whole entries and entries whose difference is still to be read take the
        // same steps, the former with no bits left to read, so that which of the two
        // comes next, as unpredictable as the data, costs no branch.
        bits.drop(found.consumed);
        const int size = found.trailing;
        return {found.value, found.payload + extend_difference(bits.take(size), size)};
    }

private:
    enum class entry_kind : std::uint8_t {
        whole,  // value and difference, `consumed` bits
        value,  // the value, `consumed` bits; a difference of `trailing` bits follows
        node,   // `consumed` bits lead to the inner node at `payload` in the pool
    };
    struct entry {
        std::int32_t payload;  // the difference, 0, or the node's position in the pool
        std::uint8_t value;
        std::uint8_t consumed;
        std::uint8_t trailing;
        entry_kind kind;
    };

    // The walk of `walk_tree`, a bit at a time, through the decoder's own reader.
    template <typename Bits>
    static int walk_rest(const huff_node* node, Bits& bits) {
        while (node->branch[0]) node = node->branch[bits.take(1)];
        return node->leaf;
    }

    template <typename Bits>
    coded_difference with_difference(Bits& bits, int value) const {
        const int size = size_of_(value);
        return {value, extend_difference(bits.take(size), size)};
    }

    const huff_node* root_ = nullptr;
    difference_size_rule size_of_ = nullptr;
    bool walk_only_ = false;
    entry entries_[1 << lookup_bits] = {};
};

}  // namespace rawvane
