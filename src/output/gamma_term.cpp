#include "output/gamma_term.h"

#include <cmath>
#include <limits>

#include "output/gamma_term_loops.h"

namespace rawvane {

// Why tables: the exponent is the same for a whole picture, so 2^(k e) and c^e
// can be worked out once for every k and cell, leaving per pixel a division, a
// short series and two look-ups. Measured on the benchmark machine (AVX2, values
// in the cache, ns per value): the maths library's pow 14.0, glibc's vector pow
// (libmvec, 4 at a time) 6.7, SLEEF's (1-ULP AVX2 build) 11.3, these tables 1.6
// with AVX2 and 2.8 one at a time. The vector libraries keep the general
// algorithm, which a fixed exponent does not need.
//
// The bound, for |e| <= 4 and x = 2^k m with k from -128 to 127 and m in [1, 2);
// u = 2^-53 is a double's rounding unit:
// - m - c is exact (both lie in [1, 2) on the grid of 2^-52, less than 2^-9
//   apart), so the computed r is r (1 + d) with |d| <= u.
// - 2^(k e): k e is exact in a 64-bit significand (k takes 8 bits, e 53); exp2l
//   is within a few units of long double's last place (2^-62 each), and the
//   rounding to double adds u. So is c^e, from powl. Each: within u + 2^-60.
// - (1 + r)^e is its series to r^4 plus the remainder
//   binom(e, 5) r^5 (1 + t)^(e - 5) for some |t| <= |r| < 2^-9. On |e| <= 4,
//   |binom(e, 5)| <= 56 (at e = -4), (1 + t)^(e - 5) < 1.02 and (1 + r)^e > 0.99,
//   so the remainder is less than 58 x 2^-45 < 2^-39.1 of (1 + r)^e.
// - The series in double: the last step 1 + r h has |r h| < 2^-6.9 (|h| < 4.03:
//   the coefficients are at most 4, 10, 20 and 35 in size), so its roundings
//   and those of the coefficients and of r come to less than 1.1 u + 2^-58.
// - The two products round twice: 2 u.
// Altogether (1 + u + 2^-60)^2 (1 + 2^-39.1) (1 + 3.1 u + 2^-58) - 1 < 2^-39,
// half the bound stated. Every factor is a normal number (2^(k e) lies between
// 2^-512 and 2^512, c^e between 2^-4 and 2^4), so no rounding is a subnormal one.
bool gamma_approximation::covers(double exponent) {
    return std::numeric_limits<long double>::digits >= 61 && std::fabs(exponent) <= 4;
}

gamma_approximation::gamma_approximation(double exponent) {
    const long double e = exponent;
    for (int i = 0; i < gamma_tables::powers_of_two; ++i) {
        const long double k = i + gamma_tables::least_power_of_two;
        tables_.power_of_two[i] = static_cast<double>(exp2l(k * e));
    }
    for (int cell = 0; cell < gamma_tables::cells; ++cell) {
        const long double centre = 1 + (2 * cell + 1) / (2.0L * gamma_tables::cells);
        tables_.centre_power[cell] = static_cast<double>(powl(centre, e));
    }
    long double binomial = 1;
    for (int n = 0; n < 4; ++n) {
        binomial = binomial * (e - n) / (n + 1);
        tables_.binomial[n] = static_cast<double>(binomial);
    }
}

void gamma_approximation::terms(const double* magnitude_sq, double white_sq, int count, double* term,
                                bool wide) const {
    if (wide) {
        approximate_gamma_terms_wide(tables_, magnitude_sq, white_sq, count, term);
        return;
    }
    for (int i = 0; i < count; ++i) term[i] = approximate_gamma_term(tables_, magnitude_sq[i], white_sq);
}

}  // namespace rawvane
