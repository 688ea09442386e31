// The search of nucleus-find at any depth.  At shallow start points it must
// be the kit's search, component for component and bit for bit; where the
// kit cannot resolve a component it must go on to the deep solve and reach
// the center that an independent plain Newton on MPFR at twice the bits
// finds (mpfr_reference.h); from a start point whose digits need more than
// the kit, it must find every component on the way and the one holding c.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "deep_search.h"
#include "finder_test_support.h"
#include "mpfr_reference.h"

namespace {

using T = long double;

template <class Evaluator, class W>
typename component_search<W, Evaluator>::outcome search(const typename W::complex_type& c, Evaluator& e,
                                                        search_options o = {})
{
    return component_search<W, Evaluator>(c, e, o, nullptr).run();
}

// The real island of period 250 near -2 (size about 1e-299): its nucleus by
// the independent plain Newton at twice the bits a start beside it needs,
// and start points beside it, nucleus + fraction 2^log2(size) e^0.3i.
struct island_250 {
    static constexpr long q = 250;
    static constexpr mpfr_prec_t bits = 4 * q + 128;
    mpfr_pair nucleus{"-2", "0", 2 * bits};
    int newton_steps = reference_nucleus(nucleus, q);
    double log2_size = reference_log2_size(nucleus, q);

    void beside(double fraction, mpfr_pair& start) const
    {
        reference_beside(nucleus, log2_size, fraction, start);
    }
};

// The README's start points: the same components as the kit's own search,
// each center with the kit's bits.
TEST(DeepSearch, ShallowStartPointsGiveTheKitsSearch)
{
    for (const auto& ex : example_centers) {
        if (ex.period == 4) continue;
        SCOPED_TRACE(ex.period);
        const mpcomplex c = complex_from<mp_edition>(ex.start_re, ex.start_im);
        const auto kit = find_components<mp_edition>(c);
        kit_evaluator<mp_edition, T> evaluator(c, deep_search_options{});
        const auto walked = search<kit_evaluator<mp_edition, T>, mp_edition>(c, evaluator);
        EXPECT_EQ(walked.end, kit.end);
        EXPECT_EQ(walked.last_step, kit.last_step);
        auto found = evaluator.components();
        sort_by_period(found);
        ASSERT_EQ(found.size(), kit.components.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto& a = found[i];
            const auto& b = kit.components[i];
            EXPECT_EQ(a.period(), b.period);
            EXPECT_TRUE(a.kit);
            EXPECT_EQ(a.bits, 176);
            EXPECT_TRUE(mpfr_equal_p(a.center.re().get_mpfr(), b.center.re().get_mpfr()));
            EXPECT_TRUE(mpfr_equal_p(a.center.im().get_mpfr(), b.center.im().get_mpfr()));
            EXPECT_EQ(a.found.newton_steps, b.newton_steps);
            EXPECT_EQ(a.found.contains_start, b.contains_start);
            EXPECT_EQ(a.found.distance, mp_edition::to_long_double(b.distance));
        }
    }
}

// At -2 + 10^-20 the partials are the real islands near -2, of size about
// 16^-q: from period 25 on the kit's solve cannot reach its tolerance
// (|z_p| stays above 1e-39 at the best 176-bit value), and from period 29
// on the center wants more than 176 bits; both go on to the deep solve.
TEST(DeepSearch, IslandsBeyondTheKitGoDeep)
{
    const mpcomplex c = complex_from<mp_edition>("-1.99999999999999999999", "0");
    kit_evaluator<mp_edition, T> evaluator(c, deep_search_options{});
    search<kit_evaluator<mp_edition, T>, mp_edition>(c, evaluator);
    const auto& found = evaluator.components();
    ASSERT_GE(found.size(), 35u);
    for (std::int32_t q = 1; q <= 35; ++q) {
        SCOPED_TRACE(q);
        const auto& f = found[static_cast<std::size_t>(q - 1)];
        ASSERT_EQ(f.period(), q);
        EXPECT_EQ(f.kit, q <= 24);
        if (q <= 24) continue;
        // The island's nucleus from -2, independently, at twice the bits.
        mpfr_pair nucleus("-2", "0", 2 * f.bits);
        ASSERT_GT(reference_nucleus(nucleus, q), 0);
        const double log2_size = reference_log2_size(nucleus, q);
        EXPECT_GE(f.bits, static_cast<mpfr_prec_t>(-log2_size) + 64);
        bigreal_precision at(2 * f.bits);
        const bigcomplex want(bigreal(nucleus.re), bigreal(nucleus.im));
        EXPECT_LT(log2_magnitude(magnitude(low_difference<T>(f.center, want))), log2_size - 64);
    }
}

// A start point inside the real island of period 250 near -2 (size about
// 1e-299), given with the digits that takes: every island of periods 1 to
// 249 is on the way, and the search ends inside the 250th; its center
// agrees with the independent reference far below its size.
TEST(DeepSearch, DeepStartPointFindsItsComponent)
{
    const island_250 island;
    ASSERT_GT(island.newton_steps, 0);
    const long q = island.q;
    const mpfr_prec_t bits = island.bits;
    const mpfr_pair& nucleus = island.nucleus;
    const double log2_size = island.log2_size;
    mpfr_pair start(bits);
    island.beside(0.1, start);
    bigreal_precision at(bits);
    const bigcomplex c(bigreal(start.re), bigreal(start.im));
    deep_search_options options;
    options.start_bits = bits;

    deep_evaluator<T> evaluator(c, options);
    const auto walked = search<deep_evaluator<T>, big_edition>(c, evaluator);
    EXPECT_EQ(walked.end, search_end::inside);
    const auto& found = evaluator.components();
    ASSERT_EQ(found.size(), 250u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].period(), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(found[i].found.contains_start, i + 1 == 250);
    }
    const auto& last = found.back();
    EXPECT_GE(last.bits, static_cast<mpfr_prec_t>(-log2_size) + 64);
    bigreal_precision wide(2 * bits);
    const bigcomplex want(bigreal(nucleus.re), bigreal(nucleus.im));
    EXPECT_LT(log2_magnitude(magnitude(low_difference<T>(last.center, want))), log2_size - 64);

    // Given the period, the solve alone: one full-precision orbit, c's own;
    // the center found along it is proved there, and the proof stands for
    // the confirming round.
    deep_evaluator<T> given(c, options);
    search_options o;
    o.period = 250;
    const auto single = search<deep_evaluator<T>, big_edition>(c, given, o);
    EXPECT_EQ(single.end, search_end::single_period);
    ASSERT_EQ(given.components().size(), 1u);
    EXPECT_TRUE(given.components()[0].found.contains_start);
    EXPECT_EQ(given.components()[0].reference_orbits, 0);
    const auto& proof = given.components()[0].certificate;
    ASSERT_TRUE(proof.proved);
    const double error_log2 = log2_magnitude(magnitude(low_difference<T>(given.components()[0].center, want)));
    EXPECT_LT(error_log2, log2_size - 64);
    // The proof's disc holds the nucleus the reference found.
    EXPECT_LT(error_log2, proof.r.log2());
}

// A proof of a round's center stands for the next round's orbit only where
// it holds.  The island of period 250 near -2 from 0.1 of its size: the
// first round's step is that 0.1 size, above the stop rule's margin, so
// without a proof a second orbit confirms it; with the proof of the
// printed digits one orbit, and the root the independent reference finds
// lies within the proof's radius; with a proof asked to reach 40 digits
// more than those printed (which one round in long double cannot give),
// the second round again.
TEST(DeepSearch, AProofStandsForTheConfirmingRoundOnlyWhereItHolds)
{
    const island_250 island;
    ASSERT_GT(island.newton_steps, 0);
    const long q = island.q;
    const mpfr_prec_t bits = island.bits;
    const mpfr_pair& nucleus = island.nucleus;
    const double log2_size = island.log2_size;
    mpfr_pair start(bits);
    island.beside(0.1, start);
    bigreal_precision at(bits);
    const bigcomplex c(bigreal(start.re), bigreal(start.im));
    deep_options o;
    o.min_bits = bits;
    const auto quiet = [](const solve_phase&) {};
    nucleus_certificate proof;
    const auto proof_of = [&](int more_digits) {
        return [&proof, more_digits, q](const reference_orbit<T>& Z, const bigcomplex& c0, mpfr_prec_t b,
                                        const lowcomplex<T>& size, const lowcomplex<T>& delta) {
            const int digits = deep_search_detail::printed_digits(size, b) + more_digits;
            proof = prove_nucleus<T>(static_cast<std::int32_t>(q), Z, c0, b, certificate_radius(digits), delta);
            return proof.proved && proof.r.twice().twice() <= last_digit_unit(digits);
        };
    };
    const struct {
        const char* name;
        int more_digits;  // -1: no proof
        int rounds;
        bool proven;
    } cases[] = {{"no proof", -1, 2, false}, {"the printed digits", 0, 1, true}, {"40 digits more", 40, 2, false}};
    bigreal_precision wide(2 * bits);
    const bigcomplex want(bigreal(nucleus.re), bigreal(nucleus.im));
    for (const auto& x : cases) {
        SCOPED_TRACE(x.name);
        proof = nucleus_certificate{};
        const auto solved =
            x.more_digits < 0
                ? deep_solve<T>(static_cast<std::int32_t>(q), c, lowcomplex<T>{}, nullptr, o, quiet)
                : deep_solve<T>(static_cast<std::int32_t>(q), c, lowcomplex<T>{}, nullptr, o, quiet,
                                proof_of(x.more_digits));
        ASSERT_EQ(solved.outcome, solve_outcome::converged);
        EXPECT_EQ(solved.rounds, x.rounds);
        EXPECT_EQ(solved.proven, x.proven);
        EXPECT_EQ(proof.made, x.more_digits >= 0);
        const double error_log2 = log2_magnitude(magnitude(low_difference<T>(solved.center, want)));
        EXPECT_LT(error_log2, log2_size - 64);
        if (x.proven) EXPECT_LT(error_log2, proof.r.log2());
    }
}

// From 300 sizes of the island of period 250, the first round's center is
// left about 2^-50 of the size off (long double's digits below the step of
// 300 sizes): long double's proof cannot reach the printed digits there,
// and without more a second round confirms it.  The wide proof along the
// first round's orbit and its second words takes the Newton step from it
// and proves the point reached: one round, and the nucleus that the
// independent reference finds within the proof's radius of the center.
TEST(DeepSearch, AWideProofStandsForTheSecondRoundFromSizesAway)
{
    const island_250 island;
    ASSERT_GT(island.newton_steps, 0);
    const long q = island.q;
    const mpfr_prec_t bits = island.bits;
    const double log2_size = island.log2_size;
    mpfr_pair start(bits);
    island.beside(300, start);
    bigreal_precision at(bits);
    const bigcomplex c(bigreal(start.re), bigreal(start.im));
    deep_options o;
    o.min_bits = bits;
    const auto quiet = [](const solve_phase&) {};
    nucleus_certificate proof;
    int narrow_asked = 0, wide_asked = 0;
    const auto narrow = [&](const reference_orbit<T>& Z, const bigcomplex& c0, mpfr_prec_t b,
                            const lowcomplex<T>& size, const lowcomplex<T>& delta) {
        ++narrow_asked;
        const int digits = deep_search_detail::printed_digits(size, b);
        proof = prove_nucleus<T>(static_cast<std::int32_t>(q), Z, c0, b, certificate_radius(digits), delta);
        return proof.proved && proof.r.twice().twice() <= last_digit_unit(digits);
    };
    const auto wide = [&](const reference_orbit<T>& Z, const reference_second_words& second, const bigcomplex& c0,
                          mpfr_prec_t b, const lowcomplex<T>& size, const lowcomplex<T>& delta, bigcomplex& moved) {
        ++wide_asked;
        const int digits = deep_search_detail::printed_digits(size, b);
        proof = prove_wide(static_cast<std::int32_t>(q), Z, second, c0, b, deep_search_detail::wide_radius(digits),
                           wide_complex{{delta.re, 0.0L}, {delta.im, 0.0L}});
        if (!(proof.proved && proof.r.twice().twice() <= last_digit_unit(digits))) return false;
        moved = proof.offset;
        return true;
    };
    bigreal_precision twice(2 * bits);
    const bigcomplex want(bigreal(island.nucleus.re), bigreal(island.nucleus.im));

    const auto alone = deep_solve<T>(static_cast<std::int32_t>(q), c, lowcomplex<T>{}, nullptr, o, quiet, narrow);
    ASSERT_EQ(alone.outcome, solve_outcome::converged);
    EXPECT_EQ(alone.rounds, 2);
    EXPECT_FALSE(alone.proven);
    EXPECT_LT(log2_magnitude(magnitude(low_difference<T>(alone.center, want))), log2_size - 64);

    const auto both =
        deep_solve<T>(static_cast<std::int32_t>(q), c, lowcomplex<T>{}, nullptr, o, quiet, proof_calls{narrow, wide});
    ASSERT_EQ(both.outcome, solve_outcome::converged);
    EXPECT_EQ(wide_asked, 1);
    EXPECT_EQ(both.rounds, 1);
    EXPECT_TRUE(both.proven);
    ASSERT_TRUE(proof.proved);
    const double error_log2 = log2_magnitude(magnitude(low_difference<T>(both.center, want)));
    EXPECT_LT(error_log2, log2_size - 64);
    EXPECT_LT(error_log2, proof.r.log2() + 1);
}

// Where the low type's digits below the step cannot leave the center 64
// bits below the size, the proof is not even asked for, though it might
// well reach the printed digits: from half the size of the island of period
// 250, long double's 64 bits below the first step leave about 63, and the
// second round runs.
TEST(DeepSearch, NoProofIsAskedWhereTheLowTypeCannotCarryIt)
{
    const island_250 island;
    ASSERT_GT(island.newton_steps, 0);
    const long q = island.q;
    const mpfr_prec_t bits = island.bits;
    const mpfr_pair& nucleus = island.nucleus;
    const double log2_size = island.log2_size;
    mpfr_pair start(bits);
    island.beside(0.5, start);
    bigreal_precision at(bits);
    const bigcomplex c(bigreal(start.re), bigreal(start.im));
    deep_options o;
    o.min_bits = bits;
    int asked = 0;
    const auto solved = deep_solve<T>(static_cast<std::int32_t>(q), c, lowcomplex<T>{}, nullptr, o,
                                           [](const solve_phase&) {},
                                           [&asked](const reference_orbit<T>&, const bigcomplex&, mpfr_prec_t,
                                                    const lowcomplex<T>&, const lowcomplex<T>&) {
                                               ++asked;
                                               return true;
                                           });
    ASSERT_EQ(solved.outcome, solve_outcome::converged);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(solved.proven);
    EXPECT_EQ(solved.rounds, 2);
    bigreal_precision wide(2 * bits);
    const bigcomplex want(bigreal(nucleus.re), bigreal(nucleus.im));
    EXPECT_LT(log2_magnitude(magnitude(low_difference<T>(solved.center, want))), log2_size - 64);
}

// From 2^400 sizes (about 10^120) of the island of period 250, each
// round's center is taken on in pairs along its orbit's second words
// (wide_newton), some 120 bits below the round's step where long double's
// Newton leaves 64: the 430 bits down to the stop rule take 5 orbits, z
// only, where rounds in long double alone would take 8 (the solve of a
// caller without the wide proof, whose rounds keep no second words, takes
// Newton steps in full precision beside them), and both reach the nucleus
// that the independent reference finds.
TEST(DeepSearch, RoundsInPairsFromFarTakeTwiceLongDoublesDigits)
{
    const island_250 island;
    ASSERT_GT(island.newton_steps, 0);
    const long q = island.q;
    const mpfr_prec_t bits = island.bits;
    const double log2_size = island.log2_size;
    mpfr_pair start(bits);
    island.beside(std::ldexp(1.0, 400), start);
    bigreal_precision at(bits);
    const bigcomplex c(bigreal(start.re), bigreal(start.im));
    deep_options o;
    o.min_bits = bits;
    const auto quiet = [](const solve_phase&) {};
    const auto narrow = [&](const reference_orbit<T>& Z, const bigcomplex& c0, mpfr_prec_t b,
                            const lowcomplex<T>& size, const lowcomplex<T>& delta) {
        const int digits = deep_search_detail::printed_digits(size, b);
        const auto proof =
            prove_nucleus<T>(static_cast<std::int32_t>(q), Z, c0, b, certificate_radius(digits), delta);
        return proof.proved && proof.r.twice().twice() <= last_digit_unit(digits);
    };
    const auto wide = [&](const reference_orbit<T>& Z, const reference_second_words& second, const bigcomplex& c0,
                          mpfr_prec_t b, const lowcomplex<T>& size, const lowcomplex<T>& delta, bigcomplex& moved) {
        const int digits = deep_search_detail::printed_digits(size, b);
        const auto proof =
            prove_wide(static_cast<std::int32_t>(q), Z, second, c0, b, deep_search_detail::wide_radius(digits),
                       wide_complex{{delta.re, 0.0L}, {delta.im, 0.0L}});
        if (!(proof.proved && proof.r.twice().twice() <= last_digit_unit(digits))) return false;
        moved = proof.offset;
        return true;
    };
    bigreal_precision twice(2 * bits);
    const bigcomplex want(bigreal(island.nucleus.re), bigreal(island.nucleus.im));

    const auto in_long_double =
        deep_solve<T>(static_cast<std::int32_t>(q), c, lowcomplex<T>{}, nullptr, o, quiet, narrow);
    ASSERT_EQ(in_long_double.outcome, solve_outcome::converged);
    EXPECT_LT(log2_magnitude(magnitude(low_difference<T>(in_long_double.center, want))), log2_size - 64);

    const auto in_pairs =
        deep_solve<T>(static_cast<std::int32_t>(q), c, lowcomplex<T>{}, nullptr, o, quiet, proof_calls{narrow, wide});
    ASSERT_EQ(in_pairs.outcome, solve_outcome::converged);
    EXPECT_LT(log2_magnitude(magnitude(low_difference<T>(in_pairs.center, want))), log2_size - 64);
    EXPECT_GT(in_long_double.full_steps, 0);
    EXPECT_EQ(in_pairs.full_steps, 0);
    EXPECT_LE(in_pairs.rounds, 5);
    // (The early rounds' orbits at fewer bits; the last at the component's.)
    EXPECT_EQ(in_pairs.bits, in_long_double.bits);
}

}  // namespace
