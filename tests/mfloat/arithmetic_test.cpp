// mpreal and mpcomplex arithmetic: value semantics, rounding of each real
// operation, aliasing, the quotient by zero, and the range rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mfloat.h"

namespace {

mpreal two_to(int k) { return mpreal(std::ldexp(1.0L, k)); }

// 2^k for exponents beyond the long double range, exactly.
mpreal big_two_to(int k)
{
    mpreal r(1.0L);
    const mpreal step = two_to(k > 0 ? 1000 : -1000);
    for (; std::abs(k) >= 1000; k += (k > 0 ? -1000 : 1000)) r *= step;
    return r * two_to(k);
}

const mpreal largest(HUGE_VALL);

bool is_negative_zero(const mpreal& x) { return mpfr_zero_p(x.get_mpfr()) && mpfr_signbit(x.get_mpfr()); }
bool is_positive_zero(const mpreal& x) { return mpfr_zero_p(x.get_mpfr()) && !mpfr_signbit(x.get_mpfr()); }

TEST(mpreal_values, copies_own_their_significand)
{
    mpreal a(1.5L);
    mpreal b(a);
    mpreal c;
    c = a;
    a += mpreal(0.25L);
    EXPECT_TRUE(a == mpreal(1.75L));
    EXPECT_TRUE(b == mpreal(1.5L));
    EXPECT_TRUE(c == mpreal(1.5L));

    // Copies that move around in a container keep their values.
    std::vector<mpreal> values;
    for (int i = 0; i < 100; ++i) values.push_back(mpreal(static_cast<long double>(i) + 0.5L));
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(values[i] == mpreal(static_cast<long double>(i) + 0.5L));

    mpcomplex z(mpreal(1.0L), mpreal(2.0L));
    const mpcomplex w = z;
    z += z;
    EXPECT_TRUE(w == mpcomplex(mpreal(1.0L), mpreal(2.0L)));
}

TEST(mpreal_values, hold_176_bits_rounded_to_nearest_even)
{
    const mpreal one(1.0L);
    EXPECT_TRUE(one + two_to(-175) > one);
    // Half a unit in the last place: the tie goes to the even neighbour.
    EXPECT_TRUE(one + two_to(-176) == one);
    EXPECT_TRUE(one + two_to(-175) + two_to(-176) == one + two_to(-174));
    EXPECT_TRUE((one + two_to(-176)) + two_to(-200) == one);
    EXPECT_TRUE(one + (two_to(-176) + two_to(-200)) == one + two_to(-175));
}

TEST(mpreal_values, long_double_values_are_exact)
{
    const long double values[] = {0.1L, -1e-39L, 1e4000L, -3.3621031431120935063e-4932L, 0x1.fffffffffffffffep16383L};
    for (long double v : values) {
        EXPECT_EQ(mpfr_get_ld(mpreal(v).get_mpfr(), MPFR_RNDN), v);
        EXPECT_EQ(mpfr_cmp_ld(mpreal(v).get_mpfr(), v), 0);
    }
    EXPECT_TRUE(mpreal(-HUGE_VALL) == -largest);
    EXPECT_TRUE(is_positive_zero(mpreal(std::nanl(""))));
}

TEST(mpreal_values, comparisons_are_strict)
{
    const mpreal a(4.0L);
    const mpreal b(4.0f);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a > mpreal(3.9999999999L));
    EXPECT_TRUE(mpreal(-1.0L) < mpreal(0.0L));
    EXPECT_FALSE(-mpreal(0.0L) < mpreal(0.0L));
}

TEST(mpreal_range, overflow_saturates_at_the_largest_value)
{
    const mpreal big = big_two_to(20000);
    EXPECT_TRUE(big * big == largest);
    EXPECT_TRUE(-big * big == -largest);
    EXPECT_TRUE(largest + largest == largest);
    EXPECT_TRUE(largest * mpreal(0.0L) == mpreal(0.0L));
    EXPECT_TRUE(largest - largest == mpreal(0.0L));
    // The largest value itself: all 176 bits set, just below 2^32767.
    EXPECT_TRUE(largest > big_two_to(32766));
    EXPECT_TRUE(largest < big_two_to(32766) * mpreal(2.0L) || largest == big_two_to(32766) * mpreal(2.0L));
    EXPECT_TRUE(big_two_to(32766) * mpreal(2.0L) == largest);  // 2^32767 is out of range
    EXPECT_TRUE(largest - big_two_to(32767 - 176) == largest - big_two_to(32767 - 176));
    EXPECT_TRUE(largest + big_two_to(32766 - 176) == largest);
    // Complex results follow the rule part by part.
    EXPECT_TRUE(2 * mpcomplex(largest, -big) == mpcomplex(largest, mpreal(-2.0L) * big));
    EXPECT_TRUE(3 * mpcomplex(-largest, largest) == mpcomplex(-largest, largest));
    EXPECT_TRUE(mpcomplex(big, big) * mpcomplex(big, -big) == mpcomplex(largest, mpreal(0.0L)));
}

TEST(mpreal_range, underflow_gives_a_signed_zero)
{
    const mpreal smallest = big_two_to(-32768);
    EXPECT_FALSE(mpfr_zero_p(smallest.get_mpfr()));
    EXPECT_TRUE(is_positive_zero(smallest * mpreal(0.5L)));
    EXPECT_TRUE(is_negative_zero(-smallest * mpreal(0.5L)));
    EXPECT_TRUE(is_positive_zero(smallest / mpreal(3.0L)));
    const mpreal tiny = big_two_to(-20000);
    EXPECT_TRUE(is_negative_zero(tiny * -tiny));
    // A result that comes back into range from tiny operands is kept.
    EXPECT_TRUE(smallest * mpreal(2.0L) - smallest == smallest);
}

TEST(mpreal_range, real_quotient_by_zero_is_zero)
{
    EXPECT_TRUE(is_positive_zero(mpreal(1.0L) / mpreal(0.0L)));
    EXPECT_TRUE(is_positive_zero(mpreal(0.0L) / mpreal(0.0L)));
}

// At c = -2 the orbit stays at z = 2 while P = -(4^k) grows: its norm 16^k
// leaves the range at k = 8192 and P itself at k = 16384.  The values
// saturate and the comparisons of the check keep working throughout.
TEST(mpreal_range, multiplier_at_the_tip_of_the_set_saturates)
{
    const mpcomplex c(mpreal(-2.0L), mpreal(0.0L));
    mpcomplex z;
    mpcomplex P(1.0L);
    for (int k = 1; k <= 20000; ++k) {
        z = z * z + c;
        P *= 2 * z;
        const mpreal norm_p = norm(P);
        if (k == 8191) {
            EXPECT_TRUE(norm_p == big_two_to(4 * 8191));
        }
        if (k == 8192) {
            EXPECT_TRUE(norm_p == largest);
        }
        if (k == 16383) {
            EXPECT_TRUE(real(P) == -big_two_to(2 * 16383));
        }
        ASSERT_FALSE(norm(z) > mpreal(4.0f)) << k;
        ASSERT_FALSE(norm_p < mpreal(1e-3)) << k;
        ASSERT_TRUE(norm_p > mpreal(4.0L)) << k;
        ASSERT_TRUE(mpfr_number_p(real(P).get_mpfr()) && mpfr_zero_p(imag(P).get_mpfr())) << k;
    }
    EXPECT_TRUE(real(P) == -largest);
    EXPECT_TRUE(norm(P) == largest);
}

TEST(mpcomplex_ops, construction_and_parts)
{
    const mpcomplex zero;
    EXPECT_TRUE(real(zero) == mpreal(0.0L) && imag(zero) == mpreal(0.0L));
    const mpcomplex one(1.0L);
    EXPECT_TRUE(real(one) == mpreal(1.0L) && imag(one) == mpreal(0.0L));
    const mpcomplex z(mpreal(-0.5L), mpreal(0.25L));
    EXPECT_TRUE(real(z) == mpreal(-0.5L) && imag(z) == mpreal(0.25L));
}

TEST(mpcomplex_ops, exact_small_cases)
{
    const mpcomplex a(mpreal(1.0L), mpreal(2.0L));
    const mpcomplex b(mpreal(3.0L), mpreal(4.0L));
    EXPECT_TRUE(a * b == mpcomplex(mpreal(-5.0L), mpreal(10.0L)));
    EXPECT_TRUE(mpcomplex(mpreal(-5.0L), mpreal(10.0L)) / b == a);
    EXPECT_TRUE(a + b == mpcomplex(mpreal(4.0L), mpreal(6.0L)));
    EXPECT_TRUE(a - b == mpcomplex(mpreal(-2.0L), mpreal(-2.0L)));
    EXPECT_TRUE(2 * a == mpcomplex(mpreal(2.0L), mpreal(4.0L)));
    EXPECT_TRUE(-3 * a == mpcomplex(mpreal(-3.0L), mpreal(-6.0L)));
    EXPECT_TRUE(norm(b) == mpreal(25.0L));
    EXPECT_TRUE(abs(b) == mpreal(5.0L));
}

// Each real operation is rounded by itself: a fused or exact a*c - b*d
// would keep the 2^-200 that the rounded a*c has lost.
TEST(mpcomplex_ops, product_rounds_each_real_operation)
{
    const mpreal a = mpreal(1.0L) + two_to(-100);
    const mpcomplex u(a, mpreal(1.0L));
    const mpcomplex v(a, mpreal(1.0L));  // a different object: the four-product path
    const mpcomplex expected(two_to(-99), a + a);
    EXPECT_TRUE(u * v == expected);
    EXPECT_TRUE(u * u == expected);  // the squaring path gives the same values
    mpcomplex w = u;
    w *= w;
    EXPECT_TRUE(w == expected);
    mpcomplex x = u;
    x *= v;
    EXPECT_TRUE(x == expected);
}

// norm is re^2 + im^2 with both squares rounded before the sum: here the
// rounded squares sum to a tie that goes down, while the exact sum of squares
// rounds up.
TEST(mpcomplex_ops, norm_rounds_the_squares_then_the_sum)
{
    const mpcomplex z(mpreal(1.0L) + two_to(-100), two_to(-88));
    EXPECT_TRUE(norm(z) == mpreal(1.0L) + two_to(-99));
}

TEST(mpcomplex_ops, in_place_operations_read_the_old_values)
{
    const mpcomplex start(mpreal(0.75L), mpreal(-1.5L));
    mpcomplex z = start;
    z *= z;
    EXPECT_TRUE(z == start * mpcomplex(start));
    z = start;
    z -= z;
    EXPECT_TRUE(z == mpcomplex());
    z = start;
    z += z;
    EXPECT_TRUE(z == 2 * start);
    z = start;
    z /= z;
    EXPECT_TRUE(z == mpcomplex(1.0L));
    z = start;
    z = z * z + z;
    EXPECT_TRUE(z == start * mpcomplex(start) + start);
}

TEST(mpcomplex_ops, quotient_by_the_complex_zero_is_zero)
{
    const mpcomplex a(mpreal(1.0L), mpreal(2.0L));
    const mpcomplex zero;
    EXPECT_TRUE(a / zero == zero);
    EXPECT_TRUE(zero / zero == zero);
    mpcomplex b = a;
    b /= zero;
    EXPECT_TRUE(b == zero);
    // Only the exact zero: a divisor whose squared magnitude leaves the
    // range still divides.
    const mpcomplex tiny(big_two_to(-30000), mpreal(0.0L));
    EXPECT_TRUE(mpcomplex(big_two_to(-30000), big_two_to(-30001)) / tiny ==
                mpcomplex(mpreal(1.0L), mpreal(0.5L)));
}

TEST(mpcomplex_ops, quotient_by_the_textbook_formula)
{
    // (1 + i) / (1 + 2i) = (3 - i) / 5, each part rounded once after the
    // division by c^2 + d^2.
    const mpcomplex q = mpcomplex(mpreal(1.0L), mpreal(1.0L)) / mpcomplex(mpreal(1.0L), mpreal(2.0L));
    EXPECT_TRUE(real(q) == mpreal(3.0L) / mpreal(5.0L));
    EXPECT_TRUE(imag(q) == mpreal(-1.0L) / mpreal(5.0L));
}

TEST(mpcomplex_ops, magnitude_has_no_intermediate_overflow_or_underflow)
{
    // 3-4-5 scaled far beyond where the squares would be held.
    const mpreal up = big_two_to(30000);
    EXPECT_TRUE(abs(mpcomplex(mpreal(3.0L) * up, mpreal(4.0L) * up)) == mpreal(5.0L) * up);
    const mpreal down = big_two_to(-30000);
    EXPECT_TRUE(abs(mpcomplex(mpreal(-3.0L) * down, mpreal(4.0L) * down)) == mpreal(5.0L) * down);
    EXPECT_TRUE(abs(mpcomplex(largest, largest)) == largest);
    mpreal x;
    mpreal_from_text(x, "1e9000", 6);
    EXPECT_TRUE(abs(mpcomplex(x, x)) > x);
    EXPECT_TRUE(norm(mpcomplex(x, x)) == largest);
    // Correctly rounded: sqrt(2) to 176 bits.
    mpfr_t root2;
    mpfr_init2(root2, mpreal::precision);
    mpfr_sqrt_ui(root2, 2, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(abs(mpcomplex(mpreal(1.0L), mpreal(-1.0L))).get_mpfr(), root2));
    mpfr_clear(root2);
}

template <class Next>
mpreal random_wide(Next& next)
{
    mpreal r(1.0L);
    for (int i = 0; i < 3; ++i) r *= mpreal(static_cast<long double>(next()));
    return r;
}

// The magnitude against MPFR's own correctly rounded hypot, for parts whose
// exponents lie together, apart, and around the gaps where the computation
// changes its way.
TEST(mpcomplex_ops, magnitude_agrees_with_mpfr_hypot)
{
    mpfr_t expected;
    mpfr_init2(expected, mpreal::precision);
    std::uint64_t state = 99;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    const int gaps[] = {0, 1, 2, 30, 87, 88, 89, 90, 120, 170, 178, 179, 180, 181, 182, 250, 1000};
    for (int gap : gaps) {
        for (int n = 0; n < 200; ++n) {
            // Random significands of about 159 bits: products of three
            // 53-bit integers.
            const mpreal a = random_wide(next);
            mpreal b = random_wide(next);
            b *= big_two_to(-gap + static_cast<int>(next() % 3) - 1);
            const mpcomplex z(n % 2 ? a : -a, n % 3 ? b : -b);
            mpfr_hypot(expected, a.get_mpfr(), b.get_mpfr(), MPFR_RNDN);
            ASSERT_TRUE(mpfr_equal_p(abs(z).get_mpfr(), expected)) << "gap " << gap << " case " << n;
            const mpcomplex swapped(imag(z), real(z));
            ASSERT_TRUE(mpfr_equal_p(abs(swapped).get_mpfr(), expected)) << "gap " << gap << " case " << n;
        }
    }
    mpfr_clear(expected);
}

}  // namespace
