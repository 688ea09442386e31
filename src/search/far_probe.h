// The probe of a far start: the orbit of c made at fewer bits than the
// start's, and a proof that it serves the low type's solve from c as c's
// own would.
//
// Why.  Given a period p, the search solves it first in the low type along
// the orbit of c (perturbation.h), and that orbit is made at the start
// point's bits: the precision that tells c apart from its neighbours, which
// a component c lies in, or within a few sizes of, needs (the interior test
// at c, the multiplier, the first round of the deep solve on c's orbit).
// A component far from c needs far fewer: the low type's solve leaves its
// center about T's digits below its distance d from c, and a c moved by
// much less than 2^-64 d leads it to the same nucleus.  At the start's 3284
// bits of a point inside a component of period 278674, that orbit costs
// more than plain Newton does at the 1071 bits of the component of period
// 28280 on the way, 10^22 of its sizes away.
//
// The probe.  c_W, c rounded to W bits, is within 2^-W (|Re c| + |Im c|)
// of c.  Along the orbit Z_n of c_W made at W bits, the disc of radius
// r_1 = R + |c - c_W| around c_W, R = 2^(72 - W) (|Re c| + |Im c|), which
// holds the disc of radius R around c, has its image under z_n within
//     r_{n+1} = 2 |Z_n| r_n + r_n^2 + r_1 + 8 * 2^-W (|Z_n|^2 + |c|)
// of Z_n (z_{n+1}(c') - Z_{n+1} = (z_n(c') - Z_n)(z_n(c') + Z_n) + c' - c_W
// less the rounding of the step at W bits: squares, a product and sums each
// within 2^-W of their values), each r rounded up.  Where |Z_n| > r_n for
// every n <= p, no z_n vanishes on the disc: no nucleus of period p or a
// divisor of it lies within R of c, so the nucleus the solve finds is
// farther than 2^72 |c - c_W|, and moving c to c_W is below the low type's
// digits on that distance.  Where the image holds 0 at some step n the
// probe stops there: c may lie near a nucleus of period n, and that step
// tells nothing more.
//
// Which W.  A probe's orbit costs what an orbit at W bits costs, and a
// refused one is waste.  An orbit at W bits cannot tell how far below 2^-W
// the nearest nucleus lies, so nothing tells beforehand which W clears:
// one probe is made, at the widest rung (the kit's widths 240, 496, 752 and
// 1008, then a quarter more a rung in whole limbs, GNU MPFR) whose orbit
// step costs at most a quarter of one at the start's bits.  A narrower
// probe's disc holds the wider's, so where the widest is refused a
// narrower one is too, up to the slack of the bound (a climb from the
// narrowest would lose each refusal below on the way); where it clears, it
// costs about a quarter of the orbit it stands for.  A start near its
// component, or one whose nucleus lies within the widest R, loses the
// probe's steps up to the refusal: about a quarter of c's orbit at most,
// and mostly far less, as the probe stops at the first nucleus on the way
// within R.  The costs are a table of orbit steps measured once
// (bench/README.md, "Far starts"); only their ratios count.
#ifndef FINDER_FAR_PROBE_H
#define FINDER_FAR_PROBE_H

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bigreal.h"
#include "full_precision.h"
#include "perturbation.h"

// The image of the probe's disc along the orbit of c_W: r_n, rounded up.
// Each long double operation rounds to nearest within 2^-64 of its value,
// and every term is positive, so a factor of 1 + 2^-50 a step (and a
// margin of 2^-48 on |Z| read from the low type, whose own rounding is at
// most 2^-53) keeps r above its value and |Z| below.
class probe_disc {
public:
    // r_1 and the orbit's precision, |Re c| + |Im c| bounding |c| (and
    // |c_W|).
    probe_disc(long double r1, long double c_size, mpfr_prec_t bits)
        : r1_(r1), r_(r1), c_size_(c_size), unit8_(std::ldexp(8.0L, static_cast<int>(-bits)))
    {
    }

    // Z_n, as read in the low type (n = 1, 2, ... in turn): whether the
    // image of the disc under z_n keeps 0 out (|Z_n| > r_n); r then moves
    // on to r_{n+1}.
    bool step(long double zr, long double zi)
    {
        const long double z = std::sqrt(zr * zr + zi * zi);
        const long double lo = z * (1.0L - 0x1p-48L), hi = z * (1.0L + 0x1p-48L);
        const bool clear = lo > r_;
        r_ = (2.0L * hi * r_ + r_ * r_ + r1_ + unit8_ * (hi * hi + c_size_)) * (1.0L + 0x1p-50L);
        return clear;
    }

    long double radius() const { return r_; }

private:
    long double r1_, r_, c_size_, unit8_;
};

namespace far_probe_detail {

// |Re c| + |Im c|, rounded up.
inline long double size_of(const bigcomplex& c)
{
    return (std::fabs(mpfr_get_ld(c.re().get_mpfr(), MPFR_RNDA)) + std::fabs(mpfr_get_ld(c.im().get_mpfr(), MPFR_RNDA))) *
           (1.0L + 0x1p-60L);
}

// The widest probe: long double keeps R = 2^(72 - W) |c| in its range.
constexpr mpfr_prec_t widest_probe_bits = 16000;

// Nanoseconds of an orbit step at `bits` (the kit at its widths, GNU MPFR
// beyond, as full_precision_bits rounds): measured once on the machine of
// bench/README.md; only the ratios of two of them are used.
inline double step_cost(mpfr_prec_t bits)
{
    const mpfr_prec_t b = full_precision_bits(bits);
    if (b <= 240) return 63;
    if (b <= 496) return 128;
    if (b <= 752) return 225;
    if (b <= widest_kit_bits) return 369;
    // GNU MPFR: 477 ns at 1088 bits, 700 at 1600, 940 at 2048, 1293 at
    // 2560, 1779 at 3284, 2503 at 4048; about as b^1.5 beyond.
    static const double at[][2] = {{1008, 425}, {1088, 477}, {1600, 700}, {2048, 940},
                                   {2560, 1293}, {3284, 1779}, {4048, 2503}};
    const double x = static_cast<double>(b);
    for (std::size_t i = 1; i < sizeof at / sizeof at[0]; ++i)
        if (x <= at[i][0]) return at[i - 1][1] + (x - at[i - 1][0]) * (at[i][1] - at[i - 1][1]) / (at[i][0] - at[i - 1][0]);
    return 2503 * std::pow(x / 4048, 1.5);
}

// The narrowest rung of at least `bits`: a kit width, or whole limbs beyond.
inline mpfr_prec_t rung_of(mpfr_prec_t bits)
{
    const mpfr_prec_t b = full_precision_bits(std::max<mpfr_prec_t>(bits, 240));
    return b <= widest_kit_bits ? b : (b + 63) / 64 * 64;
}

// The rung after `bits` on the ladder: the next kit width, then a quarter
// more a rung.
inline mpfr_prec_t next_rung(mpfr_prec_t bits)
{
    if (bits < widest_kit_bits) return rung_of(bits + 1);
    return rung_of(bits + bits / 4);
}

// The probe's rung for a start whose digits need `start_bits`: the widest
// on the ladder whose orbit step costs at most a quarter of one at those
// bits, or 0 where none does.
inline mpfr_prec_t probe_rung(mpfr_prec_t start_bits)
{
    const double most = 0.25 * step_cost(start_bits);
    mpfr_prec_t best = 0;
    for (mpfr_prec_t b = rung_of(240); b <= widest_probe_bits && b < full_precision_bits(start_bits) &&
                                       step_cost(b) <= most;
         b = next_rung(b))
        best = b;
    return best;
}

}  // namespace far_probe_detail

// What a probe at `bits` found: whether its disc's image kept 0 out to step
// p (and the orbit then runs to p, or where it escaped), or where it
// stopped.
template <class T>
struct far_probe {
    bool clear = false;
    std::int32_t stopped = 0;        // the step of the refusal
    reference_orbit<T> orbit;        // Z_0 ... Z_p of c_W (when clear)
};

// The probe at `bits` of the disc of radius `radius` around c (the caller's
// R; 2^(72 - bits) |c| for the search), `step(n, r_n)` shown each radius;
// `progress(k)` as make_reference's.  An orbit that escapes is refused too:
// c's own then escapes near the same step, and is made as it is.
template <class T, class Progress, class Watch>
far_probe<T> probe_far(const bigcomplex& c, std::int32_t p, mpfr_prec_t bits, long double radius,
                       Progress&& progress, Watch&& step)
{
    const long double size = far_probe_detail::size_of(c);
    probe_disc disc(radius + size * std::ldexp(1.0L, static_cast<int>(-bits)) * (1.0L + 0x1p-60L), size, bits);
    far_probe<T> out;
    out.orbit.reserve(static_cast<std::size_t>(p) + 1);
    out.orbit.push_back({});
    with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        direct_orbit<E> orbit(full_value<E>(c));
        const T escape(4.5L);
        for (std::int32_t k = 1; k <= p; ++k) {
            if ((k & (reference_progress_interval - 1)) == 0) progress(k);
            const lowcomplex<T> z = to_low<T>(orbit.next());
            out.orbit.push_back(z);
            step(k, disc.radius());
            if (!disc.step(as_long_double(z.re), as_long_double(z.im)) || norm(z) > escape) {
                out.stopped = k;
                return 0;
            }
        }
        out.clear = true;
        return 0;
    });
    if (!out.clear) out.orbit = {};
    return out;
}

template <class T, class Progress>
far_probe<T> probe_far(const bigcomplex& c, std::int32_t p, mpfr_prec_t bits, Progress&& progress)
{
    const long double R = far_probe_detail::size_of(c) * std::ldexp(1.0L, static_cast<int>(72 - bits));
    return probe_far<T>(c, p, bits, R, progress, [](std::int32_t, long double) {});
}

// The orbit of c for the low type's solve of period p from a start whose
// digits need `start_bits`, by one probe at the widest rung whose orbit
// step costs at most a quarter of one at the start's bits; `orbit_bits` is
// set to that rung where its probe cleared, or left 0 (c's own orbit at the
// start's bits is then made as before).  `progress(k, bits)` as the probe's
// orbit goes.
template <class T, class Progress>
reference_orbit<T> probed_reference(const bigcomplex& c, std::int32_t p, mpfr_prec_t start_bits,
                                    mpfr_prec_t& orbit_bits, Progress&& progress)
{
    orbit_bits = 0;
    const mpfr_prec_t rung = far_probe_detail::probe_rung(start_bits);
    if (rung == 0 || !(far_probe_detail::size_of(c) > 0.0L)) return {};
    auto probe = probe_far<T>(c, p, rung, [&](std::int32_t k) { progress(k, rung); });
    if (!probe.clear) return {};
    orbit_bits = rung;
    return std::move(probe.orbit);
}

#endif
