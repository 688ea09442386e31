// What nucleus-find tells about a hyperbolic component once its center (a
// nucleus of period q) is known: how big it is and which way it points, its
// shape, the radius of its atom domain, and whether a given parameter c lies
// inside it.  Each is one pass (or, for the interior test, a few passes)
// along an orbit of q steps in the edition's arithmetic.
#ifndef FINDER_COMPONENT_H
#define FINDER_COMPONENT_H

#include <cstdint>
#include <vector>

#include "edition.h"
#include "orbit.h"

// The size estimate of the component of period q with this center.  Along
// the orbit z_1 ... z_{q-1} of 0 at the center, lambda_k = 2^k z_1 ... z_k
// (the derivative of z_{k+1} with respect to z_1) and beta = 1 + sum of
// 1/lambda_k; the estimate is 1 / (beta lambda_{q-1}^2).  Its magnitude is
// the component's scale against the whole set (1 for period 1, 1/2 for the
// period-2 disc), its argument the orientation of the component, or of the
// small copy of the set that a cardioid is the body of.
//
// Each measure is written along the orbits of a parameter (orbit.h), so that
// a deep component's orbit can be a perturbed one; the forms taking a center
// walk the orbit in the edition's own arithmetic.
template <class E, class Parameter>
typename E::complex_type size_estimate_at(std::int32_t q, const Parameter& center)
{
    static_assert(edition_search_ok<E>());
    using complex_type = typename E::complex_type;
    const complex_type one(1.0L);
    auto orbit = center.orbit();
    complex_type lambda = one;
    complex_type beta = one;
    for (std::int32_t k = 1; k < q; ++k) {
        lambda *= E::twice(orbit.next());
        beta = beta + one / lambda;
    }
    return one / (beta * lambda * lambda);
}

template <class E>
typename E::complex_type size_estimate(std::int32_t q, const typename E::complex_type& center)
{
    return size_estimate_at<E>(q, direct_parameter<E>{center});
}

template <class E>
struct component_shape_result {
    bool cardioid;
    // The shape parameter: near 0 for a cardioid, near 1 for a disc.
    typename E::complex_type e;
};

// Cardioid or disc.  Along z_1 = center, ..., z_q, carry a = dz/dc and
// b = dz/dz_1 with their derivatives aa = d2z/dc2 and ab = d2z/dc dz_1, each
// updated from the values before the step; then
// e = -(aa / (2a) + ab / b) / (a b), and the component is a cardioid when e
// lies nearer to 0 than to 1.
template <class E, class Parameter>
component_shape_result<E> component_shape_at(std::int32_t q, const Parameter& center)
{
    static_assert(edition_search_ok<E>());
    using complex_type = typename E::complex_type;
    const complex_type zero(0.0L);
    const complex_type one(1.0L);
    auto orbit = center.orbit();
    complex_type z = orbit.next();  // z_1, the center itself
    complex_type a = one;
    complex_type b = one;
    complex_type aa = zero;
    complex_type ab = zero;
    for (std::int32_t k = 1; k < q; ++k) {
        const complex_type twice_z = E::twice(z);
        aa = E::twice(z * aa + a * a);
        ab = E::twice(z * ab + a * b);
        a = twice_z * a + one;
        b = twice_z * b;
        z = orbit.next();
    }
    const complex_type e = (zero - (aa / E::twice(a) + ab / b)) / (a * b);
    return {abs(e) < abs(e - one), e};
}

template <class E>
component_shape_result<E> component_shape(std::int32_t q, const typename E::complex_type& center)
{
    return component_shape_at<E>(q, direct_parameter<E>{center});
}

template <class E>
struct atom_domain_result {
    // Period 1 has no earlier step: its atom domain is the whole plane.
    bool bounded;
    typename E::real_type radius;
};

// The radius of the atom domain around the center: the nearest approach to
// 0 before step q, min |z_k| for 1 <= k < q, over |dz_q/dc|, both at the
// center.  In that distance of the center z_q grows about as large as the
// nearest earlier z_k, so it is roughly where q stops being a partial.
template <class E, class Parameter>
atom_domain_result<E> atom_domain_radius_at(std::int32_t q, const Parameter& center)
{
    static_assert(edition_search_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;
    const complex_type one(1.0L);
    auto orbit = center.orbit();
    complex_type d(0.0L);
    complex_type nearest(0.0L);
    real_type smallest(0.0L);
    for (std::int32_t k = 1; k <= q; ++k) {
        d = E::twice(orbit.z()) * d + one;
        const complex_type& z = orbit.next();
        if (k < q && (k == 1 || E::norm_less(z, smallest))) {
            smallest = norm(z);
            nearest = z;
        }
    }
    if (q <= 1) return {false, real_type(0.0L)};
    return {true, abs(nearest) / abs(d)};
}

template <class E>
atom_domain_result<E> atom_domain_radius(std::int32_t q, const typename E::complex_type& center)
{
    return atom_domain_radius_at<E>(q, direct_parameter<E>{center});
}

template <class E>
struct interior_result {
    // Newton's method reached a cycle of z -> z^2 + c of exact period q.
    bool converged;
    // It is attracting: c lies inside a component of period q.
    bool inside;
    // |mu|, the magnitude of the cycle's multiplier (when converged).
    typename E::real_type multiplier;
    // |mu| lies within its own uncertainty of 1 (a cycle near the
    // parabolic one at a component's boundary): whether c lies inside
    // cannot be told, and `inside` is false.
    bool undecided = false;
};

// The divisors of p from `from` on, in increasing order.
inline std::vector<std::int32_t> divisors_from(std::int32_t p, std::int32_t from)
{
    std::vector<std::int32_t> low, high;
    for (std::int32_t d = 1; d <= p / d; ++d) {
        if (p % d != 0) continue;
        low.push_back(d);
        if (d != p / d) high.push_back(p / d);
    }
    low.insert(low.end(), high.rbegin(), high.rend());
    std::vector<std::int32_t> out;
    for (std::int32_t d : low)
        if (d >= from) out.push_back(d);
    return out;
}

// When Newton's method in z has found a cycle: |f^q(z) - z| below the
// edition's tolerance, as the solver's test.  An edition whose orbits are
// offsets from a reference (perturbation.h) judges relative to |z| instead.
template <class E>
struct absolute_cycle_test {
    typename E::real_type tolerance{E::tolerance};
    bool operator()(const typename E::complex_type& g, const typename E::complex_type&) const
    {
        return abs(g) < tolerance;
    }
};

// Whether c lies inside a component of period q: Newton's method in z for
// f^q(z) = z with f(z) = z^2 + c, from z_q of the orbit of 0 at c (which
// the attracting cycle draws near when there is one), then the multiplier
// mu = prod 2 z_k around the cycle found; inside when |mu| < 1.  The step
// limit and the overflow bound are those of the edition's solver; `found`
// tells when |f^q(z) - z| is small enough.  An orbit of 0 that escapes
// before step q means c is outside the set, and no cycle is looked for.
//
// A quadratic map has at most one attracting cycle, and Newton's method
// for f^q may well reach a cycle of a period d that divides q (the
// attracting fixed point, for c in the main cardioid, counted q times):
// that is no cycle of period q, so the test asks that the point not come
// back at any proper divisor of q, where "back" is nearer than the
// rounding noise of the cycle found allows, 2^16 times the larger of the
// residue |f^q(z) - z| and the relative precision at |z|.
template <class E, class Parameter, class Found = absolute_cycle_test<E>>
interior_result<E> interior_test_at(std::int32_t q, const Parameter& c, const Found& found = Found{})
{
    static_assert(edition_search_ok<E>());
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;
    const complex_type one(1.0L);
    const real_type escape(E::escape_bound);
    const real_type bound = E::overflow_bound();
    const interior_result<E> none{false, false, real_type(0.0L)};

    auto orbit = c.orbit();
    for (std::int32_t k = 1; k <= q; ++k) {
        if (E::norm_greater(orbit.next(), escape)) return none;
    }
    complex_type z = orbit.z();
    complex_type d_last = one;  // the multiplier at the point before the last update
    bool converged = false;
    for (std::int32_t n = 0; n < E::newton_steps && !converged; ++n) {
        auto w = c.orbit_from(z);
        complex_type d = one;  // d(f^j)/dz at z
        for (std::int32_t j = 0; j < q; ++j) {
            d = d * E::twice(w.z());
            w.next();
            if (E::norm_greater(d, bound) || E::norm_greater(w.z(), bound)) return none;
        }
        const complex_type g = w.z() - z;
        z -= g / (d - one);
        d_last = d;
        converged = found(g, z);
    }
    if (!converged) return none;
    // The multiplier at the corrected point, the last Newton update
    // included, and the points at the proper divisors of q on the way.
    const std::vector<std::int32_t> divisors = divisors_from(q, 1);
    std::vector<complex_type> at_divisor;
    complex_type mu = one;
    auto w = c.orbit_from(z);
    std::size_t next_divisor = 0;
    for (std::int32_t j = 0; j < q; ++j) {
        mu *= E::twice(w.z());
        w.next();
        if (divisors[next_divisor] == j + 1 && j + 1 < q) {
            at_divisor.push_back(w.z());
            ++next_divisor;
        }
    }
    const real_type residue = abs(w.z() - z);
    const real_type noise = abs(z) * E::epsilon();
    const real_type back = (residue > noise ? residue : noise) * real_type(0x1p16L);
    for (const complex_type& p : at_divisor) {
        if (!(abs(p - z) > back)) return none;
    }
    // Near a parabolic cycle (|mu| near 1) Newton's method in z only
    // halves its error at each update, so the last update is about the
    // error left, and mu moved by about its own uncertainty over it: where
    // |mu| lies that near 1, inside or outside cannot be told (at 1/4 in
    // 64 bits |mu| comes out as 0.99997).
    const real_type m = abs(mu);
    const real_type one_r(1.0L);
    const real_type off = m > one_r ? m - one_r : one_r - m;
    if (!(off > abs(mu - d_last))) return {true, false, m, true};
    return {true, m < one_r, m, false};
}

template <class E>
interior_result<E> interior_test(std::int32_t q, const typename E::complex_type& c)
{
    return interior_test_at<E>(q, direct_parameter<E>{c});
}

#endif
