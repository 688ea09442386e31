// Misiurewicz points: the parameters c at which the orbit of 0 is strictly
// preperiodic, z_{k+p} = z_k with the preperiod k and the period p least
// (c = i is (2, 2), c = -2 is (2, 1)), solved by Newton's method in full
// precision (the kit's widths, GNU MPFR beyond: full_precision.h).
//
// The function.  f_k = z_{k+p} - z_k has as roots every point of preperiod
// at most k and period dividing p, and every nucleus of a period dividing
// p: plain Newton on it creeps to those (from -0.13692 + 0.92094i, aiming
// at i, it reaches the nucleus 0).  Since z_{j+1} = z_j^2 + c,
//     f_k = z_{k-1+p}^2 - z_{k-1}^2 = f_{k-1} s_{k-1},
//     s_{k-1} = z_{k-1+p} + z_{k-1},
// so the quotient f_k / f_{k-1} = s_{k-1} is f_k with every lower
// preperiod divided out, exactly and without a product of k factors that
// under- or overflows for k in the thousands.  A root of s^(d)_{k-1}
// (period d) is either of preperiod exactly k and period dividing d, or a
// nucleus (z_{k-1} = z_{k-1+d} = 0: a period dividing k - 1 and d).  The
// points of a period d properly dividing p are divided out by Moebius
// inversion over the divisors, and what is left of the nuclei (those of
// period exactly p, only when p divides k - 1) by the same inversion over
// z_m:
//     h = prod_{d | p} (s^(d)_{k-1})^mu(p/d)  /  [p | k-1] prod_{m | p} z_m^mu(p/m),
// whose roots are the points of preperiod k and period p exactly.  Newton
// runs on h through its logarithmic derivative, a sum of quotients of
// values of one orbit pass (z and dz/dc at the steps k - 1 + d and m):
//     h'/h = sum mu(p/d) s'/s - [p | k-1] sum mu(p/m) z_m'/z_m,
//     c <- c - 1 / (h'/h),
// so no product is ever formed.
//
// Perturbation.  At depth the cost is the orbit in full precision, and the
// solve runs as deep_solve.h does for nuclei (solve_perturbed): a round
// makes one orbit Z^ of its estimate c_ref in full precision, z only, kept
// as long doubles Z~, and Newton's method runs on delta = c - c_ref along
// the perturbed orbit eps (z = Z^ + eps; dz/dc in long double too).  The
// factors of h are sums of values near each other (s = z_{k-1+d} +
// z_{k-1} vanishes at the point while its terms do not), far below the 64
// bits of Z~: each is formed as (Z^_a + Z^_b), summed once a round in full
// precision, plus (eps_a + eps_b), and so is known to long double's
// digits relative to itself.  A round gains about those digits; the rounds
// end when a round's whole step is below the scale by 2^-32 and, less 58
// bits, 20 bits below a quarter of the last digit printed, at the bits the
// scale asks for.  The check, the multiplier and the proof's orbit (the
// last round's) come at no further cost in full precision.  There is no
// rebasing: where the perturbed orbit passes far nearer to 0 than the
// reference (|z| < 2^-12 |Z~|), or Newton's steps fail there, the solve is
// made again by passes in full precision (z and dz/dc, a Newton step each),
// which also serve a forced precision (never raised, so no rounds' rule)
// and the lower pairs' solves beside their roots (which give up at their
// second step).
//
// The check.  At the point found, the least preperiod and period are
// decided, not assumed.  A root of s_{k-1} with z_{k-1} != 0 has
// preperiod exactly k: were z_{j+p} = z_j for some j < k, then also
// z_{k-1+p} = z_{k-1}, which with s_{k-1} = 0 makes z_{k-1} = 0.  So the
// preperiod is least when no root of z_{k-1} lies within the tolerance of
// the point, and the period is least when, for each prime q of p, no root
// of z_{k+p/q} - z_k does (were the period a proper divisor, it would
// divide some p/q).  "No root within t" is read from Newton's step for
// that function at the point, |g / g'| > t, with t = 2^-24 of the point's
// scale, far above the noise of the solve and far below the distance to
// any other root.
//
// The scale.  domain_size = |z_{k-1}| / |s_{k-1}'| at the point: the
// distance at which s_{k-1} grows to the size of its terms, so that the
// orbit no longer returns (the spiral's scale).  (1 / |f_k'| is not it:
// at the tip of an embedded copy z_{k-1} is near 0, and so f_k' is.)  The digits after the point are ceil(log10(1/scale)) + 15, never
// fewer than 37, and the precision is raised, as the solve learns the
// scale, to needed_bits of it (deep_solve.h).
#ifndef FINDER_MISIUREWICZ_H
#define FINDER_MISIUREWICZ_H

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "big_edition.h"
#include "bigreal.h"
#include "certify.h"
#include "decimal_digits.h"
#include "deep_solve.h"
#include "perturbation.h"
#include "floatexp.h"
#include "full_precision.h"
#include "low_mpfr.h"
#include "lowcomplex.h"
#include "orbit.h"

// The largest k + p solved: the orbit of a Newton step is k + p long.
constexpr std::int64_t max_misiurewicz_steps = 1L << 24;

namespace misiurewicz_detail {

inline std::vector<std::int32_t> divisors_of(std::int32_t n)
{
    std::vector<std::int32_t> low, high;
    for (std::int32_t d = 1; static_cast<std::int64_t>(d) * d <= n; ++d) {
        if (n % d != 0) continue;
        low.push_back(d);
        if (d != n / d) high.push_back(n / d);
    }
    low.insert(low.end(), high.rbegin(), high.rend());
    return low;
}

inline std::vector<std::int32_t> primes_of(std::int32_t n)
{
    std::vector<std::int32_t> primes;
    for (std::int32_t q = 2; static_cast<std::int64_t>(q) * q <= n; ++q) {
        if (n % q != 0) continue;
        primes.push_back(q);
        while (n % q == 0) n /= q;
    }
    if (n > 1) primes.push_back(n);
    return primes;
}

// The Moebius function: 0 when a square divides n, else -1 to the number of
// its primes.
inline int mobius(std::int32_t n)
{
    int sign = 1;
    for (std::int32_t q = 2; static_cast<std::int64_t>(q) * q <= n; ++q) {
        if (n % q != 0) continue;
        n /= q;
        if (n % q == 0) return 0;
        sign = -sign;
    }
    return n > 1 ? -sign : sign;
}

// The exponent of sqrt(b): |z| with a part of a larger exponent has |z|^2
// above b (a part's exponent e says |part| >= 2^(e-1)).
template <class R>
long guard_exponent(const R& b)
{
    return static_cast<long>(mpfr_get_exp(b.get_mpfr()) / 2) + 1;
}

// A part of z beyond 2^limit, or not a number.
template <class C>
bool beyond(const C& z, long limit)
{
    for (mpfr_srcptr x : {z.re().get_mpfr(), z.im().get_mpfr()}) {
        if (!mpfr_number_p(x)) return true;
        if (mpfr_regular_p(x) && mpfr_get_exp(x) > limit) return true;
    }
    return false;
}

// log2 |z| from the parts' leading bits, in long double (an MPFR modulus
// each cycle step would cost as much as the step).
template <class C>
long double log2_magnitude_of(const C& z)
{
    long er = 0, ei = 0;
    const long double mr = mpfr_get_ld_2exp(&er, z.re().get_mpfr(), MPFR_RNDN);
    const long double mi = mpfr_get_ld_2exp(&ei, z.im().get_mpfr(), MPFR_RNDN);
    if (mr == 0 && mi == 0) return -INFINITY;
    const long e = mr == 0 ? ei : mi == 0 ? er : std::max(er, ei);
    const long double r = std::ldexp(mr, static_cast<int>(std::max(er - e, -20000L)));
    const long double i = std::ldexp(mi, static_cast<int>(std::max(ei - e, -20000L)));
    return static_cast<long double>(e) + 0.5L * std::log2(r * r + i * i);
}

// log2 |x| of a value of a full-precision edition, beyond long double's range.
template <class R>
long double log2_of(const R& x)
{
    mpfr_srcptr m = x.get_mpfr();
    if (mpfr_zero_p(m)) return -INFINITY;
    long e = 0;
    const long double d = mpfr_get_ld_2exp(&e, m, MPFR_RNDN);
    return static_cast<long double>(e) + std::log2(std::fabs(d));
}

}  // namespace misiurewicz_detail

// The orbit of 0 at a start point kept in long double (32 bytes a step):
// the near-returns and the scores of misiurewicz_search.h need only a few
// digits of each z_j.
struct low_orbit {
    std::vector<long double> re, im;  // z_0 = 0, z_1, ... up to the last step made
    std::vector<long double> dre, dim;  // dz/dc at the same steps (long double holds
                                        // them to sizes of 1e-4900)
    std::int64_t escape_step = 0;     // the first step with |z|^2 > 4, or 0
    bool escaped = false;             // the last step ran away (|z|^2 > 2^20)

    low_orbit() : re{0}, im{0}, dre{0}, dim{0} {}
    // The step to z_j = z, made in full precision, made in full precision (the last one made): the
    // walk goes on past |z| = 2 (escape_step) until |z|^2 passes 2^20.
    // false when the walk ends there.
    template <class E>
    bool add(std::int64_t j, const typename E::complex_type& z);
};

template <class E>
bool low_orbit::add(std::int64_t j, const typename E::complex_type& z)
{
    // dz <- 2 z dz + 1, from the z before the step.
    const long double zr = re.back(), zi = im.back(), dr = dre.back(), di = dim.back();
    dre.push_back(2 * (zr * dr - zi * di) + 1);
    dim.push_back(2 * (zr * di + zi * dr));
    // (nearest_long_double: mpfr_get_ld's very value, read from the limbs at
    // a fraction of its cost, which beside a step of the kit is not small.)
    const long double r = nearest_long_double(real(z).get_mpfr()), i = nearest_long_double(imag(z).get_mpfr());
    re.push_back(r);
    im.push_back(i);
    // |z|^2 against the bounds from the long doubles (within 2^-60 of it),
    // and in full only where that is too near to tell: a full-precision
    // norm costs as much as the step.
    const long double n2 = r * r + i * i;
    const auto greater = [&](long double bound) {
        if (n2 > bound * (1 + 0x1p-52L)) return true;
        if (n2 < bound * (1 - 0x1p-52L)) return false;
        return E::norm_greater(z, typename E::real_type(bound));
    };
    if (escape_step == 0 && greater(4.0L)) escape_step = j;
    if (greater(0x1p20L)) {
        escaped = true;
        return false;
    }
    return true;
}

// The steps of one orbit pass at which the solve and the check read z and
// dz/dc, and what they are for.
struct misiurewicz_plan {
    std::int32_t k = 0, p = 0;
    std::vector<std::int32_t> divisors;  // of p, with mu(p/d) != 0
    std::vector<int> mu;                 // mu(p/d) for each
    bool nuclei = false;                 // p divides k - 1: the nuclei of period p are divided out
    std::vector<std::int32_t> nucleus_periods;  // m | p with mu(p/m) != 0
    std::vector<int> nucleus_mu;
    std::vector<std::int32_t> primes;    // of p
    std::vector<std::int64_t> steps;     // every step read, ascending

    misiurewicz_plan(std::int32_t k_, std::int32_t p_) : k(k_), p(p_)
    {
        using namespace misiurewicz_detail;
        for (std::int32_t d : divisors_of(p)) {
            const int m = mobius(p / d);
            if (m == 0) continue;
            divisors.push_back(d);
            mu.push_back(m);
        }
        nuclei = (k - 1) % p == 0;
        if (nuclei) {
            nucleus_periods = divisors;
            nucleus_mu = mu;
        }
        primes = primes_of(p);
        steps.push_back(k - 1);
        steps.push_back(k);
        steps.push_back(static_cast<std::int64_t>(k) + p);
        for (std::int32_t d : divisors) steps.push_back(static_cast<std::int64_t>(k) - 1 + d);
        for (std::int32_t m : nucleus_periods) steps.push_back(m);
        for (std::int32_t q : primes) steps.push_back(static_cast<std::int64_t>(k) + p / q);
        std::sort(steps.begin(), steps.end());
        steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    }
    // Reads the steps of another plan too (one within this one's pass).
    void include(const misiurewicz_plan& other)
    {
        steps.insert(steps.end(), other.steps.begin(), other.steps.end());
        std::sort(steps.begin(), steps.end());
        steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    }
    std::size_t index_of(std::int64_t step) const
    {
        return static_cast<std::size_t>(std::lower_bound(steps.begin(), steps.end(), step) - steps.begin());
    }
};

// z and dz/dc at the steps of a plan, and, when asked, the multiplier of
// the cycle, prod_{j=k}^{k+p-1} 2 z_j, as log2 of its magnitude and its
// argument (a sum of p terms: no product that overflows).
template <class E>
struct misiurewicz_orbit {
    using complex_type = typename E::complex_type;
    bool ran_away = false;
    std::vector<complex_type> z, dz;  // at plan.steps
    long double multiplier_log2 = 0, multiplier_angle = 0;
};

// `keep`, when given, receives z_0 = 0, z_1, ... at every step, each the
// nearest long double (the orbit a proof is made along:
// certify_misiurewicz.h).
template <class E, class Progress>
misiurewicz_orbit<E> misiurewicz_pass(const misiurewicz_plan& plan, const typename E::complex_type& c,
                                      bool multiplier, Progress& progress,
                                      std::vector<lowcomplex<long double>>* keep = nullptr)
{
    using C = typename E::complex_type;
    misiurewicz_orbit<E> out;
    // Each value made once, as a copy of the step's (not a zero first and
    // a copy over it: a told run's first pass keeps every step).
    out.z.reserve(plan.steps.size());
    out.dz.reserve(plan.steps.size());
    const C one(1.0L);
    // The guards of the solver (E::overflow_bound, on |z|^2 and |dz/dc|^2),
    // read from the parts' exponents: a norm each step would cost as much
    // as the step itself in MPFR.
    const long limit = misiurewicz_detail::guard_exponent(E::overflow_bound());
    direct_orbit<E> orbit(c);
    C d(0.0L);
    std::size_t next = 0;
    for (; next < plan.steps.size() && plan.steps[next] <= 0; ++next) {  // step 0: z = dz = 0
        out.z.emplace_back(0.0L);
        out.dz.emplace_back(0.0L);
    }
    const std::int64_t last = plan.steps.back();
    const std::int64_t cycle_end = static_cast<std::int64_t>(plan.k) + plan.p;
    if (keep) {
        keep->clear();
        keep->reserve(static_cast<std::size_t>(last) + 1);
        keep->emplace_back();
    }
    long double angle = 0;
    progress(0, last);
    for (std::int64_t j = 1; j <= last; ++j) {
        if (multiplier && j - 1 >= plan.k && j - 1 < cycle_end) {
            // The factor 2 z_{j-1} of the cycle, before the step moves on.
            const C& w = orbit.z();
            const long double re = E::to_long_double(real(w)), im = E::to_long_double(imag(w));
            out.multiplier_log2 += 1 + misiurewicz_detail::log2_magnitude_of(w);
            angle += std::atan2(im, re);
            angle = std::remainder(angle, 2 * 3.14159265358979323846264338327950288L);
        }
        if constexpr (orbit_detail::has_derivative_step<C>::value) {
            derivative_step(d, orbit.z());
        } else {
            d = E::twice(orbit.z()) * d + one;
        }
        orbit.next();
        if (keep)
            keep->push_back({nearest_long_double(orbit.z().re().get_mpfr()),
                             nearest_long_double(orbit.z().im().get_mpfr())});
        if ((j & 0xfff) == 0) progress(j, last);
        if (misiurewicz_detail::beyond(d, limit) || misiurewicz_detail::beyond(orbit.z(), limit)) {
            out.ran_away = true;
            return out;
        }
        if (next < plan.steps.size() && plan.steps[next] == j) {
            out.z.push_back(orbit.z());
            out.dz.push_back(d);
            ++next;
        }
    }
    out.multiplier_angle = angle;
    return out;
}

struct misiurewicz_options {
    mpfr_prec_t min_bits = 0;   // never fewer bits (the start point's digits)
    bool fixed_bits = false;    // --precision: neither raised nor rounded
    int min_digits = 37;
    int max_newton_steps = 200;
    // Give up as soon as a step is not 16 times shorter than the one before
    // (for a start meant to lie beside its root, where Newton's steps
    // shrink quadratically from the first).
    bool beside_root = false;
    // Solve along perturbed orbits (misiurewicz_detail::solve_perturbed);
    // off, every pass is made in full precision (for comparisons).
    bool perturbed = true;
};

// What became of one solve.
enum class misiurewicz_outcome {
    confirmed,      // a point of preperiod k and period p, both least
    other_point,    // converged, but the check found a lower period there
    nucleus,        // converged to a root of z_{k-1}: a nucleus, no Misiurewicz point
    no_convergence, // Newton's steps ran out or left the plane
    ran_away,       // the orbit or its derivative outgrew the guards
};

// The orbit of the last pass of a solve, kept for the proof of the point
// (certify_misiurewicz.h): made at c0 at `bits`, Z~_0 ... Z~_{k-1+p} in
// long double, the full values at the steps the proof reads (`steps`,
// ascending: k - 1, k, k - 1 + p, k + p/q), and the point as c0 + offset.
struct misiurewicz_proof_orbit {
    std::int32_t k = 0, p = 0;
    bigcomplex c0;
    mpfr_prec_t bits = 0;
    std::vector<lowcomplex<long double>> Z;
    std::vector<std::int64_t> steps;
    std::vector<bigcomplex> full;
    lowcomplex<long double> offset;
};

// The longest orbit kept for a proof, 2^21 steps (64 MiB); a longer one's
// proof makes the orbit again, streamed.
constexpr std::int64_t max_kept_proof_steps = std::int64_t{1} << 21;

struct misiurewicz_point {
    misiurewicz_outcome outcome = misiurewicz_outcome::no_convergence;
    std::int32_t preperiod = 0, period = 0;  // least, as the check found them
    bigcomplex point;                        // at `bits`
    mpfr_prec_t bits = 0;
    std::int32_t newton_steps = 0;
    long double log2_domain = 0;             // log2 domain_size
    long double multiplier_log2 = 0, multiplier_angle = 0;
    long double first_step = 0;              // |first Newton step|, for restarts
    bool perturbed = false;                  // solved along perturbed orbits
    // The last pass's orbit, for the proof, when the solve kept it.
    std::shared_ptr<const misiurewicz_proof_orbit> proof_orbit;
};

// A pair's first Newton step from a start point, read from another solve's
// pass (solve_misiurewicz_exact's probes).
struct misiurewicz_probe {
    std::int32_t j = 0, d = 0;
    enum class seen {
        unknown,  // not read (the pass ran away first)
        fails,    // the pair's solve fails at its first step (a pole, a zero or an infinite step, a step beyond 16)
        at_root,  // the start point is its root to the bit
        step,     // it steps by 2^step_log2
    } first = seen::unknown;
    long double step_log2 = 0;
    mpfr_prec_t bits = 0;  // of that step
};

// What a told run reads from its solve's first pass, at the start point
// (misiurewicz_search.h): the start's orbit (as orbit_at makes it), when
// that pass is made at orbit_bits and its k + p steps of z and dz/dc fit in
// 64 MiB, and the first steps of the pairs that `pick` names from that
// orbit, or else of the probes given.
struct misiurewicz_first_pass {
    mpfr_prec_t orbit_bits = 0;  // 0: no orbit wanted
    std::function<std::vector<misiurewicz_probe>(const low_orbit&)> pick;
    bool orbit_made = false;
    low_orbit orbit;
    std::vector<misiurewicz_probe> probes;
};

inline const char* outcome_text(misiurewicz_outcome o)
{
    switch (o) {
    case misiurewicz_outcome::confirmed: return "confirmed";
    case misiurewicz_outcome::other_point: return "Newton's method reached a point of a lower period";
    case misiurewicz_outcome::nucleus: return "Newton's method reached a nucleus";
    case misiurewicz_outcome::no_convergence: return "Newton's method did not converge";
    case misiurewicz_outcome::ran_away: return "the orbit grew past the overflow bound in Newton's method";
    }
    return "?";
}

namespace misiurewicz_detail {

// Bits for `digits` after the point of a coordinate below 2, with the 10
// of noise that resolved_digits (find_output) leaves aside.
inline mpfr_prec_t bits_for_digits(int digits) { return static_cast<mpfr_prec_t>(std::ceil(digits / 0.30102999566398119521)) + 12; }

inline mpfr_prec_t wanted_bits(long double log2_domain, std::int64_t steps, int min_digits)
{
    const int digits = digits_of_center(0.30102999566398119521 * static_cast<double>(log2_domain), min_digits);
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(steps, INT32_MAX));
    return std::max(needed_bits(static_cast<double>(log2_domain), n), bits_for_digits(digits));
}

// The result of Newton's steps at one precision.
struct precision_round {
    enum class end { converged, raise, failed } how = end::failed;
    misiurewicz_outcome failure = misiurewicz_outcome::no_convergence;
    bigcomplex c;
    mpfr_prec_t next_bits = 0;
    long double log2_domain = 0;
    long double first_step = -1;
    std::int32_t steps = 0;
    // Checked at the last pass (which also made the multiplier): the
    // point's preperiod, period, outcome and multiplier.
    bool checked = false;
    misiurewicz_point check;
};

// |w| <= 2^e |v| for long-double log2 magnitudes.
inline bool below(long double log2_w, long double log2_v, long double e) { return log2_w <= log2_v + e; }

// log2 |z| of a full-precision value, or of a low one.
template <class C>
long double log2_abs(const C& z)
{
    return log2_of(abs(z));
}
template <class T>
long double log2_abs(const lowcomplex<T>& z)
{
    return std::log2(static_cast<long double>(abs(z)));
}

// h'/h (the head of this file) for the pair of `pair` from the values of
// one orbit, however they are held: sum(a, b, sign) gives z_a + sign z_b
// and its derivative, value(n) z_n and its derivative.  false on a pole of
// h (a factor of a lower period exactly 0), where Newton cannot step;
// exact_root when the pair's own factor is exactly 0 (c is the root).
template <class C, class Sum, class Value>
bool log_derivative_of(const misiurewicz_plan& pair, Sum&& sum, Value&& value, C& L, bool& exact_root)
{
    const std::int32_t k = pair.k, p = pair.p;
    L = C(0.0L);
    exact_root = false;
    for (std::size_t i = 0; i < pair.divisors.size(); ++i) {
        const auto [s, ds] = sum(static_cast<std::int64_t>(k) - 1 + pair.divisors[i], k - 1, 1);
        if (s == C(0.0L)) {
            // On a root of this factor: the target itself, or a pole of h
            // that Newton cannot step from.
            if (pair.divisors[i] == p) exact_root = true;
            else return false;
            continue;
        }
        const C t = ds / s;
        if (pair.mu[i] > 0) L += t;
        else L -= t;
    }
    for (std::size_t i = 0; i < pair.nucleus_periods.size(); ++i) {
        const auto [z, dz] = value(pair.nucleus_periods[i]);
        if (z == C(0.0L)) continue;
        const C t = dz / z;
        if (pair.nucleus_mu[i] > 0) L -= t;
        else L += t;
    }
    return true;
}

// The values of an orbit pass `o` made for `made`, for log_derivative_of
// and check_point_of.
template <class E>
struct pass_values {
    using C = typename E::complex_type;
    const misiurewicz_plan& made;
    const misiurewicz_orbit<E>& o;
    std::pair<C, C> sum(std::int64_t a, std::int64_t b, int sign) const
    {
        const std::size_t ia = made.index_of(a), ib = made.index_of(b);
        if (sign > 0) return {o.z[ia] + o.z[ib], o.dz[ia] + o.dz[ib]};
        return {o.z[ia] - o.z[ib], o.dz[ia] - o.dz[ib]};
    }
    std::pair<C, C> value(std::int64_t n) const
    {
        const std::size_t at = made.index_of(n);
        return {o.z[at], o.dz[at]};
    }
};

// h'/h at one orbit pass for the pair of `pair`, read from a pass made for
// `made` (the same plan, or one whose steps include the pair's).
template <class E>
bool log_derivative(const misiurewicz_plan& pair, const misiurewicz_plan& made, const misiurewicz_orbit<E>& o,
                    typename E::complex_type& L, bool& exact_root)
{
    const pass_values<E> v{made, o};
    return log_derivative_of(
        pair, [&](std::int64_t a, std::int64_t b, int sign) { return v.sum(a, b, sign); },
        [&](std::int64_t n) { return v.value(n); }, L, exact_root);
}

// The first Newton step of each probe from the values of one orbit at the
// start point (as log_derivative_of reads them, up to step `last`), as
// that pair's own solve would find it at `bits`: its failures, its exact
// root, or log2 of the step's length.
template <class C, class Sum, class Value>
void probe_first_steps_of(std::vector<misiurewicz_probe>& probes, std::int64_t last, Sum&& sum, Value&& value,
                          mpfr_prec_t bits)
{
    for (misiurewicz_probe& q : probes) {
        const misiurewicz_plan pair(q.j, q.d);
        if (pair.steps.back() > last) continue;  // not within the pass: unknown
        q.bits = bits;
        C L(0.0L);
        bool exact_root = false;
        if (!log_derivative_of(pair, sum, value, L, exact_root)) {
            q.first = misiurewicz_probe::seen::fails;
        } else if (exact_root) {
            q.first = misiurewicz_probe::seen::at_root;
        } else if (L == C(0.0L)) {
            q.first = misiurewicz_probe::seen::fails;
        } else {
            const C delta = C(1.0L) / L;
            q.step_log2 = log2_abs(delta);
            q.first = !std::isfinite(static_cast<double>(q.step_log2)) || q.step_log2 > 4
                          ? misiurewicz_probe::seen::fails
                          : misiurewicz_probe::seen::step;
        }
    }
}

// The same from the pass `o` made for `made` (see solve_misiurewicz_exact).
template <class E>
void probe_first_steps(std::vector<misiurewicz_probe>& probes, const misiurewicz_plan& made,
                       const misiurewicz_orbit<E>& o, mpfr_prec_t bits)
{
    const pass_values<E> v{made, o};
    probe_first_steps_of<typename E::complex_type>(
        probes, made.steps.back(), [&](std::int64_t a, std::int64_t b, int sign) { return v.sum(a, b, sign); },
        [&](std::int64_t n) { return v.value(n); }, bits);
}

// The steps of the orbit that the proof of a point reads: k - 1, k,
// k - 1 + p and k + p/q for each prime q of p, ascending and each once
// (all of them steps of the pair's plan).
inline std::vector<std::int64_t> proof_steps(std::int32_t k, std::int32_t p)
{
    std::vector<std::int64_t> kept{k - 1, k, static_cast<std::int64_t>(k) - 1 + p};
    for (std::int32_t q : primes_of(p)) kept.push_back(static_cast<std::int64_t>(k) + p / q);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// The orbit of a pass at c0 (its values Z kept at every step, the pass `o`
// made for `plan` at `bits`) for the proof of `point`.
template <class E>
std::shared_ptr<const misiurewicz_proof_orbit> kept_proof_orbit(const misiurewicz_plan& plan,
                                                                const misiurewicz_orbit<E>& o, const bigcomplex& c0,
                                                                mpfr_prec_t bits,
                                                                std::vector<lowcomplex<long double>>&& Z,
                                                                const bigcomplex& point)
{
    auto kept = std::make_shared<misiurewicz_proof_orbit>();
    kept->k = plan.k;
    kept->p = plan.p;
    kept->c0 = c0;
    kept->bits = bits;
    kept->Z = std::move(Z);
    kept->steps = proof_steps(plan.k, plan.p);
    for (const std::int64_t n : kept->steps) kept->full.push_back(big_value(o.z[plan.index_of(n)]));
    kept->offset = low_difference<long double>(point, c0);
    return kept;
}

// The checks at a converged point (see the head of this file), from the
// values of its orbit (as log_derivative_of reads them).
template <class Sum, class Value>
void check_point_of(const misiurewicz_plan& plan, Sum&& sum, Value&& value, long double log2_domain,
                    misiurewicz_point& out)
{
    const long double log2_tolerance = log2_domain - 24;
    const auto root_near = [&](const auto& g) {
        return log2_abs(g.first) - log2_abs(g.second) <= log2_tolerance;
    };
    out.preperiod = plan.k;
    out.period = plan.p;
    // The point is a root of s_{k-1} (of f_k alone it might be a point of a
    // lower preperiod), and not of z_{k-1}.
    if (!root_near(sum(static_cast<std::int64_t>(plan.k) - 1 + plan.p, plan.k - 1, 1))) {
        out.outcome = misiurewicz_outcome::no_convergence;
        return;
    }
    if (root_near(value(plan.k - 1))) {
        out.outcome = misiurewicz_outcome::nucleus;
        return;
    }
    std::int32_t period = plan.p;
    for (std::int32_t q : plan.primes) {
        // (Any lower period divides some p/q; the least one is then solved
        // for from here by the caller.)
        if (root_near(sum(static_cast<std::int64_t>(plan.k) + plan.p / q, plan.k, -1)))
            period = std::min(period, plan.p / q);
    }
    out.period = period;
    out.outcome = period == plan.p ? misiurewicz_outcome::confirmed : misiurewicz_outcome::other_point;
}

template <class E>
void check_point(const misiurewicz_plan& plan, const misiurewicz_orbit<E>& o, long double log2_domain,
                 misiurewicz_point& out)
{
    const pass_values<E> v{plan, o};
    check_point_of(
        plan, [&](std::int64_t a, std::int64_t b, int sign) { return v.sum(a, b, sign); },
        [&](std::int64_t n) { return v.value(n); }, log2_domain, out);
}

// The perturbed solve (see solve_misiurewicz_exact): rounds of a reference
// orbit Z^ of c_ref made in full precision, z only, kept as Z~ in long
// double, and Newton's method on delta = c - c_ref along the perturbed
// orbit eps (perturbation.h) with dz/dc carried in long double too.  The
// factors of h are sums of values near each other, far below Z~'s 64
// bits: each is (Z^_a + Z^_b) formed in full precision, once a round, plus
// (eps_a + eps_b), so that it is known to long double's digits relative to
// itself.  A round gains those digits on the distance left; the rounds end
// by deep_solve.h's rule (the round's whole step below the scale by 2^-32
// and, less a few of long double's digits, below the last printed digit,
// at bits that the scale asks for).  The check and the multiplier are read
// from a pass at the point, and the last reference orbit is kept for the
// proof.  No rebasing: where the perturbed orbit passes much nearer to 0
// than the reference (|Z~ + eps| below 2^-12 |Z~|), or anything leaves the
// plane, false is returned and the caller solves in full precision.
using low_c = lowcomplex<long double>;

struct perturbed_values {
    std::vector<low_c> eps, dz;  // at the steps kept (every step, when none are named)
    long double multiplier_log2 = 0, multiplier_angle = 0;
    bool glitch = false;
};

// The perturbed orbit of delta along Z, eps and dz/dc kept at `kept`
// (ascending; every step when empty), and, when asked, the multiplier.
inline void perturbed_pass(const std::vector<low_c>& Z, const low_c& delta, std::int64_t k, std::int64_t p,
                           bool multiplier, const std::vector<std::int64_t>& kept, perturbed_values& v)
{
    const std::size_t last = Z.size() - 1;
    const bool every = kept.empty();
    v.eps.assign(every ? last + 1 : kept.size(), low_c{});
    v.dz.assign(every ? last + 1 : kept.size(), low_c{});
    v.glitch = false;
    low_c eps{}, dz{};
    const low_c one(1.0L);
    long double log2m = 0, angle = 0;
    const long double pi2 = 2 * 3.14159265358979323846264338327950288L;
    std::size_t next = 0;
    for (std::size_t n = 1; n <= last; ++n) {
        const low_c& W = Z[n - 1];
        if (multiplier && static_cast<std::int64_t>(n) - 1 >= k && static_cast<std::int64_t>(n) - 1 < k + p) {
            const low_c w = W + eps;
            log2m += 1 + 0.5L * std::log2(norm(w));
            angle += std::atan2(w.im, w.re);
            angle = std::remainder(angle, pi2);
        }
        dz = (W + eps + W + eps) * dz + one;
        eps = (W + W + eps) * eps + delta;
        if (every) {
            v.eps[n] = eps;
            v.dz[n] = dz;
        } else if (next < kept.size() && kept[next] == static_cast<std::int64_t>(n)) {
            v.eps[next] = eps;
            v.dz[next] = dz;
            ++next;
        }
        // The perturbed orbit much nearer to 0 than the reference: the
        // offset no longer small against it (perturbation's glitch).
        if (norm(Z[n] + eps) < 0x1p-24L * norm(Z[n])) v.glitch = true;
    }
    v.multiplier_log2 = log2m;
    v.multiplier_angle = angle;
    if (!std::isfinite(norm(dz)) || !std::isfinite(norm(eps))) v.glitch = true;
}

template <class Progress>
bool solve_perturbed(std::int32_t k, std::int32_t p, const bigcomplex& start, const misiurewicz_options& options,
                     Progress& progress, misiurewicz_first_pass* first, mpfr_prec_t bits, misiurewicz_point& out)
{
    const misiurewicz_plan plan(k, p);
    const std::int64_t steps = static_cast<std::int64_t>(k) + p;
    const bool orbit_wanted = first && first->orbit_bits == bits && steps * bits <= (std::int64_t{1} << 27);
    // The steps read: the pair's, and (a told run's probes) any below k + p.
    misiurewicz_plan reading(k, p);
    if (first && !orbit_wanted)
        for (const misiurewicz_probe& q : first->probes) reading.include(misiurewicz_plan(q.j, q.d));
    const std::vector<std::int64_t>& plan_steps = reading.steps;
    const std::int64_t last = plan_steps.back();
    bigcomplex c_ref = start;
    long double last_round_log2 = INFINITY;
    std::int32_t passes = 0;
    int low_steps = 0;
    long double first_step = -1;
    for (int round = 0; round < 16; ++round) {
        enum class end { failed, next, converged } how = end::failed;
        mpfr_prec_t next_bits = bits;
        with_precision(bits, [&](auto edition) {
            using E = decltype(edition);
            using C = typename E::complex_type;
            // The first pass of a told run that makes the start's orbit keeps
            // every step, for the probes that orbit picks (otherwise the
            // probes' steps are the plan's).
            const bool every = round == 0 && orbit_wanted;
            // The reference orbit, z only.
            std::vector<low_c> Z;
            Z.reserve(static_cast<std::size_t>(last) + 1);
            Z.emplace_back();
            std::vector<C> full;  // every step (the first round of a told run) or the plan's
            full.reserve(every ? static_cast<std::size_t>(last) + 1 : plan_steps.size());
            if (every) full.emplace_back(0.0L);  // z_0 (no step of a plan)
            low_orbit start_orbit;
            bool walking = round == 0 && orbit_wanted;
            if (walking) {
                start_orbit.re.reserve(static_cast<std::size_t>(steps) + 1);
                start_orbit.im.reserve(static_cast<std::size_t>(steps) + 1);
            }
            const C c = full_value<E>(c_ref);
            direct_orbit<E> orbit(c);
            progress(0, last);
            for (std::int64_t j = 1; j <= last; ++j) {
                const C& z = orbit.next();
                if ((j & 0xfff) == 0) progress(j, last);
                const low_c w{nearest_long_double(z.re().get_mpfr()), nearest_long_double(z.im().get_mpfr())};
                if (!(norm(w) < 0x1p40L)) return 0;  // escaped: not for perturbation
                Z.push_back(w);
                if (every || std::binary_search(plan_steps.begin(), plan_steps.end(), j)) full.push_back(z);
                if (walking && j <= steps) walking = start_orbit.add<E>(j, z);
            }
            ++passes;
            const auto full_at = [&](std::int64_t n) -> const C& {
                return every ? full[static_cast<std::size_t>(n)] : full[reading.index_of(n)];
            };
            // Z^_a + sign Z^_b in full precision, in long double.
            const auto full_sum = [&](std::int64_t a, std::int64_t b, int sign) {
                const C s = sign > 0 ? full_at(a) + full_at(b) : full_at(a) - full_at(b);
                return to_low<long double>(s);
            };
            perturbed_values v;
            // The plan's steps (with the probes' when they are given).
            const std::vector<std::int64_t> none, &kept_steps = plan_steps;
            // (A pass that keeps every step holds last + 1 values; one that
            // keeps the plan's, at most last.)
            const auto index = [&](std::int64_t n) {
                return v.eps.size() == static_cast<std::size_t>(last) + 1
                           ? static_cast<std::size_t>(n)
                           : static_cast<std::size_t>(std::lower_bound(kept_steps.begin(), kept_steps.end(), n) -
                                                      kept_steps.begin());
            };
            const auto sum = [&](std::int64_t a, std::int64_t b, int sign) {
                const std::size_t ia = index(a), ib = index(b);
                const low_c e = sign > 0 ? v.eps[ia] + v.eps[ib] : v.eps[ia] - v.eps[ib];
                const low_c d = sign > 0 ? v.dz[ia] + v.dz[ib] : v.dz[ia] - v.dz[ib];
                return std::pair<low_c, low_c>{full_sum(a, b, sign) + e, d};
            };
            const auto value = [&](std::int64_t n) {
                const std::size_t i = index(n);
                return std::pair<low_c, low_c>{Z[static_cast<std::size_t>(n)] + v.eps[i], v.dz[i]};
            };
            // Newton's method on delta.
            low_c delta{};
            long double last_step = INFINITY;
            for (int it = 0;; ++it) {
                // As many Newton steps as the options allow in all (a solve
                // told to make one gives up here, as the full one does).
                if (it == 64 || ++low_steps > options.max_newton_steps) return 0;
                perturbed_pass(Z, delta, k, p, false, every && it == 0 ? none : kept_steps, v);
                if (v.glitch) return 0;
                if (round == 0 && it == 0 && first) {
                    if (orbit_wanted) {
                        first->orbit = std::move(start_orbit);
                        first->orbit_made = true;
                        if (first->pick) first->probes = first->pick(first->orbit);
                    }
                    probe_first_steps_of<low_c>(first->probes, last, sum, value, bits);
                }
                low_c L(0.0L);
                bool exact_root = false;
                if (!log_derivative_of(plan, sum, value, L, exact_root)) return 0;
                if (exact_root) break;
                if (L == low_c(0.0L)) return 0;
                const low_c step = low_c(1.0L) / L;
                const long double size = abs(step);
                if (!std::isfinite(size) || size > 16) return 0;
                if (first_step < 0) first_step = size;
                delta = delta - step;
                const long double at = abs(delta);
                if (size <= 0x1p-56L * at) break;
                if (size > last_step / 4 && size <= 0x1p-32L * at) break;
                last_step = size;
            }
            // The values at the point, with the multiplier.
            perturbed_pass(Z, delta, k, p, true, kept_steps, v);
            if (v.glitch) return 0;
            const long double log2_domain =
                log2_abs(value(k - 1).first) - log2_abs(sum(static_cast<std::int64_t>(k) - 1 + p, k - 1, 1).second);
            if (!std::isfinite(static_cast<double>(log2_domain))) return 0;
            const long double step_log2 = log2_abs(delta);
            const mpfr_prec_t wanted = full_precision_bits(wanted_bits(log2_domain, steps, options.min_digits));
            const long double last_digit_log2 =
                -log2_of_10 * digits_of_center(log10_of_2 * static_cast<double>(log2_domain), options.min_digits) - 2;
            // (20 bits below deep_solve.h's quarter of the last digit: the
            // point as good as the passes in full precision leave it.)
            const bool small = step_log2 < log2_domain - 32 && step_log2 - 58 < last_digit_log2 - 20;
            if (small && bits >= wanted) {
                out.point = offset_point(c_ref, delta, bits);
                out.bits = bits;
                out.log2_domain = log2_domain;
                out.multiplier_log2 = v.multiplier_log2;
                out.multiplier_angle = v.multiplier_angle;
                check_point_of(plan, sum, value, log2_domain, out);
                if (static_cast<std::int64_t>(Z.size()) - 1 <= max_kept_proof_steps) {
                    auto kept = std::make_shared<misiurewicz_proof_orbit>();
                    kept->k = k;
                    kept->p = p;
                    kept->c0 = big_value(c);
                    kept->bits = bits;
                    kept->Z = std::move(Z);
                    kept->steps = proof_steps(k, p);
                    for (const std::int64_t n : kept->steps) kept->full.push_back(big_value(full_at(n)));
                    kept->offset = low_difference<long double>(out.point, kept->c0);
                    out.proof_orbit = std::move(kept);
                }
                how = end::converged;
                return 0;
            }
            if (!(step_log2 < last_round_log2 - 8) && bits >= wanted) return 0;  // no gain
            last_round_log2 = step_log2;
            next_bits = std::max(bits, wanted);
            c_ref = offset_point(c_ref, delta, next_bits);
            how = end::next;
            return 0;
        });
        if (how == end::failed) return false;
        if (how == end::converged) {
            out.perturbed = true;
            out.newton_steps = passes;
            out.first_step = first_step;
            return true;
        }
        bits = next_bits;
    }
    return false;
}

}  // namespace misiurewicz_detail

// Newton's method on h (the head of this file) for preperiod k and period
// p exactly, from `start`, by perturbation or in full precision (the head
// of this file): the precision is raised as the scale is learned (unless
// fixed), and the point is checked where the steps converge.  `progress(done, of)` is called at each orbit pass and every 4096 of its steps.
//
// `first`, when given, is what a told run reads from the first pass (at
// `start`): the start's orbit, and the first Newton steps of its probes,
// pairs (j, d) with j <= k, d | p (their steps all lie within the pass):
// what solve_misiurewicz_exact(j, d, start, options) would step first, at
// the same bits, without a pass of its own: to the bit from a pass in full
// precision, and to long double's digits from a perturbed one (its factors
// summed in full precision, as the rounds sum them), which is all the
// lower pairs' rule (misiurewicz_search.h) reads of it.
template <class Progress>
misiurewicz_point solve_misiurewicz_exact(std::int32_t k, std::int32_t p, const bigcomplex& start,
                                          const misiurewicz_options& options, Progress&& progress,
                                          misiurewicz_first_pass* first = nullptr)
{
    using namespace misiurewicz_detail;
    misiurewicz_plan plan(k, p);
    const std::int64_t steps = static_cast<std::int64_t>(k) + p;
    misiurewicz_point out;
    mpfr_prec_t bits = options.fixed_bits
                           ? options.min_bits
                           : full_precision_bits(std::max(options.min_bits, bits_for_digits(options.min_digits)));
    // The perturbed solve (one z-only orbit in full precision a round), but
    // at a forced precision (which the rounds may not raise; the passes
    // below end at its limit) and beside a root (a lower pair's solve that
    // gives up at its second step); where it fails, the passes below.
    if (options.perturbed && !options.fixed_bits && !options.beside_root && steps <= max_kept_proof_steps) {
        if (solve_perturbed(k, p, start, options, progress, first, bits, out)) return out;
        out = misiurewicz_point{};
        if (first) {
            first->orbit_made = false;
            for (misiurewicz_probe& q : first->probes) q = misiurewicz_probe{q.j, q.d};
        }
    }
    // The first pass reads every step when the start's orbit is made from it.
    const bool orbit_wanted = first && first->orbit_bits == bits && steps * bits <= (std::int64_t{1} << 27);
    misiurewicz_plan every(k, p);
    if (orbit_wanted) {
        every.steps.clear();
        for (std::int64_t j = 0; j <= steps; ++j) every.steps.push_back(j);
    } else if (first) {
        for (const misiurewicz_probe& q : first->probes) plan.include(misiurewicz_plan(q.j, q.d));
    }
    bigcomplex c = start;
    std::int32_t used = 0;
    long double first_step = -1;
    long double carried_step = INFINITY;
    // log2 of the next step over the scale, as expected, and of the step
    // before (while the steps are below the scale).
    long double expected_log2 = INFINITY, previous_log2 = INFINITY;
    for (;;) {
        const precision_round r = with_precision(bits, [&](auto edition) {
            using E = decltype(edition);
            using C = typename E::complex_type;
            precision_round round;
            C w = full_value<E>(c);
            long double last_step = options.beside_root ? carried_step : INFINITY;
            // A pass expected to be the last makes the multiplier too (a
            // part of a pass), so that the check needs no pass of its own.
            bool last_pass = expected_log2 <= 24.0L - bits;
            for (; used < options.max_newton_steps; ++used) {
                const bool with_multiplier = last_pass;
                const misiurewicz_plan& made = used == 0 && orbit_wanted ? every : plan;
                // The pass expected to be the last keeps its orbit for the
                // proof of the point (certify_misiurewicz.h), which then
                // makes none of its own.
                std::vector<lowcomplex<long double>> kept;
                const bool keeping = with_multiplier && &made == &plan && plan.steps.back() <= max_kept_proof_steps;
                const auto o = misiurewicz_pass<E>(made, w, with_multiplier, progress, keeping ? &kept : nullptr);
                const C c0 = w;
                if (o.ran_away) {
                    round.failure = misiurewicz_outcome::ran_away;
                    return round;
                }
                const std::size_t km1 = made.index_of(k - 1);
                if (first && used == 0) {
                    if (orbit_wanted) {
                        low_orbit start_orbit;
                        start_orbit.re.reserve(static_cast<std::size_t>(steps) + 1);
                        start_orbit.im.reserve(static_cast<std::size_t>(steps) + 1);
                        for (std::int64_t j = 1; j <= steps; ++j)
                            if (!start_orbit.add<E>(j, o.z[static_cast<std::size_t>(j)])) break;
                        first->orbit = std::move(start_orbit);
                        first->orbit_made = true;
                        if (first->pick) first->probes = first->pick(first->orbit);
                    }
                    probe_first_steps<E>(first->probes, made, o, bits);
                }
                C L(0.0L);
                bool exact_root = false;
                if (!log_derivative<E>(plan, made, o, L, exact_root)) {
                    round.failure = misiurewicz_outcome::no_convergence;
                    return round;
                }
                const std::size_t kp1 = made.index_of(static_cast<std::int64_t>(k) - 1 + p);
                round.log2_domain = log2_of(abs(o.z[km1])) - log2_of(abs(o.dz[kp1] + o.dz[km1]));
                C delta(0.0L);
                long double step_log2 = -INFINITY;
                if (!exact_root) {
                    if (L == C(0.0L)) {
                        round.failure = misiurewicz_outcome::no_convergence;
                        return round;
                    }
                    delta = C(1.0L) / L;
                    step_log2 = log2_of(abs(delta));
                    w -= delta;
                }
                if (first_step < 0) first_step = std::exp2(std::min<long double>(step_log2, 64));
                const long double c_log2 = std::max<long double>(log2_of(abs(w)), round.log2_domain);
                if (!std::isfinite(static_cast<double>(step_log2)) && !exact_root) {
                    round.failure = misiurewicz_outcome::no_convergence;
                    return round;
                }
                if (step_log2 > 4) {
                    // Left the set's neighbourhood: no root of this solve there.
                    round.failure = misiurewicz_outcome::no_convergence;
                    return round;
                }
                const mpfr_prec_t wanted = wanted_bits(round.log2_domain, steps, options.min_digits);
                const bool tiny = exact_root || below(step_log2, c_log2, 16.0L - bits);
                const bool stalled = step_log2 > last_step - 1 && below(step_log2, c_log2, 48.0L - bits);
                if (options.beside_root && !stalled && step_log2 > last_step - 4) {
                    round.failure = misiurewicz_outcome::no_convergence;
                    return round;
                }
                last_step = step_log2;
                const bool fine = tiny || stalled;
                // Newton's steps square from here (relative to the scale):
                // the next one is expected within the noise.
                // Newton's next step, as its squaring expects: e' = K e^2,
                // with K from the last two steps, or, after the first, from
                // the nearest other root or pole, which at the tips of
                // copies lies at about the square root of the scale (-2 at
                // 1e-59 of a tip of scale 1e-119).  A wrong guess costs a
                // pass, never a digit.
                if (std::isfinite(static_cast<double>(step_log2)) && step_log2 < round.log2_domain) {
                    const long double K_log2 = std::isfinite(static_cast<double>(previous_log2))
                                                   ? step_log2 - 2 * previous_log2
                                                   : -round.log2_domain / 2;
                    expected_log2 = 2 * step_log2 + K_log2 - c_log2;
                    previous_log2 = step_log2;
                } else {
                    expected_log2 = INFINITY;
                    previous_log2 = INFINITY;
                }
                last_pass = expected_log2 <= 24.0L - bits;
                if (!options.fixed_bits && full_precision_bits(wanted) > bits && step_log2 < round.log2_domain) {
                    // A solve beside its root goes on shrinking its steps
                    // past the raise, but for the noise of these bits,
                    // which the next ones correct.
                    carried_step = std::max<long double>(step_log2, 48.0L - bits + c_log2);
                    ++used;
                    round.how = precision_round::end::raise;
                    round.next_bits = full_precision_bits(wanted);
                    round.c = big_value(w);
                    round.steps = used;
                    return round;
                }
                if (fine) {
                    ++used;
                    round.how = precision_round::end::converged;
                    round.c = big_value(w);
                    if (with_multiplier && &made == &plan) {
                        // The check from this pass, at the point before
                        // its last step (within 2^(48 - bits) of the
                        // scale: far inside the check's 2^-24).
                        round.checked = true;
                        round.check.multiplier_log2 = o.multiplier_log2;
                        round.check.multiplier_angle = o.multiplier_angle;
                        check_point<E>(plan, o, round.log2_domain, round.check);
                        if (keeping) round.check.proof_orbit = kept_proof_orbit<E>(plan, o, big_value(c0), bits,
                                                                                    std::move(kept), round.c);
                    }
                    return round;
                }
            }
            return round;
        });
        out.first_step = first_step;
        out.newton_steps = used;
        if (r.how == precision_round::end::raise) {
            bits = r.next_bits;
            c = r.c;
            continue;
        }
        out.bits = bits;
        if (r.how == precision_round::end::failed) {
            out.outcome = r.failure;
            return out;
        }
        out.point = r.c;
        out.log2_domain = r.log2_domain;
        if (r.checked) {
            out.multiplier_log2 = r.check.multiplier_log2;
            out.multiplier_angle = r.check.multiplier_angle;
            out.preperiod = r.check.preperiod;
            out.period = r.check.period;
            out.outcome = r.check.outcome;
            out.proof_orbit = std::move(r.check.proof_orbit);
            return out;
        }
        // The check, with the multiplier, in one more pass at the point.
        with_precision(bits, [&](auto edition) {
            using E = decltype(edition);
            std::vector<lowcomplex<long double>> kept;
            const bool keeping = plan.steps.back() <= max_kept_proof_steps;
            const auto o = misiurewicz_pass<E>(plan, full_value<E>(out.point), true, progress, keeping ? &kept : nullptr);
            if (o.ran_away) {
                out.outcome = misiurewicz_outcome::ran_away;
                return 0;
            }
            out.multiplier_log2 = o.multiplier_log2;
            out.multiplier_angle = o.multiplier_angle;
            check_point<E>(plan, o, out.log2_domain, out);
            if (keeping) out.proof_orbit = kept_proof_orbit<E>(plan, o, out.point, bits, std::move(kept), out.point);
            return 0;
        });
        return out;
    }
}

#endif
