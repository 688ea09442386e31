// Knobs of the kit for its own tests only; the programs never touch them.
#ifndef MFLOAT_MFLOAT_TESTING_H
#define MFLOAT_MFLOAT_TESTING_H

#include <mpfr.h>

namespace mfloat_testing {

// The number format first places a value against the power of ten from
// bounds of this many bits (at most 256, the default), and builds the power
// exactly only where they leave the answer open.  A test narrows the bounds
// to send every output down the exact path.
extern mpfr_prec_t power_bound_precision;

// Exact powers of ten built by the number format so far.
extern long exact_powers_built;

// Products and squares so far that the high columns left open and the
// full product rounded.
extern long exact_products;

}  // namespace mfloat_testing

#endif
