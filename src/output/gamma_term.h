// The PPM writer's gamma term, (magnitude / white) ^ (gamma - 1), taken from the
// squared magnitude M as pow(M / white², (gamma - 1) / 2): exactly, through the
// maths library's power function, and approximately, through tables built once
// per picture for its exponent, with a proven bound on the relative error.
#pragma once

#include <cmath>

namespace rawvane {

// The term the output bytes are defined by.
inline double exact_gamma_term(double magnitude_sq, double white_sq, double exponent) {
    // pow(0, negative) is infinite; a black pixel stays black at any gamma.
    return magnitude_sq == 0 ? 0 : std::pow(magnitude_sq / white_sq, exponent);
}

// The values the approximation is built from, for one exponent e. With the
// quotient x = M / white² written as 2^k x m (m in [1, 2)) and c the centre of
// the 1/256 wide cell of [1, 2) that holds m:
//   x^e = 2^(k e) x c^e x (1 + r)^e,  r = (m - c) / c, |r| < 2^-9,
// the first two factors from the tables, the last from its binomial series.
struct gamma_tables {
    static constexpr int cells = 256;
    static constexpr int least_power_of_two = -128;
    static constexpr int powers_of_two = 256;

    alignas(64) double power_of_two[powers_of_two];  // 2^(k e) for k from -128 up
    alignas(64) double centre_power[cells];          // c^e for each cell's centre
    double binomial[4];                              // e over 1, 2, 3 and 4
};

class gamma_approximation {
public:
    // |approximate / x^e - 1| < relative_error wherever the approximation gives a
    // number; the argument is written down beside the construction.
    static constexpr double relative_error = 0x1p-38;

    // Whether the bound holds for this exponent (and this machine can build the tables).
    static bool covers(double exponent);

    // Only for exponents it covers.
    explicit gamma_approximation(double exponent);

    // term[i] for magnitude_sq[i], count of them: 0 where M is 0, as the exact term;
    // NaN where M / white² is not a number from 2^-128 up to below 2^128, for which
    // the exact term must be taken; otherwise within the relative error of the
    // true power. `wide` (`speed_settings::wide_vectors`) chooses the loop, not the values:
    // both give the same bits.
    void terms(const double* magnitude_sq, double white_sq, int count, double* term, bool wide) const;

private:
    gamma_tables tables_;
};

}  // namespace rawvane
