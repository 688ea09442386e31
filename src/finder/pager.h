// The orbit pager: shows k, z_k and |P_k|^2 page by page and asks for the
// period after every page.
#ifndef FINDER_PAGER_H
#define FINDER_PAGER_H

#include <cstdint>
#include <cstdio>

#include "answer.h"
#include "edition.h"

// E is an edition: it supplies the number types, the page geometry, the
// escape bound and how headers, rows and the prompt are written.
template <class E>
std::int32_t run_orbit_pager(typename E::complex_type c)
{
    static_assert(edition_pager_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;

    complex_type z(real_type(0.0L), real_type(0.0L));
    complex_type P(real_type(1.0L), real_type(0.0L));
    bool escaped = false;
    std::int32_t k = 1;
    std::int32_t page = 1;

    E::write_first_header();
    while (page < E::page_limit) {
        while (k < page * E::rows_per_page) {
            z = z * z + c;
            P *= E::twice(z);
            const real_type norm_p = norm(P);
            E::write_row(k, z, norm_p);
            // A norm of exactly 4 (|z| = 2) has not escaped yet.
            escaped = E::norm_greater(z, real_type(E::escape_bound));
            if (escaped) break;
            ++k;
        }
        E::write_prompt();
        const std::int32_t answer = read_answer(stdin);
        // A period typed after an escape is still taken: the user may know
        // better than the orbit of the start point, as for a point just
        // outside its component.
        if (answer != 0) return answer;
        if (escaped) return 0;
        E::write_later_header();
        ++page;
    }
    return 0;
}

#endif
