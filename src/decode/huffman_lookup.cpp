#include "decode/huffman_lookup.h"

namespace rawvane {

void huff_lookup::build(const huff_node* root, difference_size_rule size_of, bool tables) {
    root_ = root;
    size_of_ = size_of;
    walk_only_ = !tables;
    const bool walk_only = walk_only_;
    for (std::uint32_t bits = 0; bits < (1u << lookup_bits); ++bits) {
        entry& slot = entries_[bits];
        const huff_node* node = root;
        int length = 0;
        // The walk a decoder would make with these bits, as far as they go.
        while (!walk_only && node->branch[0] && length < lookup_bits) {
            node = node->branch[bits >> (lookup_bits - 1 - length) & 1];
            ++length;
        }
        const auto code_length = static_cast<std::uint8_t>(length);
        if (node->branch[0] || walk_only) {
            // Only inner nodes are passed on, and they all lie in the pool after its root
            // (the shared leaf of an exhausted pool lies elsewhere, but is a leaf).
            slot = {static_cast<std::int32_t>(node - root), 0, code_length, 0, entry_kind::node};
            continue;
        }
        const int value = node->leaf;
        if (value < 0 || value > 255) {
            // Not a value of any code table: walk the tree from the root for it.
            slot = {0, 0, 0, 0, entry_kind::node};
            continue;
        }
        const int size = size_of(value);
        if (length + size > lookup_bits) {
            slot = {0, static_cast<std::uint8_t>(value), code_length, static_cast<std::uint8_t>(size), entry_kind::value};
            continue;
        }
        const std::uint32_t difference_bits =
            size == 0 ? 0 : bits >> (lookup_bits - length - size) & ((1u << size) - 1);
        slot = {extend_difference(difference_bits, size), static_cast<std::uint8_t>(value),
                static_cast<std::uint8_t>(length + size), 0, entry_kind::whole};
    }
}

}  // namespace rawvane
