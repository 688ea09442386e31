// The multi-precision edition: 176-bit mpreal and mpcomplex.
#ifndef MP_MP_EDITION_H
#define MP_MP_EDITION_H

#include <array>
#include <cstdint>
#include <ios>
#include <string>

#include "mfloat.h"
#include "thresholds.h"

// Stands in the help screen's piece list for the program path, which is
// written as a piece of its own and never used as a format.
constexpr const char* help_program_path = nullptr;

// The help screen, piece by piece (mp_help.cpp): the program path is its
// third piece; it ends without a newline.
extern const std::array<const char*, 22> mp_help_pieces;

// The members are those of the contract in edition.h.
struct mp_edition {
    using complex_type = mpcomplex;
    using real_type = mpreal;

    static constexpr long precision_bits = mpreal::precision;

    static constexpr std::int32_t rows_per_page = 45;
    static constexpr std::int32_t page_limit = 2222;

    // The thresholds are the same held extended values as in the
    // long-double edition, converted to mpreal where they are compared.
    static constexpr long double escape_bound = thresholds::escape_bound;
    static constexpr std::int32_t newton_steps = 32;
    static constexpr long double tolerance = 1e-39;
    static constexpr std::int32_t check_steps = 1000000;
    static constexpr long double multiplier_threshold = thresholds::multiplier_threshold;
    static constexpr long double orbit_threshold = thresholds::orbit_threshold;
    // 10^4932: beyond the extended range, so it is made from its text, once
    // per process (a solve at a small period would otherwise spend much of
    // its time converting it).
    static mpreal overflow_bound()
    {
        static const mpreal bound("1.e4932", 7);
        return bound;
    }

    static complex_type twice(const complex_type& z) { return 2 * z; }
    // The kit decides these from the parts' exponents where they settle
    // the answer, and forms the norm only near the bound.
    static bool norm_greater(const complex_type& z, const real_type& b) { return ::norm_greater(z, b); }
    static bool norm_less(const complex_type& z, const real_type& b) { return ::norm_less(z, b); }

    static void write_banner();
    static real_type word_to_real(const char* word);

    static void write_first_header();
    static void write_later_header();
    static void write_row(std::int32_t k, const complex_type& z, const real_type& norm_p);
    static void write_prompt();

    static void report_orbit_too_big();
    static void report_out_of_steps();

    // The search of nucleus-find: the kit saturates at the ends of its
    // range and divides by zero to zero, so nothing ever faults.
    static long double to_long_double(const mpreal& x);
    // Half an ulp, relative: the precision of one rounding.
    static mpreal epsilon() { return mpreal(0x1p-176L); }
    static void clear_faults() {}
    static bool faults() { return false; }

    // The report writes its numbers at this stream precision: 37 digits
    // after the point.
    static constexpr std::streamsize report_precision = 37;
    static void write_report(const complex_type& c, std::int32_t typed_period,
                             const complex_type& center, std::int32_t found_period);
    // A coordinate of a center as the report writes it.
    static std::string center_text(const mpreal& x);

    static const std::array<const char*, 22>& help_pieces() { return mp_help_pieces; }
    static void write_help_piece(const char* piece, const char* program_path);
};

#endif
