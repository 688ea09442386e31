// Perturbed orbits: the orbit of a parameter c = c_ref + delta held as a
// low-precision offset from a reference orbit Z_k of c_ref, which is
// computed once in full precision and kept in the low type.
//
// With z_k = Z_k + eps_k,
//     eps_{k+1} = 2 Z_k eps_k + eps_k^2 + delta,      eps_0 = z_0 (Z_0 = 0),
// which a low-precision type (long double, or floatexp where the offsets
// leave long double's range) computes with an error relative to eps itself,
// not to z: so a delta of 1e-1000 is carried to the low type's digits while
// the orbit is known to the reference's.  When the orbit comes nearer to 0
// than its offset (|Z_k + eps_k| < |eps_k|), the offset stops being small
// against the orbit and the reference would be followed astray; the orbit is
// then rebased, eps <- Z_k + eps_k and k <- 0, which continues from the same
// value against the start of the reference, where it is small again.  The
// sizes are compared by the larger part (magnitude()), which is never out of
// range.  Each rebase only shortens the index, so a reference of n + 1
// values serves every orbit of n steps; should an orbit need more (its
// reference escaped early), it is rebased where the reference ends and the
// perturbation's `exhausted` flag is raised, since the offset is then no
// longer small.
//
// The stages take these orbits through a parameter (orbit.h), so the solver,
// the check and the measures of a component are the same templates here as
// in full precision; they run in low_edition<T>, whose numbers are the low
// type's.
#ifndef FINDER_PERTURBATION_H
#define FINDER_PERTURBATION_H

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "edition.h"
#include "floatexp.h"
#include "low_mpfr.h"
#include "low_traits.h"
#include "lowcomplex.h"
#include "orbit.h"
#include "solver.h"
#include "thresholds.h"
#include "wide_offset.h"

template <class T>
T real(const lowcomplex<T>& z)
{
    return z.re;
}
template <class T>
T imag(const lowcomplex<T>& z)
{
    return z.im;
}

// The edition of the stages along perturbed orbits: the low type's numbers,
// the thresholds of the multi-precision edition, and no messages.
template <class T>
struct low_edition {
    using real_type = T;
    using complex_type = lowcomplex<T>;

    // Perturbed Newton steps cost a low-precision pass each; from a view's
    // center many sizes away Newton's method takes a few dozen of them.
    static constexpr std::int32_t newton_steps = 100;
    // Unused: the deep solves stop by rules relative to the component.
    static constexpr long double tolerance = 0.0L;
    static real_type overflow_bound() { return low_traits<T>::huge(); }
    static void report_orbit_too_big() {}
    static void report_out_of_steps() {}

    static constexpr std::int32_t check_steps = 1000000;
    static constexpr long double escape_bound = thresholds::escape_bound;
    static constexpr long double multiplier_threshold = thresholds::multiplier_threshold;
    static constexpr long double orbit_threshold = thresholds::orbit_threshold;

    static complex_type twice(const complex_type& z) { return {z.re + z.re, z.im + z.im}; }
    static bool norm_greater(const complex_type& z, const real_type& b) { return norm(z) > b; }
    static bool norm_less(const complex_type& z, const real_type& b) { return norm(z) < b; }

    static long double to_long_double(const real_type& x) { return as_long_double(x); }
    static real_type epsilon() { return unit_roundoff<T>(); }

    // double and long double report overflow and invalid operations by
    // their flags (the thread's own); floatexp has neither.
    static void clear_faults()
    {
        if constexpr (!std::is_same_v<T, floatexp>) std::feclearexcept(FE_ALL_EXCEPT);
    }
    static bool faults()
    {
        if constexpr (!std::is_same_v<T, floatexp>) {
            return std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO) != 0;
        } else {
            return false;
        }
    }
};

// Z_0 = 0, Z_1 = c_ref, ..., in the low type.
template <class T>
using reference_orbit = std::vector<lowcomplex<T>>;

template <class T>
class perturbed_orbit {
public:
    using complex_type = lowcomplex<T>;

    perturbed_orbit(const reference_orbit<T>& reference, const complex_type& delta, const complex_type& z0,
                    bool* exhausted)
        : reference_(&reference), delta_(delta), eps_(z0), z_(z0), exhausted_(exhausted)
    {
    }

    const complex_type& next()
    {
        if (m_ + 1 >= reference_->size()) {
            if (exhausted_) *exhausted_ = true;
            eps_ = z_;
            m_ = 0;
        }
        const complex_type& Z = (*reference_)[m_];
        eps_ = (Z + Z + eps_) * eps_ + delta_;
        ++m_;
        z_ = (*reference_)[m_] + eps_;
        if (magnitude(z_) < magnitude(eps_)) {
            eps_ = z_;
            m_ = 0;
        }
        return z_;
    }
    const complex_type& z() const { return z_; }

private:
    const reference_orbit<T>* reference_;
    complex_type delta_;
    complex_type eps_;
    complex_type z_;
    std::size_t m_ = 0;
    bool* exhausted_;
};

// c = c_ref + delta, its orbits perturbed from the reference of c_ref.
template <class T>
struct perturbed_parameter {
    using complex_type = lowcomplex<T>;
    const reference_orbit<T>* reference;
    complex_type delta;
    bool* exhausted = nullptr;

    perturbed_orbit<T> orbit() const { return {*reference, delta, complex_type{}, exhausted}; }
    perturbed_orbit<T> orbit_from(const complex_type& z0) const { return {*reference, delta, z0, exhausted}; }
};

// Newton's variable is delta.
template <class T>
struct perturbed_family {
    const reference_orbit<T>* reference;
    bool* exhausted = nullptr;
    perturbed_parameter<T> at(const lowcomplex<T>& delta) const { return {reference, delta, exhausted}; }
};

// A value of a full-precision edition in the low type.  The full-precision
// number types are read through MPFR (get_mpfr on their parts).
template <class T, class C>
lowcomplex<T> to_low(const C& z)
{
    return {low_from_mpfr<T>(z.re().get_mpfr()), low_from_mpfr<T>(z.im().get_mpfr())};
}

// The reference orbit Z_0 ... Z_steps of c in E's arithmetic, or fewer
// values when the orbit escapes first; the escaping value is the last one
// kept.  The escape is told from the value in T (|Z|^2 above 4 by a margin
// no rounding reaches), which costs nothing beside the full-precision step,
// where the full-precision norm would cost nearly half of one.
// `progress(k)` is called every reference_progress_interval steps.
// With `second` (long double only), the second words of each value are
// kept there too (wide_offset.h), one for each value of the orbit.
constexpr std::int32_t reference_progress_interval = 1 << 10;

template <class T, class E, class Progress>
reference_orbit<T> make_reference(const typename E::complex_type& c, std::int32_t steps, Progress&& progress,
                                  reference_second_words* second = nullptr)
{
    reference_orbit<T> z;
    z.reserve(static_cast<std::size_t>(steps) + 1);
    z.push_back({});
    if constexpr (std::is_same_v<T, long double>) {
        if (second) {
            second->clear();
            second->reserve(static_cast<std::size_t>(steps) + 1);
            second->push_back({});
        }
    }
    direct_orbit<E> orbit(c);
    const T escape(4.5L);
    for (std::int32_t k = 1; k <= steps; ++k) {
        if ((k & (reference_progress_interval - 1)) == 0) progress(k);
        const auto& w = orbit.next();
        z.push_back(to_low<T>(w));
        if constexpr (std::is_same_v<T, long double>) {
            if (second) second->push_back(second_words_of(w));
        }
        if (norm(z.back()) > escape) break;
    }
    return z;
}

// When the interior test's Newton in z has found a cycle along perturbed
// orbits: |f^q(z) - z| within 2^12 units of the low type's last place at
// |z|, or zero.  The offsets carry their error relative to themselves, so
// the test is relative too; an absolute tolerance would say nothing about a
// deep component's cycle, whose point near 0 is as small as its scale.
template <class T>
struct low_cycle_test {
    bool operator()(const lowcomplex<T>& g, const lowcomplex<T>& z) const
    {
        return !(magnitude(g) > scaled(magnitude(z), 12 - low_traits<T>::digits));
    }
};

// When the perturbed Newton has done what the low type can: the step is
// within a few units of its last place against delta (the offset from the
// reference, whose error is relative to it); or, with the steps no longer
// shrinking quadratically, within the square root of that (the rounding
// noise of a long orbit can stand above a few units).  The full-precision
// round after it takes the rest.
template <class T>
struct low_newton_rule {
    T last_step{-1.0L};

    newton_verdict operator()(std::int32_t, const lowcomplex<T>&, const lowcomplex<T>&, const lowcomplex<T>& q,
                              const lowcomplex<T>& w)
    {
        const T step = magnitude(q);
        const T at = magnitude(w);
        const T fine = scaled(at, 8 - low_traits<T>::digits);
        const T coarse = scaled(at, -low_traits<T>::digits / 2);
        const bool stalled = last_step > T(0.0L) && step > scaled(last_step, -2);
        last_step = step;
        if (!(step > fine)) return newton_verdict::converged;
        if (stalled && !(step > coarse)) return newton_verdict::converged;
        return newton_verdict::go_on;
    }
};

#endif
