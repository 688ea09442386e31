// The period check: the first step at which the orbit of 0 or its
// multiplier becomes tiny.
#ifndef FINDER_CHECK_H
#define FINDER_CHECK_H

#include <cstdint>

#include "edition.h"

template <class E>
std::int32_t check_period(typename E::complex_type c)
{
    static_assert(edition_check_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;

    complex_type z(real_type(0.0L), real_type(0.0L));
    complex_type P(real_type(1.0L), real_type(0.0L));
    for (std::int32_t k = 1; k < E::check_steps; ++k) {
        z = z * z + c;
        P *= E::twice(z);
        // Escape is tested first: a tiny multiplier on an escaping step
        // is no evidence of a cycle.
        if (E::norm_greater(z, real_type(E::escape_bound))) return 0;
        if (E::norm_less(P, real_type(E::multiplier_threshold))) return k;
        if (E::norm_less(z, real_type(E::orbit_threshold))) return k;
    }
    return 0;
}

#endif
