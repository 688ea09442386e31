// Helpers shared by the ldcomplex tests: reading what code writes to standard
// output, running code in a child process, and comparing to a few ulps.
#ifndef LDCOMPLEX_TEST_SUPPORT_H
#define LDCOMPLEX_TEST_SUPPORT_H

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ldcomplex.h"

// Runs f with standard output (file descriptor 1 and the stdio stream)
// redirected into a pipe; returns what was written, f's result in *result.
std::string capture_stdout(const std::function<int()>& f, int* result);

struct child_outcome {
    std::string out;  // every byte the child wrote to standard output
    bool exited;      // ended through exit (not by a signal)
    int status;       // its exit status when exited
};

// Runs f in a forked child whose standard output is a pipe.  If f returns,
// the child ends with _exit(99), so a test can tell "returned" from exit(1).
child_outcome run_in_child(const std::function<void()>& f);

// Distance between two extended reals in units in the last place of the
// expected value (at least the smallest normal ulp for an expected zero).
long double ulps_off(long double actual, long double expected);

// Both parts of actual within max_ulps of expected, where each part's ulp
// is taken from the larger of the two parts of expected: a part far smaller
// than the other comes out of a cancellation and is only as good as the
// larger one.
::testing::AssertionResult near_ulps(const ldcomplex& actual, const ldcomplex& expected,
                                     long double max_ulps);

// Both parts equal, and of the same sign (so +0 and -0 are told apart).
::testing::AssertionResult same_bits(const ldcomplex& actual, const ldcomplex& expected);

std::string show(const ldcomplex& z);

// Names the instances of a table-driven test after the rows' name field, so
// that ctest lists them readably.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

#define LDCOMPLEX_NAMED_CASE(Case) \
    inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

#endif
