// Prefix-code decoder trees built from code tables (16 counts, then values).
#pragma once

#include <cstdint>
#include <span>

#include "common/state.h"
#include "decode/bit_reader.h"

namespace rawvane {

struct huff_node {
    const huff_node* branch[2] = {nullptr, nullptr};
    int leaf = 0;
};

constexpr int first_tree_size = 32;
constexpr int second_tree_size = 512;

// Builds a tree into a zeroed pool whose first node is the root. Code space
// the counts leave over is filled with 16-bit leaves; leaves beyond the
// table's value list get 0xFF. A table too large for the pool ends its
// remaining branches in a shared 0xFF leaf outside the pool.
void build_tree(std::span<huff_node> pool, std::span<const std::uint8_t> table);

// The Canon table set that a decoder-table entry's value names: min(index, 2),
// for both pools.
decoder_tables canon_tables(std::uint32_t index);

// The two decoder trees as the tables they were last built from leave them; a
// pool never built holds a lone root, a leaf of value 0.
struct decoder_trees {
    explicit decoder_trees(const decoder_tables& tables);

    huff_node first[first_tree_size];
    huff_node second[second_tree_size];
};

// Decodes one value by walking from `root`, one bit at a time.
int walk_tree(const huff_node* root, bit_reader& bits);

}  // namespace rawvane
