#include "decode/huffman_tree.h"

#include <algorithm>

#include "decode/canon_code_tables.h"
#include "decode/nikon_code_table.h"

namespace rawvane {

namespace {

constexpr int count_bytes = 16;
constexpr int longest_code = 16;
// Leaves with no value left in the table: a value the block decoder skips.
constexpr int missing_value = 0xFF;

// Where a branch points when its pool has no node left. The fixed tables
// always fit; this only keeps an oversized table from running off the pool.
constexpr huff_node pool_exhausted{{nullptr, nullptr}, missing_value};

// Makes leaves depth first, 0-branch first, so that each leaf's path is the
// canonical code of its value: the codes of one length are consecutive and
// follow on from the shorter ones.
class tree_builder {
public:
    tree_builder(std::span<huff_node> pool, std::span<const std::uint8_t> table)
        : pool_(pool), table_(table) {}

    void build(huff_node& node, int level) {
        if (target_length() <= level) {
            make_leaf(node);
            return;
        }
        for (const huff_node*& branch : node.branch) {
            huff_node* child = take_node();
            branch = child ? child : &pool_exhausted;
            if (child) build(*child, level + 1);
        }
    }

    // The root is the pool's first node, the others follow in the order first visited.
    void build_from_root() {
        if (pool_.empty()) return;
        free_node_ = 1;
        build(pool_[0], 0);
    }

private:
    // The length of the next code to make: once every counted code exists the
    // rest of the code space is filled with 16-bit leaves.
    int target_length() const {
        std::size_t codes = 0;
        for (int length = 1; length <= longest_code; ++length) {
            codes += count(length);
            if (codes > leaf_count_) return length;
        }
        return longest_code;
    }

    std::size_t count(int length) const {
        std::size_t at = static_cast<std::size_t>(length - 1);
        return at < table_.size() ? table_[at] : 0;
    }

    void make_leaf(huff_node& node) {
        std::size_t at = count_bytes + leaf_count_;
        node.leaf = at < table_.size() ? table_[at] : missing_value;
        ++leaf_count_;
    }

    // The next free node of the pool, or null when none is left.
    huff_node* take_node() {
        if (free_node_ >= pool_.size()) return nullptr;
        return &pool_[free_node_++];
    }

    std::span<huff_node> pool_;
    std::span<const std::uint8_t> table_;
    std::size_t free_node_ = 0;
    std::size_t leaf_count_ = 0;
};

// The Canon set a pool holds, or none.
int canon_set(tree_table table) {
    switch (table) {
    case tree_table::canon_set_0: return 0;
    case tree_table::canon_set_1: return 1;
    case tree_table::canon_set_2: return 2;
    default: return -1;
    }
}

}  // namespace

void build_tree(std::span<huff_node> pool, std::span<const std::uint8_t> table) {
    tree_builder(pool, table).build_from_root();
}

decoder_tables canon_tables(std::uint32_t index) {
    constexpr tree_table sets[canon_table_sets] = {tree_table::canon_set_0, tree_table::canon_set_1,
                                                   tree_table::canon_set_2};
    const tree_table set = sets[std::min<std::uint32_t>(index, canon_table_sets - 1)];
    return {set, set};
}

decoder_trees::decoder_trees(const decoder_tables& tables) {
    if (tables.first == tree_table::nikon) {
        build_tree(first, nikon_code_table);
    } else if (const int set = canon_set(tables.first); set >= 0) {
        build_tree(first, first_stage_table(set));
    }
    if (const int set = canon_set(tables.second); set >= 0) build_tree(second, second_stage_table(set));
}

int walk_tree(const huff_node* root, bit_reader& bits) {
    const huff_node* node = root;
    while (node->branch[0]) node = node->branch[bits.get_bits(1)];
    return node->leaf;
}

}  // namespace rawvane
