// Odd and hostile input to both programs, run as a user would run them:
// answer lines that are no plain integer, input that ends early, words that
// are no plain number or lie outside the range of the number type, a
// program path holding '%' and blanks, and standard streams that fail. Every
// case states the whole run: the bytes on standard output (all of them, so
// nothing written before a bad answer or an abnormal end may go missing),
// standard error and the exit status.
//
// Expected texts are built from the programs' formats and from values
// computed apart from them: the orbit rows and printed numbers come from the
// MPFR references, the largest value of the kit from its documented bounds,
// the reasons of the I/O messages from strerror.
#include <gtest/gtest.h>
#include <gmp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "page_layout.h"
#include "reference_mp.h"
#include "reference_orbit.h"

namespace {

using namespace std::string_literals;

enum class edition { ld, mp };

// Where standard output goes in a case.
enum class sink {
    pipe,           // captured, as in a pipeline
    full_device,    // /dev/full: every write fails with ENOSPC
    closed,         // ">&-": every write fails with EBADF
    reader_gone,    // a pipe nobody reads any more
    limited_file,   // a file that may grow to size_limit bytes, then EFBIG
};

struct bad_input_case {
    std::string name;
    edition program;
    std::vector<std::string> words;
    std::string input;
    int status;
    std::string out_head;                  // standard output begins with this,
    std::optional<std::string> out_tail;   // and ends with this; unset: the head is all of it
    std::string err;
    std::string path;   // executed: the built program, or a copy of it made there for the run
    sink out_to = sink::pipe;
    long long size_limit = 0;      // for sink::limited_file; out_head is what the file holds
    bool input_directory = false;  // standard input is the directory "/" instead of `input`
    int term_signal = 0;           // the signal that ends the run (then status is -1)
};

// Failure messages name the case instead of dumping a megabyte of input.
void PrintTo(const bad_input_case& c, std::ostream* os) { *os << c.name; }

const char* name_of(edition e) { return e == edition::ld ? "Ld" : "Mp"; }

std::string program_path(edition e)
{
    return e == edition::ld ? NUCLEUS_LD_PATH : NUCLEUS_MP_PATH;
}

std::string banner(edition e)
{
    return e == edition::ld ? e2e::ld_text::banner : e2e::mp_text::banner;
}

// Pages 1..pages of the orbit of the start point (re, im), from the
// reference of each edition.
std::string pager(edition e, const std::string& re, const std::string& im, long pages)
{
    if (e == edition::ld)
        return e2e::ld_pager_text(e2e::compute_extended_orbit(re, im, pages * 22).rows, pages,
                                  false);
    return e2e::pager_text(e2e::mp_text::geometry(),
                           e2e::compute_mp_rows(re, im, pages * e2e::mp_text::rows_per_page),
                           pages, false);
}

// The report for the start point (re, im) and the typed period when the
// solver returns exactly 0 + 0i, the center of period 1, where the check
// finds 1: period 1 from any start point the solver's guards let through
// (c - z_1/1 = 0 in the first Newton step), or any positive period from
// c = 0, which is its own center.
std::string report_at_zero(edition e, const std::string& re, const std::string& im, long typed)
{
    if (e == edition::ld)
        return e2e::ld_text::started_line(e2e::round_to_extended(re), e2e::round_to_extended(im),
                                          typed) +
               e2e::ld_text::found_line(0.0L, 0.0L, 1) + e2e::ld_text::last_report_line;
    return e2e::mp_text::report(e2e::mp_number_text(re, 37) + " " + e2e::mp_number_text(im, 37),
                                typed, 1, "0 0");
}

bad_input_case make(edition e, const char* name, std::vector<std::string> words,
                    std::string input, int status, std::string out)
{
    return {name_of(e) + std::string(name), e, std::move(words), std::move(input), status,
            std::move(out), std::nullopt, "", program_path(e)};
}

// c = 0: z and P stay 0, no page ends early, and the solver returns 0 for
// every positive period. The answer that counts stands on page `pages`.
bad_input_case period_case(edition e, const char* name, std::string input, long pages,
                           long period)
{
    return make(e, name, {"0", "0"}, std::move(input), 0,
                banner(e) + pager(e, "0", "0", pages) + report_at_zero(e, "0", "0", period));
}

// Words that stand for (re, im), answered with period 1 on the first page:
// the first rows show the start point, the report gives it in full.
bad_input_case word_case(edition e, const char* name, std::vector<std::string> words,
                         const std::string& re, const std::string& im)
{
    return make(e, name, std::move(words), "1\n", 0,
                banner(e) + pager(e, re, im, 1) + report_at_zero(e, re, im, 1));
}

const std::string forty_digits = "1234567890123456789012345678901234567890";
const std::string megabyte_of_digits(std::size_t{1} << 20, '7');

// Plain decimals of 200 characters, far more digits than either number type
// holds: the conversion must take the whole word (the integer's value lies
// in its length) and round it.
std::string fraction_200()
{
    std::string s = "0.";
    while (s.size() < 200) s += "1234567890";
    return s.substr(0, 200);
}
std::string integer_200() { return "1" + std::string(199, '0'); }

const std::string ld_overflow_report =
    "Floating point error: Overflow.\nAbnormal program termination\r\n";

void answer_cases(std::vector<bad_input_case>& t)
{
    for (edition e : {edition::ld, edition::mp}) {
        // Line ends and white space around the number.
        t.push_back(period_case(e, "CrLfLineEnd", "304\r\n", 1, 304));
        t.push_back(period_case(e, "CrLfEmptyLineGoesOn", "\r\n304\r\n", 2, 304));
        t.push_back(period_case(e, "OnlyBlanksGoOn", " \t\v\f \n7\n", 2, 7));
        // A NUL ends the answer text, not the line: what follows it on the
        // same line is neither part of the number nor the next answer.
        t.push_back(period_case(e, "NulEndsTheNumber", "5\0"s "9\n", 1, 5));
        t.push_back(period_case(e, "TextAfterNulIsNoAnswer", "\0"s "7\n8\n", 2, 8));
        // No period: no digits after the sign, zero, outside 32 bits.
        t.push_back(period_case(e, "MinusZeroGoesOn", "-0\n9\n", 2, 9));
        t.push_back(period_case(e, "TwoSignsGoOn", "+-3\n9\n", 2, 9));
        t.push_back(period_case(e, "JustAbove32BitsGoesOn", "2147483648\n9\n", 2, 9));
        t.push_back(period_case(e, "JustBelow32BitsGoesOn", "-2147483649\n9\n", 2, 9));
        t.push_back(period_case(e, "FortyDigitsGoOn", forty_digits + "\n9\n", 2, 9));
        t.push_back(
            period_case(e, "FortyDigitsWithLeadingZeros", std::string(39, '0') + "7\n", 1, 7));
        // Only the first 79 characters of a line count; the rest is read
        // and thrown away, never taken as the next answer.
        t.push_back(period_case(e, "DigitInColumn79Counts", std::string(78, ' ') + "34\n", 1, 3));
        t.push_back(
            period_case(e, "DigitInColumn80IsDiscarded", std::string(79, ' ') + "4\n6\n", 2, 6));
        t.push_back(period_case(e, "MegabyteOfDigitsIsOneAnswer", megabyte_of_digits + "\n5\n", 2, 5));
        t.push_back(period_case(e, "MegabyteLineLeadingNumber",
                                "8" + std::string(megabyte_of_digits.size(), 'x') + "\n5\n", 1, 8));
        // The last line counts without its newline.
        t.push_back(period_case(e, "InputEndsInTheMiddleOfALine", "\n12", 2, 12));
        // End of input at the first prompt answers every prompt with
        // nothing: c = 0.252 escapes in row 68, on page 4 of nucleus-ld and
        // page 2 of nucleus-mp, and the run ends there without a report.
        t.push_back(make(e, "InputEndsAtTheFirstPrompt", {"0.252"}, "", 0,
                         banner(e) + pager(e, "0.252", "0", e == edition::ld ? 4 : 2)));
    }
    // The most negative period is kept in full: nucleus-ld divides by the
    // zero derivative of no orbit step, nucleus-mp returns c itself.
    t.push_back(make(edition::ld, "SmallestPeriodDividesByZero", {"0", "0"}, "-2147483648\n", 1,
                     banner(edition::ld) + pager(edition::ld, "0", "0", 1) +
                         e2e::ld_text::divide_message));
    t.push_back(make(edition::mp, "SmallestPeriodKeptInFull", {"0", "0"}, "-2147483648\n", 0,
                     banner(edition::mp) + pager(edition::mp, "0", "0", 1) +
                         e2e::mp_text::report("0 0", INT32_MIN, 1, "0 0")));
}

// The largest magnitude of the kit, (1 - 2^-176) * 2^32767, as an exact
// decimal integer.
std::string mp_largest_decimal()
{
    mpz_t n, low;
    mpz_inits(n, low, static_cast<mpz_ptr>(nullptr));
    mpz_ui_pow_ui(n, 2, 32767);
    mpz_ui_pow_ui(low, 2, 32767 - 176);
    mpz_sub(n, n, low);
    std::string s(mpz_sizeinbase(n, 10) + 2, '\0');
    mpz_get_str(s.data(), 10, n);
    s.resize(s.find('\0'));
    mpz_clears(n, low, static_cast<mpz_ptr>(nullptr));
    return s;
}

void ld_word_cases(std::vector<bad_input_case>& t)
{
    const edition ld = edition::ld;
    // No number at the start of the word: 0, and the first rows are 0.
    t.push_back(word_case(ld, "EmptyAndBlankWords", {"", " "}, "0", "0"));
    t.push_back(word_case(ld, "SignAndPointAlone", {"-", "."}, "0", "0"));
    t.push_back(word_case(ld, "ExponentWithoutMantissa", {"e5", "+-3"}, "0", "0"));
    t.push_back(word_case(ld, "InfinityAndNotANumber", {"inf", "nan"}, "0", "0"));
    t.push_back(word_case(ld, "SpelledInfinities", {"-infinity", "INF"}, "0", "0"));
    // Hexadecimal is no part of the grammar: only its leading "0" is read.
    t.push_back(word_case(ld, "HexadecimalReadsItsLeadingZero", {"0x1p3", "0x10"}, "0", "0"));
    // The number stops where the grammar does.
    t.push_back(word_case(ld, "CommaEndsTheNumber", {"1,5", "-2,5"}, "1", "-2"));
    t.push_back(word_case(ld, "ExponentWithoutDigitsIsLeftOut", {"1e", "-.5e1x"}, "1", "-5"));
    t.push_back(word_case(ld, "AllLeadingWhiteSpaceSkipped", {" \t\n\v\f\r-1", "5."}, "-1", "5"));
    t.push_back(word_case(ld, "TwoHundredDigitWords", {fraction_200(), integer_200()},
                          fraction_200(), integer_200()));
    // Below the range: zeros that keep their sign, so the start point
    // prints as -0 while the orbit (0*0 + -0 = +0) shows plain zeros. The
    // center line is the solver's affair and is left open here.
    bad_input_case tiny =
        make(ld, "TinyWordsBecomeSignedZeros", {"-1e-99999", "1e-99999"}, "1\n", 0,
             banner(ld) + pager(ld, "0", "0", 1) + e2e::ld_text::started_line(-0.0L, 0.0L, 1));
    tiny.out_tail = e2e::ld_text::last_report_line;
    t.push_back(tiny);
    // Beyond the range: the largest finite value of the sign. The first
    // row's 2*z already overflows, before the row is written, so the run
    // ends with the floating point report after the first header. An
    // infinity would give a NaN there instead (inf*0) and a Domain report.
    for (const auto& words : {std::vector<std::string>{"1e99999"},
                              std::vector<std::string>{"0", "-1e99999"}}) {
        bad_input_case huge = make(ld, words.size() == 1 ? "HugeRealPartOverflowsInRowOne"
                                                         : "HugeImaginaryPartOverflowsInRowOne",
                                   words, "1\n", 3, banner(ld) + e2e::ld_text::first_header());
        huge.err = ld_overflow_report;
        t.push_back(huge);
    }
}

void mp_word_cases(std::vector<bad_input_case>& t)
{
    const edition mp = edition::mp;
    // The whole word must be a number; anything else gives 0.
    t.push_back(word_case(mp, "EmptyAndBlankWords", {"", " "}, "0", "0"));
    t.push_back(word_case(mp, "SignAndPointAlone", {"-", "."}, "0", "0"));
    t.push_back(word_case(mp, "ExponentWithoutMantissa", {"e5", "+-3"}, "0", "0"));
    t.push_back(word_case(mp, "InfinityAndNotANumber", {"inf", "nan"}, "0", "0"));
    t.push_back(word_case(mp, "HexadecimalAndComma", {"0x1p3", "1,5"}, "0", "0"));
    t.push_back(word_case(mp, "ExponentWithoutDigitsAndTwoNumbers", {"1e", "1 2"}, "0", "0"));
    t.push_back(word_case(mp, "TrailingLetterAndNewline", {"5x", "-1\n"}, "0", "0"));
    // Blanks and tabs around the number are part of the grammar.
    t.push_back(word_case(mp, "BlanksAndTabsAround", {" \t-1\t ", "5."}, "-1", "5"));
    t.push_back(word_case(mp, "PointFirstAndSignedExponent", {".5", "+2e-1"}, "0.5", "0.2"));
    t.push_back(word_case(mp, "TwoHundredDigitWords", {fraction_200(), integer_200()},
                          fraction_200(), integer_200()));
    // Outside the range: the largest magnitude with its sign above, zero
    // below, which prints as 0 whatever its sign. The first row shows the
    // saturated value, |P|^2 saturates too, the orbit escapes there, and
    // with period 1 the first orbit step of the solver trips its guard.
    const std::string max = mp_largest_decimal();
    const std::string row_re = "1 " + e2e::mp_number_text(max, 19) + " 0 " +
                               e2e::mp_number_text(max, 18) + "\n";
    const std::string row_im = "1 0 " + e2e::mp_number_text("-" + max, 18) + " " +
                               e2e::mp_number_text(max, 18) + "\n";
    t.push_back(make(mp, "HugeRealPartSaturates", {"1e99999", "-1e-99999"}, "1\n", 0,
                     banner(mp) + e2e::pager_text(e2e::mp_text::geometry(), {{1, row_re, true}}, 1,
                                                  false) +
                         "normz too big\n" +
                         e2e::mp_text::report(e2e::mp_number_text(max, 37) + " 0", 1, 1, "0 0")));
    t.push_back(make(mp, "HugeImaginaryPartSaturates", {"-1e-99999", "-1e99999"}, "1\n", 0,
                     banner(mp) + e2e::pager_text(e2e::mp_text::geometry(), {{1, row_im, true}}, 1,
                                                  false) +
                         "normz too big\n" +
                         e2e::mp_text::report("0 " + e2e::mp_number_text("-" + max, 37), 1, 1,
                                              "0 0")));
}

std::string program_name(edition e) { return e == edition::ld ? "nucleus-ld" : "nucleus-mp"; }

// The messages of a failing standard stream name the program by its fixed
// name, whatever the path it was started from.
std::string write_error(edition e, int error)
{
    return program_name(e) + ": write error: " + std::strerror(error) + "\n";
}

std::string read_error(edition e, int error)
{
    return program_name(e) + ": cannot read standard input: " + std::strerror(error) + "\n";
}

bad_input_case io_case(edition e, const char* name, std::vector<std::string> words,
                       std::string input, sink out_to, int error)
{
    bad_input_case c = make(e, name, std::move(words), std::move(input), 2, "");
    c.out_to = out_to;
    c.err = write_error(e, error);
    return c;
}

// The answers that reach the report of the period-304 component.
const std::string answers_for_304 = e2e::answers_after(13, "304\n");

// A standard stream that fails ends the run at once with its message and
// status 2; nothing of the output is ever passed off as written. The end of
// input is no failure (see InputEndsAtTheFirstPrompt), and a reader that
// went away ends the program by SIGPIPE, quietly, as for any filter.
void io_cases(std::vector<bad_input_case>& t)
{
    for (edition e : {edition::ld, edition::mp}) {
        // Each of these would otherwise run on: the help screen to its end,
        // the empty input through all pages, the answers to the report.
        t.push_back(io_case(e, "HelpScreenToFullDevice", {}, "", sink::full_device, ENOSPC));
        t.push_back(io_case(e, "PagesToFullDevice", {"0", "0"}, "", sink::full_device, ENOSPC));
        t.push_back(io_case(e, "ReportToFullDevice", {"-.31858988", ".62252567"}, answers_for_304,
                            sink::full_device, ENOSPC));
        t.push_back(io_case(e, "HelpScreenStdoutClosed", {}, "", sink::closed, EBADF));
        t.push_back(io_case(e, "PagesStdoutClosed", {"0", "0"}, "", sink::closed, EBADF));
        // The first page fits, the report does not: the bytes before the
        // failure stay in the file, the rest is reported missing.
        const std::string first_page = banner(e) + pager(e, "0", "0", 1);
        bad_input_case report = io_case(e, "ReportPastTheFileSizeLimit", {"0", "0"}, "1\n",
                                        sink::limited_file, EFBIG);
        report.out_head = first_page;
        report.size_limit = static_cast<long long>(first_page.size());
        t.push_back(report);
        // A directory gives EISDIR at the first read, which must not count
        // as the end of input (that would page through the whole orbit).
        bad_input_case directory = make(e, "StdinIsADirectory", {"0.1", "0.1"}, "", 2,
                                        banner(e) + pager(e, "0.1", "0.1", 1));
        directory.input_directory = true;
        directory.err = read_error(e, EISDIR);
        t.push_back(directory);
        bad_input_case gone = make(e, "ReaderGoneEndsBySigpipe", {"0", "0"}, "", -1, "");
        gone.out_to = sink::reader_gone;
        gone.term_signal = SIGPIPE;
        t.push_back(gone);
    }
    // The message of the divide hook is the last output, written on the way
    // out through exit(): its failure is reported too, and wins over status 1.
    const std::string first_page = banner(edition::ld) + pager(edition::ld, "0", "0", 1);
    bad_input_case divide = io_case(edition::ld, "DivideMessagePastTheFileSizeLimit", {"0", "0"},
                                    "-1\n", sink::limited_file, EFBIG);
    divide.out_head = first_page;
    divide.size_limit = static_cast<long long>(first_page.size());
    t.push_back(divide);
}

// A program path that a printf-style format would misread, with blanks
// that a shell would split: the help screen's usage line shows it as it
// is, and a normal run from there is the same as from anywhere else.
std::string odd_directory()
{
    return ::testing::TempDir() + "bad input " + std::to_string(::getpid()) + "/50% done %s %n";
}

void path_cases(std::vector<bad_input_case>& t)
{
    for (edition e : {edition::ld, edition::mp}) {
        const std::string path =
            odd_directory() + (e == edition::ld ? "/nucleus ld %d" : "/nucleus mp %d");
        std::string usage = "Usage: " + path + " realpart imagpart\n";
        if (e == edition::mp)
            usage = "This program uses 57 digits (MFLOAT by Quelmark).        \n" + usage;
        bad_input_case help = make(e, "OddPathInUsageLine", {}, "304\n", 0, banner(e) + usage);
        help.out_tail = "";   // the rest of the screen is checked elsewhere
        help.path = path;
        t.push_back(help);
        bad_input_case run = make(e, "OddPathRunsAsUsual", {"1"}, "\n", 0,
                                  banner(e) + pager(e, "1", "0", 1));
        run.path = path;
        t.push_back(run);
        bad_input_case full =
            io_case(e, "OddPathWriteErrorNamesTheProgram", {}, "", sink::full_device, ENOSPC);
        full.path = path;
        t.push_back(full);
    }
}

std::vector<bad_input_case> all_cases()
{
    std::vector<bad_input_case> t;
    answer_cases(t);
    ld_word_cases(t);
    mp_word_cases(t);
    io_cases(t);
    path_cases(t);
    return t;
}

// The copy of the program at a case's own path, for the time of one run.
class program_copy {
public:
    explicit program_copy(const bad_input_case& c)
    {
        if (c.path == program_path(c.program)) return;
        namespace fs = std::filesystem;
        top_ = fs::path(odd_directory()).parent_path();
        fs::create_directories(fs::path(c.path).parent_path());
        fs::copy_file(program_path(c.program), c.path, fs::copy_options::overwrite_existing);
    }
    ~program_copy()
    {
        std::error_code ignored;
        if (!top_.empty()) std::filesystem::remove_all(top_, ignored);
    }
    program_copy(const program_copy&) = delete;
    program_copy& operator=(const program_copy&) = delete;

private:
    std::filesystem::path top_;
};

class BadInput : public ::testing::TestWithParam<bad_input_case> {};

// The file a limited_file case writes its output to, removed after the run.
class output_file {
public:
    explicit output_file(const bad_input_case& c)
        : path_(::testing::TempDir() + "bad-input-" + std::to_string(::getpid()) + "-" + c.name)
    {
    }
    ~output_file() { std::remove(path_.c_str()); }
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    const std::string& path() const { return path_; }
    std::string contents() const
    {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

TEST_P(BadInput, WholeRunAsStated)
{
    const auto& tc = GetParam();
    program_copy copy(tc);
    output_file file(tc);
    e2e::run_request request;
    request.program = tc.path;
    request.words = tc.words;
    request.input = tc.input;
    request.timeout_seconds = 60.0;
    if (tc.input_directory) request.input_path = "/";
    switch (tc.out_to) {
    case sink::pipe: break;
    case sink::full_device:
        request.output = e2e::output_kind::file;
        request.output_path = "/dev/full";
        break;
    case sink::closed: request.output = e2e::output_kind::closed; break;
    case sink::reader_gone: request.output = e2e::output_kind::reader_gone; break;
    case sink::limited_file:
        request.output = e2e::output_kind::file;
        request.output_path = file.path();
        request.file_size_limit = tc.size_limit;
        break;
    }
    auto r = e2e::run(request);
    if (tc.out_to == sink::limited_file) r.out = file.contents();

    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, tc.term_signal);
    EXPECT_EQ(r.exit_status, tc.status);
    EXPECT_EQ(r.err, tc.err);
    if (!tc.out_tail) {
        EXPECT_TRUE(r.out == tc.out_head) << e2e::first_difference(tc.out_head, r.out);
        return;
    }
    const std::string& tail = *tc.out_tail;
    ASSERT_GE(r.out.size(), tc.out_head.size() + tail.size()) << r.out.substr(0, 4000);
    EXPECT_TRUE(r.out.compare(0, tc.out_head.size(), tc.out_head) == 0)
        << e2e::first_difference(tc.out_head, r.out.substr(0, tc.out_head.size()));
    EXPECT_TRUE(r.out.compare(r.out.size() - tail.size(), tail.size(), tail) == 0)
        << "ends with: " << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 400));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput, ::testing::ValuesIn(all_cases()),
    [](const ::testing::TestParamInfo<bad_input_case>& info) { return info.param.name; });

}  // namespace
