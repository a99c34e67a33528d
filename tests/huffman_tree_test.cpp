/*
 * Checks that the tree builder turns a code table into a tree which decodes each code to its value
 * and consumes exactly that code's bits. Expected codes come from separate helpers that derive
 * them from the table; they are written to a bit stream, read back through walk_tree, and followed
 * by marker bits that show where reading stopped. A second kind of check follows the branches of
 * the finished pool and compares node counts with the table. The last tests give the builder
 * tables that are short, empty or too large for their pool. An input's reader has to be started
 * before the first walk.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/input_file.h"
#include "support/conversion_fixture.h"
#include "decode/bit_reader.h"
#include "decode/canon_code_tables.h"
#include "decode/huffman_tree.h"
#include "decode/nikon_code_table.h"
#include "support/bit_writer.h"
#include "support/canonical_codes.h"
#include "support/memory_input.h"

namespace rawvane {
namespace {

using WalkTree = testing::conversion_fixture;
using BuildTree = testing::conversion_fixture;

using testing::bit_writer;
using testing::canonical_codes;
using testing::memory_input;
using testing::unused_16_bit_codes;

// What walk_all finds in one pool. The two flags start true and are cleared at the first
// violation, while nodes counts distinct nodes inside the pool, leaves included.
struct tree_check {
    std::size_t nodes = 0;
    bool inside_pool = true;
    bool every_inner_node_has_both_branches = true;
};

// Depth-first walk with its own stack instead of recursion, so a damaged tree can't exhaust the
// call stack. It starts at pool[0], the root, so the pool must not be empty.
tree_check walk_all(std::span<const huff_node> pool) {
    tree_check check;
    std::set<const huff_node*> seen;
    std::vector<const huff_node*> pending{&pool[0]};
    while (!pending.empty()) {
        const huff_node* node = pending.back();
        pending.pop_back();
        // The range test comes before any dereference, so a stray pointer is reported rather than
        // followed.
        if (node < pool.data() || node >= pool.data() + pool.size()) {
            check.inside_pool = false;
            continue;
        }
        // A node reached by several branches is counted and expanded once, which also makes the
        // walk end if branches form a cycle.
        if (!seen.insert(node).second) continue;
        // A null first branch marks a leaf, so the second branch is examined only on inner nodes.
        if (!node->branch[0]) continue;
        if (!node->branch[1]) {
            check.every_inner_node_has_both_branches = false;
            continue;
        }
        pending.push_back(node->branch[0]);
        pending.push_back(node->branch[1]);
    }
    check.nodes = seen.size();
    return check;
}

// Every code of the table, counted ones and then the 16-bit leftovers (which
// carry the table's spare values and then 0xFF), in one stream decoded in turn.
void expect_tree_decodes_table(conversion& job, const huff_node* root, std::span<const std::uint8_t> table, const char* stage) {
    auto codes = canonical_codes(table);
    auto unused = unused_16_bit_codes(table);
    // The writer and the input below are both given true; the two flags have to agree, or the bits
    // read would differ from the bits written.
    bit_writer writer(true);
    std::vector<int> expected;
    for (const auto& code : codes) {
        writer.put(code.bits, code.length);
        expected.push_back(code.value);
    }
    for (std::size_t i = 0; i < unused.size(); ++i) {
        writer.put(unused[i], 16);
        // A table is 16 counts followed by values. The counted codes use the first codes.size()
        // values, so leftover i takes the entry after those, or 0xFF once the table has ended.
        std::size_t at = 16 + codes.size() + i;
        expected.push_back(at < table.size() ? table[at] : 0xFF);
    }
    // A 10-bit marker after the last code: a walk that took one bit too many or too few would
    // shift it and fail the final comparison.
    writer.put(0x2C5, 10);
    memory_input input(job, writer.finish(), true);
    input.bits.start();
    // Stops at the first mismatch, since later codes would be read from the wrong bit. ASSERT_EQ
    // leaves only this helper, so the calling test still runs its remaining checks.
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(walk_tree(root, input.bits), expected[i]) << stage << " code " << i;
    EXPECT_EQ(input.bits.get_bits(10), 0x2C5u) << stage << ": every code used exactly its own bits";
}

// index is what canon_tables receives, while set names the reference table expected for it. They
// differ in the cases where a large index must select set 2.
struct init_case {
    const char* name;
    std::uint32_t index;
    int set;
    std::size_t first_nodes;
    std::size_t second_nodes;
    std::size_t second_leftovers;
};

class InitTrees : public testing::conversion_fixture_with_param<init_case> {};

TEST_P(InitTrees, BuildsTheCanonicalCodesOfItsSet) {
    const auto& c = GetParam();
    const decoder_trees trees(canon_tables(c.index));
    auto first_table = first_stage_table(c.set);
    auto second_table = second_stage_table(c.set);
    expect_tree_decodes_table(job, trees.first, first_table, "first stage");
    expect_tree_decodes_table(job, trees.second, second_table, "second stage");
    // The counted first-stage codes fill the whole code space, which is why the node formula for
    // that stage has no leftover term.
    EXPECT_TRUE(unused_16_bit_codes(first_table).empty());
    EXPECT_EQ(unused_16_bit_codes(second_table).size(), c.second_leftovers);
}

TEST_P(InitTrees, UsesAFullTreeOfTheExpectedSize) {
    const auto& c = GetParam();
    const decoder_trees trees(canon_tables(c.index));
    auto first = walk_all(trees.first);
    auto second = walk_all(trees.second);
    EXPECT_TRUE(first.inside_pool && second.inside_pool);
    EXPECT_TRUE(first.every_inner_node_has_both_branches && second.every_inner_node_has_both_branches);
    EXPECT_EQ(first.nodes, c.first_nodes);
    EXPECT_EQ(second.nodes, c.second_nodes);
    // A full binary tree with one leaf per code, counted or left over.
    auto second_table = second_stage_table(c.set);
    // A full binary tree with n leaves has 2n - 1 nodes. For set 0 the 333 nodes mean 167 leaves:
    // 162 counted codes and 5 leftovers.
    EXPECT_EQ(second.nodes, 2 * (canonical_codes(second_table).size() + unused_16_bit_codes(second_table).size()) - 1);
    EXPECT_EQ(first.nodes, 2 * canonical_codes(first_stage_table(c.set)).size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitTrees,
                         ::testing::Values(init_case{"Set0", 0, 0, 25, 333, 5},
                                           init_case{"Set1", 1, 1, 25, 363, 20},
                                           init_case{"Set2", 2, 2, 25, 329, 3},
                                           init_case{"SevenMeansSet2", 7, 2, 25, 329, 3},
                                           init_case{"LargestIndexMeansSet2", 0xFFFFFFFFu, 2, 25, 329, 3}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Each pool holds the table last built into it: the Nikon table in the first
// leaves the second with its Canon set, and a pool never built is a lone leaf 0.
TEST(DecoderTrees, EachPoolHoldsTheTableLastBuiltIntoIt) {
    // This is a plain TEST without a fixture, so it makes its own conversion to supply the job
    // that the input needs.
    testing::conversion_under_test record;
    const decoder_trees mixed({tree_table::nikon, tree_table::canon_set_1});
    expect_tree_decodes_table(record.job, mixed.first, nikon_code_table, "Nikon table in the first pool");
    expect_tree_decodes_table(record.job, mixed.second, second_stage_table(1), "second stage");
    const decoder_trees never_built({});
    EXPECT_EQ(walk_all(never_built.first).nodes, 1u);
    EXPECT_EQ(walk_all(never_built.second).nodes, 1u);
    EXPECT_EQ(never_built.first[0].leaf, 0);
    EXPECT_EQ(never_built.second[0].leaf, 0);
}

// bits spells the code as '0' and '1' characters, first bit of the stream first. These literals
// are independent of canonical_codes, so an error shared by that helper and the builder would
// still show.
struct code_case {
    const char* name;
    int set;
    bool second_stage;
    const char* bits;
    int value;
};

class KnownCodes : public testing::conversion_fixture_with_param<code_case> {};

TEST_P(KnownCodes, DecodeToTheirValue) {
    const auto& c = GetParam();
    const decoder_trees trees(canon_tables(static_cast<std::uint32_t>(c.set)));
    bit_writer writer(true);
    for (const char* bit = c.bits; *bit; ++bit) writer.put(*bit == '1', 1);
    writer.put(0, 1);  // a zero bit right after the code shows it used no more
    memory_input input(job, writer.finish(), true);
    input.bits.start();
    EXPECT_EQ(walk_tree(c.second_stage ? trees.second : trees.first, input.bits), c.value);
    EXPECT_EQ(input.bits.get_bits(1), 0u);
}

// The leftovers of second-stage set 0 run from 1111111111111011 to sixteen ones, 0xFFFB to 0xFFFF,
// which are the 5 codes that Set0 expects above.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnownCodes,
    ::testing::Values(code_case{"FirstSet0Shortest", 0, false, "00", 0x04},
                      code_case{"FirstSet0Longest", 0, false, "1111111", 0xFF},
                      code_case{"FirstSet1TwoBitA", 1, false, "00", 0x03},
                      code_case{"FirstSet1TwoBitB", 1, false, "01", 0x02},
                      code_case{"FirstSet1NineBitA", 1, false, "111111110", 0x0B},
                      code_case{"FirstSet1NineBitB", 1, false, "111111111", 0xFF},
                      code_case{"FirstSet2Shortest", 2, false, "000", 0x06},
                      code_case{"SecondSet0Shortest", 0, true, "00", 0x03},
                      code_case{"SecondSet0Four", 0, true, "1100", 0x01},
                      code_case{"SecondSet0EndOfBlock", 0, true, "111111011", 0x00},
                      code_case{"SecondSet0Skip16", 0, true, "1111111011", 0xF0},
                      code_case{"SecondSet0FirstLeftover", 0, true, "1111111111111011", 0xFF},
                      code_case{"SecondSet0SecondLeftover", 0, true, "1111111111111100", 0xFF},
                      code_case{"SecondSet0LastLeftover", 0, true, "1111111111111111", 0xFF}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A zeroed root has no branches and so is itself a leaf of value 0. The walk ends there, and the
// next 8 bits are still the first byte, 0x9C.
TEST_F(WalkTree, NeverBuiltPoolYieldsZeroWithoutReading) {
    std::vector<huff_node> pool(4);
    memory_input input(job, {0x9C, 0x00, 0x00, 0x00}, true);
    input.bits.start();
    EXPECT_EQ(walk_tree(pool.data(), input.bits), 0);
    EXPECT_EQ(input.bits.get_bits(8), 0x9Cu);
}

// Tables that do not fit their pool or lack values: the builder stays inside
// both (AddressSanitizer sees any stray access, the vectors being exact) and
// every walk still ends.
TEST_F(BuildTree, StaysInsideTableAndPool) {
    struct bad_table {
        const char* name;
        std::vector<std::uint8_t> table;
        std::size_t pool_size;
    };
    // In order: counts with no values, no counted codes at all, a table that ends inside its
    // counts, and a tree needing 363 nodes offered 100.
    const std::vector<bad_table> cases = {
        {"CountsOnly", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 64},
        {"EmptyCodeSpaceFillsEverything", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 32},
        {"ShortTable", {0, 2}, 32},
        {"TooManyCodesForThePool", {second_stage_table(1).begin(), second_stage_table(1).end()}, 100},
    };
    for (const auto& c : cases) {
        std::vector<huff_node> pool(c.pool_size);
        build_tree(pool, c.table);
        auto check = walk_all(pool);
        EXPECT_TRUE(check.every_inner_node_has_both_branches) << c.name;
        // Streams of all zeros, all ones and a mixture take different paths through the tree.
        // Whatever leaf they reach, the value must fit in a byte.
        for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0xA5}}) {
            memory_input input(job, std::vector<std::uint8_t>(8, fill), false);
            input.bits.start();
            int value = walk_tree(pool.data(), input.bits);
            EXPECT_GE(value, 0) << c.name;
            EXPECT_LE(value, 0xFF) << c.name;
        }
    }
}

TEST_F(BuildTree, LeavesWithoutValuesGetFF) {
    // Three 2-bit codes but one value: 00 = 0x42, 01 and 10 get 0xFF, and the
    // leftover 16-bit codes under 11 too.
    std::vector<std::uint8_t> table = {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42};
    std::vector<huff_node> pool(64);
    build_tree(pool, table);
    bit_writer writer(false);
    writer.put(0b00, 2);
    writer.put(0b01, 2);
    writer.put(0b10, 2);
    // The first code under 11 is 11 followed by 14 zeros. The 16384 codes there far exceed the 64
    // nodes, so this walk may end early in a 0xFF leaf; only its value is checked, not the bits it
    // used.
    writer.put(0xC000, 16);
    memory_input input(job, writer.finish(), false);
    input.bits.start();
    EXPECT_EQ(walk_tree(pool.data(), input.bits), 0x42);
    EXPECT_EQ(walk_tree(pool.data(), input.bits), 0xFF);
    EXPECT_EQ(walk_tree(pool.data(), input.bits), 0xFF);
    EXPECT_EQ(walk_tree(pool.data(), input.bits), 0xFF);
}

}  // namespace
}  // namespace rawvane
