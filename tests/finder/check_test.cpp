// The period check in both editions: the first step at which z or the
// multiplier P becomes tiny, 0 on escape, and the step at which each run
// ends (which shows the strict escape test: |z|^2 = 4 goes on).
#include <cfenv>
#include <cstdint>

#include <gtest/gtest.h>

#include "check.h"
#include "finder_test_support.h"
#include "solver.h"

namespace {

template <class E>
class Check : public ::testing::Test {
protected:
    using spy = counting<E>;

    std::int32_t check(const typename E::complex_type& c)
    {
        spy::reset();
        std::feclearexcept(FE_ALL_EXCEPT);
        const std::int32_t k = check_period<spy>(c);
        if (std::is_same_v<E, ld_edition>) {
            EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
        }
        return k;
    }
};

TYPED_TEST_SUITE(Check, both_editions, edition_names);

struct check_case {
    const char* re;
    const char* im;
    std::int32_t period;
    long steps;  // the step at which the run ends
};

const check_case check_cases[] = {
    // the cusp: P shrinks slowly, |P|^2 is about 1.16e-3 at step 13 and
    // 9.2e-4 at step 14
    {"0.25", "0", 14, 14},
    // inside the period-1 component: |P|^2 is about 4.4e-5 at step 3, before
    // z comes anywhere near 0
    {"-0.1", "0", 3, 3},
    {"0", "0", 1, 1},
    {"-1", "0", 2, 2},
    // escapes: |z_1|^2 = 9 at once; for c = 2, |z_1|^2 is exactly 4, which
    // is no escape, and z_2 = 6 escapes
    {"3", "0", 0, 1},
    {"2", "0", 0, 2},
    // just right of the cusp: |z|^2 first passes 4 at step 12 (about 4.81)
    {"0.3", "0", 0, 12},
    // the start point of the period-4 example escapes at step 3
    {"-0.125", "1.25", 0, 3},
};

TYPED_TEST(Check, Table)
{
    for (const auto& x : check_cases) {
        SCOPED_TRACE(std::string(x.re) + " " + x.im);
        EXPECT_EQ(this->check(complex_from<TypeParam>(x.re, x.im)), x.period);
        EXPECT_EQ(counting<TypeParam>::orbit_steps, x.steps);
    }
}

TYPED_TEST(Check, ExampleCentersGiveTheirPeriods)
{
    for (const auto& ex : example_centers) {
        // at the reference center, rounded to the edition's numbers
        EXPECT_EQ(this->check(complex_from<TypeParam>(ex.center_re, ex.center_im)), ex.period);
        // and at the center the solver finds from the start point
        const auto c = complex_from<TypeParam>(ex.start_re, ex.start_im);
        EXPECT_EQ(this->check(solve_nucleus<TypeParam>(ex.period, c)), ex.period);
    }
}

}  // namespace
