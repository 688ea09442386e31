// The lowest period of a nucleus in a disc |c' - c| <= R, proven.
//
// The ball of a disc.  For every c' of a disc D(m, r) the orbit z_k(c') lies
// in the ball of center Z_k (the orbit of m, in full precision) and radius
// rho_k, rho_1 = r, rho_{k+1} = 2|Z_k| rho_k + rho_k^2 + r + (the rounding
// of Z_{k+1}).  A nucleus of period p in the disc has z_p = 0, so the first
// step n at which the ball may hold 0 (|Z_n| <= rho_n), the disc's ball
// period, is a lower bound of the period of every nucleus in it; a ball
// that lies wholly beyond |z| = 2 says that no c' of the disc is in the set,
// hence no nucleus.  The radii are floatexp, every operation rounded up
// (floatexp rounds each to nearest at 53 bits, and the result is raised by
// 2^-50 of itself), the magnitudes of Z_k taken 2^-48 below or above their
// value as the bound needs, and the rounding of each full-precision step of
// Z is added, so that the bound is a proof.
//
// The search.  The disc's own ball period n is solved for by Newton's
// method (deep_solve) from c.  A nucleus found is certified (below); when it
// lies in the disc and has period n, n is the lowest period.  Otherwise the
// square around the disc is split into four, each square covered by the disc
// around its middle, and each sub-square that meets the disc gets the ball
// period of its covering disc (at least its parent's).  The squares are taken
// lowest bound first: each is solved for its bound from its middle, and
// split again unless a nucleus confirmed in the disc has a period at most
// its bound.  The smallest period confirmed in the disc, with every square
// left over bounded at or above it (or outside the disc, or escaped), is the
// lowest.  The work is bounded by the discs walked (max_discs) and, for each,
// the steps (max_period); a search stopped there says what it knows: the
// lowest period lies at or above the smallest bound left, and at or below
// the best nucleus found.
//
// A nucleus found is certified by the ball of a small disc B = D(y, eps)
// around the center y that Newton's method gave, eps = 2^-20 |size|: B's ball
// period is its period p (so no z_k with k < p has a root in B), and the
// Krawczyk test on z_p over B, with the ball of dz/dc along the same walk,
// shows that z_p has exactly one root in B.  That root is the nucleus, of
// exact period p, within eps of y; it lies in the disc when |y - c| + eps
// <= R, with c and R as typed (their rounding included), and outside when
// |y - c| - eps > R.  A nucleus between is neither, and its squares are
// split further.
#ifndef FINDER_DISC_SEARCH_H
#define FINDER_DISC_SEARCH_H

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "deep_search.h"
#include "floatexp.h"
#include "full_precision.h"

namespace disc_detail {

// Bounds of exact values from floatexp results, each correctly rounded to
// nearest at 53 bits.
// (The factors are made once: a floatexp from a double splits it.)
inline const floatexp& factor(int which)
{
    static const floatexp f[] = {floatexp(1.0 + 0x1p-50), floatexp(1.0 - 0x1p-50), floatexp(1.0 + 0x1p-48),
                                 floatexp(1.0 - 0x1p-48), floatexp(1), floatexp(2)};
    return f[which];
}
inline floatexp up(const floatexp& x) { return x * factor(0); }
inline floatexp down(const floatexp& x) { return x * factor(1); }
inline const floatexp& fe_one() { return factor(4); }
inline const floatexp& fe_two() { return factor(5); }

inline floatexp fe(mpfr_srcptr x) { return fabs(low_from_mpfr<floatexp>(x)); }
inline floatexp fe(long double x) { return fabs(floatexp(x)); }
inline floatexp fe(double x) { return fabs(floatexp(x)); }
inline floatexp fe(const floatexp& x) { return fabs(x); }

// |z| of a full-precision value, and bounds of it: the parts rounded to 53
// bits and the norm and root rounded, 2^-48 covers them.
template <class C>
floatexp magnitude_of(const C& z)
{
    const floatexp a = fe(z.re().get_mpfr());
    const floatexp b = fe(z.im().get_mpfr());
    return sqrt(a * a + b * b);
}
inline floatexp above(const floatexp& m) { return up(m * factor(2)); }
inline floatexp below(const floatexp& m) { return down(m * factor(3)); }

// The rounding of one full-precision step z^2 + c (or 2 z d + 1) at `bits`:
// a few half-ulps of the magnitudes that meet in it, 2^(4 - bits) times them.
inline floatexp rounding(const floatexp& magnitudes, long bits)
{
    return up(ldexp(up(magnitudes + fe_one()), 4 - bits));
}

}  // namespace disc_detail

// How a ball walk ended.
enum class ball_end {
    zero,     // the ball may hold 0 at `step`: the ball period
    escaped,  // the ball lies beyond |z| = 2 at `step`: no nucleus in the disc
    limit,    // `step` steps (the limit) without either
};

struct ball_walk {
    ball_end end = ball_end::limit;
    std::int32_t step = 0;
    // With the derivative, at `step`: |Z| (upper), the radius of the rounding
    // alone (the ball of the center point), dz/dc of the center, and the
    // radius of the ball of dz/dc over the disc.
    floatexp z_above, point_radius, sigma;
    lowcomplex<floatexp> d;
};

// The ball of the disc D(m, r) (m in E, exactly), walked up to `limit`
// steps; `each(k, z, rho)` sees every step, the ball's center z = Z_k and
// radius rho (for the progress, the picture and the tests).
template <class E, class Each>
ball_walk walk_ball(const typename E::complex_type& m, const floatexp& r, long bits, std::int32_t limit,
                    bool derivative, Each&& each)
{
    using namespace disc_detail;
    using C = typename E::complex_type;
    const floatexp m_size = above(magnitude_of(m));
    const C one(1.0L);
    C z = m;
    C d = one;
    floatexp rho = r, rho0{}, sigma{}, d_size = fe_one();
    ball_walk out;
    for (std::int32_t k = 1;; ++k) {
        each(k, z, rho);
        const floatexp size = magnitude_of(z);
        const floatexp z_up = above(size), z_lo = below(size);
        if (!(rho < z_lo)) {
            out.end = ball_end::zero;
            out.step = k;
            out.z_above = z_up;
            out.point_radius = rho0;
            out.sigma = sigma;
            out.d = {low_from_mpfr<floatexp>(d.re().get_mpfr()), low_from_mpfr<floatexp>(d.im().get_mpfr())};
            return out;
        }
        if (fe_two() < down(z_lo - rho)) {
            out.end = ball_end::escaped;
            out.step = k;
            return out;
        }
        if (k == limit) {
            out.end = ball_end::limit;
            out.step = k;
            return out;
        }
        const floatexp round = rounding(up(z_up * z_up) + m_size, bits);
        if (derivative) {
            const floatexp dd = up(up(up(z_up * sigma) + up(rho * d_size)) + up(rho * sigma));
            sigma = up(up(dd + dd) + rounding(up(ldexp(z_up * d_size, 1)), bits));
            d = E::twice(z) * d + one;
            d_size = above(magnitude_of(d));
            rho0 = up(up(up(ldexp(z_up * rho0, 1)) + up(rho0 * rho0)) + round);
        }
        rho = up(up(up(up(ldexp(z_up * rho, 1)) + up(rho * rho)) + r) + round);
        z = z * z + m;
    }
}

// Whether z_p has exactly one root in B = D(y, eps), y exact in E at
// `bits`, and it is a nucleus of exact period p: B's ball period is p and
// the Krawczyk test holds, |Y z_p(y)| + sup |1 - Y dz_p/dc (B)| eps < eps
// with Y = 1/(dz_p/dc)(y).
template <class E>
bool certified_nucleus(const typename E::complex_type& y, const floatexp& eps, long bits, std::int32_t p)
{
    using namespace disc_detail;
    const ball_walk w = walk_ball<E>(y, eps, bits, p, true, [](std::int32_t, const auto&, const floatexp&) {});
    if (w.end != ball_end::zero || w.step != p) return false;
    const floatexp dn = w.d.re * w.d.re + w.d.im * w.d.im;
    if (dn.is_zero()) return false;
    const lowcomplex<floatexp> Y{w.d.re / dn, -w.d.im / dn};
    const lowcomplex<floatexp> yd = Y * w.d;
    const lowcomplex<floatexp> residue{floatexp(1) - yd.re, -yd.im};
    const floatexp y_up = above(abs(Y));
    const floatexp d_up = above(abs(w.d));
    // |1 - Y d| with Y d formed in floatexp, and d itself rounded to 53 bits.
    const floatexp off = up(above(abs(residue)) + up(ldexp(up(y_up * d_up), -46)));
    const floatexp contraction = up(off + up(y_up * w.sigma));
    const floatexp moved = up(y_up * up(w.z_above + w.point_radius));
    return contraction < floatexp(1) && up(moved + up(contraction * eps)) < eps;
}

struct disc_search_options {
    std::int32_t max_period = 100000;  // steps of each ball walk
    int max_discs = 16384;             // ball walks, the disc's own included
    mpfr_prec_t bits = 176;            // of the walks and the floor of the solves
    bool forced = false;               // bits is a forced precision
    int max_level = 40;                // halvings of a square's side
};

enum class disc_end {
    proven,      // best is the lowest period in the disc
    escaped,     // every ball escaped: no nucleus in the disc
    step_limit,  // no nucleus of period up to max_period in the disc
    work_limit,  // max_discs (or max_level) reached first
    interrupted,
};

template <class T>
struct disc_result {
    disc_end end = disc_end::step_limit;
    std::optional<deep_component<T>> best;  // the lowest period confirmed in the disc
    std::int32_t lower_bound = 0;           // no nucleus in the disc has a lower period
    int discs = 0;                          // ball walks made
    int solves = 0;                         // periods solved for
    std::int32_t last_step = 0;             // the longest ball walk's steps
    bool finest = false;                    // work_limit: a part reached max_level, not max_discs
};

// The search over the disc of radius `radius` (R as typed, rounded up in
// `radius_up` and down in `radius_down`) around c as typed, read as `c` at
// `c_bits` (so within 2^-c_bits |c| of it).  `progress(step, discs,
// solving, phase)` is called now and then and may throw search_interrupted;
// `orbit_point(k, z)` sees the orbit of c itself.
template <class T, class Progress, class OrbitPoint>
disc_result<T> search_disc(const bigcomplex& c, mpfr_prec_t c_bits, const floatexp& radius_up,
                           const floatexp& radius_down, const disc_search_options& options, Progress&& progress,
                           OrbitPoint&& orbit_point)
{
    using namespace disc_detail;
    using low = low_edition<T>;
    disc_result<T> out;
    const floatexp c_size = above(magnitude_of(c));
    const floatexp c_slack = up(ldexp(c_size, 1 - static_cast<long>(c_bits)));
    const floatexp cover = up(radius_up + c_slack);
    const long bits = options.bits;

    struct square {
        floatexp ox, oy, half;  // the middle's offset from c, the half side (0: the disc itself)
        int level = 0;
        std::int32_t bound = 0;
    };
    const auto later = [](const square& a, const square& b) {
        return a.bound != b.bound ? a.bound > b.bound : a.level > b.level;
    };
    std::priority_queue<square, std::vector<square>, decltype(later)> open(later);
    bool stepped_out = false, stopped = false;
    std::int32_t left_bound = 0;  // the lowest bound of a square given up

    // The middle of a square in full precision at `bits`, and the radius of
    // the disc that covers the square from it.
    const auto middle = [&](const square& s) {
        bigreal_precision at(bits);
        bigcomplex m;
        mpfr_t t;
        mpfr_init2(t, 64);
        low_to_mpfr(t, s.ox);
        mpfr_add(m.re().raw(), c.re().get_mpfr(), t, MPFR_RNDN);
        low_to_mpfr(t, s.oy);
        mpfr_add(m.im().raw(), c.im().get_mpfr(), t, MPFR_RNDN);
        mpfr_clear(t);
        return m;
    };
    const auto covering = [&](const square& s) {
        if (s.half.is_zero()) return cover;
        const floatexp moved = up(ldexp(up(c_size + cover), 1 - bits));
        return up(up(s.half * floatexp(1.4142135623730951 * (1.0 + 0x1p-40))) + moved);
    };
    // The ball of a square; false when it holds no nucleus up to the limit.
    const auto walk = [&](square& s, bool own_orbit) {
        ++out.discs;
        const bigcomplex m = middle(s);
        const floatexp r = covering(s);
        const ball_walk w = with_precision(bits, [&](auto edition) {
            using E = decltype(edition);
            return walk_ball<E>(full_value<E>(m), r, bits, options.max_period, false, [&](std::int32_t k, const auto& z, const floatexp&) {
                if (own_orbit) orbit_point(k, z);
                if ((k & 4095) == 0) progress(k, out.discs, 0, solve_phase{});
            });
        });
        out.last_step = std::max(out.last_step, w.step);
        if (w.end == ball_end::limit) stepped_out = true;
        if (w.end != ball_end::zero) return false;
        s.bound = std::max(s.bound, w.step);
        return true;
    };

    // The nucleus of period n solved from the middle of s, certified, and
    // measured from c.
    const auto solve = [&](const square& s, std::int32_t n) -> std::optional<std::pair<deep_component<T>, int>> {
        ++out.solves;
        auto told = [&](const solve_phase& phase) { progress(0, out.discs, n, phase); };
        deep_options o;
        o.min_bits = bits;
        o.fixed_bits = options.forced;
        // From the middle of a part that holds the nucleus a few rounds
        // reach it; a solve that needs more starts too far off, and the
        // part is cut instead.
        o.max_rounds = 8;
        auto solved = deep_solve<T>(n, middle(s), lowcomplex<T>{}, nullptr, o, told);
        if (solved.outcome != solve_outcome::converged) return std::nullopt;
        bool exhausted = false;
        const perturbed_family<T> family{&solved.reference, &exhausted};
        deep_search_detail::low_evaluator<T> check(solved.delta, family);
        candidate_record record{n, candidate_outcome::confirmed, 0, 0};
        low::clear_faults();
        check.evaluate(record, told);
        if (record.outcome != candidate_outcome::confirmed || exhausted || low::faults()) return std::nullopt;
        found_component<low> f = check.components().back();
        const bigcomplex y = offset_point(solved.reference_point, f.center, solved.bits);
        // Measured from c: the size, shape and atom domain at the center,
        // the distance and the interior test at c.
        deep_search_detail::low_evaluator<T> at_c(low_difference<T>(c, solved.reference_point), family);
        at_c.interior_within(4);
        at_c.measure(f);
        if (exhausted || low::faults()) return std::nullopt;
        const floatexp size = fe(abs(f.size));
        floatexp eps = ldexp(size, -20);
        if (eps.is_zero()) return std::nullopt;
        // The certificate, at the solve's bits (at least the walk's).
        const long cert_bits = std::max<long>(bits, solved.bits);
        const bool sure = with_precision(cert_bits, [&](auto edition) {
            using E = decltype(edition);
            bigreal_precision scope(cert_bits);
            return certified_nucleus<E>(full_value<E>(y), eps, cert_bits, f.period);
        });
        if (!sure) return std::nullopt;
        // Where it lies: |y - c| against R, c and R as typed.
        mpfr_t dx, dy;
        mpfr_init2(dx, 64);
        mpfr_init2(dy, 64);
        mpfr_sub(dx, y.re().get_mpfr(), c.re().get_mpfr(), MPFR_RNDA);
        mpfr_sub(dy, y.im().get_mpfr(), c.im().get_mpfr(), MPFR_RNDA);
        const floatexp a = fe(dx), b = fe(dy);
        mpfr_clear(dx);
        mpfr_clear(dy);
        const floatexp distance = sqrt(a * a + b * b);
        const floatexp far = up(up(above(distance) + eps) + c_slack);
        const floatexp near = down(down(below(distance) - eps) - c_slack);
        const int where = far <= radius_down ? 1 : radius_up < near ? -1 : 0;
        deep_component<T> d;
        d.found = f;
        d.found.center = low_difference<T>(y, c);
        d.found.newton_steps += solved.newton_steps;
        d.center = y;
        d.bits = solved.bits;
        d.reference_orbits = solved.rounds;
        d.certificate = deep_search_detail::prove_solved<T>(n, solved.reference, solved.reference_point, solved.bits,
                                                            f.size, f.center, y, solved.rounds + 1, told);
        return std::make_pair(std::move(d), where);
    };

    try {
        square root;
        if (!walk(root, true)) {
            out.end = stepped_out ? disc_end::step_limit : disc_end::escaped;
            return out;
        }
        open.push(root);
        while (!open.empty()) {
            square s = open.top();
            if (out.best && s.bound >= out.best->found.period) break;
            open.pop();
            if (auto found = solve(s, s.bound)) {
                if (found->second > 0 && (!out.best || found->first.found.period < out.best->found.period))
                    out.best = std::move(found->first);
            }
            if (out.best && s.bound >= out.best->found.period) continue;
            if (s.level >= options.max_level || out.discs + 4 > options.max_discs) {
                stopped = true;
                if (s.level >= options.max_level) out.finest = true;
                left_bound = left_bound == 0 ? s.bound : std::min(left_bound, s.bound);
                if (out.discs + 4 > options.max_discs) break;
                continue;
            }
            const floatexp half = s.half.is_zero() ? ldexp(cover, -1) : ldexp(s.half, -1);
            for (int i = 0; i < 4; ++i) {
                square t;
                t.half = half;
                t.level = s.level + 1;
                t.bound = s.bound;
                t.ox = s.ox + ((i & 1) ? half : -half);
                t.oy = s.oy + ((i & 2) ? half : -half);
                // A square wholly outside the disc holds none of its nuclei.
                const floatexp gx = fabs(t.ox) - half, gy = fabs(t.oy) - half;
                const floatexp ax = gx < floatexp() ? floatexp() : gx, ay = gy < floatexp() ? floatexp() : gy;
                if (cover < below(sqrt(ax * ax + ay * ay))) continue;
                if (walk(t, false)) open.push(t);
            }
        }
    } catch (const search_interrupted&) {
        out.end = disc_end::interrupted;
        return out;
    }
    std::int32_t lowest = open.empty() ? 0 : open.top().bound;
    if (stopped) lowest = lowest == 0 ? left_bound : std::min(lowest, left_bound);
    if (out.best && (lowest == 0 || lowest >= out.best->found.period)) {
        out.end = disc_end::proven;
        out.lower_bound = out.best->found.period;
    } else if (stopped || !open.empty()) {
        out.end = disc_end::work_limit;
        out.lower_bound = lowest;
    } else {
        out.end = stepped_out ? disc_end::step_limit : disc_end::escaped;
    }
    return out;
}

#endif
