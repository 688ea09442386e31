// The start points the benchmarks solve from: the documented examples and
// one deep point of period 26200.
#ifndef BENCH_CASES_H
#define BENCH_CASES_H

#include <cstdint>

struct start_point {
    const char* name;  // benchmark argument label
    const char* re;    // the words a user would type
    const char* im;
    std::int32_t period;
};

// The period-26200 point lies in the period-doubling cascade below the
// period-3275 component.  Its center c0 has a small copy of the whole set
// around it, of scale s = 2 / (dP_3275/dc at c0), about 1.03e-8 (P is the
// multiplier; its derivative was taken as a difference quotient at 176
// bits).  Solving from c0 + s * m, with m the centers -1, -1.3107 and
// -1.3969 of the set's components of periods 2, 4 and 16, for periods 6550,
// 13100 and 52400 gave centers whose checks return 6550, 13100 and 26200:
// the copy is distorted enough that the last start fell into the
// period-26200 component instead.  It is the cascade's next member: the
// gaps between successive centers shrink by 3.2 and then 4.4, as between
// the set's own period-2, -4 and -8 centers.  The first 13 digits of that
// center make the start point below; from it both editions' solvers reach
// the center and the check returns 26200 in both.
constexpr start_point start_points[] = {
    {"p4", "-0.125", "1.25", 4},
    {"p304", "-0.31858988", "0.62252567", 304},
    {"p1900", "-0.31856978", "0.62255716", 1900},
    {"p3275", "-0.3053724787377", "0.6211969839166", 3275},
    {"p26200", "-0.3053724901474", "0.6211969748652", 26200},
};

#endif
