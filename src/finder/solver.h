// Newton's method for the nucleus: a root of z_p(c) = 0 near the start point.
#ifndef FINDER_SOLVER_H
#define FINDER_SOLVER_H

#include <cstdint>
#include <type_traits>
#include <utility>

#include "edition.h"
#include "orbit.h"

// How a solve ended.
enum class solve_outcome {
    converged,           // the stop rule accepted a Newton step
    orbit_too_big,       // |z|^2 passed the overflow bound
    derivative_too_big,  // |dz/dc|^2 passed the overflow bound
    out_of_steps,        // the Newton step limit ran out
    precision_limit,     // the steps stopped shrinking above the stop rule's
                         // bound: the working precision can do no better
};

template <class C>
struct nucleus_result {
    C center;                      // (0, 0) when a guard tripped or the steps ran out
    solve_outcome outcome;
    std::int32_t newton_steps;     // Newton steps made, the last one included
};

// What a stop rule says of one Newton step.
enum class newton_verdict { go_on, converged, stalled };

// The rule of the interactive programs: |z_p| below the edition's tolerance,
// tested on the z of the parameter before the update; the updated parameter
// is the one returned, so even a start point that already passes gets one
// Newton correction.
template <class E>
struct tolerance_rule {
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;
    newton_verdict operator()(std::int32_t, const complex_type& z, const complex_type&, const complex_type&,
                              const complex_type&) const
    {
        return abs(z) < real_type(E::tolerance) ? newton_verdict::converged : newton_verdict::go_on;
    }
};

// The rule of nucleus-find in an edition of fixed precision: the tolerance
// first, as the interactive programs have it, so that every center those
// reach comes out with their bits; and where the precision cannot reach the
// tolerance, an end that says so (precision_limit) instead of running out
// of steps: when the steps stop shrinking within 2^24 units of the last
// place of w (Newton's method is at the rounding noise of the orbit), or as
// soon as the derivative tells of a component too small for the precision
// (its size is about 1/|dz/dc|^2, and its center wants some 64 bits below
// it).
template <class E>
struct precision_aware_rule {
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;
    long double last_step = -1.0L;

    newton_verdict operator()(std::int32_t, const complex_type& z, const complex_type& d, const complex_type& q,
                              const complex_type& w)
    {
        if (abs(z) < real_type(E::tolerance)) return newton_verdict::converged;
        const long double eps = E::to_long_double(E::epsilon());
        const long double step = E::to_long_double(abs(q));
        const long double derivative = E::to_long_double(abs(d));
        const bool stalled =
            last_step >= 0.0L && step > last_step / 16 && step <= E::to_long_double(abs(w)) * eps * 0x1p24L;
        last_step = step;
        const bool too_small = derivative * derivative * 0x1p64L * eps > 1.0L;
        return stalled || too_small ? newton_verdict::stalled : newton_verdict::go_on;
    }
};

// Where a long solve is, for a progress display: making a full-precision
// reference orbit (step `step` of `of`, at `bits`), or at Newton step `step`
// of a round; `round` counts the full-precision orbits of a deep solve.
struct solve_phase {
    enum class kind { newton, reference };
    kind what = kind::newton;
    int round = 0;
    std::int32_t step = 0;
    std::int32_t of = 0;
    long bits = 0;
};

// A progress callable that is never called.
struct no_progress {
    void operator()(std::int32_t, std::int32_t) const {}
};

// Orbit steps of the solver between two calls of its progress callable.
constexpr long solver_progress_interval = 1L << 16;

// Newton's method for a root of z_p, the Newton variable moving from
// `start`; `family.at(w)` is the parameter that a value w of it stands for
// (orbit.h).  Each Newton step carries d = dz/dc along with z, so one step
// costs one pass of p orbit steps.  After each step `rule(n, z, d, q, w)`
// sees the orbit value z = z_p and d at the parameter before the step, the
// correction q = z / d and the updated variable w, and says whether to go
// on (a rule may keep state from step to step); `progress(n, j)` is called
// every solver_progress_interval orbit steps with the Newton step n and the
// orbit step j.
template <class E, class Family, class Rule = tolerance_rule<E>, class Progress = no_progress>
nucleus_result<typename E::complex_type> newton_on(std::int32_t p, typename E::complex_type start,
                                                   const Family& family, Rule&& rule = Rule{},
                                                   Progress&& progress = Progress{})
{
    static_assert(edition_solver_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;
    constexpr bool reports = !std::is_same_v<std::decay_t<Progress>, no_progress>;

    complex_type w = start;
    const complex_type F(0.0L);
    const complex_type one(1.0L);
    // The overflow bound compares squared magnitudes, so it may be far
    // beyond the square root of the largest value the orbit reaches.
    const real_type B = E::overflow_bound();
    long steps_since_report = 0;

    for (std::int32_t n = 0; n < E::newton_steps; ++n) {
        auto orbit = family.at(w).orbit();
        complex_type d(0.0L);
        for (std::int32_t j = 0; j < p; ++j) {
            if constexpr (reports) {
                if (++steps_since_report == solver_progress_interval) {
                    steps_since_report = 0;
                    progress(n, j);
                }
            }
            // The derivative uses the orbit value from before this step.
            if constexpr (orbit_detail::has_derivative_step<complex_type>::value) {
                derivative_step(d, orbit.z());
            } else {
                d = E::twice(orbit.z()) * d + one;
            }
            if (E::norm_greater(d, B)) return {F, solve_outcome::derivative_too_big, n + 1};
            if (E::norm_greater(orbit.next(), B)) return {F, solve_outcome::orbit_too_big, n + 1};
        }
        const complex_type& z = orbit.z();
        const complex_type q = z / d;
        w -= q;
        switch (rule(n, z, d, q, w)) {
        case newton_verdict::converged: return {w, solve_outcome::converged, n + 1};
        // The last value stands: the best the precision gave, a start for
        // a solve at a higher one.
        case newton_verdict::stalled: return {w, solve_outcome::precision_limit, n + 1};
        case newton_verdict::go_on: break;
        }
    }
    return {F, solve_outcome::out_of_steps, E::newton_steps};
}

// Newton's method from c on c itself, in E's arithmetic.
template <class E, class Rule = tolerance_rule<E>, class Progress = no_progress>
nucleus_result<typename E::complex_type> newton_nucleus(std::int32_t p, typename E::complex_type c,
                                                        Rule&& rule = Rule{}, Progress&& progress = Progress{})
{
    return newton_on<E>(p, c, direct_family<E>{}, std::forward<Rule>(rule), std::forward<Progress>(progress));
}

// The solver of the interactive programs: the center reached from c, or
// (0, 0) when an orbit or derivative guard trips or the Newton step limit
// runs out; the edition tells the user of the orbit guard and of the step
// limit as it always has, just before the center is handed on.
template <class E>
typename E::complex_type solve_nucleus(std::int32_t p, typename E::complex_type c)
{
    const auto solved = newton_nucleus<E>(p, c);
    if (solved.outcome == solve_outcome::orbit_too_big) E::report_orbit_too_big();
    if (solved.outcome == solve_outcome::out_of_steps) E::report_out_of_steps();
    return solved.center;
}

#endif
