// The commands of deep_reference and the few helpers they share.
#ifndef DEEP_TOOL_H
#define DEEP_TOOL_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mp.h"
#include "reference.h"

namespace deep {

using words = std::vector<std::string>;

[[noreturn]] void usage(const std::string& why);
long long whole(const std::string& word, long long least);
void read_point(complex& c, const std::string& re, const std::string& im);
double seconds_since(std::chrono::steady_clock::time_point start);

// log2(1/|size|) rounded down, the depth of a component in bits.
long depth_bits(const complex& size);

// Newton's method for period p from c (in place), then the measures at the
// center found; false (with a note on stderr) unless Newton converged to a
// nucleus of exact period p.
bool solve_and_measure(std::int64_t p, complex& c, measurement& m);

// One component on stdout: period, size, angle, shape, domain radius and
// the center with `digits` after the point.
void print_component(const std::string& what, std::int64_t p, const complex& c, const measurement& m, long digits);

// The digits after the point that a center needs to be placed within
// 10^-12 of its component's size.
long location_digits(const measurement& m);

// The search tools of the families (families.cpp).
int cmd_chain(const words& a);
int cmd_julia(const words& a);
int cmd_islands(const words& a);

// The table (table_commands.cpp).
int cmd_row(const words& a);
int cmd_check(const words& a);

}  // namespace deep

#endif
