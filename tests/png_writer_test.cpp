/*
 * Writes one full-size picture to memory as PNG and checks it twice: the leading bytes against
 * fixed values, then the whole file with the external pngcheck, which also verifies the chunk
 * checksums that the byte checks pass over.
 */
#include <gtest/gtest.h>

#include "support/conversion_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "output/writers.h"
#include "support/cli.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using PngFile = testing::conversion_fixture;

using testing::write_to_memory;
using testing::writer_picture;

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int. The caller makes sure that `at + 3` lies inside the file. Bytes 0, 0, 6, 8 give 6
// x 256 + 8 = 1544.
std::uint32_t big_endian_u32(const std::vector<std::uint8_t>& file, std::size_t at) {
    return static_cast<std::uint32_t>(file[at]) << 24 | static_cast<std::uint32_t>(file[at + 1]) << 16 |
           static_cast<std::uint32_t>(file[at + 2]) << 8 | file[at + 3];
}

testing::command_result pngcheck(const std::vector<std::uint8_t>& file) {
    testing::temp_dir dir;
    const auto path = (dir / "picture.png").string();
    testing::write_file(path, file);
    return testing::run_command("pngcheck '" + path + "'");
}

TEST_F(PngFile, FullSizeHeaderPassesPngcheck) {
    writer_picture picture(job, 1544, 1016);
    picture.fill(4660, 1000, 65535);
    const auto file = write_to_memory(job, write_png);
    // Signature 8, length 4, type 4, fields 13 and checksum 4 make 33 bytes; a shorter file ends
    // the test here, before the reads below run past its end.
    ASSERT_GE(file.size(), 33u);
    // The signature, then IHDR with its 13 bytes of fields.
    const std::vector<std::uint8_t> start = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 16), start);
    EXPECT_EQ(big_endian_u32(file, 16), 1544u);
    EXPECT_EQ(big_endian_u32(file, 20), 1016u);
    // Bit depth 16, RGB, default compression and filter methods, not interlaced.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 24, file.begin() + 29),
              (std::vector<std::uint8_t>{16, 2, 0, 0, 0}));
    const auto check = pngcheck(file);
    EXPECT_EQ(check.status, 0) << check.out;
    // Three channels of 16 bits are the 48 bits pngcheck reports.
    EXPECT_NE(check.out.find("(1544x1016, 48-bit RGB, non-interlaced"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace rawvane
