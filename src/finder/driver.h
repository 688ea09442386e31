// One run of the period finder: banner, start point, pager, solver, check,
// report.
#ifndef FINDER_DRIVER_H
#define FINDER_DRIVER_H

#include <cstdint>

#include "check.h"
#include "help.h"
#include "pager.h"
#include "solver.h"

template <class E>
int run_finder(int argc, char** argv)
{
    using complex = typename E::complex;
    using real = typename E::real;

    E::write_banner();
    real re(0.0L);
    real im(0.0L);
    if (argc <= 1) {
        show_help<E>(argc > 0 && argv[0] ? argv[0] : "");
        return 0;
    }
    re = E::word_to_real(argv[1]);
    if (argc > 2) im = E::word_to_real(argv[2]);
    const complex c(re, im);

    const std::int32_t typed_period = run_orbit_pager<E>(c);
    if (typed_period == 0) return 0;
    const complex center = solve_nucleus<E>(typed_period, c);
    const std::int32_t found_period = check_period<E>(center);
    E::write_report(c, typed_period, center, found_period);
    return 0;
}

#endif
