// The approximated gamma term four values at a time, with AVX2 gathers for the
// table look-ups, which the compiler does not make of the plain loop.
#include <cstdint>
#include <limits>

#include "common/vector_width.h"
#include "output/gamma_term_loops.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace rawvane {

#if defined(__x86_64__)

// Each pass divides four magnitudes by the white level, splits the quotients' bits into a power of
// two, a cell and a fraction, multiplies two gathered table factors by the series, and blends in
// NaN and 0 last. Values left over go through `approximate_gamma_term`, so an edit to the
// arithmetic of either must be made in both.
RAWVANE_WIDE_TARGET void approximate_gamma_terms_wide(const gamma_tables& tables, const double* magnitude_sq,
                                                      double white_sq, int count, double* term) {
    using namespace gamma_bits;
    const __m256i fraction_bits = _mm256_set1_epi64x(static_cast<long long>(fraction));
    const __m256i one_bits = _mm256_set1_epi64x(static_cast<long long>(exponent_of_one));
    const __m256i cell_bits = _mm256_set1_epi64x(static_cast<long long>(cell));
    const __m256i centre_bits = _mm256_set1_epi64x(static_cast<long long>(centre_of_cell));
    const __m256i first_exponent = _mm256_set1_epi64x(static_cast<long long>(first_biased_exponent));
    // 255 is both the largest valid power and the index mask, which works only while the table
    // size is a power of two.
    const __m256i last_power = _mm256_set1_epi64x(gamma_tables::powers_of_two - 1);
    const __m256d b0 = _mm256_set1_pd(tables.binomial[0]);
    const __m256d b1 = _mm256_set1_pd(tables.binomial[1]);
    const __m256d b2 = _mm256_set1_pd(tables.binomial[2]);
    const __m256d b3 = _mm256_set1_pd(tables.binomial[3]);
    const __m256d one = _mm256_set1_pd(1);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d not_a_number = _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN());
    const __m256d white = _mm256_set1_pd(white_sq);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d magnitude = _mm256_loadu_pd(magnitude_sq + i);
        const __m256d x = _mm256_div_pd(magnitude, white);
        const __m256i bits = _mm256_castpd_si256(x);
        // For x = 0.75 the biased exponent 1022 less 895 gives power 127, the entry for 2^-e; m is
        // 1.5, in cell 128, and r is -1/769.
        const __m256i power = _mm256_sub_epi64(_mm256_srli_epi64(bits, 52), first_exponent);
        // The plain loop's one unsigned comparison, as two signed ones (AVX2 has
        // no other): the shifted bits lie from 0 to 4095, so nothing wraps.
        const __m256i out_of_range = _mm256_cmpgt_epi64(power, last_power);
        const __m256i below = _mm256_cmpgt_epi64(_mm256_setzero_si256(), power);
        const __m256i cell_index = _mm256_srli_epi64(_mm256_and_si256(bits, cell_bits), cell_shift);
        const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, fraction_bits), one_bits));
        const __m256d centre = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, cell_bits), centre_bits));
        const __m256d r = _mm256_div_pd(_mm256_sub_pd(m, centre), centre);
        // Innermost coefficient first, each product rounded before its sum; fusing or regrouping
        // could change the last bit.
        __m256d series = _mm256_add_pd(b2, _mm256_mul_pd(r, b3));
        series = _mm256_add_pd(b1, _mm256_mul_pd(r, series));
        series = _mm256_add_pd(b0, _mm256_mul_pd(r, series));
        series = _mm256_add_pd(one, _mm256_mul_pd(r, series));
        // Lanes out of range still gather, so the mask keeps their index inside the table: -1
        // becomes 255, 256 becomes 0. The blend below discards what they fetch.
        const __m256i table_index = _mm256_and_si256(power, last_power);
        const __m256d power_of_two = _mm256_i64gather_pd(tables.power_of_two, table_index, 8);
        const __m256d centre_power = _mm256_i64gather_pd(tables.centre_power, cell_index, 8);
        const __m256d value = _mm256_mul_pd(_mm256_mul_pd(power_of_two, centre_power), series);
        const __m256d outside = _mm256_castsi256_pd(_mm256_or_si256(out_of_range, below));
        // Tests the magnitude, not x: a tiny magnitude whose quotient underflows to 0 must give
        // NaN, not black.
        const __m256d black = _mm256_cmp_pd(magnitude, zero, _CMP_EQ_OQ);
        // Zero goes in last, since a black lane's power, -895, also marks it as outside.
        _mm256_storeu_pd(term + i, _mm256_blendv_pd(_mm256_blendv_pd(value, not_a_number, outside), zero, black));
    }
    for (; i < count; ++i) term[i] = approximate_gamma_term(tables, magnitude_sq[i], white_sq);
}

#else

// Without AVX2 intrinsics, the one-value function handles the whole count.
void approximate_gamma_terms_wide(const gamma_tables& tables, const double* magnitude_sq, double white_sq, int count,
                                  double* term) {
    for (int i = 0; i < count; ++i) term[i] = approximate_gamma_term(tables, magnitude_sq[i], white_sq);
}

#endif

}  // namespace rawvane
