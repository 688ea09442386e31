// What an edition is: the one contract between the stages of the period
// finder (pager.h, solver.h, check.h, help.h, driver.h and the stages of
// nucleus-find) and the number types and texts of one program.
//
// An edition is a struct with static members only.  Each stage is a
// template over it and names the parts of this contract that it uses; the
// checks below turn a missing or mistyped member into one clear message at
// the stage that needs it, instead of a page of template errors.  To add an
// edition, give it the members of the parts its programs use (every part,
// for a program run by run_finder) and pass it to the stages.
//
// Numbers (every stage):
//   real_type      a real number: constructible from long double (exactly,
//                  for every value the contract passes), copyable, with the
//                  strict comparisons < and >.
//   complex_type   a complex number of two real_type parts: constructible
//                  from (real_type, real_type) and from one long double
//                  (imaginary part 0), copyable; +, *, / and the in-place
//                  *= and -=; the free functions real(z) and imag(z) (the
//                  parts), norm(z) (re^2 + im^2, as a real_type) and abs(z)
//                  (its square root), found by argument-dependent lookup;
//                  == compares both parts.
//   twice(z)       2z, exactly, for every finite z (the factor of the
//                  multiplier and of the derivative).
//   norm_greater(z, b), norm_less(z, b)
//                  norm(z) > b and norm(z) < b, both strict.  They give the
//                  very answer of the comparison; an edition may only decide
//                  it faster (from the exponents of the parts, say).
//
// Pager (pager.h):
//   rows_per_page, page_limit   int32: rows of a page (the first has one
//                  fewer); pages shown while page < page_limit.
//   escape_bound   long double: |z|^2 above it has escaped.
//   write_first_header(), write_later_header(), write_row(k, z, norm_p),
//   write_prompt() the pager's output; write_prompt makes the prompt
//                  visible before the answer is read.
//
// Solver (solver.h):
//   newton_steps   int32: Newton steps before giving up.
//   tolerance      long double: |z_p| below it ends the solve.
//   overflow_bound()  real_type: the guards' bound on |z|^2 and |dz/dc|^2.
//   report_orbit_too_big(), report_out_of_steps()
//                  called once just before the solver gives up because the
//                  orbit grew past the bound or the steps ran out.
//
// Check (check.h):
//   check_steps    int32: steps tried while k < check_steps.
//   escape_bound   as for the pager.
//   multiplier_threshold, orbit_threshold
//                  long double: |P|^2 or |z|^2 below them is a cycle.
//
// Driver and help (driver.h, help.h):
//   write_banner(), word_to_real(word), write_report(c, typed, center,
//   found), help_pieces() (a range of const char*), write_help_piece(piece,
//   program_path).
//
// Search (partials.h, component.h, search.h; the solver and check parts
// too, since the search runs those stages):
//   real_type      also the binary +, -, *, / and the unary -, each one
//                  operation of the edition's arithmetic.
//   complex_type   also the binary -.
//   to_long_double(x)
//                  x as the nearest long double.  Only for what is shown
//                  to the user (magnitudes, angles, the plot) and never fed
//                  back into a computation, so an edition with a wider
//                  range may give an infinity or a zero at its ends.
//   epsilon()      real_type: half an ulp of real_type, relative (2^-64 for
//                  a 64-bit significand): the noise of one rounding.
//   clear_faults(), faults()
//                  faults() tells whether an overflow, an invalid operation
//                  or a division by zero happened in the edition's
//                  arithmetic since the last clear_faults(); the search
//                  drops a candidate whose computation faulted.  An edition
//                  whose arithmetic saturates instead returns false.
//                  clear_faults() also makes sure that no such fault can
//                  end the program from then on (the long-double edition
//                  turns its divide hook into one that only records), so
//                  the search runs to its end whatever a candidate does.
//
// Output of nucleus-find (find_output.h):
//   center_text(x) a coordinate of a center as a std::string, every digit
//                  that the edition's own report shows of it.
#ifndef FINDER_EDITION_H
#define FINDER_EDITION_H

#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

namespace edition_detail {

// is_detected<Op, T...>: whether Op<T...> is well formed.  Each part of the
// contract below is one such Op, an alias that names what the part asks for.
template <class, template <class...> class Op, class... T>
struct detector : std::false_type {};
template <template <class...> class Op, class... T>
struct detector<std::void_t<Op<T...>>, Op, T...> : std::true_type {};
template <template <class...> class Op, class... T>
constexpr bool is_detected = detector<void, Op, T...>::value;

template <class E>
using numbers = std::void_t<typename E::real_type, typename E::complex_type>;

template <class T>
using real_ops = decltype(T(0.0L), std::declval<const T&>() < std::declval<const T&>(),
                          std::declval<const T&>() > std::declval<const T&>());

template <class C, class R>
using complex_ops =
    decltype(C(std::declval<R>(), std::declval<R>()), C(0.0L),
             std::declval<const C&>() + std::declval<const C&>(),
             std::declval<const C&>() * std::declval<const C&>(),
             std::declval<const C&>() / std::declval<const C&>(),
             std::declval<C&>() *= std::declval<const C&>(),
             std::declval<C&>() -= std::declval<const C&>(),
             std::declval<const C&>() == std::declval<const C&>());

template <class C, class R>
using complex_functions =
    std::enable_if_t<std::is_convertible_v<decltype(norm(std::declval<const C&>())), R> &&
                     std::is_convertible_v<decltype(abs(std::declval<const C&>())), R> &&
                     std::is_convertible_v<decltype(real(std::declval<const C&>())), R> &&
                     std::is_convertible_v<decltype(imag(std::declval<const C&>())), R>>;

template <class E>
using number_members =
    std::enable_if_t<std::is_same_v<decltype(E::twice(std::declval<const typename E::complex_type&>())),
                                    typename E::complex_type> &&
                     std::is_same_v<decltype(E::norm_greater(std::declval<const typename E::complex_type&>(),
                                                             std::declval<const typename E::real_type&>())),
                                    bool> &&
                     std::is_same_v<decltype(E::norm_less(std::declval<const typename E::complex_type&>(),
                                                          std::declval<const typename E::real_type&>())),
                                    bool>>;

template <class T>
constexpr bool is_int32_constant = std::is_same_v<std::remove_cv_t<T>, std::int32_t>;
template <class T>
constexpr bool is_ld_constant = std::is_same_v<std::remove_cv_t<T>, long double>;

template <class E>
using pager_members = std::enable_if_t<
    is_int32_constant<decltype(E::rows_per_page)> && is_int32_constant<decltype(E::page_limit)> &&
    is_ld_constant<decltype(E::escape_bound)>,
    decltype(E::write_first_header(), E::write_later_header(),
             E::write_row(std::int32_t{}, std::declval<const typename E::complex_type&>(),
                          std::declval<const typename E::real_type&>()),
             E::write_prompt())>;

template <class E>
using solver_members = std::enable_if_t<
    is_int32_constant<decltype(E::newton_steps)> && is_ld_constant<decltype(E::tolerance)> &&
        std::is_convertible_v<decltype(E::overflow_bound()), typename E::real_type>,
    decltype(E::report_orbit_too_big(), E::report_out_of_steps())>;

template <class E>
using check_members = std::enable_if_t<
    is_int32_constant<decltype(E::check_steps)> && is_ld_constant<decltype(E::escape_bound)> &&
    is_ld_constant<decltype(E::multiplier_threshold)> && is_ld_constant<decltype(E::orbit_threshold)>>;

template <class E>
using driver_members =
    decltype(typename E::real_type(E::word_to_real(std::declval<const char*>())), E::write_banner(),
             E::write_report(std::declval<const typename E::complex_type&>(), std::int32_t{},
                             std::declval<const typename E::complex_type&>(), std::int32_t{}),
             E::write_help_piece(std::declval<const char*>(), std::declval<const char*>()),
             static_cast<const char*>(*std::begin(E::help_pieces())));

template <class R>
using search_real_ops =
    std::enable_if_t<std::is_convertible_v<decltype(std::declval<const R&>() + std::declval<const R&>()), R> &&
                     std::is_convertible_v<decltype(std::declval<const R&>() - std::declval<const R&>()), R> &&
                     std::is_convertible_v<decltype(std::declval<const R&>() * std::declval<const R&>()), R> &&
                     std::is_convertible_v<decltype(std::declval<const R&>() / std::declval<const R&>()), R> &&
                     std::is_convertible_v<decltype(-std::declval<const R&>()), R>>;
template <class E>
using search_members = std::enable_if_t<
    std::is_convertible_v<decltype(std::declval<const typename E::complex_type&>() -
                                   std::declval<const typename E::complex_type&>()),
                          typename E::complex_type> &&
        std::is_same_v<decltype(E::to_long_double(std::declval<const typename E::real_type&>())),
                       long double> &&
        std::is_same_v<decltype(E::faults()), bool> &&
        std::is_convertible_v<decltype(E::epsilon()), typename E::real_type>,
    decltype(E::clear_faults(), std::declval<search_real_ops<typename E::real_type>*>())>;

template <class E>
using output_members = std::enable_if_t<
    std::is_same_v<decltype(E::center_text(std::declval<const typename E::real_type&>())), std::string>>;

}  // namespace edition_detail

// The number part of the contract; every stage checks it.
template <class E>
constexpr bool edition_numbers_ok()
{
    using namespace edition_detail;
    static_assert(is_detected<numbers, E>,
                  "an edition names its number types: using real_type = ...; using complex_type = ...;");
    if constexpr (is_detected<numbers, E>) {
        using R = typename E::real_type;
        using C = typename E::complex_type;
        static_assert(is_detected<real_ops, R>,
                      "E::real_type needs construction from long double and the strict < and >");
        static_assert(is_detected<complex_ops, C, R>,
                      "E::complex_type needs construction from (real_type, real_type) and from long "
                      "double, +, *, /, *=, -= and ==");
        static_assert(is_detected<complex_functions, C, R>,
                      "E::complex_type needs real(z), imag(z), norm(z) and abs(z) giving real_type, "
                      "found by argument-dependent lookup");
        static_assert(is_detected<number_members, E>,
                      "an edition needs static complex_type twice(const complex_type&) and static bool "
                      "norm_greater/norm_less(const complex_type&, const real_type&)");
    }
    return true;
}

template <class E>
constexpr bool edition_pager_ok()
{
    static_assert(edition_detail::is_detected<edition_detail::pager_members, E>,
                  "the pager needs int32 rows_per_page and page_limit, long double escape_bound, and "
                  "write_first_header(), write_later_header(), write_row(k, z, norm_p), write_prompt()");
    return edition_numbers_ok<E>();
}

template <class E>
constexpr bool edition_solver_ok()
{
    static_assert(edition_detail::is_detected<edition_detail::solver_members, E>,
                  "the solver needs int32 newton_steps, long double tolerance, overflow_bound() giving "
                  "real_type, report_orbit_too_big() and report_out_of_steps()");
    return edition_numbers_ok<E>();
}

template <class E>
constexpr bool edition_check_ok()
{
    static_assert(edition_detail::is_detected<edition_detail::check_members, E>,
                  "the check needs int32 check_steps and long double escape_bound, "
                  "multiplier_threshold and orbit_threshold");
    return edition_numbers_ok<E>();
}

template <class E>
constexpr bool edition_driver_ok()
{
    static_assert(edition_detail::is_detected<edition_detail::driver_members, E>,
                  "the driver needs word_to_real(const char*), write_banner(), write_report(c, typed, "
                  "center, found), help_pieces() and write_help_piece(piece, program_path)");
    return edition_numbers_ok<E>();
}

template <class E>
constexpr bool edition_search_ok()
{
    static_assert(edition_detail::is_detected<edition_detail::search_members, E>,
                  "the search needs real_type +, -, *, / and unary -, complex_type -, "
                  "long double to_long_double(const real_type&), epsilon(), clear_faults() and bool faults()");
    return edition_solver_ok<E>() && edition_check_ok<E>();
}

template <class E>
constexpr bool edition_output_ok()
{
    static_assert(edition_detail::is_detected<edition_detail::output_members, E>,
                  "nucleus-find's output needs std::string center_text(const real_type&)");
    return edition_numbers_ok<E>();
}

#endif
