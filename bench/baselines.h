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

// The multi-precision baselines, all at 176 bits and started from the two
// words a user types, read by MPFR (correctly rounded, as the kit reads
// them).  Each solves with the multi-precision edition's step limit and
// tolerance; solve(p) returns the Newton steps made, or 0 on failure.

// The state of both MPC loops below: the start point, the orbit, its
// derivative and the Newton correction.
class mpc_newton {
public:
    mpc_newton(const mpc_newton&) = delete;
    mpc_newton& operator=(const mpc_newton&) = delete;
    mpc_srcptr center() const { return w_; }

protected:
    mpc_newton(const char* re, const char* im);
    ~mpc_newton();
    // Starts a Newton step: z = d = 0.
    void start_pass();
    // q = z / d, w -= q; whether |z| was below the tolerance.
    bool correct();

    mpc_t c_, w_, z_, d_, t_, q_;
    mpfr_t n_, bound_, tolerance_;
};

// The peer's loop, what the public nucleus finders run on GNU MPC: per orbit
// step mpc_mul for the derivative, a doubling, +1, mpc_sqr and mpc_add, with
// no guard; then mpc_div, mpc_sub and mpc_abs once per Newton step.
class mpc_peer_solver : public mpc_newton {
public:
    mpc_peer_solver(const char* re, const char* im) : mpc_newton(re, im) {}
    int solve(std::int32_t p);
};

// The same loop in the operations of our solver on GNU MPC, with both of its
// guards: mpc_norm of the derivative and of the orbit against the overflow
// bound, read from its text at every solve as the solver does.
class mpc_guarded_solver : public mpc_newton {
public:
    mpc_guarded_solver(const char* re, const char* im) : mpc_newton(re, im) {}
    int solve(std::int32_t p);
};

// The kit's own formulas on bare MPFR calls, no guard: every real
// operation of an orbit step one mpfr_ call, as the kit made them before it
// had its own limb arithmetic.  It returns the very bits of our solver.
class mpfr_solver {
public:
    mpfr_solver(const char* re, const char* im);
    ~mpfr_solver();
    mpfr_solver(const mpfr_solver&) = delete;
    mpfr_solver& operator=(const mpfr_solver&) = delete;
    int solve(std::int32_t p);
    mpfr_srcptr center_re() const { return wr_; }
    mpfr_srcptr center_im() const { return wi_; }

private:
    mpfr_t cr_, ci_, wr_, wi_, zr_, zi_, dr_, di_, tr_, ti_, a_, b_, m_, tolerance_;
};

// The period check on GNU MPC: z = z^2 + c, P = P * 2z, and the three
// comparisons of mpc_norm with the edition's escape bound and thresholds.
// Returns the period found at the center given, or 0.
std::int32_t mpc_check_period(mpc_srcptr center);

#endif
