// What the editions' solvers are measured against: the same Newton loop
// written out without the number classes.
#ifndef BENCH_BASELINES_H
#define BENCH_BASELINES_H

#include <mpc.h>

#include <cstdint>

// Newton's method for z_p(c) = 0 on bare pairs of long double, making the
// very same extended operations in the same order as the long-double
// edition's solver (its 2z is the complex product (2, 0) * z, its "+ 1" adds
// the complex (1, 0)), so that it returns the same bits.  What it leaves
// out is only the number class around them.
struct plain_ld_result {
    long double re, im;
    int newton_steps;  // 0 when a guard tripped or the steps ran out
};
plain_ld_result plain_ld_solve(std::int32_t p, long double c_re, long double c_im);

// The textbook loop on GNU MPC numbers at 176 bits: every complex
// operation a correctly rounded MPC call, every value allocated once.
class mpc_solver {
public:
    // The start point is read from its words by MPFR, correctly rounded as
    // the kit reads them.
    mpc_solver(const char* re, const char* im);
    ~mpc_solver();
    mpc_solver(const mpc_solver&) = delete;
    mpc_solver& operator=(const mpc_solver&) = delete;

    // Solves from the start point for period p with the multi-precision
    // edition's step limit, bound and tolerance.  Returns the Newton steps
    // made, or 0 on failure; the center is then in center().
    int solve(std::int32_t p);
    mpc_srcptr center() const { return w_; }

private:
    mpc_t c_, w_, z_, d_, t_, q_;
    mpfr_t n_, bound_, tolerance_;
};

#endif
