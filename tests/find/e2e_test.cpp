// nucleus-find run as a user runs it: words on the command line, the exact
// bytes on standard output and standard error, and the exit status.  The
// centers it reports for a period are compared with what the interactive
// programs report for the same start point and period, typed at their
// first prompt.
#include <algorithm>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "find_e2e_support.h"
#include "harness.h"

namespace {

using namespace find_e2e;

// ---------------------------------------------------------------------------
// Usage errors: one line naming the word, the hint, status 2, nothing on
// standard output.

struct usage_case {
    std::vector<std::string> words;
    const char* message;
};

const usage_case usage_cases[] = {
    {{}, "missing operand REAL (the real part of the start point)"},
    {{"--json"}, "missing operand REAL (the real part of the start point)"},
    {{"abc"}, "invalid number 'abc'"},
    {{"1.5e-3x"}, "invalid number '1.5e-3x'"},  // nucleus-ld would read 0.0015
    {{" 1"}, "invalid number ' 1'"},
    {{"1", "0x10"}, "invalid number '0x10'"},
    {{"."}, "invalid number '.'"},
    {{"1e"}, "invalid number '1e'"},
    {{"-"}, "invalid number '-'"},
    {{"inf"}, "invalid number 'inf'"},
    {{"--", "-1", "-x"}, "invalid number '-x'"},
    {{"1", "2", "3"}, "extra operand '3'"},
    {{"--foo", "1"}, "unrecognized option '--foo'"},
    {{"--foo=3", "1"}, "unrecognized option '--foo'"},
    {{"-x", "1"}, "invalid option -- 'x'"},
    {{"-e5"}, "invalid option -- 'e'"},
    {{"--p=3", "1"}, "option '--p' is ambiguous (--period, --precision, --preperiod, --plot)"},
    // Since --preperiod, "--pr" is ambiguous too; "--prec" still is --precision.
    {{"--pr=8", "1"}, "option '--pr' is ambiguous (--precision, --preperiod)"},
    {{"--prec=8", "1"}, "invalid argument '8' for '--precision': a whole number from 24 to 67108864 is needed"},
    {{"--precision=1e3", "1"}, "invalid argument '1e3' for '--precision': a whole number from 24 to 67108864 is needed"},
    {{"--ld", "--precision=100", "1"},
     "--precision cannot be used with --ld, whose precision is the 64 bits of the 80-bit format"},
    {{"--candidate-limit=0", "1"},
     "invalid argument '0' for '--candidate-limit': a whole number from 1 to 2147483647 is needed"},
    {{"-p"}, "option requires an argument -- 'p'"},
    {{"1", "--period"}, "option '--period' requires an argument"},
    {{"1", "--max"}, "option '--max-period' requires an argument"},
    {{"--ld=1", "1"}, "option '--ld' doesn't allow an argument"},
    {{"--help=me"}, "option '--help' doesn't allow an argument"},
    {{"-p", "0", "1"}, "invalid argument '0' for '--period': a whole number from 1 to 2147483647 is needed"},
    {{"-p", "-3", "1"}, "invalid argument '-3' for '--period': a whole number from 1 to 2147483647 is needed"},
    {{"-p3.5", "1"}, "invalid argument '3.5' for '--period': a whole number from 1 to 2147483647 is needed"},
    {{"--period=2147483648", "1"},
     "invalid argument '2147483648' for '--period': a whole number from 1 to 2147483647 is needed"},
    {{"--max-period=1e5", "1"},
     "invalid argument '1e5' for '--max-period': a whole number from 1 to 2147483647 is needed"},
    {{"--plot=", "1"}, "invalid argument '' for '--plot': a file name is needed"},
};

TEST(FindUsage, BadWordsAreUsageErrors)
{
    for (const auto& x : usage_cases) {
        std::string shown;
        for (const auto& w : x.words) shown += "[" + w + "]";
        SCOPED_TRACE(shown);
        expect_run(run_find(x.words), 2, "",
                   std::string("nucleus-find: ") + x.message + "\nTry 'nucleus-find --help' for more information.\n");
    }
}

// The ways GNU conventions allow of saying the same thing give the same
// run.
TEST(FindUsage, EquivalentCommandLines)
{
    const auto reference = run_find({"--period=4", "-0.125", "1.25"});
    expect_run(reference, 0, reference.out, "");
    ASSERT_NE(reference.out, "");
    const std::vector<std::vector<std::string>> same = {
        {"-p4", "-0.125", "1.25"},
        {"-p", "4", "-.125", "1.25"},
        {"--period", "4", "-0.125", "+1.25"},
        {"--per=4", "-0.125", "1.25"},
        {"-0.125", "1.25", "-p", "4"},
        {"-0.125", "--period=4", "1.25"},
        {"--period=4", "--", "-0.125", "1.25"},
        {"-p", "4", "-1.25e-1", "125E-2"},
        {"-p", "3", "-p", "4", "-0.125", "1.25"},  // the last one counts
    };
    for (const auto& words : same) {
        std::string shown;
        for (const auto& w : words) shown += "[" + w + "]";
        SCOPED_TRACE(shown);
        expect_run(run_find(words), 0, reference.out, "");
    }
}

TEST(FindUsage, HelpAndVersion)
{
    const auto help = run_find({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: nucleus-find [OPTION]... REAL [IMAG]\n", 0), 0u) << help.out;
    for (const char* option : {"-p, --period=N", "--max-period=N", "--ld", "--json", "--plot=FILE.svg",
                               "-h, --help", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // -h too, and it ends the reading where it stands: a bad word after
    // it is never seen.
    expect_run(run_find({"1", "-h", "abc"}), 0, help.out, "");
    expect_run(run_find({"--version", "--foo"}), 0, "nucleus-find (nucleus) " NUCLEUS_VERSION "\n", "");
}

// The options that lines name, a line an option: its short and long names,
// as "-p --period" or "--max-period".
std::set<std::string> options_named(const std::vector<std::string>& headings)
{
    const std::regex name("(^|[^-a-z])(--?[a-z][-a-z]*)");
    std::set<std::string> options;
    for (const std::string& line : headings) {
        std::string names;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator(); ++it)
            names += (names.empty() ? "" : " ") + (*it)[2].str();
        if (!names.empty()) options.insert(names);
    }
    return options;
}

TEST(FindUsage, HelpAndManPageNameTheSameOptions)
{
    // --help: the lines that begin with an option.
    const auto help = run_find({"--help"});
    std::vector<std::string> help_lines;
    std::istringstream help_text(help.out);
    for (std::string line; std::getline(help_text, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start <= 6 && line[start] == '-') help_lines.push_back(line.substr(start, line.find("  ", start) - start));
    }
    // The manual: the tag of each .TP paragraph of OPTIONS, its escapes
    // ("\-", "\fR") and its argument names taken out.
    std::ifstream man(NUCLEUS_FIND_MAN_PAGE);
    ASSERT_TRUE(man) << NUCLEUS_FIND_MAN_PAGE;
    std::vector<std::string> man_tags;
    bool in_options = false, tag_next = false;
    for (std::string line; std::getline(man, line);) {
        if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
        if (!in_options) continue;
        if (tag_next) {
            line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), " ");
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            line = std::regex_replace(line, std::regex(R"(=\s*\S+)"), " ");
            man_tags.push_back(line);
        }
        tag_next = line == ".TP";
    }
    const std::set<std::string> in_help = options_named(help_lines);
    EXPECT_GE(in_help.size(), 10u);
    EXPECT_EQ(in_help, options_named(man_tags));
}

// ---------------------------------------------------------------------------
// Whole outputs

// c = -1, worked out by hand.  Candidate 1: Newton's method gives w - c/1 =
// 0 in the first step and confirms it in the second; the period-1
// component has size 1 and angle 0, a cardioid with an unbounded atom
// domain; -1 lies outside it, where the fixed point of z^2 - 1 that
// Newton's method reaches from z_1 = -1 is (1 - sqrt 5)/2, so
// |mu| = sqrt 5 - 1 = 1.2360680; |c - 0| = 1.  Candidate 2: c is the
// center itself (one Newton step); size 1/2, a disc, atom domain radius
// |z_1| / |dz_2/dc| = 1, mu = 0, so c is inside and the search ends, which
// the closing line says, with c as read.  The columns are the JSON keys;
// both centers are exact in the 176 bits of the kit (64 with --ld).
const char* const minus_one_mp_table =
    "period  center_re  center_im         size  size_angle  shape     domain_radius  contains_start   multiplier     distance  newton_steps  precision_bits\n"
    "     1   0         0          1.00000e+00    0.000000  cardioid            inf  no              1.23607e+00  1.00000e+00             2             176\n"
    "     2  -1         0          5.00000e-01    0.000000  disc        1.00000e+00  yes             0.00000e+00  0.00000e+00             1             176\n"
    "end: c lies inside the component of period 2, found at step 2; c = -1 + 0i\n";

const char* const minus_one_ld_table =
    "period  center_re              center_im                    size  size_angle  shape     domain_radius  contains_start   multiplier     distance  newton_steps  precision_bits\n"
    "     1   0.000000000000000000  0.000000000000000000  1.00000e+00    0.000000  cardioid            inf  no              1.23607e+00  1.00000e+00             2              64\n"
    "     2  -1.000000000000000000  0.000000000000000000  5.00000e-01    0.000000  disc        1.00000e+00  yes             0.00000e+00  0.00000e+00             1              64\n"
    "end: c lies inside the component of period 2, found at step 2; c = -1 + 0i\n";

// An unbounded domain is null in JSON, as an unknown multiplier is; the
// last object is the end, without a "period" key.
const char* const minus_one_mp_json =
    "{\"period\": 1, \"center_re\": \"0\", \"center_im\": \"0\", \"size\": \"1.00000e+00\", \"size_angle\": \"0.000000\", "
    "\"shape\": \"cardioid\", \"domain_radius\": null, \"contains_start\": false, \"multiplier\": \"1.23607e+00\", "
    "\"distance\": \"1.00000e+00\", \"newton_steps\": 2, \"precision_bits\": 176}\n"
    "{\"period\": 2, \"center_re\": \"-1\", \"center_im\": \"0\", \"size\": \"5.00000e-01\", \"size_angle\": \"0.000000\", "
    "\"shape\": \"disc\", \"domain_radius\": \"1.00000e+00\", \"contains_start\": true, \"multiplier\": \"0.00000e+00\", "
    "\"distance\": \"0.00000e+00\", \"newton_steps\": 1, \"precision_bits\": 176}\n"
    "{\"end\": \"inside\", \"inside_period\": 2, \"last_step\": 2, \"c_re\": \"-1\", \"c_im\": \"0\"}\n";

TEST(FindOutput, MinusOneTableAndJson)
{
    expect_run(run_find({"-1"}), 0, minus_one_mp_table, "");
    expect_run(run_find({"--ld", "-1"}), 0, minus_one_ld_table, "");
    expect_run(run_find({"--json", "-1"}), 0, minus_one_mp_json, "");
}

// A negative zero prints as 0: from -1 - 0i the imaginary parts of the
// centers, and of the sizes whose angle is printed, are negative zeros, and
// so is c's own.
TEST(FindOutput, NegativeZeroPrintsAsZero)
{
    expect_run(run_find({"-1", "-0"}), 0, minus_one_mp_table, "");
    expect_run(run_find({"--ld", "-1", "-0.0"}), 0, minus_one_ld_table, "");
}

// Exit status 1, with the reason on standard error.
TEST(FindOutput, NoneFound)
{
    struct none_case {
        std::vector<std::string> words;
        const char* reason;
        const char* end;  // the closing line on standard output
    };
    const char* const given_two = "end: the given period 2 gave no component; c = -0.5 + 0i\n";
    const none_case cases[] = {
        {{"3"},
         "the orbit of 0 escaped at step 1, before any candidate period",
         "end: the orbit of 0 escaped at step 1: c lies outside the set; c = 3 + 0i\n"},
        {{"--ld", "0", "-2.5"},
         "the orbit of 0 escaped at step 1, before any candidate period",
         "end: the orbit of 0 escaped at step 1: c lies outside the set; c = 0 - 2.5i\n"},
        // The derivative of z_2 at -1/2 is exactly 0: the kit divides by
        // zero to zero and Newton's method stands still for its 32 steps;
        // nucleus-ld would end through its divide hook, nucleus-find --ld
        // records the fault and goes on.
        {{"-p", "2", "-0.5"}, "period 2: Newton's method did not converge in 32 steps", given_two},
        {{"--ld", "-p", "2", "-0.5"}, "period 2: an overflow, invalid operation or division by zero", given_two},
        // (0.3 is no binary fraction: the note gives the 64-bit number held,
        // the nearest to 3/10, to 21 digits, computed apart in Python's
        // fractions; the end echoes the words as typed.)
        {{"--ld", "-p2", "-0.5", "0.3"},
         "period 2: Newton's method did not converge in 16 steps",
         "note: c was rounded to 64-bit extended reals: -0.5 + 0.300000000000000000011i\n"
         "end: the given period 2 gave no component; c = -0.5 + 0.3i\n"},
        // |c|^2 passes the bound at the first orbit step; in extended reals
        // it overflows on the way, where nucleus-ld would stop with status 3.
        {{"-p", "1", "1e3000"},
         "period 1: the orbit grew past the overflow bound in Newton's method",
         "end: the given period 1 gave no component; c = 1e+3000 + 0i\n"},
        {{"--ld", "-p", "1", "1e3000"},
         "period 1: an overflow, invalid operation or division by zero",
         "note: c was rounded to 64-bit extended reals: 9.99999999999999999986e+2999 + 0i\n"
         "end: the given period 1 gave no component; c = 1e3000 + 0i\n"},
        {{"-p", "20", "2"},
         "period 20: the derivative grew past the overflow bound in Newton's method",
         "end: the given period 20 gave no component; c = 2 + 0i\n"},
    };
    for (const auto& x : cases) {
        std::string shown;
        for (const auto& w : x.words) shown += "[" + w + "]";
        SCOPED_TRACE(shown);
        expect_run(run_find(x.words), 1, x.end, std::string("nucleus-find: no component found: ") + x.reason + "\n");
        // The JSON end carries the reason too, for a reader of the lines alone.
        auto words = x.words;
        words.insert(words.begin(), "--json");
        const auto json = run_find(words);
        EXPECT_EQ(json.exit_status, 1);
        EXPECT_NE(json.out.find(std::string(", \"none_found\": \"") + x.reason + "\", \"last_step\": "), std::string::npos)
            << json.out;
    }
}

// At the period-304 start point candidate 2 reaches the period-1 nucleus
// found before: a candidate that finds nothing new.  With a limit of one
// such candidate the walk stops at the next partial, step 3, and the
// closing line says why (status 0 for the component found, nothing on
// standard error); without it, the search goes on to 304.
TEST(FindOutput, CandidateLimitIsReported)
{
    const std::vector<std::string> words = {"--candidate-limit=1", "-.31858988", ".62252567"};
    const auto table = run_find(words);
    EXPECT_EQ(table.exit_status, 0);
    EXPECT_EQ(table.err, "");
    const auto table_lines = lines_of(table.out);
    ASSERT_EQ(table_lines.size(), 3u) << table.out;
    EXPECT_EQ(split_words(table_lines[1])[0], "1");
    EXPECT_EQ(table_lines[2],
              "end: 1 candidate period found no new component, the limit (--candidate-limit), and the walk stopped "
              "at step 3; c = -0.31858988 + 0.62252567i");

    std::vector<std::string> json_words = words;
    json_words.insert(json_words.begin(), "--json");
    const auto json = run_find(json_words);
    EXPECT_EQ(json.exit_status, 0);
    EXPECT_EQ(json.err, "");
    const auto json_lines = lines_of(json.out);
    ASSERT_EQ(json_lines.size(), 2u) << json.out;
    EXPECT_EQ(json_lines[0].rfind("{\"period\": 1,", 0), 0u);
    EXPECT_EQ(json_lines[1],
              "{\"end\": \"candidate_limit\", \"last_step\": 3, \"c_re\": \"-0.31858988\", \"c_im\": \"0.62252567\"}");
}

// The step limit ends a search as the candidate limit does: said in the
// closing line.  Within 10 steps the period-304 start point has the
// partials 1, 2, 3 and 8, and candidate 2 reaches the period-1 nucleus.
TEST(FindOutput, StepLimitIsReported)
{
    const auto r = run_find({"--max-period=10", "-.31858988", ".62252567"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    std::vector<std::string> periods;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) periods.push_back(split_words(lines[i])[0]);
    EXPECT_EQ(periods, (std::vector<std::string>{"1", "3", "8"}));
    EXPECT_EQ(lines.back(),
              "end: the walk reached the step limit of 10 (--max-period) without finding a component that holds c; "
              "c = -0.31858988 + 0.62252567i");
}

// ---------------------------------------------------------------------------
// The same centers as the interactive programs

struct start_point {
    const char* re;
    const char* im;
    int period;
};

const start_point start_points[] = {
    {"-0.125", "1.25", 4},
    {"-0.31858988", "0.62252567", 304},
    {"-0.31856978", "0.62255716", 1900},
    {"-0.3053724787377", "0.6211969839166", 3275},
    {"-0.3053724901474", "0.6211969748652", 26200},
};

struct interactive_report {
    std::string re, im;
    int found_period = -1;
};

// The report of nucleus-mp with the period typed at the first prompt:
// "Found period P center=\nRE IM\n".
interactive_report mp_report(const start_point& s)
{
    const auto r = run_program(mp_program, {s.re, s.im}, std::to_string(s.period) + "\n");
    EXPECT_EQ(r.exit_status, 0);
    interactive_report rep;
    const auto lines = lines_of(r.out);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto words = split_words(lines[i]);
        if (words.size() == 4 && words[0] == "Found" && words[1] == "period" && words[3] == "center=") {
            rep.found_period = std::atoi(words[2].c_str());
            const auto center = split_words(lines[i + 1]);
            if (center.size() == 2) rep.re = center[0], rep.im = center[1];
        }
    }
    return rep;
}

// The report of nucleus-ld: "Found center=(%21.18Lf %21.18Lf) period=%ld".
interactive_report ld_report(const start_point& s)
{
    const auto r = run_program(ld_program, {s.re, s.im}, std::to_string(s.period) + "\n");
    EXPECT_EQ(r.exit_status, 0);
    interactive_report rep;
    const std::string key = "Found center=(";
    const auto at = r.out.find(key);
    if (at == std::string::npos) return rep;
    const std::string rest = r.out.substr(at + key.size());
    const auto close = rest.find(')');
    const auto center = split_words(rest.substr(0, close));
    if (center.size() == 2) rep.re = center[0], rep.im = center[1];
    const auto period_at = rest.find("period=", close);
    if (period_at != std::string::npos) rep.found_period = std::atoi(rest.c_str() + period_at + 7);
    return rep;
}

// The table row of period p: its words.
std::vector<std::string> row_of_period(const std::string& table, int p)
{
    for (const auto& line : lines_of(table)) {
        const auto words = split_words(line);
        if (!words.empty() && words[0] == std::to_string(p)) return words;
    }
    return {};
}

// Runs nucleus-find with these words and returns the words of its table
// row of period p, after checking that the run went well and that the row
// holds the interactive report's center.
std::vector<std::string> expect_interactive_center(const std::vector<std::string>& words, int p,
                                                   const interactive_report& rep)
{
    const auto r = run_find(words);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const auto row = row_of_period(r.out, p);
    EXPECT_GE(row.size(), 8u) << r.out;
    if (row.size() < 8) return row;
    EXPECT_EQ(row[1], rep.re);
    EXPECT_EQ(row[2], rep.im);
    return row;
}

TEST(FindInteractive, GivenPeriodGivesTheInteractiveCenter)
{
    for (const auto& s : start_points) {
        SCOPED_TRACE(s.period);
        for (const bool ld : {false, true}) {
            SCOPED_TRACE(ld ? "nucleus-ld" : "nucleus-mp");
            const interactive_report rep = ld ? ld_report(s) : mp_report(s);
            ASSERT_EQ(rep.found_period, s.period);
            std::vector<std::string> words = {"-p", std::to_string(s.period), s.re, s.im};
            if (ld) words.insert(words.begin(), "--ld");
            expect_interactive_center(words, s.period, rep);
        }
    }
}

// Near the Feigenbaum point the interactive programs' check says 2048 at
// the center of period 4096 (|z_2048| is small there, not 0); nucleus-find
// gives the same center and confirms the period 4096.
TEST(FindInteractive, SameCenterWhereTheCheckMisreadsThePeriod)
{
    const start_point s{"-1.401155189092", "0", 4096};
    const interactive_report rep = mp_report(s);
    EXPECT_EQ(rep.found_period, 2048);
    expect_interactive_center({"-p", "4096", s.re, s.im}, 4096, rep);
}

// Without a period: the README's start points list the component of their
// period with the center nucleus-mp reports for it.
TEST(FindInteractive, SearchFindsTheInteractiveCenter)
{
    for (const auto& s : start_points) {
        if (s.period == 4 || s.period == 26200) continue;  // outside the set; long
        SCOPED_TRACE(s.period);
        const auto row = expect_interactive_center({s.re, s.im}, s.period, mp_report(s));
        ASSERT_GE(row.size(), 8u);
        EXPECT_EQ(row[7], "yes");  // contains_start
        // ... and it is the last row: the search ended there, as the
        // closing line says.
        const auto lines = lines_of(run_find({s.re, s.im}).out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(split_words(lines[lines.size() - 2])[0], std::to_string(s.period));
        EXPECT_EQ(lines.back().rfind("end: c lies inside the component of period " + std::to_string(s.period) + ",", 0),
                  0u)
            << lines.back();
    }
}

// ---------------------------------------------------------------------------
// Files and streams

std::string scratch_path(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/nucleus-find-e2e-" + std::to_string(::getpid()) + "-" + name;
}

TEST(FindFiles, PlotIsWrittenBeforeTheOutput)
{
    const std::string path = scratch_path("plot.svg");
    const auto r = run_find({"--plot=" + path, "-1"});
    expect_run(r, 0, minus_one_mp_table, "");
    std::ifstream in(path);
    std::stringstream svg;
    svg << in.rdbuf();
    EXPECT_EQ(svg.str().rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.str().find("</svg>\n"), std::string::npos);
    std::remove(path.c_str());
}

TEST(FindFiles, WriteErrorsNameTheFile)
{
    expect_run(run_find({"--plot=/nonexistent-dir-of-nucleus-find/x.svg", "-1"}), 2, "",
               "nucleus-find: cannot write '/nonexistent-dir-of-nucleus-find/x.svg': No such file or directory\n");
    // Opens fine, fails at the write: still named, still nothing on stdout.
    expect_run(run_find({"--plot", "/dev/full", "-1"}), 2, "",
               "nucleus-find: cannot write '/dev/full': No space left on device\n");
}

TEST(FindFiles, StandardOutputWriteError)
{
    e2e::run_request request;
    request.program = find_program;
    request.argv0 = "nucleus-find";
    request.words = {"-1"};
    request.output = e2e::output_kind::file;
    request.output_path = "/dev/full";
    const auto r = e2e::run(request);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "nucleus-find: write error: No space left on device\n");
}

// On a terminal a short search shows no progress line: the terminal gets
// the table and nothing else (the line discipline turns each newline into
// a carriage return and a newline).  The terminal is wide enough for the
// table, which is then the very table of a pipe.
TEST(FindFiles, QuickSearchOnATerminalShowsOnlyTheTable)
{
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 250;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        ::execl(find_program.c_str(), "nucleus-find", "-1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            seen.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EIO once the program has closed the terminal
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string plain;
    for (char ch : seen)
        if (ch != '\r') plain += ch;
    EXPECT_EQ(seen.size(), plain.size() + static_cast<std::size_t>(std::count(plain.begin(), plain.end(), '\n')));
    const proofs_apart p = without_proofs(plain);
    EXPECT_TRUE(p.rest == minus_one_mp_table) << e2e::first_difference(minus_one_mp_table, p.rest);
    EXPECT_EQ(p.uncertified, 0);
}

}  // namespace
