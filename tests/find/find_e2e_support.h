// What the end-to-end tests of nucleus-find share: the programs they run
// and how a run is started and judged.
#ifndef TESTS_FIND_FIND_E2E_SUPPORT_H
#define TESTS_FIND_FIND_E2E_SUPPORT_H

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace find_e2e {

// Two paths lead to a run: run_program fills a request for whichever program it is given, while
// find_request prepares one for find_program that run_find passes straight to e2e::run. The result
// then goes to expect_run whole, or its text is cut up with split_words or lines_of.
inline const std::string find_program = NUCLEUS_FIND_PATH;
inline const std::string ld_program = NUCLEUS_LD_PATH;
inline const std::string mp_program = NUCLEUS_MP_PATH;

// A run of `program` with these words and standard input, seeing argv0
// as its name when given.
inline e2e::run_result run_program(const std::string& program, std::vector<std::string> words,
                                   std::string input = "", std::optional<std::string> argv0 = std::nullopt)
{
    e2e::run_request request;
    request.program = program;
    request.argv0 = std::move(argv0);
    request.words = std::move(words);
    request.input = std::move(input);
    request.timeout_seconds = 120.0;
    return e2e::run(request);
}

// Returned unrun, so a test can still set input or other fields before passing it to e2e::run.
inline e2e::run_request find_request(std::vector<std::string> words)
{
    e2e::run_request request;
    request.program = find_program;
    // A fixed name keeps argv[0] independent of the build path.
    request.argv0 = "nucleus-find";
    request.words = std::move(words);
    request.timeout_seconds = 120.0;
    return request;
}

inline e2e::run_result run_find(std::vector<std::string> words) { return e2e::run(find_request(std::move(words))); }

inline void expect_run(const e2e::run_result& r, int status, const std::string& out, const std::string& err)
{
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, status);
    // On a mismatch this reports the first difference instead of printing both texts whole.
    EXPECT_TRUE(r.out == out) << e2e::first_difference(out, r.out);
    EXPECT_EQ(r.err, err);
}

// Quotes are not interpreted: "a  'b c'" gives a, 'b and c'.
inline std::vector<std::string> split_words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Empty lines are kept, but a final newline adds none: "a\n\nb\n" gives "a", "", "b".
inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace find_e2e

#endif
