// Misiurewicz points near a start point: the point of a given preperiod
// and period (at most: the least pair is what is found), and the points
// found without being told, from the near-returns of the orbit of 0.
//
// The orbit of the start point.  It is made once in full precision and
// kept as long doubles (32 bytes a step: 32 MiB for 10^6 steps): the
// near-returns and the scores below need only a few digits of each z_j.
// A told run reads it from its solve's first pass, made at the same bits
// from the same point (orbit_at where it cannot).
//
// Told (k, p).  Near a point of preperiod j and period d the factor
// s = z_{j-1+d} + z_{j-1} is small at c (it vanishes at the point) while
// z_{j-1} is not; its relative size |s| / |z_{j-1}|, the score, is below
// 2^-8 only within a small part of that point's scale.  The asked pair is
// always solved (solve_misiurewicz_exact, for exactly (k, p)); the pairs
// (j, d) with j <= k, d | p whose score is below 2^-8 and below the asked
// pair's are considered too (at most four, the smallest scores first), so
// that a point asked with a preperiod or period too high is found at its
// own (asked (4, 2) next to i, the answer is i, (2, 2)).  Of the points
// confirmed, the nearest to c is the answer.  A lower pair is solved only
// when its solve could end nearer than the point already found: its first
// Newton step from c is read from the asked solve's first pass (which
// covers its steps), and a pair whose first step fails, or is more than
// twice the distance of the point found, cannot (at the real copies' tips
// -2's echoes score well, but their steps are long).  A solve of (k, p) that lands on a nucleus, leaves, or does
// not converge is started again from c moved by half its first Newton step
// in three directions; one that lands on a point of a lower period is
// solved again at that period from there, so that it is checked as such.
//
// Found without being told.  The candidates are the near-returns of the
// orbit (near_returns below: for a period p, the step q at which the orbit
// comes back best, kept when its domain is deeper than every earlier
// one's, as the partials of partials.h are for nuclei).  q is only an upper
// bound of the preperiod, and near
// an embedded copy the returns echo at (q, p + jP): each candidate is
// solved as a told pair, and what the check confirms is listed.  The work
// is bounded: the walk is max_steps long (the pairs scanned grow as its
// square), and it stops after max_candidates candidates that found no new
// point, or when the orbit escapes.
#ifndef FINDER_MISIUREWICZ_SEARCH_H
#define FINDER_MISIUREWICZ_SEARCH_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "misiurewicz.h"
#include "thresholds.h"

// The orbit of 0 at c, up to step n, at `bits`.  A start point beside a
// Misiurewicz point lies outside the set as often as not, and its orbit
// escapes only after it has followed the point's for a while: the walk
// goes on past |z| = 2 (escape_step) until |z|^2 passes 2^20.
template <class Progress>
low_orbit orbit_at(const bigcomplex& c, mpfr_prec_t bits, std::int64_t n, Progress&& progress)
{
    low_orbit out;
    out.re.reserve(static_cast<std::size_t>(n) + 1);
    out.im.reserve(static_cast<std::size_t>(n) + 1);
    with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        direct_orbit<E> orbit(full_value<E>(c));
        for (std::int64_t j = 1; j <= n; ++j) {
            const auto& z = orbit.next();
            const bool on = out.add<E>(j, z);
            if ((j & 0xfff) == 0) progress(j, n);
            if (!on) break;
        }
        return 0;
    });
    return out;
}

namespace misiurewicz_detail {

inline long double distance_log2(const bigcomplex& a, const bigcomplex& b)
{
    bigreal_precision at(std::max(mpfr_get_prec(a.re().get_mpfr()), mpfr_get_prec(b.re().get_mpfr())) + 8);
    const bigcomplex d = a - b;
    return log2_of(abs(d));
}

// c + r e^(i theta) at c's precision.
inline bigcomplex moved(const bigcomplex& c, long double r, long double theta)
{
    bigreal_precision at(mpfr_get_prec(c.re().get_mpfr()));
    return c + bigcomplex(bigreal(r * std::cos(theta)), bigreal(r * std::sin(theta)));
}

}  // namespace misiurewicz_detail

struct misiurewicz_answer {
    bool found = false;
    misiurewicz_point point;       // when found
    long double distance_log2 = 0; // log2 |point - start|
    misiurewicz_outcome failure = misiurewicz_outcome::no_convergence;  // of the asked pair, when not found
};

// A pair's solve, with the restarts and the re-solve at a lower period.
template <class Progress>
misiurewicz_point solve_pair(std::int32_t k, std::int32_t p, const bigcomplex& start, const misiurewicz_options& options,
                             bool restarts, Progress& progress, misiurewicz_first_pass* first_pass = nullptr)
{
    using namespace misiurewicz_detail;
    misiurewicz_point r = solve_misiurewicz_exact(k, p, start, options, progress, first_pass);
    const long double first = r.first_step;
    const long double pi = 3.14159265358979323846264338327950288L;
    for (int attempt = 0; restarts && attempt < 3 && r.outcome != misiurewicz_outcome::confirmed &&
                          r.outcome != misiurewicz_outcome::other_point && first > 0;
         ++attempt) {
        const std::int32_t before = r.newton_steps;
        r = solve_misiurewicz_exact(k, p, moved(start, first / 2, 2 * pi * attempt / 3 + pi / 7), options, progress);
        r.newton_steps += before;
    }
    // A lower period at the point: solved again at it, so that its own
    // check (of a still lower period) stands for what is printed.
    for (int depth = 0; r.outcome == misiurewicz_outcome::other_point && depth < 8; ++depth) {
        const std::int32_t before = r.newton_steps;
        r = solve_misiurewicz_exact(r.preperiod, r.period, r.point, options, progress);
        r.newton_steps += before;
    }
    return r;
}

namespace misiurewicz_detail {

struct scored {
    long double score;
    std::int32_t j, d;
};

// The lower pairs of (k, p) that score better than it in the start's orbit
// (the head of this file), at most four, the best first.
inline std::vector<scored> lower_pairs(std::int32_t k, std::int32_t p, const low_orbit& orbit)
{
    std::vector<scored> lower;
    const std::int64_t have = static_cast<std::int64_t>(orbit.re.size()) - 1;
    // The asked pair's own score: a lower pair is solved only when c
    // returns better for it.
    long double asked_score = 0x1p-16L;
    if (static_cast<std::int64_t>(k) - 1 + p <= have) {
        const std::int64_t a = k - 1, b = static_cast<std::int64_t>(k) - 1 + p;
        const long double sr = orbit.re[b] + orbit.re[a], si = orbit.im[b] + orbit.im[a];
        const long double z2 = orbit.re[a] * orbit.re[a] + orbit.im[a] * orbit.im[a];
        if (z2 > 0) asked_score = std::min(asked_score, (sr * sr + si * si) / z2);
    }
    for (std::int32_t d : divisors_of(p)) {
        for (std::int32_t j = 2; j <= k; ++j) {
            if (j == k && d == p) continue;
            const std::int64_t a = j - 1, b = static_cast<std::int64_t>(j) - 1 + d;
            if (b > have) break;
            const long double sr = orbit.re[b] + orbit.re[a], si = orbit.im[b] + orbit.im[a];
            const long double zr = orbit.re[a], zi = orbit.im[a];
            const long double s2 = sr * sr + si * si, z2 = zr * zr + zi * zi;
            if (z2 > 0 && s2 < z2 * asked_score) lower.push_back({s2 / z2, j, d});
        }
    }
    std::sort(lower.begin(), lower.end(), [](const scored& a, const scored& b) { return a.score < b.score; });
    // (j, d) and (j, m d) are one point where the first holds (beside -2,
    // (2, 1) and every (2, d) score alike): the lowest period stands for it.
    std::vector<scored> kept;
    for (const scored& s : lower) {
        bool echo = false;
        for (const scored& t : lower) echo = echo || (t.j == s.j && t.d < s.d && s.d % t.d == 0);
        if (!echo) kept.push_back(s);
        if (kept.size() == 4) break;
    }
    return kept;
}

inline std::vector<misiurewicz_probe> probes_of(const std::vector<scored>& lower)
{
    std::vector<misiurewicz_probe> probes;
    for (const scored& s : lower) {
        misiurewicz_probe q;
        q.j = s.j;
        q.d = s.d;
        probes.push_back(q);
    }
    return probes;
}

// The asked pair solved (its first pass read as `first` says), then the
// lower pairs that could end nearer.
template <class Progress>
misiurewicz_answer solve_told(std::int32_t k, std::int32_t p, const bigcomplex& start,
                              const misiurewicz_options& options, Progress& progress, misiurewicz_first_pass& first,
                              std::vector<scored>& lower, const std::function<void()>& orbit_after)
{
    misiurewicz_answer answer;
    const auto consider = [&](const misiurewicz_point& r) {
        if (r.outcome != misiurewicz_outcome::confirmed) return;
        const long double d = distance_log2(r.point, start);
        if (!answer.found || d < answer.distance_log2) {
            answer.found = true;
            answer.point = r;
            answer.distance_log2 = d;
        }
    };
    // The lower pairs' first steps are read from the asked solve's first
    // pass, which covers all their steps (j - 1 + d < k + p).
    const misiurewicz_point asked = solve_pair(k, p, start, options, true, progress, &first);
    if (orbit_after) orbit_after();
    const std::vector<misiurewicz_probe>& probes = first.probes;
    answer.failure = asked.outcome;
    consider(asked);
    std::int32_t steps = asked.newton_steps;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const scored& s = lower[i];
        const misiurewicz_probe q = i < probes.size() ? probes[i] : misiurewicz_probe{};
        // A lower pair whose solve cannot end nearer than the point found:
        // one that fails at its first step, or one whose first step is
        // more than twice as long as the point is far.  Its solve gives up
        // unless each step is 16 times shorter than the one before (but
        // for steps within the noise of its bits, below 2^(48 - bits) of
        // the scale), so it ends at least 0.8 of its first step away.
        if (q.first == misiurewicz_probe::seen::fails) continue;
        if (answer.found && q.first == misiurewicz_probe::seen::step && q.step_log2 - 1 > answer.distance_log2 &&
            q.step_log2 > 70.0L - static_cast<long double>(q.bits))
            continue;
        // A near pair converges in a few steps or not at all: from a score
        // of 2^-16 Newton doubles its digits to 2^-1024 in seven.
        misiurewicz_options near = options;
        near.max_newton_steps = std::min(near.max_newton_steps, 10);
        near.beside_root = true;
        const misiurewicz_point r = solve_pair(s.j, s.d, start, near, false, progress);
        steps += r.newton_steps;
        consider(r);
    }
    if (answer.found) answer.point.newton_steps = steps;
    else answer.point = asked;
    return answer;
}

}  // namespace misiurewicz_detail

// The Misiurewicz point of preperiod at most k and period dividing p near
// `start` (see the head of this file).  `orbit` is the start point's orbit,
// at least k + p steps unless it escaped before.
template <class Progress>
misiurewicz_answer solve_misiurewicz(std::int32_t k, std::int32_t p, const bigcomplex& start, const low_orbit& orbit,
                                     const misiurewicz_options& options, Progress&& progress)
{
    using namespace misiurewicz_detail;
    std::vector<scored> lower = lower_pairs(k, p, orbit);
    misiurewicz_first_pass first;
    first.probes = probes_of(lower);
    return solve_told(k, p, start, options, progress, first, lower, {});
}

// The same from the start point alone: its orbit (k + p steps at
// `orbit_bits`, for the scores) is read from the asked solve's first pass
// where that pass is made at those bits, else walked first, and is left in
// `orbit`.
template <class Progress>
misiurewicz_answer solve_misiurewicz(std::int32_t k, std::int32_t p, const bigcomplex& start, mpfr_prec_t orbit_bits,
                                     const misiurewicz_options& options, Progress&& progress, low_orbit& orbit)
{
    using namespace misiurewicz_detail;
    std::vector<scored> lower;
    misiurewicz_first_pass first;
    first.orbit_bits = orbit_bits;
    first.pick = [&](const low_orbit& made) {
        lower = lower_pairs(k, p, made);
        return probes_of(lower);
    };
    return solve_told(k, p, start, options, progress, first, lower, [&] {
        if (first.orbit_made) {
            orbit = std::move(first.orbit);
            return;
        }
        // Not made by the pass (other bits, too long, or the pass ran
        // away): walked here, its lower pairs solved without probes.
        orbit = orbit_at(start, orbit_bits, static_cast<std::int64_t>(k) + p, progress);
        lower = lower_pairs(k, p, orbit);
        first.probes.clear();
    });
}

// The near-returns of an orbit.  For each period p, the pair (q, p),
// q >= 2, at which the orbit's return is best: the least score
// |z_{q-1+p} + z_{q-1}| / |z_{q-1}| over the walk (near a point of
// preperiod q and period p it is about |c - point| / domain_size; the
// return |z_{q+p} - z_q| = |z_{q-1+p} - z_{q-1}| |z_{q-1+p} + z_{q-1}| is
// least there).  A score below 1/2 says that c lies in that point's domain.
// As the partials (partials.h) are the steps at which the orbit comes
// nearer to 0 than ever, the candidates are the pairs, in the order of the
// walk (q + p), whose domain (estimated from the orbit: |z_{q-1}| / |dz_{q-1+p}/dc +
// dz_{q-1}/dc|) is smaller than every earlier candidate's: the ever deeper
// points on the way to c, the deepest last.
struct misiurewicz_candidate {
    std::int32_t q = 0, p = 0;
    long double score = 0;
    long double log2_domain = 0;  // estimated
};

// The scan takes every pair (q, p) of the walk, n^2 / 2 of them for n steps
// (seconds at 10^5 steps, hours at 10^6): `told(n, of)` is called every
// 2^24 pairs or so with the step reached, and may stop the scan by throwing.
inline std::vector<misiurewicz_candidate> near_returns(const low_orbit& orbit,
                                                       const std::function<void(std::int64_t, std::int64_t)>& told = {})
{
    std::vector<misiurewicz_candidate> out;
    std::int64_t n_max = static_cast<std::int64_t>(orbit.re.size()) - 1;
    if (orbit.escaped) --n_max;
    if (n_max < 3) return out;
    const std::size_t size = static_cast<std::size_t>(n_max);
    std::vector<long double> best(size, 0.25L);  // the least squared score of each p, below 1/4
    std::vector<std::int32_t> best_q(size, 0);
    const long double* re = orbit.re.data();
    const long double* im = orbit.im.data();
    std::int64_t pairs = 0;
    for (std::int64_t n = 3; n <= n_max; ++n) {
        pairs += n;
        if (told && pairs >= (std::int64_t{1} << 24)) {
            pairs = 0;
            told(n, n_max);
        }
        // Pairs (q, p) with q - 1 + p = n - 1, q >= 2.
        const long double ar = re[n - 1], ai = im[n - 1];
        for (std::int64_t p = 1; p <= n - 2; ++p) {
            const std::int64_t b = n - 1 - p;  // q - 1
            const long double sr = ar + re[b], si = ai + im[b];
            const long double z2 = re[b] * re[b] + im[b] * im[b];
            const long double s2 = sr * sr + si * si;
            // s2 / z2 < best, without the division.
            if (s2 < best[static_cast<std::size_t>(p)] * z2) {
                best[static_cast<std::size_t>(p)] = s2 / z2;
                best_q[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(b + 1);
            }
        }
    }
    // The walk's order: q + p, then p.
    std::vector<std::size_t> order;
    for (std::size_t p = 1; p < size; ++p)
        if (best_q[p] != 0) order.push_back(p);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return best_q[a] + a < best_q[b] + b; });
    long double deepest = INFINITY;
    for (const std::size_t p : order) {
        const std::int64_t q = best_q[p];
        // A multiple of a candidate's period at its step is that point
        // again (its domain estimated too small, by the multiplier's powers).
        bool again = false;
        for (const auto& m : out) again = again || (m.q == q && p % static_cast<std::size_t>(m.p) == 0);
        if (again) continue;
        const std::int64_t b = q - 1, a = b + static_cast<std::int64_t>(p);
        const long double dr = orbit.dre[a] + orbit.dre[b], di = orbit.dim[a] + orbit.dim[b];
        const long double log2_domain =
            0.5L * (std::log2(re[b] * re[b] + im[b] * im[b]) - std::log2(dr * dr + di * di));
        if (!(log2_domain < deepest)) continue;
        deepest = log2_domain;
        out.push_back({static_cast<std::int32_t>(q), static_cast<std::int32_t>(p), std::sqrt(best[p]), log2_domain});
    }
    // The order of the solves: the strong returns (a score below 1/64: c
    // within a small part of the domain) in the walk's order, then the weak
    // ones, whose scores chance gives many pairs too, the deepest first: a
    // start point at a fair part of a deep point's domain returns weakly,
    // but at the deepest domain of the walk.
    std::stable_partition(out.begin(), out.end(), [](const misiurewicz_candidate& m) { return m.score < 0x1p-6L; });
    const auto weak = std::find_if(out.begin(), out.end(), [](const misiurewicz_candidate& m) { return !(m.score < 0x1p-6L); });
    std::stable_sort(weak, out.end(), [](const misiurewicz_candidate& a, const misiurewicz_candidate& b) {
        return a.log2_domain < b.log2_domain;
    });
    return out;
}

#endif
