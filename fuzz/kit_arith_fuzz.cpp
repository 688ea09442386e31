// Fuzz target for the kit's limb arithmetic: every hot operation on
// operands that the input describes, each result compared bit for bit with
// GNU MPFR at the same precision under the same range rule (tests/mfloat/
// kit_differential.h).  A difference aborts with the operation, its
// operands and both results.
//
// One source for every width: KIT_ARITH_LIMBS is the limb count of the
// numbers under test, 3 (mpreal, the target kit_arith) unless the build
// gives another (kit_arith_<bits>, fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit_differential.h"

#ifndef KIT_ARITH_LIMBS
#define KIT_ARITH_LIMBS 3
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string report;
    kit_differential::run_at<KIT_ARITH_LIMBS>(data, size, report);
    if (!report.empty()) {
        std::fprintf(stderr, "kit_arith at %ld bits: %s\n", static_cast<long>(kit_real<KIT_ARITH_LIMBS>::precision),
                     report.c_str());
        std::abort();
    }
    return 0;
}
