// The table of deep components (components.txt) and how one row is
// computed and judged: every value from a start point at two precisions,
// B and 2B, and only what both agree on is written or accepted.
#ifndef DEEP_TABLE_H
#define DEEP_TABLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "mp.h"
#include "reference.h"

namespace deep {

// One line of the table, its fields in this order.
struct row {
    std::string name;    // component.start, e.g. chain17.in
    std::string family;  // chain, julia or real
    std::string label;   // the CTest label: deep or deep_slow
    std::int64_t period = 0;
    std::string offset;  // the start point is center + offset size e^(0.3i)
    std::string size;    // |size|, 6 significant digits
    std::string angle;   // arg size, radians, 6 digits after the point
    std::string shape;   // cardioid or disc
    std::string inside;  // yes or no: the start point lies in the component
    std::string start_re, start_im;
    std::string center_re, center_im;
};

// The rows of a table file; blank lines and lines beginning with # are
// skipped.  Exits with a message on a malformed line.
std::vector<row> read_table(const std::string& path);
std::string format_row(const row& r);

// What the depth of a component decides, from its |size| s:
//   bits           B = ceil(log2(1/s)) + 128: 2^-B = s 2^-128, so a center
//                  computed at B bits is right to about 38 digits below the
//                  size's exponent, and 30 of them are written;
//   center_digits  ceil(log10(1/s)) + 30 after the point;
//   start_digits   ceil(log10(1/s)) + 12 after the point: the start point
//                  is placed within 10^-12 sizes of where it is meant to be.
struct depth {
    long bits;
    long center_digits;
    long start_digits;
};
depth depth_of(const std::string& size_magnitude);

// One evaluation of a start point at one precision: Newton's method from it
// for period p, the measures at the center found, and the interior test of
// the start point.
struct evaluation {
    evaluation(mpfr_prec_t bits, mpfr_prec_t aux) : start(bits), center(bits), m(aux), in(aux) {}
    complex start;
    complex center;
    newton_result newton{ending::step_limit, 0};
    measurement m;
    interior_result in;
    double newton_seconds = 0, measure_seconds = 0, interior_seconds = 0;
};
void evaluate(std::int64_t p, const std::string& re, const std::string& im, evaluation& e);

// The two precisions of every row: (B, 128 aux bits) and (2B, 256).
constexpr mpfr_prec_t low_aux = 128;
constexpr mpfr_prec_t high_aux = 256;

// The values of row r (its name, family, period, offset and start point
// given) from its evaluations at the two precisions, or why they cannot be
// trusted: Newton did not converge at both, the centers differ by more than
// 10^-(digits + 2), the exact period at the center is not p, the start point
// is not where its offset says or lies beyond a quarter of the atom domain
// radius, or the size, shape, interior test or multiplier differ.
struct verdict {
    bool ok = false;
    std::string why;
    row values;
};
verdict judge(const row& given, const depth& d, const evaluation& low, const evaluation& high);

}  // namespace deep

#endif
