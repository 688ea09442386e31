// One run of nucleus-find at one location: the start point's words read at
// the precision their digits need, the search (or the given period) in the
// arithmetic that precision calls for, and what it found as rows of texts,
// ready for the table, JSON lines or a picture.  Nothing here writes; many
// locations may run at once, each in its own thread.
#ifndef FIND_FIND_RUN_H
#define FIND_FIND_RUN_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bigreal.h"
#include "find_output.h"
#include "floatexp.h"
#include "search.h"

struct find_location {
    std::string real_word;        // decimal words, checked by is_decimal_word
    std::string imag_word = "0";
    std::int32_t period = 0;      // positive: solve this period only
};

struct find_settings {
    bool ld = false;              // the long-double edition
    std::int32_t max_period = default_max_period;
    bool max_period_given = false;  // else --radius walks each ball its own default number of steps
    int max_candidates = default_max_candidates;
    long forced_bits = 0;         // --precision: positive forces the working precision
    std::string radius_word;      // --radius: the lowest period of a nucleus within it, when given
    int max_discs = default_max_discs;  // the balls a search by radius walks, at most
};

// A component of the pictures: where it lies against the start point, and
// what the view of the plane needs to frame it, draw it and take its
// nucleus as the reference of the pixels' orbits.
struct found_place {
    std::int32_t period = 0;
    long double offset_re = 0, offset_im = 0;  // center - c, where it fits a long double
    long double log2_size = 0;                 // log2 |size|
    bool contains_start = false;
    bigcomplex center;                         // the nucleus, at `bits`
    long bits = 0;                             // the precision it was solved at
    floatexp size_re, size_im;                 // the size estimate (c = center + size m)
    bool cardioid = false;
    bool domain_bounded = false;
    floatexp domain_radius;                    // when bounded
};

struct find_report {
    std::vector<component_row> rows;  // lowest period first
    std::vector<found_place> places;  // in the same order
    std::vector<candidate_record> candidates;
    std::vector<partial_point> partials;
    run_end end;
    long start_bits = 0;              // the precision the start point was read at
    bigcomplex c;                     // the start point as read, at start_bits
};

// The bits the digits of a start point carry: ceil(digits * log2(10)) for the
// word with more significant digits, and 8 more, but never fewer than the
// 176 of the kit.
long start_bits_of(const std::string& real_word, const std::string& imag_word);

// Whether a decimal word's value lies within the range of the kit's
// numbers (below 2^32767, about 7.1e+9863, in magnitude): a word beyond it
// is a usage error, not a value held as the largest one there.  A word
// below the range's small end is read as 0 (or the smallest value), which
// is off by less than 1e-9864.
bool decimal_in_range(const std::string& word);

// A part of the start point as read, with as many significant digits as
// its word has (for the end line).
std::string start_text(mpfr_srcptr x, const std::string& word);

// Runs one location.  `listener` (may be null) is told the walk and the
// progress, and may stop the run by throwing search_interrupted; `found`
// (may be empty) is handed each component's row as soon as it is confirmed,
// in the order found.
find_report run_find_location(const find_location& where, const find_settings& settings,
                              search_listener* listener,
                              const std::function<void(const component_row&)>& found = {});

#endif
