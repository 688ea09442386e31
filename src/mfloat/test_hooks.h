// Where the kit's sources meet the knobs and counters of its tests.  In the
// kit's test build (the library mfloat_testing, MFLOAT_TESTING) these count
// and read the knobs of mfloat_testing.h; in the library that the programs
// link they are empty or constant and compile away.  Not part of the kit's
// interface.
#ifndef MFLOAT_TEST_HOOKS_H
#define MFLOAT_TEST_HOOKS_H

#include <mpfr.h>

#if defined(MFLOAT_TESTING)
#include <atomic>

#include "mfloat_testing.h"
#endif

namespace mfloat_detail {

// A product or square that the high columns left open and the full product
// rounded (kernel.h).
inline void count_exact_product()
{
#if defined(MFLOAT_TESTING)
    mfloat_testing::exact_products.fetch_add(1, std::memory_order_relaxed);
#endif
}

// A power of ten that the number format built exactly (format.cpp).
inline void count_exact_power()
{
#if defined(MFLOAT_TESTING)
    mfloat_testing::exact_powers_built.fetch_add(1, std::memory_order_relaxed);
#endif
}

// The precision of the number format's bounds on a power of ten
// (powers_of_ten.cpp): their own, unless a test narrows them.
inline mpfr_prec_t bound_precision_in_use(mpfr_prec_t own)
{
#if defined(MFLOAT_TESTING)
    const mpfr_prec_t narrowed = mfloat_testing::power_bound_precision.load(std::memory_order_relaxed);
    return narrowed < own ? narrowed : own;
#else
    return own;
#endif
}

}  // namespace mfloat_detail

#endif
