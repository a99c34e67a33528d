// Fuzz target: the hot-loop decoding against its plain twins, over a stream the
// input gives. The first byte chooses the pair:
// - bits: `local_bits` against `bit_reader::get_bits`, for a list of peeks,
//   takes, drops, stores and shared-reader reads the input gives;
// - codes: values and differences looked up in the tables (or walked through
//   the lookup, as RAWVANE_HUFFMAN_TABLES=0 does) against `walk_tree` and
//   `get_bits`, for the Canon trees, the Nikon tree or one built from a table
//   the input gives, decoded a chunk of codes at a time;
// - blocks: the Canon block decoder with its tables against the same decoder
//   walking the trees, over several calls.
// The three share the reader and the trees, so one target keeps their start-up
// and their CI minutes to one. Any difference in a value, a sample or where the
// readers are left stops the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/bit_reader.h"
#include "decode/block_codes.h"
#include "decode/block_decoder.h"
#include "decode/canon_code_tables.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"
#include "decode/nikon_code_table.h"
#include "input_bytes.h"

namespace {

using namespace rawvane;
using fuzzing::input_bytes;

// Enough codes to run a stream of a few KiB to its end, and past it into one bits.
constexpr int most_codes = 8192;
constexpr int most_blocks = 256;

struct reader_state {
    std::int64_t position;
    std::uint32_t buffer;
    int count;
    std::int64_t made_up;
    bool cut_short;
    bool operator==(const reader_state&) const = default;
};

reader_state state_of(const bit_reader& reader) {
    return {reader.input().tell(), reader.held_bits(), reader.held_count(), reader.bytes_past_end(),
            !reader.stream_status().is_ok()};
}

void expect(bool same) {
    if (!same) std::abort();
}

// A reader over `stream`, started, with an input of its own.
struct started_reader {
    started_reader(std::span<const std::uint8_t> stream, bool stuffing) : bits(input, stuffing) {
        input.open_memory(stream);
        bits.start();
    }
    input_stream input;
    bit_reader bits;
};

// Every step reads the same bits from both readers and compares what they give.
void compare_bit_reads(input_bytes& in) {
    const bool stuffing = in.take(1) & 1;
    const std::span<const std::uint8_t> steps = in.bytes(in.take(1) * 4);
    const std::span<const std::uint8_t> stream = in.rest();
    started_reader fast(stream, stuffing);
    started_reader plain(stream, stuffing);
    {
        local_bits bits(fast.bits);
        for (const std::uint8_t step : steps) {
            const int n = step % 26;
            switch (step / 26 % 6) {
            case 0: expect(bits.take(n) == plain.bits.get_bits(n)); break;
            case 1: {
                const std::uint32_t peeked = bits.peek(n);
                bits.skip(n);
                expect(peeked == plain.bits.get_bits(n));
                break;
            }
            case 2: {
                // A drop of some of the bits shown, and the take that tops the reader up again.
                const std::uint32_t peeked = bits.peek(n);
                const int dropped = step & 1 ? n : n / 2;
                bits.drop(dropped);
                expect(peeked >> (n - dropped) == plain.bits.get_bits(dropped));
                expect(bits.take(n - dropped) == plain.bits.get_bits(n - dropped));
                break;
            }
            case 3:
                // Handed back, the state is what the plain reads leave.
                bits.store();
                expect(state_of(fast.bits) == state_of(plain.bits));
                bits.load();
                break;
            case 4:
                // The shared reader read between a store and a load.
                bits.store();
                expect(fast.bits.get_bits(n) == plain.bits.get_bits(n));
                bits.load();
                break;
            default: {
                // A peek that is not followed by its skip: the take after it reads the same bits.
                const std::uint32_t peeked = bits.peek(n);
                expect(bits.take(n) == peeked && peeked == plain.bits.get_bits(n));
                break;
            }
            }
        }
        bits.store();
    }
    expect(state_of(fast.bits) == state_of(plain.bits));
}

int nikon_size(int value) { return value; }

struct code_tree {
    std::vector<huff_node> pool;
    difference_size_rule size_of;
};

// One of the trees the decoders use, a pool never built, or a tree built from a
// table the input gives, into a pool of either size.
code_tree tree_from(input_bytes& in) {
    const std::uint64_t choice = in.take(1);
    code_tree tree{std::vector<huff_node>(choice & 8 ? second_tree_size : first_tree_size), block_difference_size};
    switch (choice % 8) {
    case 0: case 1: case 2:
        build_tree(tree.pool, first_stage_table(static_cast<int>(choice % 8)));
        break;
    case 3: case 4: case 5:
        tree.pool.resize(second_tree_size);
        build_tree(tree.pool, second_stage_table(static_cast<int>(choice % 8 - 3)));
        break;
    case 6:
        build_tree(tree.pool, nikon_code_table);
        tree.size_of = nikon_size;
        break;
    default:
        // Counts and values: short, long, or claiming more codes than there is room for.
        if (!(choice & 16)) build_tree(tree.pool, in.bytes(16 + in.take(1)));
        break;
    }
    return tree;
}

// The difference `bits` of `size` bits stand for, worked out the long way.
std::int32_t plain_difference(std::uint32_t bits, int size) {
    if (size == 0) return 0;
    const auto value = static_cast<std::int32_t>(bits);
    return bits >> (size - 1) ? value : value - ((1 << size) - 1);
}

void compare_codes(input_bytes& in) {
    const std::uint64_t flags = in.take(1);
    const bool stuffing = flags & 1;
    const bool tables = !(flags & 2);
    const code_tree tree = tree_from(in);
    const int codes = static_cast<int>(in.take(2) % most_codes);
    const int chunk = 1 + static_cast<int>(in.take(1));
    const std::span<const std::uint8_t> stream = in.rest();
    huff_lookup lookup;
    lookup.build(tree.pool.data(), tree.size_of, tables);

    started_reader fast(stream, stuffing);
    started_reader plain(stream, stuffing);
    for (int done = 0; done < codes;) {
        // A decoder's call: the reader's state taken into the loop and handed back after it.
        local_bits bits(fast.bits);
        for (const int end = std::min(codes, done + chunk); done < end; ++done) {
            const coded_difference got = lookup.decode(bits);
            const int value = walk_tree(tree.pool.data(), plain.bits);
            const int size = tree.size_of(value);
            expect(got.value == value && got.difference == plain_difference(plain.bits.get_bits(size), size));
        }
        bits.store();
        expect(state_of(fast.bits) == state_of(plain.bits));
    }
}

struct decoded_blocks {
    std::vector<std::uint16_t> samples;
    reader_state end;
    bool operator==(const decoded_blocks&) const = default;
};

decoded_blocks decode_blocks(std::span<const std::uint8_t> file, const decoder_trees& trees, std::int32_t width,
                             std::int32_t offset, std::span<const std::uint8_t> calls, bool tables) {
    input_stream input;
    input.open_memory(file);
    bit_reader bits(input, true);
    block_decoder decoder(bits, trees, width, tables);
    decoder.start(offset);
    decoded_blocks out;
    for (const std::uint8_t call : calls) {
        const std::size_t blocks = 1 + call % 16;
        out.samples.resize(out.samples.size() + blocks * block_size);
        decoder.decode(out.samples.data() + out.samples.size() - blocks * block_size, static_cast<std::int32_t>(blocks));
    }
    out.end = state_of(bits);
    return out;
}

void compare_blocks(input_bytes& in) {
    // The trees a Canon file leaves, as in the loaders: a set for both pools, or
    // the Nikon tree in the first pool as a Nikon file leaves it, or none built.
    const std::uint64_t choice = in.take(1);
    decoder_tables tables = canon_tables(static_cast<std::uint32_t>(choice % 3));
    if (choice & 4) tables.first = choice & 8 ? tree_table::nikon : tree_table::none;
    if (choice & 16) tables.second = tree_table::none;
    const decoder_trees trees(tables);
    // Row lengths shorter and longer than a block, and none known.
    const auto width = static_cast<std::int32_t>(in.take(2)) - 1;
    const std::span<const std::uint8_t> calls = in.bytes(1 + in.take(1) % (most_blocks / 16));
    const auto offset = static_cast<std::int32_t>(in.take(1));
    const std::span<const std::uint8_t> file = in.rest();
    expect(decode_blocks(file, trees, width, offset, calls, true) ==
           decode_blocks(file, trees, width, offset, calls, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_bytes in(data, size);
    switch (in.take(1) % 3) {
    case 0: compare_bit_reads(in); break;
    case 1: compare_codes(in); break;
    default: compare_blocks(in); break;
    }
    return 0;
}
