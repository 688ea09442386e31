// The long-double edition: x87 extended reals and ldcomplex.
#ifndef LD_LD_EDITION_H
#define LD_LD_EDITION_H

#include <array>
#include <cfloat>
#include <cstdint>
#include <string>

#include "ldcomplex.h"
#include "thresholds.h"

// The help screen, piece by piece (ld_help.cpp): the first piece is the
// usage format, whose one conversion "%s" takes the program path; no other
// piece holds a '%'.
extern const std::array<const char*, 20> ld_help_pieces;

// Converts a command-line word: leading white space, then the longest prefix
// of the form [sign] digits [. digits] [e|E [sign] digits] (a point may also
// stand first, ".5"); the rest of the word is ignored, and a word that does
// not begin with such a number gives 0.  A value beyond the extended range
// becomes the largest finite value of its sign; a value below the smallest
// one becomes a denormal or zero.  Runs with the floating-point traps held,
// so no word can stop the program.
long double ld_word_to_real(const char* word);

// The members are those of the contract in edition.h.
struct ld_edition {
    using complex_type = ldcomplex;
    using real_type = long double;

    // Pager geometry: the first page holds one row fewer.
    static constexpr long precision_bits = LDBL_MANT_DIG;

    static constexpr std::int32_t rows_per_page = 22;
    static constexpr std::int32_t page_limit = 4545;

    // Decimal constants are held as their double rounding, widened.
    static constexpr long double escape_bound = thresholds::escape_bound;
    static constexpr std::int32_t newton_steps = 16;
    static constexpr long double tolerance = 1e-9;
    static constexpr std::int32_t check_steps = 100000;
    static constexpr long double multiplier_threshold = thresholds::multiplier_threshold;
    static constexpr long double orbit_threshold = thresholds::orbit_threshold;
    // 1e2400 rounded to 53 bits with the extended exponent range.
    static long double overflow_bound() { return 0xC5BC467207322800p+7909L; }

    static complex_type twice(const complex_type& z) { return complex_type(2.0L) * z; }
    static bool norm_greater(const complex_type& z, real_type b) { return norm(z) > b; }
    static bool norm_less(const complex_type& z, real_type b) { return norm(z) < b; }

    static void write_banner();
    static real_type word_to_real(const char* word) { return ld_word_to_real(word); }

    static void write_first_header();
    static void write_later_header();
    static void write_row(std::int32_t k, const complex_type& z, const real_type& norm_p);
    static void write_prompt();

    static void report_orbit_too_big() {}
    static void report_out_of_steps() {}

    // The search of nucleus-find runs without the traps of fp_traps.h and
    // asks after each candidate whether its arithmetic overflowed, met an
    // invalid operation or divided by zero (the floating-point flags, and
    // the divide hook, which clear_faults turns into one that records).
    static long double to_long_double(long double x) { return x; }
    // Half an ulp, relative: the precision of one rounding.
    static long double epsilon() { return 0x1p-64L; }
    static void clear_faults();
    static bool faults();

    static void write_report(const complex_type& c, std::int32_t typed_period,
                             const complex_type& center, std::int32_t found_period);
    // A coordinate of a center as the report writes it, without the
    // report's field width: 18 digits after the point, and a zero of either
    // sign as 0.
    static std::string center_text(long double x);

    static const std::array<const char*, 20>& help_pieces() { return ld_help_pieces; }
    static void write_help_piece(const char* piece, const char* program_path);
};

#endif
