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

// The output without the proof of each center: the table's last two
// columns (certified, error_bound) and the JSON keys of the same names, of
// components and of Misiurewicz points.
// `uncertified` counts the rows listed without a proof.  The proofs
// are judged against references of their own (certify_test.cpp and
// json_plot_test.py); the tests of the other columns compare the rest.
struct proofs_apart {
    std::string rest;
    int uncertified = 0;
    int certified = 0;
};

inline proofs_apart without_proofs(const std::string& out)
{
    proofs_apart p;
    std::istringstream in(out);
    std::size_t column = std::string::npos;  // where "certified" begins in a table
    for (std::string line; std::getline(in, line);) {
        const std::size_t header = line.find("  certified  error_bound");
        if ((line.rfind("period ", 0) == 0 || line.rfind("preperiod ", 0) == 0) && header != std::string::npos) {
            column = header;
            line.erase(header);
        } else if (column != std::string::npos && line.size() > column && line.rfind("end:", 0) != 0 &&
                   line.rfind("note:", 0) != 0) {
            const std::string cell = line.substr(column);
            (cell.find("yes") != std::string::npos ? p.certified : p.uncertified)++;
            line.erase(column);
            line.erase(line.find_last_not_of(' ') + 1);
        }
        const std::size_t key = line.find(", \"certified\": ");
        if (key != std::string::npos && line.back() == '}') {
            (line.compare(key, 20, ", \"certified\": true,") == 0 ? p.certified : p.uncertified)++;
            line = line.substr(0, key) + "}";
        }
        p.rest += line + "\n";
    }
    if (!out.empty() && out.back() != '\n') p.rest.pop_back();
    return p;
}

// A run against the expected bytes; an expected text without the proofs'
// columns is compared with the output without them, and every component
// listed must then be certified.
inline void expect_run(const e2e::run_result& r, int status, const std::string& out, const std::string& err)
{
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0);
    EXPECT_EQ(r.exit_status, status);
    if (out.find("certified") == std::string::npos) {
        const proofs_apart p = without_proofs(r.out);
        EXPECT_TRUE(p.rest == out) << e2e::first_difference(out, p.rest);
        EXPECT_EQ(p.uncertified, 0) << r.out;
    } else {
        EXPECT_TRUE(r.out == out) << e2e::first_difference(out, r.out);
    }
    EXPECT_EQ(r.err, err);
}

// A field of a JSON line of nucleus-find, a string's quotes dropped ("" when
// the key is missing).
inline std::string field(const std::string& line, const std::string& key)
{
    const std::string k = "\"" + key + "\": ";
    const std::size_t at = line.find(k);
    if (at == std::string::npos) return "";
    std::size_t from = at + k.size();
    if (line[from] == '"') {
        ++from;
        return line.substr(from, line.find('"', from) - from);
    }
    return line.substr(from, line.find_first_of(",}", from) - from);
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
