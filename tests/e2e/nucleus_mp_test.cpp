// nucleus-mp run as a user runs it: words on the command line, lines on
// standard input, and the exact bytes it writes on standard output.
//
// Expected rows come from reference_mp (MPFR at 1024 bits and exact decimal
// rounding) or, for orbits known exactly, are written out here; the centers
// are the ones the help screen quotes and the 40-digit references.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "page_layout.h"
#include "reference_mp.h"

namespace {

using e2e::row_text;

const std::string program = NUCLEUS_MP_PATH;

using e2e::mp_text::banner;
using e2e::mp_text::last_report_line;
using e2e::mp_text::prompt;
using e2e::mp_text::report;
using e2e::mp_text::rows_per_page;

std::string pager_text(const std::vector<row_text>& rows, long pages, bool trailing_header)
{
    return e2e::pager_text(e2e::mp_text::geometry(), rows, pages, trailing_header);
}

// c = -1: z alternates between -1 and 0; P = -2 in row 1, then 0.
std::vector<row_text> rows_c_minus_one(long last)
{
    std::vector<row_text> rows;
    for (long k = 1; k <= last; ++k)
        rows.push_back({k, std::to_string(k) + (k % 2 ? " -1 0 " : " 0 0 ") + (k == 1 ? "4" : "0") +
                               "\n",
                        false});
    return rows;
}

// c = 0: z and P stay 0.
std::vector<row_text> rows_c_zero(long last)
{
    std::vector<row_text> rows;
    for (long k = 1; k <= last; ++k) rows.push_back({k, std::to_string(k) + " 0 0 0\n", false});
    return rows;
}

e2e::run_result run_mp(std::vector<std::string> words, std::string input,
                       double timeout_seconds = 60.0)
{
    return e2e::run(e2e::make_request(program, std::nullopt, std::move(words), std::move(input), timeout_seconds));
}

void expect_exit_zero(const e2e::run_result& r)
{
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

void expect_out(const std::string& expected, const e2e::run_result& r)
{
    EXPECT_TRUE(expected == r.out) << e2e::first_difference(expected, r.out);
}

// ---------------------------------------------------------------------------
// Help screen: the banner comes from formatted printing and the screen from
// the output stream; on a pipe they must still arrive in that order.

class MpHelpScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(MpHelpScreen, NoWordsWritesBannerAndTheWholeScreenWithoutFinalNewline)
{
    // Input is given but never read.
    const auto r = e2e::run(e2e::make_request(program, std::string(GetParam()), {}, "304\n"));

    const std::string expected =
        banner +
        "This program uses 57 digits (MFLOAT by Quelmark).        \n"
        "Usage: " + std::string(GetParam()) + " realpart imagpart\n"
        "where  (realpart, imagpart) is in or VERY near a component.        \n"
        "Displayed is 4 columns, k, real(z[k]), imag(z[k]), norm(P[k])      \n"
        "when p is at the period, you see z and P drop to near zero         \n"
        "                                                                   \n"
        "Try -.31858988 .62252567 and when you see the following.           \n"
        "303 -0.71341524036164634 0.4359148961300498622 4750.122208672411709559\n"
        "304 0.0003496285121934609 0.000549009200316759 0.008049579868252317   \n"
        "P fell to 0.008049579868252317 so we know the period is 304. Enter 304\n"
        "and see the answer:\n"
        "Found period 304 center=\n-0.3185909308055748609654761486814793989"
        " 0.6225250864425321246625414213043365556\n"
        "Here is one: -0.3053724787377 0.6211969839166.  Answer: period=3275\n"
        "Found period 3275 center=\n-0.3053724787377195523636276027797390934"
        " 0.6211969839165853838322679245364984884\n"
        "We know there is a component near (-.125 1.25) with period 4. Iterations\n"
        "diverges in 3 iterations, but just enter 4 and the answer is found:\n"
        "Found period 4 center=\n-0.1565201668337550617989866507878193139"
        " 1.0322471089228318016716015324301937936";
    expect_out(expected, r);
    expect_exit_zero(r);
}

INSTANTIATE_TEST_SUITE_P(ProgramPaths, MpHelpScreen,
                         ::testing::Values("/tmp/50%s done/nucleus-mp", "nucleus-mp"));

// The prompt must reach the pipe while the program waits, and everything
// before it (banner included) must stand in front of it.
TEST(MpPrompt, VisibleOnAPipeBeforeAnyInput)
{
    e2e::run_request request;
    request.program = program;
    request.words = {"1"};
    const auto probe = e2e::run_until_prompt(request, prompt, 20.0);
    // c = 1: z = 1, 2, 5 and P = 2, 8, 80; |z|^2 = 4 in row 2 goes on.
    const std::vector<row_text> rows = {
        {1, "1 1 0 4\n", false}, {2, "2 2 0 64\n", false}, {3, "3 5 0 6400\n", true}};
    const std::string expected = banner + pager_text(rows, 1, false);
    EXPECT_TRUE(probe.prompt_seen) << "received before the input ended:\n" << probe.out_before;
    EXPECT_EQ(probe.out_before, expected);
    expect_out(expected, probe.result);
    expect_exit_zero(probe.result);
}

// ---------------------------------------------------------------------------
// The example components: the pages up to the period, then the center
// printed to 37 digits after the point and the same period found there.

struct center_case {
    const char* name;
    std::string re, im;
    long period;
    long pages;             // the page that shows the row of the period
    std::string center;     // the center line as printed
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const center_case& c, std::ostream* os) { *os << c.name; }

class MpCenters : public ::testing::TestWithParam<center_case> {};

TEST_P(MpCenters, CenterAtThirtySevenDigitsWithTheSamePeriod)
{
    const auto& tc = GetParam();
    const auto r =
        run_mp({tc.re, tc.im}, e2e::answers_after(tc.pages - 1, std::to_string(tc.period) + "\n"));
    const auto rows = e2e::compute_mp_rows(tc.re, tc.im, tc.pages * rows_per_page);
    const std::string start = e2e::mp_number_text(tc.re, 37) + " " + e2e::mp_number_text(tc.im, 37);
    expect_out(banner + pager_text(rows, tc.pages, false) +
                   report(start, tc.period, tc.period, tc.center),
               r);
    expect_exit_zero(r);
}

// The center lines of the periods 4, 304 and 3275 are those of the help
// screen; the one of period 1900 is its 40-digit reference rounded to 37
// digits after the point.
INSTANTIATE_TEST_SUITE_P(
    Examples, MpCenters,
    ::testing::Values(
        // The orbit escapes in row 3; the period typed after it still counts.
        center_case{"Period4", "-.125", "1.25", 4, 1,
                    "-0.1565201668337550617989866507878193139 "
                    "1.0322471089228318016716015324301937936"},
        center_case{"Period304", "-.31858988", ".62252567", 304, 7,
                    "-0.3185909308055748609654761486814793989 "
                    "0.6225250864425321246625414213043365556"},
        center_case{"Period1900", "-.31856978", ".62255716", 1900, 43,
                    "-0.3185697815517861284133036059572111178 "
                    "0.6225571574655532510421723702021658459"},
        center_case{"Period3275", "-0.3053724787377", "0.6211969839166", 3275, 73,
                    "-0.3053724787377195523636276027797390934 "
                    "0.6211969839165853838322679245364984884"}),
    [](const ::testing::TestParamInfo<center_case>& info) { return info.param.name; });

// The two rows the help screen quotes, taken from the screen's own text
// rather than from the reference computation.
TEST(MpOrbit, RowsAroundPeriod304AreThoseOfTheHelpScreen)
{
    const auto r = run_mp({"-.31858988", ".62252567"}, e2e::answers_after(6, "304\n"));
    expect_exit_zero(r);
    const std::string row303 =
        "\n303 -0.71341524036164634 0.4359148961300498622 4750.122208672411709559\n";
    const std::string row304 =
        "\n304 0.0003496285121934609 0.000549009200316759 0.008049579868252317\n";
    const auto at = r.out.find(row303);
    ASSERT_NE(at, std::string::npos) << r.out.substr(0, 2000);
    EXPECT_EQ(r.out.compare(at + row303.size() - 1, row304.size(), row304), 0)
        << r.out.substr(at, 300);
}

// ---------------------------------------------------------------------------
// Solver failures and odd periods, each with its exact output after the
// pager.

struct solver_case {
    const char* name;
    std::vector<std::string> words;
    std::string input;
    std::vector<row_text> rows;   // the single page shown
    std::string after_pager;      // solver message (if any) and report
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const solver_case& c, std::ostream* os) { *os << c.name; }

class MpSolver : public ::testing::TestWithParam<solver_case> {};

TEST_P(MpSolver, MessagesAndReport)
{
    const auto& tc = GetParam();
    const auto r = run_mp(tc.words, tc.input);
    expect_out(banner + pager_text(tc.rows, 1, false) + tc.after_pager, r);
    expect_exit_zero(r);
}

std::vector<row_text> reference_rows(const std::string& re, const std::string& im)
{
    return e2e::compute_mp_rows(re, im, rows_per_page);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MpSolver,
    ::testing::Values(
        // The derivative is exactly 0 at every Newton step: the quotient is
        // 0, nothing moves, and the step limit runs out.
        solver_case{"MinusHalfPeriodTwoNeedsMoreIterations", {"-0.5", "0"}, "2\n",
                    reference_rows("-0.5", "0"),
                    "Need more iterations\n" + report("-0.5 0", 2, 1, "0 0")},
        // No orbit step: the start point itself comes back; the check finds
        // no period there, as the orbit escapes in row 3.
        solver_case{"NegativePeriodReturnsTheStartPoint", {"-.125", "1.25"}, "-3\n",
                    reference_rows("-.125", "1.25"), report("-0.125 1.25", -3, 0, "-0.125 1.25")},
        // The derivative passes 1e4932 before the orbit does: no message.
        solver_case{"DerivativeTooBigFailsSilently", {"2", "0"}, "20\n",
                    {{1, "1 2 0 16\n", false}, {2, "2 6 0 2304\n", true}},
                    report("2 0", 20, 1, "0 0")},
        // |c|^2 = 1e5000 is beyond the bound at the first orbit step.
        solver_case{"OrbitTooBigWritesMessage", {"1e2500", "0"}, "1\n",
                    {{1, "1 1e+2500 0 4e+5000\n", true}},
                    "normz too big\n" + report("1e+2500 0", 1, 1, "0 0")},
        // The typed period is written in full, beyond 16 bits.
        solver_case{"PeriodAbove32767InFull", {"0", "0"}, "40000\n", rows_c_zero(44),
                    report("0 0", 40000, 1, "0 0")},
        solver_case{"OneWordImagIsZero", {"-1"}, "2\n", rows_c_minus_one(44),
                    report("-1 0", 2, 2, "-1 0")},
        solver_case{"ThirdWordIgnored", {"-1", "0", "7"}, "2\n", rows_c_minus_one(44),
                    report("-1 0", 2, 2, "-1 0")}),
    [](const ::testing::TestParamInfo<solver_case>& info) { return info.param.name; });

// End of input answers every prompt with nothing: all 2221 pages (rows up to
// 99944), the header once more after the last prompt, no report.
TEST(MpLongRun, EndOfInputRunsToThePageLimit)
{
    const auto r = run_mp({"-1"}, "", 500.0);
    expect_out(banner + pager_text(rows_c_minus_one(99944), 2221, true), r);
    expect_exit_zero(r);
}

}  // namespace
