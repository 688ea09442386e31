// The proof that a printed Misiurewicz point is there: a disc around it
// that holds exactly one point of preperiod k and period p, both least.
//
// Theorem.  Let s(c) = z_{k-1+p}(c) + z_{k-1}(c), k >= 2, the function the
// solve runs on (misiurewicz.h), and D = D(c1, R).  If, over D,
//   (a) the Krawczyk test of certify.h holds for s: with Y = 1/s~'(c1),
//       kappa = sup |1 - Y s'| < 1/2 and |Y s(c1)| <= (1 - kappa) r <= R;
//   (b) z_{k-1}(c) != 0;
//   (c) z_{k+p/q}(c) != z_k(c) for every prime q of p,
// then s has exactly one root c* in D, within r of c1, and c* has least
// preperiod k and least period p; no other point of preperiod k and period
// p lies in D.  Why: z_{k+p} - z_k = (z_{k-1+p} - z_{k-1}) s, so s(c*) = 0
// makes z_{k+p} = z_k (preperiod at most k, period dividing p).  Were
// z_{j+p} = z_j for some j < k, then z_{k-1+p} = z_{k-1}, which with s = 0
// gives z_{k-1} = 0, against (b): the preperiod is k.  A period d properly
// dividing p divides some p/q, and z_{k+d} = z_k would give
// z_{k+p/q} = z_k, against (c).  Conversely every point of preperiod
// exactly k and period p in D is a root of s (z_{k+p} = z_k and
// z_{k-1+p} != z_{k-1}), so it is c*.
//
// How the bounds are made: as for a nucleus (certify.h).  The orbit Z^_n
// of a point c0 is made at `bits`, each real operation rounded to nearest,
// and kept as Z~_n in long double (the nearest to each); the proof is made
// at c1 = c0 + delta along the perturbed orbit eps~_n of delta in long
// double, and bounds, in ubump (umag where anything underflows; every
// operation rounded up), how far the orbit of any c in D can be from it
// (with u = 2^-bits, t = 2^(1 - digits of the low type)): K_n >= |z_n(c) - Z^_n - eps~_n| over D (K_1 = R,
// K_{n+1} = 2 (A_n + |eps~_n|) K_n + K_n^2 + R + u_n + eps~'s own
// rounding), K0_n the same at c1 (R = 0), G_n = K_n + t (|Z~_n| + |S_n|)
// >= |z_n(c) - S_n| for S_n = Z~_n + eps~_n, and F_n >= |z_n'(c) - D~_n|
// with D~ the derivative carried in floatexp along S_n.  The values the
// tests compare (s(c1), z_{k-1}, z_{k+p/q} - z_k) are differences of
// values near each other, far below the 53 bits of Z~: they are formed
// from the full values Z^ at those steps plus the offsets eps~, in MPFR,
// each rounding of the sums counted.
//
// Below long double's range (a derivative beyond 1e4900), the same in
// floatexp along the same Z~ rounded once more (within 2^-52 of Z^, its t).
//
// Where the orbit comes from.  The solve's last round (misiurewicz.h: its
// reference orbit at c_ref, or, solved in full precision, its last pass at
// the point before the last Newton step), at the bits printed, keeps Z~
// and the full values the proof reads: the proof then costs no orbit of
// its own, only the bounds' recurrences, and delta is the point's offset.  Without it (an orbit too long to keep, or a point given from
// outside) the orbit is made here at c1 itself, delta = 0, streamed: no
// step is kept but the few the tests read.  The printed decimal is
// compared exactly by certify_printed.
#ifndef FINDER_CERTIFY_MISIUREWICZ_H
#define FINDER_CERTIFY_MISIUREWICZ_H

#include <mpfr.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include "bigreal.h"
#include "certify.h"
#include "floatexp.h"
#include "low_mpfr.h"
#include "lowcomplex.h"
#include "misiurewicz.h"

namespace certify_misiurewicz_detail {

// |x| rounded up.
inline umag upper_of(mpfr_srcptr x)
{
    if (mpfr_zero_p(x)) return umag();
    long e = 0;
    const double d = std::fabs(mpfr_get_d_2exp(&e, x, MPFR_RNDA));
    return umag::of(d) * umag::power_of_two(e);
}

// A sum of full values and offsets (each with a sign), formed in MPFR at
// `prec` to nearest, and the bound of that rounding: every addition is
// off by at most 2^-prec of its result in each part.
class rounded_sum {
public:
    explicit rounded_sum(mpfr_prec_t prec) : u_(umag::power_of_two(-prec))
    {
        mpfr_inits2(prec, re_, im_, static_cast<mpfr_ptr>(nullptr));
        mpfr_init2(x_, std::max<mpfr_prec_t>(prec, 64));
        mpfr_set_zero(re_, 1);
        mpfr_set_zero(im_, 1);
    }
    ~rounded_sum() { mpfr_clears(re_, im_, x_, static_cast<mpfr_ptr>(nullptr)); }
    rounded_sum(const rounded_sum&) = delete;
    rounded_sum& operator=(const rounded_sum&) = delete;

    void add(const bigcomplex& z, int sign)
    {
        add_part(re_, z.re().get_mpfr(), sign);
        add_part(im_, z.im().get_mpfr(), sign);
    }
    template <class T>
    void add(const lowcomplex<T>& z, int sign)
    {
        low_to_mpfr(x_, z.re);  // exact: 64 bits at most
        add_part(re_, x_, sign);
        low_to_mpfr(x_, z.im);
        add_part(im_, x_, sign);
    }
    // |sum| rounded up, the roundings of the sum included.
    umag upper()
    {
        mpfr_hypot(x_, re_, im_, MPFR_RNDU);
        return upper_of(x_) * (umag::of(1.0) + umag::power_of_two(-40)) + error_;
    }
    // Whether |sum| exceeds b, the roundings of the sum counted against it.
    bool above(const umag& b)
    {
        mpfr_hypot(x_, re_, im_, MPFR_RNDD);
        if (mpfr_zero_p(x_)) return false;
        long e = 0;
        const double d = mpfr_get_d_2exp(&e, x_, MPFR_RNDZ);
        const umag lower = (umag::of(d) * umag::power_of_two(e)).lower();
        return b + error_ < lower;
    }

private:
    void add_part(mpfr_ptr to, mpfr_srcptr x, int sign)
    {
        if (sign > 0) mpfr_add(to, to, x, MPFR_RNDN);
        else mpfr_sub(to, to, x, MPFR_RNDN);
        error_ = error_ + u_ * upper_of(to);
    }
    umag u_, error_;
    mpfr_t re_, im_, x_;
};

using misiurewicz_detail::proof_steps;

// The proof (the head of this file) along an orbit given step by step:
// `orbit(n, Z~, full)` sets Z~ = Z~_n for n = 1, 2, ... k - 1 + p in turn,
// and, where `full` is not null (a step of proof_steps), the full value
// Z^_n; it returns false where the orbit cannot be had (it ran away).  It
// is given from step 1 again when the proof runs again in umag.  In
// the magnitudes M (umag, or ubump where nothing underflows).
template <class M, class T, class Orbit>
nucleus_certificate prove_in(std::int32_t k, std::int32_t p, const bigcomplex& c0, long bits,
                             const lowcomplex<T>& delta, const umag& R, Orbit&& orbit)
{
    using C = lowcomplex<T>;
    nucleus_certificate out;
    out.made = true;
    out.R = R;
    out.c0 = c0;
    {
        bigreal_precision at(64);
        bigcomplex offset;
        low_to_mpfr(offset.re().raw(), delta.re);
        low_to_mpfr(offset.im().raw(), delta.im);
        out.offset = offset;
    }
    if (k < 2 || p < 1) {
        out.reason = "no Misiurewicz point has preperiod " + std::to_string(k);
        return out;
    }
    const std::int64_t m = static_cast<std::int64_t>(k) - 1 + p;
    const mpfr_prec_t prec =
        std::max<mpfr_prec_t>({static_cast<mpfr_prec_t>(bits), mpfr_get_prec(c0.re().get_mpfr()),
                               mpfr_get_prec(c0.im().get_mpfr())});
    const M t = M::power_of_two(1 - low_traits<T>::digits);
    const M one_t = M::of(1.0) + t;
    const M u8 = M::power_of_two(3 - prec);
    const M s16 = M::power_of_two(4 - low_traits<T>::digits);
    const M one = M::of(1.0);
    const M floor_term = M::power_of_two(-32000);
    const M dm = M::up(mag_abs<M>(delta));
    const M Rm = from_umag<M>(R);
    const M tiny = from_umag<M>(tiny_of<T>());
    // A value of T that underflows is off by at most this much more.
    const M tiny4 = tiny.twice().twice();

    const std::vector<std::int64_t> kept = proof_steps(k, p);
    const auto index_of = [&](std::int64_t n) {
        return static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), n) - kept.begin());
    };
    // What the tests read at the steps kept.
    std::vector<bigcomplex> full(kept.size());
    std::vector<C> D(kept.size()), offsets(kept.size());
    std::vector<M> F(kept.size()), K0(kept.size()), Kd(kept.size());
    std::size_t next_kept = 0;
    M K = Rm, k0, Fn, A1;
    C Dn{T(1.0), T(0.0)};
    C eps = delta;
    C Z;
    const C unit{T(1.0), T(0.0)};
    for (std::int64_t n = 1;; ++n) {
        const bool read = next_kept < kept.size() && kept[next_kept] == n;
        if (!orbit(n, Z, read ? &full[next_kept] : nullptr)) {
            out.reason = "the orbit escaped before step " + std::to_string(m);
            return out;
        }
        const M B = mag_abs<M>(Z);
        const M e = mag_abs<M>(eps.re) + mag_abs<M>(eps.im);
        const M Sm = M::up((B + e) * one_t);
        const M A = M::up(B * one_t + tiny);
        if (n == 1) A1 = A;
        const M G = M::up(K + t * (B + Sm) + tiny);  // |z_n(c) - S_n| over the disc
        if (read) {
            D[next_kept] = Dn;
            offsets[next_kept] = eps;
            F[next_kept] = Fn;
            K0[next_kept] = k0;
            Kd[next_kept] = K;
            ++next_kept;
        }
        if (n == m) break;
        const C S = Z + eps;  // z_n(c1), in T
        // Z^_{n+1} = Z^_n^2 + c0, each real operation to nearest: within
        // 4u (|Z^|^2 + |c0|) of the exact step, below u_n.
        const M rounding = u8 * (A.square() + A1) + floor_term;
        // eps~_{n+1} = (2 Z~_n + eps~_n) eps~_n + delta in T, and what its
        // roundings and Z~ against Z^ add.
        const M eps_error = s16 * ((B.twice() + e) * e + dm) + (t * B + tiny).twice() * e + tiny4;
        const M spread = (A + e).twice();
        K = M::up(spread * K + K.square() + Rm + rounding + eps_error);
        k0 = M::up(spread * k0 + k0.square() + rounding + eps_error);
        const M Dm = mag_abs<M>(Dn.re) + mag_abs<M>(Dn.im);
        Fn = M::up(Sm.twice() * Fn + G.twice() * (Dm + Fn) + s16 * (Sm.twice() * Dm + one) + tiny4);
        Dn = (S + S) * Dn + unit;
        eps = (Z + Z + eps) * eps + delta;
        if (!finite_low(Dn.re) || !finite_low(Dn.im) || !finite_low(eps.re) || !finite_low(eps.im)) {
            out.reason = "the derivative left the low type's range";
            return out;
        }
    }
    const std::size_t lo = index_of(k - 1), at_k = index_of(k), top = index_of(m);
    // (b) the preperiod: z_{k-1}(c) = Z^ + eps~ within K over the disc.
    {
        rounded_sum z(prec);
        z.add(full[lo], 1);
        z.add(offsets[lo], 1);
        if (!z.above(as_umag(Kd[lo]))) {
            out.reason = "z_" + std::to_string(k - 1) + " may vanish in the disc (a nucleus, or a preperiod below " +
                         std::to_string(k) + "?)";
            return out;
        }
    }
    // (c) the period.
    for (std::int32_t q : misiurewicz_detail::primes_of(p)) {
        const std::int64_t j = static_cast<std::int64_t>(k) + p / q;
        const std::size_t at_j = index_of(j);
        rounded_sum gap(prec);
        gap.add(full[at_j], 1);
        gap.add(full[at_k], -1);
        gap.add(offsets[at_j], 1);
        gap.add(offsets[at_k], -1);
        if (!gap.above(as_umag(M::up(Kd[at_j] + Kd[at_k])))) {
            out.reason = "z_" + std::to_string(j) + " - z_" + std::to_string(k) +
                         " may vanish in the disc (period " + std::to_string(p / q) + "?)";
            return out;
        }
    }
    // (a) the contraction for s.
    const C ds = D[top] + D[lo];
    const M ds_lower = mag_abs<M>(ds).lower();  // the sum's rounding inside lower()'s margin
    if (!ds_lower.finite() || !F[top].finite() || !F[lo].finite() || !K0[top].finite() || !K0[lo].finite() ||
        !Kd[lo].finite()) {
        out.reason = "the bounds left their range";
        return out;
    }
    if (ds_lower.zero()) {
        out.reason = "the derivative vanishes";
        return out;
    }
    const M dsum = mag_abs<M>(D[top]) + mag_abs<M>(D[lo]);
    const M kappa = M::up((F[top] + F[lo] + t * dsum) / ds_lower);
    if (!(kappa < M::of(0.5))) {
        out.reason = "no contraction on the disc";
        return out;
    }
    rounded_sum s1(prec);  // s(c1) = Z^_m + Z^_{k-1} + eps~_m + eps~_{k-1}, within K0
    s1.add(full[top], 1);
    s1.add(full[lo], 1);
    s1.add(offsets[top], 1);
    s1.add(offsets[lo], 1);
    const M s_at = M::up(from_umag<M>(s1.upper()) + K0[top] + K0[lo]);
    const M one_minus = M::of(1.0 - as_double(kappa)).lower();
    const M r = M::up((s_at / ds_lower) / one_minus);
    out.r = as_umag(r);
    if (!(r <= Rm)) {
        out.reason = "the Newton step leaves the disc";
        return out;
    }
    out.proved = true;
    return out;
}

// The proof in ubump where nothing underflows (the same proof in umag,
// only slower), as prove_nucleus runs it.
template <class T, class Orbit>
nucleus_certificate prove_along(std::int32_t k, std::int32_t p, const bigcomplex& c0, long bits,
                                const lowcomplex<T>& delta, const umag& R, Orbit&& orbit)
{
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    std::feclearexcept(FE_UNDERFLOW);
    nucleus_certificate out = prove_in<ubump>(k, p, c0, bits, delta, R, orbit);
    const bool underflowed = std::fetestexcept(FE_UNDERFLOW) != 0;
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    if (underflowed) out = prove_in<umag>(k, p, c0, bits, delta, R, orbit);
    return out;
}

// The proof along an orbit kept in long double (each value the nearest to
// the full one), and, where the derivative or the offsets leave long
// double's range (points below 1e-4900), in floatexp along the same values
// (rounded once more: within 2^-52 of the full ones, floatexp's t).
template <class Orbit>
nucleus_certificate prove_kept(std::int32_t k, std::int32_t p, const bigcomplex& c0, long bits,
                               const lowcomplex<long double>& delta, const umag& R, Orbit&& orbit)
{
    nucleus_certificate out = prove_along(k, p, c0, bits, delta, R, orbit);
    if (out.proved || out.reason != "the derivative left the low type's range") return out;
    const auto coarse = [&](std::int64_t n, lowcomplex<floatexp>& Z, bigcomplex* full) {
        lowcomplex<long double> z;
        if (!orbit(n, z, full)) return false;
        Z = {floatexp(z.re), floatexp(z.im)};
        return true;
    };
    return prove_along(k, p, c0, bits, lowcomplex<floatexp>{floatexp(delta.re), floatexp(delta.im)}, R, coarse);
}

}  // namespace certify_misiurewicz_detail

// The proof for preperiod k and period p around c1 on the disc of radius R,
// its orbit made here at c1 at `bits` (at least c1's own precision), as a
// nucleus_certificate (offset 0) for certify_printed.
inline nucleus_certificate prove_misiurewicz(std::int32_t k, std::int32_t p, const bigcomplex& c1, long bits,
                                             const umag& R)
{
    const mpfr_prec_t prec =
        std::max<mpfr_prec_t>({static_cast<mpfr_prec_t>(bits), mpfr_get_prec(c1.re().get_mpfr()),
                               mpfr_get_prec(c1.im().get_mpfr())});
    mpfr_t cr, ci, x, y, a, b;
    mpfr_inits2(prec, cr, ci, x, y, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_set(cr, c1.re().get_mpfr(), MPFR_RNDN);  // exact: prec is enough
    mpfr_set(ci, c1.im().get_mpfr(), MPFR_RNDN);
    // Z^_n = x^2 - y^2 + cr, 2xy + ci, each operation to nearest.
    const auto orbit = [&](std::int64_t n, lowcomplex<long double>& Z, bigcomplex* full) {
        if (n == 1) {  // (again, when the proof runs again)
            mpfr_set_zero(x, 1);
            mpfr_set_zero(y, 1);
        }
        mpfr_mul(a, x, x, MPFR_RNDN);
        mpfr_mul(b, y, y, MPFR_RNDN);
        mpfr_sub(a, a, b, MPFR_RNDN);
        mpfr_mul(b, x, y, MPFR_RNDN);
        mpfr_mul_2ui(b, b, 1, MPFR_RNDN);
        mpfr_add(x, a, cr, MPFR_RNDN);
        mpfr_add(y, b, ci, MPFR_RNDN);
        Z = {nearest_long_double(x), nearest_long_double(y)};
        if (full) {
            bigreal_precision at(prec);
            *full = bigcomplex(bigreal(x), bigreal(y));
        }
        return true;
    };
    nucleus_certificate out =
        certify_misiurewicz_detail::prove_kept(k, p, c1, prec, lowcomplex<long double>{}, R, orbit);
    mpfr_clears(cr, ci, x, y, a, b, static_cast<mpfr_ptr>(nullptr));
    return out;
}

// The proof for the pair of a solved point along the orbit its solve kept
// (misiurewicz_proof_orbit: c0 and its orbit at the point's bits, the
// point c0 + offset), or, where none was kept, along an orbit of its own.
inline nucleus_certificate prove_misiurewicz(const misiurewicz_point& m, const umag& R)
{
    const misiurewicz_proof_orbit* kept = m.proof_orbit.get();
    if (!kept || kept->k != m.preperiod || kept->p != m.period)
        return prove_misiurewicz(m.preperiod, m.period, m.point, m.bits, R);
    std::size_t next = 0;
    const auto orbit = [&](std::int64_t n, lowcomplex<long double>& Z, bigcomplex* full) {
        if (n == 1) next = 0;
        if (static_cast<std::size_t>(n) >= kept->Z.size()) return false;
        Z = kept->Z[static_cast<std::size_t>(n)];
        if (full) {
            while (next < kept->steps.size() && kept->steps[next] < n) ++next;
            if (next == kept->steps.size() || kept->steps[next] != n) return false;
            *full = kept->full[next];
        }
        return true;
    };
    return certify_misiurewicz_detail::prove_kept(kept->k, kept->p, kept->c0, kept->bits, kept->offset, R, orbit);
}

#endif
