// The certificates of nucleus-find's Misiurewicz points: each printed point
// proved again by an independent checker in Arb's ball arithmetic
// (arb_proof_misiurewicz in tests/support/arb_proof.h) on the disc of the
// printed error bound, shallow (i, -2, the (3, 1) point) and deep (the tip
// of a copy of period 1576); and the faults that must not pass, in the
// program's prover (certify_misiurewicz.h) and in the checker: a changed
// digit, a truncated point, a pair that is not least at the point (i is
// (2, 2); (4, 2) and (2, 4) vanish there too), too few bits; and the proof
// along the orbit the solve kept against the proof along an orbit of its
// own, with a kept orbit that is not the point's.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "arb_proof.h"
#include "bigreal.h"
#include "certify_misiurewicz.h"
#include "find_e2e_support.h"

namespace {

using namespace find_e2e;


bigcomplex point_of(const std::string& re, const std::string& im, long bits)
{
    bigreal_precision at(bits);
    bigcomplex c;
    mpfr_set_str(c.re().raw(), re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(c.im().raw(), im.c_str(), 10, MPFR_RNDN);
    return c;
}

// The digits after the point of a printed coordinate.
int digits_of(const std::string& text)
{
    const std::size_t at = text.find('.');
    return at == std::string::npos ? 0 : static_cast<int>(text.size() - at - 1);
}

// The program's prover on a printed point, as find_misiurewicz.cpp runs it
// but with the pair, the bits and the printed text the test chooses.
printed_certificate prove_text(long k, long p, const std::string& solved_re, const std::string& solved_im,
                               const std::string& re, const std::string& im, int digits, long bits)
{
    return certify_printed(prove_misiurewicz(static_cast<std::int32_t>(k), static_cast<std::int32_t>(p),
                                             point_of(solved_re, solved_im, bits), bits,
                                             certificate_radius(digits)),
                           re, im, digits);
}

// The last digit of a coordinate moved by one.
std::string changed_digit(std::string text)
{
    char& last = text.back();
    last = last == '9' ? '8' : static_cast<char>(last + 1);
    return text;
}

struct run_case {
    std::vector<std::string> words;
    long preperiod, period;  // of the row checked
};

// The rows of a --json run of the given pair.
std::vector<std::string> rows_of(const run_case& c, long k, long p)
{
    std::vector<std::string> words{"--json"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const auto r = run_find(words);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> rows;
    for (const auto& line : lines_of(r.out))
        if (field(line, "preperiod") == std::to_string(k) && field(line, "period") == std::to_string(p))
            rows.push_back(line);
    return rows;
}

const run_case cases[] = {
    {{"--preperiod=2", "-p", "2", "0.0002", "1.0001"}, 2, 2},
    {{"--preperiod=2", "-p", "1", "--", "-1.9999", "0.0001"}, 2, 1},
    {{"--preperiod=3", "-p", "1", "--", "-1.54", "0.01"}, 3, 1},
    {{"-m", "--max-period=3160", "--candidate-limit=2", "--",
      "0.4308407481295797221074423258914693296779944829908740618673828850535691190441818275",
      "0.2100731112791913377440801428107228286170826867238561648966634532870609309012969331"},
     1577, 1576},
};

TEST(MisiurewiczCertificate, PrintedPointsProvedByArb)
{
    for (const run_case& c : cases) {
        const auto rows = rows_of(c, c.preperiod, c.period);
        ASSERT_EQ(rows.size(), 1u) << c.words.back();
        const std::string& row = rows[0];
        EXPECT_EQ(field(row, "certified"), "true") << row;
        const std::string re = field(row, "point_re"), im = field(row, "point_im");
        const std::string bound = field(row, "error_bound");
        const long bits = std::stol(field(row, "precision_bits"));
        const arb_verdict v = arb_prove_misiurewicz(c.preperiod, c.period, re, im, bound, 2 * bits);
        EXPECT_TRUE(v.proved) << row << "\n" << v.why;
        // The bound reaches the last printed digit.
        const int digits = std::max(digits_of(re), digits_of(im));
        EXPECT_LE(std::stod(bound.substr(0, 4)) * std::pow(10.0, std::stoi(bound.substr(bound.find('e') + 1))),
                  std::pow(10.0, -std::max(digits, 37)) * 1.0001)
            << row;
        // A changed last digit (where there is one), in both provers.
        if (digits > 0) {
            const std::string wrong = changed_digit(digits_of(re) > 0 ? re : im);
            const std::string wre = digits_of(re) > 0 ? wrong : re, wim = digits_of(re) > 0 ? im : wrong;
            EXPECT_FALSE(arb_prove_misiurewicz(c.preperiod, c.period, wre, wim, bound, 2 * bits).proved) << wrong;
            const printed_certificate p = prove_text(c.preperiod, c.period, re, im, wre, wim, digits, bits);
            EXPECT_FALSE(p.certified) << wrong;
            // And the right text passes the program's prover at the same
            // bits (the row's own proof, made again here).
            EXPECT_TRUE(prove_text(c.preperiod, c.period, re, im, re, im, digits, bits).certified) << row;
        }
    }
}

TEST(MisiurewiczCertificate, NonLeastPairsFail)
{
    // At i: z = i, -1 + i, -i, -1 + i, ...: s_1 = z_3 + z_1 = 0 for (2, 2);
    // (4, 2) has s_3 = z_5 + z_3 = -2i, no root near; (2, 4) has
    // s_1 = z_5 + z_1 = 0 but z_4 = z_2, period 2; (3, 2) s_2 = z_4 + z_2 != 0.
    // At -2 (z = -2, 2, 2, ...): (2, 2) has z_3 = z_2; (1, 1) is no pair.
    // The nuclei 0 and -1 (z = -1, 0, -1, ...) are roots of s_1 = z_2 + z_1
    // and of s_2 = z_4 + z_2, where z_1 and z_2 vanish: no Misiurewicz point.
    struct pair_case {
        const char *re, *im;
        long k, p;
        bool least;
    };
    const pair_case pairs[] = {
        {"0", "1", 2, 2, true},  {"0", "1", 4, 2, false}, {"0", "1", 2, 4, false},
        {"0", "1", 3, 2, false}, {"-2", "0", 2, 1, true}, {"-2", "0", 2, 2, false},
        {"-2", "0", 1, 1, false}, {"0", "0", 2, 1, false},  {"-1", "0", 3, 2, false},
    };
    for (const pair_case& c : pairs) {
        const printed_certificate p = prove_text(c.k, c.p, c.re, c.im, c.re, c.im, 37, 176);
        EXPECT_EQ(p.certified, c.least) << c.re << " " << c.im << " (" << c.k << ", " << c.p << "): " << p.note;
        if (!c.least) {
            EXPECT_NE(p.note, "");
        }
        EXPECT_EQ(arb_prove_misiurewicz(c.k, c.p, c.re, c.im, "1e-37", 256).proved, c.least)
            << c.re << " " << c.im << " (" << c.k << ", " << c.p << ")";
    }
}

TEST(MisiurewiczCertificate, TruncatedPointAndTooFewBitsFail)
{
    const auto rows = rows_of(cases[2], 3, 1);
    ASSERT_EQ(rows.size(), 1u);
    const std::string re = field(rows[0], "point_re");
    ASSERT_EQ(digits_of(re), 37);
    // Ten digits cut off, still claimed to 37 digits: off by far more.
    const std::string cut = re.substr(0, re.size() - 10);
    EXPECT_FALSE(prove_text(3, 1, re, "0", cut, "0", 37, 176).certified);
    EXPECT_FALSE(arb_prove_misiurewicz(3, 1, cut, "0", field(rows[0], "error_bound"), 256).proved);
    // The same point rounded to 64 bits, proved there, and printed to 37
    // digits: the disc of 64 bits cannot reach them.
    const printed_certificate low = prove_text(3, 1, re, "0", re, "0", 37, 64);
    EXPECT_FALSE(low.certified);
    EXPECT_NE(low.note, "");
    // Cut to the 27 digits that 100 bits hold, at 100 bits, it is proved.
    EXPECT_TRUE(prove_text(3, 1, re, "0", re.substr(0, re.size() - 10), "0", 27, 100).certified);
}

// The point's coordinates with `digits` after the point, rounded to nearest
// by MPFR (the test's own printing).
std::string text_of(mpfr_srcptr x, int digits)
{
    char* text = nullptr;
    mpfr_asprintf(&text, "%.*Rf", digits, x);
    std::string out = text;
    mpfr_free_str(text);
    return out;
}

struct no_progress {
    void operator()(std::int64_t, std::int64_t) const {}
};

TEST(MisiurewiczCertificate, KeptOrbitProvesWhatItsOwnOrbitProves)
{
    struct solve_case {
        const char *re, *im;
        std::int32_t k, p;
        long bits;
    };
    const solve_case solves[] = {
        {"0.0002", "1.0001", 2, 2, 176},
        {"-1.9999", "0.0001", 2, 1, 176},
        {"-1.54", "0.01", 3, 1, 176},
        // 0.001 of the size beside the tip of julia5's copy (period 1576).
        {"0.4308407481295797221074423258914693296779944829908740618673828850535691190441818275",
         "0.2100731112791913377440801428107228286170826867238561648966634532870609309012969331", 1577, 1576, 300},
    };
    for (const solve_case& c : solves) {
        misiurewicz_options options;
        options.min_bits = c.bits;
        no_progress none;
        const misiurewicz_point m = solve_misiurewicz_exact(c.k, c.p, point_of(c.re, c.im, c.bits), options, none);
        ASSERT_EQ(m.outcome, misiurewicz_outcome::confirmed) << c.re;
        ASSERT_TRUE(m.proof_orbit) << c.re;
        EXPECT_EQ(m.proof_orbit->bits, m.bits);
        const int digits = std::max(37, static_cast<int>(std::ceil(-0.30103 * static_cast<double>(m.log2_domain))) + 15);
        const std::string re = text_of(m.point.re().get_mpfr(), digits), im = text_of(m.point.im().get_mpfr(), digits);
        const umag R = certificate_radius(digits);
        const printed_certificate kept = certify_printed(prove_misiurewicz(m, R), re, im, digits);
        const printed_certificate own =
            certify_printed(prove_misiurewicz(m.preperiod, m.period, m.point, m.bits, R), re, im, digits);
        EXPECT_TRUE(kept.certified) << c.re << ": " << kept.note;
        EXPECT_TRUE(own.certified) << c.re << ": " << own.note;
        // A last digit moved by five units fails along either orbit.
        std::string wrong = re;
        wrong.back() = static_cast<char>('0' + (wrong.back() - '0' + 5) % 10);
        EXPECT_FALSE(certify_printed(prove_misiurewicz(m, R), wrong, im, digits).certified) << wrong;
        EXPECT_FALSE(
            certify_printed(prove_misiurewicz(m.preperiod, m.period, m.point, m.bits, R), wrong, im, digits).certified)
            << wrong;
        // A kept orbit whose full value at step k - 1 + p is not the point's
        // (moved by 2^-100): s(c1) is then far from 0, and the proof fails.
        misiurewicz_point moved = m;
        auto tampered = std::make_shared<misiurewicz_proof_orbit>(*m.proof_orbit);
        const std::int64_t top = static_cast<std::int64_t>(c.k) - 1 + c.p;
        for (std::size_t i = 0; i < tampered->steps.size(); ++i) {
            if (tampered->steps[i] != top) continue;
            bigreal_precision at(tampered->bits);
            bigcomplex& z = tampered->full[i];
            mpfr_t shift;
            mpfr_init2(shift, tampered->bits);
            mpfr_set_ui_2exp(shift, 1, -100, MPFR_RNDN);
            mpfr_add(z.re().raw(), z.re().get_mpfr(), shift, MPFR_RNDN);
            mpfr_clear(shift);
        }
        moved.proof_orbit = tampered;
        EXPECT_FALSE(certify_printed(prove_misiurewicz(moved, R), re, im, digits).certified) << c.re;
        // An orbit kept for another pair is not used for this one.
        misiurewicz_point other = m;
        auto relabelled = std::make_shared<misiurewicz_proof_orbit>(*m.proof_orbit);
        relabelled->k += 1;
        other.proof_orbit = relabelled;
        EXPECT_TRUE(certify_printed(prove_misiurewicz(other, R), re, im, digits).certified) << c.re;
    }
}

}  // namespace
