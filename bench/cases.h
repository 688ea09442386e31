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
// around it, of scale s = 2 / (dP_3275/dc at c0) (about 1.03e-8; P is the
// multiplier, whose derivative was taken by a difference quotient at
// 176 bits).  Solving from c0 + s * m_k, with m_k the centers -1, -1.3107 of
// the period-2 and period-4 components of the set, gave the centers of
// periods 6550 and 13100; the copy is too distorted for m_3 to reach 26200,
// but the differences of successive centers shrink by about 4.67 (the
// cascade's constant), so the period-13100 center plus a 4.67th of its step
// from the period-6550 one lands next to the period-26200 center.  Its first
// 13 digits make the start point below: both editions' solvers reach the
// center from it and the period check at that center returns 26200 in both.
constexpr start_point start_points[] = {
    {"p4", "-0.125", "1.25", 4},
    {"p304", "-0.31858988", "0.62252567", 304},
    {"p1900", "-0.31856978", "0.62255716", 1900},
    {"p3275", "-0.3053724787377", "0.6211969839166", 3275},
    {"p26200", "-0.3053724901474", "0.6211969748652", 26200},
};

#endif
