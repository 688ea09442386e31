// The offsets carried in pairs of long doubles (wide_offset.h), each piece
// against GNU MPFR at several hundred bits: the error-free sum and product
// exact, a pair's sum and product within the bounds the proof takes, the
// second words of an orbit's values within 2^-127 of them, and a whole pass
// of eps along an orbit against the orbit of c0 + delta made in plain MPFR
// calls at twice the bits, at a shallow point and a deep one, where long
// double's offset is far off; and Newton's method on the offset in pairs
// (wide_newton) against the nucleus found by plain Newton at twice the
// bits, and where it must give up.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "big_edition.h"
#include "bigreal.h"
#include "mpfr_reference.h"
#include "perturbation.h"
#include "wide_offset.h"

namespace {

// A scratch MPFR value of 600 bits: pairs and their products fit exactly.
struct big {
    mpfr_t v;
    big()
    {
        mpfr_init2(v, 600);
        mpfr_set_zero(v, 1);
    }
    ~big() { mpfr_clear(v); }
    big(const big&) = delete;
    big& operator=(const big&) = delete;
};

void set_pair(mpfr_ptr out, const wide_real& x)
{
    big lo;
    mpfr_set_ld(out, x.hi, MPFR_RNDN);
    mpfr_set_ld(lo.v, x.lo, MPFR_RNDN);
    mpfr_add(out, out, lo.v, MPFR_RNDN);  // exact at 600 bits for these exponents
}

// log2 |a - b| / scale, -inf for equal.
double log2_error(mpfr_srcptr a, mpfr_srcptr b, long double scale)
{
    big d;
    mpfr_sub(d.v, a, b, MPFR_RNDN);
    if (mpfr_zero_p(d.v)) return -INFINITY;
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, d.v, MPFR_RNDN);
    return std::log2(std::fabs(m)) + static_cast<double>(e) - static_cast<double>(std::log2(scale));
}

// A normalized pair of random sign and exponent around 2^k.
wide_real random_pair(std::mt19937_64& rng, int k)
{
    std::uniform_real_distribution<long double> u(0.5L, 1.0L);
    const long double hi = std::ldexp(u(rng), k) * ((rng() & 1) ? -1 : 1);
    const long double lo = std::ldexp(u(rng), k - 65) * ((rng() & 1) ? -1 : 1);
    const wide_real s = wide_detail::two_sum(hi, lo);
    return s;
}

TEST(WideOffset, ErrorFreeSumAndProductAreExact)
{
    std::mt19937_64 rng(11);
    big a, b, want, got;
    for (int i = 0; i < 20000; ++i) {
        const int k = static_cast<int>(rng() % 400) - 200;
        const wide_real x = random_pair(rng, k), y = random_pair(rng, k - static_cast<int>(rng() % 100));
        const wide_real s = wide_detail::two_sum(x.hi, y.hi);
        const wide_real p = wide_detail::two_prod(x.hi, y.hi);
        mpfr_set_ld(a.v, x.hi, MPFR_RNDN);
        mpfr_set_ld(b.v, y.hi, MPFR_RNDN);
        mpfr_add(want.v, a.v, b.v, MPFR_RNDN);
        set_pair(got.v, s);
        ASSERT_TRUE(mpfr_equal_p(want.v, got.v)) << "sum, case " << i;
        mpfr_mul(want.v, a.v, b.v, MPFR_RNDN);
        set_pair(got.v, p);
        ASSERT_TRUE(mpfr_equal_p(want.v, got.v)) << "product, case " << i;
    }
}

// The bounds that the proof takes for the sum and the product of pairs:
// 3 u^2 (|x.hi| + |y.hi|) and 8 u^2 |x.hi| |y.hi|, u = 2^-64; and both
// results normalized (|lo| at most half a unit of hi's last place).  The
// sums include near cancellations, where the pair's own error is largest.
TEST(WideOffset, PairSumAndProductWithinTheirBounds)
{
    std::mt19937_64 rng(12);
    big a, b, want, got;
    double worst_sum = -INFINITY, worst_product = -INFINITY;
    for (int i = 0; i < 20000; ++i) {
        const int k = static_cast<int>(rng() % 400) - 200;
        const wide_real x = random_pair(rng, k);
        wide_real y = random_pair(rng, k - static_cast<int>(rng() % 70));
        if (i % 4 == 0) y = {-x.hi * (1 + std::ldexp(1.0L, -static_cast<int>(rng() % 60))), y.lo};
        set_pair(a.v, x);
        set_pair(b.v, y);
        const wide_real s = add(x, y);
        mpfr_add(want.v, a.v, b.v, MPFR_RNDN);
        set_pair(got.v, s);
        const long double sum_scale = std::fabs(x.hi) + std::fabs(y.hi);
        const double es = log2_error(want.v, got.v, sum_scale);
        ASSERT_LE(es, std::log2(3.0) - 128) << "sum, case " << i;
        worst_sum = std::max(worst_sum, es);
        ASSERT_LE(std::fabs(s.lo), std::ldexp(std::fabs(s.hi), -64)) << "sum not normalized, case " << i;

        const wide_real p = mul(x, y);
        mpfr_mul(want.v, a.v, b.v, MPFR_RNDN);
        set_pair(got.v, p);
        const double ep = log2_error(want.v, got.v, std::fabs(x.hi) * std::fabs(y.hi));
        ASSERT_LE(ep, 3 - 128) << "product, case " << i;
        worst_product = std::max(worst_product, ep);
        ASSERT_LE(std::fabs(p.lo), std::ldexp(std::fabs(p.hi), -64)) << "product not normalized, case " << i;
    }
    // Far below long double's own rounding (2^-64): the pairs are wide.
    EXPECT_LT(worst_sum, -120);
    EXPECT_LT(worst_product, -120);
}

// One step of the offset, (2 Z + eps) eps + delta, against the exact value
// at 600 bits: within 2^-118 of (2|Z| + |eps|)|eps| + |delta| (the bound
// the proof takes), for offsets far below Z, near it, and with delta
// dominating; and the result normalized.
TEST(WideOffset, StepWithinItsBound)
{
    std::mt19937_64 rng(13);
    double worst = -INFINITY;
    for (int i = 0; i < 20000; ++i) {
        const int kz = static_cast<int>(rng() % 6) - 4;
        const int ke = kz - static_cast<int>(rng() % 200);
        const int kd = ke - static_cast<int>(rng() % 40) + 20;
        const wide_complex Z{random_pair(rng, kz), {random_pair(rng, kz).hi, 0.0L}};
        const wide_complex eps{random_pair(rng, ke), random_pair(rng, ke)};
        const wide_complex delta{random_pair(rng, kd), random_pair(rng, kd)};
        const wide_complex got = wide_step(eps, Z, delta);
        big zr, zi, er, ei, dr, di, wr, wi, a, b, want_re, want_im, g;
        set_pair(zr.v, Z.re);
        set_pair(zi.v, Z.im);
        set_pair(er.v, eps.re);
        set_pair(ei.v, eps.im);
        set_pair(dr.v, delta.re);
        set_pair(di.v, delta.im);
        mpfr_mul_2ui(wr.v, zr.v, 1, MPFR_RNDN);
        mpfr_add(wr.v, wr.v, er.v, MPFR_RNDN);
        mpfr_mul_2ui(wi.v, zi.v, 1, MPFR_RNDN);
        mpfr_add(wi.v, wi.v, ei.v, MPFR_RNDN);
        mpfr_mul(a.v, wr.v, er.v, MPFR_RNDN);
        mpfr_mul(b.v, wi.v, ei.v, MPFR_RNDN);
        mpfr_sub(want_re.v, a.v, b.v, MPFR_RNDN);
        mpfr_add(want_re.v, want_re.v, dr.v, MPFR_RNDN);
        mpfr_mul(a.v, wr.v, ei.v, MPFR_RNDN);
        mpfr_mul(b.v, wi.v, er.v, MPFR_RNDN);
        mpfr_add(want_im.v, a.v, b.v, MPFR_RNDN);
        mpfr_add(want_im.v, want_im.v, di.v, MPFR_RNDN);
        set_pair(a.v, got.re);
        set_pair(b.v, got.im);
        mpfr_sub(a.v, a.v, want_re.v, MPFR_RNDN);
        mpfr_sub(b.v, b.v, want_im.v, MPFR_RNDN);
        mpfr_hypot(g.v, a.v, b.v, MPFR_RNDN);
        const auto mag = [](const wide_complex& z) {
            return std::hypot(z.re.hi, z.im.hi);
        };
        const long double terms = (2 * mag(Z) + mag(eps)) * mag(eps) + mag(delta);
        const double e = mpfr_zero_p(g.v) ? -static_cast<double>(INFINITY)
                                          : std::log2(mpfr_get_d(g.v, MPFR_RNDN)) - static_cast<double>(std::log2(terms));
        ASSERT_LE(e, -118) << "case " << i;
        worst = std::max(worst, e);
        ASSERT_LE(std::fabs(got.re.lo), std::ldexp(std::fabs(got.re.hi), -64)) << "case " << i;
        ASSERT_LE(std::fabs(got.im.lo), std::ldexp(std::fabs(got.im.hi), -64)) << "case " << i;
    }
    // Far below long double's own rounding.
    EXPECT_LT(worst, -120);
}

// The second word of a value: the nearest long double and it within
// 2^-127 of the value, at the kit's widths and beyond, on ties (to even,
// either way), carries through the top limb, an exact long double, and
// values far down in the range (there through MPFR).
TEST(WideOffset, SecondWordsWithinTheirBound)
{
    gmp_randstate_t random;
    gmp_randinit_default(random);
    gmp_randseed_ui(random, 23);
    for (mpfr_prec_t bits : {65, 128, 129, 176, 1008, 1071, 3000}) {
        mpfr_t x, rest;
        mpfr_inits2(bits, x, rest, static_cast<mpfr_ptr>(nullptr));
        for (int i = 0; i < 3000; ++i) {
            mpfr_urandomb(x, random);
            if (i % 5 == 0) {
                // a tie of the top 64 bits: odd or even, with or without a tail
                mpfr_set_ui_2exp(x, (std::uint64_t{1} << 63) + static_cast<unsigned>(i % 2), 1, MPFR_RNDN);
                mpfr_add_ui(x, x, 1, MPFR_RNDN);
                if (bits > 130 && i % 3 == 0) {
                    mpfr_set_ui_2exp(rest, 1, -130, MPFR_RNDN);
                    mpfr_mul_2si(x, x, -65, MPFR_RNDN);
                    mpfr_add(x, x, rest, MPFR_RNDN);
                }
            }
            if (i % 7 == 0) mpfr_set_ld(x, 0.3L, MPFR_RNDN);  // a long double exactly
            if (i % 11 == 0) {
                // 64 ones and more: the nearest carries into the next power of two
                mpfr_set_ui_2exp(x, 1, 0, MPFR_RNDN);
                mpfr_set_ui_2exp(rest, 1, -80, MPFR_RNDN);
                mpfr_sub(x, x, rest, MPFR_RNDN);
            }
            const long shift = i % 13 == 0 ? -16250 - (i % 40) : (i % 400) - 200;
            mpfr_mul_2si(x, x, shift, MPFR_RNDN);
            if (i % 3 == 0) mpfr_neg(x, x, MPFR_RNDN);
            const long double hi = low_from_mpfr<long double>(x);
            ASSERT_EQ(hi, mpfr_get_ld(x, MPFR_RNDN)) << bits << " bits, case " << i;
            const long double lo = wide_detail::second_word(x);
            if (mpfr_zero_p(x)) continue;
            mpfr_t left, part;
            mpfr_inits2(bits + 200, left, part, static_cast<mpfr_ptr>(nullptr));
            mpfr_set_ld(part, hi, MPFR_RNDN);
            mpfr_sub(left, x, part, MPFR_RNDN);
            mpfr_set_ld(part, lo, MPFR_RNDN);
            mpfr_sub(left, left, part, MPFR_RNDN);
            mpfr_div(left, left, x, MPFR_RNDN);
            // |left| < 2^mpfr_get_exp(left)
            const long ex = mpfr_zero_p(left) ? -100000 : static_cast<long>(mpfr_get_exp(left));
            mpfr_clears(left, part, static_cast<mpfr_ptr>(nullptr));
            ASSERT_LE(ex, -127) << bits << " bits, case " << i;
        }
        mpfr_clears(x, rest, static_cast<mpfr_ptr>(nullptr));
    }
    gmp_randclear(random);
}

// The pass of eps in pairs along an orbit of c0 made at `bits` (its values
// and second words, make_reference), against eps_n = z_n(c0 + delta) - Z_n
// from two orbits of plain MPFR calls: Z_n of c0 at `bits` (the values the
// reference rounds) and z_n of c0 + delta at twice the bits.  The pairs'
// error relative to |eps| stays below 2^-100 over the whole pass (the
// proof's bound allows 2^-112 grown with the period); long double's own
// pass is off by more than 2^-70 of it.
struct pass_case {
    const char* name;
    const char* re;
    const char* im;
    long period;
    mpfr_prec_t bits;
    double delta_log2;  // |delta|
};

void step_mpfr(mpfr_ptr zr, mpfr_ptr zi, mpfr_srcptr cr, mpfr_srcptr ci, mpfr_ptr t1, mpfr_ptr t2, mpfr_ptr t3)
{
    mpfr_sqr(t1, zr, MPFR_RNDN);
    mpfr_sqr(t2, zi, MPFR_RNDN);
    mpfr_mul(t3, zr, zi, MPFR_RNDN);
    mpfr_sub(zr, t1, t2, MPFR_RNDN);
    mpfr_add(zr, zr, cr, MPFR_RNDN);
    mpfr_mul_2ui(zi, t3, 1, MPFR_RNDN);
    mpfr_add(zi, zi, ci, MPFR_RNDN);
}

TEST(WideOffset, PassAgainstMpfrAtTwiceTheBits)
{
    // A point beside the period-304 center near -0.3186 + 0.6225i, and the
    // nucleus of the real island of period 250 near -2 (size about 1e-299,
    // by the independent plain Newton), each with delta far below its
    // scale, as a deep solve's round has it.
    mpfr_pair island("-2", "0", 2 * 1128);
    ASSERT_GT(reference_nucleus(island, 250), 0);
    const double island_log2_size = reference_log2_size(island, 250);
    char* island_re = nullptr;
    mpfr_asprintf(&island_re, "%.400Re", island.re);
    const std::string island_text = island_re;
    mpfr_free_str(island_re);
    const pass_case cases[] = {
        {"period 304", "-0.31858988", "0.62252567", 304, 240, -40},
        {"real island of period 250", island_text.c_str(), "0", 250, 1128, island_log2_size - 3},
    };
    for (const pass_case& x : cases) {
        SCOPED_TRACE(x.name);
        const mpfr_prec_t bits = x.bits;
        const mpfr_prec_t twice = 2 * bits;
        // delta = 2^delta_log2 (0.6 + 0.8i), a pair exactly.
        const long double dre = std::ldexp(0.6L, static_cast<int>(x.delta_log2));
        const long double dim = std::ldexp(0.8L, static_cast<int>(x.delta_log2));
        const wide_complex delta{{dre, 0.0L}, {dim, 0.0L}};
        reference_second_words second;
        reference_orbit<long double> Z;
        {
            bigreal_precision at(bits);
            bigcomplex c0;
            mpfr_set_str(c0.re().raw(), x.re, 10, MPFR_RNDN);
            mpfr_set_str(c0.im().raw(), x.im, 10, MPFR_RNDN);
            Z = make_reference<long double, big_edition>(c0, static_cast<std::int32_t>(x.period),
                                                         [](std::int32_t) {}, &second);
        }
        ASSERT_EQ(Z.size(), static_cast<std::size_t>(x.period) + 1);
        ASSERT_EQ(second.size(), Z.size());
        // Z_n at `bits` and z_n of c1 = c0 + delta at twice the bits.
        mpfr_pair c0(x.re, x.im, bits), c1(twice), z0(bits), z1(twice);
        mpfr_set(c1.re, c0.re, MPFR_RNDN);
        mpfr_set(c1.im, c0.im, MPFR_RNDN);
        {
            mpfr_t d;
            mpfr_init2(d, 64);
            mpfr_set_ld(d, dre, MPFR_RNDN);
            mpfr_add(c1.re, c1.re, d, MPFR_RNDN);
            mpfr_set_ld(d, dim, MPFR_RNDN);
            mpfr_add(c1.im, c1.im, d, MPFR_RNDN);
            mpfr_clear(d);
        }
        mpfr_t t1, t2, t3, u1, u2, u3, er, ei, got;
        mpfr_inits2(bits, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
        mpfr_inits2(twice, u1, u2, u3, er, ei, got, static_cast<mpfr_ptr>(nullptr));
        wide_complex eps = delta;
        lowcomplex<long double> low{dre, dim};
        const lowcomplex<long double> low_delta{dre, dim};
        double worst = -INFINITY, worst_low = -INFINITY;
        for (long n = 1; n <= x.period; ++n) {
            step_mpfr(z0.re, z0.im, c0.re, c0.im, t1, t2, t3);
            step_mpfr(z1.re, z1.im, c1.re, c1.im, u1, u2, u3);
            // The true offset, and |eps_true| to scale the errors.
            mpfr_sub(er, z1.re, z0.re, MPFR_RNDN);
            mpfr_sub(ei, z1.im, z0.im, MPFR_RNDN);
            mpfr_hypot(got, er, ei, MPFR_RNDN);
            const long double scale = mpfr_get_ld(got, MPFR_RNDN);
            const auto error_of = [&](const wide_real& re, const wide_real& im) {
                big a, b;
                set_pair(a.v, re);
                set_pair(b.v, im);
                mpfr_sub(a.v, a.v, er, MPFR_RNDN);
                mpfr_sub(b.v, b.v, ei, MPFR_RNDN);
                mpfr_hypot(a.v, a.v, b.v, MPFR_RNDN);
                if (mpfr_zero_p(a.v)) return -static_cast<double>(INFINITY);
                return std::log2(mpfr_get_d(a.v, MPFR_RNDN)) - static_cast<double>(std::log2(scale));
            };
            worst = std::max(worst, error_of(eps.re, eps.im));
            worst_low = std::max(worst_low, error_of({low.re, 0.0L}, {low.im, 0.0L}));
            if (n == x.period) break;
            const wide_complex Zw{{Z[n].re, second[n].re}, {Z[n].im, second[n].im}};
            eps = wide_step(eps, Zw, delta);
            low = (Z[n] + Z[n] + low) * low + low_delta;
        }
        mpfr_clears(t1, t2, t3, u1, u2, u3, er, ei, got, static_cast<mpfr_ptr>(nullptr));
        EXPECT_LT(worst, -100);
        EXPECT_GT(worst_low, -70);
    }
}

// Newton's method in pairs from 2^300 sizes of the real island of period
// 250 (its nucleus by the independent plain Newton at twice the bits), from
// the offset to it off by 2^-50 of itself (what Newton's method in long
// double leaves) and by 2^-20: the offset reached lies within 2^-100 of
// the true one, where long double's own digits end near 2^-64.  It gives up
// (made false, the offset as given) on an orbit cut short of p steps, and
// from a point outside the set, whose orbit leaves the reference's range.
TEST(WideOffset, NewtonInPairsAgainstTheNucleusAtTwiceTheBits)
{
    constexpr long q = 250;
    constexpr mpfr_prec_t bits = 1128;
    mpfr_pair nucleus("-2", "0", 2 * bits);
    ASSERT_GT(reference_nucleus(nucleus, q), 0);
    const double log2_size = reference_log2_size(nucleus, q);
    const long away = static_cast<long>(log2_size) + 300;
    // c0 = nucleus + 2^away e^0.3i, at `bits`; t = nucleus - c0 at twice.
    mpfr_pair c0(bits), t(2 * bits);
    mpfr_set_d(c0.re, std::cos(0.3), MPFR_RNDN);
    mpfr_mul_2si(c0.re, c0.re, away, MPFR_RNDN);
    mpfr_add(c0.re, c0.re, nucleus.re, MPFR_RNDN);
    mpfr_set_d(c0.im, std::sin(0.3), MPFR_RNDN);
    mpfr_mul_2si(c0.im, c0.im, away, MPFR_RNDN);
    mpfr_sub(t.re, nucleus.re, c0.re, MPFR_RNDN);
    mpfr_sub(t.im, nucleus.im, c0.im, MPFR_RNDN);
    reference_second_words second;
    reference_orbit<long double> Z;
    {
        bigreal_precision at(bits);
        const bigcomplex c(bigreal(c0.re), bigreal(c0.im));
        Z = make_reference<long double, big_edition>(c, static_cast<std::int32_t>(q), [](std::int32_t) {}, &second);
    }
    ASSERT_EQ(Z.size(), static_cast<std::size_t>(q) + 1);
    const long double tre = mpfr_get_ld(t.re, MPFR_RNDN), tim = mpfr_get_ld(t.im, MPFR_RNDN);
    const long double scale = std::hypot(tre, tim);
    const auto error_log2 = [&](const wide_complex& d) {
        big a, b;
        set_pair(a.v, d.re);
        set_pair(b.v, d.im);
        mpfr_sub(a.v, a.v, t.re, MPFR_RNDN);
        mpfr_sub(b.v, b.v, t.im, MPFR_RNDN);
        mpfr_hypot(a.v, a.v, b.v, MPFR_RNDN);
        if (mpfr_zero_p(a.v)) return -static_cast<double>(INFINITY);
        return std::log2(mpfr_get_d(a.v, MPFR_RNDN)) - static_cast<double>(std::log2(scale));
    };
    for (const int off : {50, 20}) {
        SCOPED_TRACE("start off by 2^-" + std::to_string(off));
        const long double k = 1 + std::ldexp(1.0L, -off);
        const wide_complex from{{tre * k, 0.0L}, {tim * k, 0.0L}};
        EXPECT_GT(error_log2(from), -off - 2);
        const wide_newton_result w = wide_newton(static_cast<std::int32_t>(q), Z, second, from);
        ASSERT_TRUE(w.made);
        EXPECT_GE(w.steps, 1);
        EXPECT_LT(error_log2(w.delta), -100);
    }
    {
        SCOPED_TRACE("an orbit cut short");
        const reference_orbit<long double> cut(Z.begin(), Z.end() - 1);
        const wide_complex from{{tre, 0.0L}, {tim, 0.0L}};
        const wide_newton_result w = wide_newton(static_cast<std::int32_t>(q), cut, second, from);
        EXPECT_FALSE(w.made);
        EXPECT_EQ(w.delta.re.hi, tre);
        EXPECT_EQ(w.delta.im.hi, tim);
    }
    {
        SCOPED_TRACE("from c0 + i/256, outside the set");
        const wide_complex from{{0.0L, 0.0L}, {0.00390625L, 0.0L}};
        const wide_newton_result w = wide_newton(static_cast<std::int32_t>(q), Z, second, from);
        EXPECT_FALSE(w.made);
        EXPECT_EQ(w.steps, 0);
    }
}

}  // namespace
