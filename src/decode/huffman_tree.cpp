#include "decode/huffman_tree.h"

#include <algorithm>

#include "decode/bit_reader.h"
#include "decode/canon_code_tables.h"

namespace rawvane {

huff_node first_tree[first_tree_size];
huff_node second_tree[second_tree_size];

namespace {

constexpr int count_bytes = 16;
constexpr int longest_code = 16;
// Leaves with no value left in the table: a value the block decoder skips.
constexpr int missing_value = 0xFF;

// Where a branch points when its pool has no node left. The fixed tables
// always fit; this only keeps an oversized table from running off the pool.
huff_node pool_exhausted{{nullptr, nullptr}, missing_value};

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
        for (huff_node*& branch : node.branch) {
            branch = take_node();
            if (branch != &pool_exhausted) build(*branch, level + 1);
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

    huff_node* take_node() {
        if (free_node_ >= pool_.size()) return &pool_exhausted;
        return &pool_[free_node_++];
    }

    std::span<huff_node> pool_;
    std::span<const std::uint8_t> table_;
    std::size_t free_node_ = 0;
    std::size_t leaf_count_ = 0;
};

std::uint64_t generation = 0;

void clear(std::span<huff_node> pool) { std::fill(pool.begin(), pool.end(), huff_node{}); }

}  // namespace

void build_tree(std::span<huff_node> pool, std::span<const std::uint8_t> table) {
    ++generation;
    tree_builder(pool, table).build_from_root();
}

void init_trees(std::uint32_t index) {
    int set = static_cast<int>(std::min<std::uint32_t>(index, canon_table_sets - 1));
    clear(first_tree);
    clear(second_tree);
    build_tree(first_tree, first_stage_table(set));
    build_tree(second_tree, second_stage_table(set));
}

std::uint64_t tree_generation() { return generation; }

int walk_tree(const huff_node* root) {
    const huff_node* node = root;
    while (node->branch[0]) node = node->branch[get_bits(1)];
    return node->leaf;
}

}  // namespace rawvane
