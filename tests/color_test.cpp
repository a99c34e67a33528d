/*
 * Checks the conversion of one sensor pixel to RGB along its two paths, chosen by the camera's
 * colour count. With four colours, compute_cmyg_matrix first builds a 3x4 matrix from the
 * multipliers, then pixel_to_rgb applies it and floors negative sums at zero. With three colours
 * the multipliers scale the channels directly, the result is clipped at clip_max, and the matrix
 * plays no part. The tests share the fixture's camera, so they set its fields before converting.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "common/state.h"
#include "process/color.h"
#include "support/conversion_fixture.h"

namespace rawvane {
namespace {

class ColorConversion : public testing::conversion_fixture {
protected:
    // Starts in four-colour mode but builds no matrix: a four-colour test must call
    // compute_cmyg_matrix or fill the matrix itself before convert.
    void SetUp() override {
        job.camera.color_count = 4;
        job.camera.clip_max = 16384;
        set_multipliers(1.0, 1.0, 1.0);
    }
    // The matrix takes in the multipliers when it is computed, so a four-colour test that changes
    // them has to compute it again; three-colour conversion reads them directly.
    void set_multipliers(double red, double green, double blue) {
        job.camera.color_mul[0] = red;
        job.camera.color_mul[1] = green;
        job.camera.color_mul[2] = blue;
    }

    rgb_value convert(std::uint16_t c0, std::uint16_t c1, std::uint16_t c2, std::uint16_t c3) {
        const std::uint16_t pixel[4] = {c0, c1, c2, c3};
        rgb_value out;
        out.r = out.g = out.b = out.magnitude_sq = -7;  // every field must be overwritten
        pixel_to_rgb(job.camera, out, pixel);
        return out;
    }
};

// The four summed inverses of the fixed filter responses, with unit multipliers.
constexpr double unit_matrix[3][4] = {
    {-2.400719, 3.539540, -2.515721, 3.421035},
    {4.013642, -1.710916, 0.690795, 0.417247},
    {-2.345669, 3.385090, 3.521597, -2.249256},
};

TEST_F(ColorConversion, MatrixWithUnitMultipliers) {
    for (int o = 0; o < 3; ++o) {
        for (int c = 0; c < 4; ++c) job.camera.cmyg_matrix[o][c] = 99;  // must be rebuilt, not added to
    }
    compute_cmyg_matrix(job.camera);
    for (int o = 0; o < 3; ++o) {
        for (int c = 0; c < 4; ++c) {
            // The expected table has six decimals, so half a unit of the sixth is the tolerance.
            EXPECT_NEAR(job.camera.cmyg_matrix[o][c], unit_matrix[o][c], 0.5e-6) << "row " << o << " column " << c;
        }
    }
}

TEST_F(ColorConversion, EachRowScaledByItsOwnMultiplier) {
    compute_cmyg_matrix(job.camera);
    double unit[3][4];
    for (int o = 0; o < 3; ++o) {
        for (int c = 0; c < 4; ++c) unit[o][c] = job.camera.cmyg_matrix[o][c];
    }
    // Three different factors, about 1.1144, 1 and 1.6393, so a multiplier applied to the wrong
    // row or to columns shows up.
    const double multipliers[3] = {1.592 * 0.7, 1.0, 1.261 * 1.3};
    set_multipliers(multipliers[0], multipliers[1], multipliers[2]);
    compute_cmyg_matrix(job.camera);
    for (int o = 0; o < 3; ++o) {
        for (int c = 0; c < 4; ++c) {
            // Exact equality: each entry must round like one product of the unit entry and its
            // row's multiplier.
            EXPECT_EQ(job.camera.cmyg_matrix[o][c], unit[o][c] * multipliers[o]) << "row " << o << " column " << c;
        }
    }
}

TEST_F(ColorConversion, FourColourSceneComesBackFourTimes) {
    compute_cmyg_matrix(job.camera);
    // Channel i is response row i applied to (R, G, B) = (1000, 1000, 1000).
    const rgb_value out = convert(1050, 1300, 1780, 1870);
    // Each of the four summed inverses gives back 1000, and the sum is not averaged: 4 x 1000. The
    // squared magnitude is then 3 x 4000² = 48e6.
    EXPECT_NEAR(out.r, 4000, 4000e-9);
    EXPECT_NEAR(out.g, 4000, 4000e-9);
    EXPECT_NEAR(out.b, 4000, 4000e-9);
    EXPECT_NEAR(out.magnitude_sq, 48e6, 48e6 * 1e-9);
}

TEST_F(ColorConversion, FourColourNegativeSumsFloorAtZero) {
    compute_cmyg_matrix(job.camera);
    const rgb_value out = convert(1000, 0, 0, 0);
    EXPECT_EQ(out.r, 0);
    EXPECT_NEAR(out.g, 4013.642485, 0.5e-6);
    EXPECT_EQ(out.b, 0);
    // The magnitude is taken after flooring; red's sum of about -2400.7 and blue's of about
    // -2345.7 must not add to it.
    EXPECT_EQ(out.magnitude_sq, out.g * out.g);
}

TEST_F(ColorConversion, FourColourSumsInChannelOrder) {
    // Weights chosen so that a different addition order gives a different double.
    job.camera.cmyg_matrix[0][0] = 1e16;
    // Doubles near 1e16 lie 2 apart, so adding 3 falls halfway between two of them and the tie
    // goes to the even one.
    job.camera.cmyg_matrix[0][1] = 3;
    job.camera.cmyg_matrix[0][2] = -1e16;
    job.camera.cmyg_matrix[0][3] = 1;
    for (int o = 1; o < 3; ++o) {
        for (int c = 0; c < 4; ++c) job.camera.cmyg_matrix[o][c] = 0;
    }
    // Left to right: 1e16 + 3 rounds to 1e16 + 4, so the sum is 5; pairwise or reversed give 4.
    EXPECT_EQ(convert(1, 1, 1, 1).r, 5);
}

// One pixel with its multipliers and clip limit; r, g and b are the values expected after scaling
// and clipping.
struct three_colour_case {
    const char* name;
    std::uint16_t pixel[4];
    double multipliers[3];
    std::int32_t clip_max;
    double r, g, b;
};

// In the second case red scales to 16383 x 1.592, about 26082, and is cut to 16384; in the last,
// blue's 14000 x 1.2 = 16800 is cut likewise. The third has unit multipliers and tests just above,
// at and just below a limit of 16000.
const three_colour_case three_colour_cases[] = {
    {"scaled, fourth channel ignored", {1000, 2000, 3000, 5000}, {1.5, 1.0, 1.25}, 16384, 1500, 2000, 3750},
    {"red clipped", {16383, 0, 0, 0}, {1.592, 1.0, 1.261}, 16384, 16384, 0, 0},
    {"clipped at the camera's own limit", {16383, 16000, 15999, 0}, {1.0, 1.0, 1.0}, 16000, 16000, 16000, 15999},
    {"blue clipped, others below", {10000, 10000, 14000}, {1.5, 1.0, 1.2}, 16384, 15000, 10000, 16384},
};

TEST_F(ColorConversion, ThreeColourScaleAndClip) {
    job.camera.color_count = 3;
    for (int o = 0; o < 3; ++o) {
        for (int c = 0; c < 4; ++c) job.camera.cmyg_matrix[o][c] = 1e9;  // must play no part
    }
    for (const auto& test : three_colour_cases) {
        SCOPED_TRACE(test.name);
        set_multipliers(test.multipliers[0], test.multipliers[1], test.multipliers[2]);
        job.camera.clip_max = test.clip_max;
        const rgb_value out = convert(test.pixel[0], test.pixel[1], test.pixel[2], test.pixel[3]);
        EXPECT_EQ(out.r, test.r);
        EXPECT_EQ(out.g, test.g);
        EXPECT_EQ(out.b, test.b);
        // Built from the clipped components, not the scaled ones.
        EXPECT_EQ(out.magnitude_sq, test.r * test.r + test.g * test.g + test.b * test.b);
    }
}

TEST_F(ColorConversion, ThreeColourMagnitudeOfExample) {
    job.camera.color_count = 3;
    set_multipliers(1.5, 1.0, 1.25);
    // 1500² + 2000² + 3750² = 20312500, with the fourth channel's 5000 left out.
    EXPECT_EQ(convert(1000, 2000, 3000, 5000).magnitude_sq, 20312500);
}

TEST_F(ColorConversion, ZeroPixelGivesZeroInBothModes) {
    for (int colors : {3, 4}) {
        SCOPED_TRACE(colors);
        job.camera.color_count = colors;
        set_multipliers(1.592, 1.0, 1.261);
        compute_cmyg_matrix(job.camera);
        const rgb_value out = convert(0, 0, 0, 0);
        // Negative weights times zero can give -0.0, which still compares equal to 0.
        EXPECT_EQ(out.r, 0);
        EXPECT_EQ(out.g, 0);
        EXPECT_EQ(out.b, 0);
        EXPECT_EQ(out.magnitude_sq, 0);
    }
}

}  // namespace
}  // namespace rawvane
