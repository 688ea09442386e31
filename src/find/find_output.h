// What nucleus-find prints: each component found as a row of texts, then
// the rows as an aligned table or as JSON lines.
//
// Numbers:
//   centers        in fixed notation with digits_for_size(size) digits after
//                  the point, ceil(log10(1/size)) + 15 but never fewer than
//                  37, each of them right; trailing zeros dropped, and a part
//                  below the resolution of the working precision is 0.  A
//                  center of the 176-bit kit at 37 digits is written as
//                  nucleus-mp's report writes it (the edition's center_text),
//                  which is fixed notation for a part of 1e-4 and above;
//                  the long-double edition writes 18 digits, as nucleus-ld.
//   size, domain radius, multiplier, distance
//                  magnitudes, six significant digits in exponent form
//                  (2.73923e-05); an unbounded domain radius is "inf";
//   size angle     the argument of the size estimate in radians, in
//                  (-pi, pi], six digits after the point.
// A negative zero, or a negative number that rounds to zero at the digits
// shown, is printed without its sign.
#ifndef FIND_FIND_OUTPUT_H
#define FIND_FIND_OUTPUT_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <mpfr.h>

#include "certify.h"
#include "decimal_digits.h"
#include "deep_search.h"
#include "edition.h"
#include "floatexp.h"
#include "search.h"

// One component, every field already a text.
struct component_row {
    std::string period;
    std::string center_re;
    std::string center_im;
    std::string size;
    std::string size_angle;
    std::string shape;           // "cardioid" or "disc"
    std::string domain_radius;
    bool contains_start = false;
    bool contains_unknown = false;  // cannot tell (|mu| within its uncertainty of 1): "cannot tell", null
    bool multiplier_known = false;
    std::string multiplier;      // |mu|, when known
    std::string distance;
    std::string newton_steps;
    std::string precision_bits;  // of the arithmetic that gave the center
    bool domain_bounded = true;  // false for period 1 (domain_radius "inf")
    // The proof of the center as printed (certify.h): "yes" or "no", the
    // radius of the disc proved ("-" without one), and why not.
    std::string certified = "no";
    std::string error_bound = "-";
    std::string certificate_note;
};

// Digits after the point that a center of a component of this size needs:
// ceil(log10(1/size)) + 15, never fewer than 37.
int digits_for_size(double log10_size);

// Digits after the point that `bits` resolve in a coordinate below 2 in
// magnitude, some bits of noise left aside.
int resolved_digits(long bits);
// |x| below 2^(8 - bits): what Newton's method leaves of a part that is 0.
bool below_resolution(mpfr_srcptr x, long bits);

// The certificate of a row's center as printed, with `digits` after the
// point.
void certify_row(component_row& row, const nucleus_certificate& proof, int digits);

// A coordinate in fixed notation with `digits` digits after the point,
// correctly rounded, trailing zeros dropped; 0 when |x| is below
// 2^(8 - bits), the resolution of the working precision (the residue of
// Newton's method on a part that is 0).
std::string fixed_center_text(mpfr_srcptr x, int digits, long bits);

// The text without the sign of a negative zero, or of a negative number
// that rounds to zero at the digits shown.
std::string without_negative_zero(std::string text);

// A center coordinate in the edition's format.
template <class E>
std::string center_text(const typename E::real_type& x)
{
    static_assert(edition_output_ok<E>());
    return without_negative_zero(E::center_text(x));
}
// A magnitude, or "inf".
std::string magnitude_text(long double x);
// The same beyond long double's range.
std::string magnitude_text(const floatexp& x);
// An angle in radians from the two parts of a unit vector.
std::string angle_text(long double re, long double im);

template <class E>
component_row row_of(const found_component<E>& f)
{
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;
    component_row row;
    row.period = std::to_string(f.period);
    row.center_re = center_text<E>(real(f.center));
    row.center_im = center_text<E>(imag(f.center));
    const real_type size = abs(f.size);
    row.size = magnitude_text(E::to_long_double(size));
    // The direction of the estimate, taken from its unit vector so that a
    // size beyond the long double range still has an angle.
    if (size > real_type(0.0L)) {
        const complex_type unit = f.size / complex_type(size, real_type(0.0L));
        row.size_angle = angle_text(E::to_long_double(real(unit)), E::to_long_double(imag(unit)));
    } else {
        row.size_angle = angle_text(1.0L, 0.0L);
    }
    row.shape = f.cardioid ? "cardioid" : "disc";
    row.domain_radius = f.domain_bounded ? magnitude_text(E::to_long_double(f.domain_radius))
                                         : magnitude_text(INFINITY);
    row.contains_start = f.contains_start;
    row.contains_unknown = f.contains_unknown;
    row.multiplier_known = f.multiplier_known;
    if (f.multiplier_known) row.multiplier = magnitude_text(E::to_long_double(f.multiplier));
    row.distance = magnitude_text(E::to_long_double(f.distance));
    row.newton_steps = std::to_string(f.newton_steps);
    row.precision_bits = std::to_string(E::precision_bits);
    row.domain_bounded = f.domain_bounded;
    return row;
}

// A component of the search at any depth.
template <class T>
component_row row_of(const deep_component<T>& d)
{
    const auto& f = d.found;
    component_row row;
    row.period = std::to_string(f.period);
    const T size = abs(f.size);
    // As many digits as the size calls for, and no more than the working
    // precision resolves (a precision forced below the default).
    const int digits =
        std::min(digits_for_size(log10_of_2 * log2_magnitude(size)), resolved_digits(d.bits));
    const auto text = [&](mpfr_srcptr x, const std::string& kit_text) {
        if (d.kit && digits == 37 && !below_resolution(x, d.bits)) return without_negative_zero(kit_text);
        return fixed_center_text(x, digits, d.bits);
    };
    row.center_re = text(d.center.re().get_mpfr(), d.kit_text_re);
    row.center_im = text(d.center.im().get_mpfr(), d.kit_text_im);
    certify_row(row, d.certificate, digits);
    row.size = magnitude_text(size);
    if (size > T(0.0L)) {
        row.size_angle = angle_text(as_long_double(f.size.re / size), as_long_double(f.size.im / size));
    } else {
        row.size_angle = angle_text(1.0L, 0.0L);
    }
    row.shape = f.cardioid ? "cardioid" : "disc";
    row.domain_radius = f.domain_bounded ? magnitude_text(f.domain_radius) : magnitude_text(INFINITY);
    row.domain_bounded = f.domain_bounded;
    row.contains_start = f.contains_start;
    row.contains_unknown = f.contains_unknown;
    row.multiplier_known = f.multiplier_known;
    if (f.multiplier_known) row.multiplier = magnitude_text(f.multiplier);
    row.distance = magnitude_text(f.distance);
    row.newton_steps = std::to_string(f.newton_steps);
    row.precision_bits = std::to_string(d.bits);
    return row;
}

// The table: a header line, then one aligned line per row.  With a width
// (a terminal's columns) that its lines exceed, the table for a terminal
// instead: the short columns in bands of that width, and each row's center
// under them, a line per part (whose digits the terminal may wrap).  The
// width 0, for standard output that is no terminal, keeps the one layout
// that scripts may read (though JSON is theirs).
std::string table_text(const std::vector<component_row>& rows, std::size_t width = 0);
// One JSON object per row, one per line.
std::string json_text(const std::vector<component_row>& rows);

// Why a search found nothing: the words after "no component found: " on
// standard error, and the JSON end's "none_found".
std::string none_found_reason(const std::vector<candidate_record>& candidates, search_end end,
                              std::int32_t last_step, std::int32_t newton_steps);
// How a run ended, for its last line (a closing line under the table, or a
// last JSON object that carries no "period" key, so that a reader of the
// components can tell it apart).
struct run_end {
    search_end end = search_end::step_limit;
    std::int32_t last_step = 0;      // the last orbit step walked
    std::int32_t inside_period = 0;  // the component holding c, for inside
    std::int32_t period = 0;         // the given period
    std::int32_t max_period = 0;
    int max_candidates = 0;
    long bits = 0;                   // the precision the orbit was walked at
    std::string c_re, c_im;          // c as read
    std::vector<std::string> notes;  // what else the run has to say
    std::vector<std::int32_t> stalled;  // candidates stalled at a forced precision, with a note each
    bool exact_c = false;            // c was read exactly: more digits would not change it
    std::string radius;              // --radius as read, for a search by radius
    int discs = 0;                   // by radius: the balls of discs walked
    int max_discs = 0;               //   their limit (--disc-limit)
    std::int32_t disc_lower = 0;     //   work_limit: no nucleus in the disc has a lower period
    bool disc_finest = false;        //   work_limit: a part of the disc could not be split further
    bool found = false;              // at least one component was listed
    std::string none_reason;         // why none was, when none was (none_found_reason)
};
// The notes and the end: "note: ..." lines and an "end: ..." line, or
// {"note": ...} and {"end": ...} objects.  A JSON end of a run that found
// nothing says why under "none_found", the reason the table's run writes
// on standard error: a batch has no other place for it.
std::string end_text(const run_end& e, bool json);

#endif
