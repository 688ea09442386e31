// The full precision of the deep solves: the kit at its wider widths where
// it is faster than GNU MPFR, and MPFR at a run-time precision beyond.
//
// kit_edition<N> is the edition of the kit's numbers of N limbs
// (kit_real<N>, 64 N - 16 bits; mfloat.h): the contract of big_edition
// (the solver, the check and the search parts of edition.h) in arithmetic
// that gives, operation by operation, the very bits of MPFR at the same
// precision (each operation correctly rounded to nearest; the kit's range
// lies far beyond the orbits and derivatives these widths serve).  A
// computation at a kit width therefore ends where the same computation in
// big_edition at that precision ends, only sooner; the one difference is
// the guard of an orbit that runs away, which trips at 2^16000 here and at
// 2^(2^24) there, a few steps apart on an orbit that has escaped either way.
//
// with_full_precision(bits, f) calls f with the edition that a computation
// needing `bits` runs in: the narrowest kit width of at least `bits`, up to
// widest_kit_limbs, and big_edition under a bigreal_precision scope of
// `bits` beyond.  The precision is thus rounded up to the width used
// (full_precision_bits), and a caller says so where it reports its bits.
// with_precision(bits, f) is the same at exactly `bits` (a precision that
// is forced): a kit width only where it has exactly that many.
//
// The widest kit width used, 1008 bits, is the widest compiled: at the
// next step of 4 limbs, 1264 bits, the benchmark (bench/
// kit_width_bench.cpp, bench/README.md) shows an orbit step of the kit
// costing what bigreal's costs, and beyond it the kit's schoolbook products
// grow faster than MPFR's.
#ifndef FINDER_FULL_PRECISION_H
#define FINDER_FULL_PRECISION_H

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "big_edition.h"
#include "bigreal.h"
#include "mfloat.h"
#include "thresholds.h"

template <int Limbs>
struct kit_edition {
    using real_type = kit_real<Limbs>;
    using complex_type = kit_complex<Limbs>;

    static constexpr long precision_bits = real_type::precision;

    // As big_edition: the deep solves stop by rules relative to the
    // component, and a kit width must end where big_edition ends.
    static constexpr std::int32_t newton_steps = big_edition::newton_steps;
    static constexpr long double tolerance = 0.0L;
    // 2^16000: beyond any orbit that has not escaped and any derivative of
    // the components these widths serve (|dz/dc|^2 is about 1/size^2, below
    // 2^2100 for the sizes down to 2^-1000 that 1008 bits resolve), and low
    // enough that one more step of a run-away orbit (its
    // square, then its norm) stays inside the kit's range, so that the
    // guard trips before anything saturates.
    static real_type overflow_bound() { return real_type(0x1p16000L); }
    static void report_orbit_too_big() {}
    static void report_out_of_steps() {}

    static constexpr std::int32_t check_steps = big_edition::check_steps;
    static constexpr long double escape_bound = thresholds::escape_bound;
    static constexpr long double multiplier_threshold = thresholds::multiplier_threshold;
    static constexpr long double orbit_threshold = thresholds::orbit_threshold;

    static complex_type twice(const complex_type& z) { return 2 * z; }
    // The kit decides these from the parts' exponents where they settle the
    // answer, and forms the norm only near the bound.
    static bool norm_greater(const complex_type& z, const real_type& b) { return ::norm_greater(z, b); }
    static bool norm_less(const complex_type& z, const real_type& b) { return ::norm_less(z, b); }

    static long double to_long_double(const real_type& x) { return mpfr_get_ld(x.get_mpfr(), MPFR_RNDN); }
    // Half an ulp, relative, as big_edition's at its precision.
    static real_type epsilon() { return real_type(std::ldexp(1.0L, static_cast<int>(-precision_bits))); }
    // The kit saturates at the ends of its range and divides by zero to
    // zero: nothing ever faults.
    static void clear_faults() {}
    static bool faults() { return false; }
};

// The widest kit width that the deep solves use: 1008 bits.  At 20 limbs
// (1264 bits) an orbit step of the kit costs what bigreal's costs.
constexpr int widest_kit_limbs = 16;
constexpr mpfr_prec_t widest_kit_bits = mfloat_detail::kit_precision(widest_kit_limbs);

namespace full_precision_detail {

template <int... n>
constexpr bool compiled(std::integer_sequence<int, n...>)
{
    return ((n == widest_kit_limbs) || ...);
}
static_assert(compiled(kit_widths{}), "the widest kit width used is one the kit compiles");

template <class F, int N, int... rest>
std::invoke_result_t<F&, big_edition> at(mpfr_prec_t bits, F& f, std::integer_sequence<int, N, rest...>)
{
    using R = std::invoke_result_t<F&, big_edition>;
    static_assert(std::is_same_v<std::invoke_result_t<F&, kit_edition<N>>, R>,
                  "f gives the same type in every edition");
    if constexpr (N <= widest_kit_limbs) {
        if (bits == kit_edition<N>::precision_bits) return f(kit_edition<N>{});
    }
    if constexpr (sizeof...(rest) > 0) {
        return at(bits, f, std::integer_sequence<int, rest...>{});
    } else {
        bigreal_precision scope(bits);
        return f(big_edition{});
    }
}

}  // namespace full_precision_detail

namespace full_precision_detail {

template <int... n>
constexpr mpfr_prec_t narrowest_width(mpfr_prec_t bits, std::integer_sequence<int, n...>)
{
    mpfr_prec_t found = bits;
    // The widths are listed narrowest first: the first that holds `bits`.
    (void)((n <= widest_kit_limbs && mfloat_detail::kit_precision(n) >= bits &&
            (found = mfloat_detail::kit_precision(n), true)) ||
           ...);
    return found;
}

}  // namespace full_precision_detail

// The precision that a computation needing `bits` runs at: the narrowest
// compiled kit width of at least `bits`, up to the widest one used, else
// `bits` itself (bigreal).
constexpr mpfr_prec_t full_precision_bits(mpfr_prec_t bits)
{
    return full_precision_detail::narrowest_width(bits, kit_widths{});
}

// f(E{}) for the edition E of exactly `bits`: kit_edition<N> when a kit
// width used has exactly that many, else big_edition with the working
// precision `bits` for the call.  f gives the same type for every edition.
template <class F>
std::invoke_result_t<F&, big_edition> with_precision(mpfr_prec_t bits, F&& f)
{
    return full_precision_detail::at(bits, f, kit_widths{});
}

// f(E{}) for the edition of a computation that needs `bits`, at
// full_precision_bits(bits).
template <class F>
std::invoke_result_t<F&, big_edition> with_full_precision(mpfr_prec_t bits, F&& f)
{
    return with_precision(full_precision_bits(bits), f);
}

// z in the numbers of E, rounded to nearest at E's precision (for
// big_edition, the working precision of the thread).
template <class E>
typename E::complex_type full_value(const bigcomplex& z)
{
    using R = typename E::real_type;
    return typename E::complex_type(R(z.re().get_mpfr()), R(z.im().get_mpfr()));
}

// z of any full-precision edition as a bigcomplex of its own precision,
// exactly.
template <class C>
bigcomplex big_value(const C& z)
{
    bigreal_precision at(mpfr_get_prec(z.re().get_mpfr()));
    return bigcomplex(bigreal(z.re().get_mpfr()), bigreal(z.im().get_mpfr()));
}

#endif
