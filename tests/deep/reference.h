// The computations of the deep reference, each plain and at a precision the
// caller chooses, written from the definitions and nothing of the
// programs' code:
//
//   newton_solver   Newton's method on c for z_p(c) = 0, z and dz/dc both at
//                   the working precision, stopping when the step is below
//                   2^(16 - bits) |c| or at a step limit;
//   measure         at a center: the least k with z_k = 0 to the precision,
//                   the size estimate, the shape and the atom domain radius;
//   interior        whether c lies inside a component of period q: an
//                   attracting cycle of exact period q of z^2 + c.
//
// The orbit itself is always carried at the working precision; derivatives
// and sums that only feed estimates (size, shape, multiplier) are carried at
// a smaller `aux` precision from the rounded orbit, which changes those
// estimates far below the digits anybody reads of them.
#ifndef DEEP_REFERENCE_H
#define DEEP_REFERENCE_H

#include <cstdint>

#include "mp.h"

namespace deep {

enum class ending {
    converged,   // the last step was below 2^(16 - bits) |c|
    step_limit,  // the step limit came first
    overflow,    // z or dz/dc left the exponent range (the orbit escaped)
};
const char* ending_name(ending how);

struct newton_result {
    ending how;
    int steps;  // Newton steps taken, the last one included
};

// Newton's method for a nucleus of period p, in place on c.  The solver
// owns its working reals, so a run of many steps allocates nothing.
class newton_solver {
public:
    explicit newton_solver(mpfr_prec_t bits);
    newton_result solve(std::int64_t period, complex& c, int max_steps);
    // Progress after each step: the step number and log2 |step|.
    void (*progress)(int step, long log2_step) = nullptr;

private:
    mpfr_prec_t bits_;
    complex z_, dz_, step_;
    real t1_, t2_, t3_;
    scratch s_;
    real step_norm_, c_norm_;
    scratch s64_;
};

struct measurement {
    explicit measurement(mpfr_prec_t aux) : size(aux), domain(aux), e(aux), lambda(aux), nearest(aux) {}
    // The least k <= q at which z_k is zero to the precision: |z_k| below
    // 2^(48 - bits) |dz_k/dc|, that is z_k vanishes within 2^48 ulps of the
    // center.  At a nucleus of period q computed to the precision that is q
    // (|z_q| is a few ulps there), while the nearest root of an earlier z_k
    // lies at least a size away, 2^(bits - 48 - log2(1/size)) times
    // further.  0 when no k <= q qualifies.
    std::int64_t period = 0;
    // 1 / (beta lambda_{q-1}^2), lambda_k = 2^k z_1 ... z_k,
    // beta = 1 + sum_{k<q} 1/lambda_k.
    complex size;
    // min_{k<q} |z_k| / |dz_q/dc|; 0 for q = 1 (no earlier step).
    real domain;
    // The shape parameter, near 0 for a cardioid and near 1 for a disc.
    complex e;
    bool cardioid = false;
    // lambda_{q-1} = dz_q/dz_1, the scale of the renormalised coordinate
    // u = lambda z around 0, and the nearest approach to 0 before q: the
    // step and z there (step 0 for q = 1).
    complex lambda;
    std::int64_t nearest_step = 0;
    complex nearest;
};

// The measures of the component of period q at this center, its orbit at
// the center's precision and the rest at `aux` bits.
void measure(std::int64_t q, const complex& center, mpfr_prec_t aux, measurement& out);

struct interior_result {
    explicit interior_result(mpfr_prec_t aux) : multiplier(aux) {}
    // The orbit of 0 at c escaped (|z| > 2) at this step, before step q.
    std::int64_t escape_step = 0;
    // Newton's method in z reached a cycle, in this many steps.
    bool converged = false;
    int newton_steps = 0;
    // The exact period of that cycle: the least d dividing q with
    // f^d(z) = z (it may be a cycle of period d counted q/d times).
    std::int64_t cycle_period = 0;
    // |prod 2 z_k| over q steps of the cycle.
    real multiplier;
    // An attracting cycle of exact period q: c lies inside the component.
    bool inside = false;
};

// Whether c lies inside a component of period q: Newton's method in z for
// f^q(z) = z, f(z) = z^2 + c, started from z_q of the orbit of 0 (where the
// attracting cycle, if any, has drawn it), the multiplier of the cycle
// found, and its exact period.  f^q at c's precision, the derivative and
// the multiplier at `aux` bits.
void interior(std::int64_t q, const complex& c, mpfr_prec_t aux, interior_result& out);

}  // namespace deep

#endif
