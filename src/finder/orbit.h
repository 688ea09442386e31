// Orbits of z -> z^2 + c, and the parameters c that make them.
//
// The stages that walk along an orbit (the solver, the check, the measures
// of a component) take a *parameter* rather than a number: an object that
// makes the orbit of 0 at c (`orbit()`) and the orbit of another start value
// z0 at the same c (`orbit_from(z0)`).  An orbit has `next()`, which makes
// z_{k+1} = z_k^2 + c and returns it, and `z()`, the value it stands at.  So
// one stage serves two ways of producing the orbit: here, in the edition's
// own arithmetic (a direct parameter: z = z * z + c, the very operations the
// interactive programs make); and in perturbation.h, as a low-precision
// offset from a reference orbit, for components too deep for the edition's
// own arithmetic to reach quickly.
//
// A solver's Newton variable moves from step to step; a *family* maps each
// value of it to the parameter it stands for (`at(w)`).
#ifndef FINDER_ORBIT_H
#define FINDER_ORBIT_H

#include <type_traits>
#include <utility>

#include "edition.h"

namespace orbit_detail {
// A number type may step an orbit in place, square_add(z, c) for
// z <- z^2 + c, where its operators would make new values (and allocate).
template <class C, class = void>
struct has_square_add : std::false_type {};
template <class C>
struct has_square_add<C, std::void_t<decltype(square_add(std::declval<C&>(), std::declval<const C&>()))>>
    : std::true_type {};
// And the derivative's step d <- 2 z d + 1 in place (bigreal.h), where its
// operators would allocate a value for each of the four.
template <class C, class = void>
struct has_derivative_step : std::false_type {};
template <class C>
struct has_derivative_step<C, std::void_t<decltype(derivative_step(std::declval<C&>(), std::declval<const C&>()))>>
    : std::true_type {};
}  // namespace orbit_detail

// The orbit of z0 at c in E's arithmetic.
template <class E>
class direct_orbit {
public:
    using complex_type = typename E::complex_type;

    explicit direct_orbit(const complex_type& c) : c_(c), z_(0.0L) {}
    direct_orbit(const complex_type& c, const complex_type& z0) : c_(c), z_(z0) {}

    const complex_type& next()
    {
        if constexpr (orbit_detail::has_square_add<complex_type>::value) {
            square_add(z_, c_);
        } else {
            z_ = z_ * z_ + c_;
        }
        return z_;
    }
    const complex_type& z() const { return z_; }

private:
    complex_type c_;
    complex_type z_;
};

template <class E>
struct direct_parameter {
    using complex_type = typename E::complex_type;
    complex_type c;

    direct_orbit<E> orbit() const { return direct_orbit<E>(c); }
    direct_orbit<E> orbit_from(const complex_type& z0) const { return direct_orbit<E>(c, z0); }
};

// The Newton variable is c itself.
template <class E>
struct direct_family {
    direct_parameter<E> at(const typename E::complex_type& w) const { return {w}; }
};

#endif
