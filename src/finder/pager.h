// The orbit pager: shows k, z_k and |P_k|^2 page by page and asks for the
// period after every page.
#ifndef FINDER_PAGER_H
#define FINDER_PAGER_H

#include <cstdint>
#include <cstdio>

#include "answer.h"

// E is an edition: it supplies the number types, the page geometry, the
// escape bound and how headers, rows and the prompt are written.
template <class E>
std::int32_t run_orbit_pager(typename E::complex c)
{
    using complex = typename E::complex;
    using real = typename E::real;

    complex z(real(0.0L), real(0.0L));
    complex P(real(1.0L), real(0.0L));
    real norm_z(0.0L);
    real norm_p(0.0L);
    std::int32_t k = 1;
    std::int32_t page = 1;

    E::write_first_header();
    while (page < E::page_limit) {
        while (k < page * E::rows_per_page) {
            z = z * z + c;
            P *= E::twice(z);
            norm_z = norm(z);
            norm_p = norm(P);
            E::write_row(k, z, norm_p);
            // A norm of exactly 4 (|z| = 2) has not escaped yet.
            if (norm_z > real(E::escape_bound)) break;
            ++k;
        }
        E::write_prompt();
        const std::int32_t answer = read_answer(stdin);
        // A period typed after an escape is still taken: the user may know
        // better than the orbit of the start point, as for a point just
        // outside its component.
        if (answer != 0) return answer;
        if (norm_z > real(E::escape_bound)) return 0;
        E::write_later_header();
        ++page;
    }
    return 0;
}

#endif
