/*
 * Runs rawvane on small made-up files in a temporary directory and checks its exit status and the
 * messages it prints. The two builders at the top make files that carry little more than a model
 * name, one in CIFF and one in TIFF form. Refused inputs must give exactly the expected error
 * text, while accepted models only have to get as far as the Loading line.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ciff_writer.h"
#include "support/cli.h"
#include "support/tiff_writer.h"

namespace rawvane {
namespace {

using testing::run_rawvane;
using testing::temp_dir;
using testing::write_file;

std::vector<std::uint8_t> canon(const std::string& model) { return testing::canon_file(model, {}, {}); }

std::vector<std::uint8_t> nikon(const std::string& model) {
    testing::byte_image file(false);
    const std::uint32_t text = testing::place_string(file, 100, model);
    // Tag 272 is Model and type 2 is ASCII, whose count includes the closing NUL: "NIKON D1X" has
    // 9 characters and is stored with a count of 10.
    testing::write_tiff(file, {{8, {{272, 2, static_cast<std::uint32_t>(model.size() + 1), text}}}});
    return file.data;
}

// Five arguments give five lines in argument order, so one refusal must not end the run.
TEST(IdentifyCli, RefusedFilesAreReportedAndSkipped) {
    temp_dir dir;
    write_file(dir / "photo.jpg", {0xff, 0xd8, 0xff, 0xe0});
    // Without the trailing blank this is not the "NIKON D1 " of the supported table, hence the
    // refusal.
    write_file(dir / "d1.nef", nikon("NIKON D1"));
    write_file(dir / "1d.crw", canon("Canon EOS-1D"));
    write_file(dir / "empty.crw", {});
    auto result = run_rawvane({"missing.crw", "photo.jpg", "d1.nef", "1d.crw", "empty.crw"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "missing.crw: No such file or directory\n"
              "photo.jpg has an unknown format.\n"
              "Sorry, the NIKON D1 is not yet supported.\n"
              "crw was compiled without EOS-1D support.\n"
              "empty.crw has an unknown format.\n");
    EXPECT_EQ(result.out, "");
}

TEST(IdentifyCli, DirectoryArgumentIsReportedAndSkipped) {
    temp_dir dir;
    std::filesystem::create_directory(dir / "sub.crw");
    auto result = run_rawvane({"sub.crw"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "sub.crw: Is a directory\n");
}

struct supported_case {
    const char* model;
    bool tiff;
};

const supported_case supported[] = {
    {"Canon PowerShot 600", false},
    {"Canon PowerShot A5", false},
    {"Canon PowerShot A50", false},
    {"Canon PowerShot Pro70", false},
    {"Canon PowerShot Pro90 IS", false},
    {"Canon PowerShot G1", false},
    {"Canon PowerShot S30", false},
    {"Canon PowerShot G2", false},
    {"Canon PowerShot S40", false},
    {"Canon EOS D30", false},
    {"Canon EOS D60", false},
    {"NIKON D1 ", true},
    {"NIKON D1H", true},
    {"NIKON D1X", true},
};

class SupportedModel : public ::testing::TestWithParam<supported_case> {};

// What follows the Loading line belongs to the loaders and writers; only the
// identification's part of the run is checked here. The files hold no raw
// data, so none of them converts cleanly.
TEST_P(SupportedModel, ReachesItsLoader) {
    const supported_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "in.raw", c.tiff ? nikon(c.model) : canon(c.model));
    auto result = run_rawvane({"-s", "-1", "in.raw"}, dir.path());
    // The model is shown as stored: "NIKON D1 " puts two blanks before "image".
    const std::string loading = std::string("Loading ") + c.model + " image from in.raw...\n";
    // substr() stops at the end of a shorter string, so output that breaks off early fails the
    // comparison instead of throwing.
    EXPECT_EQ(result.err.substr(0, loading.size()), loading);
    EXPECT_EQ(result.status, 2);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// blanks are dropped: "NIKON D1 " becomes "NIKOND1".
INSTANTIATE_TEST_SUITE_P(Cases, SupportedModel, ::testing::ValuesIn(supported), [](const auto& test_case) {
    std::string name;
    for (const char* p = test_case.param.model; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

}  // namespace
}  // namespace rawvane
