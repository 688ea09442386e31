// nucleus-ld run as a user runs it: words on the command line, lines on
// standard input, and the exact bytes it writes on both output streams.
//
// Expected texts are built here from their formats and from values known
// exactly (z = 1, 2, 5 for c = 1; powers of 16 for c = -2) or computed apart
// from the program (reference_orbit: MPFR at 64 bits). The centers are
// checked against references carried to 40 digits. Since those texts use
// the same printf formats as the program, the session of the README and
// the numbers of the help screen are also checked as literal text, which a
// wrong format cannot match.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "page_layout.h"
#include "reference_orbit.h"

namespace {

using e2e::orbit_row;

const std::string program = NUCLEUS_LD_PATH;

using e2e::format;
using e2e::ld_text::banner;
using e2e::ld_text::divide_message;
using e2e::ld_text::found_line;
using e2e::ld_text::last_report_line;
using e2e::ld_text::prompt;
using e2e::ld_text::started_line;

// The pager text of nucleus-ld for the given rows (see page_layout.h).
std::string pager_text(const std::vector<orbit_row>& rows, long pages, bool trailing_header)
{
    return e2e::ld_pager_text(rows, pages, trailing_header);
}

// Rows 1..last given by a rule for the exactly known orbits.
template <class Rule>
std::vector<orbit_row> exact_rows(long last, Rule rule)
{
    std::vector<orbit_row> rows;
    for (long k = 1; k <= last; ++k) rows.push_back(rule(k));
    return rows;
}

// c = 1: z = 1, 2, 5 and P = 2, 8, 80; |z|^2 = 4 in row 2 is no escape yet.
std::vector<orbit_row> rows_c_one()
{
    return {{1, 1.0L, 0.0L, 4.0L, false},
            {2, 2.0L, 0.0L, 64.0L, false},
            {3, 5.0L, 0.0L, 6400.0L, true}};
}

// c = 0: z and P are 0 from row 1 on.
std::vector<orbit_row> rows_c_zero(long last)
{
    return exact_rows(last, [](long k) { return orbit_row{k, 0.0L, 0.0L, 0.0L, false}; });
}

// c = -1: z alternates between -1 and 0; P = -2 in row 1, then 0.
std::vector<orbit_row> rows_c_minus_one(long last)
{
    return exact_rows(last, [](long k) {
        return orbit_row{k, k % 2 ? -1.0L : 0.0L, 0.0L, k == 1 ? 4.0L : 0.0L, false};
    });
}

e2e::run_result run_ld(std::vector<std::string> words, std::string input,
                       double timeout_seconds = 60.0)
{
    return e2e::run(e2e::make_request(program, std::nullopt, std::move(words), std::move(input), timeout_seconds));
}

void expect_exit(const e2e::run_result& r, int status)
{
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, status);
}

void expect_out(const std::string& expected, const e2e::run_result& r)
{
    EXPECT_TRUE(expected == r.out) << e2e::first_difference(expected, r.out);
}

// ---------------------------------------------------------------------------
// Help screen

const char* const help_after_usage[] = {
    "where  (realpart, imagpart) is in or VERY near the component.      \n",
    "Displayed are 4 columns, k, real(z[k]), imag(z[k]), norm(P[k])               \n",
    "When k is at the period, you see z and P drop to near zero.        \n",
    "                                                                   \n",
    "Try -.31858988 .62252567 and when you see this, the period is 304. \n",
    " 303  -0.71341524036164   0.43591489613005     4750.122208675      \n",
    " 304   0.00034962851219   0.00054900920032        0.008049579      \n",
    "P fell to 0.00804957986829 so enter 304.  The result is:           \n",
    "Found center=(-0.318590930805574861 0.622525086442532124) period=304\n",
    "                                                                   \n",
    "or even -.31856978 .62255716,   Run program until you see          \n",
    "1899  -0.71343552607456   0.43629675580981   17506031.028553824    \n",
    "1900   0.00006561073511   0.00001794898841          0.323997053    \n",
    " P drops below 1 from 17506031 to .3.  That's it, enter 1900,  get:\n",
    "Found center=(-0.31856978155179  0.62255715746555) period=1900  \n",
    "                                                                  \n",
    "We know there is a component near (-.125 1.25) with period 4. This \n",
    "diverges in 3 iterations, but just enter 4 and the answer is found:\n",
    "Found center=(-0.15652016683376  1.03224710892283) period=4    \n",
};

class LdHelpScreen : public ::testing::TestWithParam<const char*> {};

// The path is an argument of the usage line, never a format: a '%' in it
// comes out as it is.
TEST_P(LdHelpScreen, NoWordsWritesBannerAndTheWholeScreen)
{
    // Input is given but never read.
    const auto r = e2e::run(e2e::make_request(program, std::string(GetParam()), {}, "304\n"));

    std::string expected = banner + "Usage: " + GetParam() + " realpart imagpart\n";
    for (const char* piece : help_after_usage) expected += piece;
    expect_out(expected, r);
    EXPECT_EQ(r.err, "");
    expect_exit(r, 0);
}

INSTANTIATE_TEST_SUITE_P(ProgramPaths, LdHelpScreen,
                         ::testing::Values("/tmp/50%s done/nucleus-ld", "nucleus-ld",
                                           "./%n%d%%/nucleus-ld"));

// ---------------------------------------------------------------------------
// Pager at c = 1: |z|^2 is exactly 4 in row 2 and the page goes on; row 3
// escapes and the prompt follows at once.

class LdEscapeEndsRun : public ::testing::TestWithParam<const char*> {};

TEST_P(LdEscapeEndsRun, AnswerWithoutPeriodAfterEscapeEndsWithoutReport)
{
    const auto r = run_ld({"1", "0"}, GetParam());
    expect_out(banner + pager_text(rows_c_one(), 1, false), r);
    EXPECT_EQ(r.err, "");
    expect_exit(r, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, LdEscapeEndsRun,
                         ::testing::Values("\n", "abc\n", "0\n", "   \n", ""));

// A prompt left in the buffer of a pipe would leave the user waiting for a
// question that never comes.
TEST(LdPrompt, VisibleOnAPipeBeforeAnyInput)
{
    e2e::run_request request;
    request.program = program;
    request.words = {"1"};
    const auto probe = e2e::run_until_prompt(request, prompt, 20.0);
    const std::string expected = banner + pager_text(rows_c_one(), 1, false);
    EXPECT_TRUE(probe.prompt_seen) << "received before the input ended:\n" << probe.out_before;
    EXPECT_EQ(probe.out_before, expected);
    expect_out(expected, probe.result);
    expect_exit(probe.result, 0);
}

// ---------------------------------------------------------------------------
// Answers at the prompt, at c = 0 (z and P stay 0, so the orbit never ends a
// page early, and the solver returns 0 with period 1 there for any period).

struct answer_case {
    const char* name;
    std::string input;
    long pages;          // pages shown before the answer that counts
    long typed_period;   // as the report gives it
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const answer_case& c, std::ostream* os) { *os << c.name; }

class LdAnswers : public ::testing::TestWithParam<answer_case> {};

TEST_P(LdAnswers, LeadingIntegerOfTheLineIsThePeriod)
{
    const auto& tc = GetParam();
    const auto r = run_ld({"0", "0"}, tc.input);
    const std::string expected = banner + pager_text(rows_c_zero(tc.pages * 22), tc.pages, false) +
                                 started_line(0.0L, 0.0L, tc.typed_period) +
                                 found_line(0.0L, 0.0L, 1) + last_report_line;
    expect_out(expected, r);
    EXPECT_EQ(r.err, "");
    expect_exit(r, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LdAnswers,
    ::testing::Values(answer_case{"BlanksThenDigitsThenLetters", "  12abc\n", 1, 12},
                      answer_case{"PlusSign", "+7\n", 1, 7},
                      answer_case{"DecimalPointEndsTheNumber", "3.9\n", 1, 3},
                      answer_case{"TabBeforeDigits", "\t9\n", 1, 9},
                      answer_case{"WordMeansGoOn", "abc\n5\n", 2, 5},
                      answer_case{"ZeroMeansGoOn", "0\n5\n", 2, 5},
                      answer_case{"EmptyLinesMeanGoOn", "\n\n\n6\n", 4, 6},
                      answer_case{"LongLineOnlyLeadingNumberCounts",
                                  "8" + std::string(300, 'x') + "\n5\n", 1, 8},
                      answer_case{"PeriodAbove32767InFull", "40000\n", 1, 40000}),
    [](const ::testing::TestParamInfo<answer_case>& info) { return info.param.name; });

// c = -1 is the center of the period-2 component: rows over two pages, then
// the solver leaves -1 unchanged and the check finds 2.
TEST(LdOrbit, MinusOneAlternatesAcrossPagesAndIsItsOwnCenter)
{
    const auto r = run_ld({"-1", "0"}, "\n2\n");
    const std::string expected = banner + pager_text(rows_c_minus_one(43), 2, false) +
                                 started_line(-1.0L, 0.0L, 2) + found_line(-1.0L, 0.0L, 2) +
                                 last_report_line;
    expect_out(expected, r);
    EXPECT_EQ(r.err, "");
    expect_exit(r, 0);
}

// End of input answers every prompt with nothing: all 4544 pages (rows up to
// 99967), the later header once more after the last prompt, no report.
TEST(LdLongRun, EndOfInputRunsToThePageLimit)
{
    const auto r = run_ld({"-1"}, "", 500.0);
    const std::string expected = banner + pager_text(rows_c_minus_one(99967), 4544, true);
    expect_out(expected, r);
    EXPECT_EQ(r.err, "");
    expect_exit(r, 0);
}

// c = -2: |z|^2 stays exactly 4 while |P|^2 = 16^k leaves the extended range
// in row 4096. Every row before it must reach the pipe before the report.
TEST(LdLongRun, OverflowOfTheMultiplierEndsWithFloatingPointReport)
{
    const auto r = run_ld({"-2", "0"}, "", 500.0);
    const auto rows = exact_rows(4095, [](long k) {
        return orbit_row{k, k == 1 ? -2.0L : 2.0L, 0.0L, std::ldexp(1.0L, static_cast<int>(4 * k)),
                         false};
    });
    // Row 4095 stands on page 187 (rows 4092 to 4113).
    expect_out(banner + pager_text(rows, 187, false), r);
    EXPECT_EQ(r.err, "Floating point error: Overflow.\nAbnormal program termination\r\n");
    expect_exit(r, 3);
}

// ---------------------------------------------------------------------------
// A derivative of exactly 0 at the Newton quotient: a period of 0 or less
// makes no orbit step, and c = -0.5 with period 2 gives 2(-0.5)(1) + 1 = 0.

struct divide_case {
    const char* name;
    std::vector<std::string> words;
    std::string input;
    long pages;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const divide_case& c, std::ostream* os) { *os << c.name; }

class LdDivideByZero : public ::testing::TestWithParam<divide_case> {};

TEST_P(LdDivideByZero, MessageOnStdoutAndStatusOne)
{
    const auto& tc = GetParam();
    const auto r = run_ld(tc.words, tc.input);
    const auto orbit = e2e::compute_extended_orbit(tc.words[0], tc.words[1], tc.pages * 22);
    expect_out(banner + pager_text(orbit.rows, tc.pages, false) + divide_message, r);
    EXPECT_EQ(r.err, "");
    expect_exit(r, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LdDivideByZero,
    ::testing::Values(divide_case{"NegativePeriodAfterEscape", {"1", "0"}, "-3\n", 1},
                      divide_case{"NegativePeriodOnSecondPage", {"0", "0"}, "\n-1\n", 2},
                      divide_case{"MinusHalfWithPeriodTwo", {"-0.5", "0"}, "2\n", 1}),
    [](const ::testing::TestParamInfo<divide_case>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Command-line words. Each case gives the start point the words must make
// (as plain decimals for the reference orbit) and the report that follows.

struct words_case {
    const char* name;
    std::vector<std::string> words;
    std::string re, im;   // the start point the words stand for
    std::string input;
    std::string report;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const words_case& c, std::ostream* os) { *os << c.name; }

class LdWords : public ::testing::TestWithParam<words_case> {};

TEST_P(LdWords, WordsBecomeTheStartPoint)
{
    const auto& tc = GetParam();
    const auto r = run_ld(tc.words, tc.input);
    const auto orbit = e2e::compute_extended_orbit(tc.re, tc.im, 22);
    expect_out(banner + pager_text(orbit.rows, 1, false) + tc.report, r);
    EXPECT_EQ(r.err, "");
    expect_exit(r, 0);
}

const std::string report_minus_one =
    "Started with=(-1.000000000000000000  0.000000000000000000) period=2\n"
    "Found center=(-1.000000000000000000  0.000000000000000000) period=2\n"
    "Was that the one?\n";
const std::string report_zero =
    "Started with=( 0.000000000000000000  0.000000000000000000) period=1\n"
    "Found center=( 0.000000000000000000  0.000000000000000000) period=1\n"
    "Was that the one?\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LdWords,
    ::testing::Values(
        words_case{"OneWordImagIsZero", {"-1"}, "-1", "0", "2\n", report_minus_one},
        words_case{"ThirdWordIgnored", {"-1", "0", "junk"}, "-1", "0", "2\n", report_minus_one},
        words_case{"FurtherWordsIgnored", {"-1", "0", "3", "4"}, "-1", "0", "2\n",
                   report_minus_one},
        words_case{"LeadingWhiteSpaceAndExponents", {" \t-1e0", "+0E5"}, "-1", "0", "2\n",
                   report_minus_one},
        // Period 1 from a point off 0 lands exactly on 0 in two Newton steps.
        words_case{"TrailingLettersIgnored", {"1.5e-3x"}, "0.0015", "0", "1\n",
                   "Started with=( 0.001500000000000000  0.000000000000000000) period=1\n"
                   "Found center=( 0.000000000000000000  0.000000000000000000) period=1\n"
                   "Was that the one?\n"},
        words_case{"NoNumberGivesZero", {"abc", "abc"}, "0", "0", "1\n", report_zero},
        words_case{"EmptyWordsStillStartThePager", {"", ""}, "0", "0", "1\n", report_zero}),
    [](const ::testing::TestParamInfo<words_case>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The example components: the pages up to the period, computed apart, then
// a center that agrees with the 40-digit reference to 17 significant digits
// and is confirmed with the same period.

struct center_case {
    const char* name;
    std::string re, im;
    long period;
    long pages;   // the page that shows the row of the period
    const char* center_re;
    const char* center_im;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const center_case& c, std::ostream* os) { *os << c.name; }

class LdCenters : public ::testing::TestWithParam<center_case> {};

// |got - ref| no more than half a unit in the 17th significant digit of ref.
::testing::AssertionResult agrees_to_17_digits(long double got, const char* ref)
{
    mpfr_t r, g, diff, bound;
    mpfr_inits2(256, r, g, diff, bound, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(r, ref, 10, MPFR_RNDN);
    mpfr_set_ld(g, got, MPFR_RNDN);
    mpfr_sub(diff, g, r, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    const long magnitude = static_cast<long>(std::floor(std::log10(std::fabs(std::stod(ref)))));
    mpfr_set_si(bound, 10, MPFR_RNDN);
    mpfr_pow_si(bound, bound, magnitude - 16, MPFR_RNDN);
    mpfr_div_ui(bound, bound, 2, MPFR_RNDN);
    const bool ok = mpfr_lessequal_p(diff, bound) != 0;
    char text[64];
    mpfr_snprintf(text, sizeof text, "%.3Re", diff);
    mpfr_clears(r, g, diff, bound, static_cast<mpfr_ptr>(nullptr));
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << format("%.21Lf", got) << " differs from " << ref << " by " << text;
}

TEST_P(LdCenters, CenterToSeventeenDigitsWithTheSamePeriod)
{
    const auto& tc = GetParam();
    const auto r = run_ld({tc.re, tc.im}, e2e::answers_after(tc.pages - 1,
                                                std::to_string(tc.period) + "\n"));
    expect_exit(r, 0);
    EXPECT_EQ(r.err, "");

    const auto orbit = e2e::compute_extended_orbit(tc.re, tc.im, tc.pages * 22);
    ASSERT_FALSE(orbit.rows.empty());
    const std::string pager = banner + pager_text(orbit.rows, tc.pages, false);
    ASSERT_TRUE(r.out.compare(0, pager.size(), pager) == 0)
        << e2e::first_difference(pager, r.out.substr(0, pager.size()));

    const std::string report = r.out.substr(pager.size());
    const std::string started = started_line(e2e::round_to_extended(tc.re),
                                             e2e::round_to_extended(tc.im), tc.period);
    ASSERT_EQ(report.compare(0, started.size(), started), 0) << report;
    long double re = 0, im = 0;
    long found = 0;
    int used = 0;
    const std::string rest = report.substr(started.size());
    ASSERT_EQ(std::sscanf(rest.c_str(), "Found center=(%Lf %Lf) period=%ld\n%n", &re, &im,
                          &found, &used),
              3)
        << rest;
    // The line keeps its fixed layout; only the digits are compared loosely.
    EXPECT_EQ(rest.substr(0, static_cast<std::size_t>(used)), found_line(re, im, found));
    EXPECT_EQ(rest.substr(static_cast<std::size_t>(used)), last_report_line);
    EXPECT_TRUE(agrees_to_17_digits(re, tc.center_re));
    EXPECT_TRUE(agrees_to_17_digits(im, tc.center_im));
    EXPECT_EQ(found, tc.period);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, LdCenters,
    ::testing::Values(
        // The orbit escapes in row 3; the period typed after it still counts.
        center_case{"Period4", "-0.125", "1.25", 4, 1,
                    "-0.1565201668337550617989866507878193139001",
                    "1.032247108922831801671601532430193793578"},
        center_case{"Period304", "-.31858988", ".62252567", 304, 14,
                    "-0.3185909308055748609654761486814793989240",
                    "0.6225250864425321246625414213043365555623"},
        center_case{"Period1900", "-.31856978", ".62255716", 1900, 87,
                    "-0.3185697815517861284133036059572111178197",
                    "0.6225571574655532510421723702021658459393"},
        center_case{"Period3275", "-0.3053724787377", "0.6211969839166", 3275, 149,
                    "-0.3053724787377195523636276027797390933618",
                    "0.6211969839165853838322679245364984883810"}),
    [](const ::testing::TestParamInfo<center_case>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Literal texts from sources apart from the program's formats.

// The README's session from -.31858988 .62252567: thirteen empty answers,
// then 304 at the prompt after row 307, the last row of page 14.
e2e::run_result run_readme_session()
{
    return run_ld({"-.31858988", ".62252567"}, e2e::answers_after(13, "304\n"));
}

TEST(LdLiteralText, ReadmeSessionBeginsAndEndsAsShown)
{
    const auto r = run_readme_session();
    expect_exit(r, 0);
    EXPECT_EQ(r.err, "");
    const std::string head =
        "\n"
        "Vorelka, Ver 1.3, May 12, 1997\n"
        "   k           real(z[k])           imag(z[k])                norm(P[k])\n"
        "    1    -0.31858988000000     0.62252567000000              1.9561508858\n"
        "    2    -0.60462857817053     0.22586491299556              3.2596568831\n";
    const std::string tail =
        "  303    -0.71341524036165     0.43591489613005           4750.1222086724\n"
        "  304     0.00034962851219     0.00054900920032              0.0080495799\n"
        "  305    -0.31859005917101     0.62252605389854              0.0157462119\n"
        "  306    -0.60462894197990     0.22586444530594              0.0262389146\n"
        "  307    -0.00402847017362     0.34939730880758              0.0128145305\n"
        "See a period? What is it? (Press ENTER to keep going.)"
        "Started with=(-0.318589880000000000  0.622525670000000000) period=304\n"
        "Found center=(-0.318590930805574861  0.622525086442532125) period=304\n"
        "Was that the one?\n";
    ASSERT_GE(r.out.size(), head.size() + tail.size());
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// The words of the line of the output that begins with `first` (a row
// number, or "Found"), split at blanks; empty when there is no such line.
std::vector<std::string> words_of_line(const std::string& out, const std::string& first)
{
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(in),
                                       std::istream_iterator<std::string>()};
        if (!words.empty() && words[0] == first) return words;
    }
    return {};
}

// The help screen's example of period 304 quotes rows 303 and 304 and the
// center. Only the numbers printed with the program's own digit counts are
// its output; the screen rounds the others differently (the norms, row
// 303's real part and the center's imaginary part are cut, not rounded), so
// those are not asserted here. The rows and center of its period-1900
// example came from another run of the arithmetic and differ in their last
// digits; its 14-digit centers are rounded from the 18 digits the report
// prints, which LdCenters checks against the references.
TEST(LdLiteralText, HelpScreenNumbersOfThePeriod304Example)
{
    const auto r = run_readme_session();
    expect_exit(r, 0);
    const auto row_303 = words_of_line(r.out, "303");
    const auto row_304 = words_of_line(r.out, "304");
    ASSERT_EQ(row_303.size(), 4u);
    ASSERT_EQ(row_304.size(), 4u);
    EXPECT_EQ(row_303[2], "0.43591489613005");
    EXPECT_EQ(row_304[1], "0.00034962851219");
    EXPECT_EQ(row_304[2], "0.00054900920032");
    const auto found = words_of_line(r.out, "Found");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1], "center=(-0.318590930805574861");
    EXPECT_EQ(found[3], "period=304");
}

}  // namespace
