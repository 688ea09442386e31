#include "reference.h"

namespace deep {

const char* ending_name(ending how)
{
    switch (how) {
    case ending::converged: return "converged";
    case ending::step_limit: return "step limit";
    case ending::overflow: return "overflow";
    }
    return "?";
}

newton_solver::newton_solver(mpfr_prec_t bits)
    : bits_(bits), z_(bits), dz_(bits), step_(bits), t1_(bits), t2_(bits), t3_(bits), s_(bits), step_norm_(64),
      c_norm_(64), s64_(64)
{
}

newton_result newton_solver::solve(std::int64_t period, complex& c, int max_steps)
{
    for (int n = 1; n <= max_steps; ++n) {
        // z_k and dz_k/dc from z_0 = 0, dz_0/dc = 0:
        //   dz_{k+1} = 2 z_k dz_k + 1,  z_{k+1} = z_k^2 + c.
        mpfr_set_zero(z_.re.v, 1);
        mpfr_set_zero(z_.im.v, 1);
        mpfr_set_zero(dz_.re.v, 1);
        mpfr_set_zero(dz_.im.v, 1);
        for (std::int64_t k = 0; k < period; ++k) {
            // z dz in three products: re = xu - yv, im = (x + y)(u + v) - xu - yv.
            mpfr_mul(t1_.v, z_.re.v, dz_.re.v, rn);
            mpfr_mul(t2_.v, z_.im.v, dz_.im.v, rn);
            mpfr_add(t3_.v, z_.re.v, z_.im.v, rn);
            mpfr_add(dz_.im.v, dz_.re.v, dz_.im.v, rn);
            mpfr_mul(dz_.im.v, dz_.im.v, t3_.v, rn);
            mpfr_sub(dz_.im.v, dz_.im.v, t1_.v, rn);
            mpfr_sub(dz_.im.v, dz_.im.v, t2_.v, rn);
            mpfr_sub(dz_.re.v, t1_.v, t2_.v, rn);
            mpfr_mul_2ui(dz_.im.v, dz_.im.v, 1, rn);
            mpfr_mul_2ui(dz_.re.v, dz_.re.v, 1, rn);
            mpfr_add_ui(dz_.re.v, dz_.re.v, 1, rn);
            square_add(z_, z_, c, s_);
        }
        if (!finite(z_) || !finite(dz_)) return {ending::overflow, n};
        div(step_, z_, dz_, s_);
        if (!finite(step_)) return {ending::overflow, n};
        sub(c, c, step_);
        norm(step_norm_, step_, s64_);
        norm(c_norm_, c, s64_);
        if (progress) {
            const long e = mpfr_zero_p(step_norm_.v) ? 0 : mpfr_get_exp(step_norm_.v) / 2;
            progress(n, e);
        }
        // |step| < 2^(16 - bits) |c|, squared.
        mpfr_mul_2si(c_norm_.v, c_norm_.v, 2 * (16 - static_cast<long>(bits_)), rn);
        if (mpfr_less_p(step_norm_.v, c_norm_.v) || mpfr_zero_p(step_norm_.v)) return {ending::converged, n};
    }
    return {ending::step_limit, max_steps};
}

void measure(std::int64_t q, const complex& center, mpfr_prec_t aux, measurement& out)
{
    const mpfr_prec_t bits = mpfr_get_prec(center.re.v);
    complex z(bits);
    scratch s(bits);
    complex za(aux), a(aux), b(aux), aa(aux), ab(aux), lambda(aux), beta(aux), t(aux), u(aux);
    scratch sa(aux);
    real nz(64), na(64), smallest(64);
    scratch s64(64);
    mpfr_set_inf(smallest.v, 1);

    out.period = 0;
    out.nearest_step = 0;
    set(z, center);  // z_1
    set_si(a, 1);    // dz/dc
    set_si(b, 1);    // dz/dz_1
    set_si(aa, 0);   // d2z/dc2
    set_si(ab, 0);   // d2z/dc dz_1
    set_si(lambda, 1);
    set_si(beta, 1);
    for (std::int64_t k = 1;; ++k) {
        set(za, z);
        if (out.period == 0) {
            norm(nz, za, s64);
            norm(na, a, s64);
            mpfr_mul_2si(na.v, na.v, 2 * (48 - static_cast<long>(bits)), rn);
            if (mpfr_less_p(nz.v, na.v)) out.period = k;
        }
        if (k == q) break;
        // lambda_k = 2^k z_1 ... z_k and beta += 1 / lambda_k.
        twice(t, za);
        mul(lambda, lambda, t, sa);
        set_si(u, 1);
        div(u, u, lambda, sa);
        add(beta, beta, u);
        norm(nz, za, s64);
        if (mpfr_less_p(nz.v, smallest.v)) {
            mpfr_set(smallest.v, nz.v, rn);
            out.nearest_step = k;
            set(out.nearest, za);
        }
        // From step k to k + 1, every right side at step k:
        // aa = 2 (z aa + a^2), ab = 2 (z ab + a b), a = 2 z a + 1, b = 2 z b.
        mul(aa, aa, za, sa);
        mul(t, a, a, sa);
        add(aa, aa, t);
        twice(aa, aa);
        mul(ab, ab, za, sa);
        mul(t, a, b, sa);
        add(ab, ab, t);
        twice(ab, ab);
        mul(a, a, za, sa);
        twice(a, a);
        mpfr_add_ui(a.re.v, a.re.v, 1, rn);
        mul(b, b, za, sa);
        twice(b, b);
        square_add(z, z, center, s);
    }
    set(out.lambda, lambda);
    // size = 1 / (beta lambda^2)
    mul(t, lambda, lambda, sa);
    mul(t, t, beta, sa);
    set_si(out.size, 1);
    div(out.size, out.size, t, sa);
    // domain = min_{k<q} |z_k| / |dz_q/dc|
    if (q <= 1) {
        mpfr_set_zero(out.domain.v, 1);
    } else {
        real na_aux(aux);
        norm(na_aux, a, sa);
        mpfr_div(out.domain.v, smallest.v, na_aux.v, rn);
        mpfr_sqrt(out.domain.v, out.domain.v, rn);
    }
    // e = -(aa / (2a) + ab / b) / (a b)
    twice(t, a);
    div(u, aa, t, sa);
    div(t, ab, b, sa);
    add(u, u, t);
    mul(t, a, b, sa);
    div(out.e, u, t, sa);
    mpfr_neg(out.e.re.v, out.e.re.v, rn);
    mpfr_neg(out.e.im.v, out.e.im.v, rn);
    real ne(aux), ne1(aux);
    norm(ne, out.e, sa);
    set(t, out.e);
    mpfr_sub_ui(t.re.v, t.re.v, 1, rn);
    norm(ne1, t, sa);
    out.cardioid = mpfr_less_p(ne.v, ne1.v);
}

void interior(std::int64_t q, const complex& c, mpfr_prec_t aux, interior_result& out)
{
    const mpfr_prec_t bits = mpfr_get_prec(c.re.v);
    complex z(bits), w(bits), g(bits), step(bits);
    scratch s(bits);
    complex d(aux), w2(aux), mu(aux);  // w2 = 2 w, rounded to aux bits
    scratch sa(aux);
    real n(64), limit(64);
    scratch s64(64);

    out.escape_step = 0;
    out.converged = false;
    out.newton_steps = 0;
    out.cycle_period = 0;
    out.inside = false;
    mpfr_set_zero(out.multiplier.v, 1);

    set_si(z, 0);
    for (std::int64_t k = 1; k <= q; ++k) {
        square_add(z, z, c, s);
        norm(n, z, s64);
        if (mpfr_cmp_ui(n.v, 4) > 0) {
            out.escape_step = k;
            return;
        }
    }
    // Newton's method for g(z) = f^q(z) - z, g' = prod 2 f^j(z) - 1.  The
    // step is relative to |z|: the cycle point near 0 is small at depth
    // (about the square root of the size), and g is known to about
    // 2^(log2(1/size) - bits) |z| there, so a relative stop at 2^-100 is met
    // at the precisions the table uses, and 2^-32 (below) separates "the
    // same point" from distinct points of one cycle, which lie at least the
    // cycle's nearest approach to 0 apart.
    constexpr int max_steps = 100;
    for (int step_n = 1; step_n <= max_steps && !out.converged; ++step_n) {
        set(w, z);
        set_si(d, 1);
        for (std::int64_t j = 0; j < q; ++j) {
            twice(w2, w);
            mul(d, d, w2, sa);
            square_add(w, w, c, s);
        }
        if (!finite(w) || !finite(d)) return;
        sub(g, w, z);
        mpfr_sub_ui(d.re.v, d.re.v, 1, rn);
        set(w, d);  // g' at the working precision for the division
        div(step, g, w, s);
        if (!finite(step)) return;
        sub(z, z, step);
        out.newton_steps = step_n;
        norm(n, step, s64);
        norm(limit, z, s64);
        mpfr_mul_2si(limit.v, limit.v, -200, rn);
        out.converged = mpfr_lessequal_p(n.v, limit.v);
    }
    if (!out.converged) return;
    // The multiplier over q steps and the least divisor d of q with
    // f^d(z) = z.
    set(w, z);
    set_si(mu, 1);
    for (std::int64_t j = 1; j <= q; ++j) {
        twice(w2, w);
        mul(mu, mu, w2, sa);
        square_add(w, w, c, s);
        if (out.cycle_period == 0 && j < q && q % j == 0) {
            sub(g, w, z);
            norm(n, g, s64);
            norm(limit, z, s64);
            mpfr_mul_2si(limit.v, limit.v, -64, rn);
            if (mpfr_lessequal_p(n.v, limit.v)) out.cycle_period = j;
        }
    }
    if (out.cycle_period == 0) out.cycle_period = q;
    norm(out.multiplier, mu, sa);
    mpfr_sqrt(out.multiplier.v, out.multiplier.v, rn);
    out.inside = out.cycle_period == q && mpfr_cmp_ui(out.multiplier.v, 1) < 0;
}

}  // namespace deep
