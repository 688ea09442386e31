// The period check: the first step at which the orbit of 0 or its
// multiplier becomes tiny.
#ifndef FINDER_CHECK_H
#define FINDER_CHECK_H

#include <cstdint>

template <class E>
std::int32_t check_period(typename E::complex c)
{
    using complex = typename E::complex;
    using real = typename E::real;

    complex z(real(0.0L), real(0.0L));
    complex P(real(1.0L), real(0.0L));
    for (std::int32_t k = 1; k < E::check_steps; ++k) {
        z = z * z + c;
        P *= E::twice(z);
        const real norm_z = norm(z);
        const real norm_p = norm(P);
        // Escape is tested first: a tiny multiplier on an escaping step
        // is no evidence of a cycle.
        if (norm_z > real(E::escape_bound)) return 0;
        if (norm_p < real(E::multiplier_threshold)) return k;
        if (norm_z < real(E::orbit_threshold)) return k;
    }
    return 0;
}

#endif
