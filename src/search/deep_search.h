// The search of nucleus-find at any depth: the components on the way to c,
// each with a center good to every digit that its size calls for.
//
// Two ways to evaluate the candidates, chosen by the precision the start
// point's own digits need:
//   - up to the kit's 176 bits (kit_evaluator): every candidate is solved
//     from c in the kit, as the multi-precision program solves it, so its
//     center has that program's bits; a component smaller than the kit
//     resolves (its center wants more than 176 bits), and a candidate whose
//     solve stalls at the kit's precision, go on to the deep solve;
//   - beyond (deep_evaluator): the orbit of c is walked in full precision
//     and kept in the low type T (given a period, without a walk, it is the
//     orbit of c rounded to a probe's fewer bits where the probe shows that
//     this serves, far_probe.h, and the component found lies more than 256
//     of its sizes from c), and every candidate is solved, checked and
//     measured along orbits perturbed from it (perturbation.h), which costs
//     a pass in T per Newton step, not one in full precision; only the
//     components found are then solved to their digits by deep_solve from
//     the offset found, one or two full-precision orbits each (and a Newton
//     step in full precision for one far from c), at the bits their own
//     sizes need, not the start point's (but for one within 4 sizes of c);
//     where the proof of a round's center holds, it stands for the
//     confirming round (deep_solve.h), and a center found along the orbit
//     of c made at the solve's bits may be proved on it with no orbit of
//     its own.
// Either way a component found by the deep solve is measured along the
// orbit of its own center, and whether c lies inside it along the orbit of
// c.
#ifndef FINDER_DEEP_SEARCH_H
#define FINDER_DEEP_SEARCH_H

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "big_edition.h"
#include "bigreal.h"
#include "certify.h"
#include "deep_solve.h"
#include "far_probe.h"
#include "full_precision.h"
#include "perturbation.h"
#include "search.h"

// A component as nucleus-find reports it, whichever way it was found: its
// measures in the low type, with its center as the offset from c, and the
// center itself in full precision.
template <class T>
struct deep_component {
    using low = low_edition<T>;
    found_component<low> found;
    bigcomplex center;         // at `bits`
    mpfr_prec_t bits = 0;      // the working precision of the center
    int reference_orbits = 0;  // full-precision orbits of its deep solve (0 for the kit's)
    bool kit = false;          // solved in the kit from c, with its bits
    // The kit's center as the kit's edition writes it (kit only).
    std::string kit_text_re, kit_text_im;
    // The proof of the center (certify.h), made on the orbit of its solve.
    nucleus_certificate certificate;

    std::int32_t period() const { return found.period; }
};

template <class T>
std::int32_t period_of(const deep_component<T>& c)
{
    return c.found.period;
}

struct deep_search_options {
    // The precision of the start point's digits (at least the kit's).
    mpfr_prec_t start_bits = 176;
    // When positive: every full-precision computation at exactly these bits.
    mpfr_prec_t forced_bits = 0;
    // c is exactly the number typed (its words were read without rounding):
    // the walk's error bound then starts at 0, and stays there while every
    // step is exact.
    bool exact_start = false;
    // The walk keeps at most this many steps of c's orbit as the reference
    // of the candidates (2^20 steps are 32 MiB in long double); a longer
    // candidate gets an orbit of its own.
    std::size_t reference_cap = (std::size_t{1} << 20) + 1;
};

namespace deep_search_detail {

// The bits of a number: 0 (empty), or a multiple of 2^lo below 2^hi.
struct bit_span {
    bool empty = true;
    long lo = 0, hi = 0;
};

inline bit_span span_of(mpfr_srcptr x)
{
    if (!mpfr_regular_p(x)) return {};
    const long hi = static_cast<long>(mpfr_get_exp(x));
    return {false, hi - static_cast<long>(mpfr_min_prec(x)), hi};
}

inline bit_span joined(const bit_span& a, const bit_span& b)
{
    if (a.empty) return b;
    if (b.empty) return a;
    return {false, std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// Whether z^2 + c is made exactly at `bits`, z's parts within the span z
// and c's within c: every product of two of z's parts, their sums and
// differences among them, lies within twice z's span and a bit more, and
// the sum with c within that joined with c's span, two bits more for the
// carries; when all that fits in `bits`, no operation of the step rounds,
// in whatever order it is made.
inline bool step_exact(const bit_span& z, const bit_span& c, long bits)
{
    bit_span square;
    if (!z.empty) square = {false, 2 * z.lo, 2 * (z.hi + 1) + 1};
    const bit_span all = joined(square, c);
    return all.empty || all.hi + 2 - all.lo <= bits;
}

// The bits of the orbit of c made for a given period (reach): the start
// point's and 32 more, where that does not cross a width of the kit.  A
// start typed with the digits of a center (15 below its size) needs some
// 24 bits more than its digits for that component's solve (needed_bits: 66
// bits below the size, grown with the period), and with them the orbit of
// c is the solve's first round (solve_deep), whose center the wide proof
// then moves and proves on it: no orbit of the solve's own.
inline mpfr_prec_t orbit_bits_of_start(mpfr_prec_t start_bits)
{
    const mpfr_prec_t plain = full_precision_bits(start_bits);
    const mpfr_prec_t more = full_precision_bits(start_bits + 32);
    return plain > widest_kit_bits || more == plain ? more : plain;
}

// The digits after the point of a center of this size at `bits`, as
// nucleus-find prints it.
template <class T>
int printed_digits(const lowcomplex<T>& size, long bits)
{
    return std::min(digits_of_center(0.30102999566398119521 * log2_magnitude(abs(size)), 37),
                    resolved_digits_of(bits));
}

// The proof of a center of period q solved at `bits`, c0 + delta, along the
// orbit Z of c0, on the disc that its printed digits call for.
template <class T>
nucleus_certificate prove_center(std::int32_t q, const reference_orbit<T>& Z, const bigcomplex& c0, long bits,
                                 const lowcomplex<T>& size, const lowcomplex<T>& delta = lowcomplex<T>{})
{
    return prove_nucleus<T>(q, Z, c0, bits, certificate_radius(printed_digits(size, bits)), delta);
}

// The disc of the wide proof (certify.h, prove_wide): 2^20 times the
// printed digits' own, so that it holds the round's center that the
// Newton step starts from (T's digits below the round's step, which from
// a few sizes away lie above the last digit); the contraction over it
// stays near 2^-20.
inline umag wide_radius(int digits) { return certificate_radius(digits) * umag::power_of_two(20); }

// Whether a proof leaves room for the printed center: the root within a
// quarter of a unit of the last digit, the rounding of the print beside it.
template <class T>
bool proof_fits(const nucleus_certificate& proof, const lowcomplex<T>& size, long bits)
{
    return proof.proved && (proof.r.twice().twice() <= last_digit_unit(printed_digits(size, bits)));
}

// The proof of a deep solve's center, c_ref + delta along the orbit Z of
// c_ref; where the offset is too long for the low type to carry the proof
// to the last digit (each step adds its relative rounding), on one more
// orbit, of `center` (c_ref + delta at `bits`) itself.
template <class T, class Progress>
nucleus_certificate prove_solved(std::int32_t q, const reference_orbit<T>& Z, const bigcomplex& c_ref, long bits,
                                 const lowcomplex<T>& size, const lowcomplex<T>& delta, const bigcomplex& center,
                                 int round, Progress& progress)
{
    nucleus_certificate proof = prove_center<T>(q, Z, c_ref, bits, size, delta);
    if (proof_fits<T>(proof, size, bits)) return proof;
    const auto own = deep_detail::reference_at<T>(center, q, bits, round, progress);
    return prove_center<T>(q, own, center, bits, size);
}

template <class T>
using low_evaluator =
    candidate_evaluator<low_edition<T>, perturbed_family<T>, low_newton_rule<T>, low_cycle_test<T>>;

// What candidates of c share: c in full precision, the orbit of c in T
// (the reference of every perturbed orbit), and the evaluation along it.
template <class T>
class perturbed_candidates {
public:
    perturbed_candidates(const bigcomplex& c, const deep_search_options& options)
        : c_(c), options_(options), reference_(1), low_(lowcomplex<T>{}, perturbed_family<T>{&reference_, &exhausted_})
    {
        // Every component found here is solved again in solve_deep, and its
        // shape and domain told along the orbit of that center.
        low_.measure_shapes(false);
        low_.interior_within(4);
    }

    const bigcomplex& c() const { return c_; }
    const deep_search_options& options() const { return options_; }
    reference_orbit<T>& reference() { return reference_; }
    low_evaluator<T>& low() { return low_; }
    bool exhausted() const { return exhausted_; }

    // Keeps step k of the walk, z_k in any full-precision edition made at
    // `bits`, and says what the step is to the search.  The error of the
    // walk's z_k is bounded as e_{k+1} = 2|z_k| e_k + 2^-bits (|z_k|^2 +
    // |c|): the rounding of c and of each step, grown as the orbit spreads
    // them.  Where it reaches a sixteenth absolutely, or a candidate comes
    // nearer to 0 than the bound (the walk then says nothing of how near the
    // orbit comes) while the bound is above the rounding of a few steps, the
    // orbit walked is no longer the one of c, and the walk stops.  The
    // candidates are the partials (a search by radius is disc_search.h's).
    template <class C>
    walk_verdict walked(std::int32_t k, const C& z, bool partial, long bits)
    {
        // While c is exact and every step so far was, the orbit walked is
        // c's own, exactly (-2 walks 0, -2, 2, 2, ... at any precision).
        if (exact_) {
            if (k == 1) {
                c_span_ = joined(span_of(z.re().get_mpfr()), span_of(z.im().get_mpfr()));
                exact_ = options_.exact_start;
            } else {
                exact_ = step_exact(z_span_, c_span_, bits);
            }
            z_span_ = joined(span_of(z.re().get_mpfr()), span_of(z.im().get_mpfr()));
        }
        const lowcomplex<T> low = to_low<T>(z);
        if (reference_.size() == static_cast<std::size_t>(k) && reference_.size() < options_.reference_cap) {
            reference_.push_back(low);
            reference_bits_ = bits;
        }
        const T size = abs(low);
        const T unit = scaled(T(1.0L), static_cast<int>(-bits));
        if (k == 1) c_size_ = size;
        // (z_1 is c: its one error is the rounding of c.)
        if (exact_) {
            walk_error_ = T(0.0L);
        } else {
            walk_error_ = k == 1 ? unit * c_size_ * T(2.0L)
                                 : T(2.0L) * last_size_ * walk_error_ + unit * (size * size + c_size_) * T(2.0L);
        }
        const bool candidate = partial;
        last_size_ = size;
        // An orbit beyond 2 by more than its error has escaped, however
        // large the error (from |c| of 10^25 the rounding of step 1 alone is
        // far above a sixteenth): the walk ends there as escaped.
        // (A little beyond 2, for the rounding of |z| in T.)
        const bool escaped = size > T(2.0L + 0x1p-40L) + walk_error_;
        const bool known = escaped || (walk_error_ < T(0.0625L) &&
                                       (!candidate || walk_error_ < size || walk_error_ < scaled(unit, 16)));
        if (!known) return walk_verdict::stop;
        return candidate ? walk_verdict::candidate : walk_verdict::go_on;
    }

    // Makes the reference reach step p (a given period without a walk, or
    // a candidate beyond the walk's cap), at the start point's bits rounded
    // up to the width of the arithmetic that makes it (full_precision_bits),
    // or at the bits forced.
    template <class Progress>
    void reach(std::int32_t p, Progress& progress)
    {
        if (reference_.size() > static_cast<std::size_t>(p)) return;
        const mpfr_prec_t bits =
            options_.forced_bits > 0 ? options_.forced_bits : orbit_bits_of_start(options_.start_bits);
        solve_phase phase{solve_phase::kind::reference, 1, 0, p, bits};
        reference_bits_ = bits;
        // (The second words, for the wide proof of a center found along
        // this orbit: long double only, within the caps.)
        const bool second = std::is_same_v<T, long double> && p <= wide_period_cap && options_.forced_bits == 0 &&
                            bits >= wide_min_bits;
        reference_ = with_precision(bits, [&](auto edition) {
            using E = decltype(edition);
            return make_reference<T, E>(
                full_value<E>(c_), p,
                [&](std::int32_t k) {
                    phase.step = k;
                    progress(phase);
                },
                second ? &reference_second_ : nullptr);
        });
        if (!second) reference_second_.clear();
    }

    // The reference of a given period without a walk (deep_evaluator's
    // prepare): the orbit of c rounded to a rung's bits where a probe there
    // shows that it serves the low type's solve as c's own (far_probe.h),
    // else as reach makes it.  A precision forced is used as it is.
    template <class Progress>
    void reach_probed(std::int32_t p, Progress& progress)
    {
        if (reference_.size() > static_cast<std::size_t>(p)) return;
        if (options_.forced_bits <= 0) {
            mpfr_prec_t bits = 0;
            solve_phase phase{solve_phase::kind::reference, 1, 0, p, 0};
            auto orbit = probed_reference<T>(c_, p, options_.start_bits, bits, [&](std::int32_t k, mpfr_prec_t at) {
                phase.step = k;
                phase.bits = at;
                progress(phase);
            });
            if (bits > 0) {
                reference_ = std::move(orbit);
                reference_bits_ = bits;
                reference_second_.clear();
                probed_ = true;
                return;
            }
        }
        reach(p, progress);
    }

    // Whether the reference is a probe's orbit, of c rounded to its bits.
    bool probed() const { return probed_; }
    // The precision the reference was made at.
    mpfr_prec_t reference_bits() const { return reference_bits_; }

    // Whether a component found along a probe's orbit needs nothing of the
    // start's digits: more than 256 of its sizes from c.  Nearer, the
    // interior test at c and the multiplier (within 4 sizes) and the first
    // round of the deep solve on c's own orbit (within about 74, on_c in
    // solve_deep) read that orbit, which the probe's is not.
    static bool probe_serves(const found_component<low_edition<T>>& found)
    {
        return abs(found.center) > abs(found.size) * T(256.0L);
    }

    // Back from a probe's orbit to c's own, at the start's bits.
    template <class Progress>
    void unprobe(std::int32_t p, Progress& progress)
    {
        probed_ = false;
        reference_ = reference_orbit<T>(1);
        reach(p, progress);
    }

    // The deep solve of a component that the perturbed evaluation found
    // (its center the offset from c), and its measures along the orbit of
    // the center found; false when the solve does not get there (the
    // record then says why).
    // `error_log2`, when finite, bounds log2 of the distance of the center
    // found from the nucleus (a solve in the kit's precision); else it is
    // taken as T's digits below its distance from c.
    template <class Progress>
    bool solve_deep(const found_component<low_edition<T>>& from, candidate_record& record,
                    deep_component<T>& out, Progress& progress, double error_log2 = INFINITY)
    {
        using low = low_edition<T>;
        const std::int32_t q = from.period;
        const mpfr_prec_t wanted = needed_bits(log2_magnitude(magnitude(from.size)), q);
        const bool forced = options_.forced_bits > 0;
        // A component on the way to a deep point, more than 4 of its sizes
        // from c, is solved at the bits it needs, far fewer than the
        // point's digits (they tell c apart, not that center); one within 4
        // sizes (c inside it, or at its edge, where the interior test runs),
        // at no fewer than those digits carry, as the user typed them for
        // it.  The deep solve raises them should the size turn out smaller.
        const bool near = !(magnitude(from.center) > magnitude(from.size) * T(4.0L));
        const mpfr_prec_t bits = forced ? options_.forced_bits
                                 : near ? std::max<mpfr_prec_t>(options_.start_bits, wanted)
                                        : wanted;
        deep_options o;
        o.min_bits = bits;
        o.fixed_bits = forced;
        // The low type's solve left its center about T's digits below its
        // distance from c.
        o.start_error_log2 =
            std::min(error_log2, log2_magnitude(magnitude(from.center)) - (low_traits<T>::digits - 10));
        o.start_size_log2 = log2_magnitude(magnitude(from.size));
        // The proof of a round's center, which stands for the confirming
        // round where it holds (deep_solve), and is then the center's.
        nucleus_certificate early;
        const auto narrow = [&](const reference_orbit<T>& Z, const bigcomplex& c0, mpfr_prec_t b,
                                const lowcomplex<T>& size, const lowcomplex<T>& delta) {
            early = prove_center<T>(q, Z, c0, b, size, delta);
            return proof_fits<T>(early, size, b);
        };
        // Along the second words: the Newton point from c0 + delta, proved
        // on a disc wider than the printed digits' (wide_radius), and the
        // offset it reached.
        const auto wide = [&](const reference_orbit<T>& Z, const reference_second_words& second,
                              const bigcomplex& c0, mpfr_prec_t b, const lowcomplex<T>& size,
                              const lowcomplex<T>& delta, bigcomplex& moved) {
            if constexpr (std::is_same_v<T, long double>) {
                const wide_complex d{{delta.re, 0.0L}, {delta.im, 0.0L}};
                early = prove_wide(q, Z, second, c0, b, wide_radius(printed_digits(size, b)), d);
                if (!proof_fits<T>(early, size, b)) return false;
                moved = early.offset;
                return true;
            } else {
                return false;
            }
        };
        const proof_calls prove{narrow, wide};
        // Where the orbit of c was made at the bits of the solve's rounds
        // and the low type's solve along it may have the center to its
        // printed digits (c within a few sizes of it: the offset's digits
        // reach far enough below the size), that orbit is the first round's
        // and its center is proved as it is, with no orbit of its own (not a
        // probe's orbit, which is of c rounded to fewer bits).
        const double last_digit_log2 =
            -log2_of_10 * digits_of_center(log10_of_2 * o.start_size_log2, o.min_digits) - 2;
        const bool on_c = !forced && !probed_ && reference_.size() > static_cast<std::size_t>(q) &&
                          reference_bits_ >= full_precision_bits(bits) &&
                          log2_magnitude(magnitude(from.center)) - (low_traits<T>::digits - 6) < last_digit_log2;
        if (on_c && reference_second_.size() == reference_.size()) o.start_second = &reference_second_;
        auto solved = on_c ? deep_solve<T>(q, c_, from.center, &reference_, o, progress, prove)
                           : deep_solve<T>(q, offset_point(c_, from.center, bits), lowcomplex<T>{}, nullptr, o,
                                           progress, prove);
        if (solved.outcome != solve_outcome::converged) {
            record.outcome = low_evaluator<T>::outcome_of(solved.outcome);
            return false;
        }
        out.found = from;
        out.found.newton_steps += solved.newton_steps;
        out.found.center = low_difference<T>(solved.center, c_);
        // The measures of the center along its own orbit; whether c lies
        // inside was told along the orbit of c, and stays.
        const perturbed_parameter<T> at{&solved.reference, solved.delta, nullptr};
        out.found.size = solved.size;
        out.found.cardioid = component_shape_at<low>(q, at).cardioid;
        const auto domain = atom_domain_radius_at<low>(q, at);
        out.found.domain_bounded = domain.bounded;
        out.found.domain_radius = domain.radius;
        out.found.distance = abs(out.found.center);
        out.certificate = solved.proven ? std::move(early)
                                        : prove_solved<T>(q, solved.reference, solved.reference_point, solved.bits,
                                                          solved.size, solved.delta, solved.center, solved.rounds + 1,
                                                          progress);
        out.center = std::move(solved.center);
        out.bits = solved.bits;
        out.reference_orbits = solved.rounds;
        out.kit = false;
        return true;
    }

    // Whether a nucleus of period q at the offset `center` was found before.
    bool seen(const std::vector<deep_component<T>>& known, std::int32_t q, const lowcomplex<T>& center) const
    {
        for (const auto& k : known)
            if (search_detail::same_nucleus(k.found, q, center)) return true;
        return false;
    }

private:
    bigcomplex c_;
    deep_search_options options_;
    reference_orbit<T> reference_;
    mpfr_prec_t reference_bits_ = 0;  // the precision reference_ was made at
    reference_second_words reference_second_;  // its second words, where reach() kept them
    bool probed_ = false;             // reference_ is of c rounded to reference_bits_
    bool exhausted_ = false;
    T walk_error_{0.0L}, last_size_{0.0L}, c_size_{0.0L};
    bool exact_ = true;          // every step so far made exactly (from an exact c)
    bit_span c_span_, z_span_;  // of c's parts, and of the last step's z
    low_evaluator<T> low_;
};

}  // namespace deep_search_detail

// The candidates of a start point whose digits need no more than the kit's
// precision K (the 176-bit edition): solved from c in K, on to the deep
// solve where K cannot resolve them.
template <class K, class T>
class kit_evaluator {
public:
    using component = deep_component<T>;
    using kit_complex = typename K::complex_type;

    kit_evaluator(const kit_complex& c, const deep_search_options& options)
        : kit_(c, direct_family<K>{}), shared_(big_value(c), options)
    {
    }

    const std::vector<component>& components() const { return components_; }
    std::vector<component>& components() { return components_; }

    walk_verdict walked(std::int32_t k, const kit_complex& z, bool partial)
    {
        return shared_.walked(k, z, partial, K::precision_bits);
    }
    // The kit's solve of a given period starts from c itself; the orbit of c
    // is only made if the deep solve is needed.
    template <class Progress>
    void prepare(std::int32_t, Progress&&)
    {
    }

    template <class Progress>
    bool evaluate(candidate_record& record, Progress&& progress)
    {
        kept_.start(record.period);
        const bool inside = kit_.evaluate(record, progress, kept_);
        if (record.outcome == candidate_outcome::confirmed) {
            const auto& f = kit_.components().back();
            component out;
            out.found = low_of(f);
            const mpfr_prec_t wanted =
                needed_bits(log2_magnitude(magnitude(out.found.size)), f.period);
            if (wanted <= K::precision_bits) {
                out.center = big_value(f.center);
                out.bits = K::precision_bits;
                out.kit = true;
                out.kit_text_re = K::center_text(real(f.center));
                out.kit_text_im = K::center_text(imag(f.center));
                // The orbit of the center for its proof, as the period
                // check made it.
                const auto Z = kept_.orbit(f.center, f.period);
                const lowcomplex<long double> size{as_long_double(out.found.size.re),
                                                   as_long_double(out.found.size.im)};
                out.certificate =
                    deep_search_detail::prove_center<long double>(f.period, Z, out.center, K::precision_bits, size);
                return accept(std::move(out), inside);
            }
            // The kit found it, but cannot give its center every digit
            // (it has about the kit's bits of it, the center below 2).
            const double kit_error_log2 = 1.0 - static_cast<double>(K::precision_bits - 8);
            if (!shared_.solve_deep(out.found, record, out, progress, kit_error_log2)) {
                kit_.components().pop_back();
                return false;
            }
            return accept(std::move(out), inside);
        }
        if (record.outcome != candidate_outcome::precision_limit) return false;
        // The kit's precision cannot get to this nucleus: along perturbed
        // orbits of c instead, which keep the offsets' own digits.
        shared_.reach(record.period, progress);
        auto& low = shared_.low();
        candidate_record again{record.period, candidate_outcome::confirmed, 0, 0};
        const bool low_inside = low.evaluate(again, progress);
        record = again;
        if (again.outcome != candidate_outcome::confirmed) return false;
        const auto found = low.components().back();
        if (shared_.seen(components_, found.period, found.center)) {
            record.outcome = candidate_outcome::duplicate;
            return false;
        }
        component out;
        if (!shared_.solve_deep(found, record, out, progress)) {
            low.components().pop_back();
            return false;
        }
        return accept(std::move(out), low_inside);
    }

private:
    // A new component; whether the search ends with it: c lies inside.
    bool accept(component out, bool inside)
    {
        components_.push_back(std::move(out));
        return inside;
    }

    // A component of the kit in the low type, its center as the offset
    // from c.
    found_component<low_edition<T>> low_of(const found_component<K>& f) const
    {
        found_component<low_edition<T>> out;
        out.period = f.period;
        out.candidate = f.candidate;
        out.newton_steps = f.newton_steps;
        out.center = low_difference<T>(big_value(f.center), shared_.c());
        out.size = to_low<T>(f.size);
        out.cardioid = f.cardioid;
        out.domain_bounded = f.domain_bounded;
        out.domain_radius = low_from_mpfr<T>(f.domain_radius.get_mpfr());
        out.multiplier_known = f.multiplier_known;
        out.multiplier = low_from_mpfr<T>(f.multiplier.get_mpfr());
        out.contains_start = f.contains_start;
        out.contains_unknown = f.contains_unknown;
        out.distance = low_from_mpfr<T>(f.distance.get_mpfr());
        return out;
    }

    candidate_evaluator<K, direct_family<K>, precision_aware_rule<K>> kit_;
    proof_orbit_keeper<K> kept_;  // the orbit of the last center checked
    deep_search_detail::perturbed_candidates<T> shared_;
    std::vector<component> components_;
};

// The candidates of a start point whose digits need more than the kit's
// precision: along perturbed orbits of c, walked in full precision; each
// component found is then solved to its digits.
template <class T>
class deep_evaluator {
public:
    using component = deep_component<T>;

    deep_evaluator(const bigcomplex& c, const deep_search_options& options) : shared_(c, options) {}

    const std::vector<component>& components() const { return components_; }
    std::vector<component>& components() { return components_; }

    template <class C>
    walk_verdict walked(std::int32_t k, const C& z, bool partial)
    {
        return shared_.walked(k, z, partial, shared_.options().forced_bits > 0 ? shared_.options().forced_bits
                                                                                : shared_.options().start_bits);
    }
    // Given a period, the orbit of c is made for it (the first round of
    // its deep solve), or of c rounded to fewer bits where a probe shows
    // that this serves as well (far_probe.h).
    template <class Progress>
    void prepare(std::int32_t p, Progress&& progress)
    {
        shared_.reach_probed(p, progress);
    }

    // The precision of the orbit the low type's solves read, and whether it
    // was a probe's.
    mpfr_prec_t reference_bits() const { return shared_.reference_bits(); }
    bool probed() const { return shared_.probed(); }

    template <class Progress>
    bool evaluate(candidate_record& record, Progress&& progress)
    {
        // A candidate beyond the orbit kept gets an orbit of its own.
        shared_.reach(record.period, progress);
        auto& low = shared_.low();
        const candidate_record given = record;
        const std::size_t before = low.components().size();
        bool inside = low.evaluate(record, progress);
        // Along a probe's orbit, only a component far from c is taken as
        // found; anything else is evaluated again along c's own orbit, as
        // it would have been without the probe.
        if (shared_.probed() &&
            !(record.outcome == candidate_outcome::confirmed && shared_.probe_serves(low.components().back()))) {
            low.components().resize(before);
            record = given;
            shared_.unprobe(record.period, progress);
            inside = low.evaluate(record, progress);
        }
        if (record.outcome != candidate_outcome::confirmed) return false;
        const auto found = low.components().back();
        component out;
        if (!shared_.solve_deep(found, record, out, progress)) {
            low.components().pop_back();
            return false;
        }
        components_.push_back(std::move(out));
        return inside;
    }

private:
    deep_search_detail::perturbed_candidates<T> shared_;
    std::vector<component> components_;
};

#endif
