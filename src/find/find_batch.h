// nucleus-find --batch: many locations, a line each, run on several cores,
// their results written as JSON lines in the order of the lines.
//
// A line is "REAL IMAG [PERIOD]": two decimal words read as the command
// line's are, and a period, which stands for -p on that line alone (with
// -m, "REAL IMAG [PERIOD PREPERIOD]", for -p and --preperiod).  Blank
// lines and lines whose first word begins with '#' are skipped.  Each
// location's objects are those of a single run with --json (its components,
// its end), each prefixed with the number of its line, and the components
// with the point as read as well:
//     {"line": 7, "c_re": "-0.31858988", "c_im": "0.62252567", "period": 304, ...}
//     {"line": 7, "end": "inside", ...}
// so that dropping the prefix gives the very bytes of that single run.  A
// line that is no location gives {"line": 7, "error": "..."} and the same
// message on standard error, and the others go on.
//
// The batch streams: a line is read, solved and written while the lines
// after it are still to come, so that the first answer goes out before the
// input ends and the memory held is bounded by the window of lines in
// flight and the longest line allowed, however long the batch.
#ifndef FIND_FIND_BATCH_H
#define FIND_FIND_BATCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "find_misiurewicz.h"
#include "find_run.h"

// The longest line a batch reads, its line end not counted: 1 MiB, some
// 500,000 digits a word, far beyond any location that could be solved.  A
// longer line is a bad line, and the lines after it run.
constexpr std::size_t batch_line_limit = std::size_t{1} << 20;

struct batch_line {
    std::int64_t number = 0;  // from the batch's first line on
    std::string text;         // without its line end (\n, or \r\n)
    // Longer than batch_line_limit: `text` then holds only its first bytes,
    // where --numbered finds the line's number.
    bool too_long = false;
};

// Cuts the bytes of a batch into lines as they arrive, holding at most one
// line of batch_line_limit bytes.
class batch_line_splitter {
public:
    explicit batch_line_splitter(std::int64_t first_number) : number_(first_number) {}
    // Bytes read; the lines they end go to `complete`.
    void add(const char* bytes, std::size_t size, std::vector<batch_line>& complete);
    // The end of the input: a last line without its line end is a line.
    void finish(std::vector<batch_line>& complete);

private:
    void end_line(std::vector<batch_line>& complete);

    std::int64_t number_;
    batch_line current_;
    std::size_t length_ = 0;  // of the current line, all its bytes counted
};

// Reads a line: false with `error` set when it is no location; true with
// `skip` set for a blank or comment line.  `default_period` is -p's.  With
// `numbered`, the line's first word is its number, which goes to `number`.
// With `preperiod` (for -m), the line is "REAL IMAG [PERIOD PREPERIOD]",
// and *preperiod is the line's PREPERIOD, or 0 when it has none.
bool read_batch_line(const std::string& text, std::int32_t default_period, bool numbered, std::int64_t& number,
                     find_location& out, bool& skip, std::string& error, std::int32_t* preperiod = nullptr);

struct batch_settings {
    find_settings find;
    std::int32_t default_period = 0;  // -p
    int jobs = 1;
    // Each line begins with its number (what `nl -ba -w1 -s' '` writes):
    // a batch split over processes in any way keeps the numbers of the
    // whole.
    bool numbered = false;
    // -m: each line's Misiurewicz points (find_misiurewicz.h), with these
    // settings, a line's PERIOD PREPERIOD standing for -p and --preperiod.
    bool misiurewicz = false;
    misiurewicz_settings points;
};

struct batch_outcome {
    std::int64_t lines = 0;      // lines run (or found bad)
    std::int64_t bad_lines = 0;
    std::int64_t last_number = 0;  // of the last line written, 0 before any
    bool interrupted = false;    // `stop` said so before the end
    int read_error = 0;          // the errno of a failed read, which ended the input
};

// Reads the lines from the file descriptor `in` as they come, runs them on
// settings.jobs threads and hands each line's output (its JSON lines, or its
// error object) to `write` in the order of the lines, and each bad line's
// message to `complain`; both are called from the calling thread only,
// which alone reads and writes.  SIGINT and SIGTERM are blocked while the
// batch runs but for the calling thread's wait for input or results, which
// a stop signal ends.  `stop()` is asked as the runs go and whenever a
// wait is interrupted: when it says true, the runs in flight end as
// interrupted, no further line is read or started, and what was done is
// written.  A read error ends the input as its end would, the lines read
// before it run, and the outcome says it.  The results do not depend on the
// number of jobs.
batch_outcome run_batch(int in, std::int64_t first_number, const batch_settings& settings,
                        const std::function<void(const std::string&)>& write,
                        const std::function<void(const std::string&)>& complain, const std::function<bool()>& stop);

// The object a batch ends with when it was stopped: {"batch": "interrupted",
// "last_line": N}, N the number of the last line written (0 for none), so
// that a reader of the output alone knows that it is not whole.
std::string interrupted_object(std::int64_t last_number);

// One line's JSON lines, prefixed as above.
std::string batch_output(std::int64_t number, const find_report& report);

#endif
