// Prefix-code decoder trees built from code tables (16 counts, then values).
#pragma once

#include <cstdint>
#include <span>

namespace rawvane {

struct huff_node {
    huff_node* branch[2] = {nullptr, nullptr};
    int leaf = 0;
};

constexpr int first_tree_size = 32;
constexpr int second_tree_size = 512;
extern huff_node first_tree[first_tree_size];
extern huff_node second_tree[second_tree_size];

// Builds a tree into a zeroed pool whose first node is the root. Code space
// the counts leave over is filled with 16-bit leaves; leaves beyond the
// table's value list get 0xFF. A table too large for the pool ends its
// remaining branches in a shared 0xFF leaf outside the pool.
void build_tree(std::span<huff_node> pool, std::span<const std::uint8_t> table);

// Rebuilds both Canon trees from table set min(index, 2).
void init_trees(std::uint32_t index);

// Decodes one value by walking from `root`, one bit at a time.
int walk_tree(const huff_node* root);

// Goes up by one every time a tree is built, so that tables derived from a
// tree can tell that they are out of date.
std::uint64_t tree_generation();

}  // namespace rawvane
