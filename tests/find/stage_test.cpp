// The stages of nucleus-find in both editions: partials, size, shape, atom
// domain and interior test at known components, and the search that drives
// them.  Reference numbers come from reference_find.py (decimal arithmetic
// at 80 and 120 digits, independent of the code under test); the rest are
// exact by hand, as the comments show.
#include <cfenv>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "component.h"
#include "finder_test_support.h"
#include "fp_traps.h"
#include "partials.h"
#include "search.h"

namespace {

template <class E>
class Stages : public ::testing::Test {};
TYPED_TEST_SUITE(Stages, both_editions, edition_names);

template <class E>
using complex_of = typename E::complex_type;

// Significant digits each edition must reach in the measures of a
// component whose center its own solver found.  The long-double center
// is good to about 19 digits; the measures of the period-304 component
// amplify its error by the orbit's growth, up to about 10^5.
template <class E>
constexpr int measure_digits = std::is_same_v<E, ld_edition> ? 12 : 40;

// ---------------------------------------------------------------------------
// Partials

struct partial_case {
    const char* re;
    const char* im;
    std::int32_t steps;
    std::vector<std::int32_t> partials;
    std::int32_t escape;  // 0: none within the steps
};

const partial_case partial_cases[] = {
    // reference_find.py
    {"-0.31858988", "0.62252567", 400, {1, 2, 3, 8, 11, 19, 38, 133, 171, 304}, 0},
    {"-0.3053724787377", "0.6211969839166", 4000, {1, 2, 3, 8, 11, 30, 41, 71, 112, 183, 295, 2502, 3275}, 0},
    {"-0.125", "1.25", 10, {1}, 3},
    {"-0.75", "0.1", 300, {1, 2}, 33},
    // by hand: -1, 0, -1, 0, ...: a return to 0 only ties the nearest
    // approach, and a tie is no partial
    {"-1", "0", 20, {1, 2}, 0},
    // -2, 2, 2, ...: |z| = 2 at every step, so only step 1
    {"-2", "0", 50, {1}, 0},
    {"0", "0", 10, {1}, 0},
    // 1, 2, 5: |z|^2 = 4 at step 2 is no escape (and no partial)
    {"1", "0", 10, {1}, 3},
    {"3", "0", 10, {}, 1},
};

TYPED_TEST(Stages, PartialsOfKnownOrbits)
{
    using E = TypeParam;
    using kind = typename orbit_partials<E>::step_kind;
    for (const auto& x : partial_cases) {
        SCOPED_TRACE(std::string(x.re) + " " + x.im);
        orbit_partials<E> orbit(complex_from<E>(x.re, x.im));
        std::vector<std::int32_t> found;
        std::int32_t escape = 0;
        while (orbit.step() < x.steps) {
            const kind k = orbit.next();
            if (k == kind::escaped) {
                escape = orbit.step();
                break;
            }
            if (k == kind::partial) found.push_back(orbit.step());
        }
        EXPECT_EQ(found, x.partials);
        EXPECT_EQ(escape, x.escape);
    }
}

// ---------------------------------------------------------------------------
// Size, shape and atom domain at the centers the solver finds

struct component_case {
    std::int32_t period;
    const char* start_re;
    const char* start_im;
    const char* size_re;
    const char* size_im;  // "0": exactly zero
    bool cardioid;
    const char* domain_radius;
};

// reference_find.py; the shapes are the ones the issue lists.
const component_case component_cases[] = {
    // real period-3 island (cardioid)
    {3, "-1.75", "0", "1.90355159131324469040503918056397785906592896e-2", "0", true,
     "2.34486765987937290145701144006595822401825948e-1"},
    // real period-4 island (cardioid)
    {4, "-1.94", "0", "9.91627763402372029947999004614964200015320502e-4", "0", true,
     "5.45604702330974731903788524265281235533586596e-2"},
    // period-4 island above (cardioid)
    {4, "-0.156", "1.032", "6.91779525805769993757305956219132036117740619e-3",
     "-4.90948067523808389079805163526165558829426879e-3", true,
     "1.02951874775546256994007725977127335501710736e-1"},
    // period-3 bulbs (discs)
    {3, "-0.12", "0.74", "-9.51775795656622345202519590281988929532964479e-3",
     "-1.88673925347624752519440869815967273750855645e-1", false,
     "3.74123683657385603313717717892898746105648340e-1"},
    {3, "-0.12", "-0.74", "-9.51775795656622345202519590281988929532964479e-3",
     "1.88673925347624752519440869815967273750855645e-1", false,
     "3.74123683657385603313717717892898746105648340e-1"},
    // period-4 disc
    {4, "-1.31", "0", "1.17960227631222599344958081027096614171932467e-1", "0", false,
     "2.34844336218663247774751369835012095465402948e-1"},
    // period 304 of the README (a disc)
    {304, "-0.31858988", "0.62252567", "-2.92935160370510285143711488418907550010235873e-6",
     "-2.72352385877258139141690994092443757681466437e-5", false,
     "5.14876281753239021759402714564328999652326982e-5"},
};

template <class E>
::testing::AssertionResult agrees_or_zero(const typename E::real_type& got, const char* reference, int digits)
{
    if (std::string(reference) == "0") {
        if (same_value(got, typename E::real_type(0.0L))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not exactly 0";
    }
    return agrees_to(got, reference, digits);
}

TYPED_TEST(Stages, SizeShapeAndDomainOfKnownComponents)
{
    using E = TypeParam;
    for (const auto& x : component_cases) {
        SCOPED_TRACE(std::string("period ") + std::to_string(x.period) + " from " + x.start_re + " " + x.start_im);
        const auto center = solve_nucleus<E>(x.period, complex_from<E>(x.start_re, x.start_im));
        ASSERT_EQ(check_period<E>(center), x.period);
        const auto size = size_estimate<E>(x.period, center);
        EXPECT_TRUE(agrees_or_zero<E>(real(size), x.size_re, measure_digits<E>));
        EXPECT_TRUE(agrees_or_zero<E>(imag(size), x.size_im, measure_digits<E>));
        EXPECT_EQ(component_shape<E>(x.period, center).cardioid, x.cardioid);
        const auto domain = atom_domain_radius<E>(x.period, center);
        EXPECT_TRUE(domain.bounded);
        EXPECT_TRUE(agrees_to(domain.radius, x.domain_radius, measure_digits<E>));
    }
}

// Exact by hand.  Period 1 at 0: no orbit steps before q, so lambda = beta
// = 1 and the size is 1; a = b = 1 with zero second derivatives give e = 0,
// a cardioid; no earlier step leaves the atom domain unbounded.  Period 2
// at -1: z_1 = -1, lambda_1 = -2, beta = 1/2, size 1 / (1/2 * 4) = 1/2;
// one step gives aa = ab = 2, a = -1, b = -2, so e = -(2/-2 + 2/-2) / 2 = 1,
// a disc; the domain radius is |z_1| / |dz_2/dc| = 1 / |2(-1) + 1| = 1.
TYPED_TEST(Stages, PeriodsOneAndTwoExactly)
{
    using E = TypeParam;
    using R = typename E::real_type;
    const complex_of<E> zero(0.0L);
    const complex_of<E> minus_one(-1.0L);

    const auto s1 = size_estimate<E>(1, zero);
    EXPECT_TRUE(same_value(real(s1), R(1.0L)) && same_value(imag(s1), R(0.0L)));
    const auto shape1 = component_shape<E>(1, zero);
    EXPECT_TRUE(shape1.cardioid);
    EXPECT_TRUE(same_value(real(shape1.e), R(0.0L)) && same_value(imag(shape1.e), R(0.0L)));
    EXPECT_FALSE(atom_domain_radius<E>(1, zero).bounded);

    const auto s2 = size_estimate<E>(2, minus_one);
    EXPECT_TRUE(same_value(real(s2), R(0.5L)) && same_value(imag(s2), R(0.0L)));
    const auto shape2 = component_shape<E>(2, minus_one);
    EXPECT_FALSE(shape2.cardioid);
    EXPECT_TRUE(same_value(real(shape2.e), R(1.0L)) && same_value(imag(shape2.e), R(0.0L)));
    const auto d2 = atom_domain_radius<E>(2, minus_one);
    EXPECT_TRUE(d2.bounded);
    EXPECT_TRUE(same_value(d2.radius, R(1.0L)));
}

// ---------------------------------------------------------------------------
// Interior test

struct interior_case {
    std::int32_t period;
    const char* re;
    const char* im;
    const char* multiplier;  // reference_find.py
    bool inside;
    // Digits the long-double edition reaches.  mu is the product of the 2z
    // around the cycle, and the cycle point nearest 0 comes out of z^2 + c
    // with a cancellation: its absolute error stays near 1e-19 while the
    // point itself is tiny when mu is, so a small mu loses relative digits.
    int ld_digits = 12;
};

const interior_case interior_cases[] = {
    // the fixed point of z^2 + 0.1 is (1 - sqrt(0.6)) / 2: |mu| = 1 - sqrt(0.6)
    {1, "0.1", "0", "2.25403330758516622964146920043520077833415659e-1", true},
    // -1 lies outside the period-1 component: |mu| = sqrt(5) - 1
    {1, "-1", "0", "1.23606797749978969640917366873127623544061836e+0", false},
    // outside the set (its orbit escapes at step 33): the 2-cycle repels
    {2, "-0.75", "0.1", "1.07703296142690080625014209830806591125902403e+0", false},
    {304, "-0.31858988", "0.62252567", "8.74851161645949356145504010457787448100033091e-2", true},
    {3275, "-0.3053724787377", "0.6211969839166", "4.71961180026953207526836087517553341523684503e-6", true, 6},
    // inside the main cardioid, and inside a period-1560 component
    {1, "-0.1", "0.6", "9.42149163538620833596792972855352673202930563e-1", true},
    {1560, "0.41262025362812665", "0.34440202425802807", "8.21297272957358754392324820194941009913136138e-1", true,
     10},
};

// Newton's method for f^q reaches a cycle of a lower period d that divides
// q: the attracting one, counted q / d times (reference_find.py gives the
// multiplier of that walk, 0.836294 = 0.942149^3 and 0.674529 =
// 0.821297^2).  A quadratic map has one attracting cycle at most, so there
// is no attracting cycle of period q: c is not inside a component of period
// q, and no q-cycle was found.
TYPED_TEST(Stages, InteriorTestWantsTheExactPeriod)
{
    using E = TypeParam;
    struct lower_case {
        std::int32_t period;
        const char* re;
        const char* im;
    };
    const lower_case cases[] = {{3, "-0.1", "0.6"}, {3120, "0.41262025362812665", "0.34440202425802807"},
                                // the fixed point 0 of z^2, counted twice
                                {2, "0", "0"}};
    for (const auto& x : cases) {
        SCOPED_TRACE(std::string("period ") + std::to_string(x.period) + " at " + x.re + " " + x.im);
        const auto r = interior_test<E>(x.period, complex_from<E>(x.re, x.im));
        EXPECT_FALSE(r.converged);
        EXPECT_FALSE(r.inside);
    }
}

TYPED_TEST(Stages, InteriorTestAtKnownCycles)
{
    using E = TypeParam;
    for (const auto& x : interior_cases) {
        SCOPED_TRACE(std::string("period ") + std::to_string(x.period) + " at " + x.re + " " + x.im);
        const auto r = interior_test<E>(x.period, complex_from<E>(x.re, x.im));
        EXPECT_TRUE(r.converged);
        EXPECT_EQ(r.inside, x.inside);
        EXPECT_TRUE(agrees_to(r.multiplier, x.multiplier, std::is_same_v<E, ld_edition> ? x.ld_digits : 40));
    }
}

TYPED_TEST(Stages, InteriorTestExactCases)
{
    using E = TypeParam;
    using R = typename E::real_type;
    // At the center -1 the 2-cycle is -1, 0: superattracting, mu = 0.
    const auto center = interior_test<E>(2, complex_of<E>(-1.0L));
    EXPECT_TRUE(center.converged && center.inside);
    EXPECT_TRUE(same_value(center.multiplier, R(0.0L)));
    // The orbit of 0 at 3 escapes at step 1: outside the set, no cycle is
    // looked for.
    const auto outside = interior_test<E>(1, complex_of<E>(3.0L));
    EXPECT_FALSE(outside.converged || outside.inside);
}

// ---------------------------------------------------------------------------
// The search

template <class E>
class Search : public ::testing::Test {};
TYPED_TEST_SUITE(Search, both_editions, edition_names);

// The periods of candidates or of components, in their order.
template <class T>
std::vector<std::int32_t> periods_of(const std::vector<T>& records)
{
    std::vector<std::int32_t> periods;
    for (const auto& r : records) periods.push_back(r.period);
    return periods;
}

// The README's start points: found without a period, with the center of
// the interactive programs' examples, and the search ends there because
// the start point lies inside.
TYPED_TEST(Search, FindsTheExampleComponentsWithoutAPeriod)
{
    using E = TypeParam;
    for (const auto& ex : example_centers) {
        if (ex.period == 4) continue;  // that start point lies outside the set
        SCOPED_TRACE(ex.period);
        const auto r = find_components<E>(complex_from<E>(ex.start_re, ex.start_im));
        ASSERT_FALSE(r.components.empty());
        const auto& last = r.components.back();
        EXPECT_EQ(last.period, ex.period);
        EXPECT_TRUE(last.contains_start);
        EXPECT_EQ(last.candidate, ex.period);
        EXPECT_TRUE(agrees_to(real(last.center), ex.center_re, center_digits<E>));
        EXPECT_TRUE(agrees_to(imag(last.center), ex.center_im, center_digits<E>));
        EXPECT_EQ(r.end, search_end::inside);
        EXPECT_EQ(r.last_step, ex.period);
        EXPECT_LE(r.candidates.size(), 32u);
    }
}

// At the period-304 start point every partial below 304 converges
// (reference_find.py runs Newton's method from the start point for each):
// candidate 2 reaches 0, the nucleus of period 1 found by candidate 1,
// and is listed once; the others reach nuclei of their own period.
TYPED_TEST(Search, ComponentsOnTheWayTo304ListedOnce)
{
    using E = TypeParam;
    const auto r = find_components<E>(complex_from<E>("-0.31858988", "0.62252567"));
    EXPECT_EQ(periods_of(r.candidates), (std::vector<std::int32_t>{1, 2, 3, 8, 11, 19, 38, 133, 171, 304}));
    EXPECT_EQ(periods_of(r.components), (std::vector<std::int32_t>{1, 3, 8, 11, 19, 38, 133, 171, 304}));
    ASSERT_EQ(r.candidates.size(), 10u);
    EXPECT_EQ(r.candidates[1].outcome, candidate_outcome::duplicate);
    EXPECT_EQ(r.candidates[1].found_period, 1);
    for (std::size_t i = 0; i + 1 < r.components.size(); ++i) EXPECT_FALSE(r.components[i].contains_start);
    EXPECT_EQ(r.partials.size(), 10u);
}

// c = -1: candidate 1 reaches 0 in two Newton steps (z_1 = c is not yet
// small, w - c/1 = 0; then z_1 = 0), and -1 lies outside the period-1
// component; candidate 2 is the center itself, found in one step.
TYPED_TEST(Search, MinusOneExactly)
{
    using E = TypeParam;
    using R = typename E::real_type;
    const auto r = find_components<E>(complex_of<E>(-1.0L));
    ASSERT_EQ(periods_of(r.components), (std::vector<std::int32_t>{1, 2}));
    const auto& one = r.components[0];
    const auto& two = r.components[1];
    EXPECT_TRUE(same_value(real(one.center), R(0.0L)) && same_value(imag(one.center), R(0.0L)));
    EXPECT_EQ(one.newton_steps, 2);
    EXPECT_FALSE(one.contains_start);
    EXPECT_TRUE(same_value(one.distance, R(1.0L)));
    EXPECT_TRUE(same_value(real(two.center), R(-1.0L)) && same_value(imag(two.center), R(0.0L)));
    EXPECT_EQ(two.newton_steps, 1);
    EXPECT_TRUE(two.contains_start);
    EXPECT_TRUE(same_value(two.multiplier, R(0.0L)));
    EXPECT_TRUE(same_value(two.distance, R(0.0L)));
    EXPECT_EQ(r.end, search_end::inside);
}

TYPED_TEST(Search, EndsOfTheWalk)
{
    using E = TypeParam;
    const auto c304 = complex_from<E>("-0.31858988", "0.62252567");
    {
        SCOPED_TRACE("escape at the first step: no candidate at all");
        const auto r = find_components<E>(complex_of<E>(3.0L));
        EXPECT_EQ(r.end, search_end::escaped);
        EXPECT_EQ(r.last_step, 1);
        EXPECT_TRUE(r.candidates.empty() && r.components.empty() && r.partials.empty());
    }
    {
        SCOPED_TRACE("the step limit");
        search_options o;
        o.max_period = 100;
        const auto r = find_components<E>(c304, o);
        EXPECT_EQ(r.end, search_end::step_limit);
        EXPECT_EQ(r.last_step, 100);
        EXPECT_EQ(periods_of(r.candidates), (std::vector<std::int32_t>{1, 2, 3, 8, 11, 19, 38}));
    }
    {
        // At -2 + 10^-10 every step is a partial for a long while, and the
        // first candidates each find a new island near -2 (sizes about
        // 16^-q); the candidate limit counts only the candidates that find
        // nothing new, so a limit of one lets all those islands be found and
        // stops the walk at the partial after the first fruitless one.
        SCOPED_TRACE("the candidate limit counts the candidates that find nothing new");
        search_options o;
        o.max_candidates = 1;
        const auto c = complex_from<E>("-1.9999999999", "0");
        const auto all = find_components<E>(c);
        ASSERT_GE(all.candidates.size(), 3u);
        const auto r = find_components<E>(c, o);
        EXPECT_EQ(r.end, search_end::candidate_limit);
        std::size_t fruitful = 0;
        while (fruitful < all.candidates.size() && all.candidates[fruitful].outcome == candidate_outcome::confirmed)
            ++fruitful;
        ASSERT_LT(fruitful, all.candidates.size());
        EXPECT_EQ(r.components.size(), fruitful);
        EXPECT_EQ(r.candidates.size(), fruitful + 1);
        // The search stops at the next partial.
        EXPECT_EQ(r.last_step, all.partials[fruitful + 1].step);
    }
}

// Given a period, the search solves it alone, with the solver's very bits,
// and walks no orbit (a listener that wants the orbit for a picture gets
// the walk up to the period, below).
TYPED_TEST(Search, GivenPeriodGivesTheSolversBits)
{
    using E = TypeParam;
    for (const auto& ex : example_centers) {
        SCOPED_TRACE(ex.period);
        const auto c = complex_from<E>(ex.start_re, ex.start_im);
        search_options o;
        o.period = ex.period;
        const auto r = find_components<E>(c, o);
        ASSERT_EQ(r.components.size(), 1u);
        counting<E>::reset();
        const auto w = solve_nucleus<counting<E>>(ex.period, c);
        EXPECT_TRUE(same_value(real(r.components[0].center), real(w)));
        EXPECT_TRUE(same_value(imag(r.components[0].center), imag(w)));
        EXPECT_EQ(r.components[0].newton_steps, counting<E>::orbit_steps / ex.period);
        EXPECT_EQ(r.end, search_end::single_period);
        EXPECT_EQ(periods_of(r.candidates), std::vector<std::int32_t>{ex.period});
        EXPECT_EQ(r.last_step, 0);
        EXPECT_TRUE(r.partials.empty());
    }
}

// The solver's three ways to fail, and a fault, end a candidate without
// ending the program.  From -0.5 the derivative of z_2 is exactly 0: the
// long-double quotient goes to the divide hook, which the search has made
// a recorder; the kit's quotient is 0 and Newton's method never moves.
TYPED_TEST(Search, FailingCandidatesAreSkipped)
{
    using E = TypeParam;
    const bool ld = std::is_same_v<E, ld_edition>;
    struct failing {
        const char* re;
        const char* im;
        std::int32_t period;
        candidate_outcome ld_outcome, mp_outcome;
    };
    const failing cases[] = {
        {"-0.5", "0", 2, candidate_outcome::fault, candidate_outcome::out_of_steps},
        // on the line Re c = -1/2 Newton's method for c^2 + c never settles
        {"-0.5", "0.3", 2, candidate_outcome::out_of_steps, candidate_outcome::out_of_steps},
        // beyond the bound at the first orbit step; |c|^2 overflows the
        // extended range on the way
        {"1e3000", "0", 1, candidate_outcome::fault, candidate_outcome::orbit_too_big},
        // the derivative passes the bound first (the solver tests' case)
        {"2", "0", 20, candidate_outcome::derivative_too_big, candidate_outcome::derivative_too_big},
    };
    for (const auto& x : cases) {
        SCOPED_TRACE(std::string(x.re) + " " + x.im + " period " + std::to_string(x.period));
        search_options o;
        o.period = x.period;
        ::testing::internal::CaptureStdout();
        const auto r = find_components<E>(complex_from<E>(x.re, x.im), o);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the solver's messages are recorded, not written";
        EXPECT_TRUE(r.components.empty());
        ASSERT_EQ(r.candidates.size(), 1u);
        EXPECT_EQ(r.candidates[0].outcome, ld ? x.ld_outcome : x.mp_outcome);
    }
}

// The check stops where z is merely small: at the period-4096 nucleus near
// the Feigenbaum point it says 2048 (reference_find.py runs the check in
// decimal there; |z_2048|^2 is 1.8e-9, below its 1e-8).  Newton's method
// for 2048 from that center leaves for the period-2048 nucleus, so the
// period is confirmed as 4096, the only divisor of 4096 left.  At the
// period-304 start point candidate 2 reaches 0, whose period 1 the check
// gives and the solve for 1 confirms.
TYPED_TEST(Search, CheckedPeriodIsConfirmed)
{
    using E = TypeParam;
    search_options o;
    o.period = 4096;
    const auto r = find_components<E>(complex_from<E>("-1.401155189092", "0"), o);
    ASSERT_EQ(r.candidates.size(), 1u);
    EXPECT_EQ(r.candidates[0].checked_period, 2048);
    EXPECT_EQ(r.candidates[0].found_period, 4096);
    ASSERT_EQ(r.components.size(), 1u);
    EXPECT_EQ(r.components[0].period, 4096);

    const auto r304 = find_components<E>(complex_from<E>("-0.31858988", "0.62252567"));
    ASSERT_GE(r304.candidates.size(), 2u);
    EXPECT_EQ(r304.candidates[1].checked_period, 1);
    EXPECT_EQ(r304.candidates[1].found_period, 1);
}

// What a listener is told: every step walked, in order, and progress at
// each candidate.
class recording_listener : public search_listener {
public:
    bool wants_orbit() const override { return true; }
    void orbit_point(std::int32_t k, long double norm_z) override
    {
        steps.push_back(k);
        norms.push_back(norm_z);
    }
    void progress(const search_progress& s) override
    {
        if (s.solving > 0) solving.push_back(s.solving);
    }
    std::vector<std::int32_t> steps;
    std::vector<long double> norms;
    std::vector<std::int32_t> solving;
};

TYPED_TEST(Search, ListenerSeesTheWalk)
{
    using E = TypeParam;
    recording_listener l;
    const auto r = find_components<E>(complex_of<E>(-1.0L), {}, &l);
    EXPECT_EQ(l.steps, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(l.norms, (std::vector<long double>{1.0L, 0.0L}));
    ASSERT_EQ(r.partials.size(), 2u);
    EXPECT_EQ(r.partials[1].step, 2);
    EXPECT_EQ(r.partials[1].norm_z, 0.0L);
    // One progress call as each candidate starts.
    EXPECT_EQ(l.solving, (std::vector<std::int32_t>{1, 2}));

    // Given a period, the walk is made for a listener that wants the orbit
    // (for the picture), up to the period or the escape.
    for (const auto& ex : example_centers) {
        recording_listener given;
        search_options o;
        o.period = ex.period;
        const auto g = find_components<E>(complex_from<E>(ex.start_re, ex.start_im), o, &given);
        // -0.125 + 1.25i escapes at step 3, the other start points walk to p.
        const std::int32_t walked = ex.period == 4 ? 3 : ex.period;
        EXPECT_EQ(g.last_step, walked);
        EXPECT_EQ(given.steps.size(), static_cast<std::size_t>(walked));
        EXPECT_EQ(periods_of(g.components), std::vector<std::int32_t>{ex.period});
    }
}

// A search keeps its state to itself: searches running at once in several
// threads, among them one whose candidate faults, each give what the same
// search gives alone.
TYPED_TEST(Search, SearchesInThreadsAgreeWithSearchesAlone)
{
    using E = TypeParam;
    struct job {
        const char* re;
        const char* im;
        std::int32_t period;
    };
    const job jobs[] = {{"-0.31858988", "0.62252567", 0}, {"-0.5", "0", 2}, {"-1.401155189092", "0", 4096},
                        {"-0.31856978", "0.62255716", 0}, {"2", "0", 20}, {"-0.3053724787377", "0.6211969839166", 0}};
    const auto search = [](const job& j) {
        search_options o;
        o.period = j.period;
        return find_components<E>(complex_from<E>(j.re, j.im), o);
    };
    std::vector<search_result<E>> alone;
    for (const auto& j : jobs) alone.push_back(search(j));
    std::vector<search_result<E>> together(std::size(jobs));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(jobs); ++i)
        threads.emplace_back([&, i] {
            // Each thread sets up the arithmetic as the program does.
            if (std::is_same_v<E, ld_edition>) use_extended_precision();
            together[i] = search(jobs[i]);
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < std::size(jobs); ++i) {
        SCOPED_TRACE(jobs[i].re);
        const auto& a = alone[i];
        const auto& b = together[i];
        ASSERT_EQ(a.candidates.size(), b.candidates.size());
        for (std::size_t k = 0; k < a.candidates.size(); ++k) {
            EXPECT_EQ(a.candidates[k].period, b.candidates[k].period);
            EXPECT_EQ(a.candidates[k].outcome, b.candidates[k].outcome);
        }
        ASSERT_EQ(a.components.size(), b.components.size());
        for (std::size_t k = 0; k < a.components.size(); ++k) {
            EXPECT_EQ(a.components[k].period, b.components[k].period);
            EXPECT_EQ(a.components[k].newton_steps, b.components[k].newton_steps);
            EXPECT_TRUE(same_value(real(a.components[k].center), real(b.components[k].center)));
            EXPECT_TRUE(same_value(imag(a.components[k].center), imag(b.components[k].center)));
        }
    }
}

// Two solves that reach one nucleus are one component; distinct nuclei of
// one period are at least about a size apart.
TYPED_TEST(Search, SameNucleusRule)
{
    using E = TypeParam;
    using R = typename E::real_type;
    found_component<E> known;
    known.period = 3;
    known.center = complex_of<E>(R(-0.125L), R(0.75L));
    known.size = complex_of<E>(R(0.0L), R(0.1875L));  // |size| = 3/16
    const auto shifted = [&](long double by) {
        return complex_of<E>(R(-0.125L) + R(by), R(0.75L));
    };
    EXPECT_TRUE(search_detail::same_nucleus(known, 3, known.center));
    // |size| / 1024 = 0.00018310546875: just inside, and just outside
    EXPECT_TRUE(search_detail::same_nucleus(known, 3, shifted(0.000183L)));
    EXPECT_FALSE(search_detail::same_nucleus(known, 3, shifted(0.000184L)));
    EXPECT_FALSE(search_detail::same_nucleus(known, 6, known.center));
}

}  // namespace
