// The probe of a far start (far_probe.h): the image of its disc must hold
// the orbit of every point in the disc, a disc that holds a nucleus of
// period p or below is refused, and a far component solved along the
// probe's orbit is the nucleus an independent plain Newton on MPFR at twice
// the bits finds, while a start near its component is solved along c's own
// orbit as before.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deep_search.h"
#include "far_probe.h"
#include "mpfr_reference.h"

namespace {

using T = long double;

const auto quiet = [](std::int32_t) {};

// c' = a + r e^(i t), at the precision of `out` (a hair inside the
// circle, for the rounding of the cosine and sine).
void on_circle(const mpfr_pair& a, double log2_r, double t, mpfr_pair& out)
{
    mpfr_set_d(out.re, std::cos(t) * (1 - 0x1p-40), MPFR_RNDN);
    mpfr_mul_2si(out.re, out.re, static_cast<long>(log2_r), MPFR_RNDN);
    mpfr_add(out.re, out.re, a.re, MPFR_RNDN);
    mpfr_set_d(out.im, std::sin(t) * (1 - 0x1p-40), MPFR_RNDN);
    mpfr_mul_2si(out.im, out.im, static_cast<long>(log2_r), MPFR_RNDN);
    mpfr_add(out.im, out.im, a.im, MPFR_RNDN);
}

// z <- z^2 + c on bare MPFR calls at the precision of z.
void orbit_step(mpfr_pair& z, const mpfr_pair& c, mpfr_ptr t1, mpfr_ptr t2)
{
    mpfr_sqr(t1, z.re, MPFR_RNDN);
    mpfr_sqr(t2, z.im, MPFR_RNDN);
    mpfr_mul(z.im, z.re, z.im, MPFR_RNDN);
    mpfr_mul_2ui(z.im, z.im, 1, MPFR_RNDN);
    mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
    mpfr_sub(z.re, t1, t2, MPFR_RNDN);
    mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
}

bigcomplex big_of(const mpfr_pair& z)
{
    bigreal_precision at(mpfr_get_prec(z.re));
    return bigcomplex(bigreal(z.re), bigreal(z.im));
}

// The disc's image against the orbits of points of the disc itself: the
// disc of radius 2^-149 around c, 2^-150 from the nucleus of period 304
// beside the README's start point (-0.31858988, 0.62252567), c on 240 bits
// (so c_W is c).  Its boundary is sampled at 48 points whose orbits are
// made at 1200 bits (z_n - Z_n is analytic in c', so its largest modulus on
// the disc lies on that circle), Z_n at the probe's 240 bits.  Every r_n
// must hold every sample and stay within 64 times the largest (each step's
// triangle inequality gives the bound away by a bounded factor; a radius
// grown twice as fast would pass it within a few dozen steps); at every
// step the probe lets pass, no sample reaches 0; and the disc holds the
// nucleus, so the probe stops by step 304.
TEST(FarProbe, TheImageOfTheDiscHoldsTheOrbitOfEveryPointInIt)
{
    const mpfr_prec_t W = 240;
    const double log2_R = -149;
    const std::int32_t p = 304;
    mpfr_pair nucleus("-0.31858988", "0.62252567", 1200);
    ASSERT_GT(reference_nucleus(nucleus, p), 0);
    mpfr_pair c(W);
    on_circle(nucleus, -150, 0.7, c);
    std::vector<long double> r;
    const auto probe = probe_far<T>(big_of(c), p, W, std::ldexp(1.0L, static_cast<int>(log2_R)), quiet,
                                    [&](std::int32_t, long double radius) { r.push_back(radius); });
    ASSERT_FALSE(probe.clear);
    ASSERT_EQ(r.size(), static_cast<std::size_t>(probe.stopped));

    const int samples = 48;
    const mpfr_prec_t wide = 1200;
    std::vector<std::unique_ptr<mpfr_pair>> z, at;
    for (int i = 0; i < samples; ++i) {
        at.push_back(std::make_unique<mpfr_pair>(wide));
        on_circle(c, log2_R, 2 * M_PI * (i + 0.5) / samples, *at.back());
        z.push_back(std::make_unique<mpfr_pair>(wide));
    }
    mpfr_pair Z(W), scratch(W), t(wide), d(wide);
    for (std::size_t n = 1; n <= r.size(); ++n) {
        orbit_step(Z, c, scratch.re, scratch.im);
        long double largest = 0;
        for (int i = 0; i < samples; ++i) {
            orbit_step(*z[i], *at[i], t.re, t.im);
            mpfr_sub(t.re, z[i]->re, Z.re, MPFR_RNDN);
            mpfr_sub(t.im, z[i]->im, Z.im, MPFR_RNDN);
            mpfr_hypot(d.re, t.re, t.im, MPFR_RNDN);
            largest = std::max(largest, mpfr_get_ld(d.re, MPFR_RNDU));
        }
        SCOPED_TRACE(n);
        ASSERT_LE(largest, r[n - 1]);
        ASSERT_LE(r[n - 1], 64 * largest);
        // A step the probe let pass: no sample's orbit reached 0 there.
        mpfr_hypot(d.im, Z.re, Z.im, MPFR_RNDN);
        if (n < r.size()) {
            ASSERT_LT(largest, mpfr_get_ld(d.im, MPFR_RNDD));
        }
    }
}

// The real island of period 250 near -2 (size about 2^-993), by the
// independent plain Newton, and points beside it: nucleus + fraction of the
// size e^0.3i.
struct island {
    long q;
    mpfr_prec_t bits;
    mpfr_pair nucleus;
    int newton_steps;
    double log2_size;

    island(long period, mpfr_prec_t b)
        : q(period), bits(b), nucleus("-2", "0", b), newton_steps(reference_nucleus(nucleus, period)),
          log2_size(reference_log2_size(nucleus, period))
    {
    }

    void beside(double fraction, mpfr_pair& start) const
    {
        reference_beside(nucleus, log2_size, fraction, start);
    }
};

// A disc that holds the nucleus of period 250 is refused, from inside the
// island and from 2 sizes away, by the probe to step 250 at 1088 bits; a
// disc of the same center well short of the nucleus clears (the bound's
// slack, about 2 here, stays below the margin).
TEST(FarProbe, ADiscThatHoldsANucleusIsRefused)
{
    const island isl(250, 2 * 1128);
    ASSERT_GT(isl.newton_steps, 0);
    const struct {
        double at;      // the start's distance from the nucleus, in sizes
        double radius;  // the disc's, in sizes
        bool clear;
    } cases[] = {{0.3, 0.5, false}, {0.3, 0.05, true}, {2, 3, false}, {2, 0.25, true}};
    for (const auto& x : cases) {
        SCOPED_TRACE(std::to_string(x.at) + " sizes away, disc of " + std::to_string(x.radius));
        mpfr_pair start(1128);
        isl.beside(x.at, start);
        const long double R = std::ldexp(static_cast<long double>(x.radius), static_cast<int>(isl.log2_size));
        const auto probe = probe_far<T>(big_of(start), 250, 1088, R, quiet, [](std::int32_t, long double) {});
        EXPECT_EQ(probe.clear, x.clear);
        if (x.clear) {
            EXPECT_EQ(probe.orbit.size(), 251u);
        } else {
            EXPECT_LE(probe.stopped, 250);
            EXPECT_TRUE(probe.orbit.empty());
        }
    }
}

// x with `digits` after the point, rounded to nearest; a value that rounds
// to zero without its sign.
std::string fixed(mpfr_srcptr x, int digits)
{
    char* s = nullptr;
    mpfr_asprintf(&s, "%.*Rf", digits, x);
    std::string out(s);
    mpfr_free_str(s);
    if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) out.erase(0, 1);
    return out;
}

// Given a period, a start inside the real island of period 1000 near -2
// (size about 2^-3991, its digits 4048 bits): the islands of periods 250
// and 400, 10^150 and 10^240 of their sizes away, are solved along a
// probe's orbit of fewer bits than the start's, and each center agrees
// with plain Newton from the start at twice the bits the solve reports,
// digit for digit as printed (15 below the size); the island c lies in is
// solved along c's own orbit (every probe refused), c inside it.
TEST(FarProbe, FarComponentsAlongTheProbesOrbitNearOnesAlongCs)
{
    const island home(1000, 2 * 4096);
    ASSERT_GT(home.newton_steps, 0);
    mpfr_pair start(4048);
    home.beside(0.1, start);
    const bigcomplex c = big_of(start);
    deep_search_options options;
    options.start_bits = 4048;
    const struct {
        std::int32_t q;
        bool probed;
    } cases[] = {{250, true}, {400, true}, {1000, false}};
    for (const auto& x : cases) {
        SCOPED_TRACE(x.q);
        deep_evaluator<T> evaluator(c, options);
        search_options o;
        o.period = x.q;
        const auto single = component_search<big_edition, deep_evaluator<T>>(c, evaluator, o, nullptr).run();
        EXPECT_EQ(single.end, search_end::single_period);
        ASSERT_EQ(evaluator.components().size(), 1u);
        const auto& f = evaluator.components()[0];
        EXPECT_EQ(evaluator.probed(), x.probed);
        if (x.probed) {
            EXPECT_LT(evaluator.reference_bits(), 1300);
        } else {
            EXPECT_EQ(evaluator.reference_bits(), deep_search_detail::orbit_bits_of_start(4048));
        }
        EXPECT_EQ(f.found.contains_start, x.q == 1000);

        mpfr_pair reference(2 * f.bits);
        mpfr_set(reference.re, start.re, MPFR_RNDN);
        mpfr_set(reference.im, start.im, MPFR_RNDN);
        ASSERT_GT(reference_nucleus(reference, x.q), 0);
        const int digits = static_cast<int>(std::ceil(-reference_log2_size(reference, x.q) * std::log10(2.0))) + 15;
        EXPECT_EQ(fixed(f.center.re().get_mpfr(), digits), fixed(reference.re, digits));
        EXPECT_EQ(fixed(f.center.im().get_mpfr(), digits), fixed(reference.im, digits));
    }
}

// A probe that clears for a component within 256 of its sizes of c is not
// taken: the start's digits may be needed there, and the component is
// solved again along c's own orbit.  The island of period 250 from 100 and
// from 3000 of its sizes, the start given 4000 bits: the probe at 1280
// bits clears both (its R, 2^-1207, lies far below 100 sizes, 2^-986), and
// only the farther is solved along it.
TEST(FarProbe, AClearedProbeNearTheComponentGivesWayToCsOrbit)
{
    const island isl(250, 2 * 1128);
    ASSERT_GT(isl.newton_steps, 0);
    for (const double away : {100.0, 3000.0}) {
        SCOPED_TRACE(away);
        mpfr_pair start(4000);
        isl.beside(away, start);
        const bigcomplex c = big_of(start);
        deep_search_options options;
        options.start_bits = 4000;
        deep_evaluator<T> evaluator(c, options);
        search_options o;
        o.period = 250;
        component_search<big_edition, deep_evaluator<T>>(c, evaluator, o, nullptr).run();
        ASSERT_EQ(evaluator.components().size(), 1u);
        EXPECT_EQ(evaluator.probed(), away > 256);
        EXPECT_EQ(evaluator.reference_bits(), away > 256 ? 1280 : deep_search_detail::orbit_bits_of_start(4000));
        mpfr_pair reference(2 * evaluator.components()[0].bits);
        mpfr_set(reference.re, start.re, MPFR_RNDN);
        mpfr_set(reference.im, start.im, MPFR_RNDN);
        ASSERT_GT(reference_nucleus(reference, 250), 0);
        const int digits = static_cast<int>(std::ceil(-isl.log2_size * std::log10(2.0))) + 15;
        EXPECT_EQ(fixed(evaluator.components()[0].center.re().get_mpfr(), digits), fixed(reference.re, digits));
        EXPECT_EQ(fixed(evaluator.components()[0].center.im().get_mpfr(), digits), fixed(reference.im, digits));
    }
}

}  // namespace
