// Placeholder until this stage is built.
#include "decode/huffman_tree.h"
namespace rawvane {
huff_node first_tree[first_tree_size];
huff_node second_tree[second_tree_size];
void build_tree(std::span<huff_node>, std::span<const std::uint8_t>) {}
void init_trees(std::uint32_t) {}
int walk_tree(const huff_node* root) { return root->leaf; }
}
