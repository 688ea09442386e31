// Misiurewicz points near a start point: the point of a given preperiod
// and period (at most: the least pair is what is found), and the points
// found without being told, from the near-returns of the orbit of 0.
//
// The orbit of the start point.  It is made once in full precision and
// kept as long doubles (32 bytes a step: 32 MiB for 10^6 steps): the
// near-returns and the scores below need only a few digits of each z_j.
//
// Told (k, p).  Near a point of preperiod j and period d the factor
// s = z_{j-1+d} + z_{j-1} is small at c (it vanishes at the point) while
// z_{j-1} is not; its relative size |s| / |z_{j-1}|, the score, is below
// 2^-8 only within a small part of that point's scale.  The asked pair is
// always solved (solve_misiurewicz_exact, for exactly (k, p)); the pairs
// (j, d) with j <= k, d | p whose score is below 2^-8 are solved too (at
// most four, the smallest scores first), so that a point asked with a
// preperiod or period too high is found at its own (asked (4, 2) next to i,
// the answer is i, (2, 2)).  Of the points confirmed, the nearest to c is
// the answer.  A solve of (k, p) that lands on a nucleus, leaves, or does
// not converge is started again from c moved by half its first Newton step
// in three directions; one that lands on a point of a lower period is
// solved again at that period from there, so that it is checked as such.
//
// Found without being told.  Walking the orbit, each pair (q, p), q >= 2,
// is taken in the order of q + p, then p: it is a candidate when
// |z_{q+p} - z_q| is smaller than at every pair before it (the
// Misiurewicz analogue of the partials, partials.h: the orbit comes back
// nearer than ever).  q is only an upper bound of the preperiod, and near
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
#include <vector>

#include "misiurewicz.h"
#include "thresholds.h"

struct low_orbit {
    std::vector<long double> re, im;  // z_0 = 0, z_1, ... up to the last step made
    std::int64_t escape_step = 0;     // the first step with |z|^2 > 4, or 0
    bool escaped = false;             // the last step ran away (|z|^2 > 2^20)
};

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
    out.re.push_back(0);
    out.im.push_back(0);
    with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        const typename E::real_type escape(thresholds::escape_bound), away(0x1p20L);
        direct_orbit<E> orbit(full_value<E>(c));
        for (std::int64_t j = 1; j <= n; ++j) {
            const auto& z = orbit.next();
            out.re.push_back(E::to_long_double(real(z)));
            out.im.push_back(E::to_long_double(imag(z)));
            if ((j & 0xffff) == 0) progress(j, n);
            if (out.escape_step == 0 && E::norm_greater(z, escape)) out.escape_step = j;
            if (E::norm_greater(z, away)) {
                out.escaped = true;
                break;
            }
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
                             bool restarts, Progress& progress)
{
    using namespace misiurewicz_detail;
    misiurewicz_point r = solve_misiurewicz_exact(k, p, start, options, progress);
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

// The Misiurewicz point of preperiod at most k and period dividing p near
// `start` (see the head of this file).  `orbit` is the start point's orbit,
// at least k + p steps unless it escaped before.
template <class Progress>
misiurewicz_answer solve_misiurewicz(std::int32_t k, std::int32_t p, const bigcomplex& start, const low_orbit& orbit,
                                     const misiurewicz_options& options, Progress&& progress)
{
    using namespace misiurewicz_detail;
    struct scored {
        long double score;
        std::int32_t j, d;
    };
    std::vector<scored> lower;
    const std::int64_t have = static_cast<std::int64_t>(orbit.re.size()) - 1;
    for (std::int32_t d : divisors_of(p)) {
        for (std::int32_t j = 2; j <= k; ++j) {
            if (j == k && d == p) continue;
            const std::int64_t a = j - 1, b = static_cast<std::int64_t>(j) - 1 + d;
            if (b > have) break;
            const long double sr = orbit.re[b] + orbit.re[a], si = orbit.im[b] + orbit.im[a];
            const long double zr = orbit.re[a], zi = orbit.im[a];
            const long double s2 = sr * sr + si * si, z2 = zr * zr + zi * zi;
            if (z2 > 0 && s2 < z2 * 0x1p-16L) lower.push_back({s2 / z2, j, d});
        }
    }
    std::sort(lower.begin(), lower.end(), [](const scored& a, const scored& b) { return a.score < b.score; });
    if (lower.size() > 4) lower.resize(4);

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
    const misiurewicz_point asked = solve_pair(k, p, start, options, true, progress);
    answer.failure = asked.outcome;
    consider(asked);
    std::int32_t steps = asked.newton_steps;
    for (const scored& s : lower) {
        // A near pair converges in a few steps or not at all.
        misiurewicz_options near = options;
        near.max_newton_steps = std::min(near.max_newton_steps, 24);
        const misiurewicz_point r = solve_pair(s.j, s.d, start, near, false, progress);
        steps += r.newton_steps;
        consider(r);
    }
    if (answer.found) answer.point.newton_steps = steps;
    else answer.point = asked;
    return answer;
}

// The near-returns of an orbit: the pairs (q, p) at which |z_{q+p} - z_q|
// is smaller than at every pair before it, q >= 2, q + p <= the orbit's
// steps (the last, escaping, step left out).
struct misiurewicz_candidate {
    std::int32_t q = 0, p = 0;
    long double distance = 0;  // |z_{q+p} - z_q|
};

inline std::vector<misiurewicz_candidate> near_returns(const low_orbit& orbit)
{
    std::vector<misiurewicz_candidate> out;
    std::int64_t n_max = static_cast<std::int64_t>(orbit.re.size()) - 1;
    if (orbit.escaped) --n_max;
    long double best = INFINITY;
    for (std::int64_t n = 3; n <= n_max; ++n) {
        const long double zr = orbit.re[n], zi = orbit.im[n];
        for (std::int64_t p = 1; p <= n - 2; ++p) {
            const long double dr = zr - orbit.re[n - p], di = zi - orbit.im[n - p];
            const long double e = dr * dr + di * di;
            if (e < best) {
                best = e;
                out.push_back({static_cast<std::int32_t>(n - p), static_cast<std::int32_t>(p), std::sqrt(e)});
            }
        }
    }
    return out;
}

#endif
