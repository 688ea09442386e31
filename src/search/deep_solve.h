// The nucleus of a deep component by Newton's method with perturbation.
//
// Method.  At depth the cost of a solve is the orbit in full precision:
// plain Newton makes 2 to 5 passes of p steps with z and dz/dc both in full
// precision.  Here one reference orbit Z_k of the current estimate c_ref is
// made in full precision (z only, no derivative) and kept in a low type T
// (long double while the component's scale fits in it, floatexp beyond), and
// Newton's method runs on delta = c - c_ref along the perturbed orbit
// (perturbation.h), its derivative carried in T too.  Each such round gains
// about T's digits on the distance that was left: from inside the component
// the first round leaves an error near 2^-64 of its step, and the second,
// at the corrected c_ref, confirms it; from a view's center 10^20 sizes away
// it takes a third.  c_ref += delta is made in full precision.
//
// Far starts.  T's digits per round make the rounds linear in the distance:
// a lower component on the way to a deep point lies 10^100 sizes and more
// from it.  Where the rounds still to come before the last (one per T's
// digits, less a few, of the error left) cost more than a Newton step in
// full precision (z and dz/dc, about 2.5 of a round's orbits), c_ref takes
// one such step instead, which squares its error, at the bits that resolve
// that square (no more than the round's), then the rounds go on.  A caller
// that knows the start's error (a solve in T found it) says so, and the
// solve may begin with the step.  A step that does not shrink well below
// the distance it was counted on to cut is left alone, and the rounds go
// on without them.
//
// Far starts in pairs.  Where the round's orbit keeps its second words
// (long double, at wide_min_bits and more: wide_offset.h) and the start or
// a round lies more than 2^128 sizes from the nucleus (deep_solve_in_pairs),
// each round that does not end the solve takes its center on by Newton's
// method in pairs along that orbit (wide_newton: the offset in pairs, the
// derivative in long double), one pass of p steps in the low type, which
// leaves it about 120 bits below the round's step where long double's
// Newton leaves some 60: twice the digits for the same z-only orbit.  Such a
// solve takes no Newton step in full precision (about 2.5 of those orbits,
// and it squares the error only where the nucleus is near enough: from
// 10^150 sizes of the real island of period 250 a step took 67 bits off).
// Where the pairs' Newton does not settle (wide_newton's `made`), the round's
// center is taken as in long double, and the rounds go on as without it.
// Such a round's orbit is made at the bits of the center it reaches only
// (pair_round_bits: the kit's 752 and 1008 bits for the first rounds from
// 10^150 sizes of a component that needs 1065), and cannot end the solve;
// the rounds' stop rule, their proofs and their last round, at the
// component's bits, are the same.
//
// Precision.  A round's reference orbit is made at `bits`: never fewer than
// the caller's floor (the bits the size first found calls for, or
// --precision), and raised, as the rounds learn the component's size s, to
//     needed_bits(s, p) = ceil(log2(1/|s|)) + 66 + ceil(log2(p) / 2),
// which leaves about 64 bits below the component's scale for its center
// after the rounding noise of p steps.  Both are rounded up to the width of
// the full-precision arithmetic that runs them (full_precision_bits: the
// narrowest kit width that holds them, 240, 496, 752 or 1008 bits, where
// the kit is faster than GNU MPFR; the bits themselves beyond), and the
// solve reports the bits it used.  With the precision forced, it is neither
// rounded nor raised, and the kit serves only a forced precision that is
// one of its widths.
//
// Stop rule.  The rounds end when a round's step |delta| is below
// |s| * 2^-margin, made with a reference of at least needed_bits, and small
// enough that T's digits on it, less a few, leave the center good to a
// quarter of the last digit it is printed with (digits_of_center: at least 37
// after the point, so a large component's center is made exact far beyond
// its size): the center c_ref + delta is then good to T's digits below that
// step.  The perturbed Newton of one round stops by
// low_newton_rule.
//
// A proof instead of the confirming round.  A round whose step meets those
// digits, at the component's bits, but not the margin (the first round from
// 0.1 of the size, or the one after a Newton step) would make one more orbit
// only to see a small step.  A caller that proves centers (certify.h: a
// Krawczyk contraction on the disc of the printed digits, along the round's
// own perturbed orbit, no new full-precision orbit) is asked for that proof
// there, and where it holds, the solve ends with it (deep_solution::proven).
// It is asked only where it may hold: T's digits below the step reach 64
// bits below the size, and the proof's bound of T's rounding along the
// orbit (about T's last place of the offset, grown with p) lies below the
// last printed digit; from 0.1 of the size that holds at period 250 in long
// double, not at 28280.  Where the round's step was larger (from a few
// sizes away: the first round of a far start), the proof is asked in its
// wide form instead, when the caller has it (certify.h, prove_wide): along
// the round's orbit kept with its second words (wide_offset.h), one pass
// of the offset in pairs of long doubles bounds z_p at the round's center
// to about 2^-112 of the offset, takes the Newton step from there with the
// long double derivative, and proves the point it reaches, which is then
// the center.  A proof that fails leaves the rounds as they were.  When the rounds stop shrinking their step at a
// precision that may not be raised, the solve ends at that precision's
// limit (solve_outcome::precision_limit), which says so, never as a solve
// that did not converge.
//
// Fallback.  Should a perturbed orbit outrun its reference (the reference
// orbit escaped before p steps, which only a start far outside the
// component gives) or the low type overflow, the round is done by plain
// Newton in full precision from c_ref + delta instead, with the step rule
// |q| <= 2^(16 - bits) |c|.
//
// The last round's reference orbit, its c_ref and the delta of the center
// are handed back, so that the measures of the component (size, shape,
// atom domain, the period check, the interior test at the start point)
// can run along perturbed orbits in T at no further full-precision cost.
#ifndef FINDER_DEEP_SOLVE_H
#define FINDER_DEEP_SOLVE_H

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "big_edition.h"
#include "bigreal.h"
#include "component.h"
#include "decimal_digits.h"
#include "full_precision.h"
#include "perturbation.h"
#include "solver.h"

struct deep_options {
    mpfr_prec_t min_bits = 0;  // the precision never goes below this
    bool fixed_bits = false;   // and never above it either
    int margin_bits = 32;      // the stop rule's 2^-margin
    int min_digits = 37;       // digits after the point every center gets (digits_of_center)
    // A perturbed round gains about the low type's digits on what was left,
    // a Newton step in full precision squares it (see the head comment).
    int max_rounds = 64;
    // What the caller knows of the start, when it knows it (a solve in the
    // low type found it): log2 of its distance to the nucleus sought, and
    // log2 of the component's size.  A start too far for one perturbed round
    // begins with a Newton step in full precision, not with a round.
    double start_error_log2 = INFINITY;
    double start_size_log2 = INFINITY;
    // The second words of the start reference's values (wide_offset.h),
    // when the caller kept them: the first round's center may then be
    // moved and proved along it in pairs.
    const reference_second_words* start_second = nullptr;
};

// log2 |x| for a low value; -infinity for 0.
inline double log2_magnitude(long double x) { return x == 0.0L ? -INFINITY : static_cast<double>(std::log2(std::fabs(x))); }
inline double log2_magnitude(const floatexp& x)
{
    if (x.is_zero()) return -INFINITY;
    return static_cast<double>(x.exponent()) + std::log2(std::fabs(x.significand()));
}

// The digits after the point that a center of a component of this size is
// printed with: ceil(log10(1/size)) + 15, never fewer than `min_digits`.
inline int digits_of_center(double log10_size, int min_digits)
{
    if (!(log10_size < 0)) return min_digits;
    const double wanted = std::ceil(-log10_size) + 15;
    return wanted > min_digits ? static_cast<int>(wanted) : min_digits;
}

inline mpfr_prec_t needed_bits(double log2_size, std::int32_t p)
{
    const double half_log_p = 0.5 * std::log2(static_cast<double>(p > 1 ? p : 1));
    return static_cast<mpfr_prec_t>(std::ceil(-log2_size) + 66 + std::ceil(half_log_p));
}

// z at `bits`: a + b with b in the low type, in full precision.
template <class T>
bigcomplex offset_point(const bigcomplex& a, const lowcomplex<T>& b, mpfr_prec_t bits)
{
    bigreal_precision at(bits);
    bigcomplex r;
    mpfr_t t;
    mpfr_init2(t, 64);
    low_to_mpfr(t, b.re);
    mpfr_add(r.re().raw(), a.re().get_mpfr(), t, MPFR_RNDN);
    low_to_mpfr(t, b.im);
    mpfr_add(r.im().raw(), a.im().get_mpfr(), t, MPFR_RNDN);
    mpfr_clear(t);
    return r;
}

// a + b with b a pair of long doubles (wide_offset.h), at `bits`: its high
// words added, then its low ones, each sum rounded at `bits`.
inline bigcomplex wide_offset_point(const bigcomplex& a, const wide_complex& b, mpfr_prec_t bits)
{
    return offset_point(offset_point(a, lowcomplex<long double>{b.re.hi, b.im.hi}, bits),
                        lowcomplex<long double>{b.re.lo, b.im.lo}, bits);
}

// a - b in the low type.
template <class T>
lowcomplex<T> low_difference(const bigcomplex& a, const bigcomplex& b)
{
    const mpfr_prec_t p = std::max(mpfr_get_prec(a.re().get_mpfr()), mpfr_get_prec(b.re().get_mpfr())) + 8;
    mpfr_t t;
    mpfr_init2(t, p);
    mpfr_sub(t, a.re().get_mpfr(), b.re().get_mpfr(), MPFR_RNDN);
    const T re = low_from_mpfr<T>(t);
    mpfr_sub(t, a.im().get_mpfr(), b.im().get_mpfr(), MPFR_RNDN);
    const T im = low_from_mpfr<T>(t);
    mpfr_clear(t);
    return {re, im};
}

// Whether a round (or the start) 2^step_log2 from the nucleus, of a
// component of size 2^log2_size, is far enough for the rounds in pairs:
// more than 2^128 sizes (about 10^38), beyond the few rounds of a start
// from a view's center.
inline bool deep_solve_in_pairs(double step_log2, double log2_size)
{
    return step_log2 - log2_size > 128 && step_log2 < INFINITY && step_log2 > -16000 && log2_size > -16000;
}

template <class T>
struct deep_solution {
    solve_outcome outcome = solve_outcome::out_of_steps;
    bigcomplex center;               // c_ref + delta, at `bits`
    mpfr_prec_t bits = 0;            // of the last round
    std::int32_t newton_steps = 0;   // over all rounds
    int rounds = 0;                  // full-precision reference orbits made
                                     // and Newton steps in full precision
    int full_steps = 0;              // of which Newton steps (each about 2.5 orbits)
    bigcomplex reference_point;      // c_ref of the last round
    reference_orbit<T> reference;    // its orbit, p + 1 values
    lowcomplex<T> delta;             // center - reference_point
    lowcomplex<T> size;              // the size estimate at the center
    mpfr_prec_t bits_wanted = 0;     // needed_bits of the size (may exceed bits when forced)
    bool proven = false;             // the last round ended on the caller's proof
};

// A caller without a proof of its own: every solve ends by the stop rule.
// (Of the narrow form only: the solve asks for the wide one only from a
// caller that has it.)
struct no_proof {
    template <class A, class B, class C, class D, class E>
    bool operator()(const A&, const B&, const C&, const D&, const E&) const
    {
        return false;
    }
};

// Several calls in one object: the proof of a caller that has both forms.
template <class... F>
struct proof_calls : F... {
    using F::operator()...;
};
template <class... F>
proof_calls(F...) -> proof_calls<F...>;

namespace deep_detail {

// The reference orbit of c at `bits` in full precision (the kit where
// `bits` is one of its widths).
// With `second`, its second words too (long double only).
template <class T, class Progress>
reference_orbit<T> reference_at(const bigcomplex& c, std::int32_t p, mpfr_prec_t bits, int round,
                                Progress& progress, reference_second_words* second = nullptr)
{
    solve_phase phase{solve_phase::kind::reference, round, 0, p, bits};
    return with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        return make_reference<T, E>(
            full_value<E>(c), p,
            [&](std::int32_t k) {
                phase.step = k;
                progress(phase);
            },
            second);
    });
}

// Plain Newton in full precision from c, the fallback of a round.
template <class Progress>
nucleus_result<bigcomplex> plain_round(std::int32_t p, const bigcomplex& c, mpfr_prec_t bits, int round,
                                       Progress& progress)
{
    solve_phase phase{solve_phase::kind::newton, round, 0, p, bits};
    return with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        using R = typename E::real_type;
        using C = typename E::complex_type;
        // 2^(16 - bits) |w|, exactly: a power of two times |w|.
        const auto scaled_bound = [bits](const C& w) {
            R bound = abs(w);
            if constexpr (std::is_same_v<E, big_edition>) {
                mpfr_mul_2si(bound.raw(), bound.get_mpfr(), 16 - bits, MPFR_RNDN);
            } else {
                bound *= R(std::ldexp(1.0L, static_cast<int>(16 - bits)));
            }
            return bound;
        };
        const auto rule = [&scaled_bound](std::int32_t, const C&, const C&, const C& q, const C& w) {
            return abs(q) > scaled_bound(w) ? newton_verdict::go_on : newton_verdict::converged;
        };
        const auto solved = newton_nucleus<E>(p, full_value<E>(c), rule, [&](std::int32_t n, std::int32_t) {
            phase.step = n + 1;
            progress(phase);
        });
        return nucleus_result<bigcomplex>{big_value(solved.center), solved.outcome, solved.newton_steps};
    });
}

// One Newton step in full precision at `bits` from c, its derivative
// carried along: the estimate it gives and log2 of its step.
struct full_step {
    bigcomplex center;
    double step_log2 = INFINITY;
    bool made = false;  // false when a guard of the orbit or derivative tripped
};

template <class Progress>
full_step newton_step(std::int32_t p, const bigcomplex& c, mpfr_prec_t bits, int round, Progress& progress)
{
    solve_phase phase{solve_phase::kind::newton, round, 0, p, bits};
    return with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        using C = typename E::complex_type;
        double step_log2 = INFINITY;
        const auto once = [&step_log2](std::int32_t, const C&, const C&, const C& q, const C&) {
            const auto m = abs(q);
            if (!mpfr_zero_p(m.get_mpfr())) {
                long e = 0;
                const double d = mpfr_get_d_2exp(&e, m.get_mpfr(), MPFR_RNDN);
                step_log2 = std::log2(d) + static_cast<double>(e);
            } else {
                step_log2 = -INFINITY;
            }
            return newton_verdict::converged;
        };
        const auto solved = newton_nucleus<E>(p, full_value<E>(c), once, [&](std::int32_t, std::int32_t) {
            phase.step = 1;
            progress(phase);
        });
        full_step out;
        out.made = solved.outcome == solve_outcome::converged;
        if (out.made) {
            out.center = big_value(solved.center);
            out.step_log2 = step_log2;
        }
        return out;
    });
}

}  // namespace deep_detail

// Newton's method for the nucleus of period p from start + delta0 (delta0
// in T; 0 for start itself).  `start_reference`, when given, is the
// reference orbit of `start` itself, of at least p steps, made at no fewer
// bits than full_precision_bits(options.min_bits), and serves as the first
// round's.  `progress(const solve_phase&)` is called now and then.
//
// `prove(Z, c_ref, bits, size, delta)`, when given, is the caller's proof of
// a round's center c_ref + delta along the round's reference orbit Z (made
// at `bits` or more): where it holds, it stands for the confirming round.
// It is asked only where the stop rule's digits are met and the bits are
// the component's own but the step is not yet below the margin (the round
// moved c far, and the stop rule would make one more orbit to see that the
// next step is small); when it fails, the rounds go on as without it.
template <class T, class Progress, class Prove>
deep_solution<T> deep_solve(std::int32_t p, const bigcomplex& start, lowcomplex<T> delta0,
                            const reference_orbit<T>* start_reference, const deep_options& options,
                            Progress&& progress, Prove&& prove)
{
    using low = low_edition<T>;
    deep_solution<T> out;
    mpfr_prec_t bits = options.fixed_bits ? options.min_bits : full_precision_bits(options.min_bits);
    bigcomplex c_ref = start;
    lowcomplex<T> delta = delta0;
    const reference_orbit<T>* reference = start_reference;
    reference_orbit<T> own;
    // The wide proof (a caller's prove with the second words and the
    // center it moves to): long double only, and orbits within the cap.
    constexpr bool wide_capable =
        std::is_same_v<T, long double> &&
        std::is_invocable_r_v<bool, Prove&, const reference_orbit<T>&, const reference_second_words&,
                              const bigcomplex&, mpfr_prec_t, const lowcomplex<T>&, const lowcomplex<T>&,
                              bigcomplex&>;
    const auto keep_second = [&](mpfr_prec_t b) {
        return wide_capable && p <= wide_period_cap && !options.fixed_bits && b >= wide_min_bits;
    };
    const reference_second_words* second =
        start_reference && options.start_second && options.start_second->size() >= static_cast<std::size_t>(p) + 1
            ? options.start_second
            : nullptr;
    reference_second_words own_second;
    double last_step_log2 = INFINITY;
    // The digits one perturbed round is counted on to take off the distance
    // that is left, a few short of T's own.
    const double low_gain = low_traits<T>::digits - 10;
    bool newton_steps_help = true;
    // Far from the nucleus, c_ref about 2^error_log2 from it: one Newton
    // step in full precision, which squares the error, where the next
    // perturbed round would only take T's digits off it.  Its step is
    // taken only when below 2^accept_log2: a perturbed solve has converged
    // on this nucleus, and a step as large as the distance it left is none
    // of Newton's quadratic steps near it (the rounds go on without them).
    const auto newton_if_far = [&](double error_log2, double accept_log2, double log2_size) {
        const double last_digit_log2 =
            -3.32192809488736234787 * digits_of_center(0.30102999566398119521 * log2_size, options.min_digits) - 2;
        // The largest step that the stop rule takes.
        const double target_log2 =
            std::min(log2_size - options.margin_bits, last_digit_log2 + (low_traits<T>::digits - 6));
        if (!newton_steps_help || !(error_log2 > target_log2)) return;
        // Bits that resolve the square of the error (|c| below 4), and no
        // more than the round's.
        const mpfr_prec_t b =
            options.fixed_bits ? bits : std::min(bits, full_precision_bits(needed_bits(2 * error_log2 + 46, p)));
        // A step carries dz/dc along and costs about 2.5 of a round's
        // z-only orbits at the same bits (a product's cost growing as
        // bits^1.5); it is taken where it saves rounds, the perturbed rounds
        // left before the last being one per low_gain bits of the error.
        const double rounds_left = std::ceil((error_log2 - target_log2) / low_gain);
        const double ratio = static_cast<double>(b) / static_cast<double>(bits);
        if (!(2.5 * ratio * std::sqrt(ratio) < rounds_left)) return;
        ++out.rounds;
        const auto step = deep_detail::newton_step(p, offset_point(c_ref, delta, bits), b, out.rounds, progress);
        ++out.newton_steps;
        ++out.full_steps;
        if (step.made && step.step_log2 < accept_log2) {
            c_ref = offset_point(step.center, lowcomplex<T>{}, bits);
            delta = lowcomplex<T>{};
            reference = nullptr;
        } else {
            newton_steps_help = false;
        }
    };
    // Rounds in pairs (the second words kept at these bits) take about
    // twice T's digits off the distance each, for one z-only orbit: from
    // far (deep_solve_in_pairs) they are taken on their own, where a Newton
    // step in full precision (about 2.5 of those orbits) squares the error
    // only near the nucleus.  Once a solve is that far, its rounds go on in
    // pairs to the last.
    bool in_pairs = false;
    const auto far_for_pairs = [&](double step_log2, double log2_size) {
        if (wide_capable && deep_solve_in_pairs(step_log2, log2_size)) in_pairs = true;
        return in_pairs;
    };
    const bool start_in_pairs = !reference && keep_second(bits) &&
                                far_for_pairs(options.start_error_log2, options.start_size_log2);
    // A round in pairs that does not end the solve needs its orbit only to
    // the bits of the center it reaches (about pair_gain below its step, the
    // next round's step that much below it again): needed_bits of that, in
    // the narrowest width that holds them (the kit's, where the component's
    // bits are GNU MPFR's), never below wide_min_bits, whose orbits keep
    // their second words, nor above the round's bits.  Such a round cannot
    // end the solve (bits_met is of the orbit's bits); as the step comes
    // within 2^240 of the size, its orbit is at the round's bits again.
    constexpr double pair_gain = 120;
    const auto pair_round_bits = [&](double step_log2) {
        if (options.fixed_bits || !(step_log2 < INFINITY)) return bits;
        const mpfr_prec_t b = std::max<mpfr_prec_t>(needed_bits(step_log2 - 2 * pair_gain, p), wide_min_bits);
        return std::min(bits, full_precision_bits(b));
    };
    // The bits of the next round's orbit, and of the current one's.
    mpfr_prec_t next_bits = start_in_pairs ? pair_round_bits(options.start_error_log2 + pair_gain) : bits;
    mpfr_prec_t orbit_bits = bits;
    if (!reference && !start_in_pairs && options.start_error_log2 < INFINITY && options.start_size_log2 < INFINITY)
        newton_if_far(options.start_error_log2, options.start_error_log2 + 8, options.start_size_log2);

    for (int round = 1; round <= options.max_rounds; ++round) {
        if (!reference) {
            ++out.rounds;
            // The last round's orbit goes before the next is made: at a period
            // of 10^6 each is 32 MiB.
            reference_orbit<T>().swap(own);
            orbit_bits = next_bits;
            own = deep_detail::reference_at<T>(c_ref, p, orbit_bits, out.rounds, progress,
                                               keep_second(orbit_bits) ? &own_second : nullptr);
            reference = &own;
            second = keep_second(orbit_bits) ? &own_second : nullptr;
        }
        bool exhausted = false;
        low::clear_faults();
        solve_phase phase{solve_phase::kind::newton, out.rounds, 0, p, bits};
        const auto solved = newton_on<low>(p, delta, perturbed_family<T>{reference, &exhausted},
                                           low_newton_rule<T>{}, [&](std::int32_t n, std::int32_t) {
                                               phase.step = n + 1;
                                               progress(phase);
                                           });
        out.newton_steps += solved.newton_steps;
        if (exhausted || low::faults()) {
            // The low type could not follow: plain Newton in full precision.
            const bigcomplex from = offset_point(c_ref, delta, bits);
            const auto plain = deep_detail::plain_round(p, from, bits, out.rounds, progress);
            out.newton_steps += plain.newton_steps;
            if (plain.outcome != solve_outcome::converged) {
                out.outcome = plain.outcome;
                out.bits = bits;
                return out;
            }
            c_ref = plain.center;
            delta = lowcomplex<T>{};
            ++out.rounds;
            reference_orbit<T>().swap(own);
            orbit_bits = bits;
            own = deep_detail::reference_at<T>(c_ref, p, bits, out.rounds, progress,
                                               keep_second(bits) ? &own_second : nullptr);
            reference = &own;
            second = keep_second(bits) ? &own_second : nullptr;
        } else {
            if (solved.outcome != solve_outcome::converged) {
                out.outcome = solved.outcome;
                out.bits = bits;
                return out;
            }
            delta = solved.center;
        }
        out.size = size_estimate_at<low>(p, perturbed_parameter<T>{reference, delta, nullptr});
        const double log2_size = log2_magnitude(magnitude(out.size));
        out.bits_wanted = needed_bits(log2_size, p);
        // The whole offset from this round's reference is its step: the
        // reference was the previous estimate (or the start).
        const double step_log2 = log2_magnitude(magnitude(delta));
        const double last_digit_log2 =
            -log2_of_10 * digits_of_center(log10_of_2 * log2_size, options.min_digits) - 2;
        const bool digits_met = step_log2 - (low_traits<T>::digits - 6) < last_digit_log2;
        const bool small = step_log2 < log2_size - options.margin_bits && digits_met;
        const bool bits_met = (bits >= out.bits_wanted && orbit_bits >= bits) || options.fixed_bits;
        // A proof of this round's center instead of the next round's orbit
        // (never at a forced precision, whose rounds stay as they were).
        // The proof is asked where it may succeed: the center about 64 bits
        // below the size, as the bits are set for, and the proof's own bound
        // of T's rounding along the orbit (about T's last place of the
        // offset, grown with p) below the last printed digit.
        const double proof_reach_log2 = step_log2 - low_traits<T>::digits + std::log2(static_cast<double>(p)) + 4;
        const bool near_enough =
            step_log2 - (low_traits<T>::digits - 3) < log2_size - 64 && proof_reach_log2 < last_digit_log2;
        const bool narrow_asked = !small && digits_met && near_enough && bits_met && !options.fixed_bits;
        out.proven = narrow_asked &&
                     prove(static_cast<const reference_orbit<T>&>(*reference), static_cast<const bigcomplex&>(c_ref),
                           bits, static_cast<const lowcomplex<T>&>(out.size), static_cast<const lowcomplex<T>&>(delta));
        // Where that proof is not asked (or fails): in pairs along the
        // second words (wide_offset.h), the proof both takes a Newton step
        // from the round's center and proves the point it reaches; asked
        // where the step's error (T's digits below the round's step, then
        // squared or cut by the derivative's digits) and the pairs'
        // rounding along p steps (about 2^-112 of the offset, grown with p)
        // both lie below the last printed digit.
        bool moved = false;
        bigcomplex moved_to;
        if constexpr (wide_capable) {
            const double error_log2 = step_log2 - low_gain;
            const double after_log2 = std::max(error_log2 - 40, 2 * error_log2 - log2_size + 4);
            const double wide_reach_log2 = step_log2 - 112 + std::log2(static_cast<double>(p)) + 4;
            const bool wide_near = after_log2 < last_digit_log2 - 4 && wide_reach_log2 < last_digit_log2 &&
                                   step_log2 > -16000 && log2_size > -16000;
            if (!out.proven && !small && bits_met && !options.fixed_bits && second && wide_near &&
                second->size() >= static_cast<std::size_t>(p) + 1) {
                moved = prove(static_cast<const reference_orbit<T>&>(*reference),
                              static_cast<const reference_second_words&>(*second),
                              static_cast<const bigcomplex&>(c_ref), bits,
                              static_cast<const lowcomplex<T>&>(out.size), static_cast<const lowcomplex<T>&>(delta),
                              moved_to);
                out.proven = moved;
                if (moved) ++out.newton_steps;  // the proof's own Newton step
            }
        }
        if ((small || out.proven) && bits_met) {
            out.outcome = solve_outcome::converged;
            out.bits = bits;
            if (moved) {
                // The proved Newton point: c_ref + the offset it reached.
                bigreal_precision at(bits);
                out.center = bigcomplex();
                mpfr_add(out.center.re().raw(), c_ref.re().get_mpfr(), moved_to.re().get_mpfr(), MPFR_RNDN);
                mpfr_add(out.center.im().raw(), c_ref.im().get_mpfr(), moved_to.im().get_mpfr(), MPFR_RNDN);
                delta = {low_from_mpfr<T>(moved_to.re().get_mpfr()), low_from_mpfr<T>(moved_to.im().get_mpfr())};
            } else {
                out.center = offset_point(c_ref, delta, bits);
            }
            out.reference_point = std::move(c_ref);
            // (A conditional expression would copy the orbit it could move.)
            // A caller's orbit may run on beyond p: the p + 1 values the
            // measures and the proof read.
            if (reference == &own) {
                out.reference = std::move(own);
            } else {
                out.reference.assign(reference->begin(),
                                     reference->begin() + std::min(reference->size(), static_cast<std::size_t>(p) + 1));
            }
            out.delta = delta;
            return out;
        }
        if (options.fixed_bits && step_log2 >= last_step_log2 - 2) {
            // No gain at a precision that may not be raised: its limit.
            out.outcome = solve_outcome::precision_limit;
            out.bits = bits;
            out.center = offset_point(c_ref, delta, bits);
            return out;
        }
        last_step_log2 = step_log2;
        if (!options.fixed_bits && out.bits_wanted > bits) bits = full_precision_bits(out.bits_wanted);
        // Far from the nucleus, the round's center is taken on in pairs
        // along the second words (wide_newton): the next round's step is
        // then about twice T's digits below this one, not once.
        bool widened = false;
        if constexpr (wide_capable) {
            if (second && far_for_pairs(step_log2, log2_size)) {
                const auto w = wide_newton(p, *reference, *second, wide_complex{{delta.re, 0.0L}, {delta.im, 0.0L}});
                if (w.made) {
                    out.newton_steps += w.steps;
                    c_ref = wide_offset_point(c_ref, w.delta, bits);
                    widened = true;
                }
            }
        }
        if (!widened) c_ref = offset_point(c_ref, delta, bits);
        next_bits = widened ? pair_round_bits(step_log2) : bits;
        delta = lowcomplex<T>{};
        reference = nullptr;
        // The next perturbed round's step is about this one less T's digits
        // (a round in pairs goes on in pairs: no Newton step in full
        // precision beside it).
        if (!widened && round < options.max_rounds) newton_if_far(step_log2 - low_gain, step_log2 - 4, log2_size);
    }
    out.outcome = options.fixed_bits ? solve_outcome::precision_limit : solve_outcome::out_of_steps;
    out.bits = bits;
    return out;
}

template <class T, class Progress>
deep_solution<T> deep_solve(std::int32_t p, const bigcomplex& start, lowcomplex<T> delta0,
                            const reference_orbit<T>* start_reference, const deep_options& options,
                            Progress&& progress)
{
    return deep_solve<T>(p, start, delta0, start_reference, options, progress, no_proof{});
}

#endif
