// An independent proof of a printed center in Arb's ball arithmetic (the
// tests' checker of nucleus-find's certificates, which the program makes
// with its own kit, GNU MPFR and rounded-up magnitudes: certify.h).
//
// Given a decimal center c, a period p and a radius rho (decimal), it
// proves that the disc D(c, rho) holds exactly one root of z_p, and that
// z_d does not vanish on it for any proper divisor d of p:
//   - the orbit z_n and its derivative z_n' at an exact point as
//     midpoints, each step rounded by Arb, its rounding carried as the
//     radius of a disc (Arb's own rectangles would grow by a factor
//     near sqrt 2 a step);
//   - the spread of both over the disc as mag_t recurrences, rounded up by
//     Arb:  e_1 = rho, e_{n+1} = 2|z_n| e_n + e_n^2 + rho (+ rounding),
//          f_1 = 0,   f_{n+1} = 2|z_n| f_n + 2 e_n (|z_n'| + f_n) (+ rounding);
//   - Y = 1/mid(z_p'), kappa = |1 - Y z_p'| + |Y| f_p < 1 and
//     |Y z_p| <= (1 - kappa) r: the Newton map c - Y z_p(c) is a
//     contraction of D(c, r) into itself, and of the whole disc.
#ifndef TESTS_SUPPORT_ARB_PROOF_H
#define TESTS_SUPPORT_ARB_PROOF_H

#include <acb.h>
#include <arb.h>
#include <mag.h>

#include <string>

struct arb_verdict {
    bool proved = false;
    std::string why;  // the condition that failed
};

namespace arb_proof_detail {

// |x| of a ball, rounded up, its radius included; and its rounding, the
// radius of the rectangle, as the radius of a disc.
inline void disc_radius(mag_t out, const acb_t x)
{
    mag_hypot(out, arb_radref(acb_realref(x)), arb_radref(acb_imagref(x)));
}

// The orbit of 0 at the exact point c as exact midpoints Z_n and D_n (of
// z_n and z_n'), each rounded by Arb with the rounding carried as a disc
// radius, and scalar bounds, rounded up:
//   e0_n >= |z_n(c) - Z_n|                       (the roundings alone)
//   e_n  >= |z_n(c') - Z_n|   for every c' in D(c, rho)
//   f_n  >= |z_n'(c') - D_n|  over the same disc
// with e_{n+1} = 2|Z_n| e_n + e_n^2 + rho + (rounding of Z_{n+1}), and
// f_{n+1} = 2|Z_n| f_n + 2 e_n (|D_n| + f_n) + (rounding of D_{n+1}).
// With `check`, false (and why) when z_d may vanish on the disc for a
// proper divisor d of p (|Z_d| - e_d not above 0).
inline bool orbit_and_spread(long p, const acb_t c, const mag_t rho, slong prec, acb_t Z, acb_t D, mag_t e0,
                             mag_t e, mag_t f, std::string& why, bool check = true)
{
    acb_t t;
    mag_t zm, dm, a, b, round_z, round_d, lower;
    acb_init(t);
    mag_init(zm);
    mag_init(dm);
    mag_init(a);
    mag_init(b);
    mag_init(round_z);
    mag_init(round_d);
    mag_init(lower);
    acb_set(Z, c);
    acb_one(D);
    mag_zero(e0);
    mag_set(e, rho);
    mag_zero(f);
    bool ok = true;
    for (long n = 1; n < p; ++n) {
        acb_get_mag(zm, Z);
        if (check && p % n == 0) {
            acb_get_mag_lower(lower, Z);
            if (mag_cmp(lower, e) <= 0) {
                why = "z_" + std::to_string(n) + " may vanish on the disc";
                ok = false;
                break;
            }
        }
        acb_get_mag(dm, D);
        // D <- 2 Z D + 1 and Z <- Z^2 + c from the midpoints, rounded.
        acb_mul(t, D, Z, prec);
        acb_mul_2exp_si(t, t, 1);
        acb_add_ui(t, t, 1, prec);
        disc_radius(round_d, t);
        acb_get_mid(D, t);
        acb_sqr(t, Z, prec);
        acb_add(t, t, c, prec);
        disc_radius(round_z, t);
        acb_get_mid(Z, t);
        // f <- 2|Z| f + 2 e (|D| + f) + rounding
        mag_add(a, dm, f);
        mag_mul(a, a, e);
        mag_mul(b, zm, f);
        mag_add(f, a, b);
        mag_mul_2exp_si(f, f, 1);
        mag_add(f, f, round_d);
        // e <- 2|Z| e + e^2 + rho + rounding, and e0 without rho
        mag_mul(a, zm, e);
        mag_mul_2exp_si(a, a, 1);
        mag_mul(b, e, e);
        mag_add(a, a, b);
        mag_add(a, a, rho);
        mag_add(e, a, round_z);
        mag_mul(a, zm, e0);
        mag_mul_2exp_si(a, a, 1);
        mag_mul(b, e0, e0);
        mag_add(a, a, b);
        mag_add(e0, a, round_z);
    }
    acb_clear(t);
    mag_clear(zm);
    mag_clear(dm);
    mag_clear(a);
    mag_clear(b);
    mag_clear(round_z);
    mag_clear(round_d);
    mag_clear(lower);
    return ok;
}

// The Krawczyk test at the exact point c on D(c, R): the root's distance
// r from c, rounded up, when it passes.
inline bool krawczyk(long p, const acb_t c, const mag_t R, slong prec, mag_t r, std::string& why)
{
    acb_t Z, D, t, Y;
    mag_t e0, e, f, kappa, a, b;
    acb_init(Z);
    acb_init(D);
    acb_init(t);
    acb_init(Y);
    mag_init(e0);
    mag_init(e);
    mag_init(f);
    mag_init(kappa);
    mag_init(a);
    mag_init(b);
    bool ok = orbit_and_spread(p, c, R, prec, Z, D, e0, e, f, why);
    if (ok) {
        acb_inv(Y, D, prec);
        acb_get_mid(Y, Y);
        // kappa = |1 - Y D| + |Y| f
        acb_mul(t, Y, D, prec);
        acb_sub_ui(t, t, 1, prec);
        acb_get_mag(kappa, t);
        acb_get_mag(a, Y);
        mag_mul(a, a, f);
        mag_add(kappa, kappa, a);
        mag_one(b);
        if (mag_cmp(kappa, b) >= 0) {
            why = "no contraction on the disc";
            ok = false;
        } else {
            mag_sub_lower(b, b, kappa);  // 1 - kappa, rounded down
            // |Y z_p(c)| <= |Y Z| + |Y| e0
            acb_mul(t, Y, Z, prec);
            acb_get_mag(a, t);
            acb_get_mag(kappa, Y);
            mag_mul(kappa, kappa, e0);
            mag_add(a, a, kappa);
            mag_div(r, a, b);
            if (mag_cmp(r, R) > 0) {
                why = "the Newton step leaves the disc";
                ok = false;
            }
        }
    }
    acb_clear(Z);
    acb_clear(D);
    acb_clear(t);
    acb_clear(Y);
    mag_clear(e0);
    mag_clear(e);
    mag_clear(f);
    mag_clear(kappa);
    mag_clear(a);
    mag_clear(b);
    return ok;
}

}  // namespace arb_proof_detail

// The disc D(c, rho) of the decimal c holds exactly one root of z_p, of
// least period p.  Newton's method in Arb's midpoints first gives a point
// c~ near the root; the Krawczyk test on D(c~, R), R = 2 rho + |c - c~|,
// then puts the root within r of c~ and no other in that disc; when
// |c - c~| + r <= rho the root lies in D(c, rho), which lies in D(c~, R).
inline arb_verdict arb_prove_nucleus(long p, const std::string& re, const std::string& im, const std::string& radius,
                                     slong prec)
{
    using namespace arb_proof_detail;
    arb_verdict out;
    acb_t c, w, z, dz, t;
    arb_t rr;
    mag_t rho, rho_low, e0, e, f, d, R, r;
    acb_init(c);
    acb_init(w);
    acb_init(z);
    acb_init(dz);
    acb_init(t);
    arb_init(rr);
    mag_init(rho);
    mag_init(rho_low);
    mag_init(e0);
    mag_init(e);
    mag_init(f);
    mag_init(d);
    mag_init(R);
    mag_init(r);
    if (arb_set_str(acb_realref(c), re.c_str(), prec) || arb_set_str(acb_imagref(c), im.c_str(), prec) ||
        arb_set_str(rr, radius.c_str(), prec)) {
        out.why = "unreadable number";
    } else {
        arb_get_mag(rho, rr);
        arb_get_mag_lower(rho_low, rr);
        // Newton's method on midpoints from c (no claim rests on it).
        acb_get_mid(w, c);
        std::string ignored;
        mag_t zero;
        mag_init(zero);
        for (int n = 0; n < 3; ++n) {
            orbit_and_spread(p, w, zero, prec, z, dz, e0, e, f, ignored, false);
            acb_div(t, z, dz, prec);
            acb_sub(w, w, t, prec);
            acb_get_mid(w, w);
        }
        mag_clear(zero);
        // |c - c~|, the ball of the decimal c included.
        acb_sub(t, c, w, prec);
        acb_get_mag(d, t);
        mag_mul_2exp_si(R, rho, 1);
        mag_add(R, R, d);
        if (krawczyk(p, w, R, prec, r, out.why)) {
            mag_add(r, r, d);
            if (mag_cmp(r, rho_low) > 0) {
                out.why = "the root lies outside the disc";
            } else {
                out.proved = true;
            }
        }
    }
    acb_clear(c);
    acb_clear(w);
    acb_clear(z);
    acb_clear(dz);
    acb_clear(t);
    arb_clear(rr);
    mag_clear(rho);
    mag_clear(rho_low);
    mag_clear(e0);
    mag_clear(e);
    mag_clear(f);
    mag_clear(d);
    mag_clear(R);
    mag_clear(r);
    return out;
}

#endif
