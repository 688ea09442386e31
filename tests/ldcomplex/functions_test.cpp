// Elementary functions of ldcomplex.
#include <math.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ldcomplex.h"
#include "test_support.h"

namespace {

using unary = ldcomplex (*)(const ldcomplex&);

const long double pi_ld = 0xc90fdaa22168c235p-62L;
const long double half_pi_ld = 0xc90fdaa22168c235p-63L;

// Values at exact binary arguments, correctly rounded from a 300-bit
// computation (reference_values.py).  The formulas are the textbook ones
// without any extra care, so each part may be off by a few ulps of the
// larger part; more for the functions built from several others.
struct reference_case {
    const char* name;
    unary f;
    ldcomplex z, expected;
    long double max_ulps;
};

const reference_case reference_cases[] = {
    {"Cos", cos, {0.75L, -1.25L}, {0xb0dcd091d868b3b2p-63L, 0x8bc45ddedc4f3bc7p-63L}, 2},
    {"Sin", sin, {0.75L, -1.25L}, {0xa4c3b8669ce4d2d9p-63L, -0x960794c9961d1ddbp-63L}, 2},
    {"Tan", tan, {0.5L, 0.25L}, {0x8126f542e63be256p-64L, 0x9ff59ae1c8da68b4p-65L}, 4},
    {"Cosh", cosh, {-1.5L, 0.75L}, {0xdc5153f12ceacc7cp-63L, -0xb9c774ae5a6a69e4p-63L}, 2},
    {"Sinh", sinh, {-1.5L, 0.75L}, {-0xc76b903e508d385ep-63L, 0xcd3f47041f7fe6e1p-63L}, 2},
    {"Tanh", tanh, {0.25L, -0.5L}, {0x9ff59ae1c8da68b4p-65L, -0x8126f542e63be256p-64L}, 4},
    {"Exp", exp, {1, 2}, {-0x90cb4e24a9e68baep-63L, 0x9e30c5113a57ead7p-62L}, 2},
    {"LogFourthQuadrant", log, {3, -4}, {0xce020fbf6c699b58p-63L, -0xed63382b0dda7b45p-64L}, 2},
    {"LogSecondQuadrant", log, {-0.125L, 0.3125L}, {-0x8b62699133adfd6cp-63L, 0xf9c44978f06441a5p-63L}, 2},
    {"SqrtViaPow", sqrt_via_pow, {-1.5L, 2.5L},
     {0xd75d9408892ec5cap-64L, 0xbe30329ed83d4ea8p-63L}, 4},
    {"Sqrt", sqrt, {-1.5L, 2.5L}, {0xd75d9408892ec5cap-64L, 0xbe30329ed83d4ea8p-63L}, 2},
    {"AcosFirstQuadrant", acos, {0.5L, 0.25L}, {0x88db2298078289e5p-63L, -0x901324d5980474c8p-65L}, 4},
    {"AsinFirstQuadrant", asin, {0.5L, 0.25L}, {0x8069701433cc70a0p-64L, 0x901324d5980474c8p-65L}, 4},
    {"AtanFirstQuadrant", atan, {0.5L, 0.25L}, {0xf7f0345dd113aa49p-65L, 0xcd6694138e39b7dcp-66L}, 4},
    {"AcosThirdQuadrant", acos, {-1.5L, -0.5L}, {0xaf7c2ae506e4a778p-62L, 0x88df2f2bced037f4p-63L}, 4},
    {"AsinThirdQuadrant", asin, {-1.5L, -0.5L}, {-0x95e87b27ec608cbap-63L, -0x88df2f2bced037f4p-63L}, 4},
    {"AtanThirdQuadrant", atan, {-1.5L, -0.5L}, {-0x82345456726fb083p-63L, -0x96792fd6c78e1c3dp-66L}, 4},
};

LDCOMPLEX_NAMED_CASE(reference_case)

class ReferenceTable : public ::testing::TestWithParam<reference_case> {};

TEST_P(ReferenceTable, CloseToTheTrueValue)
{
    const reference_case& c = GetParam();
    EXPECT_TRUE(near_ulps(c.f(c.z), c.expected, c.max_ulps)) << c.name << show(c.z);
}

INSTANTIATE_TEST_SUITE_P(Ldcomplex, ReferenceTable, ::testing::ValuesIn(reference_cases),
                         case_name<reference_case>);

TEST(Pow, ComplexBaseAndExponent)
{
    // 1.5+0.5i to the power 0.25-2i
    EXPECT_TRUE(near_ulps(pow(ldcomplex(1.5L, 0.5L), ldcomplex(0.25L, -2)),
                          ldcomplex(0xb72afca59c2620a1p-63L, -0xcaa6a260581fd803p-63L), 8));
    EXPECT_TRUE(near_ulps(pow(ldcomplex(2, 0), ldcomplex(2, 0)), ldcomplex(4, 0), 4));
    // The real part of i computed as exp(log(-1) / 2) is cos of a rounded
    // pi/2: at the level of the last bits.
    EXPECT_TRUE(near_ulps(pow(ldcomplex(-1, 0), ldcomplex(0.5L, 0)), ldcomplex(0, 1), 1));
}

// Results fixed exactly by the formulas, signs of zeros included.
struct exact_case {
    const char* name;
    std::function<ldcomplex()> f;
    ldcomplex expected;
};

const exact_case exact_cases[] = {
    {"ExpOfZero", [] { return exp(ldcomplex(0, 0)); }, {1, 0}},
    {"CosOfZero", [] { return cos(ldcomplex(0, 0)); }, {1, -0.0L}},
    {"SinOfZero", [] { return sin(ldcomplex(0, 0)); }, {0, 0}},
    {"TanOfZero", [] { return tan(ldcomplex(0, 0)); }, {0, 0}},
    {"TanhOfZero", [] { return tanh(ldcomplex(0, 0)); }, {0, 0}},
    {"LogOfOne", [] { return log(ldcomplex(1, 0)); }, {0, 0}},
    {"SqrtPositiveReal", [] { return sqrt(ldcomplex(4, 0)); }, {2, 0}},
    {"SqrtNegativeReal", [] { return sqrt(ldcomplex(-4, 0)); }, {0, 2}},
    // -0 counts as an upper-half imaginary part; the real part is 2 * -0 - 0.
    {"SqrtNegativeRealMinusZero", [] { return sqrt(ldcomplex(-4, -0.0L)); }, {-0.0L, 2}},
    {"SqrtImaginary", [] { return sqrt(ldcomplex(0, 2)); }, {1, 1}},
    {"SqrtNegativeImaginary", [] { return sqrt(ldcomplex(-0.0L, -2)); }, {1, -1}},
    {"SqrtRightHalfLower", [] { return sqrt(ldcomplex(3, -4)); }, {2, -1}},
    {"SqrtLeftHalfUpper", [] { return sqrt(ldcomplex(-3, 4)); }, {1, 2}},
    {"SqrtLeftHalfLower", [] { return sqrt(ldcomplex(-3, -4)); }, {1, -2}},
    {"SqrtOfZero", [] { return sqrt(ldcomplex(0, 0)); }, {0, 0}},
    {"SqrtOfMinusZero", [] { return sqrt(ldcomplex(-0.0L, -0.0L)); }, {0, -0.0L}},
    {"PowZeroToZero", [] { return pow(ldcomplex(0, 0), ldcomplex(0, 0)); }, {1, 0}},
    {"PowTwoToZero", [] { return pow(ldcomplex(2, 0), ldcomplex(0, 0)); }, {1, 0}},
    {"PowZeroToMinusZero", [] { return pow(ldcomplex(0, 0), ldcomplex(-0.0L, -0.0L)); }, {1, 0}},
    {"PowToOne", [] { return pow(ldcomplex(3, 4), ldcomplex(1, 0)); }, {3, 4}},
    {"SqrtViaPowOfFour", [] { return sqrt_via_pow(ldcomplex(4, 0)); }, {2, 0}},
};

LDCOMPLEX_NAMED_CASE(exact_case)

class ExactTable : public ::testing::TestWithParam<exact_case> {};

TEST_P(ExactTable, GivesTheExactResult)
{
    EXPECT_TRUE(same_bits(GetParam().f(), GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Ldcomplex, ExactTable, ::testing::ValuesIn(exact_cases),
                         case_name<exact_case>);

TEST(Functions, RealAndImaginaryAxesUseTheRightRealFunctions)
{
    for (const long double t : {0.5L, -2.25L, 3.0L}) {
        const ldcomplex ch = cosh(ldcomplex(0, t));
        EXPECT_EQ(real(ch), cosl(t));
        EXPECT_EQ(imag(ch), 0.0L);
        const ldcomplex c = cos(ldcomplex(t, 0));
        EXPECT_EQ(real(c), cosl(t));
        EXPECT_EQ(imag(c), 0.0L);
        EXPECT_TRUE(same_bits(sinh(ldcomplex(t, 0)), ldcomplex(sinhl(t), 0)));
        const ldcomplex s = sin(ldcomplex(t, 0));
        EXPECT_EQ(real(s), sinl(t));
        EXPECT_EQ(imag(s), 0.0L);
        EXPECT_TRUE(same_bits(exp(ldcomplex(t, 0)), ldcomplex(expl(t), 0)));
        // On the imaginary axis sin is i sinh and cos is cosh.
        EXPECT_TRUE(same_bits(sin(ldcomplex(0, t)), ldcomplex(0, sinhl(t))));
        EXPECT_TRUE(same_bits(cos(ldcomplex(0, t)), ldcomplex(coshl(t), -0.0L * sinhl(t))));
    }
}

TEST(Log, PrincipalAngleOnTheNegativeAxis)
{
    const ldcomplex l = log(ldcomplex(-1, 0));
    EXPECT_EQ(real(l), 0.0L);
    EXPECT_LE(ulps_off(imag(l), pi_ld), 1);
    const ldcomplex lm = log(ldcomplex(-1, -0.0L));
    EXPECT_LE(ulps_off(imag(lm), -pi_ld), 1);
}

// The functions that meet a zero the formulas cannot take, with a hook that
// returns: how often it is called and what the function makes of the (0, 0)
// it gets back at that step.
int hook_calls = 0;
void counting_hook() { ++hook_calls; }

struct hook_case {
    const char* name;
    std::function<ldcomplex()> f;
    int calls;
    ldcomplex expected;
};

const hook_case hook_cases[] = {
    {"LogOfZero", [] { return log(ldcomplex(0, 0)); }, 1, {0, 0}},
    {"LogOfMinusZero", [] { return log(ldcomplex(-0.0L, -0.0L)); }, 1, {0, 0}},
    {"LogOfUnderflowingMagnitude", [] { return log(ldcomplex(1e-3000L, 0)); }, 1, {0, 0}},
    {"PowZeroToTwo", [] { return pow(ldcomplex(0, 0), ldcomplex(2, 0)); }, 1, {0, 0}},
    {"PowZeroToImaginary", [] { return pow(ldcomplex(0, 0), ldcomplex(0, 1)); }, 1, {0, 0}},
    {"SqrtViaPowOfZero", [] { return sqrt_via_pow(ldcomplex(0, 0)); }, 1, {0, 0}},
    // 1 - z*z is zero: the root is taken as 0 and the rest is acos(+-1).
    {"AcosOfOne", [] { return acos(ldcomplex(1, 0)); }, 1, {0, 0}},
    {"AcosOfMinusOne", [] { return acos(ldcomplex(-1, 0)); }, 1, {pi_ld, 0}},
    {"AsinOfOne", [] { return asin(ldcomplex(1, 0)); }, 1, {half_pi_ld, 0}},
    {"AsinOfMinusOne", [] { return asin(ldcomplex(-1, 0)); }, 1, {-half_pi_ld, 0}},
    // atan(i): the quotient is zero, so only the logarithm fails.
    {"AtanOfI", [] { return atan(ldcomplex(0, 1)); }, 1, {0, 0}},
    // atan(-i): the divisor is zero, and then so is the logarithm's argument.
    {"AtanOfMinusI", [] { return atan(ldcomplex(0, -1)); }, 2, {0, 0}},
};

LDCOMPLEX_NAMED_CASE(hook_case)

class HookTable : public ::testing::TestWithParam<hook_case> {
protected:
    void SetUp() override
    {
        hook_calls = 0;
        set_divide_error_hook(counting_hook);
    }
    void TearDown() override { set_divide_error_hook(default_divide_error); }
};

TEST_P(HookTable, CallsTheHookAndGoesOnFromZero)
{
    const hook_case& c = GetParam();
    const ldcomplex r = c.f();
    EXPECT_EQ(hook_calls, c.calls);
    EXPECT_TRUE(near_ulps(r, c.expected, 1));
}

INSTANTIATE_TEST_SUITE_P(Ldcomplex, HookTable, ::testing::ValuesIn(hook_cases),
                         case_name<hook_case>);

TEST(Functions, NoHookAwayFromTheSingularPoints)
{
    hook_calls = 0;
    set_divide_error_hook(counting_hook);
    for (const ldcomplex& z : {ldcomplex(0.5L, 0), ldcomplex(-1, 1e-10L), ldcomplex(0, 0.5L),
                               ldcomplex(1e-10L, 0)}) {
        (void)acos(z);
        (void)asin(z);
        (void)atan(z);
        (void)log(z);
        (void)sqrt_via_pow(z);
        (void)tan(z);
        (void)tanh(z);
    }
    set_divide_error_hook(default_divide_error);
    EXPECT_EQ(hook_calls, 0);
}

}  // namespace
