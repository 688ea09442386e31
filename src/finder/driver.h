// One run of the period finder: banner, start point, pager, solver, check,
// report.
#ifndef FINDER_DRIVER_H
#define FINDER_DRIVER_H

#include <cstdint>

#include "check.h"
#include "edition.h"
#include "exit_status.h"
#include "help.h"
#include "pager.h"
#include "solver.h"

// Returns the exit status of the run; the caller still has to see the
// output out (output_guard.h).
template <class E>
int run_finder(int argc, char** argv)
{
    static_assert(edition_driver_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;

    E::write_banner();
    real_type re(0.0L);
    real_type im(0.0L);
    if (argc <= 1) {
        show_help<E>(argc > 0 && argv[0] ? argv[0] : "");
        return exit_success;
    }
    re = E::word_to_real(argv[1]);
    if (argc > 2) im = E::word_to_real(argv[2]);
    const complex_type c(re, im);

    const std::int32_t typed_period = run_orbit_pager<E>(c);
    if (typed_period == 0) return exit_success;
    const complex_type center = solve_nucleus<E>(typed_period, c);
    const std::int32_t found_period = check_period<E>(center);
    E::write_report(c, typed_period, center, found_period);
    return exit_success;
}

#endif
