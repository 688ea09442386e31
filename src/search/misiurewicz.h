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
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "big_edition.h"
#include "bigreal.h"
#include "deep_solve.h"
#include "full_precision.h"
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

// A number type may make the derivative's step d <- 2 z d + 1 in place
// (bigreal.h), where its operators would allocate.
template <class C, class = void>
struct has_derivative_step : std::false_type {};
template <class C>
struct has_derivative_step<C, std::void_t<decltype(derivative_step(std::declval<C&>(), std::declval<const C&>()))>>
    : std::true_type {};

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
    const long double r = E::to_long_double(real(z)), i = E::to_long_double(imag(z));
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

template <class E, class Progress>
misiurewicz_orbit<E> misiurewicz_pass(const misiurewicz_plan& plan, const typename E::complex_type& c,
                                      bool multiplier, Progress& progress)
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
        if constexpr (misiurewicz_detail::has_derivative_step<C>::value) {
            derivative_step(d, orbit.z());
        } else {
            d = E::twice(orbit.z()) * d + one;
        }
        orbit.next();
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
};

// What became of one solve.
enum class misiurewicz_outcome {
    confirmed,      // a point of preperiod k and period p, both least
    other_point,    // converged, but the check found a lower period there
    nucleus,        // converged to a root of z_{k-1}: a nucleus, no Misiurewicz point
    no_convergence, // Newton's steps ran out or left the plane
    ran_away,       // the orbit or its derivative outgrew the guards
};

struct misiurewicz_point {
    misiurewicz_outcome outcome = misiurewicz_outcome::no_convergence;
    std::int32_t preperiod = 0, period = 0;  // least, as the check found them
    bigcomplex point;                        // at `bits`
    mpfr_prec_t bits = 0;
    std::int32_t newton_steps = 0;
    long double log2_domain = 0;             // log2 domain_size
    long double multiplier_log2 = 0, multiplier_angle = 0;
    long double first_step = 0;              // |first Newton step|, for restarts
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

// h'/h at one orbit pass (the head of this file) for the pair of `pair`,
// read from a pass made for `made` (the same plan, or one whose steps
// include the pair's).  false on a pole of h (a factor of a lower period
// exactly 0), where Newton cannot step; exact_root when the pair's own
// factor is exactly 0 (c is the root).
template <class E>
bool log_derivative(const misiurewicz_plan& pair, const misiurewicz_plan& made, const misiurewicz_orbit<E>& o,
                    typename E::complex_type& L, bool& exact_root)
{
    using C = typename E::complex_type;
    const std::int32_t k = pair.k, p = pair.p;
    const std::size_t km1 = made.index_of(k - 1);
    L = C(0.0L);
    exact_root = false;
    for (std::size_t i = 0; i < pair.divisors.size(); ++i) {
        const std::size_t at = made.index_of(static_cast<std::int64_t>(k) - 1 + pair.divisors[i]);
        const C s = o.z[at] + o.z[km1];
        const C ds = o.dz[at] + o.dz[km1];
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
        const std::size_t at = made.index_of(pair.nucleus_periods[i]);
        if (o.z[at] == C(0.0L)) continue;
        const C t = o.dz[at] / o.z[at];
        if (pair.nucleus_mu[i] > 0) L -= t;
        else L += t;
    }
    return true;
}

// The first Newton step of each probe from the pass `o` made for `made`
// (see solve_misiurewicz_exact), as that pair's own solve would find it
// at `bits`: its failures, its exact root, or log2 of the step's length.
template <class E>
void probe_first_steps(std::vector<misiurewicz_probe>& probes, const misiurewicz_plan& made,
                       const misiurewicz_orbit<E>& o, mpfr_prec_t bits)
{
    using C = typename E::complex_type;
    for (misiurewicz_probe& q : probes) {
        const misiurewicz_plan pair(q.j, q.d);
        if (pair.steps.back() > made.steps.back()) continue;  // not within the pass: unknown
        q.bits = bits;
        C L(0.0L);
        bool exact_root = false;
        if (!log_derivative<E>(pair, made, o, L, exact_root)) {
            q.first = misiurewicz_probe::seen::fails;
        } else if (exact_root) {
            q.first = misiurewicz_probe::seen::at_root;
        } else if (L == C(0.0L)) {
            q.first = misiurewicz_probe::seen::fails;
        } else {
            const C delta = C(1.0L) / L;
            q.step_log2 = log2_of(abs(delta));
            q.first = !std::isfinite(static_cast<double>(q.step_log2)) || q.step_log2 > 4
                          ? misiurewicz_probe::seen::fails
                          : misiurewicz_probe::seen::step;
        }
    }
}

// The checks at a converged point (see the head of this file).
template <class E>
void check_point(const misiurewicz_plan& plan, const misiurewicz_orbit<E>& o, long double log2_domain,
                 misiurewicz_point& out)
{
    const long double log2_tolerance = log2_domain - 24;
    const auto root_near = [&](const typename E::complex_type& g, const typename E::complex_type& dg) {
        return log2_of(abs(g)) - log2_of(abs(dg)) <= log2_tolerance;
    };
    const std::size_t km1 = plan.index_of(plan.k - 1), k = plan.index_of(plan.k),
                      kp = plan.index_of(static_cast<std::int64_t>(plan.k) + plan.p);
    (void)kp;
    out.preperiod = plan.k;
    out.period = plan.p;
    // The point is a root of s_{k-1} (of f_k alone it might be a point of a
    // lower preperiod), and not of z_{k-1}.
    const std::size_t kp1 = plan.index_of(static_cast<std::int64_t>(plan.k) - 1 + plan.p);
    if (!root_near(o.z[kp1] + o.z[km1], o.dz[kp1] + o.dz[km1])) {
        out.outcome = misiurewicz_outcome::no_convergence;
        return;
    }
    if (root_near(o.z[km1], o.dz[km1])) {
        out.outcome = misiurewicz_outcome::nucleus;
        return;
    }
    std::int32_t period = plan.p;
    for (std::int32_t q : plan.primes) {
        const std::size_t at = plan.index_of(static_cast<std::int64_t>(plan.k) + plan.p / q);
        // (Any lower period divides some p/q; the least one is then solved
        // for from here by the caller.)
        if (root_near(o.z[at] - o.z[k], o.dz[at] - o.dz[k])) period = std::min(period, plan.p / q);
    }
    out.period = period;
    out.outcome = period == plan.p ? misiurewicz_outcome::confirmed : misiurewicz_outcome::other_point;
}

}  // namespace misiurewicz_detail

// Newton's method on h (the head of this file) for preperiod k and period
// p exactly, from `start`, in full precision: the precision is raised as
// the scale is learned (unless fixed), and the point is checked where the
// steps converge.  `progress(done, of)` is called at each orbit pass and every 4096 of its steps.
//
// `first`, when given, is what a told run reads from the first pass (at
// `start`): the start's orbit, and the first Newton steps of its probes,
// pairs (j, d) with j <= k, d | p (their steps all lie within the pass):
// what solve_misiurewicz_exact(j, d, start, options) would step first, at
// the same bits, to the bit, without a pass of its own.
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
                const auto o = misiurewicz_pass<E>(made, w, with_multiplier, progress);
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
            return out;
        }
        // The check, with the multiplier, in one more pass at the point.
        with_precision(bits, [&](auto edition) {
            using E = decltype(edition);
            const auto o = misiurewicz_pass<E>(plan, full_value<E>(out.point), true, progress);
            if (o.ran_away) {
                out.outcome = misiurewicz_outcome::ran_away;
                return 0;
            }
            out.multiplier_log2 = o.multiplier_log2;
            out.multiplier_angle = o.multiplier_angle;
            check_point<E>(plan, o, out.log2_domain, out);
            return 0;
        });
        return out;
    }
}

#endif
