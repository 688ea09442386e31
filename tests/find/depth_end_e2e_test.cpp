// nucleus-find run as a user runs it, at depth and at the ends of a run:
// the precision a start point's digits ask for, the limit of extended
// reals, a zero part that Newton's method leaves as a residue, a precision
// forced by the user, a run stopped by a signal (what was found is kept,
// the picture is not lost), and a picture whose write fails.  The deep
// digits themselves are judged against the independent table of
// tests/deep.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "find_e2e_support.h"
#include "harness.h"

namespace {

using namespace find_e2e;

// The island of period 36025 = 3275 * 11 on the antenna of the period-3275
// cardioid, and a start point inside it (tests/deep/components.txt, row
// chain11.in, computed independently on MPFR at 276 and 552 bits): its size
// is 2.23409e-20, below 2^-60 |c|.
const char* const chain11_re = "-0.30537249526793027188629919068967";
const char* const chain11_im = "0.62119697085961471363419074340912";
const char* const chain11_center_re = "-0.3053724952679302718882803556139819297731";
const char* const chain11_center_im = "0.6211969708596147136331581992322571257781";

// The digits of a reference rounded to `digits` after the point (the
// reference has more, and none of them is a 5 followed by zeros).
std::string rounded(const std::string& reference, std::size_t digits)
{
    const std::size_t point = reference.find('.');
    std::string head = reference.substr(0, point + 1 + digits);
    if (reference[point + 1 + digits] < '5') return head;
    // Carry from the last digit on (the references here hold no run of nines).
    for (std::size_t i = head.size(); i-- > 0;) {
        if (head[i] == '.' || head[i] == '-') continue;
        if (head[i] != '9') {
            ++head[i];
            break;
        }
        head[i] = '0';
    }
    return head;
}

std::vector<std::string> row_with_period(const std::string& table, const std::string& period)
{
    for (const auto& line : lines_of(table)) {
        const auto words = split_words(line);
        if (!words.empty() && words[0] == period) return words;
    }
    return {};
}

// Extended reals cannot give the center of a component of size 2e-20: the
// run says so (status 1, the reason, and a note before the closing line)
// instead of printing a center 17 sizes off.  Without --ld the kit gives
// all 37 digits.
TEST(FindDepth, ExtendedRealsKnowTheirLimit)
{
    const std::string reason =
        "period 36025: the component (size 2.23409e-20) is smaller than 80-bit extended reals resolve; run "
        "without --ld for its center";
    const auto ld = run_find({"--ld", "-p", "36025", chain11_re, chain11_im});
    EXPECT_EQ(ld.exit_status, 1);
    EXPECT_EQ(ld.err, "nucleus-find: no component found: " + reason + "\n");
    // (The start point's 32 digits are rounded to 64 bits: a note says so,
    // and the end echoes them as typed.)
    const auto ld_lines = lines_of(ld.out);
    ASSERT_EQ(ld_lines.size(), 3u) << ld.out;
    EXPECT_EQ(ld_lines[0].rfind("note: c was rounded to 64-bit extended reals: ", 0), 0u) << ld_lines[0];
    EXPECT_EQ(ld_lines[1], "note: " + reason);
    EXPECT_EQ(ld_lines[2], std::string("end: the given period 36025 gave no component; c = ") + chain11_re + " + " +
                               chain11_im + "i");

    const auto mp = run_find({"-p", "36025", chain11_re, chain11_im});
    EXPECT_EQ(mp.exit_status, 0);
    EXPECT_EQ(mp.err, "");
    const auto row = row_with_period(mp.out, "36025");
    ASSERT_EQ(row.size(), 14u) << mp.out;
    EXPECT_EQ(row[1], rounded(chain11_center_re, 37));
    EXPECT_EQ(row[2], rounded(chain11_center_im, 37));
    EXPECT_EQ(row[7], "yes");
    EXPECT_EQ(row[11], "176");
}

// The period-2 row on the way to -1.1510706442802969 + 0.1992022503209461i:
// the center -1 lies on the real axis, and the imaginary part Newton's
// method leaves (about 1e-86, far below what 176 bits resolve at |c| ~ 1)
// prints as 0.
TEST(FindDepth, ResidueOfAZeroPartPrintsZero)
{
    const auto r = run_find({"-1.1510706442802969", "0.1992022503209461"});
    EXPECT_EQ(r.exit_status, 0);
    const auto row = row_with_period(r.out, "2");
    ASSERT_EQ(row.size(), 14u) << r.out;
    EXPECT_EQ(row[1], "-1");
    EXPECT_EQ(row[2], "0");
}

// --precision forces the working precision: at 100 bits the period-304
// center gets the 27 digits those bits resolve (the reference of the
// interactive programs' examples, rounded), and the row says 100; at 64
// bits the component of size 2e-20 is out of reach, and the run says the
// precision stopped it.
TEST(FindDepth, ForcedPrecision)
{
    const auto r = run_find({"--precision=100", "-p", "304", "-0.31858988", "0.62252567"});
    EXPECT_EQ(r.exit_status, 0);
    const auto row = row_with_period(r.out, "304");
    ASSERT_EQ(row.size(), 14u) << r.out;
    EXPECT_EQ(row[1], rounded("-0.3185909308055748609654761486814793989240", 27));
    EXPECT_EQ(row[2], rounded("0.6225250864425321246625414213043365555623", 27));
    EXPECT_EQ(row[11], "100");

    const auto low = run_find({"--precision=64", "-p", "36025", chain11_re, chain11_im});
    EXPECT_EQ(low.exit_status, 1);
    EXPECT_EQ(low.err,
              "nucleus-find: no component found: period 36025: Newton's method stalled at the limit of the "
              "working precision\n");
}

// A start point with more digits than 176 bits carry is read at the bits
// its digits need: 60 significant digits are 208 bits and 8 more, so even
// the period-1 component, which holds it, is solved beyond the kit's 176
// bits, at the narrowest width of the full precision that holds 208 bits,
// 240.
TEST(FindDepth, StartPointDigitsSetThePrecision)
{
    const auto r = run_find(
        {"--json", "-p", "1", "-0.100000000000000000000000000000000000000000000000000000000001", "0"});
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_NE(lines[0].find("\"center_re\": \"0\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"precision_bits\": 240"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1],
              "{\"end\": \"period\", \"last_step\": 0, \"c_re\": "
              "\"-0.100000000000000000000000000000000000000000000000000000000001\", \"c_im\": \"0\"}");
}

// --radius: the lowest period of a nucleus within R of c, proven by the
// balls of the disc and its parts (disc_e2e_test.py checks many more discs
// against an independent reference).  Around -0.12 + 0.74i a disc of 0.02
// holds the period-3 bulb's nucleus (at -0.1226 + 0.7449i, 0.0055 away) and
// no nucleus of period 1 or 2 (0 and -1 lie 0.75 and 1.13 away).  At the
// period-304 start point, 1.2020e-6 from the nucleus nucleus-mp gives, a disc
// of twice that holds period 304 and no lower one; a disc of 0.3 holds the
// period-3 nucleus (0.231 away), while the ball of period 1 takes in 0
// (0.699 away), which lies outside and is not listed.
TEST(FindDepth, RadiusFindsTheLowestPeriodInTheDisc)
{
    struct radius_case {
        std::vector<std::string> words;
        std::string period;
        std::string end_begins, end_ends;
    };
    const radius_case cases[] = {
        {{"--radius=0.02", "-0.12", "0.74"},
         "3",
         "end: the lowest period of a nucleus within 0.02 of c is 3, proven over ",
         "; c = -0.12 + 0.74i"},
        {{"--radius=2.404e-6", "-0.31858988", "0.62252567"},
         "304",
         "end: the lowest period of a nucleus within 2.404e-06 of c is 304, proven over ",
         "; c = -0.31858988 + 0.62252567i"},
        {{"--radius=0.3", "-0.31858988", "0.62252567"},
         "3",
         "end: the lowest period of a nucleus within 0.3 of c is 3, proven over ",
         "; c = -0.31858988 + 0.62252567i"},
    };
    for (const auto& x : cases) {
        SCOPED_TRACE(x.words[0]);
        const auto r = run_find(x.words);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        const auto lines = lines_of(r.out);
        // The header, the one component, the end: nothing from outside.
        ASSERT_EQ(lines.size(), 3u) << r.out;
        EXPECT_EQ(split_words(lines[1])[0], x.period);
        EXPECT_EQ(lines.back().rfind(x.end_begins, 0), 0u) << lines.back();
        ASSERT_GE(lines.back().size(), x.end_ends.size());
        EXPECT_EQ(lines.back().substr(lines.back().size() - x.end_ends.size()), x.end_ends);
    }
    // The component is the one the period gives alone (its Newton steps
    // differ: the search by radius solves again to certify it; and so may
    // the bound of its proof, made on that solve's orbit).
    auto given = row_with_period(run_find({"-p", "304", "-0.31858988", "0.62252567"}).out, "304");
    auto by_radius = row_with_period(run_find({"--radius=2.404e-6", "-0.31858988", "0.62252567"}).out, "304");
    ASSERT_EQ(given.size(), 14u);
    ASSERT_EQ(by_radius.size(), 14u);
    EXPECT_EQ(given[12], "yes");
    EXPECT_EQ(by_radius[12], "yes");
    given.resize(12);
    by_radius.resize(12);
    given.erase(given.begin() + 10);
    by_radius.erase(by_radius.begin() + 10);
    EXPECT_EQ(by_radius, given);

    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--radius=0", "1"}, "invalid argument '0' for '--radius': a positive decimal number is needed"},
        {{"--radius=-1e-5", "1"}, "invalid argument '-1e-5' for '--radius': a positive decimal number is needed"},
        {{"--radius=x", "1"}, "invalid argument 'x' for '--radius': a positive decimal number is needed"},
        {{"--radius=1e-5", "-p", "3", "1"},
         "--radius cannot be used with --period: it finds the lowest period in the disc itself, in the "
         "multi-precision arithmetic"},
        {{"--radius=1e-5", "--ld", "1"},
         "--radius cannot be used with --ld: it finds the lowest period in the disc itself, in the "
         "multi-precision arithmetic"},
    };
    for (const auto& [words, message] : bad) {
        SCOPED_TRACE(message);
        expect_run(run_find(words), 2, "",
                   "nucleus-find: " + message + "\nTry 'nucleus-find --help' for more information.\n");
    }
}

// A search that would run for ever (the orbit of the Feigenbaum point
// passes ever nearer to 0) stopped by a signal: with --json every component
// found is already out, flushed when confirmed; the last object says the
// run was interrupted; the status is 128 + the signal, with nothing on
// standard error.  The table comes out too, with its closing line.
TEST(FindEnds, StopSignalKeepsWhatWasFound)
{
    const std::vector<std::string> words = {"--max-period=2147483647", "-1.401155189092050600527", "0"};
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        std::vector<std::string> json_words = words;
        json_words.insert(json_words.begin(), "--json");
        // Three components written: the signal comes while the walk goes on.
        const auto json = e2e::run_and_signal(find_request(json_words), sig, "\"period\": 4,", 60.0);
        EXPECT_EQ(json.term_signal, 0);
        EXPECT_EQ(json.exit_status, 128 + sig);
        EXPECT_EQ(json.err, "");
        const auto lines = lines_of(json.out);
        ASSERT_GE(lines.size(), 4u) << json.out;
        EXPECT_EQ(lines[0].rfind("{\"period\": 1,", 0), 0u);
        EXPECT_EQ(lines[1].rfind("{\"period\": 2,", 0), 0u);
        EXPECT_EQ(lines[2].rfind("{\"period\": 4,", 0), 0u);
        EXPECT_EQ(lines.back().rfind("{\"end\": \"interrupted\", \"last_step\": ", 0), 0u) << lines.back();

        const auto table = e2e::run_and_signal(find_request(words), sig, "", 0.5);
        EXPECT_EQ(table.exit_status, 128 + sig);
        EXPECT_EQ(table.err, "");
        const auto rows = lines_of(table.out);
        ASSERT_GE(rows.size(), 3u) << table.out;
        EXPECT_EQ(rows[0].rfind("period  center_re", 0), 0u);
        EXPECT_EQ(rows.back().rfind("end: interrupted at step ", 0), 0u) << rows.back();
    }
}

std::string scratch_path(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/nucleus-find-end-" + std::to_string(::getpid()) + "-" + name;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The picture of a run that is stopped is the picture of what was walked,
// complete; the picture of a run whose write fails (the file system full)
// is the old one, whole; no temporary file is left beside it.
TEST(FindEnds, PictureIsReplacedWholeOrNotAtAll)
{
    const std::string path = scratch_path("keep.svg");
    const std::string old_picture = "<svg>the picture of an earlier run</svg>\n";
    std::ofstream(path) << old_picture;

    auto request = find_request({"--plot=" + path, "-0.31858988", "0.62252567"});
    request.file_size_limit = 4096;  // the picture is longer than that
    const auto failed = e2e::run(request);
    EXPECT_EQ(failed.exit_status, 2);
    EXPECT_EQ(failed.err, "nucleus-find: cannot write '" + path + "': File too large\n");
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(contents(path), old_picture);

    const auto stopped = e2e::run_and_signal(
        find_request({"--plot=" + path, "--max-period=2147483647", "-1.401155189092050600527", "0"}), SIGINT, "",
        0.5);
    EXPECT_EQ(stopped.exit_status, 130);
    const std::string svg = contents(path);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);

    // Nothing but the picture in its directory came of it.
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string stem = path.substr(path.rfind('/') + 1);
    std::FILE* ls = ::popen(("ls -a " + dir).c_str(), "r");
    ASSERT_NE(ls, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, ls)) {
        const std::string name(line, std::strlen(line) - 1);
        if (name != stem) {
            EXPECT_EQ(name.find(stem), std::string::npos) << "left beside the picture: " << name;
        }
    }
    ::pclose(ls);
    std::remove(path.c_str());
}

}  // namespace
