// An independent reference for nuclei at any depth: plain Newton's method
// for z_p(c) = 0 written directly in GNU MPFR calls (z and dz/dc, each real
// operation by hand), at a precision the caller chooses (twice the bits of
// the code under test, say), stopping when the step is below
// 2^(16 - bits) |c|.  It shares nothing with the program's stages, so the
// deep solves can be judged against it, and benchmarks use it as the loop a
// user would write.
#ifndef TESTS_SUPPORT_MPFR_REFERENCE_H
#define TESTS_SUPPORT_MPFR_REFERENCE_H

#include <mpfr.h>

#include <cmath>
#include <string>

class mpfr_pair {
public:
    explicit mpfr_pair(mpfr_prec_t bits)
    {
        mpfr_init2(re, bits);
        mpfr_init2(im, bits);
        mpfr_set_zero(re, 1);
        mpfr_set_zero(im, 1);
    }
    mpfr_pair(const char* r, const char* i, mpfr_prec_t bits) : mpfr_pair(bits)
    {
        mpfr_set_str(re, r, 10, MPFR_RNDN);
        mpfr_set_str(im, i, 10, MPFR_RNDN);
    }
    mpfr_pair(const mpfr_pair&) = delete;
    mpfr_pair& operator=(const mpfr_pair&) = delete;
    ~mpfr_pair()
    {
        mpfr_clear(re);
        mpfr_clear(im);
    }
    mpfr_t re, im;
};

// One step of Newton's method, c <- c - f / f' with f = fr + i fi and f' =
// dr + i di, on bare MPFR calls at the precision of c (t1, t2, t3, qr, qi
// scratch); true when the step is below 2^(16 - bits) |c|, the stop of the
// references' plain Newton.
inline bool reference_newton_step(mpfr_pair& c, mpfr_srcptr fr, mpfr_srcptr fi, mpfr_srcptr dr, mpfr_srcptr di,
                                  mpfr_ptr t1, mpfr_ptr t2, mpfr_ptr t3, mpfr_ptr qr, mpfr_ptr qi)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    mpfr_sqr(t1, dr, MPFR_RNDN);
    mpfr_sqr(t2, di, MPFR_RNDN);
    mpfr_add(t3, t1, t2, MPFR_RNDN);
    mpfr_mul(t1, fr, dr, MPFR_RNDN);
    mpfr_mul(t2, fi, di, MPFR_RNDN);
    mpfr_add(qr, t1, t2, MPFR_RNDN);
    mpfr_div(qr, qr, t3, MPFR_RNDN);
    mpfr_mul(t1, fi, dr, MPFR_RNDN);
    mpfr_mul(t2, fr, di, MPFR_RNDN);
    mpfr_sub(qi, t1, t2, MPFR_RNDN);
    mpfr_div(qi, qi, t3, MPFR_RNDN);
    mpfr_sub(c.re, c.re, qr, MPFR_RNDN);
    mpfr_sub(c.im, c.im, qi, MPFR_RNDN);
    mpfr_hypot(t1, qr, qi, MPFR_RNDN);
    mpfr_hypot(t2, c.re, c.im, MPFR_RNDN);
    mpfr_mul_2si(t2, t2, 16 - bits, MPFR_RNDN);
    return mpfr_cmp(t1, t2) <= 0;
}

// Newton's method from c (updated in place to the nucleus) for period p at
// the precision of c; returns the Newton steps made, or -1 when `max_steps`
// ran out.
inline int reference_nucleus(mpfr_pair& c, long p, int max_steps = 200)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    mpfr_t zr, zi, dr, di, t1, t2, t3, qr, qi;
    mpfr_inits2(bits, zr, zi, dr, di, t1, t2, t3, qr, qi, static_cast<mpfr_ptr>(nullptr));
    int steps = -1;
    for (int n = 0; n < max_steps; ++n) {
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
        mpfr_set_zero(dr, 1);
        mpfr_set_zero(di, 1);
        for (long j = 0; j < p; ++j) {
            // d <- 2 z d + 1
            mpfr_mul(t1, zr, dr, MPFR_RNDN);
            mpfr_mul(t2, zi, di, MPFR_RNDN);
            mpfr_sub(t3, t1, t2, MPFR_RNDN);
            mpfr_mul(t1, zr, di, MPFR_RNDN);
            mpfr_mul(t2, zi, dr, MPFR_RNDN);
            mpfr_add(t1, t1, t2, MPFR_RNDN);
            mpfr_mul_2ui(dr, t3, 1, MPFR_RNDN);
            mpfr_add_ui(dr, dr, 1, MPFR_RNDN);
            mpfr_mul_2ui(di, t1, 1, MPFR_RNDN);
            // z <- z^2 + c
            mpfr_sqr(t1, zr, MPFR_RNDN);
            mpfr_sqr(t2, zi, MPFR_RNDN);
            mpfr_mul(t3, zr, zi, MPFR_RNDN);
            mpfr_sub(zr, t1, t2, MPFR_RNDN);
            mpfr_add(zr, zr, c.re, MPFR_RNDN);
            mpfr_mul_2ui(zi, t3, 1, MPFR_RNDN);
            mpfr_add(zi, zi, c.im, MPFR_RNDN);
        }
        // q <- z / d
        if (reference_newton_step(c, zr, zi, dr, di, t1, t2, t3, qr, qi)) {
            steps = n + 1;
            break;
        }
    }
    mpfr_clears(zr, zi, dr, di, t1, t2, t3, qr, qi, static_cast<mpfr_ptr>(nullptr));
    return steps;
}

// log2 of the magnitude of the size estimate 1 / (beta lambda_{q-1}^2) at
// the nucleus c, in double: enough to place digits and precisions.
inline double reference_log2_size(const mpfr_pair& c, long q)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re);
    mpfr_t zr, zi, lr, li, br, bi, t1, t2, t3;
    mpfr_inits2(bits, zr, zi, lr, li, br, bi, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    mpfr_set_ui(lr, 1, MPFR_RNDN);
    mpfr_set_zero(li, 1);
    mpfr_set_ui(br, 1, MPFR_RNDN);
    mpfr_set_zero(bi, 1);
    for (long k = 1; k < q; ++k) {
        mpfr_sqr(t1, zr, MPFR_RNDN);
        mpfr_sqr(t2, zi, MPFR_RNDN);
        mpfr_mul(t3, zr, zi, MPFR_RNDN);
        mpfr_sub(zr, t1, t2, MPFR_RNDN);
        mpfr_add(zr, zr, c.re, MPFR_RNDN);
        mpfr_mul_2ui(zi, t3, 1, MPFR_RNDN);
        mpfr_add(zi, zi, c.im, MPFR_RNDN);
        // lambda <- 2 z lambda
        mpfr_mul(t1, lr, zr, MPFR_RNDN);
        mpfr_mul(t2, li, zi, MPFR_RNDN);
        mpfr_sub(t3, t1, t2, MPFR_RNDN);
        mpfr_mul(t1, lr, zi, MPFR_RNDN);
        mpfr_mul(t2, li, zr, MPFR_RNDN);
        mpfr_add(li, t1, t2, MPFR_RNDN);
        mpfr_mul_2ui(li, li, 1, MPFR_RNDN);
        mpfr_mul_2ui(lr, t3, 1, MPFR_RNDN);
        // beta <- beta + 1 / lambda
        mpfr_sqr(t1, lr, MPFR_RNDN);
        mpfr_sqr(t2, li, MPFR_RNDN);
        mpfr_add(t3, t1, t2, MPFR_RNDN);
        mpfr_div(t1, lr, t3, MPFR_RNDN);
        mpfr_add(br, br, t1, MPFR_RNDN);
        mpfr_div(t1, li, t3, MPFR_RNDN);
        mpfr_sub(bi, bi, t1, MPFR_RNDN);
    }
    // |size| = 1 / (|beta| |lambda|^2)
    mpfr_hypot(t1, br, bi, MPFR_RNDN);
    mpfr_hypot(t2, lr, li, MPFR_RNDN);
    mpfr_sqr(t2, t2, MPFR_RNDN);
    mpfr_mul(t1, t1, t2, MPFR_RNDN);
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, t1, MPFR_RNDN);
    mpfr_clears(zr, zi, lr, li, br, bi, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    return -(std::log2(m) + static_cast<double>(e));
}

#endif

// The point `fraction` of a component's size from its nucleus, at the angle
// 0.3 (off both axes), rounded to start's precision: a start point whose
// distance from the nucleus the tests choose.
inline void reference_beside(const mpfr_pair& nucleus, double log2_size, double fraction, mpfr_pair& start)
{
    mpfr_set_d(start.re, fraction * std::cos(0.3), MPFR_RNDN);
    mpfr_mul_2si(start.re, start.re, static_cast<long>(log2_size), MPFR_RNDN);
    mpfr_add(start.re, start.re, nucleus.re, MPFR_RNDN);
    mpfr_set_d(start.im, fraction * std::sin(0.3), MPFR_RNDN);
    mpfr_mul_2si(start.im, start.im, static_cast<long>(log2_size), MPFR_RNDN);
    mpfr_add(start.im, start.im, nucleus.im, MPFR_RNDN);
}
