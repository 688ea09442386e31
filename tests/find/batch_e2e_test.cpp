// nucleus-find --batch run as a user runs it: a file (or standard input) of
// locations, shallow and deep, escaping and bad, one a line.  Each line's
// objects, their prefix taken off, must be the very bytes of the single run
// of that location with --json; the order is the lines', on one core or on
// many; a bad line is reported for itself (standard error and an error
// object) and the rest goes on, the status then 2.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "find_e2e_support.h"
#include "harness.h"

namespace {

using namespace find_e2e;

struct location_line {
    std::string text;                // the line of the batch
    std::vector<std::string> words;  // the single run's words, or none for a line that is no location
    const char* error = nullptr;     // what a bad line says
};

// Deep rows from tests/deep/components.txt: inside the period-1576 minibrot
// of the embedded-Julia family (size 1.8e-58) and the real island of period
// 100 near -2 (size 2.3e-119), both given with the digits their depth needs.
const char* const julia5_re = "0.4308407481295797221074423258914693296779944829908740618676000814312504";
const char* const julia5_im = "0.2100731112791913377440801428107228286170826867238561648963499006195667";
const char* const real100_re =
    "-1.99999999999999999999999999999999999999999999999999999999999078719515383630368351060266201994832861199651715"
    "467462319416451259630200";
const char* const real100_im =
    "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000067770378623";

const std::vector<location_line>& table()
{
    static const std::vector<location_line> lines = {
        {"-.31858988 .62252567", {"-.31858988", ".62252567"}},
        {"", {}},
        {"# a comment, and a blank line above", {}},
        {"-0.125 1.25 4", {"-p", "4", "-0.125", "1.25"}},
        {"abc 0", {}, "invalid number 'abc'"},
        {"3 0", {"3", "0"}},
        {std::string(julia5_re) + " " + julia5_im + " 1576", {"-p", "1576", julia5_re, julia5_im}},
        {"-1", {}, "a location is REAL IMAG [PERIOD], not 1 word"},
        {"\t-1   -0\t", {"-1", "-0"}},
        {"0.3 0.5 0", {}, "invalid period '0': a whole number from 1 to 2147483647 is needed"},
        {std::string(real100_re) + " " + real100_im, {real100_re, real100_im}},
        {"-1.401155189092 0 4096", {"-p", "4096", "-1.401155189092", "0"}},
        {"1 2 3 4", {}, "a location is REAL IMAG [PERIOD], not 4 words"},
        {"-0.31856978 0.62255716", {"-0.31856978", "0.62255716"}},
    };
    return lines;
}

std::string batch_text()
{
    std::string text;
    for (const auto& l : table()) text += l.text + "\n";
    return text;
}

// What the batch must print for line `number`: the single run's objects
// with the prefix, or the error object.
std::string expected_for(const location_line& l, int number)
{
    const std::string line = "{\"line\": " + std::to_string(number) + ", ";
    if (l.error) return line + "\"error\": \"" + l.error + "\"}\n";
    if (l.words.empty()) return "";
    std::vector<std::string> words = l.words;
    words.insert(words.begin(), "--json");
    const auto single = run_find(words);
    EXPECT_EQ(single.err.empty(), single.exit_status == 0) << l.text;
    std::string out;
    std::string c_re, c_im;
    const auto lines = lines_of(single.out);
    // The point as read is the end's (the last object).
    const std::string end = lines.back();
    const auto field = [&](const std::string& key) {
        const std::string mark = "\"" + key + "\": \"";
        const auto at = end.find(mark) + mark.size();
        return end.substr(at, end.find('"', at) - at);
    };
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        out += line + "\"c_re\": \"" + field("c_re") + "\", \"c_im\": \"" + field("c_im") + "\", " +
               lines[i].substr(1) + "\n";
    return out + line + end.substr(1) + "\n";
}

std::string expected_out(int first)
{
    std::string out;
    int number = first;
    for (const auto& l : table()) out += expected_for(l, number++);
    return out;
}

std::string expected_err(int first)
{
    std::string err;
    int number = first;
    for (const auto& l : table()) {
        if (l.error) err += "nucleus-find: line " + std::to_string(number) + ": " + l.error + "\n";
        ++number;
    }
    return err;
}

std::string scratch_path(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/nucleus-find-batch-" + std::to_string(::getpid()) + "-" + name;
}

// One core, many cores, a file or standard input: the same bytes, each
// line's objects those of its single run.
TEST(FindBatch, SameBytesAsSingleRunsOnAnyNumberOfCores)
{
    const std::string path = scratch_path("locations.txt");
    std::ofstream(path) << batch_text();
    const std::string want = expected_out(1);
    const std::string err = expected_err(1);
    for (const char* jobs : {"1", "3", "16"}) {
        SCOPED_TRACE(jobs);
        expect_run(run_find({"--batch=" + path, "-j", jobs}), 2, want, err);
    }
    auto from_stdin = find_request({"--batch=-", "--jobs=4"});
    from_stdin.input = batch_text();
    expect_run(e2e::run(from_stdin), 2, want, err);
    std::remove(path.c_str());
}

// --first-line numbers the lines from N, for a part of a larger batch; a
// batch without bad lines ends with status 0; the options of the command
// line stand for every line (-p where a line gives no period).
TEST(FindBatch, FirstLineAndOptionsOfTheCommandLine)
{
    auto request = find_request({"--batch=-", "--first-line=101", "-p", "2"});
    request.input = "-1 0\n-0.125 1.25 4\n";
    const auto r = e2e::run(request);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0].rfind("{\"line\": 101, \"c_re\": \"-1\", \"c_im\": \"0\", \"period\": 2,", 0), 0u);
    EXPECT_EQ(lines[1], "{\"line\": 101, \"end\": \"period\", \"last_step\": 0, \"c_re\": \"-1\", \"c_im\": \"0\"}");
    EXPECT_EQ(lines[2].rfind("{\"line\": 102, \"c_re\": \"-0.125\", \"c_im\": \"1.25\", \"period\": 4,", 0), 0u);
}

// --numbered takes each line's number from the line itself (as nl writes
// it), so that any part of a batch keeps the numbers of the whole; a line
// without its number is a bad line.
TEST(FindBatch, NumberedLines)
{
    auto request = find_request({"--batch=-", "--numbered"});
    request.input = "7 -1 0 2\n9 \n12 3 0\n-1 0\n";
    const auto r = e2e::run(request);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "nucleus-find: line 4: a numbered line begins with its number, not '-1'\n");
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0].rfind("{\"line\": 7, \"c_re\": \"-1\", \"c_im\": \"0\", \"period\": 2,", 0), 0u);
    EXPECT_EQ(lines[1], "{\"line\": 7, \"end\": \"period\", \"last_step\": 0, \"c_re\": \"-1\", \"c_im\": \"0\"}");
    // A location with no component says why in its end, as a single run
    // says on standard error; the batch's standard error is for bad lines.
    EXPECT_EQ(lines[2],
              "{\"line\": 12, \"end\": \"escaped\", \"none_found\": \"the orbit of 0 escaped at step 1, before any "
              "candidate period\", \"last_step\": 1, \"c_re\": \"3\", \"c_im\": \"0\"}");
    EXPECT_EQ(lines[3], "{\"line\": 4, \"error\": \"a numbered line begins with its number, not '-1'\"}");
}

// A batch stopped by a signal: the lines in flight end as interrupted, the
// lines not started are not written, the status is 128 + the signal.  Each
// of these locations would run for ever (the Feigenbaum point walked to
// 2^31 steps).
TEST(FindBatch, StopSignalEndsTheLinesInFlight)
{
    auto request = find_request({"--batch=-", "-j", "2", "--max-period=2147483647"});
    for (int i = 0; i < 4; ++i) request.input += "-1.401155189092050600527 0\n";
    const auto r = e2e::run_and_signal(request, SIGINT, "", 0.5);
    EXPECT_EQ(r.exit_status, 130);
    EXPECT_EQ(r.err, "");
    std::map<std::string, int> ends;
    for (const auto& line : lines_of(r.out)) {
        const auto at = line.find("\"end\": ");
        if (at != std::string::npos) ++ends[line.substr(0, at) + line.substr(at, line.find(',', at) - at)];
    }
    EXPECT_EQ(ends, (std::map<std::string, int>{{"{\"line\": 1, \"end\": \"interrupted\"", 1},
                                               {"{\"line\": 2, \"end\": \"interrupted\"", 1}}))
        << r.out;
}

TEST(FindBatch, UsageErrors)
{
    struct usage_case {
        std::vector<std::string> words;
        std::string message;
    };
    const usage_case cases[] = {
        {{"--batch=-", "1", "2"}, "extra operand '1': with --batch the locations come from its file"},
        {{"--batch=-", "--plot=x.svg"}, "--plot cannot be used with --batch: a picture is of one location"},
        {{"--batch="}, "invalid argument '' for '--batch': a file name, or - for standard input, is needed"},
        {{"--batch=-", "-j", "0"}, "invalid argument '0' for '--jobs': a whole number from 1 to 1024 is needed"},
        {{"--batch=-", "--jobs=x"}, "invalid argument 'x' for '--jobs': a whole number from 1 to 1024 is needed"},
        {{"--batch=-", "--first-line=0"},
         "invalid argument '0' for '--first-line': a whole number from 1 to 4611686018427387903 is needed"},
        {{"--jobs=2", "1"}, "--jobs is for --batch"},
        {{"--numbered", "1"}, "--numbered is for --batch"},
        {{"--first-line=5", "1"}, "--first-line is for --batch"},
        {{"--batch=-", "--numbered", "--first-line=5"},
         "--first-line cannot be used with --numbered, whose lines carry their numbers"},
    };
    for (const auto& x : cases) {
        SCOPED_TRACE(x.message);
        expect_run(run_find(x.words), 2, "",
                   "nucleus-find: " + x.message + "\nTry 'nucleus-find --help' for more information.\n");
    }
    expect_run(run_find({"--batch=/nonexistent-dir-of-nucleus-find/locations.txt"}), 2, "",
               "nucleus-find: cannot read '/nonexistent-dir-of-nucleus-find/locations.txt': No such file or "
               "directory\n");
    // A directory cannot be read line by line.
    expect_run(run_find({"--batch=/"}), 2, "", "nucleus-find: cannot read '/': Is a directory\n");
}

}  // namespace
