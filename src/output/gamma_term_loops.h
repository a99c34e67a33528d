// The approximated gamma term of one value, and the AVX2 loop that works out
// four at a time with the same operations in the same order, so the same bits.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "output/gamma_term.h"

namespace rawvane {

namespace gamma_bits {

constexpr std::uint64_t fraction = 0x000f'ffff'ffff'ffff;
constexpr std::uint64_t exponent_of_one = 0x3ff0'0000'0000'0000;
// The fraction's top 8 bits number the cell; its 9th bit set is the cell's centre.
constexpr int cell_shift = 44;
constexpr std::uint64_t cell = 0x000f'f000'0000'0000;
constexpr std::uint64_t centre_of_cell = exponent_of_one | std::uint64_t{1} << (cell_shift - 1);
// The biased exponent less that of the tables' first power of two. Unsigned, so
// that one comparison rules out both ends, and with them 0, subnormal numbers,
// infinities, NaN and anything with the sign bit set.
constexpr std::uint64_t first_biased_exponent = 1023 + gamma_tables::least_power_of_two;

}  // namespace gamma_bits

// x^e for x = magnitude_sq / white_sq, as `gamma_approximation::terms` gives it.
inline double approximate_gamma_term(const gamma_tables& tables, double magnitude_sq, double white_sq) {
    using namespace gamma_bits;
    const double x = magnitude_sq / white_sq;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t power = (bits >> 52) - first_biased_exponent;
    const std::uint64_t cell_index = (bits & cell) >> cell_shift;
    const double m = std::bit_cast<double>((bits & fraction) | exponent_of_one);
    const double centre = std::bit_cast<double>((bits & cell) | centre_of_cell);
    const double r = (m - centre) / centre;
    const double* binomial = tables.binomial;
    const double series = 1 + r * (binomial[0] + r * (binomial[1] + r * (binomial[2] + r * binomial[3])));
    const double term = tables.power_of_two[power % gamma_tables::powers_of_two] * tables.centre_power[cell_index] * series;
    if (magnitude_sq == 0) return 0;
    return power < gamma_tables::powers_of_two ? term : std::numeric_limits<double>::quiet_NaN();
}

// The same for count values, four at a time, the rest one by one; only where
// the speed settings have `wide_vectors`.
void approximate_gamma_terms_wide(const gamma_tables& tables, const double* magnitude_sq, double white_sq, int count,
                                  double* term);

}  // namespace rawvane
