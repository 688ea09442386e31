#include "mp_edition.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "output_guard.h"

// Everything after the banner goes through std::cout.  The stream stays
// synchronised with C stdio, so the banner (written with printf) and the
// stream output share one buffer and cannot overtake each other.

void mp_edition::write_banner()
{
    std::printf("\nVorelka, Ver 1.3M, May 19, 1997\n");
    flush_output();
}

mpreal mp_edition::word_to_real(const char* word)
{
    // The kit's conversion takes the whole word; its status is not needed:
    // a malformed word gives the kit's value for it.
    return mpreal(word, std::strlen(word));
}

namespace {
const char* const header = " k   real(z[k])   imag(z[k])   norm(P[k])\n";

// Coordinates get one digit fewer when negative, so that the minus sign
// keeps the row no wider.
std::streamsize coordinate_precision(const mpreal& x) { return x < mpreal(0.0L) ? 18 : 19; }
}  // namespace

void mp_edition::write_first_header() { std::cout << header; }

void mp_edition::write_later_header() { std::cout << header; }

void mp_edition::write_row(std::int32_t k, const complex_type& z, const real_type& norm_p)
{
    std::ostream& out = std::cout;
    const mpreal re = real(z);
    const mpreal im = imag(z);
    out << k << ' ';
    out.precision(coordinate_precision(re));
    out << re << ' ';
    out.precision(coordinate_precision(im));
    out << im << ' ';
    out.precision(18);
    out << norm_p << '\n';
}

void mp_edition::write_prompt()
{
    std::cout << "See a period? What is it? (Press ENTER to keep going.)";
    flush_output();
}

void mp_edition::report_orbit_too_big() { std::cout << "normz too big\n"; }

void mp_edition::report_out_of_steps() { std::cout << "Need more iterations\n"; }

long double mp_edition::to_long_double(const mpreal& x)
{
    // The kit has no conversion of its own; its value is readable through
    // MPFR, which rounds to nearest into the long double range.
    return mpfr_get_ld(x.get_mpfr(), MPFR_RNDN);
}

void mp_edition::write_report(const complex_type& c, std::int32_t typed_period,
                              const complex_type& center, std::int32_t found_period)
{
    std::ostream& out = std::cout;
    // Set once: nothing between the numbers changes it.
    out.precision(report_precision);
    out << "Started with=(\n";
    out << real(c);
    out << " ";
    out << imag(c);
    out << "\n) period=" << typed_period << "\n";
    out << "Found period " << found_period << " center=\n";
    out << real(center);
    out << " ";
    out << imag(center);
    out << "\n";
    out << "Was that the one?\n";
    flush_output();
}

std::string mp_edition::center_text(const mpreal& x)
{
    std::ostringstream out;
    out.precision(report_precision);
    out << x;
    return out.str();
}

void mp_edition::write_help_piece(const char* piece, const char* program_path)
{
    std::cout << (piece != help_program_path ? piece : program_path);
    flush_output();
}
