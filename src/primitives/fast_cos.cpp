// Fast cosine: the table of cosines and sines of whole steps, computed without the C library.
#include "primitives/fast_cos.h"

namespace fast_cos_detail {

double step_table[steps_per_turn][2];

namespace {

constexpr double inverse_factorial(int n) { return n <= 1 ? 1.0 : inverse_factorial(n - 1) / n; }

// cos(r) and sin(r) for |r| <= pi / 4 by their Taylor series to the r^16 and r^17 terms; the first
// terms left out are below 3e-18.
double series(double r, bool sine) {
    const double r2 = r * r;
    double p = 0.0;
    for (int n = sine ? 17 : 16; n >= 0; n -= 2) {
        const double term = (n / 2) % 2 == 0 ? inverse_factorial(n) : -inverse_factorial(n);
        p = term + r2 * p;
    }
    return sine ? r * p : p;
}

// Fills the table: j steps are a quarter turn q = j / 128 plus k = j mod 128 steps, and k steps beyond
// 64 are taken from the next quarter turn, so every series argument is within pi / 4.
bool fill_step_table() {
    constexpr int quarter = steps_per_turn / 4;
    for (int j = 0; j < steps_per_turn; ++j) {
        int q = j / quarter;
        int k = j % quarter;
        if (k > quarter / 2) {
            k -= quarter;
            ++q;
        }
        const double r = k * step_high + k * step_low;
        const double c = series(r, false);
        const double s = series(r, true);
        // Turning by q quarters: (c, s) -> (-s, c) per quarter.
        const double turned[4][2] = {{c, s}, {-s, c}, {-c, -s}, {s, -c}};
        step_table[j][0] = turned[q % 4][0];
        step_table[j][1] = turned[q % 4][1];
    }
    return true;
}

const bool step_table_filled = fill_step_table();

}  // namespace
}  // namespace fast_cos_detail
