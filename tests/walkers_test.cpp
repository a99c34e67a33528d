#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/input_file.h"
#include "decode/huffman_tree.h"
#include "identify/identify.h"
#include "identify/walk_limits.h"
#include "identify/walk_support.h"
#include "identify/walkers.h"
#include "support/byte_image.h"
#include "support/camera_files.h"
#include "support/ciff_writer.h"
#include "support/costly_containers.h"
#include "support/damaged_containers.h"
#include "support/conversion_fixture.h"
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

constexpr std::uint32_t heap_start = 26;

class Walkers : public testing::conversion_fixture {
protected:
    void TearDown() override { job.input.close(); }

    // The caps the walks here keep within; tests tighten them.
    walk_limits limits;

    void load(std::vector<std::uint8_t> bytes, bool big_endian) {
        bytes_ = std::move(bytes);
        job.input.open_memory(bytes_);
        job.camera.byte_order = big_endian ? big_endian_order : little_endian_order;
    }
    // Walks the root heap as identification does.
    walk_report walk_ciff(std::vector<std::uint8_t> bytes, bool big_endian = false) {
        load(std::move(bytes), big_endian);
        return parse_ciff(job, limits, heap_start, static_cast<std::int32_t>(bytes_.size() - heap_start));
    }
    walk_report walk_ciff(const ciff_layout& layout) { return walk_ciff(testing::write_ciff(layout), layout.big_endian); }
    walk_report walk_tiff(std::vector<std::uint8_t> bytes, bool big_endian = false) {
        load(std::move(bytes), big_endian);
        return parse_tiff(job, limits);
    }
    walk_report walk_tiff(const byte_image& file) { return walk_tiff(file.data, file.big_endian); }
    std::string model() const { return std::string(job.camera.model, static_cast<std::size_t>(job.camera.model_length())); }
    void fill_model(char c) { std::memset(job.camera.model, c, model_size); }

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
    EXPECT_EQ(std::string(job.camera.model + 19, 3), "XYZ");
}

TEST_F(Walkers, CiffModelIsFoundNestedLikeACameraFile) {
    for (bool big_endian : {false, true}) {
        job.camera.model[0] = 0;
        testing::canon_file_options file_options;
        file_options.big_endian = big_endian;
        walk_ciff(testing::canon_file("Canon EOS D30", {1, 2, 3}, file_options), big_endian);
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
        job.camera.model[0] = 0;
        // The writer nests the children as a block whatever the tag, so only the tag decides.
        walk_ciff(heap_of({sub_directory(c.tag, {make_and_model_entry("Canon", "Canon PowerShot S40")})}));
        EXPECT_EQ(model(), c.walked ? "Canon PowerShot S40" : "") << std::hex << c.tag;
    }
}

TEST_F(Walkers, CiffSensorInformationGivesWidthAndHeight) {
    walk_ciff(heap_of({{0x1031, {0x00, 0x00, 0x48, 0x08, 0x0e, 0x06}, {}}}));
    EXPECT_EQ(job.camera.sensor_width, 2120);
    EXPECT_EQ(job.camera.sensor_height, 1550);

    walk_ciff(heap_of({testing::sensor_info_entry(0xfedc, 0x1234, true)}, true));
    EXPECT_EQ(job.camera.sensor_width, 0xfedc);
    EXPECT_EQ(job.camera.sensor_height, 0x1234);
}

// The trees of Canon table set `set`, in both pools.
decoder_tables canon_set(int set) { return canon_tables(static_cast<std::uint32_t>(set)); }

bool operator==(const decoder_tables& a, const decoder_tables& b) { return a.first == b.first && a.second == b.second; }

TEST_F(Walkers, CiffDecoderTableBuildsTheTreesOfItsSetCappedAtTwo) {
    const struct {
        std::uint32_t table;
        int set;
    } cases[] = {{1, 1}, {2, 2}, {7, 2}, {0x80000000u, 2}, {0, 0}};
    for (const auto& c : cases) {
        job.camera.trees = canon_set(c.table == 0 ? 1 : 0);  // start from a different set
        walk_ciff(heap_of({sub_directory(0x300b, {testing::decoder_table_entry(c.table, true)})}, true));
        EXPECT_TRUE(job.camera.trees == canon_set(c.set)) << c.table;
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

// Strings already skipped once are skipped again without a scan; the model
// after them must still be read each time an entry names them.
TEST_F(Walkers, CiffEntriesSharingTheirDataStillEachSetTheModel) {
    const std::string g2 = std::string("Canon\0Canon PowerShot G2\0", 26);
    const std::string s30 = std::string("Canon\0Canon PowerShot S30\0", 27);
    const std::uint32_t g2_at = 2 + 10 * 3;
    const std::uint32_t s30_at = g2_at + static_cast<std::uint32_t>(g2.size());
    byte_image file(false);
    testing::put_ciff_header(file, heap_start);
    testing::put_ciff_directory(file, heap_start, {{0x080a, 26, g2_at}, {0x080a, 27, s30_at}, {0x080a, 26, g2_at}});
    file.bytes(heap_start + g2_at, std::vector<std::uint8_t>(g2.begin(), g2.end()));
    file.bytes(heap_start + s30_at, std::vector<std::uint8_t>(s30.begin(), s30.end()));
    file.u32(file.data.size(), 0);
    walk_ciff(file.data);
    EXPECT_EQ(model(), "Canon PowerShot G2");
}

TEST_F(Walkers, CiffLaterDecoderTableInDepthFirstOrderRebuildsTheTrees) {
    const ciff_entry one = testing::decoder_table_entry(1, false);
    const ciff_entry two = testing::decoder_table_entry(2, false);
    const struct {
        std::vector<ciff_entry> root;
        int set;
    } cases[] = {{{one, two}, 2}, {{two, one}, 1}, {{sub_directory(0x300b, {two}), one}, 1},
                 {{one, sub_directory(0x300b, {two})}, 2}, {{sub_directory(0x300b, {one, two}), one}, 1}};
    for (const auto& c : cases) {
        job.camera.trees = canon_set(0);
        walk_ciff(heap_of(c.root));
        EXPECT_TRUE(job.camera.trees == canon_set(c.set)) << c.set;
    }
}

TEST_F(Walkers, CiffEntryWithoutKnownTagLeavesEverythingAlone) {
    job.camera.trees = {tree_table::nikon, tree_table::canon_set_2};
    const decoder_tables before = job.camera.trees;
    walk_ciff(heap_of({{0x1032, {0, 0, 1, 1, 1, 1}, {}}, {0x1836, {2, 0, 0, 0}, {}}, {0x080b, {'A', 0, 'B', 0}, {}}}));
    EXPECT_EQ(model(), "");
    EXPECT_EQ(job.camera.sensor_width, 0);
    EXPECT_TRUE(job.camera.trees == before);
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
        parse_ciff(job, limits, heap_start, block_end - heap_start);
    }
};

TEST_F(CiffTail, MakerRunningToTheEndCopiesNothing) {
    fill_model('Q');
    walk_with_tail("Canon PowerShot");
    EXPECT_EQ(std::string(job.camera.model, model_size), std::string(model_size, 'Q'));
}

TEST_F(CiffTail, ModelCutShortByTheEndKeepsTheRestOfTheField) {
    fill_model('Q');
    walk_with_tail(std::string("Canon\0Canon Pow", 15));
    EXPECT_EQ(std::string(job.camera.model, model_size), "Canon Pow" + std::string(model_size - 9, 'Q'));
    EXPECT_EQ(job.camera.model_length(), model_size);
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
    limits.max_depth = 4096;
    limits.max_directories = 100;
    walk_ciff(root_block({{0x300a, root_length(), 0}}));
    EXPECT_EQ(model(), "Canon PowerShot G1");
}

// --- TIFF -------------------------------------------------------------------

constexpr std::uint16_t model_tag = 272;
constexpr std::uint16_t sub_ifds_tag = 330;
constexpr std::uint16_t ascii = 2;

TEST_F(Walkers, TiffModelIsReadAtTheValueOffsetWhateverTheCount) {
    for (std::uint32_t count : {10u, 4u, 1u, 0u}) {
        for (bool big_endian : {false, true}) {
            job.camera.model[0] = 0;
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
    EXPECT_EQ(job.camera.sub_ifd_offset, 2000);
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
    EXPECT_EQ(job.camera.sub_ifd_offset, 200);
    EXPECT_EQ(model(), "");
}

TEST_F(Walkers, TiffWithoutFortyTwoIsNotWalked) {
    byte_image file(false);
    const std::uint32_t text = place_string(file, 100, "NIKON D1X");
    testing::write_tiff(file, {{8, {{model_tag, ascii, 10, text}, {sub_ifds_tag, 4, 1, 77}}}});
    file.u16(2, 43);
    walk_tiff(file);
    EXPECT_EQ(model(), "");
    EXPECT_EQ(job.camera.sub_ifd_offset, 0);
}

TEST_F(Walkers, TiffModelCutShortByTheEndKeepsTheRestOfTheField) {
    fill_model('Q');
    byte_image file(false);
    testing::write_tiff(file, {{8, {{model_tag, ascii, 3, 100}}}});
    file.bytes(100, std::vector<std::uint8_t>{'N', 'I', 'K'});
    walk_tiff(file);
    EXPECT_EQ(std::string(job.camera.model, model_size), "NIK" + std::string(model_size - 3, 'Q'));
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

// --- Caps, and the work a walk counts --------------------------------------

// Strings skipped in turn from the given starts, over "xxxx", a zero byte, then
// "yyyyyy" up to the end of the file: where each one ends, and how many bytes
// were scanned in all. A scan that reaches a run already scanned stops there.
TEST_F(Walkers, StringSkipperScansEachByteOnce) {
    const std::string text = std::string("xxxx\0yyyyyy", 11);
    const struct {
        std::vector<std::int64_t> starts;
        std::vector<std::int64_t> ends;
        std::int64_t scanned;
    } cases[] = {
        {{0, 2, 1, 4}, {5, 5, 5, 5}, 5},  // inside the run scanned first
        {{3, 1, 0}, {5, 5, 5}, 5},        // each start before the last, reaching it
        {{8, 5, 6}, {11, 11, 11}, 6},     // to the end of the file
        {{1, 6, 0, 5}, {5, 11, 5, 11}, 11},
        {{11, 20}, {11, 20}, 0},          // at or past the end: nothing to skip
    };
    load(std::vector<std::uint8_t>(text.begin(), text.end()), false);
    for (const auto& c : cases) {
        walk_budget budget(limits);
        string_skipper skipper;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            job.input.seek(c.starts[i]);
            EXPECT_TRUE(skipper.skip(job.input, budget));
            EXPECT_EQ(job.input.tell(), c.ends[i]) << c.starts[i];
        }
        EXPECT_EQ(budget.report().scanned_bytes, c.scanned) << c.starts[0];
        EXPECT_FALSE(budget.report().cut_short);
    }
}

// A string longer than the budget allows is not skipped, and ends the walk.
TEST_F(Walkers, StringSkipperStopsWhereTheBudgetEnds) {
    const std::string text = std::string("xxxx\0yyyyyy", 11);
    load(std::vector<std::uint8_t>(text.begin(), text.end()), false);
    for (std::int64_t room : {4, 5}) {
        limits.max_scanned_bytes = room;
        walk_budget budget(limits);
        string_skipper skipper;
        job.input.seek(0);
        const bool skipped = skipper.skip(job.input, budget);
        EXPECT_EQ(skipped, room == 5) << room;
        EXPECT_EQ(job.input.tell(), skipped ? 5 : 0) << room;
        EXPECT_EQ(budget.exhausted(), !skipped) << room;
    }
}

const std::string ciff_model = testing::costly_ciff_model;
const std::string tiff_model = testing::costly_tiff_model;

// Each cap of each walker, with the model named by the last piece of work the
// cap allows and then by the first one past it.
struct cap_case {
    const char* name;
    bool tiff;
    std::int64_t (*cap)(const walk_limits& limits);
    // A file whose model is reached after `work` of what the cap counts.
    std::vector<std::uint8_t> (*build)(std::int64_t work);
    std::int64_t walk_report::*counted;  // null for the depth, which the report does not count
};

void PrintTo(const cap_case& c, std::ostream* out) { *out << c.name; }

int as_int(std::int64_t value) { return static_cast<int>(value); }

const cap_case cap_cases[] = {
    {"ciff_depth", false, [](const walk_limits& limits) { return std::int64_t{limits.max_depth}; },
     [](std::int64_t depth) { return testing::ciff_nested(as_int(depth)); }, nullptr},
    {"ciff_directories", false, [](const walk_limits& limits) { return std::int64_t{limits.max_directories}; },
     [](std::int64_t directories) { return testing::ciff_fan_out({as_int(directories - 1)}, 0); },
     &walk_report::directories},
    {"ciff_entries", false, [](const walk_limits& limits) { return std::int64_t{limits.max_entries}; },
     [](std::int64_t entries) { return testing::ciff_entries_before_model(as_int(entries - 1)); },
     &walk_report::entries},
    // The maker, its zero byte, and the 64 bytes of the model.
    {"ciff_scanned_bytes", false, [](const walk_limits& limits) { return limits.max_scanned_bytes; },
     [](std::int64_t bytes) { return testing::ciff_long_maker(as_int(bytes - 1 - model_size)); },
     &walk_report::scanned_bytes},
    {"tiff_directories", true, [](const walk_limits& limits) { return std::int64_t{limits.max_directories}; },
     [](std::int64_t directories) { return testing::tiff_chain(as_int(directories), false); },
     &walk_report::directories},
    {"tiff_entries", true, [](const walk_limits& limits) { return std::int64_t{limits.max_entries}; },
     [](std::int64_t entries) { return testing::tiff_entries_before_model(as_int(entries - 1), false); },
     &walk_report::entries},
    // Model entries of 64 bytes each, the last one naming the model.
    {"tiff_scanned_bytes", true, [](const walk_limits& limits) { return limits.max_scanned_bytes; },
     [](std::int64_t bytes) {
         return testing::tiff_entries_before_model(as_int((bytes + model_size - 1) / model_size - 1), true);
     },
     &walk_report::scanned_bytes},
};

class WalkCaps : public Walkers, public ::testing::WithParamInterface<cap_case> {};

TEST_P(WalkCaps, ModelJustInsideIsFoundAndJustPastIsNot) {
    const cap_case& c = GetParam();
    const std::int64_t cap = c.cap(limits);
    for (bool past : {false, true}) {
        job.camera.model[0] = 0;
        const std::vector<std::uint8_t> file = c.build(cap + past);
        const walk_report walk = c.tiff ? walk_tiff(file) : walk_ciff(file);
        EXPECT_EQ(model(), past ? "" : c.tiff ? tiff_model : ciff_model) << "past " << past;
        EXPECT_EQ(walk.cut_short, past) << "past " << past;
        if (!c.counted) continue;
        if (past) {
            EXPECT_LE(walk.*c.counted, cap);
        } else {
            EXPECT_EQ(walk.*c.counted, cap);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachCap, WalkCaps, ::testing::ValuesIn(cap_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Containers whose structure asks a walk for far more work than their size:
// the work counted is what the structure holds, up to the first cap.
struct costly_case {
    const char* name;
    bool tiff;
    std::vector<std::uint8_t> (*build)();
    walk_report expected;
    bool model_found;
};

void PrintTo(const costly_case& c, std::ostream* out) { *out << c.name; }

constexpr walk_limits defaults;
constexpr std::int64_t maker_and_model_scan = 6 + model_size;  // "Canon", its zero byte, the model

const costly_case costly_cases[] = {
    // 16 sub-directories to one block of 16 to one of 16 entries: each shared block walked each time.
    {"sub_directories_fanning_out_to_shared_blocks", false, [] { return testing::ciff_fan_out({16, 16}, 16); },
     {1 + 16 + 16 * 16, 17 + 16 * 16 + 16 * 16 * 16, maker_and_model_scan, false}, true},
    // 256 x 256 x 256 entries: 255 of the second level's 256 fit in the entry cap.
    {"sub_directories_fanning_out_past_the_entry_cap", false,
     [] { return testing::ciff_fan_out({256, 256}, 256); }, {1 + 1 + 255, defaults.max_entries, 0, true}, false},
    {"blocks_nested_past_the_depth_cap", false, [] { return testing::ciff_nested(3000); },
     {defaults.max_depth, defaults.max_depth, 0, true}, false},
    // 2,000 makers into one run of 100,000 bytes: the run is scanned once, and
    // each model read after it copies the 3 bytes left in the file.
    {"makers_running_into_one_long_run", false, [] { return testing::ciff_maker_run(2000, 100000); },
     {1, 2001, 100000 + 1 + 2000 * 3 + maker_and_model_scan, false}, true},
    {"makers_at_successive_zero_bytes", false, [] { return testing::ciff_empty_makers(1000); },
     {1, 1001, 1000 * (1 + model_size) + maker_and_model_scan, false}, true},
    // The model, the chain's last IFD, is read up to the end of the file: 10 bytes.
    {"ifds_in_a_loop", true, [] { return testing::tiff_chain(1000, true); }, {1000, 1, 10, false}, true},
    {"ifds_overlapping_each_other", true, [] { return testing::tiff_overlapping_chain(100, 100); },
     {101, 100 * 100 + 1, 10, false}, true},
    // 4,096 IFDs of 4,096 entries: 16 of them fill the entry cap.
    {"ifds_overlapping_past_the_entry_cap", true, [] { return testing::tiff_overlapping_chain(4096, 4096); },
     {17, defaults.max_entries, 0, true}, false},
};

class CostlyContainers : public Walkers, public ::testing::WithParamInterface<costly_case> {};

TEST_P(CostlyContainers, WorkCountedIsWhatTheStructureHoldsUpToTheCaps) {
    const costly_case& c = GetParam();
    const walk_report walk = c.tiff ? walk_tiff(c.build()) : walk_ciff(c.build());
    EXPECT_EQ(walk.directories, c.expected.directories);
    EXPECT_EQ(walk.entries, c.expected.entries);
    EXPECT_EQ(walk.scanned_bytes, c.expected.scanned_bytes);
    EXPECT_EQ(walk.cut_short, c.expected.cut_short);
    EXPECT_EQ(model(), c.model_found ? c.tiff ? tiff_model : ciff_model : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CostlyContainers, ::testing::ValuesIn(costly_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Identification hands the walk's counts on; every generated camera file needs
// under a hundredth of each cap.
TEST_F(Walkers, EveryCameraFileWalksFarInsideTheCaps) {
    for (const std::string& name : testing::camera_file_names()) {
        job.input.open_memory(testing::generated_camera_file(name).bytes);
        walk_report walk;
        walk.cut_short = true;
        ASSERT_TRUE(identify_input(job, limits, &walk).is_ok()) << name;
        EXPECT_FALSE(walk.cut_short) << name;
        EXPECT_GT(walk.directories, 0) << name;
        EXPECT_LE(walk.directories * 100, limits.max_directories) << name;
        EXPECT_LE(walk.entries * 100, limits.max_entries) << name;
        EXPECT_LE(walk.scanned_bytes * 100, limits.max_scanned_bytes) << name;
    }
}

}  // namespace
}  // namespace rawvane
