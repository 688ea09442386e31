// nucleus-find --batch run as a user runs it: a file (or standard input) of
// locations, shallow and deep, escaping and bad, one a line.  Each line's
// objects, their prefix taken off, must be the very bytes of the single run
// of that location with --json; the order is the lines', on one core or on
// many; a bad line is reported for itself (standard error and an error
// object) and the rest goes on, the status then 2.  The batch streams:
// each line is answered while the input is still open, a line past the
// limit or a control character is a bad line, a read error and a stop
// signal while reading or writing end the batch with what was done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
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
        // Bytes no location holds: a NUL would end the word for C's
        // functions, and "0.1" alone would be solved.
        {std::string("0.1\0garbage 0.2", 15), {}, "control character 0x00 at byte 4 of the line"},
        {"-1\r0", {}, "control character 0x0d at byte 3 of the line"},
        {"-1 0\x7f", {}, "control character 0x7f at byte 5 of the line"},
        // A line that ends with \r\n, as from another system, is the line.
        {"-1 0\r", {"-1", "0"}},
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

// --numbered takes each line's number from the line itself (as nl -ba writes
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
//
// With 6000 lines, more than the window of lines in flight, lines wait,
// read, when the signal comes: they are dropped, not started.
TEST(FindBatch, StopSignalEndsTheLinesInFlight)
{
    for (const int count : {4, 6000}) {
        SCOPED_TRACE(count);
        auto request = find_request({"--batch=-", "-j", "2", "--max-period=2147483647"});
        request.timeout_seconds = 20;
        for (int i = 0; i < count; ++i) request.input += "-1.401155189092050600527 0\n";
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
        EXPECT_EQ(lines_of(r.out).back(), "{\"batch\": \"interrupted\", \"last_line\": 2}");
    }
}

// A batch running while the test holds its input open: lines are sent one
// by one and the output read as it comes.
class live_batch {
public:
    // Standard input is the test's pipe, or nothing when `path` (a FIFO)
    // is the batch.
    explicit live_batch(std::vector<std::string> words)
    {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        static char name[] = "nucleus-find";
        argv.push_back(name);
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execv(find_program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~live_batch()
    {
        close_input();
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }
    bool started() const { return pid_ > 0; }
    void send(const std::string& text) { ASSERT_EQ(::write(in_, text.data(), text.size()), ssize_t(text.size())); }
    void close_input()
    {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // Reads standard output until it holds `text` or `seconds` have passed.
    bool read_until(const std::string& text, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (out.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Sends the signal, then finishes.
    int signal_and_finish(int signal_number)
    {
        ::kill(pid_, signal_number);
        return finish();
    }
    // Reads both outputs to their ends and waits; a batch that has not
    // ended within 20 s is killed (and the status says so).
    int finish()
    {
        close_input();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int* fd : {&out_, &err_}) {
            std::string& text = fd == &out_ ? out : err;
            char buffer[65536];
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd p{*fd, POLLIN, 0};
                if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
                    ::kill(pid_, SIGKILL);
                    break;
                }
                const ssize_t n = ::read(*fd, buffer, sizeof buffer);
                if (n <= 0) break;
                text.append(buffer, static_cast<std::size_t>(n));
            }
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        return status_;
    }

    std::string out, err;

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    int status_ = -1;
};

// The end of line 1 of "-1 0", and all its objects, from the single run.
const std::string& minus_one_objects()
{
    static const std::string objects = expected_for({"-1 0", {"-1", "0"}}, 1);
    return objects;
}

// Line 1 is answered while the input is still open (a producer that takes
// its time), and the later lines follow.
TEST(FindBatch, AnswersEachLineBeforeTheInputEnds)
{
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        live_batch batch({"--batch=-", "-j", jobs});
        ASSERT_TRUE(batch.started());
        batch.send("-1 0\n");
        EXPECT_TRUE(batch.read_until(minus_one_objects(), 10.0)) << batch.out;
        batch.send("# still there\n-1 0\n");
        batch.close_input();
        EXPECT_EQ(batch.finish(), 0);
        EXPECT_EQ(batch.out, minus_one_objects() + expected_for({"-1 0", {"-1", "0"}}, 3));
        EXPECT_EQ(batch.err, "");
    }
}

// A stop signal while the batch waits for input, on standard input or on a
// FIFO (before its writer came, or after a line): the lines done are
// written, the last object says that the batch was interrupted after them,
// the status is 128 + the signal, and the interrupted wait is no read error.
TEST(FindBatch, StopSignalWhileReading)
{
    {
        live_batch batch({"--batch=-", "-j", "2"});
        batch.send("-1 0\n");
        ASSERT_TRUE(batch.read_until(minus_one_objects(), 10.0)) << batch.out;
        EXPECT_EQ(batch.signal_and_finish(SIGTERM), 143);
        EXPECT_EQ(batch.out, minus_one_objects() + "{\"batch\": \"interrupted\", \"last_line\": 1}\n");
        EXPECT_EQ(batch.err, "");
    }
    {
        // Input that never waits (one endless line of NULs): the signal
        // must still get through.
        live_batch batch({"--batch=/dev/zero"});
        ::usleep(500000);
        EXPECT_EQ(batch.signal_and_finish(SIGINT), 130);
        EXPECT_EQ(batch.out, "{\"batch\": \"interrupted\", \"last_line\": 0}\n");
        EXPECT_EQ(batch.err, "");
    }
    const std::string fifo = scratch_path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    {
        // No writer yet: the wait is in the opening of the FIFO.
        live_batch batch({"--batch=" + fifo});
        ::usleep(500000);
        EXPECT_EQ(batch.signal_and_finish(SIGINT), 130);
        EXPECT_EQ(batch.out, "{\"batch\": \"interrupted\", \"last_line\": 0}\n");
        EXPECT_EQ(batch.err, "");
    }
    {
        live_batch batch({"--batch=" + fifo, "-j", "1"});
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0) << std::strerror(errno);
        ASSERT_EQ(::write(writer, "-1 0\n", 5), 5);
        EXPECT_TRUE(batch.read_until(minus_one_objects(), 10.0)) << batch.out;
        EXPECT_EQ(batch.signal_and_finish(SIGINT), 130);
        EXPECT_EQ(batch.out, minus_one_objects() + "{\"batch\": \"interrupted\", \"last_line\": 1}\n");
        EXPECT_EQ(batch.err, "");
        ::close(writer);
    }
    std::remove(fifo.c_str());
}

// A stop signal while the batch is blocked writing to a reader that does
// not read: the writing goes on once the reader reads (an interrupted write
// is no write error), the lines done are written whole and in order, and
// the batch ends as interrupted.
TEST(FindBatch, StopSignalWhileWriting)
{
    constexpr int lines = 3000;  // some 2 MB of output, far beyond a pipe's 64 KiB
    live_batch batch({"--batch=-", "-j", "2"});
    std::string input;
    for (int i = 0; i < lines; ++i) input += "-1 0\n";
    // The input is sent by a thread of its own: the batch stops reading
    // while its output is stuck.
    std::thread feed([&] { batch.send(input); });
    ASSERT_TRUE(batch.read_until("{\"line\": 1, \"end\"", 10.0));
    ::usleep(300000);  // the pipe of the output runs full
    const int status = batch.signal_and_finish(SIGTERM);
    feed.join();
    EXPECT_EQ(status, 143);
    EXPECT_EQ(batch.err, "");
    const std::string mark = "{\"batch\": \"interrupted\", \"last_line\": ";
    const auto at = batch.out.rfind(mark);
    ASSERT_NE(at, std::string::npos) << batch.out.substr(batch.out.size() > 500 ? batch.out.size() - 500 : 0);
    const int last = std::stoi(batch.out.substr(at + mark.size()));
    EXPECT_GT(last, 1);
    // Each line's objects are line 1's, with its own number, but for the
    // lines in flight when the signal came (two jobs: at most two), which
    // end as interrupted after the components found until then.
    std::map<int, std::string> written;
    int previous = 0;
    for (const auto& line : lines_of(batch.out.substr(0, at))) {
        const int number = std::stoi(line.substr(9));
        ASSERT_GE(number, previous) << "out of order: " << line;
        previous = number;
        written[number] += line + "\n";
    }
    ASSERT_EQ(static_cast<int>(written.size()), last);
    int interrupted = 0;
    for (const auto& [number, objects] : written) {
        std::string want = minus_one_objects();
        for (std::size_t p = 0; (p = want.find("{\"line\": 1, ", p)) != std::string::npos; ++p)
            want.replace(p, 12, "{\"line\": " + std::to_string(number) + ", ");
        if (objects == want) continue;
        ++interrupted;
        EXPECT_NE(objects.find("\"end\": \"interrupted\""), std::string::npos) << objects;
        EXPECT_EQ(want.rfind(objects.substr(0, objects.rfind("{\"line\"")), 0), 0u) << objects;
    }
    EXPECT_LE(interrupted, 2);
}

// The line limit: a line of 1 MiB (blanks around a location, and a \r\n
// end) is read, one byte more is a bad line, and the lines after it run.
TEST(FindBatch, LongLines)
{
    constexpr std::size_t limit = std::size_t{1} << 20;
    const std::string longest = "-1 0" + std::string(limit - 4, ' ');
    auto request = find_request({"--batch=-", "-j", "2"});
    request.input = longest + "\r\n" + longest + " \n" + "3 0" + std::string(limit, '5') + "\n-1 0";
    const auto r = e2e::run(request);
    const std::string message = "longer than 1048576 bytes, the limit of a line";
    expect_run(r, 2,
               minus_one_objects() + "{\"line\": 2, \"error\": \"" + message + "\"}\n" + "{\"line\": 3, \"error\": \"" +
                   message + "\"}\n" + expected_for({"-1 0", {"-1", "0"}}, 4),
               "nucleus-find: line 2: " + message + "\nnucleus-find: line 3: " + message + "\n");
    // With --numbered the number of a long line is still its own.
    auto numbered = find_request({"--batch=-", "--numbered"});
    numbered.input = "17 " + std::string(limit, '0') + "\n";
    expect_run(e2e::run(numbered), 2, "{\"line\": 17, \"error\": \"" + message + "\"}\n",
               "nucleus-find: line 17: " + message + "\n");
}

// A line far longer than the memory the batch may have (ulimit -v) is a bad
// line like any other: it is never held whole, and the lines after it run.
TEST(FindBatch, ALineBeyondTheMemoryLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
    auto request = find_request({"-c",
                                 "ulimit -v 200000 && { echo '-1 0'; head -c 400000000 /dev/zero; echo; "
                                 "echo '-1 0'; } | \"$0\" --batch=- -j 2",
                                 find_program});
    request.program = "/bin/sh";
    request.argv0 = std::nullopt;
    const auto r = e2e::run(request);
    const std::string message = "longer than 1048576 bytes, the limit of a line";
    expect_run(r, 2,
               minus_one_objects() + "{\"line\": 2, \"error\": \"" + message + "\"}\n" +
                   expected_for({"-1 0", {"-1", "0"}}, 3),
               "nucleus-find: line 2: " + message + "\n");
#endif
}

// Errors of the input and of the output name their causes.
TEST(FindBatch, ReadAndWriteErrors)
{
    // Standard input that is a directory: every read fails.
    auto from_directory = find_request({"--batch=-"});
    from_directory.input_path = "/";
    expect_run(e2e::run(from_directory), 2, "", "nucleus-find: cannot read 'standard input': Is a directory\n");
    // Output to a full device, a line's objects (50 kB at this depth) past
    // the buffer of the C library, whose flush afterwards no longer knows
    // the cause.
    auto to_full = find_request({"--batch=-"});
    to_full.input = std::string(real100_re) + " " + real100_im + "\n-1 0\n";
    to_full.output = e2e::output_kind::file;
    to_full.output_path = "/dev/full";
    expect_run(e2e::run(to_full), 2, "", "nucleus-find: write error: No space left on device\n");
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
