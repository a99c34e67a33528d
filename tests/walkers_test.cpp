#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "common/state.h"
#include "decode/huffman_tree.h"
#include "identify/walk_limits.h"
#include "identify/walkers.h"
#include "support/byte_image.h"
#include "support/ciff_writer.h"
#include "support/damaged_containers.h"
#include "support/tiff_writer.h"

namespace rawvane {
namespace {

using testing::byte_image;
using testing::ciff_directory_entry;
using testing::ciff_entry;
using testing::ciff_layout;
using testing::make_and_model_entry;
using testing::place_string;
using testing::root_block;
using testing::root_length;
using testing::tiff_entry;

constexpr std::uint16_t big_endian_order = 0x4d4d;
constexpr std::uint16_t little_endian_order = 0x4949;
constexpr std::uint32_t heap_start = 26;

class Walkers : public ::testing::Test {
protected:
    void SetUp() override { camera = camera_info{}; }
    void TearDown() override { input_file.close(); }

    void load(std::vector<std::uint8_t> bytes, bool big_endian) {
        bytes_ = std::move(bytes);
        input_file.open_memory(bytes_);
        camera.byte_order = big_endian ? big_endian_order : little_endian_order;
    }
    // Walks the root heap as identification does.
    void walk_ciff(std::vector<std::uint8_t> bytes, bool big_endian = false) {
        load(std::move(bytes), big_endian);
        parse_ciff(heap_start, static_cast<std::int32_t>(bytes_.size() - heap_start));
    }
    void walk_ciff(const ciff_layout& layout) { walk_ciff(testing::write_ciff(layout), layout.big_endian); }
    void walk_tiff(const byte_image& file) {
        load(file.data, file.big_endian);
        parse_tiff();
    }
    static std::string model() { return std::string(camera.model, static_cast<std::size_t>(model_length())); }
    static void fill_model(char c) { std::memset(camera.model, c, model_size); }

    std::vector<std::uint8_t> bytes_;
};

ciff_layout heap_of(std::vector<ciff_entry> root, bool big_endian = false) {
    ciff_layout layout;
    layout.big_endian = big_endian;
    layout.root = std::move(root);
    return layout;
}

ciff_entry sub_directory(std::uint16_t tag, std::vector<ciff_entry> children) { return {tag, {}, std::move(children)}; }

// --- CIFF -------------------------------------------------------------------

TEST_F(Walkers, CiffMakeAndModelSkipsTheMakerAndCopiesSixtyFourBytes) {
    ciff_entry entry = make_and_model_entry("Canon", "Canon PowerShot G1");
    entry.data.insert(entry.data.end(), {'X', 'Y', 'Z'});
    walk_ciff(heap_of({entry}));
    EXPECT_EQ(model(), "Canon PowerShot G1");
    EXPECT_EQ(std::string(camera.model + 19, 3), "XYZ");
}

TEST_F(Walkers, CiffModelIsFoundNestedLikeACameraFile) {
    for (bool big_endian : {false, true}) {
        camera.model[0] = 0;
        testing::canon_file_options options;
        options.big_endian = big_endian;
        walk_ciff(testing::canon_file("Canon EOS D30", {1, 2, 3}, options), big_endian);
        EXPECT_EQ(model(), "Canon EOS D30") << big_endian;
    }
}

TEST_F(Walkers, CiffDirectoryOffsetZeroPutsTheDirectoryAtTheBlockStart) {
    byte_image file(false);
    testing::put_ciff_header(file, heap_start);
    const std::string data = std::string("Canon\0Canon PowerShot A5\0", 26);
    const std::size_t data_at = testing::put_ciff_directory(file, heap_start, {{0x080a, 26, 12}});
    file.bytes(data_at, std::vector<std::uint8_t>(data.begin(), data.end()));
    file.u32(file.data.size(), 0);
    walk_ciff(file.data);
    EXPECT_EQ(model(), "Canon PowerShot A5");
}

TEST_F(Walkers, CiffOnlyTagsWithHighByte28Or30AreSubDirectories) {
    const struct {
        std::uint16_t tag;
        bool walked;
    } cases[] = {{0x300a, true}, {0x2804, true}, {0x3000, true}, {0x28ff, true},
                 {0x380a, false}, {0x0805, false}, {0x2900, false}, {0x0030, false}};
    for (const auto& c : cases) {
        camera.model[0] = 0;
        // The writer nests the children as a block whatever the tag, so only the tag decides.
        walk_ciff(heap_of({sub_directory(c.tag, {make_and_model_entry("Canon", "Canon PowerShot S40")})}));
        EXPECT_EQ(model(), c.walked ? "Canon PowerShot S40" : "") << std::hex << c.tag;
    }
}

TEST_F(Walkers, CiffSensorInformationGivesWidthAndHeight) {
    walk_ciff(heap_of({{0x1031, {0x00, 0x00, 0x48, 0x08, 0x0e, 0x06}, {}}}));
    EXPECT_EQ(camera.sensor_width, 2120);
    EXPECT_EQ(camera.sensor_height, 1550);

    walk_ciff(heap_of({testing::sensor_info_entry(0xfedc, 0x1234, true)}, true));
    EXPECT_EQ(camera.sensor_width, 0xfedc);
    EXPECT_EQ(camera.sensor_height, 0x1234);
}

// The trees as `init_trees` leaves them; nodes of one pool compare by address.
struct tree_snapshot {
    std::vector<std::uint8_t> bytes;
    static tree_snapshot take() {
        tree_snapshot s;
        auto add = [&](const void* p, std::size_t n) {
            auto* b = static_cast<const std::uint8_t*>(p);
            s.bytes.insert(s.bytes.end(), b, b + n);
        };
        add(first_tree, sizeof first_tree);
        add(second_tree, sizeof second_tree);
        return s;
    }
    bool operator==(const tree_snapshot&) const = default;
};

TEST_F(Walkers, CiffDecoderTableBuildsTheTreesOfItsSetCappedAtTwo) {
    tree_snapshot sets[3];
    for (std::uint32_t set = 0; set < 3; ++set) {
        init_trees(set);
        sets[set] = tree_snapshot::take();
    }
    ASSERT_FALSE(sets[1] == sets[2]);
    ASSERT_FALSE(sets[0] == sets[1]);
    const struct {
        std::uint32_t table;
        int set;
    } cases[] = {{1, 1}, {2, 2}, {7, 2}, {0x80000000u, 2}, {0, 0}};
    for (const auto& c : cases) {
        init_trees(c.table == 0 ? 1 : 0);  // start from a different set
        walk_ciff(heap_of({sub_directory(0x300b, {testing::decoder_table_entry(c.table, true)})}, true));
        EXPECT_TRUE(tree_snapshot::take() == sets[c.set]) << c.table;
    }
}

TEST_F(Walkers, CiffLastEntryInDepthFirstOrderWins) {
    const ciff_entry nested = sub_directory(0x300a, {make_and_model_entry("Canon", "Canon PowerShot G2")});
    const ciff_entry direct = make_and_model_entry("Canon", "Canon PowerShot S30");
    walk_ciff(heap_of({nested, direct}));
    EXPECT_EQ(model(), "Canon PowerShot S30");
    walk_ciff(heap_of({direct, nested}));
    EXPECT_EQ(model(), "Canon PowerShot G2");
}

TEST_F(Walkers, CiffEntryWithoutKnownTagLeavesEverythingAlone) {
    init_trees(0);
    const tree_snapshot before = tree_snapshot::take();
    walk_ciff(heap_of({{0x1032, {0, 0, 1, 1, 1, 1}, {}}, {0x1836, {2, 0, 0, 0}, {}}, {0x080b, {'A', 0, 'B', 0}, {}}}));
    EXPECT_EQ(model(), "");
    EXPECT_EQ(camera.sensor_width, 0);
    EXPECT_TRUE(tree_snapshot::take() == before);
}

// A block at the heap start followed by bytes outside it, up to the end of the file.
class CiffTail : public Walkers {
protected:
    void walk_with_tail(const std::string& tail) {
        byte_image file(false);
        testing::put_ciff_header(file, heap_start);
        const std::size_t block_end = heap_start + 2 + 10 + 4;
        testing::put_ciff_directory(file, heap_start, {{0x080a, 0, block_end - heap_start}});
        file.u32(block_end - 4, 0);
        file.bytes(block_end, std::vector<std::uint8_t>(tail.begin(), tail.end()));
        load(file.data, false);
        parse_ciff(heap_start, block_end - heap_start);
    }
};

TEST_F(CiffTail, MakerRunningToTheEndCopiesNothing) {
    fill_model('Q');
    walk_with_tail("Canon PowerShot");
    EXPECT_EQ(std::string(camera.model, model_size), std::string(model_size, 'Q'));
}

TEST_F(CiffTail, ModelCutShortByTheEndKeepsTheRestOfTheField) {
    fill_model('Q');
    walk_with_tail(std::string("Canon\0Canon Pow", 15));
    EXPECT_EQ(std::string(camera.model, model_size), "Canon Pow" + std::string(model_size - 9, 'Q'));
    EXPECT_EQ(model_length(), model_size);
}

// --- Damaged CIFF heaps: each walk must end; what it found is checked where it matters.


class DamagedCiff : public Walkers, public ::testing::WithParamInterface<testing::damaged_container> {};

TEST_P(DamagedCiff, WalkEnds) {
    walk_ciff(GetParam().build());
    if (GetParam().model) {
        EXPECT_EQ(model(), GetParam().model);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedCiff, ::testing::ValuesIn(testing::damaged_ciff_heaps),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The depth limit alone would end a walk round a loop, but only after using up
// the directory budget; with a budget smaller than the depth, the model after
// the loop is still found only if the loop is seen at once.
TEST_F(Walkers, CiffBlockInsideItselfIsNotWalkedAgain) {
    const walk_limits saved = walker_limits;
    walker_limits.max_depth = 4096;
    walker_limits.max_directories = 100;
    walk_ciff(root_block({{0x300a, root_length(), 0}}));
    walker_limits = saved;
    EXPECT_EQ(model(), "Canon PowerShot G1");
}

// Many maker strings running over a long stretch without a zero byte would
// rescan it once per entry; the scan budget ends such a walk.
TEST_F(Walkers, CiffWalkEndsOnceMakerScansUseUpTheirBudget) {
    const walk_limits saved = walker_limits;
    walker_limits.max_scanned_bytes = 1000;
    const std::uint32_t run_at = 2 + 10 * 11;  // after the directory of 10 + 1 entries
    std::vector<ciff_directory_entry> entries(10, {0x080a, 500, run_at + 25});
    byte_image file(false);
    file.data = root_block(entries);
    // root_block put the real entry last; a run of 500 non-zero bytes follows its data.
    file.data.resize(file.data.size() - 4);
    file.bytes(file.data.size(), std::vector<std::uint8_t>(500, 'x'));
    file.u32(file.data.size(), 0);
    walk_ciff(file.data);
    walker_limits = saved;
    EXPECT_EQ(model(), "");

    walk_ciff(file.data);
    EXPECT_EQ(model(), "Canon PowerShot G1");
}

// --- TIFF -------------------------------------------------------------------

constexpr std::uint16_t model_tag = 272;
constexpr std::uint16_t sub_ifds_tag = 330;
constexpr std::uint16_t ascii = 2;

TEST_F(Walkers, TiffModelIsReadAtTheValueOffsetWhateverTheCount) {
    for (std::uint32_t count : {10u, 4u, 1u, 0u}) {
        for (bool big_endian : {false, true}) {
            camera.model[0] = 0;
            byte_image file(big_endian);
            const std::uint32_t text = place_string(file, 100, "NIKON D1X");
            testing::write_tiff(file, {{8, {{model_tag, ascii, count, text}}}});
            walk_tiff(file);
            EXPECT_EQ(model(), "NIKON D1X") << count << big_endian;
        }
    }
}

TEST_F(Walkers, TiffEmptyIfdIsFollowedAtOnceByTheNextOffset) {
    byte_image file(false);
    const std::uint32_t text = place_string(file, 200, "NIKON D1H");
    testing::write_tiff(file, {{8, {}}, {14, {{model_tag, ascii, 10, text}}}});
    walk_tiff(file);
    EXPECT_EQ(model(), "NIKON D1H");
}

TEST_F(Walkers, TiffLaterEntriesOverwriteEarlierOnes) {
    byte_image file(true);
    const std::uint32_t first = place_string(file, 300, "NIKON D1");
    const std::uint32_t second = place_string(file, 340, "NIKON D1X");
    testing::write_tiff(file, {{8, {{sub_ifds_tag, 4, 1, 1000}, {model_tag, ascii, 9, first}}},
                               {100, {{model_tag, ascii, 10, second}, {sub_ifds_tag, 4, 1, 2000}}}});
    walk_tiff(file);
    EXPECT_EQ(model(), "NIKON D1X");
    EXPECT_EQ(camera.sub_ifd_offset, 2000);
}

TEST_F(Walkers, TiffSubIfdsAreNotWalked) {
    byte_image file(false);
    const std::uint32_t text = place_string(file, 300, "NIKON D1X");
    testing::write_tiff(file, {{8, {{sub_ifds_tag, 4, 1, 200}}}});
    // An IFD at 200 that only the SubIFDs entry points to.
    file.u16(200, 1);
    file.u16(202, model_tag);
    file.u32(210, text);
    walk_tiff(file);
    EXPECT_EQ(camera.sub_ifd_offset, 200);
    EXPECT_EQ(model(), "");
}

TEST_F(Walkers, TiffWithoutFortyTwoIsNotWalked) {
    byte_image file(false);
    const std::uint32_t text = place_string(file, 100, "NIKON D1X");
    testing::write_tiff(file, {{8, {{model_tag, ascii, 10, text}, {sub_ifds_tag, 4, 1, 77}}}});
    file.u16(2, 43);
    walk_tiff(file);
    EXPECT_EQ(model(), "");
    EXPECT_EQ(camera.sub_ifd_offset, 0);
}

TEST_F(Walkers, TiffModelCutShortByTheEndKeepsTheRestOfTheField) {
    fill_model('Q');
    byte_image file(false);
    testing::write_tiff(file, {{8, {{model_tag, ascii, 3, 100}}}});
    file.bytes(100, std::vector<std::uint8_t>{'N', 'I', 'K'});
    walk_tiff(file);
    EXPECT_EQ(std::string(camera.model, model_size), "NIK" + std::string(model_size - 3, 'Q'));
}

TEST_F(Walkers, TiffModelWithoutZeroFillsTheWholeField) {
    byte_image file(false);
    const std::string long_text(100, 'M');
    place_string(file, 100, long_text);
    testing::write_tiff(file, {{8, {{model_tag, ascii, 101, 100}}}});
    walk_tiff(file);
    EXPECT_EQ(model(), std::string(model_size, 'M'));
}

// --- Damaged TIFF chains.


class DamagedTiff : public Walkers, public ::testing::WithParamInterface<testing::damaged_container> {};

TEST_P(DamagedTiff, WalkEnds) {
    byte_image file(false);
    file.data = GetParam().build();
    walk_tiff(file);
    if (GetParam().model) {
        EXPECT_EQ(model(), GetParam().model);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTiff, ::testing::ValuesIn(testing::damaged_tiff_chains),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace rawvane
