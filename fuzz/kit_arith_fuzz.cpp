// Fuzz target for the kit's limb arithmetic: every hot operation on
// operands that the input describes, each result compared bit for bit with
// GNU MPFR at 176 bits under the same range rule (tests/mfloat/
// kit_differential.h).  A difference aborts with the operation, its
// operands and both results.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit_differential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string report;
    kit_differential::run(data, size, report);
    if (!report.empty()) {
        std::fprintf(stderr, "kit_arith: %s\n", report.c_str());
        std::abort();
    }
    return 0;
}
