// Arithmetic, comparisons and magnitude of ldcomplex.
#include <math.h>

#include <type_traits>

#include <gtest/gtest.h>

#include "ldcomplex.h"
#include "test_support.h"

namespace {

// A bare real must never turn into an ldcomplex behind the caller's back.
static_assert(!std::is_convertible<long double, ldcomplex>::value,
              "construction from one real must stay explicit");

// Written as a 64-bit integer times a power of two, the constant is exact in an extended real and
// no decimal conversion can round it: 0xc90fdaa22168c235 is about 3.14 * 2^62.
const long double pi_ld = 0xc90fdaa22168c235p-62L;  // pi rounded to 64 bits

// Operands with full 64-bit significands and the results of each operator,
// replayed one rounded extended operation at a time by
// reference_values.py.  The same script checks that these operands give
// different bits under a fused multiply-add and under reciprocal or
// Smith-style division, so an implementation that reorders the formulas
// fails here.
struct operator_case {
    const char* name;
    // Table rows fill these fields by position, so the order here and in the rows must change
    // together. The quotient is a / b, and norm_a belongs to a alone.
    ldcomplex a, b, sum, difference, product, quotient;
    long double norm_a;
};

// The SmallIntegers row can be checked by hand: (-5+10i)(3+4i) = (-15-40) + (-20+30)i = -55+10i,
// and the quotient is ((-15+40) + (30+20)i) / 25 = 1+2i. The norm of a is 25+100 = 125.
const operator_case operator_cases[] = {
    {"ThirdsAndSevenths",
     {0xaaaaaaaaaaaaaaabp-65L, -0x9249249249249249p-65L},
     {0xe8ba2e8ba2e8ba2fp-65L, 0xc3c3c3c3c3c3c3c4p-64L},
     {0xc9b26c9b26c9b26dp-64L, 0xf53e62f53e62f53fp-65L},
     {-0xf83e0f83e0f83e10p-67L, -0x86742b06742b0674p-63L},
     {0xbd70f94913e20342p-65L, 0x80085822f112517ep-66L},
     {-0xad50a1dd8c21c37dp-67L, -0xf8ef3085065a59c4p-65L},
     0xc55e9f0e833157a8p-66L},
    {"PiLikeAndTenths",
     {-0xc924924924924925p-62L, 0xc90fdbc090fdbc09p-62L},
     {0xcccccccccccccccdp-67L, -0x999999999999999ap-65L},
     {-0xc2be2be2be2be2bfp-62L, 0xb5dca88d5dca88d6p-62L},
     {-0xcf8af8af8af8af8bp-62L, 0xdc430ef3c430ef3cp-62L},
     {0xa0d133969f5c5dfcp-64L, 0xa0e5ea1f32f0eb18p-63L},
     {-0xc9150962b5e2df51p-60L, -0xc92eed8d6e5c8fb4p-61L},
     0x9dfa2d801a3cfd46p-59L},
    {"LargeAndSmall",
     {0xf12064fdf3b645a2p-47L, 0x8334052008334052p-73L},
     {-0x9555555555555555p-62L, 0xd37a6f4de9bd37a7p-64L},
     {0xf11f3a53490b9af7p-47L, 0xd3bc095079c15147p-64L},
     {0xf1218fa89e60f04dp-47L, -0xd338d54b59b91e07p-64L},
     {-0x8ca83af03efefee9p-45L, 0xc731053756939537p-47L},
     {-0xb7a8d92a885e1432p-48L, -0x820b6f0ecb203d6bp-49L},
     0xe31e023f8c318332p-30L},
    {"TwoThirdsAndNinths",
     {0xaaaaaaaaaaaaaaabp-64L, 0xaaaaaaaaaaaaaaabp-64L},
     {-0xe38e38e38e38e38ep-67L, 0xca4587e6b74f0329p-70L},
     {0x8e38e38e38e38e39p-64L, 0xadd3c0ca4587e6b8p-64L},
     {0xc71c71c71c71c71dp-64L, 0xa781948b0fcd6e9ep-64L},
     {-0xa88f469598c1d7f8p-67L, -0x86d905447a34acc6p-67L},
     {-0xa895da895da895dbp-61L, -0xd2bb512bb512bb52p-61L},
     0xe38e38e38e38e38fp-64L},
    // Small exact cases.
    {"SmallIntegers", {-5, 10}, {3, 4}, {-2, 14}, {-8, 6}, {-55, 10}, {1, 2}, 125},
};

LDCOMPLEX_NAMED_CASE(operator_case)

class OperatorTable : public ::testing::TestWithParam<operator_case> {};

TEST_P(OperatorTable, ValueOperatorsRoundEachStepInOrder)
{
    const operator_case& c = GetParam();
    EXPECT_TRUE(same_bits(c.a + c.b, c.sum));
    EXPECT_TRUE(same_bits(c.a - c.b, c.difference));
    EXPECT_TRUE(same_bits(c.a * c.b, c.product));
    // Comparing by value is enough for the norm: no operand in the table has a zero norm, so there
    // is no sign of zero to miss.
    EXPECT_EQ(norm(c.a), c.norm_a);
    EXPECT_TRUE(same_bits(c.a / c.b, c.quotient));
}

// The expected values come from the value operators, not from the table, so this test ties the two
// forms together while the test above ties the value operators to the reference bits. z is reset
// before each operator because the previous one overwrote it.
TEST_P(OperatorTable, CompoundOperatorsMatchValueOperators)
{
    const operator_case& c = GetParam();
    ldcomplex z = c.a;
    EXPECT_TRUE(same_bits(z += c.b, c.a + c.b));
    z = c.a;
    EXPECT_TRUE(same_bits(z -= c.b, c.a - c.b));
    z = c.a;
    EXPECT_TRUE(same_bits(z *= c.b, c.a * c.b));
    z = c.a;
    EXPECT_TRUE(same_bits(z /= c.b, c.a / c.b));
}

// Both TEST_P bodies run once for each row, so a new row is covered by the value and the compound
// operators alike.
INSTANTIATE_TEST_SUITE_P(Ldcomplex, OperatorTable, ::testing::ValuesIn(operator_cases),
                         case_name<operator_case>);

TEST(Arithmetic, ProductAndQuotientOfSmallIntegers)
{
    EXPECT_TRUE(same_bits(ldcomplex(1, 2) * ldcomplex(3, 4), ldcomplex(-5, 10)));
    EXPECT_TRUE(same_bits(ldcomplex(-5, 10) / ldcomplex(3, 4), ldcomplex(1, 2)));
    // By the plain formula the real part is (1*0 + 0*1) / 1 = +0 and the imaginary part (0*0 -
    // 1*1) / 1 = -1.
    EXPECT_TRUE(same_bits(ldcomplex(1, 0) / ldcomplex(0, 1), ldcomplex(0, -1)));
}

TEST(Arithmetic, NegationAndConjugateFlipSignsOfZeros)
{
    // Negation is of each part, not a subtraction from zero, which would
    // leave +0 where -0 belongs.
    EXPECT_TRUE(same_bits(-ldcomplex(1, 0), ldcomplex(-1, -0.0L)));
    // The suffix matters: an integer -0 is just 0 and would reach the constructor as +0, losing
    // the sign under test.
    EXPECT_TRUE(same_bits(-ldcomplex(-0.0L, -2), ldcomplex(0, 2)));
    EXPECT_TRUE(same_bits(conj(ldcomplex(3, 4)), ldcomplex(3, -4)));
    EXPECT_TRUE(same_bits(conj(ldcomplex(1, 0)), ldcomplex(1, -0.0L)));
}

TEST(Arithmetic, CompoundOperatorsReadBothOperandsBeforeStoring)
{
    // With z as both operands, storing the real part too early would spoil the imaginary one: -3
    // is right for the real part, but the imaginary part would then be -3*2 + 2*-3 = -12 instead
    // of 4.
    ldcomplex z(1, 2);
    z *= z;
    EXPECT_TRUE(same_bits(z, ldcomplex(-3, 4)));

    z = ldcomplex(1, 2);
    z /= z;
    EXPECT_TRUE(same_bits(z, ldcomplex(1, 0)));

    const ldcomplex a = operator_cases[0].a;
    z = a;
    z *= z;
    EXPECT_TRUE(same_bits(z, a * a));
    z = a;
    z /= z;
    // A tolerance is used here so that the test does not demand a rounded quotient of exactly 1.
    EXPECT_TRUE(near_ulps(z, ldcomplex(1, 0), 2));
    z = a;
    z += z;
    EXPECT_TRUE(same_bits(z, a + a));
    z = a;
    z -= z;
    // In round-to-nearest x - x is +0 whatever the sign of x, so both parts must be +0 even though
    // the imaginary part of a is negative.
    EXPECT_TRUE(same_bits(z, ldcomplex(0, 0)));
}

TEST(Arithmetic, CompoundOperatorsYieldTheLeftOperand)
{
    ldcomplex z(1, 1);
    const ldcomplex w(0, 1);
    EXPECT_EQ(&(z += w), &z);
    EXPECT_EQ(&(z -= w), &z);
    EXPECT_EQ(&(z *= w), &z);
    EXPECT_EQ(&(z /= w), &z);
    // Multiplying by i twice takes 1+i to -1+i and then to -1-i. If the operator returned a copy,
    // the second turn would be lost and z would stop at -1+i.
    z = ldcomplex(1, 1);
    (z *= w) *= w;  // two quarter turns
    EXPECT_TRUE(same_bits(z, ldcomplex(-1, -1)));
}

TEST(Magnitude, NormAbsArg)
{
    EXPECT_EQ(norm(ldcomplex(3, 4)), 25.0L);
    EXPECT_EQ(abs(ldcomplex(3, 4)), 5.0L);
    EXPECT_EQ(abs(ldcomplex(-5, 0)), 5.0L);
    EXPECT_EQ(arg(ldcomplex(1, 0)), 0.0L);
    EXPECT_LE(ulps_off(arg(ldcomplex(-1, 0)), pi_ld), 1);
    // The sign of a zero imaginary part chooses the side of the negative real axis: +0 gives pi,
    // -0 gives -pi.
    EXPECT_LE(ulps_off(arg(ldcomplex(-1, -0.0L)), -pi_ld), 1);
    // Halving or quartering pi_ld changes only its exponent, so the expected angles carry no
    // rounding beyond that of pi_ld.
    EXPECT_LE(ulps_off(arg(ldcomplex(0, -1)), -pi_ld / 2), 1);
    EXPECT_LE(ulps_off(arg(ldcomplex(1, 1)), pi_ld / 4), 1);
}

TEST(Magnitude, NoRescalingAgainstOverflowOrUnderflow)
{
    // The magnitude is the plain root of the plain sum of squares: parts
    // whose squares leave the range give inf or 0, as callers expect.
    const ldcomplex huge(1e3000L, 1e3000L);
    EXPECT_TRUE(isinf(norm(huge)));
    EXPECT_TRUE(isinf(abs(huge)));
    // The squares are near 1e-6000, below even the smallest denormal extended real, so a number
    // with nonzero parts has magnitude 0.
    const ldcomplex tiny(1e-3000L, 1e-3000L);
    EXPECT_EQ(norm(tiny), 0.0L);
    EXPECT_EQ(abs(tiny), 0.0L);
}

TEST(Magnitude, Polar)
{
    EXPECT_TRUE(same_bits(polar(2, 0), ldcomplex(2, 0)));
    // pi_ld is off from pi by at most 2^-63, so the imaginary part is not 0 but up to about 2 *
    // 2^-63 = 2^-62, which is one ulp of the real part 2.
    EXPECT_TRUE(near_ulps(polar(2, pi_ld), ldcomplex(-2, 0), 1));
    EXPECT_TRUE(near_ulps(polar(3, -pi_ld / 2), ldcomplex(0, -3), 1));
    EXPECT_TRUE(near_ulps(polar(2, pi_ld / 4), ldcomplex(0xb504f333f9de6484p-63L,
                                                        0xb504f333f9de6484p-63L), 2));
}

struct comparison_case {
    const char* name;
    ldcomplex a, b;
    // Expected result of each operator, 1 for true, in the order ==, !=, <, <=, >, >=.
    int eq, ne, lt, le, gt, ge;
};

const comparison_case comparison_cases[] = {
    // equal magnitude, different numbers
    {"SameMagnitudeSwappedParts", {3, 4}, {4, 3}, 0, 1, 0, 1, 0, 1},
    {"SameMagnitudeOnAxis", {3, 4}, {-5, 0}, 0, 1, 0, 1, 0, 1},
    {"ConjugatesDifferInImag", {1, 2}, {1, -2}, 0, 1, 0, 1, 0, 1},
    {"Identical", {3, 4}, {3, 4}, 1, 0, 0, 1, 0, 1},
    // by magnitude, not by parts: |(1,1)| < |(0,2)|
    {"SmallerMagnitudeLargerPart", {1, 1}, {0, 2}, 0, 1, 1, 1, 0, 0},
    {"LargerMagnitudeSmallerPart", {0, 2}, {1, 1}, 0, 1, 0, 0, 1, 1},
    {"NegativeRealHasLargerMagnitude", {-3, 0}, {2, 0}, 0, 1, 0, 0, 1, 1},
    // signed zeros are equal
    {"MinusZeroReal", {0, 0}, {-0.0L, 0}, 1, 0, 0, 1, 0, 1},
    {"MinusZeroImag", {0, 0}, {0, -0.0L}, 1, 0, 0, 1, 0, 1},
    {"MinusZeroBoth", {-0.0L, -0.0L}, {0, 0}, 1, 0, 0, 1, 0, 1},
};

LDCOMPLEX_NAMED_CASE(comparison_case)

class ComparisonTable : public ::testing::TestWithParam<comparison_case> {};

// The ordering does not agree with ==: 3+4i and 4+3i both have norm 25, so <= and >= hold while ==
// does not. Code must not take "neither is less" to mean that two numbers are equal, nor rewrite
// <= as "less or equal by parts".
TEST_P(ComparisonTable, EqualityByPartsOrderByMagnitude)
{
    const comparison_case& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.eq);
    EXPECT_EQ(c.a != c.b, c.ne);
    EXPECT_EQ(c.a < c.b, c.lt);
    EXPECT_EQ(c.a <= c.b, c.le);
    EXPECT_EQ(c.a > c.b, c.gt);
    EXPECT_EQ(c.a >= c.b, c.ge);
}

INSTANTIATE_TEST_SUITE_P(Ldcomplex, ComparisonTable, ::testing::ValuesIn(comparison_cases),
                         case_name<comparison_case>);

}  // namespace
