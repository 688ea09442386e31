// The balls of disc_search.h against known nuclei: the ball period of a
// disc around a nucleus is at most its period, a ball beyond |c| = 2
// escapes, and the certificate of a nucleus holds at the nucleus and fails
// where its claim would be false (a center moved off the root, a period
// that is not the root's, a disc smaller than the rounding).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bigreal.h"
#include "disc_search.h"
#include "full_precision.h"

namespace {

// The period-3 nucleus in the upper half plane (the cubic's root, known to
// these digits) and the real period-3 nucleus (-1.7548776662466927600...).
const char* const n3_re = "-0.12256116687665361997524555182073565405";
const char* const n3_im = "0.74486176661974423659317042860439236724";
const char* const airplane = "-1.75487766624669276004950889635852869190";

template <class E>
typename E::complex_type point(const char* re, const char* im, const char* add_re = "0")
{
    using R = typename E::real_type;
    mpfr_t a, b;
    mpfr_init2(a, 400);
    mpfr_init2(b, 400);
    mpfr_set_str(a, re, 10, MPFR_RNDN);
    mpfr_set_str(b, add_re, 10, MPFR_RNDN);
    mpfr_add(a, a, b, MPFR_RNDN);
    mpfr_set_str(b, im, 10, MPFR_RNDN);
    typename E::complex_type z(R(static_cast<mpfr_srcptr>(a)), R(static_cast<mpfr_srcptr>(b)));
    mpfr_clear(a);
    mpfr_clear(b);
    return z;
}

const auto nothing = [](std::int32_t, const auto&, const floatexp&) {};

TEST(DiscBall, PeriodOfADiscAroundANucleusIsAtMostItsPeriod)
{
    using E = kit_edition<3>;
    const long bits = E::precision_bits;
    struct ball_case {
        const char *re, *im;
        double radius;
        std::int32_t at_most;
    };
    // Discs around the nuclei of period 3 (both), 1 (0) and 2 (-1).
    const ball_case cases[] = {
        {n3_re, n3_im, 1e-3, 3}, {n3_re, n3_im, 1e-12, 3}, {airplane, "0", 1e-6, 3},
        {"0", "0", 0.1, 1},      {"-1", "0", 1e-9, 2},
    };
    for (const auto& x : cases) {
        SCOPED_TRACE(std::string(x.re) + " " + std::to_string(x.radius));
        const ball_walk w = walk_ball<E>(point<E>(x.re, x.im), floatexp(x.radius), bits, 100, false, nothing);
        ASSERT_EQ(w.end, ball_end::zero);
        EXPECT_LE(w.step, x.at_most);
        EXPECT_GE(w.step, 1);
    }
    // A small disc around the period-3 nucleus holds no nucleus of period 1
    // or 2 (0 and -1 lie far off): its ball period is exactly 3.
    EXPECT_EQ(walk_ball<E>(point<E>(n3_re, n3_im), floatexp(1e-9), bits, 100, false, nothing).step, 3);
}

// The ball holds the orbits of the disc's points, computed apart in GNU
// MPFR at 400 bits, at every step: also where the radius (1e-60) is below
// the rounding of the walk's 176 bits, which is then most of the ball, and
// at 0.2 with the radius 0.05, where the orbit of 0.25 meets the ball's
// bound at step 2 (z_2 = c^2 + c, whose growth 2 c r + r^2 + r is the
// bound's): without the rounding or the r^2 the ball misses them.
TEST(DiscBall, BallHoldsTheOrbitsOfTheDisc)
{
    using E = kit_edition<3>;
    struct disc_case {
        const char *re, *im;
        double radius;
    };
    const disc_case cases[] = {{"-0.31858988", "0.62252567", 1e-3}, {"-0.31858988", "0.62252567", 1e-40},
                               {"0.26130122922020244", "0.48832321070951507", 1.95682e-6}, {"-1.905", "0.0025", 4e-3},
                               {"-0.31858988", "0.62252567", 1e-60}, {"0.2", "0", 0.05}};
    for (const auto& x : cases) {
        SCOPED_TRACE(std::string(x.re) + " " + std::to_string(x.radius));
        std::vector<floatexp> rho;
        std::vector<bigcomplex> center;
        const auto keep = [&](std::int32_t, const auto& z, const floatexp& r) {
            rho.push_back(r);
            bigreal_precision at(E::precision_bits);
            center.emplace_back(bigreal(z.re().get_mpfr()), bigreal(z.im().get_mpfr()));
        };
        walk_ball<E>(point<E>(x.re, x.im), floatexp(x.radius), E::precision_bits, 2000, false, keep);
        ASSERT_GE(rho.size(), 3u);
        // The orbit of the center at 400 bits, and of points on the rim.
        for (int i = 0; i <= 8; ++i) {
            const double angle = i == 8 ? 0.0 : 0.785398163397448309 * i;
            const double scale = i == 8 ? 0.0 : 1.0;
            mpfr_t cr, ci, zr, zi, t, u, dr, di;
            for (mpfr_ptr v : {cr, ci, zr, zi, t, u, dr, di}) mpfr_init2(v, 400);
            mpfr_set_str(cr, x.re, 10, MPFR_RNDN);
            mpfr_set_str(ci, x.im, 10, MPFR_RNDN);
            // The walk's center is c at 176 bits; the disc is around it.
            mpfr_prec_round(cr, E::precision_bits, MPFR_RNDN);
            mpfr_prec_round(ci, E::precision_bits, MPFR_RNDN);
            mpfr_prec_round(cr, 400, MPFR_RNDN);
            mpfr_prec_round(ci, 400, MPFR_RNDN);
            mpfr_set_d(t, x.radius * scale * std::cos(angle) * (1 - 1e-12), MPFR_RNDN);
            mpfr_add(cr, cr, t, MPFR_RNDN);
            mpfr_set_d(t, x.radius * scale * std::sin(angle) * (1 - 1e-12), MPFR_RNDN);
            mpfr_add(ci, ci, t, MPFR_RNDN);
            mpfr_set(zr, cr, MPFR_RNDN);
            mpfr_set(zi, ci, MPFR_RNDN);
            for (std::size_t k = 0; k < rho.size(); ++k) {
                // |z_k(c') - Z_k| against rho_k, in 400 bits.
                mpfr_sub(dr, zr, center[k].re().get_mpfr(), MPFR_RNDN);
                mpfr_sub(di, zi, center[k].im().get_mpfr(), MPFR_RNDN);
                mpfr_hypot(t, dr, di, MPFR_RNDN);
                EXPECT_LE(mpfr_get_ld(t, MPFR_RNDN), rho[k].to_long_double()) << "step " << k + 1;
                // z^2 + c'
                mpfr_sqr(t, zr, MPFR_RNDN);
                mpfr_sqr(u, zi, MPFR_RNDN);
                mpfr_sub(t, t, u, MPFR_RNDN);
                mpfr_mul(u, zr, zi, MPFR_RNDN);
                mpfr_mul_2ui(u, u, 1, MPFR_RNDN);
                mpfr_add(zr, t, cr, MPFR_RNDN);
                mpfr_add(zi, u, ci, MPFR_RNDN);
            }
            for (mpfr_ptr v : {cr, ci, zr, zi, t, u, dr, di}) mpfr_clear(v);
        }
    }
}

TEST(DiscBall, DiscBeyondTwoEscapesAndTheLimitIsSaid)
{
    using E = kit_edition<3>;
    const ball_walk far = walk_ball<E>(point<E>("2", "2"), floatexp(0.1), E::precision_bits, 100, false, nothing);
    EXPECT_EQ(far.end, ball_end::escaped);
    EXPECT_EQ(far.step, 1);
    // 0.3 lies outside the set, but its orbit takes some steps to leave.
    const ball_walk out = walk_ball<E>(point<E>("0.3", "0"), floatexp(1e-6), E::precision_bits, 1000, false, nothing);
    EXPECT_EQ(out.end, ball_end::escaped);
    EXPECT_GT(out.step, 2);
    // Inside the period-3 bulb's nucleus' disc, a limit of 2 steps comes first.
    const ball_walk short_walk =
        walk_ball<E>(point<E>(n3_re, n3_im), floatexp(1e-9), E::precision_bits, 2, false, nothing);
    EXPECT_EQ(short_walk.end, ball_end::limit);
    EXPECT_EQ(short_walk.step, 2);
}

TEST(DiscBall, CertificateHoldsAtTheNucleusOnly)
{
    using E = kit_edition<3>;
    const long bits = E::precision_bits;
    EXPECT_TRUE(certified_nucleus<E>(point<E>(n3_re, n3_im), floatexp(1e-10), bits, 3));
    EXPECT_TRUE(certified_nucleus<E>(point<E>(airplane, "0"), floatexp(1e-20), bits, 3));
    // 1e-6 off the root, a disc of 1e-10 holds no root.
    EXPECT_FALSE(certified_nucleus<E>(point<E>(n3_re, n3_im, "1e-6"), floatexp(1e-10), bits, 3));
    // The root has period 3, not 6: the ball of period 6 holds 0 at step 3.
    EXPECT_FALSE(certified_nucleus<E>(point<E>(n3_re, n3_im), floatexp(1e-10), bits, 6));
    // A disc below the rounding of 176 bits cannot be shown to hold it.
    EXPECT_FALSE(certified_nucleus<E>(point<E>(n3_re, n3_im), floatexp(1e-70), bits, 3));
    // At 1008 bits a disc of 1e-38 around the 40-digit nucleus holds the
    // root; one of 1e-45 does not (the digits are only good to 1e-40).
    using W = kit_edition<16>;
    EXPECT_TRUE(certified_nucleus<W>(point<W>(n3_re, n3_im), floatexp(1e-38), W::precision_bits, 3));
    EXPECT_FALSE(certified_nucleus<W>(point<W>(n3_re, n3_im), floatexp(1e-45), W::precision_bits, 3));
}

}  // namespace
