// The progress line of a long search: on a terminal only, shown once the
// search has run for a second, rewritten in place, erased at the end; cut
// to the terminal's width, so that it never wraps onto a second row, which
// the carriage return that rewrites it could not reach.
#ifndef FIND_FIND_PROGRESS_H
#define FIND_FIND_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "search.h"

// "nucleus-find: step 2502 of 100000, 12 candidates, solving period 2502",
// and where a long solve is: ": reference orbit 12288 of 58950 at 304 bits,
// round 2" or ": Newton step 3, round 1".
std::string progress_text(const search_progress& state);

// The columns of the terminal on fd: its window size (TIOCGWINSZ), else
// $COLUMNS, else 80.
std::size_t terminal_width(int fd);

class progress_line {
public:
    using clock = std::chrono::steady_clock;

    // Writes to the file descriptor fd, which the caller has found to be a
    // terminal.  `now` is the clock (a test passes its own).
    explicit progress_line(int fd, std::function<clock::time_point()> now = clock::now);

    // Shows the state when the search has run for a second, and then at
    // most five times a second, cut to three columns less than the
    // terminal's width: a last column written would leave some terminals at
    // the start of the next row, and the "^C" that the terminal echoes when
    // Ctrl-C stops the search must not wrap either (the erase blanks it).
    void update(const search_progress& state);
    // The same for a text of the caller's (the Misiurewicz runs), made only
    // when it is shown.
    void update(const std::function<std::string()>& text);
    // Starts the second's wait again, for the next stage of the run (the
    // view drawn after the search); what is shown is erased.
    void restart();
    // Blanks the line and returns the cursor to its start, if anything was
    // shown.
    void erase();

    static constexpr std::chrono::milliseconds delay{1000};
    static constexpr std::chrono::milliseconds interval{200};
    static constexpr std::size_t echo_room = 2;  // the columns of "^C"

private:
    void write_text(const std::string& text);

    int fd_;
    std::function<clock::time_point()> now_;
    clock::time_point start_;
    clock::time_point last_shown_;
    std::size_t shown_ = 0;  // characters on the line now
};

#endif
