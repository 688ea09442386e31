// Knobs and counters of the kit for its own tests.  They exist only in the
// kit's test build, the library mfloat_testing, which defines MFLOAT_TESTING
// for itself and for whoever links it; the library mfloat, which the
// programs link, has none of them, so a program never counts for a test.
// They are atomics, so that tests in several threads never race on them.
#ifndef MFLOAT_MFLOAT_TESTING_H
#define MFLOAT_MFLOAT_TESTING_H

#if !defined(MFLOAT_TESTING)
#error "the kit's test knobs are in the library mfloat_testing: link it instead of mfloat"
#endif

#include <mpfr.h>

#include <atomic>

namespace mfloat_testing {

// The number format first places a value against the power of ten from
// bounds of this many bits (at most 256, the default and the bounds' own
// precision, bound_precision in powers_of_ten.h), and builds the power
// exactly only where they leave the answer open.  A test narrows the bounds
// to send every output down the exact path.
inline std::atomic<mpfr_prec_t> power_bound_precision{256};

// Exact powers of ten built by the number format so far.
inline std::atomic<long> exact_powers_built{0};

// Products and squares so far that the high columns left open and the
// full product rounded.
inline std::atomic<long> exact_products{0};

}  // namespace mfloat_testing

#endif
