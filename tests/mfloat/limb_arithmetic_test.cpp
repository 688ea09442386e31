// The limb arithmetic of the kit against GNU MPFR, bit for bit: a table of
// hard cases (ties, carries, cancellation, far-apart operands, the range's
// edges, the guards at their bound), then a seeded sweep of the same
// adversarial operands that the kit_arith fuzz target draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit_differential.h"
#include "mfloat.h"
#include "mfloat_testing.h"

namespace {

using namespace kit_differential;

// An exact value from MPFR's hexadecimal notation ("-0x1.8p-3").
mpreal hex(const char* text)
{
    // The value is written straight into x through the MPFR pointer taken on the next line, so
    // returning x returns what MPFR parsed.
    mpreal x;
    mpfr_ptr v = mfloat_detail::raw(x);
    // Base 0 lets MPFR take the base from the 0x prefix. A zero return means only that the whole
    // string is a valid number, not that it was held exactly, so a literal has to fit the 176 bits
    // itself: with 44 hex digits after a leading 1, the last digit must be even.
    EXPECT_EQ(mpfr_set_str(v, text, 0, MPFR_RNDN), 0) << text;
    EXPECT_TRUE(mfloat_detail::raw(x) != nullptr);
    mfloat_detail::keep_in_range(v);
    return x;
}

// Picks the branch of the test's switch. greater and less share a branch that checks both guards,
// while sqr and csqr pass one object as both factors.
enum class op { add, sub, mul, sqr, cmul, csqr, norm, greater, less };

// A row of the table, kept as text so that no MPFR value exists before a test runs. The test
// parses all four operands whatever the operation, so an operand that is not used still needs a
// valid number such as "0", never a null pointer.
struct hard_case {
    const char* why;
    op what;
    const char* a;  // real operand, or the real part of z
    const char* b;  // real operand, or the imaginary part of z
    const char* c;  // for cmul the real part of w; for the guards the bound
    const char* d;  // for cmul the imaginary part of w
    // A product that the high columns leave open: it must be rounded from
    // the full product (mfloat_testing::exact_products counts those).
    bool exact_path = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter of a failed
// test, so it has to stay in the namespace of hard_case.
std::ostream& operator<<(std::ostream& out, const hard_case& c) { return out << c.why; }

// 1 + 2^-175 is the value just above 1; 2^-176 is half a unit there.
const hard_case hard_cases[] = {
    {"tie below an even value stays", op::add, "0x1p0", "0x1p-176", "0", "0"},
    {"tie below an odd value rounds up", op::add, "0x1.00000000000000000000000000000000000000000002p0", "0x1p-176", "0", "0"},
    {"just above the tie rounds up", op::add, "0x1p0", "0x1.00000000000000000000000000000000000000000002p-176", "0", "0"},
    {"carry through every limb", op::add, "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0x1p-175", "0", "0"},
    {"round up carries through every limb", op::add, "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0x1.8p-176", "0", "0"},
    {"just below the tie rounds down", op::add, "0x1p0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep-177", "0", "0"},
    // The alignment of operands less than a limb apart and of those a limb
    // or more apart, at the edge between the two, with bits shifted out.
    {"62 apart, bits shifted out, sum", op::add, "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep-62", "0", "0"},
    {"62 apart, bits shifted out, difference", op::sub, "0x1p0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep-62", "0", "0"},
    {"63 apart, bits shifted out, sum", op::add, "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep-63", "0", "0"},
    {"63 apart, bits shifted out, difference", op::sub, "0x1p0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep-63", "0", "0"},
    {"177 apart below a power of two, a tie", op::sub, "0x1p0", "0x1p-177", "0", "0"},
    {"177 apart below a power of two, above the tie", op::sub, "0x1p0", "0x1.8p-177", "0", "0"},
    {"178 apart below a power of two", op::sub, "0x1p0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep-178", "0", "0"},
    {"far apart, beyond the precision", op::sub, "0x1.3p0", "0x1.ffffp-400", "0", "0"},
    {"borrow through every limb", op::sub, "0x1p0", "0x1p-176", "0", "0"},
    {"cancellation to one bit", op::sub, "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0x1.fffffffffffffffffffffffffffffffffffffffffffcp0", "0", "0"},
    {"cancellation of more than a limb", op::sub, "0x1.123456789abcdef0123456789abcdef0123456789abcp5", "0x1.123456789abcdef0123456789abcdef0123456789ab8p5", "0", "0"},
    {"exact cancellation gives +0", op::sub, "-0x1.5p3", "-0x1.5p3", "0", "0"},
    {"-0 plus -0 is -0", op::add, "-0", "-0", "0", "0"},
    {"-0 plus +0 is +0", op::add, "-0", "0", "0", "0"},
    {"+0 minus a value is its negation", op::sub, "0", "0x1.8p-1", "0", "0"},
    {"one bit of normalisation after a far subtraction", op::sub, "0x1p0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep-90", "0", "0"},
    {"product tie to even", op::mul, "0x1.0000000000000000000001p0", "0x1.0000000000000000000001p0", "0", "0", true},
    {"square tie", op::sqr, "0x1.0000000000000000000001p0", "0", "0", "0", true},
    {"product tie of an odd neighbour rounds up", op::mul, "0x1.0000000000000000000001p0", "-0x1.0000000000000000000003p0", "0", "0", true},
    {"product just below a tie, left open by the high columns", op::mul, "0x1.0000000000000000000001p0", "0x1.0000000000000000000000fffffffffffffffffffffep0", "0", "0", true},
    {"product just above a tie, left open by the high columns", op::mul, "0x1.0000000000000000000001p0", "0x1.00000000000000000000010000000000000000000002p0", "0", "0", true},
    {"product just below a power of two rounds up to it", op::mul, "0x1.000000000000000000000002p0", "0x1.fffffffffffffffffffffffcp-1", "0", "0", true},
    {"product whose top bit comes from the low columns", op::mul, "0x1.58ef5191493a1ac5443b4c0e661be9de59e448b0e634p0", "0x1.7bfd98af4d2b7e7a459ba0a6690796979cc0a4b4c5ecp0", "0", "0", true},
    {"complex product with a tie in a part", op::cmul, "0x1.0000000000000000000001p0", "0x1p-200", "0x1.0000000000000000000001p0", "0x1p-300", true},
    {"product of all ones", op::mul, "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0", "0"},
    {"product below the top bit", op::mul, "0x1.0000000000000000000000000000000000000000002p0", "0x1.fffffffffffffffffffffffffffffffffffffffffffcp-1", "0", "0"},
    {"product saturates", op::mul, "0x1p16383", "0x1p16384", "0", "0"},
    {"product just in range", op::mul, "0x1p16383", "0x1.fffffffffffffffffffffffffffffffffffffffffffep16382", "0", "0"},
    {"product rounds up out of the range", op::mul, "0x1.fffffffffffffffffffffffffffffffffffffffffffep16383", "0x1.0000000000000000000000000000000000000000002p16382", "0", "0"},
    {"product flushes to -0", op::mul, "-0x1p-16384", "0x1p-16385", "0", "0"},
    {"smallest value kept", op::mul, "0x1p-16384", "0x1p-16384", "0", "0"},
    {"largest plus largest saturates", op::add, "0x1.fffffffffffffffffffffffffffffffffffffffffffep32766", "0x1.fffffffffffffffffffffffffffffffffffffffffffep32766", "0", "0"},
    {"rounding up to 2^32767 saturates", op::add, "0x1.fffffffffffffffffffffffffffffffffffffffffffep32766", "0x1p32590", "0", "0"},
    {"smallest times a half flushes", op::mul, "0x1p-32768", "-0x1p-1", "0", "0"},
    {"difference below the smallest flushes", op::sub, "0x1.8p-32768", "0x1p-32768", "0", "0"},
    {"complex product back into range from huge products", op::cmul, "0x1p20000", "0x1p20000", "0x1p20000", "-0x1p20000"},
    {"complex product with tiny products", op::cmul, "0x1p-20000", "0x1p-20000", "0x1p-20000", "0x1.8p-20000"},
    {"complex square with cancellation", op::csqr, "0x1.0000000000000000000000000000000000000000002p0", "0x1p0", "0", "0"},
    {"norm with rounded squares", op::norm, "0x1.0000000000000000000000001p0", "0x1p-88", "0", "0"},
    {"norm saturates", op::norm, "0x1p16384", "0", "0", "0"},
    {"norm of tiny parts flushes", op::norm, "0x1p-20000", "-0x1p-20000", "0", "0"},
    {"norm exactly at the bound is not greater", op::greater, "0x1p1", "0", "0x1p2", "0"},
    {"norm exactly at the bound is not less", op::less, "0x1p1", "0", "0x1p2", "0"},
    {"norm a unit above the bound", op::greater, "0x1p1", "0x1p-87", "0x1p2", "0"},
    {"norm a unit below the bound", op::less, "0x1.fffffffffffffffffffffffffffffffffffffffffffep0", "0", "0x1.fffffffffffffffffffffffffffffffffffffffffffcp1", "0"},
    {"norm settled by exponents above", op::greater, "0x1p3", "0x1p-3", "0x1p2", "0"},
    {"norm settled by exponents below", op::less, "0x1p-3", "-0x1p-4", "0x1.0c6f7a0b5ed8d36b4c7f3493p-27", "0"},
    {"saturated norm against the largest bound", op::greater, "0x1p20000", "0", "0x1.fffffffffffffffffffffffffffffffffffffffffffep32766", "0"},
    {"flushed norm against the smallest bound", op::less, "0x1p-20000", "0", "0x1p-32768", "0"},
    {"norm of zero against zero", op::greater, "-0", "0", "0", "0"},
    {"norm against a negative bound", op::greater, "0", "0", "-0x1p-3", "0"},
};

// Carries no state; it only ties the parameter type to the suite. The seeded sweep below uses the
// same name in a plain TEST without this fixture, and the instantiation prefix keeps the two suite
// names apart.
class limb_arithmetic : public ::testing::TestWithParam<hard_case> {};

// Each operand is parsed once and then handed to both the kit and the reference, so a mismatch
// comes from the arithmetic and not from two readings of the text.
TEST_P(limb_arithmetic, agrees_with_mpfr_bit_for_bit)
{
    const hard_case& t = GetParam();
    const mpreal a = hex(t.a), b = hex(t.b), c = hex(t.c), d = hex(t.d);
    // There is no reference for d here, because the imaginary part of w is used only by cmul,
    // which converts the whole of w.
    const ref ra(a), rb(b), rc(c);
    const mpcomplex z(a, b);
    const cref rz(z);
    // The counter runs on across tests, so only its rise during this case means anything. It has
    // to be read before the switch does any product.
    const long exact_before = mfloat_testing::exact_products;
    switch (t.what) {
    case op::add:
        EXPECT_TRUE(same_bits((a + b).get_mpfr(), add(ra, rb).get())) << text_of((a + b).get_mpfr());
        // Swapping the operands puts the smaller one first, so the result must not depend on which
        // side has to be shifted into line.
        EXPECT_TRUE(same_bits((b + a).get_mpfr(), add(rb, ra).get()));
        break;
    case op::sub:
        EXPECT_TRUE(same_bits((a - b).get_mpfr(), sub(ra, rb).get())) << text_of((a - b).get_mpfr());
        // The reverse difference tests the opposite sign from the same row: 0 - 0.75 gives -0.75
        // one way and 0.75 the other. Equal operands must give +0 both ways under rounding to
        // nearest.
        EXPECT_TRUE(same_bits((b - a).get_mpfr(), sub(rb, ra).get()));
        break;
    case op::mul:
        EXPECT_TRUE(same_bits((a * b).get_mpfr(), mul(ra, rb).get())) << text_of((a * b).get_mpfr());
        break;
    case op::sqr:
        // The square tie row shows the rounding: (1 + 2^-88)^2 is 1 + 2^-87 + 2^-176. The last
        // term is exactly half a unit and the value below it is even, so the result is 1 + 2^-87.
        EXPECT_TRUE(same_bits((a * a).get_mpfr(), mul(ra, ra).get())) << text_of((a * a).get_mpfr());
        break;
    // The parts are checked separately because they can end very differently. In the row with huge
    // products the real part is 2^40000 + 2^40000 and saturates, while the imaginary part is
    // -2^40000 + 2^40000 and cancels to zero.
    case op::cmul: {
        const mpcomplex w(c, d);
        const mpcomplex p = z * w;
        const cref want = mul(rz, cref(w), false);
        EXPECT_TRUE(same_bits(p.re().get_mpfr(), want.re.get())) << text_of(p.re().get_mpfr());
        EXPECT_TRUE(same_bits(p.im().get_mpfr(), want.im.get())) << text_of(p.im().get_mpfr());
        break;
    }
    // The cancellation row tells formulas apart. With a = 1 + 2^-171 and b = 1, rounding a^2
    // before subtracting leaves 2^-170, whereas (a - b)(a + b) would also keep 2^-342.
    case op::csqr: {
        const mpcomplex p = z * z;
        const cref want = mul(rz, rz, true);
        EXPECT_TRUE(same_bits(p.re().get_mpfr(), want.re.get())) << text_of(p.re().get_mpfr());
        EXPECT_TRUE(same_bits(p.im().get_mpfr(), want.im.get())) << text_of(p.im().get_mpfr());
        break;
    }
    // The order of rounding shows in the last bit. For (1 + 2^-100)^2 + 2^-176, rounding the
    // square first leaves a tie that stays at 1 + 2^-99; a single rounding of the exact sum would
    // end one unit higher.
    case op::norm:
        EXPECT_TRUE(same_bits(norm(z).get_mpfr(), norm(rz).get())) << text_of(norm(z).get_mpfr());
        break;
    case op::greater:
    case op::less: {
        // The norm is rounded and brought into range before it is compared. For z = 2^20000 it
        // saturates to the largest value, which is that row's bound, so want is 0 and neither
        // guard may hold. Only the sign of mpfr_cmp is specified, and it treats -0 and +0 as
        // equal.
        const int want = mpfr_cmp(norm(rz).get(), rc.get());
        EXPECT_EQ(norm_greater(z, c), want > 0);
        EXPECT_EQ(norm_less(z, c), want < 0);
        break;
    }
    }
    // The check goes one way: a row without the flag may take the exact path or not. For a complex
    // product, one counted product among its parts is enough.
    if (t.exact_path) {
        EXPECT_GT(mfloat_testing::exact_products, exact_before);
    }
}

// The first argument is only a name prefix; the array is the one inside ValuesIn. Each row becomes
// a test numbered by its position, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(hard_cases, limb_arithmetic, ::testing::ValuesIn(hard_cases));

// The fuzz target's operand generator and operations, fed from a fixed
// seed: the same checks on every run of the suite.
TEST(limb_arithmetic, agrees_with_mpfr_on_a_seeded_sweep)
{
    // The C++ standard fixes this engine's output for a given seed, and no distribution is used,
    // since those may differ between libraries. The operands are therefore the same on every
    // platform.
    std::mt19937_64 next(20261222);
    std::vector<std::uint8_t> input(160);
    long ops = 0;
    const long exact_before = mfloat_testing::exact_products;
    for (int n = 0; n < 30000; ++n) {
        // Every byte is drawn anew from the low 8 bits of a 64-bit output, so nothing carries over
        // from the previous input in the reused buffer.
        for (auto& byte : input) byte = static_cast<std::uint8_t>(next());
        std::string report;
        ops += run(input.data(), input.size(), report);
        // The report starts empty for each input, and the assertion ends the sweep at the first
        // disagreement, so the message belongs to one input only.
        ASSERT_TRUE(report.empty()) << report;
    }
    // Guards against a sweep that passes by doing nothing: the counts returned by run must average
    // more than one per input.
    EXPECT_GT(ops, 30000);
    // The operands ending near the rounding bit send products down the
    // exact path often, not once in thousands as random bits do.
    EXPECT_GT(mfloat_testing::exact_products - exact_before, 10000);
}

}  // namespace
