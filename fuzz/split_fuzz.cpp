// Fuzz target: a stream of Nikon codes decoded in segments at once against the
// one decoder that reads it from its start through the shared bit reader. The
// first bytes choose the number of segment pairs and of codes; any difference
// in a code or in where the reader is left stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/input_file.h"
#include "decode/bit_reader.h"
#include "decode/huffman_lookup.h"
#include "decode/huffman_tree.h"
#include "decode/nikon_code_table.h"
#include "decode/split_differences.h"

namespace {

using namespace rawvane;

constexpr std::size_t parameter_bytes = 3;
constexpr int most_pairs = 4;

int nikon_size(int value) { return value; }

struct reader_state {
    std::int64_t position;
    std::uint32_t buffer;
    int count;
    bool operator==(const reader_state&) const = default;
};

reader_state state_of(const bit_reader& reader) {
    return {reader.input().tell(), reader.held_bits(), reader.held_count()};
}

const huff_lookup& nikon_lookup() {
    static huff_node pool[first_tree_size];
    static const auto lookup = [] {
        build_tree(pool, nikon_code_table);
        auto built = std::make_unique<huff_lookup>();
        built->build(pool, nikon_size, true);
        return built;
    }();
    return *lookup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < parameter_bytes) return 0;
    const int pairs = 1 + data[0] % most_pairs;
    const std::int64_t count = data[1] | data[2] << 8;
    const std::span<const std::uint8_t> stream(data + parameter_bytes, size - parameter_bytes);
    const huff_lookup& lookup = nikon_lookup();

    input_stream input;
    input.open_memory(stream);
    bit_reader reader(input, false);
    reader.start();
    std::vector<std::int16_t> expected(static_cast<std::size_t>(count));
    {
        local_bits bits(reader);
        for (auto& difference : expected) difference = static_cast<std::int16_t>(lookup.decode(bits).difference);
        bits.store();
    }
    const reader_state expected_end = state_of(reader);

    const split_differences split(lookup, stream, count, pairs, pairs);
    std::vector<std::int16_t> got(static_cast<std::size_t>(count));
    split.copy(0, static_cast<int>(count), got.data());
    reader.resume_unstuffed(0, split.bits_used());
    const bool same = got == expected && state_of(reader) == expected_end;
    if (!same) std::abort();
    return 0;
}
