// The whole-run baseline of nucleus-mp: what its user would otherwise run on
// GNU MPC.  From the same input (the two words of the start point, the
// period on the first line of standard input) it makes the same Newton
// iteration as the peer's finders (bench/baselines.h) and then the period
// check at the center, and writes the center and the period found.  It is
// timed as a whole process against nucleus-mp; it is not installed.
#include <mpc.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "baselines.h"

int main(int argc, char** argv)
{
    const char* re = argc > 1 ? argv[1] : "0";
    const char* im = argc > 2 ? argv[2] : "0";
    std::string line;
    std::getline(std::cin, line);
    const long period = std::strtol(line.c_str(), nullptr, 10);
    if (period <= 0 || period > 0x7fffffff) {
        std::fprintf(stderr, "usage: echo PERIOD | %s RE IM\n", argv[0]);
        return 2;
    }
    mpc_peer_solver solver(re, im);
    const int steps = solver.solve(static_cast<std::int32_t>(period));
    const std::int32_t found = steps == 0 ? 0 : mpc_check_period(solver.center());
    mpfr_printf("center=\n%.37Rf %.37Rf\nNewton steps %d, period found %d\n", mpc_realref(solver.center()),
                mpc_imagref(solver.center()), steps, static_cast<int>(found));
    return steps == 0 ? 1 : 0;
}
