// The kit at every width against GNU MPFR at the same precision, bit for
// bit: a table of hard cases written relative to the width's precision p
// (ties, carries and borrows through every limb, alignments at each limb
// boundary, cancellation, operands far apart, the edges of the range, the
// guards at their bound), the operations on MPFR's side of the kit
// (quotient, magnitude, conversion from an MPFR value), then a seeded sweep
// of the adversarial operands that the kit_arith_<bits> fuzz targets draw.
//
// The operands are exact sums of a few powers of two, formed by MPFR at a
// precision that holds them exactly and checked to be representable at p;
// every expected value is the reference arithmetic of kit_differential.h,
// one correctly rounded MPFR call per real operation under the range rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "kit_differential.h"
#include "mfloat.h"
#include "mfloat_testing.h"

namespace {

using namespace kit_differential;

// One term of an operand: coeff * 2^(k + m h), with h = p / 2 half the
// width's precision (p is even at every width).
struct term {
    long coeff;
    long k;
    long m = 0;
};

// An operand: the sum of its terms, all of one sign; no terms is +0,
// negative_zero the zero of the other sign.
struct value {
    term terms[4] = {};
    int count = 0;
    bool negative = false;
};

// The operands of the table: v(terms) and minus(terms).
value make_value(std::initializer_list<term> t, bool negative)
{
    value x;
    for (const term& part : t) x.terms[x.count++] = part;
    x.negative = negative;
    return x;
}
value v(std::initializer_list<term> t) { return make_value(t, false); }
value minus(std::initializer_list<term> t) { return make_value(t, true); }
const value zero = v({});
const value negative_zero = minus({});

// The terms for some shapes at exponent e (2^e <= x < 2^(e+1)):
//   one(e)        2^e
//   all_ones(e)   (2 - 2^-(p-1)) 2^e, every bit of the significand set
// (written out as two terms each, so that they can take a third).
#define ONE(e) term{1, e}
#define ALL_ONES(e) term{2, e}, term{-1, (e) + 1, -2}

enum class op { add, sub, mul, sqr, cmul, csqr, norm, guards, div, abs };

struct hard_case {
    const char* why;
    op what;
    value a, b, c = zero, d = zero;
    // A product that the high columns leave open: it must go down the exact
    // path (mfloat_testing::exact_products counts those).
    bool exact_path = false;
};

// The table.  u = 2^-(p-1) is the unit in the last place of 1, u/2 = 2^-p
// half of it.
#define U(k) (k) + 1, -2  // 2^(k - p + 1): u times 2^k
#define HALF_U(k) (k), -2  // 2^(k - p)
const hard_case hard_cases[] = {
    {"tie below an even value stays", op::add, v({ONE(0)}), v({{1, HALF_U(0)}})},
    {"tie below an odd value rounds up", op::add, v({ONE(0), {1, U(0)}}), v({{1, HALF_U(0)}})},
    {"just above the tie rounds up", op::add, v({ONE(0)}), v({{1, HALF_U(0)}, {1, 1, -4}})},
    {"just below the tie rounds down", op::add, v({ONE(0)}), v({{1, HALF_U(0)}, {-1, 0, -4}})},
    {"carry through every limb", op::add, v({ALL_ONES(0)}), v({{1, U(0)}})},
    {"round up carries through every limb", op::add, v({ALL_ONES(0)}), v({{3, HALF_U(-1)}})},
    {"borrow through every limb", op::sub, v({ONE(0)}), v({{1, HALF_U(0)}})},
    {"p + 1 apart below a power of two, a tie", op::sub, v({ONE(0)}), v({{1, HALF_U(-1)}})},
    {"p + 1 apart below a power of two, above the tie", op::sub, v({ONE(0)}), v({{3, HALF_U(-2)}})},
    {"p + 2 apart below a power of two", op::sub, v({ONE(0)}), v({{1, HALF_U(-1)}, {-1, -1, -4}})},
    {"far apart, beyond the precision", op::sub, v({{19, -4}}), v({{65535, -40, -4}})},
    {"far apart, sum beyond the precision", op::add, v({{19, -4}}), minus({{65535, -40, -4}})},
    {"cancellation to one bit", op::sub, v({ALL_ONES(0)}), v({ALL_ONES(0), {-1, U(0)}})},
    {"cancellation of more than a limb", op::sub, v({{0x123456789abcdefL, -56}, {5, U(8)}}),
     v({{0x123456789abcdefL, -56}, {1, U(4)}})},
    {"exact cancellation gives +0", op::sub, minus({{21, -1}}), minus({{21, -1}})},
    {"-0 plus -0 is -0", op::add, negative_zero, negative_zero},
    {"-0 plus +0 is +0", op::add, negative_zero, zero},
    {"+0 minus a value is its negation", op::sub, zero, v({{3, -2}})},
    {"one bit of normalisation after a far subtraction", op::sub, v({ONE(0)}), v({ALL_ONES(-90)})},
    {"product tie to even", op::mul, v({ONE(0), {1, 0, -1}}), v({ONE(0), {1, 0, -1}}), zero, zero, true},
    {"square tie", op::sqr, v({ONE(0), {1, 0, -1}}), zero, zero, zero, true},
    {"product tie of an odd neighbour rounds up", op::mul, v({ONE(0), {1, 0, -1}}), minus({ONE(0), {3, 0, -1}}),
     zero, zero, true},
    {"product just below a tie, left open by the high columns", op::mul, v({ONE(0), {1, 0, -1}}),
     v({ONE(0), {1, 0, -1}, {-1, U(0)}}), zero, zero, true},
    {"product just above a tie, left open by the high columns", op::mul, v({ONE(0), {1, 0, -1}}),
     v({ONE(0), {1, 0, -1}, {1, U(0)}}), zero, zero, true},
    {"product just below a power of two rounds up to it", op::mul, v({ONE(0), {1, -7, -1}}),
     v({ONE(0), {-1, -7, -1}}), zero, zero, true},
    {"complex product with a tie in a part", op::cmul, v({ONE(0), {1, 0, -1}}), v({{1, -24, -2}}),
     v({ONE(0), {1, 0, -1}}), v({{1, -124, -2}}), true},
    {"product of all ones", op::mul, v({ALL_ONES(0)}), v({ALL_ONES(0)})},
    {"product saturates", op::mul, v({ONE(16383)}), v({ONE(16384)})},
    {"product just in range", op::mul, v({ONE(16383)}), v({ALL_ONES(16382)})},
    {"product rounds up out of the range", op::mul, v({ALL_ONES(16383)}), v({ONE(16382), {1, U(16386)}})},
    {"product flushes to -0", op::mul, minus({ONE(-16384)}), v({ONE(-16385)})},
    {"smallest value kept", op::mul, v({ONE(-16384)}), v({ONE(-16384)})},
    {"largest plus largest saturates", op::add, v({ALL_ONES(32766)}), v({ALL_ONES(32766)})},
    {"rounding up to 2^32767 saturates", op::add, v({ALL_ONES(32766)}), v({{1, HALF_U(32766)}})},
    {"smallest times a half flushes", op::mul, v({ONE(-32768)}), minus({ONE(-1)})},
    {"difference below the smallest flushes", op::sub, v({{3, -32769}}), v({ONE(-32768)})},
    {"complex product back into range from huge products", op::cmul, v({ONE(20000)}), v({ONE(20000)}),
     v({ONE(20000)}), minus({ONE(20000)})},
    {"complex product with tiny products", op::cmul, v({ONE(-20000)}), v({ONE(-20000)}), v({ONE(-20000)}),
     v({{3, -20001}})},
    {"complex square with cancellation", op::csqr, v({ONE(0), {1, U(4)}}), v({ONE(0)})},
    {"norm with rounded squares", op::norm, v({ONE(0), {1, -12, -1}}), v({{1, 0, -1}})},
    {"norm saturates", op::norm, v({ONE(16384)}), zero},
    {"norm of tiny parts flushes", op::norm, v({ONE(-20000)}), minus({ONE(-20000)})},
    {"norm exactly at the bound", op::guards, v({ONE(1)}), zero, v({ONE(2)})},
    {"norm two units above the bound", op::guards, v({ONE(1)}), v({{1, 2, -1}}), v({ONE(2)})},
    {"norm a unit below the bound", op::guards, v({ALL_ONES(0)}), zero, v({ALL_ONES(1), {-1, U(1)}})},
    {"norm settled by exponents above", op::guards, v({ONE(3)}), v({ONE(-3)}), v({ONE(2)})},
    {"norm settled by exponents below", op::guards, v({ONE(-3)}), minus({ONE(-4)}), v({{0x10c6f7a0b5ed8dL, -79}})},
    {"saturated norm against the largest bound", op::guards, v({ONE(20000)}), zero, v({ALL_ONES(32766)})},
    {"flushed norm against the smallest bound", op::guards, v({ONE(-20000)}), zero, v({ONE(-32768)})},
    {"norm of zero against zero", op::guards, negative_zero, zero, zero},
    {"norm against a negative bound", op::guards, zero, zero, minus({ONE(-3)})},
    {"quotient rounded to nearest", op::div, v({ONE(0)}), v({{3, 0}})},
    {"quotient of all ones by a unit above one", op::div, v({ALL_ONES(0)}), v({ONE(0), {1, U(0)}})},
    {"quotient saturates", op::div, v({ONE(30000)}), v({ONE(-10000)})},
    {"quotient flushes to -0", op::div, minus({ONE(-30000)}), v({ONE(10000)})},
    {"quotient by zero is zero", op::div, v({{5, 0}}), negative_zero},
    {"magnitude, correctly rounded", op::abs, v({ONE(0)}), v({ONE(0)})},
    {"magnitude of a long thin vector", op::abs, v({ALL_ONES(0)}), v({{1, HALF_U(-3)}})},
    {"magnitude without overflow on the way", op::abs, v({ONE(32000)}), minus({ONE(32000)})},
    {"magnitude saturates", op::abs, v({ALL_ONES(32766)}), v({ALL_ONES(32766)})},
    {"magnitude of tiny parts", op::abs, v({ONE(-32000)}), v({{3, -32001}})},
};
// The widths of the kit under test, as types.
template <int L>
using width = std::integral_constant<int, L>;
using widths = ::testing::Types<width<3>, width<4>, width<8>, width<12>, width<16>>;

template <class W>
class wide_arithmetic : public ::testing::Test {
public:
    static constexpr int L = W::value;
    using real = kit_real<L>;
    using complex = kit_complex<L>;
    using ref = wide_ref<L>;
    using cref = wide_cref<L>;
    static constexpr long p = static_cast<long>(real::precision);

    // The operand, exactly; a case whose operand the width cannot hold is
    // a fault of the table.
    static real make(const value& x)
    {
        mpfr_t sum, t;
        mpfr_init2(sum, 80000);
        mpfr_init2(t, 80000);
        mpfr_set_zero(sum, x.negative ? -1 : 1);
        for (int i = 0; i < x.count; ++i) {
            const term& part = x.terms[i];
            EXPECT_EQ(mpfr_set_si_2exp(t, part.coeff, part.k + part.m * (p / 2), MPFR_RNDN), 0);
            EXPECT_EQ(mpfr_add(sum, sum, t, MPFR_RNDN), 0);
        }
        if (x.negative && x.count > 0) mpfr_neg(sum, sum, MPFR_RNDN);
        ref r;
        EXPECT_EQ(mpfr_set(r.get(), sum, MPFR_RNDN), 0) << "operand not held at " << p << " bits";
        EXPECT_TRUE(!mpfr_regular_p(sum) || (mpfr_get_exp(sum) >= exp_min && mpfr_get_exp(sum) <= exp_max))
            << "operand outside the range";
        mpfr_clear(sum);
        mpfr_clear(t);
        return real(r.get());
    }

    static bool same(const real& got, const ref& want) { return same_bits(got.get_mpfr(), want.get()); }
};
TYPED_TEST_SUITE(wide_arithmetic, widths);

TYPED_TEST(wide_arithmetic, hard_cases_agree_with_mpfr_bit_for_bit)
{
    using T = TestFixture;
    using real = typename T::real;
    using complex = typename T::complex;
    using ref = typename T::ref;
    using cref = typename T::cref;
    for (const hard_case& t : hard_cases) {
        SCOPED_TRACE(std::string(t.why) + " at " + std::to_string(T::p) + " bits");
        const real a = T::make(t.a), b = T::make(t.b), c = T::make(t.c), d = T::make(t.d);
        const ref ra(a), rb(b), rc(c);
        const complex z(a, b);
        const cref rz(z);
        const long exact_before = mfloat_testing::exact_products;
        switch (t.what) {
        case op::add:
            EXPECT_TRUE(T::same(a + b, add(ra, rb))) << text_of((a + b).get_mpfr());
            EXPECT_TRUE(T::same(b + a, add(rb, ra)));
            break;
        case op::sub:
            EXPECT_TRUE(T::same(a - b, sub(ra, rb))) << text_of((a - b).get_mpfr());
            EXPECT_TRUE(T::same(b - a, sub(rb, ra)));
            EXPECT_TRUE(T::same(a + (-b), sub(ra, rb)));
            break;
        case op::mul:
            EXPECT_TRUE(T::same(a * b, mul(ra, rb))) << text_of((a * b).get_mpfr());
            EXPECT_TRUE(T::same(b * a, mul(rb, ra)));
            break;
        case op::sqr:
            EXPECT_TRUE(T::same(a * a, mul(ra, ra))) << text_of((a * a).get_mpfr());
            break;
        case op::cmul: {
            const complex w(c, d);
            const complex got = z * w;
            const cref want = mul(rz, cref(w), false);
            EXPECT_TRUE(T::same(got.re(), want.re)) << text_of(got.re().get_mpfr());
            EXPECT_TRUE(T::same(got.im(), want.im)) << text_of(got.im().get_mpfr());
            break;
        }
        case op::csqr: {
            const complex got = z * z;
            const cref want = mul(rz, rz, true);
            EXPECT_TRUE(T::same(got.re(), want.re)) << text_of(got.re().get_mpfr());
            EXPECT_TRUE(T::same(got.im(), want.im)) << text_of(got.im().get_mpfr());
            break;
        }
        case op::norm:
            EXPECT_TRUE(T::same(norm(z), norm(rz))) << text_of(norm(z).get_mpfr());
            break;
        case op::guards: {
            const int want = mpfr_cmp(norm(rz).get(), rc.get());
            EXPECT_EQ(norm_greater(z, c), want > 0);
            EXPECT_EQ(norm_less(z, c), want < 0);
            break;
        }
        case op::div: {
            ref want;
            if (mpfr_zero_p(rb.get())) {
                mpfr_set_zero(want.get(), 1);
            } else {
                mpfr_div(want.get(), ra.get(), rb.get(), MPFR_RNDN);
                clamp(want.get());
            }
            EXPECT_TRUE(T::same(a / b, want)) << text_of((a / b).get_mpfr());
            break;
        }
        case op::abs: {
            ref want;
            mpfr_hypot(want.get(), ra.get(), rb.get(), MPFR_RNDN);
            clamp(want.get());
            EXPECT_TRUE(T::same(abs(z), want)) << text_of(abs(z).get_mpfr());
            break;
        }
        }
        if (t.exact_path) {
            EXPECT_GT(mfloat_testing::exact_products, exact_before);
        }
    }
}

// Products of 1 + 2^-k with 1 +- 2^-j around half the precision end at the
// rounding bit or just beside it: ties, and residues that the high columns
// of a product leave open, which the kit must round from the full product.
TYPED_TEST(wide_arithmetic, products_at_the_rounding_bit_take_the_exact_path)
{
    using T = TestFixture;
    using real = typename T::real;
    using ref = typename T::ref;
    const long h = T::p / 2;
    const long exact_before = mfloat_testing::exact_products;
    for (const long j : {h, h - 1, h + 1}) {
        for (const long sign : {1L, -1L}) {
            for (const long low : {0L, 1L, -1L}) {
                SCOPED_TRACE("1 + 2^-" + std::to_string(h) + " times 1 + " + std::to_string(sign) + " 2^-" +
                             std::to_string(j) + " + " + std::to_string(low) + " u at " + std::to_string(T::p) +
                             " bits");
                const real a = T::make(v({ONE(0), {1, 0, -1}}));
                const real b = T::make(v({ONE(0), {sign, h - j, -1}, {low, U(0)}}));
                const ref ra(a), rb(b);
                EXPECT_TRUE(T::same(a * b, mul(ra, rb))) << text_of((a * b).get_mpfr());
                EXPECT_TRUE(T::same(-a * b, mul(neg(ra), rb)));
            }
        }
    }
    EXPECT_GE(mfloat_testing::exact_products - exact_before, 9);
}

// Sums and differences of operands 2^-k apart for every k around each limb
// boundary and around the precision, with all bits set, so that the bits
// shifted out and the carries run through every limb.
TYPED_TEST(wide_arithmetic, alignment_at_every_limb_boundary_agrees_with_mpfr)
{
    using T = TestFixture;
    using real = typename T::real;
    using ref = typename T::ref;
    std::vector<long> shifts;
    for (long j = 1; j <= T::L; ++j) {
        for (long d = -2; d <= 2; ++d) shifts.push_back(64 * j + d);
    }
    for (long d = -2; d <= 2; ++d) shifts.push_back(T::p + d);
    shifts.push_back(2 * T::p + 3);
    const real big = T::make(v({ALL_ONES(0)}));
    const real one = T::make(v({ONE(0)}));
    for (const long k : shifts) {
        SCOPED_TRACE(std::to_string(k) + " apart at " + std::to_string(T::p) + " bits");
        const real small = T::make(v({ALL_ONES(-k)}));
        const real edge = T::make(v({ONE(-k)}));
        const ref rbig(big), rone(one), rsmall(small), redge(edge);
        EXPECT_TRUE(T::same(big + small, add(rbig, rsmall))) << text_of((big + small).get_mpfr());
        EXPECT_TRUE(T::same(big - small, sub(rbig, rsmall))) << text_of((big - small).get_mpfr());
        EXPECT_TRUE(T::same(one - small, sub(rone, rsmall))) << text_of((one - small).get_mpfr());
        EXPECT_TRUE(T::same(one - edge, sub(rone, redge))) << text_of((one - edge).get_mpfr());
        EXPECT_TRUE(T::same(small - big, sub(rsmall, rbig)));
        EXPECT_TRUE(T::same(big + edge, add(rbig, redge)));
    }
}

// Conversion from an MPFR value of another precision: rounded to nearest,
// ties to even, then the range rule; an infinity gives the largest value of
// its sign, a NaN gives 0.
TYPED_TEST(wide_arithmetic, conversion_from_mpfr_rounds_to_nearest)
{
    using T = TestFixture;
    using real = typename T::real;
    using ref = typename T::ref;
    struct conversion {
        const char* why;
        long sign;
        std::initializer_list<term> terms;
    };
    const conversion conversions[] = {
        {"tie below an even value stays", 1, {ONE(0), {1, HALF_U(0)}}},
        {"tie below an odd value rounds up", -1, {ONE(0), {1, U(0)}, {1, HALF_U(0)}}},
        {"just above the tie rounds up", 1, {ONE(0), {1, HALF_U(0)}, {1, 0, -4}}},
        {"just below the tie rounds down", 1, {ONE(0), {1, HALF_U(0)}, {-1, 0, -4}}},
        {"rounding up carries into a new power of two", 1, {ALL_ONES(0), {1, HALF_U(0)}}},
        {"beyond the range saturates", -1, {ONE(40000)}},
        {"rounding up out of the range saturates", 1, {ALL_ONES(32766), {1, HALF_U(32766)}}},
        {"below the range flushes", -1, {ONE(-40000)}},
    };
    for (const conversion& t : conversions) {
        SCOPED_TRACE(std::string(t.why) + " at " + std::to_string(T::p) + " bits");
        mpfr_t x, s;
        mpfr_init2(x, 90000);
        mpfr_init2(s, 90000);
        mpfr_set_zero(x, 1);
        for (const term& part : t.terms) {
            mpfr_set_si_2exp(s, part.coeff, part.k + part.m * (T::p / 2), MPFR_RNDN);
            mpfr_add(x, x, s, MPFR_RNDN);
        }
        if (t.sign < 0) mpfr_neg(x, x, MPFR_RNDN);
        ref want;
        mpfr_set(want.get(), x, MPFR_RNDN);
        clamp(want.get());
        EXPECT_TRUE(T::same(real(x), want)) << text_of(real(x).get_mpfr());
        mpfr_clear(x);
        mpfr_clear(s);
    }
    mpfr_t special;
    mpfr_init2(special, 64);
    mpfr_set_inf(special, -1);
    const real low(special);
    EXPECT_TRUE(mpfr_signbit(low.get_mpfr()));
    EXPECT_EQ(mpfr_get_exp(low.get_mpfr()), exp_max);
    ref largest;
    mpfr_set_ui_2exp(largest.get(), 1, exp_max, MPFR_RNDN);
    mpfr_nextbelow(largest.get());
    EXPECT_TRUE(T::same(-low, largest));
    mpfr_set_nan(special);
    EXPECT_TRUE(T::same(real(special), ref()));
    mpfr_clear(special);
}

// The fuzz target's operand generator and operations at the width, fed from
// a fixed seed: the same checks on every run of the suite.  Wider operands
// take more bytes, so the inputs grow with the width and fewer are run.
TYPED_TEST(wide_arithmetic, agrees_with_mpfr_on_a_seeded_sweep)
{
    using T = TestFixture;
    std::mt19937_64 next(20261224 + T::L);
    std::vector<std::uint8_t> input(static_cast<std::size_t>(50 * T::L));
    const int inputs = 60000 / T::L;
    long ops = 0;
    const long exact_before = mfloat_testing::exact_products;
    for (int n = 0; n < inputs; ++n) {
        for (auto& byte : input) byte = static_cast<std::uint8_t>(next());
        std::string report;
        ops += run_at<T::L>(input.data(), input.size(), report);
        ASSERT_TRUE(report.empty()) << report;
    }
    EXPECT_GT(ops, inputs);
    // The short significands of the generator send products down the exact
    // path often, not once in thousands as random bits do.
    EXPECT_GT(mfloat_testing::exact_products - exact_before, inputs / 10);
}

}  // namespace
