// The command line of nucleus-find, read strictly: every word must be what
// its place asks for, or the run is a usage error.  Each option is one row
// of the table in find_options.cpp, from which getopt_long's list and the
// lines of --help are made; the manual names the same options (a test
// checks it).
#ifndef FIND_FIND_OPTIONS_H
#define FIND_FIND_OPTIONS_H

#include <cstdint>
#include <string>

#include "search.h"

// The preperiods --preperiod accepts, and the longest orbit of a Newton
// step, preperiod plus period (misiurewicz.h).
constexpr long min_preperiod = 2;
constexpr long max_misiurewicz_orbit = 1L << 24;
// The working precisions --precision accepts.
constexpr long min_precision_bits = 24;
constexpr long max_precision_bits = 1L << 26;
// Locations at once, at most.
constexpr int max_jobs = 1024;
// The view's size in pixels: the default, and the largest side.
constexpr int default_view_width = 640;
constexpr int default_view_height = 480;
constexpr int max_view_side = 8192;

struct find_command {
    enum class action { search, help, version };
    action what = action::search;
    bool ld = false;                 // --ld: the long-double edition
    bool json = false;               // --json
    std::int32_t period = 0;         // -p N; 0: search
    bool misiurewicz = false;        // -m, --misiurewicz: Misiurewicz points, not components
    std::int32_t preperiod = 0;      // --preperiod=K (with -p): solve that pair; implies -m
    std::int32_t max_period = default_max_period;
    bool max_period_given = false;   // --max-period was typed
    int max_candidates = default_max_candidates;  // --candidate-limit=N
    long precision_bits = 0;         // --precision=BITS; 0: chosen from the start point
    std::string radius_word;         // --radius=R: the lowest period within R of c
    int max_discs = default_max_discs;  // --disc-limit=N: the balls walked by radius
    bool disc_limit_given = false;
    std::string plot_path;           // --plot=FILE; empty: no picture
    std::string view_path;           // --view=FILE.png; empty: no view
    int view_width = default_view_width;    // --view-size=WxH
    int view_height = default_view_height;
    bool view_size_given = false;
    bool view_caption = true;        // --no-caption: false
    bool batch = false;              // --batch=FILE: the locations of FILE, a line each
    std::string batch_path;          //   ("-": standard input)
    int jobs = 0;                    // -j N, --jobs=N; 0: the cores available
    std::int64_t first_line = 1;     // --first-line=N: the number of the batch's first line
    bool numbered = false;           // --numbered: each batch line begins with its number
    std::string real_word;           // REAL, checked by is_decimal_word (not with --batch)
    std::string imag_word = "0";     // IMAG, or "0" when it was left out
};

// Reads the words after the program name, with GNU conventions
// (getopt_long: options and operands in any order, "--" ends the options,
// long options may be abbreviated, "-p5" and "--period=5" and "--period 5").
// A word that begins with a minus and then a digit or a point is a number,
// not an option, so that "nucleus-find -.5 -.6" needs no "--".  --help and
// --version end the reading where they stand.
// Returns true with `out` filled, or false with `error` holding the
// one-line message (without the program name) that names the word at fault.
bool read_find_command(int argc, char** argv, find_command& out, std::string& error);

// The whole word is a decimal number: an optional sign, digits with at
// most one decimal point (at least one digit), and an optional exponent
// (e or E, an optional sign, digits).  Nothing else, not even blanks.
bool is_decimal_word(const char* word);

// The text of --help and of --version.
extern const char* const find_help_text;
extern const char* const find_version_text;

#endif
