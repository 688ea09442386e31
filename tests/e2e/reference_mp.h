// Expected text of nucleus-mp, computed apart from the program and its kit:
// the orbit in MPFR at 1024 bits from the exact decimal start point, and
// numbers written in the program's number format by exact decimal rounding.
// The program computes with 176 bits; the digits it prints (19 at most in a
// row, 37 in the report) lie far above the error of either computation, so
// the texts agree except for a value within about 1e-45 of a rounding
// boundary.
#ifndef E2E_REFERENCE_MP_H
#define E2E_REFERENCE_MP_H

#include <string>
#include <vector>

#include "page_layout.h"

namespace e2e {

// A decimal number (or an exact value given as decimal text) written in the
// number format of nucleus-mp at stream precision `precision`: fixed
// notation for 1e-4 < |x| below a size that depends on the precision,
// exponential notation otherwise, the last digit rounded half up, trailing
// zeros and a bare point removed.
std::string mp_number_text(const std::string& decimal, int precision);

// Rows 1..last_k (or up to the escape) of the orbit of 0 under
// z -> z*z + c, in the row format of nucleus-mp: k, Re z, Im z, |P|^2 one
// blank apart, the parts of z at precision 18 when negative and 19
// otherwise, |P|^2 at precision 18.
std::vector<row_text> compute_mp_rows(const std::string& re_word, const std::string& im_word,
                                      long last_k);

}  // namespace e2e

#endif
