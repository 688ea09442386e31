// Perturbed orbits and the deep solve.  The perturbed orbit must follow the
// direct one (rebasing where the offset outgrows the orbit), the perturbed
// Newton must reach the kit's centers at the examples, the measures along
// perturbed orbits must be those of the direct stages, and the deep solve
// must reach, at depth, the nucleus that an independent plain Newton on
// MPFR at twice the bits finds (mpfr_reference.h).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "check.h"
#include "component.h"
#include "deep_solve.h"
#include "finder_test_support.h"
#include "mpfr_reference.h"
#include "perturbation.h"

namespace {

template <class T>
class Perturbed : public ::testing::Test {};
using low_types = ::testing::Types<long double, floatexp>;
struct low_type_names {
    template <class T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, long double> ? "long_double" : "floatexp";
    }
};
TYPED_TEST_SUITE(Perturbed, low_types, low_type_names);

long double to_ld(long double x) { return x; }
long double to_ld(const floatexp& x) { return x.to_long_double(); }

template <class T>
double log2_of(const lowcomplex<T>& z)
{
    return log2_magnitude(magnitude(z));
}

// The difference of a kit value and a big value, in the low type.
template <class T>
lowcomplex<T> off(const mpcomplex& a, const bigcomplex& b)
{
    bigreal_precision at(400);
    const bigcomplex a_big(bigreal(a.re().get_mpfr()), bigreal(a.im().get_mpfr()));
    return low_difference<T>(a_big, b);
}

bigcomplex big_of(const mpcomplex& z)
{
    bigreal_precision at(mpreal::precision);
    return bigcomplex(bigreal(z.re().get_mpfr()), bigreal(z.im().get_mpfr()));
}

// Two points of the period-3275 component: the orbit of its center,
// perturbed from the orbit of the start point 10^-13 away, follows the
// kit's own orbit of the center for 100 000 steps (30 periods).  The offset
// outgrows the orbit every time the orbit comes near 0, and only the rebase
// keeps the two together.
TYPED_TEST(Perturbed, OrbitFollowsTheDirectOrbit)
{
    using T = TypeParam;
    const mpcomplex c = complex_from<mp_edition>("-0.3053724787377", "0.6211969839166");
    const mpcomplex center = solve_nucleus<mp_edition>(3275, c);
    const std::int32_t steps = 100000;
    const auto reference = make_reference<T, mp_edition>(c, steps, [](std::int32_t) {});
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(steps) + 1);
    bool exhausted = false;
    auto perturbed = perturbed_parameter<T>{&reference, off<T>(center, big_of(c)), &exhausted}.orbit();
    direct_orbit<mp_edition> direct(center);
    double worst = -INFINITY;
    for (std::int32_t k = 1; k <= steps; ++k) {
        const lowcomplex<T> e = to_low<T>(direct.next()) - perturbed.next();
        worst = std::max(worst, log2_of(e));
    }
    EXPECT_FALSE(exhausted);
    EXPECT_LT(worst, -40.0);
}

// A reference shorter than the orbit asked of it says so.
TYPED_TEST(Perturbed, ShortReferenceIsReported)
{
    using T = TypeParam;
    const auto reference = make_reference<T, mp_edition>(complex_from<mp_edition>("-0.75", "0.1"), 10,
                                                         [](std::int32_t) {});
    bool exhausted = false;
    auto orbit = perturbed_parameter<T>{&reference, lowcomplex<T>{}, &exhausted}.orbit();
    for (int k = 0; k < 10; ++k) orbit.next();
    EXPECT_FALSE(exhausted);
    orbit.next();
    EXPECT_TRUE(exhausted);
}

// From each example start point, Newton's method on delta along orbits
// perturbed from the start point's own orbit reaches the kit's center to
// the low type's digits of the distance: one round of the deep solve.
TYPED_TEST(Perturbed, NewtonReachesTheKitsCenters)
{
    using T = TypeParam;
    for (const auto& ex : example_centers) {
        if (ex.period == 4) continue;  // the orbit of that start point escapes at step 3
        SCOPED_TRACE(ex.period);
        const mpcomplex c = complex_from<mp_edition>(ex.start_re, ex.start_im);
        const mpcomplex center = solve_nucleus<mp_edition>(ex.period, c);
        const auto reference = make_reference<T, mp_edition>(c, ex.period, [](std::int32_t) {});
        bool exhausted = false;
        const auto r = newton_on<low_edition<T>>(ex.period, lowcomplex<T>{},
                                                 perturbed_family<T>{&reference, &exhausted},
                                                 low_newton_rule<T>{});
        ASSERT_EQ(r.outcome, solve_outcome::converged);
        EXPECT_FALSE(exhausted);
        // center - c against delta
        const lowcomplex<T> want = off<T>(center, big_of(c));
        EXPECT_LT(log2_of(r.center - want) - log2_of(want), 14.0 - low_traits<T>::digits);
    }
}

// The measures of a component along perturbed orbits (the reference is
// the orbit of the kit's center, delta 0; the interior test's parameter is
// the start point, delta = c - center) against the direct stages in the
// kit.
TYPED_TEST(Perturbed, MeasuresAreThoseOfTheDirectStages)
{
    using T = TypeParam;
    using low = low_edition<T>;
    for (const auto& ex : example_centers) {
        if (ex.period == 4) continue;
        SCOPED_TRACE(ex.period);
        const std::int32_t q = ex.period;
        const mpcomplex c = complex_from<mp_edition>(ex.start_re, ex.start_im);
        const mpcomplex center = solve_nucleus<mp_edition>(q, c);
        const auto reference = make_reference<T, mp_edition>(center, q, [](std::int32_t) {});
        const perturbed_parameter<T> at_center{&reference, lowcomplex<T>{}, nullptr};
        const perturbed_parameter<T> at_start{&reference, off<T>(c, big_of(center)), nullptr};

        const auto close = [](const lowcomplex<T>& got, const mpcomplex& want, double bits) {
            const lowcomplex<T> w = to_low<T>(want);
            return log2_of(got - w) - log2_of(w) < -bits;
        };
        EXPECT_TRUE(close(size_estimate_at<low>(q, at_center), size_estimate<mp_edition>(q, center), 40));
        const auto shape = component_shape_at<low>(q, at_center);
        const auto kit_shape = component_shape<mp_edition>(q, center);
        EXPECT_EQ(shape.cardioid, kit_shape.cardioid);
        EXPECT_TRUE(close(shape.e, kit_shape.e, 30));
        const auto domain = atom_domain_radius_at<low>(q, at_center);
        const auto kit_domain = atom_domain_radius<mp_edition>(q, center);
        EXPECT_EQ(domain.bounded, kit_domain.bounded);
        EXPECT_LT(std::fabs(to_ld(domain.radius / T(mp_edition::to_long_double(kit_domain.radius))) - 1), 1e-12);
        EXPECT_EQ(check_period_at<low>(at_center), check_period<mp_edition>(center));
        const auto inside = interior_test_at<low>(q, at_start, low_cycle_test<T>{});
        const auto kit_inside = interior_test<mp_edition>(q, c);
        EXPECT_EQ(inside.converged, kit_inside.converged);
        EXPECT_EQ(inside.inside, kit_inside.inside);
        EXPECT_LT(std::fabs(to_ld(inside.multiplier / T(mp_edition::to_long_double(kit_inside.multiplier))) - 1),
                  1e-9);
    }
}

// Deep components: the real islands of period q near -2, of size about
// 16^-q, reached from inside (0.1 sizes from the nucleus) and from a view's
// center 10^20 sizes away.  The deep solve's center agrees with the plain
// reference at twice the bits far below the size, from its start point's
// precision up, in two full-precision orbits from inside and three from far.
struct deep_case {
    long period;
    double sizes_away;
    int rounds;
};

// The start point `sizes_away` sizes of 2^log2_size from the nucleus, at
// the angle 0.3, in `start`'s precision.
void set_start(mpfr_pair& start, const mpfr_pair& nucleus, double log2_size, double sizes_away)
{
    mpfr_set_d(start.re, sizes_away * std::cos(0.3), MPFR_RNDN);
    mpfr_mul_2si(start.re, start.re, static_cast<long>(log2_size), MPFR_RNDN);
    mpfr_add(start.re, start.re, nucleus.re, MPFR_RNDN);
    mpfr_set_d(start.im, sizes_away * std::sin(0.3), MPFR_RNDN);
    mpfr_mul_2si(start.im, start.im, static_cast<long>(log2_size), MPFR_RNDN);
}

const deep_case deep_cases[] = {
    {60, 0.1, 2}, {60, 1e20, 3}, {250, 0.1, 2}, {250, 1e20, 3}, {830, 0.1, 2}, {830, 1e20, 3},
    // Far starts: a perturbed round takes only T's digits off the distance
    // left, a Newton step in full precision squares it.  From 10^45 and
    // 10^80 sizes one such step comes between the first round and the last
    // (perturbed rounds alone took 4 and 6); from 10^30 two more
    // perturbed rounds cost less than the step.
    {60, 1e30, 4}, {250, 1e45, 3}, {830, 1e80, 3},
};

TYPED_TEST(Perturbed, DeepSolveAgreesWithThePlainReference)
{
    using T = TypeParam;
    for (const auto& x : deep_cases) {
        SCOPED_TRACE(std::to_string(x.period) + " from " + std::to_string(x.sizes_away) + " sizes");
        // The reference nucleus, from -2 at twice the bits.
        const mpfr_prec_t bits = 4 * x.period + 128;
        mpfr_pair nucleus("-2", "0", 2 * bits);
        ASSERT_GT(reference_nucleus(nucleus, x.period), 0);
        const double log2_size = reference_log2_size(nucleus, x.period);
        // The start point, with the digits its distance needs.
        mpfr_pair start(bits);
        set_start(start, nucleus, log2_size, x.sizes_away);
        bigreal_precision at(bits);
        const bigcomplex c(bigreal(start.re), bigreal(start.im));

        deep_options options;
        options.min_bits = bits;
        const auto solved = deep_solve<T>(static_cast<std::int32_t>(x.period), c, lowcomplex<T>{}, nullptr,
                                          options, [](const solve_phase&) {});
        ASSERT_EQ(solved.outcome, solve_outcome::converged);
        EXPECT_EQ(solved.rounds, x.rounds);
        EXPECT_GE(solved.bits, static_cast<mpfr_prec_t>(-log2_size) + 64);
        EXPECT_NEAR(log2_of(solved.size), log2_size, 0.01);
        bigreal_precision wide(2 * bits);
        const bigcomplex want(bigreal(nucleus.re), bigreal(nucleus.im));
        EXPECT_LT(log2_of(low_difference<T>(solved.center, want)), log2_size - 64);
    }
}


// The deep solve runs in the kit's numbers where the bits it needs fit one
// of the kit's widths (full_precision.h), at that width, and in MPFR
// (big_edition) beyond or at a forced precision that is no width.  The
// real islands of period q near -2 (size about 16^-q), from 0.1 sizes
// away, with a start point of 4q + 72 bits: solved at the kit's 240, 496,
// 752 and 1008 bits, and again forced one bit wider, in MPFR; the centers
// print the same digits (as many after the point as digits_of_center
// gives), and those of the plain reference at twice the bits.
TYPED_TEST(Perturbed, DeepSolveAtAKitWidthPrintsTheDigitsOfMpfr)
{
    using T = TypeParam;
    const struct {
        long period;
        mpfr_prec_t kit_bits;  // full_precision_bits(4 period + 72)
    } cases[] = {{40, 240}, {60, 496}, {120, 752}, {200, 1008}};
    for (const auto& x : cases) {
        SCOPED_TRACE("period " + std::to_string(x.period));
        const mpfr_prec_t bits = 4 * x.period + 72;
        mpfr_pair nucleus("-2", "0", 2 * bits);
        ASSERT_GT(reference_nucleus(nucleus, x.period), 0);
        const double log2_size = reference_log2_size(nucleus, x.period);
        mpfr_pair start(bits);
        set_start(start, nucleus, log2_size, 0.1);
        bigreal_precision at(bits);
        const bigcomplex c(bigreal(start.re), bigreal(start.im));
        const auto solve = [&](mpfr_prec_t min_bits, bool fixed) {
            deep_options options;
            options.min_bits = min_bits;
            options.fixed_bits = fixed;
            return deep_solve<T>(static_cast<std::int32_t>(x.period), c, lowcomplex<T>{}, nullptr, options,
                                 [](const solve_phase&) {});
        };
        const auto kit = solve(bits, false);
        ASSERT_EQ(kit.outcome, solve_outcome::converged);
        EXPECT_EQ(kit.bits, x.kit_bits);
        const auto big = solve(x.kit_bits + 1, true);
        ASSERT_EQ(big.outcome, solve_outcome::converged);
        EXPECT_EQ(big.bits, x.kit_bits + 1);

        const int digits = digits_of_center(0.30102999566398119521 * log2_size, 37);
        const auto text = [digits](mpfr_srcptr v) {
            char* s = nullptr;
            mpfr_asprintf(&s, "%.*Rf", digits, v);
            std::string out(s);
            mpfr_free_str(s);
            return out;
        };
        EXPECT_EQ(text(kit.center.re().get_mpfr()), text(big.center.re().get_mpfr()));
        EXPECT_EQ(text(kit.center.im().get_mpfr()), text(big.center.im().get_mpfr()));
        EXPECT_EQ(text(kit.center.re().get_mpfr()), text(nucleus.re));
        EXPECT_EQ(text(kit.center.im().get_mpfr()), text(nucleus.im));
    }
}

}  // namespace
