#include "ld_edition.h"

#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "decimal_scan.h"
#include "exit_status.h"
#include "output_guard.h"

namespace {

bool is_space(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

}  // namespace

long double ld_word_to_real(const char* word)
{
    while (is_space(*word)) ++word;
    // The longest prefix that is a number; the rest of the word is ignored.
    const std::size_t length = scan_decimal(word, std::strlen(word)).length;
    if (length == 0) return 0.0L;
    // strtold on the checked prefix alone, so that nothing beyond the
    // grammar (hex, inf, nan) can be read, and with the traps held, since
    // the library raises overflow on purpose for an out-of-range word.
    const std::string number(word, length);
    std::fenv_t held;
    std::feholdexcept(&held);
    errno = 0;
    long double value = std::strtold(number.c_str(), nullptr);
    if (errno == ERANGE && (value == HUGE_VALL || value == -HUGE_VALL))
        value = value > 0 ? LDBL_MAX : -LDBL_MAX;
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&held);
    return value;
}

// The default divide hook of ldcomplex ends the program with the status
// that nucleus-ld documents for a division by zero.
static_assert(divide_error_exit_status == exit_divide_by_zero, "one status for a division by zero");

namespace {
// Per thread, as the floating-point flags are: searches in several threads
// each see their own faults.  The hook itself is process-wide, so it is put
// in place once.
thread_local bool divided_by_zero = false;
void record_divide_error() { divided_by_zero = true; }
std::once_flag recorder_installed;
}  // namespace

void ld_edition::clear_faults()
{
    std::call_once(recorder_installed, [] { set_divide_error_hook(record_divide_error); });
    divided_by_zero = false;
    std::feclearexcept(FE_ALL_EXCEPT);
}

bool ld_edition::faults()
{
    return divided_by_zero || std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO) != 0;
}

void ld_edition::write_banner() { std::printf("\nVorelka, Ver 1.3, May 12, 1997\n"); }

void ld_edition::write_first_header()
{
    std::printf("%4s %20s %20s %25s\n", "k", "real(z[k])", "imag(z[k])", "norm(P[k])");
}

void ld_edition::write_later_header()
{
    std::printf("%5s %20s %20s %25s\n", "k", "real(z[k])", "imag(z[k])", "norm(P[k])");
}

void ld_edition::write_row(std::int32_t k, const complex_type& z, const real_type& norm_p)
{
    std::printf("%5ld %20.14Lf %20.14Lf %25.10Lf\n", static_cast<long>(k), real(z), imag(z), norm_p);
}

void ld_edition::write_prompt()
{
    std::printf("See a period? What is it? (Press ENTER to keep going.)");
    flush_output();
}

void ld_edition::write_report(const complex_type& c, std::int32_t typed_period,
                              const complex_type& center, std::int32_t found_period)
{
    std::printf("Started with=(%21.18Lf %21.18Lf) period=%ld\n", real(c), imag(c),
                static_cast<long>(typed_period));
    std::printf("Found center=(%21.18Lf %21.18Lf) period=%ld\n", real(center), imag(center),
                static_cast<long>(found_period));
    std::printf("Was that the one?\n");
}

std::string ld_edition::center_text(long double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.18Lf", x == 0.0L ? 0.0L : x);
    return text;
}

void ld_edition::write_help_piece(const char* piece, const char* program_path)
{
    // Every piece is a constant format; the path only ever fills its "%s".
    std::printf(piece, program_path);
}
