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
#ifndef FIND_FIND_BATCH_H
#define FIND_FIND_BATCH_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "find_misiurewicz.h"
#include "find_run.h"

struct batch_line {
    std::int64_t number = 0;  // from the batch's first line on
    std::string text;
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
    bool interrupted = false;    // `stop` said so before the end
};

// Runs the lines on settings.jobs threads and hands each line's output (its
// JSON lines, or its error object) to `write` in the order of the lines, and
// each bad line's message to `complain`; both are called from the calling
// thread only.  `stop()` is asked as the runs go: when it says true, the
// runs in flight end as interrupted, no further line is started, and what
// was done is written.  The results do not depend on the number of jobs.
batch_outcome run_batch(const std::vector<batch_line>& lines, const batch_settings& settings,
                        const std::function<void(const std::string&)>& write,
                        const std::function<void(const std::string&)>& complain, const std::function<bool()>& stop);

// One line's JSON lines, prefixed as above.
std::string batch_output(std::int64_t number, const find_report& report);

#endif
