// Division by a number of zero norm: the hook, what a returning hook leaves
// behind, and the default hook's message and exit status.
#include <stdio.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ldcomplex.h"
#include "test_support.h"

namespace {

const std::string message = "\aERROR in complex object: DIVIDE BY ZERO\n\n";

int hook_calls = 0;
void counting_hook() { ++hook_calls; }

// Installs a hook that returns, so the results left behind can be seen.
class ReturningHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        hook_calls = 0;
        set_divide_error_hook(counting_hook);
    }
    void TearDown() override { set_divide_error_hook(default_divide_error); }
};

TEST(DivideHook, StartsAsTheDefault)
{
    EXPECT_EQ(divide_error_hook, &default_divide_error);
}

TEST_F(ReturningHook, QuotientByZeroIsZero)
{
    EXPECT_TRUE(same_bits(ldcomplex(1, 1) / ldcomplex(0, 0), ldcomplex(0, 0)));
    EXPECT_TRUE(same_bits(ldcomplex(1, 1) / ldcomplex(-0.0L, -0.0L), ldcomplex(0, 0)));
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(divide_error_hook, &counting_hook);
}

TEST_F(ReturningHook, CompoundDivisionByZeroLeavesTheLeftOperand)
{
    ldcomplex z(1.5L, -2.5L);
    ldcomplex& r = (z /= ldcomplex(0, 0));
    EXPECT_EQ(&r, &z);
    EXPECT_TRUE(same_bits(z, ldcomplex(1.5L, -2.5L)));

    ldcomplex zero(-0.0L, 0);
    zero /= zero;  // aliasing on the hook path too
    EXPECT_TRUE(same_bits(zero, ldcomplex(-0.0L, 0)));
    EXPECT_EQ(hook_calls, 2);
}

TEST_F(ReturningHook, DivisorWhoseSquaresUnderflowIsZero)
{
    // Both parts are nonzero, but norm is 0: the test is on the norm.
    const ldcomplex tiny(1e-3000L, 1e-3000L);
    EXPECT_TRUE(same_bits(ldcomplex(1, 1) / tiny, ldcomplex(0, 0)));
    ldcomplex z(1, 1);
    z /= tiny;
    EXPECT_TRUE(same_bits(z, ldcomplex(1, 1)));
    EXPECT_EQ(hook_calls, 2);
}

TEST_F(ReturningHook, SmallButRepresentableNormDivides)
{
    // 1e-2000 squared is 1e-4000, still a normal extended real.
    const ldcomplex q = ldcomplex(1, 1) / ldcomplex(1e-2000L, 0);
    EXPECT_EQ(hook_calls, 0);
    EXPECT_TRUE(near_ulps(q, ldcomplex(1e2000L, 1e2000L), 4));
}

TEST_F(ReturningHook, NonzeroDivisorNeverCallsTheHook)
{
    ldcomplex z(1, 2);
    z /= ldcomplex(0, 1e-10L);
    z = ldcomplex(3, 4) / ldcomplex(-1, 0);
    EXPECT_EQ(hook_calls, 0);
}

// The default hook, in a child process: exact bytes on standard output and
// exit status 1, with earlier output first and nothing after the division.
struct default_hook_case {
    const char* name;
    std::function<void()> divide_by_zero;
};

LDCOMPLEX_NAMED_CASE(default_hook_case)

class DefaultHook : public ::testing::TestWithParam<default_hook_case> {};

TEST_P(DefaultHook, WritesTheMessageAfterEarlierOutputAndExitsWithOne)
{
    const default_hook_case& c = GetParam();
    const child_outcome r = run_in_child([&c] {
        // Unflushed when the division happens: the exit has to flush it,
        // ahead of the message.
        printf("k=%d before ", 304);
        c.divide_by_zero();
        printf("after\n");
    });
    EXPECT_EQ(r.out, "k=304 before " + message);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
}

// Results are kept in volatile storage so the calls are not dropped.
volatile long double sink;

void keep(const ldcomplex& z) { sink = real(z) + imag(z); }

const default_hook_case default_hook_cases[] = {
    {"Quotient", [] { keep(ldcomplex(1, 1) / ldcomplex(0, 0)); }},
    {"CompoundQuotient", [] { ldcomplex z(1, 1); z /= ldcomplex(0, 0); keep(z); }},
    {"UnderflowingDivisor", [] { keep(ldcomplex(1, 1) / ldcomplex(1e-3000L, 1e-3000L)); }},
    {"LogOfZero", [] { keep(log(ldcomplex(0, 0))); }},
    {"PowerOfZero", [] { keep(pow(ldcomplex(0, 0), ldcomplex(2, 0))); }},
    {"NullHookFallsBackToDefault",
     [] {
         set_divide_error_hook(nullptr);
         keep(ldcomplex(1, 1) / ldcomplex(0, 0));
     }},
};

INSTANTIATE_TEST_SUITE_P(Ldcomplex, DefaultHook, ::testing::ValuesIn(default_hook_cases),
                         case_name<default_hook_case>);

TEST(DefaultHookAlone, MessageWhenNothingWasWrittenBefore)
{
    const child_outcome r = run_in_child([] { keep(ldcomplex(2, 0) / ldcomplex(0, -0.0L)); });
    EXPECT_EQ(r.out, message);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
