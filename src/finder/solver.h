// Newton's method for the nucleus: a root of z_p(c) = 0 near the start point.
#ifndef FINDER_SOLVER_H
#define FINDER_SOLVER_H

#include <cstdint>

#include "edition.h"

// Returns the center reached from c, or (0, 0) when an orbit or derivative
// guard trips or the Newton step limit runs out.  Each Newton step carries
// d = dz/dc along with z, so one step costs one pass of p orbit steps.
template <class E>
typename E::complex_type solve_nucleus(std::int32_t p, typename E::complex_type c)
{
    static_assert(edition_solver_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;

    complex_type w = c;
    const complex_type F(0.0L);
    const complex_type one(1.0L);
    // The overflow bound compares squared magnitudes, so it may be far
    // beyond the square root of the largest value the orbit reaches.
    const real_type B = E::overflow_bound();

    for (std::int32_t n = 0; n < E::newton_steps; ++n) {
        complex_type z(0.0L);
        complex_type d(0.0L);
        for (std::int32_t j = 0; j < p; ++j) {
            // The derivative uses the orbit value from before this step.
            d = E::twice(z) * d + one;
            if (E::norm_greater(d, B)) return F;
            z = z * z + w;
            if (E::norm_greater(z, B)) {
                E::report_orbit_too_big();
                return F;
            }
        }
        const complex_type q = z / d;
        w -= q;
        // z is z_p at the parameter before the update; the updated
        // parameter is the one returned, so even a start point that already
        // passes gets one Newton correction.
        if (abs(z) < real_type(E::tolerance)) return w;
    }
    E::report_out_of_steps();
    return F;
}

#endif
