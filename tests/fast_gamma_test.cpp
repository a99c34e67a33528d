// The PPM writer's approximated gamma term: its error bound, where it is used,
// and that it gives every byte the power function gives, on random pictures and
// pixels aimed at the edges and at the level boundaries.
#include <gtest/gtest.h>

#include "support/conversion_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/conversion.h"
#include "common/vector_width.h"
#include "output/gamma_term.h"
#include "output/ppm_pixels.h"
#include "output/writers.h"
#include "support/writer_picture.h"

namespace rawvane {
namespace {

using FastGammaTaken = testing::conversion_fixture;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double largest = std::numeric_limits<double>::max();

// ---- the approximation itself ---------------------------------------------------

// Against powl, whose own error (2^-63 or so) is far below the bound: the
// argument beside the tables promises half the stated bound.
TEST(GammaApproximation, WithinHalfItsBoundOfTheTruePower) {
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> unit(0, 1);
    const double exponents[] = {-4, -3.7, -1.5, -0.5, -0.1, 0, 0.1, 0.6, 1, 2.5, 4};
    for (const double exponent : exponents) {
        SCOPED_TRACE("exponent " + std::to_string(exponent));
        ASSERT_TRUE(gamma_approximation::covers(exponent));
        const gamma_approximation approximation(exponent);
        // Both ends of the range, cell edges and centres, and random values across it.
        std::vector<double> x = {0x1p-128, 1, 1 + 0x1p-8, 1 + 0x1p-9, std::nextafter(2.0, 0.0), 0x1.fffffffffffffp127};
        for (int i = 0; i < 20000; ++i) x.push_back(std::exp2(256 * unit(random) - 128));
        std::vector<double> plain(x.size()), wide(x.size());
        approximation.terms(x.data(), 1, static_cast<int>(x.size()), plain.data(), false);
        double worst = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_FALSE(std::isnan(plain[i])) << "x " << x[i];
            const long double truth = powl(x[i], exponent);
            worst = std::max(worst, static_cast<double>(fabsl(plain[i] / truth - 1)));
        }
        EXPECT_LT(worst, gamma_approximation::relative_error / 2);
        if (processor_has_avx2()) {
            approximation.terms(x.data(), 1, static_cast<int>(x.size()), wide.data(), true);
            EXPECT_EQ(0, std::memcmp(plain.data(), wide.data(), x.size() * sizeof(double))) << "the loops differ";
        }
    }
}

// 0 as the exact term; NaN, the call for the exact term, outside 2^-128 to 2^128.
TEST(GammaApproximation, BlackAndOutsideItsRange) {
    const gamma_approximation approximation(-0.1);
    const double magnitude_sq[] = {0, -0.0, 0x1p-129, 0x1p128, infinity, not_a_number, -1, 0x1p-1074, 0x1p-128};
    const double expected[] = {0, 0, not_a_number, not_a_number, not_a_number, not_a_number, not_a_number,
                               not_a_number, std::pow(0x1p-128, -0.1)};
    for (const bool wide : {false, processor_has_avx2()}) {
        double term[std::size(magnitude_sq)];
        approximation.terms(magnitude_sq, 1, static_cast<int>(std::size(magnitude_sq)), term, wide);
        for (std::size_t i = 0; i < std::size(magnitude_sq); ++i) {
            SCOPED_TRACE("magnitude_sq " + std::to_string(magnitude_sq[i]) + (wide ? ", wide" : ""));
            if (std::isnan(expected[i]))
                EXPECT_TRUE(std::isnan(term[i])) << term[i];
            else
                EXPECT_NEAR(term[i], expected[i], expected[i] * 0x1p-38);
        }
    }
}

// ---- which pictures are approximated --------------------------------------------

struct gate_case {
    const char* name;
    double gamma;
    double brightness;
    bool fast_gamma;
    bool approximates;
};

class FastGammaGate : public ::testing::TestWithParam<gate_case> {};

// A picture's terms are approximated only where the settings ask for it, the
// exponent is one the bound holds for, and the brightness keeps every product of
// the exact path in the range where its roundings are relative. Black pixels
// show which: the approximation settles every one, the exact path takes them all.
TEST_P(FastGammaGate, OnlyWhereTheArgumentHolds) {
    const auto& c = GetParam();
    const ppm_pixels pixels({1000, c.gamma, c.brightness, false, false, c.fast_gamma});
    rgb_span black{};
    black.count = rgb_span_size;
    std::uint8_t out[3 * rgb_span_size];
    EXPECT_EQ(pixels.store(black, out), c.approximates ? 0 : rgb_span_size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FastGammaGate,
    ::testing::Values(gate_case{"Default", 0.8, 1, true, true},
                      gate_case{"SwitchedOff", 0.8, 1, false, false},
                      gate_case{"GammaOne", 1, 1, true, true},
                      gate_case{"GammaZero", 0, 1, true, true},
                      gate_case{"LeastGammaCovered", -7, 1, true, true},
                      gate_case{"MostGammaCovered", 9, 1, true, true},
                      gate_case{"GammaBeyond", 9.000001, 1, true, false},
                      gate_case{"GammaBelow", -7.000001, 1, true, false},
                      gate_case{"InfiniteGamma", infinity, 1, true, false},
                      gate_case{"NaNGamma", not_a_number, 1, true, false},
                      gate_case{"ZeroBrightness", 0.8, 0, true, false},
                      gate_case{"NegativeBrightness", 0.8, -1, true, false},
                      gate_case{"LeastBrightness", 0.8, 0x1p-64, true, true},
                      gate_case{"BrightnessBelow", 0.8, 0x1.fffffffffffffp-65, true, false},
                      gate_case{"MostBrightness", 0.8, 0x1p64, true, true},
                      gate_case{"BrightnessBeyond", 0.8, 0x1.0000000000001p64, true, false},
                      gate_case{"InfiniteBrightness", 0.8, infinity, true, false},
                      gate_case{"NaNBrightness", 0.8, not_a_number, true, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// ---- every byte, fast against exact -----------------------------------------------

struct picture_settings {
    double gamma;
    double brightness;
    double white;
    bool wide;
};

// The scale the exact path gives a pixel, written as the writer works it out.
double exact_scale(const picture_settings& picture, double magnitude_sq) {
    return exact_gamma_term(magnitude_sq, picture.white * picture.white, (picture.gamma - 1) * 0.5) *
           picture.brightness * 442 / picture.white;
}

class random_pixels {
public:
    explicit random_pixels(std::uint64_t seed) : random_(seed) {}

    picture_settings picture() {
        static const double gammas[] = {1, 0, -1, 0.8, 2.2, 0.45, 2, 3, 9, -7, 9.5, -1e300, 1e300, infinity, not_a_number};
        static const double brightnesses[] = {1, 0, -1, 1e300, 1e-300, 0x1p64, 0x1p-64, infinity, -infinity, 2, 0.5};
        picture_settings picture;
        picture.gamma = one_in(4) ? pick(gammas) : uniform(-7.5, 9.5);
        picture.brightness = one_in(4) ? pick(brightnesses) : std::exp2(uniform(-70, 70));
        picture.white = one_in(4) ? pick({512.0, 262143.0}) : static_cast<double>(integer(512, 262143));
        picture.wide = one_in(2) && processor_has_avx2();
        return picture;
    }

    void fill(const picture_settings& picture, rgb_span& span) {
        span.count = one_in(8) ? static_cast<int>(integer(1, rgb_span_size)) : rgb_span_size;
        for (int i = 0; i < span.count; ++i) {
            switch (integer(0, 4)) {
            case 0: camera_like(span, i); break;
            case 1: near_colour_levels(picture, span, i); break;
            case 2: near_grey_level(picture, span, i); break;
            case 3: edges(picture, span, i); break;
            default: random_bits(span, i); break;
            }
        }
    }

private:
    // Sensor values times multipliers, some clipped, and the magnitude they make.
    void camera_like(rgb_span& span, int i) {
        const double multiplier = one_in(2) ? 1 : uniform(0.5, 2.5);
        double* channels[] = {span.r, span.g, span.b};
        for (double* channel : channels)
            channel[i] = std::min(static_cast<double>(integer(0, 65535)) * multiplier, one_in(4) ? 4095.0 : 65535.0);
        span.magnitude_sq[i] = span.r[i] * span.r[i] + span.g[i] * span.g[i] + span.b[i] * span.b[i];
    }

    double camera_magnitude_sq() {
        const double magnitude = static_cast<double>(integer(1, 113509)) * (one_in(2) ? 1 : uniform(0, 1));
        return magnitude * magnitude;
    }

    // A hair from a level boundary: relative distances from 2^-60 to 2^-20 on either side.
    double near(double level) {
        const double distance = std::exp2(-uniform(20, 60)) * (one_in(2) ? 1 : -1);
        return one_in(8) ? level : level * (1 + distance);
    }

    // Each channel times the pixel's scale lands next to a whole level.
    void near_colour_levels(const picture_settings& picture, rgb_span& span, int i) {
        span.magnitude_sq[i] = camera_magnitude_sq();
        const double scale = exact_scale(picture, span.magnitude_sq[i]);
        double* channels[] = {span.r, span.g, span.b};
        for (double* channel : channels) channel[i] = near(static_cast<double>(integer(1, 256))) / scale;
    }

    // The grey product sqrt(M / 3) x scale x 4 grows as M^(gamma / 2), so M is
    // moved to bring it next to the level nearest to where it was.
    void near_grey_level(const picture_settings& picture, rgb_span& span, int i) {
        camera_like(span, i);
        const double growth = picture.gamma * 0.5;
        double& magnitude_sq = span.magnitude_sq[i];
        const double product = std::sqrt(magnitude_sq / 3) * exact_scale(picture, magnitude_sq) * 4;
        if (std::fabs(growth) < 0.05 || !(product > 0.5 && product < 2000)) return;
        magnitude_sq *= std::pow(near(std::round(product)) / product, 1 / growth);
    }

    // Magnitudes 0, 1, W, W² and the largest, and channels from the same kind of list.
    void edges(const picture_settings& picture, rgb_span& span, int i) {
        const double w = picture.white;
        const double magnitudes[] = {0, 1, w, w * w, largest, 0x1p-1074, 0x1p-1022, 0x1p-128 * w * w, infinity,
                                     not_a_number, -1};
        const double channels[] = {0, 1, w, 65535, largest, -1, -largest, 0x1p-1074, infinity, -infinity, not_a_number};
        span.magnitude_sq[i] = pick(magnitudes);
        span.r[i] = pick(channels);
        span.g[i] = pick(channels);
        span.b[i] = pick(channels);
    }

    // Any double at all, exponents of every size equally likely.
    void random_bits(rgb_span& span, int i) {
        const auto any = [this] { return std::bit_cast<double>(static_cast<std::uint64_t>(random_())); };
        span.r[i] = any();
        span.g[i] = any();
        span.b[i] = any();
        span.magnitude_sq[i] = std::fabs(any());
    }

    bool one_in(int n) { return integer(0, n - 1) == 0; }
    std::int64_t integer(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
    }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    template <std::size_t n>
    double pick(const double (&values)[n]) {
        return values[integer(0, n - 1)];
    }
    double pick(std::initializer_list<double> values) { return values.begin()[integer(0, values.size() - 1)]; }

    std::mt19937_64 random_;
};

// Pixels per run, over all shards: 10^8 unless RAWVANE_FAST_GAMMA_TEST_PIXELS says otherwise.
std::int64_t pixels_to_test() {
    const char* setting = std::getenv("RAWVANE_FAST_GAMMA_TEST_PIXELS");
    return setting ? std::strtoll(setting, nullptr, 10) : 100'000'000;
}

constexpr int shards = 10;
constexpr int spans_per_picture = 16;

std::string describe(const picture_settings& picture, const rgb_span& span, int i) {
    char text[400];
    std::snprintf(text, sizeof text, "gamma %a brightness %a white %a wide %d; pixel %d: r %a g %a b %a M %a",
                  picture.gamma, picture.brightness, picture.white, picture.wide, i, span.r[i], span.g[i], span.b[i],
                  span.magnitude_sq[i]);
    return text;
}

class FastGammaBytes : public ::testing::TestWithParam<int> {};

TEST_P(FastGammaBytes, AsTheExactPathGivesThem) {
    const std::int64_t pixels = pixels_to_test() / shards;
    random_pixels draw(0x9e3779b97f4a7c15 * static_cast<std::uint64_t>(GetParam() + 1));
    rgb_span span;
    std::uint8_t fast[3 * rgb_span_size];
    std::uint8_t exact[3 * rgb_span_size];
    int failures = 0;
    for (std::int64_t done = 0; done < pixels && failures < 10;) {
        const picture_settings picture = draw.picture();
        for (const bool grey : {false, true}) {
            const ppm_pixels approximated({picture.white, picture.gamma, picture.brightness, grey, picture.wide, true});
            const ppm_pixels plain({picture.white, picture.gamma, picture.brightness, grey, picture.wide, false});
            for (int k = 0; k < spans_per_picture && failures < 10; ++k) {
                draw.fill(picture, span);
                approximated.store(span, fast);
                plain.store(span, exact);
                for (int i = 0; i < span.count; ++i) {
                    if (std::memcmp(fast + 3 * i, exact + 3 * i, 3) == 0) continue;
                    ADD_FAILURE() << (grey ? "grey " : "colour ") << describe(picture, span, i) << ": fast "
                                  << +fast[3 * i] << ' ' << +fast[3 * i + 1] << ' ' << +fast[3 * i + 2] << ", exact "
                                  << +exact[3 * i] << ' ' << +exact[3 * i + 1] << ' ' << +exact[3 * i + 2];
                    ++failures;
                }
                done += span.count;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FastGammaBytes, ::testing::Range(0, shards));

// ---- the fast path is taken ---------------------------------------------------------

// A smooth picture at the default settings: nearly every pixel is settled by the
// approximation, so a fault that turned it off would show here, not only in the
// time; switched off, every pixel takes the exact path. The bytes are the same.
TEST_F(FastGammaTaken, OnAPictureNearlyEveryPixel) {
    constexpr int width = 300;
    constexpr int height = 200;
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "black and white" : "colour");
        testing::writer_picture picture(job, width, height);
        options.black_and_white = grey;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                picture.set(x, y, static_cast<std::uint16_t>(x * 200 + y), static_cast<std::uint16_t>(y * 300 + x),
                            static_cast<std::uint16_t>((x * y) % 60000));
        }
        std::int64_t exact_pixels = -1;
        const auto counting = [&exact_pixels](const conversion& written, std::FILE* out) {
            ppm_counts counts;
            const status result = write_ppm_counting(written, out, counts);
            exact_pixels = counts.exact_pixels;
            return result;
        };
        speed.fast_gamma = true;
        const auto fast = testing::write_to_memory(job, counting);
        EXPECT_GE(exact_pixels, 0);
        EXPECT_LT(exact_pixels, width * height / 1000);

        speed.fast_gamma = false;
        const auto exact = testing::write_to_memory(job, counting);
        EXPECT_EQ(exact_pixels, width * height);
        EXPECT_EQ(fast, exact);
    }
}

}  // namespace
}  // namespace rawvane
