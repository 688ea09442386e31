/*
 * Captures output by pointing descriptor 1 at a pipe, either within this process or in a forked
 * child, and draining the pipe until end of file. That end comes only once every write end is
 * closed, so the order of the closes matters. The comparison helpers scale errors by the ulp of
 * the expected value.
 */
#include "test_support.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string read_all(int fd)
{
    std::string s;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

}  // namespace

std::string capture_stdout(const std::function<int()>& f, int* result)
{
    // Text already buffered must go to the real output first, or it would land in the pipe.
    fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) abort();
    const int saved = dup(1);
    dup2(fds[1], 1);
    close(fds[1]);
    *result = f();
    fflush(stdout);
    // This also closes the last write end here, without which read_all would wait forever.
    dup2(saved, 1);
    close(saved);
    std::string s = read_all(fds[0]);
    close(fds[0]);
    return s;
}

child_outcome run_in_child(const std::function<void()>& f)
{
    // The child inherits unflushed buffers and would write them a second time.
    fflush(stdout);
    fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) abort();
    const pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        f();
        fflush(stdout);
        _exit(99);
    }
    close(fds[1]);
    child_outcome r;
    // Draining before waitpid keeps a child that fills the pipe from blocking forever.
    r.out = read_all(fds[0]);
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : -1;
    return r;
}

namespace {
long double ulp_of(long double v)
{
    if (v == 0.0L || !isfinite(v)) return LDBL_MIN * LDBL_EPSILON;
    // With a 64-bit significand, 1.5 has exponent 0 and gives 2^-63.
    return ldexpl(1.0L, ilogbl(v) - (LDBL_MANT_DIG - 1));
}
}  // namespace

long double ulps_off(long double actual, long double expected)
{
    return fabsl(actual - expected) / ulp_of(expected);
}

::testing::AssertionResult near_ulps(const ldcomplex& actual, const ldcomplex& expected,
                                     long double max_ulps)
{
    const long double big = fmaxl(fabsl(real(expected)), fabsl(imag(expected)));
    const long double u = ulp_of(big);
    const long double ex = fabsl(real(actual) - real(expected)) / u;
    const long double ey = fabsl(imag(actual) - imag(expected)) / u;
    // A NaN error compares false and so fails.
    if (ex <= max_ulps && ey <= max_ulps) return ::testing::AssertionSuccess();
    char buf[128];
    snprintf(buf, sizeof buf, " (off by %.1Lf and %.1Lf ulps, limit %.1Lf)", ex, ey, max_ulps);
    return ::testing::AssertionFailure()
           << show(actual) << " is not near " << show(expected) << buf;
}

::testing::AssertionResult same_bits(const ldcomplex& actual, const ldcomplex& expected)
{
    if (real(actual) == real(expected) && imag(actual) == imag(expected) &&
        signbit(real(actual)) == signbit(real(expected)) &&
        signbit(imag(actual)) == signbit(imag(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << show(actual) << " differs from " << show(expected);
}

std::string show(const ldcomplex& z)
{
    char buf[128];
    // Hexadecimal digits show even a last-bit difference.
    snprintf(buf, sizeof buf, "(%La, %La)", real(z), imag(z));
    return buf;
}
