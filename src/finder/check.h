// The period check: the first step at which the orbit of 0 or its
// multiplier becomes tiny.
#ifndef FINDER_CHECK_H
#define FINDER_CHECK_H

#include <cstdint>

#include "edition.h"
#include "orbit.h"

// A watcher of the check that sees nothing.
struct no_orbit_watch {
    template <class Z>
    void operator()(std::int32_t, const Z&) const
    {
    }
};

// The check along the orbit of 0 at a parameter (orbit.h); `watch(k, z_k)`
// sees each value of the orbit it makes, z_1 up to the one it stops at (so
// that a caller who needs the orbit at that parameter, as the proof of a
// center does, takes it from here instead of making it once more).
template <class E, class Parameter, class Watch = no_orbit_watch>
std::int32_t check_period_at(const Parameter& c, Watch&& watch = Watch{})
{
    static_assert(edition_check_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;

    auto z_k = c.orbit();
    complex_type P(real_type(1.0L), real_type(0.0L));
    // The thresholds are converted once, not at every step.
    const real_type escape(E::escape_bound);
    const real_type multiplier(E::multiplier_threshold);
    const real_type orbit(E::orbit_threshold);
    for (std::int32_t k = 1; k < E::check_steps; ++k) {
        const complex_type& z = z_k.next();
        watch(k, z);
        P *= E::twice(z);
        // Escape is tested first: a tiny multiplier on an escaping step
        // is no evidence of a cycle.
        if (E::norm_greater(z, escape)) return 0;
        if (E::norm_less(P, multiplier)) return k;
        if (E::norm_less(z, orbit)) return k;
    }
    return 0;
}

template <class E>
std::int32_t check_period(typename E::complex_type c)
{
    return check_period_at<E>(direct_parameter<E>{c});
}

#endif
