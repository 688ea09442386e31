// Newton's method for the nucleus, in both editions: the example centers,
// the start points that are already centers, the three ways to fail, and
// what each edition writes while failing.
#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "finder_test_support.h"
#include "solver.h"

namespace {

template <class E>
class Solver : public ::testing::Test {
protected:
    using spy = counting<E>;
    using complex_type = typename E::complex_type;

    // Runs the solver on the counting edition and keeps what it wrote.  In
    // the long-double edition it must also raise none of the exceptions the
    // program traps.
    complex_type solve(std::int32_t p, const complex_type& c)
    {
        spy::reset();
        std::feclearexcept(FE_ALL_EXCEPT);
        ::testing::internal::CaptureStdout();
        const complex_type w = solve_nucleus<spy>(p, c);
        written = ::testing::internal::GetCapturedStdout();
        if (std::is_same_v<E, ld_edition>) {
            EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
        }
        return w;
    }

    std::string written;
};

TYPED_TEST_SUITE(Solver, both_editions, edition_names);

TYPED_TEST(Solver, ReachesTheExampleCenters)
{
    for (const auto& ex : example_centers) {
        const auto w = this->solve(ex.period, complex_from<TypeParam>(ex.start_re, ex.start_im));
        EXPECT_TRUE(agrees_to(real(w), ex.center_re, center_digits<TypeParam>)) << "period " << ex.period;
        EXPECT_TRUE(agrees_to(imag(w), ex.center_im, center_digits<TypeParam>)) << "period " << ex.period;
        EXPECT_EQ(this->written, "");
        EXPECT_EQ(counting<TypeParam>::orbit_reports + counting<TypeParam>::step_reports, 0);
    }
}

// Start points whose result is exact.  `steps` counts orbit steps, so it is
// the number of Newton steps times p when no guard trips.
struct exact_case {
    const char* name;
    const char* re;
    const char* im;
    std::int32_t p;
    const char* want_re;
    const char* want_im;
    long ld_steps;
    long mp_steps;
    const char* mp_message;  // what nucleus-mp writes; nucleus-ld is silent
};

const exact_case exact_cases[] = {
    // p = 1: w - z/1 with z = w is exactly 0; a start point that is not yet
    // within the tolerance takes a second Newton step to find that out.
    {"p1_far", "0.3", "0.4", 1, "0", "0", 2, 2, ""},
    {"p1_near", "1e-10", "0", 1, "0", "0", 1, 2, ""},  // within 1e-9, not 1e-39
    {"p1_nearer", "0", "-1e-40", 1, "0", "0", 1, 1, ""},
    {"p1_negative", "-1.75", "-0.5", 1, "0", "0", 2, 2, ""},
    // start points that are centers of a period dividing p come back as
    // they are, from the first Newton step
    {"minus1_p2", "-1", "0", 2, "-1", "0", 2, 2, ""},
    {"minus1_p4", "-1", "0", 4, "-1", "0", 4, 4, ""},
    {"zero_p1", "0", "0", 1, "0", "0", 1, 1, ""},
    {"zero_p2", "0", "0", 2, "0", "0", 2, 2, ""},
    {"zero_p7", "0", "0", 7, "0", "0", 7, 7, ""},
    {"zero_p1000", "0", "0", 1000, "0", "0", 1000, 1000, ""},
    // the derivative's norm passes the bound before the orbit's does, at
    // the 13th orbit step against 1e2400 and at the 14th against 10^4932;
    // that guard is silent in both editions
    {"two_p20", "2", "0", 20, "0", "0", 13, 14, ""},
    // on the line Re c = -1/2, Newton's method for c^2 + c never settles on
    // either root: |z_2| = 1/4 + Im(c)^2 stays large, so every Newton step
    // is made and the step limit ends the run
    {"bisector_p2", "-0.5", "0.3", 2, "0", "0", 16 * 2, 32 * 2, "Need more iterations\n"},
};

TYPED_TEST(Solver, ExactResults)
{
    using spy = counting<TypeParam>;
    const bool ld = std::is_same_v<TypeParam, ld_edition>;
    for (const auto& x : exact_cases) {
        SCOPED_TRACE(x.name);
        const auto w = this->solve(x.p, complex_from<TypeParam>(x.re, x.im));
        EXPECT_TRUE(same_value(real(w), TypeParam::word_to_real(x.want_re)));
        EXPECT_TRUE(same_value(imag(w), TypeParam::word_to_real(x.want_im)));
        EXPECT_EQ(spy::orbit_steps, ld ? x.ld_steps : x.mp_steps);
        EXPECT_EQ(spy::orbit_reports, 0);
        EXPECT_EQ(this->written, ld ? "" : x.mp_message);
    }
}

// A start point that already passes the test in the first Newton step still
// gets that step's correction.  From c = -1 + e with p = 2: z_2(c) = c^2 + c
// = -e + e^2, within the tolerance when e is small enough, and the corrected
// parameter is c^2 / (2c + 1) = -1 - e^2 - 2e^3 - ..., which rounds to -1
// itself when e^2 is below half an ulp of 1.  Returning c would keep the e.
TEST(SolverFirstStep, LongDoubleReturnsTheCorrectedParameter)
{
    // e = 2^-40: |z_2| is about 9e-13 < 1e-9, and e^2 = 2^-80 is far below
    // the 2^-64 of a 64-bit significand.
    const ldcomplex c(-1.0L + 0x1p-40L, 0.0L);
    const ldcomplex w = solve_nucleus<ld_edition>(2, c);
    EXPECT_EQ(real(w), -1.0L);
    EXPECT_EQ(imag(w), 0.0L);
}

TEST(SolverFirstStep, MultiPrecisionReturnsTheCorrectedParameter)
{
    // e = 2^-140: |z_2| is about 7e-43 < 1e-39, and e^2 = 2^-280 is far
    // below the 2^-176 of the kit's significand.
    const mpreal e(0x1p-140L);
    const mpcomplex c(mpreal(-1.0L) + e, mpreal(0.0L));
    ASSERT_FALSE(same_value(real(c), mpreal(-1.0L)));
    const mpcomplex w = solve_nucleus<mp_edition>(2, c);
    EXPECT_TRUE(same_value(real(w), mpreal(-1.0L))) << real(w);
    EXPECT_TRUE(same_value(imag(w), mpreal(0.0L))) << imag(w);
}

// The failures that only the multi-precision edition survives: its quotient
// by the complex zero is zero, so w stays where it is.
struct mp_failure_case {
    const char* name;
    const char* re;
    const char* im;
    std::int32_t p;
    const char* want_re;
    const char* want_im;
    long steps;
    const char* message;
};

const mp_failure_case mp_failure_cases[] = {
    // no orbit step at all: z and d stay 0, the first Newton step passes
    // and returns the start point itself
    {"negative_p", "-0.75", "0.1", -3, "-0.75", "0.1", 0, ""},
    {"negative_p_tip", "-2", "0", -1, "-2", "0", 0, ""},
    {"most_negative_p", "0.3", "0.4", INT32_MIN, "0.3", "0.4", 0, ""},
    // the orbit -0.5, -0.25 has derivative 2(-0.5)(1) + 1 = 0 at p = 2:
    // every Newton step repeats the first until the limit
    {"half_p2", "-0.5", "0", 2, "0", "0", 32 * 2, "Need more iterations\n"},
    // beyond the bound of 10^4932 at the first orbit step
    {"huge_p1", "1e2500", "0", 1, "0", "0", 1, "normz too big\n"},
    {"huge_imag_p3", "0", "-1e2467", 3, "0", "0", 1, "normz too big\n"},
};

TEST(SolverMultiPrecision, FailuresAndTheirMessages)
{
    using spy = counting<mp_edition>;
    for (const auto& x : mp_failure_cases) {
        SCOPED_TRACE(x.name);
        spy::reset();
        ::testing::internal::CaptureStdout();
        const mpcomplex w = solve_nucleus<spy>(x.p, complex_from<mp_edition>(x.re, x.im));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), x.message);
        EXPECT_TRUE(same_value(real(w), mp_edition::word_to_real(x.want_re))) << real(w);
        EXPECT_TRUE(same_value(imag(w), mp_edition::word_to_real(x.want_im))) << imag(w);
        EXPECT_EQ(spy::orbit_steps, x.steps);
    }
}

// The result of a solve says how it ended and after how many Newton steps,
// and the solver itself writes nothing: the messages of the interactive
// programs are written from the outcome (solve_nucleus).  The steps are
// checked against the orbit steps that the counting edition saw, for the
// solves that ran every orbit step of every Newton step.
struct outcome_case {
    const char* name;
    const char* re;
    const char* im;
    std::int32_t p;
    solve_outcome ld_outcome;
    std::int32_t ld_steps;
    solve_outcome mp_outcome;
    std::int32_t mp_steps;
};

const outcome_case outcome_cases[] = {
    {"p1_far", "0.3", "0.4", 1, solve_outcome::converged, 2, solve_outcome::converged, 2},
    {"zero_p7", "0", "0", 7, solve_outcome::converged, 1, solve_outcome::converged, 1},
    {"two_p20", "2", "0", 20, solve_outcome::derivative_too_big, 1, solve_outcome::derivative_too_big, 1},
    {"bisector_p2", "-0.5", "0.3", 2, solve_outcome::out_of_steps, 16, solve_outcome::out_of_steps, 32},
    {"p304", "-0.31858988", "0.62252567", 304, solve_outcome::converged, 4, solve_outcome::converged, 6},
};

TYPED_TEST(Solver, ResultTellsHowTheSolveEnded)
{
    using spy = counting<TypeParam>;
    const bool ld = std::is_same_v<TypeParam, ld_edition>;
    for (const auto& x : outcome_cases) {
        SCOPED_TRACE(x.name);
        spy::reset();
        ::testing::internal::CaptureStdout();
        const auto r = newton_nucleus<spy>(x.p, complex_from<TypeParam>(x.re, x.im));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(r.outcome, ld ? x.ld_outcome : x.mp_outcome);
        EXPECT_EQ(r.newton_steps, ld ? x.ld_steps : x.mp_steps);
        if (r.outcome == solve_outcome::converged || r.outcome == solve_outcome::out_of_steps) {
            EXPECT_EQ(spy::orbit_steps, static_cast<long>(r.newton_steps) * x.p);
        } else {
            EXPECT_TRUE(same_value(real(r.center), typename TypeParam::real_type(0.0L)));
            EXPECT_TRUE(same_value(imag(r.center), typename TypeParam::real_type(0.0L)));
        }
    }
}

// The orbit guard of the kit's solve, which only the multi-precision edition
// reaches without an overflow of its arithmetic.
TEST(SolverMultiPrecision, OrbitGuardIsItsOwnOutcome)
{
    const auto r = newton_nucleus<mp_edition>(1, complex_from<mp_edition>("1e2500", "0"));
    EXPECT_EQ(r.outcome, solve_outcome::orbit_too_big);
    EXPECT_EQ(r.newton_steps, 1);
}

// The progress callable is called once every solver_progress_interval
// orbit steps, with the Newton step and the orbit step it was called at,
// and changes nothing of the result.
TYPED_TEST(Solver, ProgressComesAtItsInterval)
{
    struct progress_case {
        const char* re;
        const char* im;
        std::int32_t p;
    };
    // One Newton step of 200000 orbit steps (three calls inside it), and a
    // solve of several Newton steps whose call falls in a later one.
    const progress_case cases[] = {{"0", "0", 200000}, {"-0.31856978", "0.62255716", 22800}};
    for (const auto& x : cases) {
        SCOPED_TRACE(x.p);
        const auto c = complex_from<TypeParam>(x.re, x.im);
        std::vector<long> at;
        const auto r = newton_nucleus<TypeParam>(x.p, c, tolerance_rule<TypeParam>{},
                                                 [&](std::int32_t n, std::int32_t j) {
                                                     at.push_back(static_cast<long>(n) * x.p + j + 1);
                                                 });
        const auto plain = newton_nucleus<TypeParam>(x.p, c);
        EXPECT_TRUE(same_value(real(r.center), real(plain.center)));
        EXPECT_TRUE(same_value(imag(r.center), imag(plain.center)));
        EXPECT_EQ(r.newton_steps, plain.newton_steps);
        const long total = static_cast<long>(r.newton_steps) * x.p;
        ASSERT_GE(total, solver_progress_interval);
        ASSERT_EQ(static_cast<long>(at.size()), total / solver_progress_interval);
        for (std::size_t i = 0; i < at.size(); ++i)
            EXPECT_EQ(at[i], static_cast<long>(i + 1) * solver_progress_interval);
    }
}

// In the long-double edition the same zero derivatives divide by the complex
// zero, and the default hook ends the program with status 1.
struct ld_divide_case {
    const char* name;
    const char* re;
    const char* im;
    std::int32_t p;
};

const ld_divide_case ld_divide_cases[] = {
    {"half_p2", "-0.5", "0", 2},
    {"negative_p", "-0.75", "0.1", -3},
};

TEST(SolverLongDoubleDeathTest, ZeroDerivativeEndsThroughTheDivideHook)
{
    for (const auto& x : ld_divide_cases) {
        SCOPED_TRACE(x.name);
        const ldcomplex c = complex_from<ld_edition>(x.re, x.im);
        EXPECT_EXIT(solve_nucleus<ld_edition>(x.p, c), ::testing::ExitedWithCode(1), "");
    }
}

}  // namespace
