// Nikon files through the whole program, as a user converts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/nikon_encoder.h"

namespace rawvane {
namespace {

using testing::nikon_layout;
using testing::run_rawvane;
using testing::temp_dir;

const std::string d1_model = "NIKON D1 ";

std::vector<std::uint8_t> d1_file(bool compressed, const std::vector<std::uint16_t>& curve) {
    auto scene = testing::nikon_test_scene(testing::nikon_rows, testing::nikon_row_samples(d1_model));
    return testing::make_nikon_file(d1_model, false, compressed, scene, curve);
}

TEST(NikonCli, D1FileIsAnnouncedWithItsTrailingBlankAndConverted) {
    temp_dir dir;
    testing::write_file(dir / "d1.nef", d1_file(true, testing::nikon_test_curve()));
    auto result = run_rawvane({"d1.nef"}, dir.path());
    EXPECT_EQ(result.status, 0);
    // No thermal noise line: the loader measures no black level.
    EXPECT_EQ(result.err, "Loading NIKON D1  image from d1.nef...\n"
                          "First interpolation...\n"
                          "Writing data to d1.ppm...\n");
    std::string picture = testing::read_file(dir / "d1.ppm");
    EXPECT_EQ(picture.rfind("P6", 0), 0u);
    EXPECT_GE(picture.size(), std::size_t{2004} * 1316 * 3);
}

struct writer_case {
    const char* name;
    const char* option;
    const char* extension;
};

class NikonCliLargeCurve : public ::testing::TestWithParam<writer_case> {};

// Curve entries of 4096 and more are stored times 4 in 16 bits, far above the
// 14-bit scale and wrapped round; every later stage must take such values.
TEST_P(NikonCliLargeCurve, Converts) {
    const auto& c = GetParam();
    std::vector<std::uint16_t> curve = testing::nikon_test_curve();
    for (auto& entry : curve) entry = static_cast<std::uint16_t>(4096 + entry * 15);
    temp_dir dir;
    testing::write_file(dir / "d1.nef", d1_file(true, curve));
    auto result = run_rawvane({c.option, "d1.nef"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(testing::read_file(dir / (std::string("d1") + c.extension)).empty()) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Writers, NikonCliLargeCurve,
                         ::testing::Values(writer_case{"Ppm", "-2", ".ppm"}, writer_case{"Psd", "-3", ".psd"},
                                           writer_case{"Png", "-4", ".png"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Each damaged file ends with a picture or a message; the run goes on to the
// next file and ends with status 2, for the files that were not whole.
TEST(NikonCli, DamagedFilesRunClean) {
    const auto compressed = d1_file(true, testing::nikon_test_curve());
    const auto uncompressed = d1_file(false, {});
    std::vector<std::vector<std::uint8_t>> damaged;
    auto cut = [&](const std::vector<std::uint8_t>& file, std::size_t size) {
        damaged.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    };
    cut(compressed, 40);    // inside the first IFD
    cut(compressed, 600);   // inside the raw sub-IFD
    cut(compressed, 3492);  // inside the start predictors
    cut(compressed, compressed.size() / 2);
    cut(uncompressed, uncompressed.size() / 3);
    // The curve length, the data start and a byte of the stream.
    for (std::size_t at : {testing::nikon_predictor_block + 8, std::size_t{testing::nikon_sub_ifd_offset + 82},
                           compressed.size() / 3}) {
        damaged.push_back(compressed);
        damaged.back()[at] ^= 0xFF;
    }
    temp_dir dir;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        names.push_back("damaged" + std::to_string(i) + ".nef");
        testing::write_file(dir / names.back(), damaged[i]);
    }
    auto result = run_rawvane(names, dir.path());
    EXPECT_EQ(result.status, 2) << result.err;
    for (const auto& name : names) EXPECT_NE(result.err.find(name), std::string::npos) << name << "\n" << result.err;
}

// A file without tag 330 keeps the sub-IFD offset of the file before it, here
// one far outside both files.
TEST(NikonCli, SubIfdOffsetCarriedOverFromAnEarlierFile) {
    auto scene = testing::nikon_test_scene(testing::nikon_rows, testing::nikon_row_samples(d1_model));
    nikon_layout layout;
    layout.selector = testing::nikon_uncompressed_selector;
    layout.stream = testing::nikon_uncompressed_stream(scene);
    layout.sub_ifd_tag = 0x7FFFFFF0;
    temp_dir dir;
    testing::write_file(dir / "first.nef", testing::write_nikon_file(layout));
    layout.sub_ifd_tag.reset();
    testing::write_file(dir / "second.nef", testing::write_nikon_file(layout));
    auto result = run_rawvane({"first.nef", "second.nef"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Writing data to second.ppm"), std::string::npos) << result.err;
    EXPECT_FALSE(testing::read_file(dir / "second.ppm").empty());
}

}  // namespace
}  // namespace rawvane
