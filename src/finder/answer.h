// Reading the user's answer at the period prompt.
#ifndef FINDER_ANSWER_H
#define FINDER_ANSWER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The answer buffer: at most this many characters of a line are kept, the
// rest of an over-long line is read and thrown away, so it can never be
// mistaken for the answer to the next prompt.
constexpr std::size_t answer_line_size = 80;

// The integer rule for an answer: leading white space (blank, \t, \n, \v,
// \f, \r) skipped, an optional sign, then decimal digits up to the first
// character that is no digit.  No digits gives 0.  A number outside the
// signed 32-bit range is not a period anyone can mean; it also gives 0, so
// the pager simply shows the next page instead of starting a solve of
// billions of orbit steps.
std::int32_t answer_value(const char* text, std::size_t length);

// Reads one line from `in` (the newline is not kept) and returns its value
// by the rule above.  At end of input with nothing read the answer is 0; a
// last line without a newline still counts.  A read error ends the program
// through fail_read (output_guard.h).
std::int32_t read_answer(std::FILE* in);

#endif
