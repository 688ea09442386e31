// The Misiurewicz solve (misiurewicz.h, misiurewicz_search.h) against known
// points, the traps of plain Newton, pairs asked too high, and an
// independent plain Newton on MPFR at twice the bits with its own check of
// the least pair (tests/support/misiurewicz_reference.h).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <string>
#include <vector>

#include "misiurewicz_reference.h"
#include "misiurewicz_search.h"

namespace {

struct no_progress_calls {
    void operator()(std::int64_t, std::int64_t) const {}
};

bigcomplex point_of(const char* re, const char* im, mpfr_prec_t bits)
{
    bigreal_precision at(bits);
    bigcomplex c;
    mpfr_set_str(c.re().raw(), re, 10, MPFR_RNDN);
    mpfr_set_str(c.im().raw(), im, 10, MPFR_RNDN);
    return c;
}

misiurewicz_answer solve_at(std::int32_t k, std::int32_t p, const char* re, const char* im, mpfr_prec_t bits = 176)
{
    const bigcomplex c = point_of(re, im, bits);
    misiurewicz_options options;
    options.min_bits = bits;
    const low_orbit orbit = orbit_at(c, full_precision_bits(bits), static_cast<std::int64_t>(k) + p, no_progress_calls{});
    return solve_misiurewicz(k, p, c, orbit, options, no_progress_calls{});
}

// log2 |a - b| with a given as MPFR values and b as a bigcomplex.
double log2_gap(const mpfr_pair& a, const bigcomplex& b)
{
    const mpfr_prec_t bits = mpfr_get_prec(a.re) + 8;
    mpfr_t dr, di, h;
    mpfr_inits2(bits, dr, di, h, static_cast<mpfr_ptr>(nullptr));
    mpfr_sub(dr, a.re, b.re().get_mpfr(), MPFR_RNDN);
    mpfr_sub(di, a.im, b.im().get_mpfr(), MPFR_RNDN);
    mpfr_hypot(h, dr, di, MPFR_RNDN);
    long e = 0;
    const double m = mpfr_zero_p(h) ? 0 : mpfr_get_d_2exp(&e, h, MPFR_RNDN);
    mpfr_clears(dr, di, h, static_cast<mpfr_ptr>(nullptr));
    return m == 0 ? -INFINITY : std::log2(std::fabs(m)) + static_cast<double>(e);
}

// The digits the point is printed with (digits_of_center of its scale),
// each right against plain Newton at twice the bits from the answer, and
// the pair least by the reference's own check.
void expect_right(const misiurewicz_answer& a, long k, long p)
{
    ASSERT_TRUE(a.found) << outcome_text(a.failure);
    EXPECT_EQ(a.point.preperiod, k);
    EXPECT_EQ(a.point.period, p);
    const mpfr_prec_t ref_bits = 2 * a.point.bits;
    mpfr_pair ref(ref_bits);
    mpfr_set(ref.re, a.point.point.re().get_mpfr(), MPFR_RNDN);
    mpfr_set(ref.im, a.point.point.im().get_mpfr(), MPFR_RNDN);
    ASSERT_GT(reference_misiurewicz(ref, k, p), 0);
    const int digits = digits_of_center(0.30102999566398119521 * static_cast<double>(a.point.log2_domain), 37);
    EXPECT_LT(log2_gap(ref, a.point.point), -3.3219280948873623 * (digits + 1)) << "digits " << digits;
    long rk = 0, rp = 0;
    // Small pairs by the whole scan (with room above them); large ones by
    // the pair itself, the preperiod below it, and the divisors.
    const bool small = (k + 3) * (p + 2) <= 100000;
    ASSERT_TRUE(reference_least_pair(ref, small ? k + 2 : k, small ? p + 2 : p, rk, rp));
    EXPECT_EQ(rk, k);
    EXPECT_EQ(rp, p);
}

struct known_case {
    const char* name;
    std::int32_t k, p;       // asked
    const char *re, *im;     // start
    long least_k, least_p;   // of the point to be found
    const char *want_re, *want_im;  // the point, exactly (nullptr: the cubic's root)
};

const known_case known_cases[] = {
    {"i", 2, 2, "0.001", "1.0007", 2, 2, "0", "1"},
    {"minus_two", 2, 1, "-1.999", "0.0004", 2, 1, "-2", "0"},
    {"cubic", 3, 1, "-1.54", "0.001", 3, 1, nullptr, "0"},
    // Plain Newton on z_4 - z_2 creeps from here to the nucleus 0.
    {"trap_to_nucleus", 2, 2, "-0.1369272270507180298", "0.9209450286028789387", 2, 2, "0", "1"},
    // Plain Newton on z_4 - z_3 reaches -2, of preperiod 2.
    {"trap_to_lower", 3, 1, "-2.144491420884292986", "0", 3, 1, nullptr, "0"},
    // Asked too high: the least pair of the point near the start.
    {"preperiod_too_high", 4, 2, "0.0002", "1.0001", 2, 2, "0", "1"},
    {"period_too_high", 2, 4, "0.0002", "1.0001", 2, 2, "0", "1"},
    {"both_too_high", 3, 2, "-2.0004", "0.0001", 2, 1, "-2", "0"},
};

class known_points : public ::testing::TestWithParam<known_case> {};

TEST_P(known_points, reach_the_point_with_its_least_pair)
{
    const known_case& t = GetParam();
    const misiurewicz_answer a = solve_at(t.k, t.p, t.re, t.im);
    expect_right(a, t.least_k, t.least_p);
    mpfr_pair want(400);
    if (t.want_re) {
        mpfr_set_str(want.re, t.want_re, 10, MPFR_RNDN);
    } else {
        reference_cubic_root(want.re);
    }
    mpfr_set_str(want.im, t.want_im, 10, MPFR_RNDN);
    EXPECT_LT(log2_gap(want, a.point.point), -130.0);
}

INSTANTIATE_TEST_SUITE_P(misiurewicz, known_points, ::testing::ValuesIn(known_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(misiurewicz, the_cubic_root_is_the_known_value)
{
    // The digits the issue gives of the (3, 1) point.
    mpfr_pair x(300);
    reference_cubic_root(x.re);
    mpfr_pair text("-1.5436890126920763615708559718017479865252", "0", 300);
    mpfr_sub(x.re, x.re, text.re, MPFR_RNDN);
    EXPECT_LT(mpfr_get_d(x.re, MPFR_RNDN), 1e-40);
    EXPECT_GT(mpfr_get_d(x.re, MPFR_RNDN), -1e-40);
}

TEST(misiurewicz, lower_pairs_are_divided_out)
{
    // The exact solve of (3, 1) never lands on -2 (2, 1) or the nucleus 0,
    // even from right beside them: both are divided out of h.
    for (const char* re : {"-2.0001", "-0.0001"}) {
        const bigcomplex c = point_of(re, "0", 176);
        misiurewicz_options options;
        options.min_bits = 176;
        no_progress_calls none;
        const misiurewicz_point r = solve_misiurewicz_exact(3, 1, c, options, none);
        if (r.outcome == misiurewicz_outcome::confirmed) {
            EXPECT_EQ(r.preperiod, 3);
            EXPECT_EQ(r.period, 1);
            mpfr_pair ref(2 * r.bits);
            mpfr_set(ref.re, r.point.re().get_mpfr(), MPFR_RNDN);
            mpfr_set(ref.im, r.point.im().get_mpfr(), MPFR_RNDN);
            ASSERT_GT(reference_misiurewicz(ref, 3, 1), 0);
            long rk = 0, rp = 0;
            ASSERT_TRUE(reference_least_pair(ref, 5, 3, rk, rp));
            EXPECT_EQ(rk, 3) << re;
            EXPECT_EQ(rp, 1) << re;
        }
    }
}

TEST(misiurewicz, a_higher_pair_at_a_lower_point_is_not_confirmed)
{
    // At i itself, (3, 2) has no root: the check must not confirm it.
    const bigcomplex c = point_of("0", "1", 176);
    misiurewicz_options options;
    options.min_bits = 176;
    options.max_newton_steps = 1;
    no_progress_calls none;
    const misiurewicz_point r = solve_misiurewicz_exact(3, 2, c, options, none);
    EXPECT_NE(r.outcome, misiurewicz_outcome::confirmed);
}


// The tips of the real copies of period 100 (size 2.3e-119) and 250 (size
// 5.5e-300) near -2, each of preperiod P + 1 and period P: the start is the
// copy's nucleus moved by -2.0006 of its size (the copy's own -2, the main
// set's (2, 1) point, lies at -2 of it).  -2 itself lies 1e-59 away and
// scores as a near lower pair; the nearer point is the answer.
TEST(misiurewicz, tips_of_deep_copies)
{
    struct tip {
        std::int32_t P;
        const char* re;
        mpfr_prec_t bits;
    };
    const tip tips[] = {
        {100, "-1.999999999999999999999999999999999999999999999999999999999990787195153836303683510602662019948328611996517154674623194212582387964879466416688843053710000000000", 560},
        {250, "-1.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999547734799326345714612849868772624150857945748314942293641602039247450498736039839970632632438592848265993465823922757562994579389408988813808014051894455661783244088701474961412726", 1110},
    };
    for (const tip& t : tips) {
        const misiurewicz_answer a = solve_at(t.P + 1, t.P, t.re, "0", t.bits);
        expect_right(a, t.P + 1, t.P);
        EXPECT_LT(a.point.log2_domain, t.P == 100 ? -390 : -990);
        EXPECT_GT(a.point.log2_domain, t.P == 100 ? -400 : -1000);
    }
}


// The tips of the copies of period 1576 (size 1.8e-58) and 4126 (size
// 2.9e-101) in the embedded Julia sets near 0.43 + 0.21i (the .in rows of
// tests/deep/components.txt), preperiod P + 1 and period P: started from
// 0.001 and 0.3 of the copy's size beside the tip, every printed digit right
// against the reference at twice the bits.
TEST(misiurewicz, tips_in_embedded_julia_sets)
{
    struct tip {
        std::int32_t P;
        const char *re, *im;
        mpfr_prec_t bits;
    };
    const tip tips[] = {
        {1576, "0.4308407481295797221074423258914693296779944829908740618673828850535691190441818275", "0.2100731112791913377440801428107228286170826867238561648966634532870609309012969331", 295},  // julia5, 0.001 of the size from the tip
        {1576, "0.4308407481295797221074423258914693296779944829908740618674352220638301914192623941", "0.2100731112791913377440801428107228286170826867238561648966484721503725048551252653", 295},  // julia5, 0.3 of the size from the tip
        {4126, "0.43084074812957972210744232589146932967799448299096239731761904786439394609944716327151159302510914200909565925013837152809303", "0.21007311127919133774408014281072282861708268672384805367954745785819038463580592841790332911077397267003938666700255275579650", 438},  // julia6, 0.001 of the size from the tip
        {4126, "0.43084074812957972210744232589146932967799448299096239731761904786439394609944716327151159302510914200579641072417819592707492", "0.21007311127919133774408014281072282861708268672384805367954745785819038463580592841790332911077397266202113339813417044028019", 438},  // julia6, 0.3 of the size from the tip
    };
    for (const tip& t : tips) {
        const misiurewicz_answer a = solve_at(t.P + 1, t.P, t.re, t.im, t.bits);
        expect_right(a, t.P + 1, t.P);
    }
}


// The perturbed solve against the passes in full precision alone, from the
// same start points: the same pair and outcome, the points equal to far
// beyond their printed digits (the perturbed ones are judged against the
// reference at twice the bits by the tests above and below, and here the
// tip at 1e-261 from 0.3 of its size), the
// multiplier and the scale alike; the perturbed one made along perturbed
// orbits (where the answer is the asked pair's).
TEST(misiurewicz, the_perturbed_solve_reaches_what_the_full_one_reaches)
{
    struct start {
        const char* name;
        std::int32_t k, p;
        const char *re, *im;
        mpfr_prec_t bits;
    };
    std::vector<start> starts;
    for (const known_case& t : known_cases) starts.push_back({t.name, t.k, t.p, t.re, t.im, 176});
    starts.push_back({"julia5_tip", 1577, 1576, "0.4308407481295797221074423258914693296779944829908740618674352220638301914192623941", "0.2100731112791913377440801428107228286170826867238561648966484721503725048551252653", 295});
    // 0.3 of the size beside the tip of the real island of period 218 (size
    // 1.9e-261, bench/misiurewicz_tips.txt).
    starts.push_back({"real218_tip_far", 219, 218, "-1.999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999916571795897282066997849821195984547782484720004860946847274445851127661196968608347282990323885439371000408693973536512057913455459431964481744185090811683154335", "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000363452802132698752528953092754", 900});
    starts.push_back({"real250_tip", 251, 250, "-1.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999547734799326345714612849868772624150857945748314942293641602039247450498736039839970632632438592848265993465823922757562994579389408988813808014051894455661783244088701474961412726", "0", 1110});
    for (const start& s : starts) {
        SCOPED_TRACE(s.name);
        const bigcomplex c = point_of(s.re, s.im, s.bits);
        misiurewicz_options options;
        options.min_bits = s.bits;
        const misiurewicz_answer perturbed = solve_at(s.k, s.p, s.re, s.im, s.bits);
        options.perturbed = false;
        const low_orbit orbit = orbit_at(c, full_precision_bits(s.bits), static_cast<std::int64_t>(s.k) + s.p,
                                         no_progress_calls{});
        const misiurewicz_answer full = solve_misiurewicz(s.k, s.p, c, orbit, options, no_progress_calls{});
        ASSERT_TRUE(perturbed.found);
        ASSERT_TRUE(full.found);
        // (A point asked with a pair too high is a lower pair's, solved
        // beside its root in full precision.)
        EXPECT_EQ(perturbed.point.perturbed, perturbed.point.preperiod == s.k && perturbed.point.period == s.p);
        EXPECT_FALSE(full.point.perturbed);
        EXPECT_EQ(perturbed.point.preperiod, full.point.preperiod);
        EXPECT_EQ(perturbed.point.period, full.point.period);
        EXPECT_EQ(perturbed.point.bits, full.point.bits);
        const int digits = digits_of_center(0.30102999566398119521 * static_cast<double>(full.point.log2_domain), 37);
        mpfr_pair a(full.point.bits);
        mpfr_set(a.re, full.point.point.re().get_mpfr(), MPFR_RNDN);
        mpfr_set(a.im, full.point.point.im().get_mpfr(), MPFR_RNDN);
        EXPECT_LT(log2_gap(a, perturbed.point.point), -3.3219280948873623 * (digits + 4));
        EXPECT_NEAR(static_cast<double>(perturbed.point.multiplier_log2), static_cast<double>(full.point.multiplier_log2),
                    1e-9 * std::fabs(static_cast<double>(full.point.multiplier_log2)) + 1e-9);
        EXPECT_NEAR(static_cast<double>(perturbed.point.multiplier_angle), static_cast<double>(full.point.multiplier_angle), 1e-9);
        EXPECT_NEAR(static_cast<double>(perturbed.point.log2_domain), static_cast<double>(full.point.log2_domain), 1e-6);
        // The one start no other test judges: against the reference.
        if (std::string(s.name) == "real218_tip_far") expect_right(perturbed, 219, 218);
    }
}

TEST(misiurewicz, the_derivative_step_in_place_gives_the_bits_of_the_expression)
{
    // Values of both signs, a zero part of each sign, at two precisions.
    const char* parts[] = {"0.7", "-1.3", "0", "-0", "1e-300", "-3.25e17"};
    for (const mpfr_prec_t bits : {240, 1130}) {
        bigreal_precision at(bits);
        for (const char* a : parts)
            for (const char* b : parts)
                for (const char* e : {"0.3", "-0", "2.5e-9"}) {
                    bigcomplex z, d;
                    mpfr_set_str(z.re().raw(), a, 10, MPFR_RNDN);
                    mpfr_set_str(z.im().raw(), b, 10, MPFR_RNDN);
                    mpfr_set_str(d.re().raw(), e, 10, MPFR_RNDN);
                    mpfr_set_str(d.im().raw(), a, 10, MPFR_RNDN);
                    const bigcomplex want = twice(z) * d + bigcomplex(1.0L);
                    derivative_step(d, z);
                    EXPECT_TRUE(mpfr_equal_p(d.re().get_mpfr(), want.re().get_mpfr()) &&
                                mpfr_signbit(d.re().get_mpfr()) == mpfr_signbit(want.re().get_mpfr()))
                        << a << " " << b << " " << e;
                    EXPECT_TRUE(mpfr_equal_p(d.im().get_mpfr(), want.im().get_mpfr()) &&
                                mpfr_signbit(d.im().get_mpfr()) == mpfr_signbit(want.im().get_mpfr()))
                        << a << " " << b << " " << e;
                }
    }
}


// A long orbit: the tip of the period-36025 island at the end of a chain on
// the antenna of the period-3275 cardioid near -0.30537 + 0.62120i (size
// 2.2e-20: chain11 of tests/deep/components.txt), k + p = 72051, from 0.3 of
// its size.
TEST(misiurewicz, tip_of_a_long_period_island)
{
    const misiurewicz_answer a = solve_at(36026, 36025, "-0.30537249526793027192796863026303084128160072", "0.62119697085961471363030675507164120065165188", 176);
    expect_right(a, 36026, 36025);
}

}  // namespace

// A told run from the start point alone reads the start's orbit from its
// solve's first pass (or, where that pass is made at other bits, walks it
// first): the orbit, to the bit, is orbit_at's, and the answer the one
// solve_misiurewicz gives from that orbit.  The known cases at 176 bits
// (the orbit read from the pass) and at 100 (the first pass at more bits:
// walked), and the tips of the real copies (-2 near, its echoes scoring
// well).
TEST(misiurewicz, the_start_orbit_from_the_first_pass_is_the_walked_one)
{
    struct start {
        std::int32_t k, p;
        const char *re, *im;
        mpfr_prec_t bits;
    };
    std::vector<start> starts;
    for (const known_case& t : known_cases) {
        starts.push_back({t.k, t.p, t.re, t.im, 176});
        starts.push_back({t.k, t.p, t.re, t.im, 100});
    }
    starts.push_back({101, 100, "-1.999999999999999999999999999999999999999999999999999999999990787195153836303683510602662019948328611996517154674623194212582387964879466416688843053710000000000", "0", 560});
    starts.push_back({251, 250, "-1.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999547734799326345714612849868772624150857945748314942293641602039247450498736039839970632632438592848265993465823922757562994579389408988813808014051894455661783244088701474961412726", "0", 1110});
    for (const start& s : starts) {
        SCOPED_TRACE(std::string(s.re) + " " + std::to_string(s.k) + "," + std::to_string(s.p) + " at " +
                     std::to_string(s.bits));
        const bigcomplex c = point_of(s.re, s.im, s.bits);
        misiurewicz_options options;
        options.min_bits = s.bits;
        const mpfr_prec_t walk = full_precision_bits(s.bits);
        const std::int64_t n = static_cast<std::int64_t>(s.k) + s.p;
        const low_orbit walked = orbit_at(c, walk, n, no_progress_calls{});
        low_orbit read;
        const misiurewicz_answer told = solve_misiurewicz(s.k, s.p, c, walk, options, no_progress_calls{}, read);
        EXPECT_EQ(read.re, walked.re);
        EXPECT_EQ(read.im, walked.im);
        EXPECT_EQ(read.dre, walked.dre);
        EXPECT_EQ(read.dim, walked.dim);
        EXPECT_EQ(read.escape_step, walked.escape_step);
        EXPECT_EQ(read.escaped, walked.escaped);
        const misiurewicz_answer given = solve_misiurewicz(s.k, s.p, c, walked, options, no_progress_calls{});
        ASSERT_EQ(told.found, given.found);
        ASSERT_TRUE(told.found);
        EXPECT_EQ(told.point.preperiod, given.point.preperiod);
        EXPECT_EQ(told.point.period, given.point.period);
        EXPECT_EQ(told.point.bits, given.point.bits);
        EXPECT_NE(mpfr_equal_p(told.point.point.re().get_mpfr(), given.point.point.re().get_mpfr()), 0);
        EXPECT_NE(mpfr_equal_p(told.point.point.im().get_mpfr(), given.point.point.im().get_mpfr()), 0);
        EXPECT_EQ(told.point.multiplier_log2, given.point.multiplier_log2);
        EXPECT_EQ(told.point.multiplier_angle, given.point.multiplier_angle);
        EXPECT_EQ(told.point.log2_domain, given.point.log2_domain);
        EXPECT_EQ(told.point.newton_steps, given.point.newton_steps);
    }
}
