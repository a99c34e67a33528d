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

namespace rawvane {

constexpr int lookup_bits = 11;

// How many difference bits follow a code of this value (0 to 16).
using difference_size_rule = int (*)(int value);

// The difference `bits` of `size` bits stand for: themselves when their top
// bit is set, bits - (2^size - 1) otherwise, so that small steps of either
// sign stay short. No bits stand for 0.
inline std::int32_t extend_difference(std::uint32_t bits, int size) {
    if (size == 0) return 0;
    const auto value = static_cast<std::int32_t>(bits);
    if (value >> (size - 1)) return value;
    return value - ((std::int32_t{1} << size) - 1);
}

struct coded_difference {
    int value;
    std::int32_t difference;
};

class huff_lookup {
public:
    // Makes the table for the tree at `root` as it is now. With RAWVANE_HUFFMAN_TABLES=0
    // in the environment every lookup walks the whole tree instead.
    void build(const huff_node* root, difference_size_rule size_of);

    // Builds the table again if the tree at `root` was rebuilt since, or is another tree.
    void keep_up_with(const huff_node* root, difference_size_rule size_of) {
        if (root != root_ || size_of != size_of_ || tree_generation() != generation_) build(root, size_of);
    }

    // The next code's value and the difference that follows it, read through `bits`.
    coded_difference decode(local_bits& bits) const {
        // A tree that is a single leaf yields its value without reading a bit.
        if (!root_->branch[0]) return with_difference(bits, root_->leaf);
        const entry& found = entries_[bits.peek(lookup_bits)];
        if (found.kind == entry_kind::whole) {
            bits.skip(found.total_length);
            return {found.value, found.payload};
        }
        bits.skip(found.code_length);
        if (found.kind == entry_kind::value) return with_difference(bits, found.value, found.payload);
        // A code longer than the table: the rest of the tree, walked bit by bit.
        bits.store();
        const int value = walk_tree(root_ + found.payload);
        bits.load();
        return with_difference(bits, value);
    }

private:
    enum class entry_kind : std::uint8_t {
        whole,  // value and difference, `total_length` bits
        value,  // the value, `code_length` bits; a difference of `payload` bits follows
        node,   // `code_length` bits lead to the inner node at `payload` in the pool
    };
    struct entry {
        std::int32_t payload;  // the difference, its size, or the node's position in the pool
        std::uint8_t value;
        std::uint8_t code_length;
        std::uint8_t total_length;
        entry_kind kind;
    };

    coded_difference with_difference(local_bits& bits, int value) const {
        return with_difference(bits, value, size_of_(value));
    }
    static coded_difference with_difference(local_bits& bits, int value, int size) {
        return {value, extend_difference(bits.get(size), size)};
    }

    const huff_node* root_ = nullptr;
    difference_size_rule size_of_ = nullptr;
    std::uint64_t generation_ = 0;
    entry entries_[1 << lookup_bits] = {};
};

}  // namespace rawvane
