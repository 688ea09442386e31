// nucleus-find -m and --preperiod run as a user runs them: the table, the
// JSON lines, the named ends, the usage errors.  The expected numbers come
// from the math of the points (c = i: z = i, -1 + i, -i, -1 + i, ...;
// c = -2: z = -2, 2, 2, ...) and from the cubic whose roots are the
// points of preperiod 3 and period 1, solved here on MPFR.
#include <mpfr.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <csignal>
#include <cmath>
#include <string>
#include <vector>

#include "find_e2e_support.h"
#include "misiurewicz_reference.h"

namespace {

using namespace find_e2e;

const std::string header =
    "preperiod  period  point_re  point_im   multiplier  multiplier_angle  domain_size     distance  newton_steps  "
    "precision_bits\n";

// The words of each line of a table, header first.
std::vector<std::vector<std::string>> table_rows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& line : lines_of(out)) rows.push_back(split_words(line));
    return rows;
}

// The run with each row's proof (the last two columns, or the JSON keys)
// taken out, every row listed certified (the proofs themselves are judged
// in misiurewicz_certify_test.cpp).
e2e::run_result proved(e2e::run_result r)
{
    const proofs_apart p = without_proofs(r.out);
    EXPECT_EQ(p.uncertified, 0) << r.out;
    EXPECT_GT(p.certified, 0) << r.out;
    r.out = p.rest;
    return r;
}

// The point i: rho = 2(-1 + i) 2(-i) = 4 + 4i, |rho| = 4 sqrt 2, arg pi/4;
// the scale |z_1| / |d(z_3 + z_1)/dc| = 1 / |-4 - 2i| = 1 / sqrt 20.
void expect_point_i(const std::vector<std::string>& row, const std::string& distance)
{
    ASSERT_EQ(row.size(), 10u);
    EXPECT_EQ(row[0], "2");
    EXPECT_EQ(row[1], "2");
    EXPECT_EQ(row[2], "0");
    EXPECT_EQ(row[3], "1");
    EXPECT_EQ(row[4], "5.65685e+00");
    EXPECT_EQ(row[5], "0.785398");
    EXPECT_EQ(row[6], "2.23607e-01");
    EXPECT_EQ(row[7], distance);
    EXPECT_GT(std::stoi(row[8]), 0);
    EXPECT_EQ(row[9], "176");
}

TEST(FindMisiurewicz, AskedTooHighPrintsTheLeastPair)
{
    // (4, 2) and (2, 4) beside i: the point is i, and it is (2, 2).
    for (const char* pair : {"--preperiod=4 -p 2", "--preperiod=2 -p 4"}) {
        std::vector<std::string> words = split_words(pair);
        words.push_back("0.0002");
        words.push_back("1.0001");
        const auto r = proved(run_find(words));
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        const auto rows = table_rows(r.out);
        ASSERT_EQ(rows.size(), 3u) << r.out;
        EXPECT_EQ(lines_of(r.out)[0] + "\n", header);
        // |0.0002 + 0.0001i| = sqrt 5 10^-4.
        expect_point_i(rows[1], "2.23607e-04");
        const std::string asked = pair[12] == '4' ? "preperiod 4 and period 2" : "preperiod 2 and period 4";
        EXPECT_EQ(lines_of(r.out)[2], "end: the given " + asked +
                                          " were solved: the point has preperiod 2 and period 2; c = 0.0002 + 1.0001i");
    }
}

TEST(FindMisiurewicz, JsonRowAndEnd)
{
    const auto r =
        proved(run_find({"--json", "--preperiod=2", "-p", "2", "-0.1369272270507180298", "0.9209450286028789387"}));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // The distance to i: |-0.13692722705 - 0.07905497139i| = 0.158110.
    const std::string before_steps =
        "{\"preperiod\": 2, \"period\": 2, \"point_re\": \"0\", \"point_im\": \"1\", \"multiplier\": \"5.65685e+00\", "
        "\"multiplier_angle\": \"0.785398\", \"domain_size\": \"2.23607e-01\", \"distance\": \"1.58110e-01\", "
        "\"newton_steps\": ";
    EXPECT_EQ(lines[0].substr(0, before_steps.size()), before_steps);
    const std::string tail = ", \"precision_bits\": 176}";
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
    EXPECT_EQ(lines[1], "{\"end\": \"preperiod\", \"asked_preperiod\": 2, \"asked_period\": 2, \"c_re\": "
                        "\"-0.1369272270507180298\", \"c_im\": \"0.9209450286028789387\"}");
}

// The real root of c^3 + 2c^2 + 2c + 2 (z_3 + z_2 = c (c^3 + 2c^2 + 2c + 2))
// with 37 digits after the point, and |2 z_3| there.
void cubic_point(std::string& text, std::string& multiplier)
{
    mpfr_t x, f;
    mpfr_inits2(300, x, f, static_cast<mpfr_ptr>(nullptr));
    reference_cubic_root(x);
    char buffer[128];
    mpfr_snprintf(buffer, sizeof buffer, "%.37Rf", x);
    text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    // z_3 = (c^2 + c)^2 + c
    mpfr_sqr(f, x, MPFR_RNDN);
    mpfr_add(f, f, x, MPFR_RNDN);
    mpfr_sqr(f, f, MPFR_RNDN);
    mpfr_add(f, f, x, MPFR_RNDN);
    mpfr_mul_2ui(f, f, 1, MPFR_RNDN);
    mpfr_abs(f, f, MPFR_RNDN);
    mpfr_snprintf(buffer, sizeof buffer, "%.5Re", f);
    multiplier = buffer;
    mpfr_clears(x, f, static_cast<mpfr_ptr>(nullptr));
}

TEST(FindMisiurewicz, TrapsReachTheirTargets)
{
    std::string cubic, cubic_multiplier;
    cubic_point(cubic, cubic_multiplier);
    ASSERT_EQ(cubic.substr(0, 20), "-1.54368901269207636");
    // Plain Newton on z_4 - z_3 reaches -2 from here; the answer is the
    // (3, 1) point, whose multiplier 2 z_3 is real and negative.
    const auto r = run_find({"--preperiod=3", "-p", "1", "--", "-2.144491420884292986"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const auto rows = table_rows(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[1][0], "3");
    EXPECT_EQ(rows[1][1], "1");
    EXPECT_EQ(rows[1][2], cubic);
    EXPECT_EQ(rows[1][3], "0");
    EXPECT_EQ(rows[1][4], cubic_multiplier);
    EXPECT_EQ(rows[1][5], "3.141593");
    EXPECT_EQ(lines_of(r.out)[2], "end: the given preperiod 3 and period 1 were solved: the point has preperiod 3 and "
                                  "period 1; c = -2.144491420884292986 + 0i");
}

TEST(FindMisiurewicz, FoundWithoutBeingTold)
{
    // Beside i and beside -2: the walk's near-returns lead to the point,
    // listed with its least pair, and the run names its end.
    struct start {
        const char *re, *im;
        std::vector<std::string> want;  // preperiod, period, point_re, point_im
    };
    const start starts[] = {
        {"0.0002", "1.0001", {"2", "2", "0", "1"}},
        {"-1.9996", "0.0003", {"2", "1", "-2", "0"}},
        {"-1.54369", "0.00001", {"3", "1", "", "0"}},
    };
    std::string cubic, unused;
    cubic_point(cubic, unused);
    for (const start& s : starts) {
        const auto r = run_find({"-m", "--", s.re, s.im});
        EXPECT_EQ(r.exit_status, 0) << s.re;
        EXPECT_EQ(r.err, "");
        bool seen = false;
        for (const auto& row : table_rows(r.out)) {
            if (row.size() < 4) continue;
            const std::string re = s.want[2].empty() ? cubic : s.want[2];
            seen = seen || (row[0] == s.want[0] && row[1] == s.want[1] && row[2] == re && row[3] == s.want[3]);
        }
        EXPECT_TRUE(seen) << r.out;
        const auto lines = lines_of(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().substr(0, 5), "end: ") << r.out;
    }
}

TEST(FindMisiurewicz, NoneFoundIsSaid)
{
    // At c = 0 every factor of the (2, 2) solve vanishes: no Newton step.
    const auto r = run_find({"--preperiod=2", "-p", "2", "0", "0"});
    expect_run(r, 1, "end: the given preperiod 2 and period 2 gave no point; c = 0 + 0i\n",
               "nucleus-find: no Misiurewicz point found: preperiod 2, period 2: Newton's method did not converge\n");
    const auto j = run_find({"--json", "--preperiod=2", "-p", "2", "0", "0"});
    expect_run(j, 1,
               "{\"end\": \"preperiod\", \"none_found\": \"preperiod 2, period 2: Newton's method did not converge\", "
               "\"asked_preperiod\": 2, \"asked_period\": 2, \"c_re\": \"0\", \"c_im\": \"0\"}\n",
               "nucleus-find: no Misiurewicz point found: preperiod 2, period 2: Newton's method did not converge\n");
}

TEST(FindMisiurewicz, BadPairsAreUsageErrors)
{
    struct bad {
        std::vector<std::string> words;
        std::string message;
    };
    const std::string range = "a whole number from 2 to 16777215 is needed";
    const bad cases[] = {
        {{"--preperiod=0", "-p", "2", "0", "1"}, "invalid argument '0' for '--preperiod': " + range},
        {{"--preperiod", "-3", "-p", "2", "0", "1"}, "invalid argument '-3' for '--preperiod': " + range},
        {{"--preperiod=1", "-p", "2", "0", "1"}, "invalid argument '1' for '--preperiod': " + range},
        {{"--preperiod=16777216", "-p", "1", "0", "1"}, "invalid argument '16777216' for '--preperiod': " + range},
        {{"--preperiod=2", "-p", "0", "0", "1"},
         "invalid argument '0' for '--period': a whole number from 1 to 2147483647 is needed"},
        {{"--preperiod=2", "-p", "-2", "0", "1"},
         "invalid argument '-2' for '--period': a whole number from 1 to 2147483647 is needed"},
        {{"--preperiod=16777000", "-p", "300", "0", "1"},
         "invalid argument '300' for '--period': with --preperiod=16777000 the period is at most 216"},
        {{"--preperiod=2", "0", "1"}, "--preperiod needs -p P, the period of the point"},
        {{"-m", "-p", "2", "0", "1"},
         "-p with --misiurewicz needs --preperiod=K: a Misiurewicz point is solved for a preperiod and a period"},
        {{"-m", "--ld", "0", "1"}, "--ld cannot be used with --misiurewicz or --preperiod"},
    };
    for (const bad& b : cases) {
        expect_run(run_find(b.words), 2, "",
                   "nucleus-find: " + b.message + "\nTry 'nucleus-find --help' for more information.\n");
    }
}


// The digits a coordinate is printed with: ceil(log10(1/domain_size)) + 15,
// never fewer than 37, of the reference's value, trailing zeros dropped.
std::string reference_text(mpfr_srcptr x, const std::string& domain_size)
{
    const int digits = std::max(37, static_cast<int>(std::ceil(-std::log10(std::stod(domain_size)))) + 15);
    char* text = nullptr;
    mpfr_asprintf(&text, "%.*Rf", digits, x);
    std::string out(text);
    mpfr_free_str(text);
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

TEST(FindMisiurewicz, FoundAtDepth)
{
    // The tips of the real copy of period 100 (size 2.3e-119) and of the
    // copy of period 1576 in an embedded Julia set (size 1.8e-58), found
    // without being told from 0.001 (both) and 0.3 (the real copy) of the copy's
    // size: the row of
    // (P + 1, P), every digit that of plain Newton on MPFR at twice the
    // bits from the printed point.
    struct start {
        long P;
        const char *re, *im, *unused;
    };
    const start starts[] = {
        {100, "-1.9999999999999999999999999999999999999999999999999999999999907871951538363036835106026620199483286119965171546746231942125510885849353461567488", "1.4773586534347073078528117885212738389638733251440699936609050755417593317307916423554071062361231866877948215902468994183960803838290097912727e-122", ""},  // real100 tip, 0.001 of the size away
        {100, "-1.9999999999999999999999999999999999999999999999999999999999907871951538363036835106026620199483286119965171546746231942073066824216433884346786", "4.4320759603041219235584353655638215168916199754322099809827152266252779951923749270662213187083695600633844647707406982551882411514870293738181e-120", ""},  // real100 tip, 0.3 of the size away
        {1576, "0.4308407481295797221074423258914693296779944829908740618673828850535691190441818275", "0.2100731112791913377440801428107228286170826867238561648966634532870609309012969331", ""},  // julia5 tip, 0.001 of the size away
    };
    for (const start& s : starts) {
        // The walk needs 2P + 1 steps, and the tip is a strong return, solved
        // among the first; the rest would only cost time.
        const auto r = proved(run_find(
            {"-m", "--max-period=" + std::to_string(2 * s.P + 8), "--candidate-limit=2", "--", s.re, s.im}));
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> tip;
        for (const auto& row : table_rows(r.out))
            if (row.size() == 10 && row[0] == std::to_string(s.P + 1) && row[1] == std::to_string(s.P)) tip = row;
        ASSERT_EQ(tip.size(), 10u) << r.out;
        mpfr_pair ref(tip[2].c_str(), tip[3].c_str(), 2 * std::stol(tip[9]));
        ASSERT_GT(reference_misiurewicz(ref, s.P + 1, s.P), 0);
        EXPECT_EQ(tip[2], reference_text(ref.re, tip[6]));
        EXPECT_EQ(tip[3], reference_text(ref.im, tip[6]));
        long k = 0, p = 0;
        ASSERT_TRUE(reference_least_pair(ref, s.P + 1, s.P, k, p));
        EXPECT_EQ(k, s.P + 1);
        EXPECT_EQ(p, s.P);
    }
}


// The prefix of a batch line's objects: {"line": N, and for a row the point
// as read.
std::string batch_prefixed(const std::string& single, long number, const std::string& re, const std::string& im)
{
    std::string out;
    for (const auto& line : lines_of(single)) {
        const bool row = line.rfind("{\"preperiod\"", 0) == 0;
        out += "{\"line\": " + std::to_string(number) + ", " +
               (row ? "\"c_re\": \"" + re + "\", \"c_im\": \"" + im + "\", " : std::string()) + line.substr(1) + "\n";
    }
    return out;
}

TEST(FindMisiurewicz, BatchLinesAreTheSingleRuns)
{
    // A line without a pair is searched, one with PERIOD PREPERIOD solved;
    // on any number of jobs the bytes are those of the single runs, each
    // object prefixed with its line (and a row with its point).
    struct line {
        std::string re, im, pair;  // pair: "" or "PERIOD PREPERIOD"
    };
    const line lines[] = {
        {"0.0002", "1.0001", ""},
        {"-2.144491420884292986", "0", "1 3"},
        {"0.0002", "1.0001", "2 4"},
        {"0", "0", "2 2"},
    };
    std::string input, want;
    long number = 1;
    for (const line& l : lines) {
        input += l.re + " " + l.im + (l.pair.empty() ? "" : " " + l.pair) + "\n";
        std::vector<std::string> words = {"--json"};
        if (!l.pair.empty()) {
            const auto pair = split_words(l.pair);
            words.push_back("-p");
            words.push_back(pair[0]);
            words.push_back("--preperiod=" + pair[1]);
        } else {
            words.push_back("-m");
        }
        words.push_back("--");
        words.push_back(l.re);
        words.push_back(l.im);
        want += batch_prefixed(run_find(words).out, number++, l.re, l.im);
    }
    for (const char* jobs : {"1", "3"}) {
        auto request = find_request({"-m", "--batch=-", "-j", jobs});
        request.input = input;
        expect_run(e2e::run(request), 0, want, "");
    }
}

TEST(FindMisiurewicz, BadBatchLinesAreSaid)
{
    auto request = find_request({"-m", "--batch=-"});
    request.input = "1 2 3\n0 0 2 1\n0 0 2 x\n";
    expect_run(e2e::run(request), 2,
               "{\"line\": 1, \"error\": \"a location is REAL IMAG [PERIOD PREPERIOD] with -m, not 3 words\"}\n"
               "{\"line\": 2, \"error\": \"invalid preperiod '1': a whole number from 2 to 16777214 is needed\"}\n"
               "{\"line\": 3, \"error\": \"invalid preperiod 'x': a whole number from 2 to 16777214 is needed\"}\n",
               "nucleus-find: line 1: a location is REAL IMAG [PERIOD PREPERIOD] with -m, not 3 words\n"
               "nucleus-find: line 2: invalid preperiod '1': a whole number from 2 to 16777214 is needed\n"
               "nucleus-find: line 3: invalid preperiod 'x': a whole number from 2 to 16777214 is needed\n");
}


TEST(FindMisiurewicz, StopSignalKeepsWhatWasFound)
{
    // Beside the tip of the period-4126 copy in an embedded Julia set the
    // walk lists some forty points over seconds: the signal comes after the
    // first, and the run ends named, with what it wrote.
    const std::vector<std::string> words = {"-m", "0.43084074812957972210744232589146932967799448299096239731761904786439394609944716327151159302510914200909565925013837152809303", "0.21007311127919133774408014281072282861708268672384805367954745785819038463580592841790332911077397267003938666700255275579650"};
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        std::vector<std::string> json_words = words;
        json_words.insert(json_words.begin(), "--json");
        const auto json = e2e::run_and_signal(find_request(json_words), sig, "\"preperiod\": ", 60.0);
        EXPECT_EQ(json.term_signal, 0);
        EXPECT_EQ(json.exit_status, 128 + sig);
        EXPECT_EQ(json.err, "");
        const auto lines = lines_of(json.out);
        ASSERT_GE(lines.size(), 2u) << json.out;
        EXPECT_EQ(lines[0].rfind("{\"preperiod\": ", 0), 0u);
        EXPECT_EQ(lines.back().rfind("{\"end\": \"interrupted\", \"last_step\": ", 0), 0u) << lines.back();
    }
}


// After a long walk its returns are scanned, every pair of steps (hours
// for 10^6 steps, a minute or more for this one's 400000): a signal there
// ends the run at once, named, at the walk's last step, not after the scan.
TEST(FindMisiurewicz, StopSignalEndsTheScanOfALongWalk)
{
    const std::vector<std::string> words = {"--json", "-m", "--max-period=400000", "--", "-1.4011551890920506",
                                            "0"};
    const auto t0 = std::chrono::steady_clock::now();
    const auto run = e2e::run_and_signal(find_request(words), SIGINT, "", 5.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(run.term_signal, 0);
    EXPECT_EQ(run.exit_status, 130);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "{\"end\": \"interrupted\", \"none_found\": \"interrupted at step 400000, before any "
                       "candidate pair\", \"last_step\": 400000, \"points\": 0, \"c_re\": \"-1.4011551890920506\", "
                       "\"c_im\": \"0\"}\n");
    EXPECT_LT(seconds, 30.0);
}


TEST(FindMisiurewicz, PlotMarksThePoints)
{
    // The picture marks each point listed at its preperiod, labelled k,p;
    // the table is that of the run without the picture.
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/nucleus-find-misiurewicz-" +
                             std::to_string(::getpid()) + ".svg";
    const auto plain = run_find({"-m", "0.0002", "1.0001"});
    const auto drawn = run_find({"-m", "--plot=" + path, "0.0002", "1.0001"});
    expect_run(drawn, 0, plain.out, "");
    std::ifstream in(path);
    std::stringstream svg;
    svg << in.rdbuf();
    std::remove(path.c_str());
    std::string marks;
    for (std::size_t at = 0; (at = svg.str().find("<g class=\"misiurewicz\"", at)) != std::string::npos; ++at)
        marks += svg.str().substr(at, svg.str().find('>', at) - at + 1) + "\n";
    std::string want;
    const auto rows = table_rows(plain.out);
    ASSERT_GE(rows.size(), 3u);
    for (std::size_t i = 1; i + 1 < rows.size(); ++i)
        want += "<g class=\"misiurewicz\" data-preperiod=\"" + rows[i][0] + "\" data-period=\"" + rows[i][1] + "\">\n";
    EXPECT_EQ(marks, want);
    EXPECT_NE(svg.str().find(">2,2</text>"), std::string::npos);
}

}  // namespace
