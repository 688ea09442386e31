// The orbit rows that nucleus-ld should show, computed apart from the
// program: GNU MPFR at a 64-bit precision, rounding every real operation to
// nearest on its own, which is what the x87 extended format does with the
// precision control at 64 bits. The program's ldcomplex, its x87 code and
// its own formulas take no part in it.
#ifndef E2E_REFERENCE_ORBIT_H
#define E2E_REFERENCE_ORBIT_H

#include <string>
#include <vector>

namespace e2e {

struct orbit_row {
    long k;
    long double re, im;   // z_k, exact: a 64-bit significand fits a long double
    long double norm_p;   // |P_k|^2
    bool escaped;         // |z_k|^2 > 4: the last row of the orbit
};

struct extended_orbit {
    std::vector<orbit_row> rows;   // rows 1 .. up to the escape, the overflow or last_k
    bool overflowed = false;       // |P|^2 left the extended range in the row after the last one
};

// Rows of the orbit of 0 under z -> z*z + c for the start point given as two
// decimal words (each correctly rounded to 64 bits, as strtold does), up to
// row last_k. Computes like the program's row: z*z + c with the complex
// product written out, P times (2 + 0i)*z, and |z|^2, |P|^2 as x*x + y*y.
extended_orbit compute_extended_orbit(const std::string& re_word, const std::string& im_word,
                                      long last_k);

// A plain decimal word correctly rounded to an extended real.
long double round_to_extended(const std::string& word);

// The pager text of nucleus-ld over these rows, each in the program's row
// format (see page_layout.h for the page rules).
std::string ld_pager_text(const std::vector<orbit_row>& rows, long pages, bool trailing_header);

}  // namespace e2e

#endif
