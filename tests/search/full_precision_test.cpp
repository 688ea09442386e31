// The full precision of the deep solves (full_precision.h): which edition
// a number of bits runs in, and that a computation in a kit width ends on
// the very bits that the same computation in big_edition (GNU MPFR) ends on
// at that precision, so that choosing the kit changes the speed of a solve
// and nothing else.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "full_precision.h"
#include "solver.h"

namespace {

// The rule: the narrowest compiled width (176, 240, 496, 752, 1008 bits)
// that holds the bits, and the bits themselves beyond the widest.
TEST(full_precision, rounds_up_to_the_narrowest_width)
{
    const struct {
        mpfr_prec_t bits, used;
    } cases[] = {
        {1, 176},   {176, 176}, {177, 240},  {240, 240},   {241, 496},   {408, 496},   {496, 496},
        {497, 752}, {752, 752}, {753, 1008}, {1008, 1008}, {1009, 1009}, {1264, 1264}, {5000, 5000},
    };
    for (const auto& t : cases) EXPECT_EQ(full_precision_bits(t.bits), t.used) << t.bits << " bits";
}

// The edition each call runs in, as its precision and kind; big_edition at
// the bits asked for, under a scope that ends with the call.
template <class E>
std::string kind_of(E)
{
    if constexpr (std::is_same_v<E, big_edition>) {
        return "big " + std::to_string(bigreal_precision::current());
    } else {
        return "kit " + std::to_string(E::precision_bits);
    }
}

TEST(full_precision, calls_with_the_edition_of_the_bits)
{
    const struct {
        mpfr_prec_t bits;
        const char* full;    // with_full_precision
        const char* forced;  // with_precision: a kit width only of exactly the bits
    } cases[] = {
        {176, "kit 176", "kit 176"},     {200, "kit 240", "big 200"},      {240, "kit 240", "kit 240"},
        {408, "kit 496", "big 408"},     {752, "kit 752", "kit 752"},      {1000, "kit 1008", "big 1000"},
        {1008, "kit 1008", "kit 1008"},  {1009, "big 1009", "big 1009"},   {3000, "big 3000", "big 3000"},
    };
    bigreal_precision outside(99);
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.bits) + " bits");
        EXPECT_EQ(with_full_precision(t.bits, [](auto e) { return kind_of(e); }), t.full);
        EXPECT_EQ(with_precision(t.bits, [](auto e) { return kind_of(e); }), t.forced);
        EXPECT_EQ(bigreal_precision::current(), 99);
    }
}

// Newton's method in E for the nucleus of period p from c, with the step
// rule of the deep solve's plain fallback, |q| <= 2^(16 - bits) |w|.
template <class E>
nucleus_result<typename E::complex_type> solve_in(std::int32_t p, const char* re, const char* im, mpfr_prec_t bits)
{
    using R = typename E::real_type;
    using C = typename E::complex_type;
    mpfr_t x, y;
    mpfr_init2(x, bits);
    mpfr_init2(y, bits);
    mpfr_set_str(x, re, 10, MPFR_RNDN);
    mpfr_set_str(y, im, 10, MPFR_RNDN);
    const C c(R{x}, R{y});
    mpfr_clear(x);
    mpfr_clear(y);
    const R scale(std::ldexp(1.0L, static_cast<int>(16 - bits)));
    const auto rule = [&scale](std::int32_t, const C&, const C&, const C& q, const C& w) {
        return abs(q) > abs(w) * scale ? newton_verdict::go_on : newton_verdict::converged;
    };
    return newton_nucleus<E>(p, c, rule);
}

bool same_bits(mpfr_srcptr a, mpfr_srcptr b)
{
    return mpfr_get_prec(a) == mpfr_get_prec(b) && mpfr_signbit(a) == mpfr_signbit(b) &&
           (mpfr_equal_p(a, b) || (mpfr_zero_p(a) && mpfr_zero_p(b)));
}

// Solves at every kit width, each against the same solve in big_edition at
// that precision: the same Newton steps to the same bits of the center.
// The period-3275 point of the benchmarks and a real island of period 40
// near -2 (size about 16^-40 = 2^-160), which the 176 bits of nucleus-mp
// do not resolve.
template <int N>
void expect_solves_as_mpfr()
{
    using K = kit_edition<N>;
    constexpr mpfr_prec_t bits = K::precision_bits;
    const struct {
        std::int32_t period;
        const char *re, *im;
    } cases[] = {
        {3275, "-0.3053724787377", "0.6211969839166"},
        {40, "-2", "0"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE("period " + std::to_string(t.period) + " at " + std::to_string(bits) + " bits");
        const auto kit = solve_in<K>(t.period, t.re, t.im, bits);
        bigreal_precision at(bits);
        const auto big = solve_in<big_edition>(t.period, t.re, t.im, bits);
        ASSERT_EQ(big.outcome, solve_outcome::converged);
        EXPECT_EQ(kit.outcome, big.outcome);
        EXPECT_EQ(kit.newton_steps, big.newton_steps);
        EXPECT_TRUE(same_bits(kit.center.re().get_mpfr(), big.center.re().get_mpfr()));
        EXPECT_TRUE(same_bits(kit.center.im().get_mpfr(), big.center.im().get_mpfr()));
        // Both ways between the editions, exactly.
        const bigcomplex back = big_value(kit.center);
        EXPECT_TRUE(same_bits(back.re().get_mpfr(), big.center.re().get_mpfr()));
        const typename K::complex_type there = full_value<K>(big.center);
        EXPECT_TRUE(same_bits(there.im().get_mpfr(), kit.center.im().get_mpfr()));
    }
}

TEST(full_precision, kit_widths_solve_to_the_bits_of_mpfr)
{
    expect_solves_as_mpfr<3>();
    expect_solves_as_mpfr<4>();
    expect_solves_as_mpfr<8>();
    expect_solves_as_mpfr<12>();
    expect_solves_as_mpfr<16>();
}

}  // namespace
