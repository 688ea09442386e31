// The certificates of nucleus-find's centers: the printed centers proved
// again by an independent checker in Arb's ball arithmetic
// (tests/support/arb_proof.h), shallow and deep, on the disc of the
// printed error bound; and each fault that must not pass, in both the
// program's prover (certify.h) and the checker: a changed digit, a
// truncated center, a period that is a multiple of the true one, a disc
// that holds two roots, too few bits.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arb_proof.h"
#include "big_edition.h"
#include "certify.h"
#include "check.h"
#include "deep_solve.h"
#include "find_e2e_support.h"
#include "full_precision.h"
#include "mp_edition.h"
#include "perturbation.h"

namespace {

using namespace find_e2e;


struct printed_center {
    long period = 0;
    std::string re, im, size, bound, certified, bits;
};

std::vector<printed_center> components_of(const std::vector<std::string>& words)
{
    std::vector<std::string> all = {"--json"};
    all.insert(all.end(), words.begin(), words.end());
    const auto r = run_find(all);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<printed_center> out;
    for (const auto& line : lines_of(r.out)) {
        if (field(line, "period").empty()) continue;
        printed_center c;
        c.period = std::stol(field(line, "period"));
        c.re = field(line, "center_re");
        c.im = field(line, "center_im");
        c.size = field(line, "size");
        c.bound = field(line, "error_bound");
        c.certified = field(line, "certified");
        c.bits = field(line, "precision_bits");
        out.push_back(c);
    }
    return out;
}

// log10 of a decimal in exponent form, beyond the range of double too.
double log10_of(const std::string& decimal)
{
    const std::size_t e = decimal.find('e');
    return std::log10(std::stod(decimal.substr(0, e))) + std::stod(decimal.substr(e + 1));
}

// The precision of the checker for a disc of this radius: 100 bits below
// it, at most 8000.
slong checker_bits(const std::string& radius)
{
    return static_cast<slong>(std::min(8000.0, -log10_of(radius) * 3.33 + 100));
}

// One unit of the last digit the program promises for a size: 10^-D with
// D = max(37, ceil(log10(1/size)) + 15), or 18 with --ld.
double log10_unit(const std::string& size, bool ld)
{
    if (ld) return -18;
    return -std::max(37.0, std::ceil(-log10_of(size)) + 15);
}

// A deep start point from the table of tests/deep: its period and start.
struct deep_row {
    std::string name, period, re, im;
};
deep_row deep_row_named(const std::string& name)
{
    std::ifstream in(NUCLEUS_DEEP_TABLE);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.size() == 13 && w[0] == name) return {w[0], w[3], w[9], w[10]};
    }
    ADD_FAILURE() << name << " is not in the deep table";
    return {};
}

void expect_checker_proves(const std::vector<std::string>& words, bool ld = false)
{
    const auto found = components_of(words);
    ASSERT_FALSE(found.empty());
    for (const auto& c : found) {
        SCOPED_TRACE("period " + std::to_string(c.period) + " at " + c.re + " " + c.im);
        EXPECT_EQ(c.certified, "true");
        ASSERT_NE(c.bound.find('e'), std::string::npos);
        // The bound reaches the last digit printed.
        EXPECT_LE(log10_of(c.bound), log10_unit(c.size, ld));
        const arb_verdict v = arb_prove_nucleus(c.period, c.re, c.im, c.bound, checker_bits(c.bound));
        EXPECT_TRUE(v.proved) << v.why;
    }
}

// ---------------------------------------------------------------------------
// The checker proves the printed centers

TEST(CertifiedCenters, ShallowSearchBothEditions)
{
    expect_checker_proves({"-0.31858988", "0.62252567"});
    expect_checker_proves({"--ld", "-0.31858988", "0.62252567"}, true);
    expect_checker_proves({"-p", "3275", "-0.3053724787377", "0.6211969839166"});
}

// Deep components of the table: at 1e-101 (496 bits), 1e-300 (1071 bits,
// from 10^20 sizes away: the center is the Newton point of the wide proof,
// prove_wide; and 1065 bits, long double offsets), 1e-1203 (4066 bits) and
// a period of 81875 at 1e-37.
TEST(CertifiedCenters, DeepRows)
{
    for (const char* name : {"julia6.in", "julia8.far", "real250.far", "real1000.in", "chain25.in"}) {
        const deep_row row = deep_row_named(name);
        SCOPED_TRACE(row.name);
        expect_checker_proves({"-p", row.period, row.re, row.im});
    }
}

// A search at depth: every component on the way, shallow ones at 496 bits.
TEST(CertifiedCenters, DeepSearch)
{
    const deep_row row = deep_row_named("julia6.in");
    expect_checker_proves({row.re, row.im});
}

// The search by radius proves its nucleus on its own solve.
TEST(CertifiedCenters, SearchByRadius)
{
    expect_checker_proves({"--radius=0.01", "-0.13", "0.74"});
    const deep_row row = deep_row_named("julia6.in");
    expect_checker_proves({"--radius=1e-100", row.re, row.im});
}

// The proof's reading of the orbit: the nearest long double, bit for bit
// MPFR's, ties to even included, at the kit's widths and beyond.
TEST(CertifiedCenters, NearestLongDoubleIsMpfrs)
{
    gmp_randstate_t random;
    gmp_randinit_default(random);
    gmp_randseed_ui(random, 22);
    for (mpfr_prec_t bits : {65, 128, 176, 240, 1008, 3000}) {
        mpfr_t x;
        mpfr_init2(x, bits);
        for (int i = 0; i < 2000; ++i) {
            mpfr_urandomb(x, random);
            mpfr_mul_2si(x, x, (i % 200) - 100, MPFR_RNDN);
            if (i % 3 == 0) mpfr_neg(x, x, MPFR_RNDN);
            if (i % 7 == 0) {
                // a tie: 64 bits, then a one, then zeros
                mpfr_set_ui_2exp(x, (std::uint64_t{1} << 63) + static_cast<unsigned>(i % 2), 0, MPFR_RNDN);
                mpfr_mul_2si(x, x, 1, MPFR_RNDN);
                mpfr_add_ui(x, x, 1, MPFR_RNDN);
                mpfr_div_2si(x, x, 100, MPFR_RNDN);
            }
            if (i % 11 == 0) mpfr_set_si(x, -(i % 5), MPFR_RNDN);
            const long double want = mpfr_get_ld(x, MPFR_RNDN);
            const long double got = nearest_long_double(x);
            ASSERT_EQ(std::memcmp(&want, &got, 10), 0) << bits << " bits, case " << i;
        }
        mpfr_clear(x);
    }
    gmp_randclear(random);
}

// The kit's proof takes the orbit of its center from the period check
// (proof_orbit_keeper): bit for bit the orbit proof_orbit makes, whether
// the check reached z_q, stopped short of it (at the period-3 center asked
// for period 6), stopped at an escape (c = 0.3 + 0.6i), or was asked for
// less than it made.
TEST(CertifiedCenters, KeptOrbitIsTheProofsOwn)
{
    using K = mp_edition;
    struct kept_case {
        const char* re;
        const char* im;
        std::int32_t watched, asked;
    };
    const kept_case cases[] = {
        {"-0.122561166876653619975245551820735654052696", "0.744861766619744236593170428604392367240163", 3, 3},
        {"-0.122561166876653619975245551820735654052696", "0.744861766619744236593170428604392367240163", 6, 6},
        {"-1.7548776662466927600495088963585286918946", "0", 3, 3},
        {"-1", "0", 4, 2},
        {"0.3", "0.6", 40, 40},
    };
    for (const auto& k : cases) {
        const K::complex_type c(K::word_to_real(k.re), K::word_to_real(k.im));
        proof_orbit_keeper<K> kept;
        kept.start(k.watched);
        check_period_at<K>(direct_parameter<K>{c}, kept);
        const auto got = kept.orbit(c, k.asked);
        const auto want = proof_orbit<K>(c, k.asked);
        ASSERT_EQ(got.size(), want.size()) << k.re << " " << k.asked;
        for (std::size_t n = 0; n < want.size(); ++n) {
            EXPECT_EQ(std::memcmp(&got[n].re, &want[n].re, 10), 0) << k.re << " step " << n;
            EXPECT_EQ(std::memcmp(&got[n].im, &want[n].im, 10), 0) << k.re << " step " << n;
        }
    }
}

// ---------------------------------------------------------------------------
// Faults: each comes out not proved, by the program's prover and by the
// checker.

// The period-3 center to 42 digits: the root in the upper half plane of
// z_3 / c = c^3 + 2c^2 + c + 1, by Newton's method in Python's decimal at
// 80 digits.
const std::string p3_re = "-0.122561166876653619975245551820735654052696";
const std::string p3_im = "0.744861766619744236593170428604392367240163";

// The program's proof of a center given as text, on its orbit at `bits`.
nucleus_certificate program_proof(long p, const std::string& re, const std::string& im, long bits,
                                  const umag& radius)
{
    bigreal_precision at(bits);
    bigcomplex c;
    mpfr_set_str(c.re().raw(), re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(c.im().raw(), im.c_str(), 10, MPFR_RNDN);
    const auto Z = with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        return make_reference<long double, E>(full_value<E>(c), static_cast<std::int32_t>(p), [](std::int32_t) {});
    });
    return prove_nucleus<long double>(static_cast<std::int32_t>(p), Z, c, bits, radius);
}

TEST(CertifiedFaults, ChangedDigitAndTruncatedCenter)
{
    const auto found = components_of({"-p", "304", "-0.31858988", "0.62252567"});
    ASSERT_EQ(found.size(), 1u);
    const printed_center c = found[0];
    ASSERT_EQ(c.certified, "true");
    // The proof of the center as printed, then of altered texts.
    const nucleus_certificate proof = program_proof(304, c.re, c.im, 176, certificate_radius(37));
    ASSERT_TRUE(proof.proved) << proof.reason;
    EXPECT_TRUE(certify_printed(proof, c.re, c.im, 37).certified);

    // The last digit moved by five units (one unit may still lie within the
    // bound of the root, and then the disc around it is rightly proved),
    // and ten digits cut off.
    std::string changed = c.im;
    changed.back() = static_cast<char>('0' + (changed.back() - '0' + 5) % 10);
    const std::string truncated = c.re.substr(0, c.re.size() - 10);
    for (const auto& [re, im] : {std::pair{c.re, changed}, std::pair{truncated, c.im}}) {
        SCOPED_TRACE(re + " " + im);
        EXPECT_FALSE(certify_printed(proof, re, im, 37).certified);
        EXPECT_FALSE(arb_prove_nucleus(304, re, im, c.bound, 300).proved);
        // Its own proof from its own orbit cannot reach the digits either.
        const auto own = program_proof(304, re, im, 176, certificate_radius(37));
        EXPECT_FALSE(own.proved && certify_printed(own, re, im, 37).certified);
    }
}

// z_6 = 0 at the period-3 nucleus as well: period 6 there is no nucleus of
// least period 6.  The program reports the period it finds at the center.
TEST(CertifiedFaults, MultipleOfThePeriod)
{
    const auto six = program_proof(6, p3_re, p3_im, 176, certificate_radius(37));
    EXPECT_FALSE(six.proved);
    EXPECT_NE(six.reason.find("z_3 may vanish"), std::string::npos) << six.reason;
    EXPECT_FALSE(arb_prove_nucleus(6, p3_re, p3_im, "1e-37", 300).proved);
    EXPECT_TRUE(arb_prove_nucleus(3, p3_re, p3_im, "1e-37", 300).proved);
    EXPECT_TRUE(program_proof(3, p3_re, p3_im, 176, certificate_radius(37)).proved);

    const auto found = components_of({"-p", "6", "-0.1225611668766536", "0.7448617666197442"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].period, 3);
}

// A disc of radius 1 around the period-3 center also holds 0, the nucleus
// of period 1 (and a root of z_3): no contraction.
TEST(CertifiedFaults, TwoRootsInTheDisc)
{
    umag one = umag::of(1.0);
    const auto wide = program_proof(3, p3_re, p3_im, 176, one);
    EXPECT_FALSE(wide.proved);
    EXPECT_FALSE(arb_prove_nucleus(3, p3_re, p3_im, "1", 300).proved);
    // Just below the distance to the next root of z_3 the contraction
    // fails as well; a disc a hundredth of it holds.
    EXPECT_FALSE(arb_prove_nucleus(3, p3_re, p3_im, "0.7", 300).proved);
    EXPECT_TRUE(arb_prove_nucleus(3, p3_re, p3_im, "0.001", 300).proved);
}

// Extended reals leave the period-2 nucleus, -1 exactly, a unit of the
// 18th digit off from this start point: the row says so, not certified,
// and the checker cannot prove the digits printed either.
TEST(CertifiedFaults, ExtendedRealsOffInTheLastDigit)
{
    const auto found = components_of({"--ld", "-p", "2", "-0.6519413278229735", "0.8133965727007108"});
    ASSERT_EQ(found.size(), 1u);
    const printed_center& c = found[0];
    EXPECT_EQ(c.period, 2);
    EXPECT_NE(c.re, "-1.000000000000000000");  // the nucleus, to 18 digits
    EXPECT_EQ(c.certified, "false");
    EXPECT_FALSE(arb_prove_nucleus(2, c.re, c.im, "0.9e-18", 200).proved);
    EXPECT_TRUE(arb_prove_nucleus(2, "-1.000000000000000000", "0", "1e-30", 200).proved);
    const auto r = run_find({"--ld", "-p", "2", "-0.6519413278229735", "0.8133965727007108"});
    EXPECT_NE(r.out.find("\nnote: period 2: not certified: "), std::string::npos) << r.out;
}

// The period-65536 component next to the Feigenbaum point: at the 240 bits
// its size asks for, the rounding of 65536 steps leaves the last digits of
// its center wrong, and the row says it is not certified; at 496 bits the
// center is proved, and the checker proves it again, four units of the
// 37th digit from the 240-bit one.
TEST(CertifiedFaults, FeigenbaumCenterAt240Bits)
{
    const std::string f = "-1.401155189092050600527439287058342917839041632957862468553";
    const auto low = components_of({"-p", "65536", f, "0"});
    const auto high = components_of({"--precision=496", "-p", "65536", f, "0"});
    ASSERT_EQ(low.size(), 1u);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(low[0].bits, "240");
    EXPECT_EQ(low[0].certified, "false");
    EXPECT_EQ(high[0].certified, "true");
    ASSERT_TRUE(arb_prove_nucleus(65536, high[0].re, high[0].im, high[0].bound, 300).proved);
    EXPECT_FALSE(arb_prove_nucleus(65536, low[0].re, low[0].im, "1e-37", 300).proved);
    // The two centers as decimals: more than a unit of the 37th digit apart.
    mpfr_t a, b;
    mpfr_inits2(300, a, b, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(a, low[0].re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(b, high[0].re.c_str(), 10, MPFR_RNDN);
    mpfr_sub(a, a, b, MPFR_RNDN);
    EXPECT_GT(std::fabs(mpfr_get_d(a, MPFR_RNDN)), 1e-37);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
}

// A center printed to 37 digits, proved on an orbit of 64 bits: the
// rounding of 1900 steps at 64 bits is far above the last digit.
TEST(CertifiedFaults, TooFewBits)
{
    const auto found = components_of({"-p", "1900", "-0.31856978", "0.62255716"});
    ASSERT_EQ(found.size(), 1u);
    const printed_center c = found[0];
    const auto low = program_proof(1900, c.re, c.im, 64, certificate_radius(37));
    EXPECT_FALSE(low.proved && certify_printed(low, c.re, c.im, 37).certified) << low.reason;
    const auto enough = program_proof(1900, c.re, c.im, 176, certificate_radius(37));
    EXPECT_TRUE(enough.proved && certify_printed(enough, c.re, c.im, 37).certified) << enough.reason;
    // The checker at too few bits cannot prove it either.
    EXPECT_FALSE(arb_prove_nucleus(1900, c.re, c.im, c.bound, 64).proved);

    // Forced to fewer bits, the program prints fewer digits and proves
    // those; the checker agrees.
    const auto forced = components_of({"--precision=80", "-p", "1900", "-0.31856978", "0.62255716"});
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0].certified, "true");
    EXPECT_LE(log10_of(forced[0].bound), -resolved_digits_of(80));
    EXPECT_TRUE(arb_prove_nucleus(1900, forced[0].re, forced[0].im, forced[0].bound, 300).proved);
}

// ---------------------------------------------------------------------------
// The wide proof (prove_wide): the Newton point from a round's center some
// sizes off, along the round's orbit and its second words.

// The orbit of c (text) at `bits` with its second words, and the wide
// proof from c + delta on the disc of radius R.
struct wide_orbit {
    bigcomplex c0;
    reference_orbit<long double> Z;
    reference_second_words second;
    long bits = 0;
};

wide_orbit wide_orbit_of(long p, const bigcomplex& c, long bits)
{
    wide_orbit out;
    out.bits = bits;
    out.c0 = c;
    out.Z = with_precision(bits, [&](auto edition) {
        using E = decltype(edition);
        return make_reference<long double, E>(full_value<E>(c), static_cast<std::int32_t>(p), [](std::int32_t) {},
                                              &out.second);
    });
    return out;
}

nucleus_certificate wide_proof(long p, const wide_orbit& o, const lowcomplex<long double>& delta, const umag& R)
{
    return prove_wide(static_cast<std::int32_t>(p), o.Z, o.second, o.c0, o.bits, R,
                      wide_complex{{delta.re, 0.0L}, {delta.im, 0.0L}});
}

// julia8 (period 28280, size 1.3e-300, 1071 bits) as nucleus-find prints it
// from 10^20 sizes away; the wide proof from 300 sizes off it along the
// orbit there, as a far start's round has it: the printed center is
// certified, the checker proves it; a digit moved, a truncated center, and
// a residual tampered with (a second word of the orbit off by 2^-40 of its
// value, at the last step and half way) are not.  Nor is it along the
// start's own orbit, 10^20 sizes (2^-930) from the center: there the pairs'
// rounding and the second words' reading of the orbit (2^-118 of each
// step's terms, 2^-125 of |Z|), over 28280 steps, leave the Newton point no
// nearer than about 2^-1033, while the last digit is 10^-315 (2^-1046): the
// proof holds on its disc, with a bound too wide for the digits, even from
// the printed center's offset to every bit of a pair.
TEST(CertifiedWide, JuliaEightFromFarAway)
{
    const deep_row row = deep_row_named("julia8.far");
    const auto found = components_of({"-p", row.period, row.re, row.im});
    ASSERT_EQ(found.size(), 1u);
    const printed_center c = found[0];
    ASSERT_EQ(c.certified, "true");
    const long p = c.period;
    const long bits = std::stol(c.bits);
    const int digits = static_cast<int>(c.re.size() - c.re.find('.') - 1);
    bigreal_precision at(bits);
    bigcomplex printed, start;
    mpfr_set_str(printed.re().raw(), c.re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(printed.im().raw(), c.im.c_str(), 10, MPFR_RNDN);
    // 300 sizes off, as 0.6 + 0.8i times 300 times 1.26e-300.
    mpfr_set_str(start.re().raw(), "2.268882e-298", 10, MPFR_RNDN);
    mpfr_set_str(start.im().raw(), "3.025176e-298", 10, MPFR_RNDN);
    mpfr_add(start.re().raw(), start.re().get_mpfr(), printed.re().get_mpfr(), MPFR_RNDN);
    mpfr_add(start.im().raw(), start.im().get_mpfr(), printed.im().get_mpfr(), MPFR_RNDN);
    const wide_orbit o = wide_orbit_of(p, start, bits);
    const lowcomplex<long double> delta = low_difference<long double>(printed, start);
    const umag R = certificate_radius(digits) * umag::power_of_two(20);
    const nucleus_certificate proof = wide_proof(p, o, delta, R);
    ASSERT_TRUE(proof.proved) << proof.reason;
    EXPECT_TRUE(certify_printed(proof, c.re, c.im, digits).certified);
    {
        bigcomplex far;
        mpfr_set_str(far.re().raw(), row.re.c_str(), 10, MPFR_RNDN);
        mpfr_set_str(far.im().raw(), row.im.c_str(), 10, MPFR_RNDN);
        const wide_orbit own = wide_orbit_of(p, far, bits);
        // printed - far as a pair: its nearest long double and the nearest
        // of what is left.
        const auto pair_of = [&](mpfr_srcptr a, mpfr_srcptr b) {
            mpfr_t d, hi;
            mpfr_inits2(bits + 64, d, hi, static_cast<mpfr_ptr>(nullptr));
            mpfr_sub(d, a, b, MPFR_RNDN);
            const long double h = mpfr_get_ld(d, MPFR_RNDN);
            mpfr_set_ld(hi, h, MPFR_RNDN);
            mpfr_sub(d, d, hi, MPFR_RNDN);
            const wide_real out{h, mpfr_get_ld(d, MPFR_RNDN)};
            mpfr_clears(d, hi, static_cast<mpfr_ptr>(nullptr));
            return out;
        };
        const wide_complex offset{pair_of(printed.re().get_mpfr(), far.re().get_mpfr()),
                                  pair_of(printed.im().get_mpfr(), far.im().get_mpfr())};
        const nucleus_certificate from_far = prove_wide(static_cast<std::int32_t>(p), own.Z, own.second, far, bits,
                                                        R, offset);
        ASSERT_TRUE(from_far.proved) << from_far.reason;
        EXPECT_FALSE(from_far.r <= last_digit_unit(digits));
        EXPECT_FALSE(certify_printed(from_far, c.re, c.im, digits).certified);
    }
    // Long double's proof from the same point cannot reach the digits.
    const auto narrow = prove_nucleus<long double>(static_cast<std::int32_t>(p), o.Z, start, bits, R, delta);
    EXPECT_FALSE(narrow.proved && certify_printed(narrow, c.re, c.im, digits).certified);

    std::string changed = c.im;
    changed.back() = static_cast<char>('0' + (changed.back() - '0' + 5) % 10);
    const std::string truncated = c.re.substr(0, c.re.size() - 10);
    for (const auto& [re, im] : {std::pair{c.re, changed}, std::pair{truncated, c.im}}) {
        SCOPED_TRACE(re.substr(0, 20) + " " + im.substr(0, 20));
        EXPECT_FALSE(certify_printed(proof, re, im, digits).certified);
        EXPECT_FALSE(arb_prove_nucleus(p, re, im, c.bound, checker_bits(c.bound)).proved);
    }
    for (const long step : {p, p / 2}) {
        SCOPED_TRACE("tampered at step " + std::to_string(step));
        wide_orbit tampered = o;
        auto& w = tampered.second[static_cast<std::size_t>(step)];
        w.re += std::ldexp(tampered.Z[static_cast<std::size_t>(step)].re, -40);
        const nucleus_certificate t = wide_proof(p, tampered, delta, R);
        EXPECT_FALSE(t.proved && certify_printed(t, c.re, c.im, digits).certified);
    }
}

// The other faults along the wide proof: period 6 at the period-3 center,
// a disc that holds two roots, an orbit of 64 bits for a center of 37
// digits; and the period-3 center itself, proved.
TEST(CertifiedWide, Faults)
{
    bigreal_precision at(176);
    bigcomplex p3;
    mpfr_set_str(p3.re().raw(), p3_re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(p3.im().raw(), p3_im.c_str(), 10, MPFR_RNDN);
    const lowcomplex<long double> none{};
    const umag R = certificate_radius(37) * umag::power_of_two(20);
    const auto three = wide_proof(3, wide_orbit_of(3, p3, 176), none, R);
    ASSERT_TRUE(three.proved) << three.reason;
    EXPECT_TRUE(certify_printed(three, p3_re, p3_im, 37).certified);

    const auto six = wide_proof(6, wide_orbit_of(6, p3, 176), none, R);
    EXPECT_FALSE(six.proved);
    EXPECT_NE(six.reason.find("z_3 may vanish"), std::string::npos) << six.reason;

    EXPECT_FALSE(wide_proof(3, wide_orbit_of(3, p3, 176), none, umag::of(1.0)).proved);

    const auto found = components_of({"-p", "1900", "-0.31856978", "0.62255716"});
    ASSERT_EQ(found.size(), 1u);
    bigcomplex c1900;
    mpfr_set_str(c1900.re().raw(), found[0].re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(c1900.im().raw(), found[0].im.c_str(), 10, MPFR_RNDN);
    const auto low = wide_proof(1900, wide_orbit_of(1900, c1900, 64), none, R);
    EXPECT_FALSE(low.proved && certify_printed(low, found[0].re, found[0].im, 37).certified) << low.reason;
    const auto enough = wide_proof(1900, wide_orbit_of(1900, c1900, 176), none, R);
    EXPECT_TRUE(enough.proved && certify_printed(enough, found[0].re, found[0].im, 37).certified) << enough.reason;
}

// The magnitudes of floatexp values in ubump, read from their bits, are
// std::ldexp's exactly; beyond long double's range an infinity or 0, each
// with its floating-point flag raised (where ubump's proof gives way to umag).
TEST(CertifyMagnitudes, FloatexpInLongDouble)
{
    struct magnitude_case {
        double m;
        std::int64_t e;
    };
    const magnitude_case exact[] = {{1.0, 0}, {-1.5, 3}, {0.75, -1000}, {1.9999999999999998, 16000},
                                    {1.25, -16000}, {-1.0, -16381}};
    for (const magnitude_case& c : exact) {
        std::feclearexcept(FE_ALL_EXCEPT);
        const long double v = certify_detail::long_double_magnitude(floatexp::from_parts(c.m, c.e));
        EXPECT_EQ(v, std::ldexp(std::fabs(static_cast<long double>(c.m)), static_cast<int>(c.e))) << c.m << " " << c.e;
        EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW)) << c.e;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(certify_detail::long_double_magnitude(floatexp::from_parts(1.5, -17000)), 0.0L);
    EXPECT_TRUE(std::fetestexcept(FE_UNDERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(std::isinf(certify_detail::long_double_magnitude(floatexp::from_parts(1.5, 17000))));
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(certify_detail::long_double_magnitude(floatexp()), 0.0L);
}

}  // namespace
