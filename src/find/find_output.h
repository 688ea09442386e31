// What nucleus-find prints: each component found as a row of texts, then
// the rows as an aligned table or as JSON lines.
//
// Numbers:
//   centers        every digit of the edition, as the report of the
//                  interactive program of that edition writes it (the
//                  edition's center_text): 18 digits after the point in
//                  fixed notation for the long-double edition, the 176-bit
//                  number format at precision 37 for the other;
//   size, domain radius, multiplier, distance
//                  magnitudes, six significant digits in exponent form
//                  (2.73923e-05); an unbounded domain radius is "inf";
//   size angle     the argument of the size estimate in radians, in
//                  (-pi, pi], six digits after the point.
// A negative zero, or a negative number that rounds to zero at the digits
// shown, is printed without its sign.
#ifndef FIND_FIND_OUTPUT_H
#define FIND_FIND_OUTPUT_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "edition.h"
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
    bool multiplier_known = false;
    std::string multiplier;      // |mu|, when known
    std::string distance;
    std::string newton_steps;
};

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
    row.multiplier_known = f.multiplier_known;
    if (f.multiplier_known) row.multiplier = magnitude_text(E::to_long_double(f.multiplier));
    row.distance = magnitude_text(E::to_long_double(f.distance));
    row.newton_steps = std::to_string(f.newton_steps);
    return row;
}

template <class E>
std::vector<component_row> rows_of(const search_result<E>& result)
{
    std::vector<component_row> rows;
    for (const auto& f : result.components) rows.push_back(row_of(f));
    return rows;
}

// The table: a header line, then one aligned line per row.
std::string table_text(const std::vector<component_row>& rows);
// One JSON object per row, one per line.
std::string json_text(const std::vector<component_row>& rows);

// Why a search found nothing: the line for standard error (without the
// program name).
std::string none_found_reason(const std::vector<candidate_record>& candidates, search_end end,
                              std::int32_t last_step, std::int32_t newton_steps);
// What cut a successful search short, or "" when nothing did.  It is part of
// the result, so it goes to standard output after the components (a run that
// found components writes nothing on standard error): a last line
// "note: ..." under the table, or a last JSON line {"note": "..."} that
// carries no "period" key, so a reader of the components can tell it apart.
std::string cut_short_note(search_end end, std::int32_t last_step, int max_candidates);
std::string note_text(const std::string& note, bool json);

#endif
