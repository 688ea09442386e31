#include "fp_traps.h"

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "exit_status.h"

namespace {

void write_all(int fd, const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void on_floating_point_error(int, siginfo_t* info, void*)
{
    const char* what = "Domain";
    switch (info->si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: what = "Divide by 0"; break;
    case FPE_FLTOVF: what = "Overflow"; break;
    default: break;
    }
    // The trap only fires inside arithmetic, never inside stdio, and the
    // program has one thread; so the rows already formatted can be pushed
    // out before the report, and none of them is lost on a pipe.
    std::fflush(stdout);
    write_all(STDERR_FILENO, "Floating point error: ");
    write_all(STDERR_FILENO, what);
    write_all(STDERR_FILENO, ".\n");
    write_all(STDERR_FILENO, "Abnormal program termination\r\n");
    ::_exit(exit_floating_point);
}

// x87 control word: precision control 11 (64-bit significand), rounding
// control 00 (nearest), exception masks: precision, underflow and denormal
// masked (1), overflow, zero divide and invalid unmasked (0).
constexpr unsigned short x87_control = 0x0300 | 0x0020 | 0x0010 | 0x0002;
// The same with overflow (0x08), zero divide (0x04) and invalid (0x01)
// masked too.
constexpr unsigned short x87_control_masked = x87_control | 0x0008 | 0x0004 | 0x0001;

void load_x87_control(unsigned short control)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
    asm volatile("fldcw %0" : : "m"(control));
}

}  // namespace

void install_fp_traps()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_floating_point_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);

    load_x87_control(x87_control);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void use_extended_precision()
{
    load_x87_control(x87_control_masked);
    fedisableexcept(FE_ALL_EXCEPT);
}
