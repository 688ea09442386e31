// floatexp against GNU MPFR at 53 bits with its widest exponent range: every
// operation must give the very bits of MPFR's correctly rounded result, on
// random operands over a range far wider than double's and on the hard
// cases of a sum (cancellation, operands just within and beyond 63 places
// apart, carries into a new power of two).  Then the complex type at
// magnitudes where squares would leave the range.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "floatexp.h"
#include "low_mpfr.h"
#include "lowcomplex.h"

namespace {

class mpfr53 {
public:
    mpfr53() { mpfr_init2(v_, 53); }
    explicit mpfr53(const floatexp& x) : mpfr53() { low_to_mpfr(v_, x); }
    mpfr53(const mpfr53&) = delete;
    ~mpfr53() { mpfr_clear(v_); }
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

private:
    mpfr_t v_;
};

// The widest exponent range, for the whole test program: floatexp has no
// overflow or underflow in the ranges tested, and neither may the
// reference.
class WideRange : public ::testing::Environment {
public:
    void SetUp() override
    {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
};
const auto* const wide_range = ::testing::AddGlobalTestEnvironment(new WideRange);

// Same value, same sign of zero.
::testing::AssertionResult same_bits(const floatexp& got, mpfr_srcptr want, const std::string& what)
{
    mpfr53 g(got);
    if (mpfr_equal_p(g.get(), want) && mpfr_signbit(g.get()) == mpfr_signbit(want))
        return ::testing::AssertionSuccess();
    char a[96], b[96];
    mpfr_snprintf(a, sizeof a, "%.20Re", g.get());
    mpfr_snprintf(b, sizeof b, "%.20Re", want);
    return ::testing::AssertionFailure() << what << ": got " << a << ", MPFR gives " << b;
}

floatexp random_floatexp(std::mt19937_64& rng, std::int64_t exponent_span)
{
    std::uniform_real_distribution<double> m(1.0, 2.0);
    std::uniform_int_distribution<std::int64_t> e(-exponent_span, exponent_span);
    const double sign = (rng() & 1) ? -1.0 : 1.0;
    // Some significands with their low bits cleared, so that exact sums and
    // ties turn up.
    double s = m(rng);
    if ((rng() & 3) == 0) s = std::ldexp(std::floor(std::ldexp(s, 20)), -20);
    return floatexp::from_parts(sign * s, e(rng));
}

void check_all_operations(const floatexp& a, const floatexp& b)
{
    const mpfr53 ma(a), mb(b);
    mpfr53 want;
    const std::string shown = "a = " + std::to_string(a.significand()) + "p" + std::to_string(a.exponent()) +
                              ", b = " + std::to_string(b.significand()) + "p" + std::to_string(b.exponent());
    mpfr_add(want.get(), ma.get(), mb.get(), MPFR_RNDN);
    EXPECT_TRUE(same_bits(a + b, want.get(), "a + b, " + shown));
    mpfr_sub(want.get(), ma.get(), mb.get(), MPFR_RNDN);
    EXPECT_TRUE(same_bits(a - b, want.get(), "a - b, " + shown));
    mpfr_mul(want.get(), ma.get(), mb.get(), MPFR_RNDN);
    EXPECT_TRUE(same_bits(a * b, want.get(), "a * b, " + shown));
    if (!b.is_zero()) {
        mpfr_div(want.get(), ma.get(), mb.get(), MPFR_RNDN);
        EXPECT_TRUE(same_bits(a / b, want.get(), "a / b, " + shown));
    }
    mpfr_abs(want.get(), ma.get(), MPFR_RNDN);
    mpfr_sqrt(want.get(), want.get(), MPFR_RNDN);
    EXPECT_TRUE(same_bits(sqrt(fabs(a)), want.get(), "sqrt |a|, " + shown));
    const int c = mpfr_cmp(ma.get(), mb.get());
    EXPECT_EQ(compare(a, b) < 0, c < 0) << shown;
    EXPECT_EQ(compare(a, b) > 0, c > 0) << shown;
    EXPECT_EQ(a == b, c == 0) << shown;
}

TEST(Floatexp, RandomOperandsMatchMpfr)
{
    std::mt19937_64 rng(20261224);
    for (int i = 0; i < 100000; ++i) {
        // Wide exponents for products and quotients; exponents close
        // together for sums, where the alignment is the work.
        const std::int64_t span = (i % 3 == 0) ? 3000000 : (i % 3 == 1) ? 70 : 4;
        check_all_operations(random_floatexp(rng, span), random_floatexp(rng, span));
    }
}

TEST(Floatexp, HardSums)
{
    const double below_two = std::nextafter(2.0, 0.0);  // 2 - 2^-52
    struct pair {
        floatexp a, b;
    };
    const pair pairs[] = {
        {floatexp::from_parts(1.0, 0), floatexp::from_parts(-1.0, 0)},          // exact zero
        {floatexp::from_parts(1.5, 10), floatexp::from_parts(-1.5, 10)},        // exact zero, other exponent
        {floatexp::from_parts(below_two, 0), floatexp::from_parts(1.0, -53)},   // carry to 2
        {floatexp::from_parts(1.0, 0), floatexp::from_parts(-1.0, -54)},        // below a power of two, tie
        {floatexp::from_parts(1.0, 0), floatexp::from_parts(-1.5, -54)},        // just past the tie
        {floatexp::from_parts(1.0, 0), floatexp::from_parts(1.0, -53)},         // tie to even, stays
        {floatexp::from_parts(std::nextafter(1.0, 2.0), 0), floatexp::from_parts(1.0, -53)},  // tie, up
        {floatexp::from_parts(1.0, 0), floatexp::from_parts(1.9, -63)},         // 63 places: the sum is formed
        {floatexp::from_parts(1.0, 0), floatexp::from_parts(-1.9, -64)},        // 64 places: the larger one
        {floatexp::from_parts(-1.0, 1000000), floatexp::from_parts(1.0, -1000000)},
        {floatexp::from_parts(1.25, -5), floatexp::from_parts(-1.2499999999999998, -5)},  // cancellation
        {floatexp(), floatexp::from_parts(-1.75, 7)},
        {floatexp(), floatexp()},
    };
    for (const auto& p : pairs) {
        check_all_operations(p.a, p.b);
        check_all_operations(p.b, p.a);
    }
}

// From long double and from MPFR, both correctly rounded; and back.
TEST(Floatexp, Conversions)
{
    const long double values[] = {1.0L, -0.1L, 0x1.fffffffffffffffep0L, 0x1.00000000000008p0L,  // a tie
                                  0x1.00000000000018p0L, LDBL_MAX, -LDBL_MIN, LDBL_TRUE_MIN, 3.0e-4000L};
    for (long double x : values) {
        mpfr53 want;
        mpfr_set_ld(want.get(), x, MPFR_RNDN);
        EXPECT_TRUE(same_bits(floatexp(x), want.get(), "from long double"));
        // Back to long double, saturating where the 53-bit rounding of
        // LDBL_MAX went past it.
        const long double back = mpfr_get_ld(want.get(), MPFR_RNDN);
        EXPECT_EQ(floatexp(x).to_long_double(), std::isinf(back) ? LDBL_MAX : back);
    }
    EXPECT_TRUE(floatexp(static_cast<long double>(NAN)).is_zero());
    EXPECT_EQ(floatexp(static_cast<long double>(INFINITY)).to_long_double(), LDBL_MAX);

    // From an MPFR value far below the long double range, at 200 bits.
    mpfr_t x;
    mpfr_init2(x, 200);
    mpfr_set_str(x, "-1.2345678901234567890123456789e-30000", 10, MPFR_RNDN);
    mpfr53 want;
    mpfr_set(want.get(), x, MPFR_RNDN);
    const floatexp f = low_from_mpfr<floatexp>(x);
    EXPECT_TRUE(same_bits(f, want.get(), "from MPFR"));
    EXPECT_EQ(f.to_long_double(), 0.0L);
    EXPECT_EQ(low_from_mpfr<long double>(x), -0.0L);
    mpfr_set_str(x, "7e9000", 10, MPFR_RNDN);
    EXPECT_EQ(low_from_mpfr<long double>(x), LDBL_MAX);
    mpfr_clear(x);
}

// From MPFR values of many precisions, the hard cases of rounding among
// them (ties, carries through the top limb, a tie broken by a bit far
// below), to long double and to floatexp: the very values of MPFR's own
// correctly rounded conversions.
TEST(Floatexp, ConversionsFromMpfrRoundCorrectly)
{
    std::mt19937_64 rng(7);
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr53 want;
    const auto check = [&](const std::string& what) {
        EXPECT_EQ(low_from_mpfr<long double>(x), mpfr_get_ld(x, MPFR_RNDN)) << what;
        mpfr_set(want.get(), x, MPFR_RNDN);
        EXPECT_TRUE(same_bits(low_from_mpfr<floatexp>(x), want.get(), what));
    };
    for (const mpfr_prec_t bits : {53, 64, 65, 100, 128, 129, 176, 300, 1000}) {
        mpfr_set_prec(x, bits);
        for (int i = 0; i < 3000; ++i) {
            // A random significand, or one built to sit on a tie; at
            // exponents across the range, and at its two ends (the last
            // normal values, the denormals below, a carry into infinity).
            std::uniform_int_distribution<long> e(i % 3 == 0 ? -16395 : i % 3 == 1 ? -3000 : 16370,
                                                  i % 3 == 0 ? -16370 : i % 3 == 1 ? 3000 : 16383);
            mpfr_set_ui_2exp(x, 1, 0, MPFR_RNDN);
            for (mpfr_prec_t b = 1; b < bits; ++b)
                if (rng() & 1) {
                    mpfr_t bit;
                    mpfr_init2(bit, 2);
                    mpfr_set_ui_2exp(bit, 1, -b, MPFR_RNDN);
                    mpfr_add(x, x, bit, MPFR_RNDN);
                    mpfr_clear(bit);
                }
            if (i % 4 == 1 && bits > 64) {
                // exactly half an ulp of 64 or of 53 bits past a random point
                mpfr_t t;
                mpfr_init2(t, bits);
                mpfr_set_ui_2exp(t, 1, (i % 8 == 1) ? -64 : -53, MPFR_RNDN);
                mpfr_prec_round(x, (i % 8 == 1) ? 64 : 53, MPFR_RNDZ);
                mpfr_prec_round(x, bits, MPFR_RNDN);
                mpfr_add(x, x, t, MPFR_RNDN);
                mpfr_clear(t);
            }
            mpfr_mul_2si(x, x, e(rng), MPFR_RNDN);
            if (rng() & 1) mpfr_neg(x, x, MPFR_RNDN);
            check(std::to_string(bits) + " bits, case " + std::to_string(i));
        }
    }
    mpfr_clear(x);
}

// The complex type: products by the plain formulas, and quotients and
// magnitudes whose squares would overflow or underflow.
TEST(LowComplex, ExtremeMagnitudes)
{
    using C = lowcomplex<floatexp>;
    const C big{floatexp::from_parts(1.5, 100000), floatexp::from_parts(-1.0, 99999)};
    const C tiny{floatexp::from_parts(1.0, -200000), floatexp::from_parts(1.0, -200000)};
    // (a / b) * b comes back to a within a few units of 53 bits.
    const C q = big / tiny;
    const C back = q * tiny;
    const floatexp err = abs(back - big) / abs(big);
    EXPECT_LT(err, floatexp(0x1p-50));
    // |3 + 4i| scaled by 2^-500000 is exactly 5 scaled.
    const C z{floatexp::from_parts(1.5, -499999), floatexp::from_parts(1.0, -499998)};
    EXPECT_EQ(abs(z), floatexp::from_parts(1.25, -499998));
    EXPECT_EQ(magnitude(z), floatexp::from_parts(1.0, -499998));
    EXPECT_TRUE((C{} / z == C{}));
    EXPECT_TRUE((z / C{} == C{}));

    using L = lowcomplex<long double>;
    const L w{3e-3000L, 4e-3000L};
    EXPECT_EQ(norm(w), 0.0L);  // the squares underflow ...
    EXPECT_NEAR(static_cast<double>(abs(w) / 5e-3000L), 1.0, 1e-18);  // ... not the magnitude
}

}  // namespace
