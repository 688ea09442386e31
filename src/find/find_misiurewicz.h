// nucleus-find --misiurewicz and --preperiod: the Misiurewicz points near a
// start point (misiurewicz_search.h), as rows of texts, a table or JSON
// lines, and the named end of the run.
//
// Numbers, as for components (find_output.h):
//   point          fixed notation, digits_of_center(domain_size) after the
//                  point (ceil(log10(1/scale)) + 15, never fewer than 37),
//                  trailing zeros dropped;
//   multiplier     |rho|, rho = prod 2 z_j over the cycle (above 1: the cycle
//                  repels), six significant digits;
//   multiplier_angle  arg rho in (-pi, pi], six digits after the point;
//   domain_size, distance  magnitudes, six significant digits;
//   certified, error_bound  the proof of the point as printed
//                  (certify_misiurewicz.h), as for components.
#ifndef FIND_FIND_MISIURWICZ_H
#define FIND_FIND_MISIURWICZ_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "find_run.h"
#include "search.h"

// The longest walk for near-returns unless --max-period says otherwise:
// the pairs scanned grow as the square of the walk.
constexpr std::int32_t default_misiurewicz_walk = 16384;

struct misiurewicz_settings {
    std::int32_t preperiod = 0;  // with period: solve this pair (at most) only
    std::int32_t period = 0;
    std::int32_t max_steps = default_misiurewicz_walk;
    int max_candidates = default_max_candidates;
    long forced_bits = 0;
    bool perturbed = true;  // false: every solve in full precision (the benchmark's comparison)
};

struct misiurewicz_row {
    std::string preperiod, period;
    std::string point_re, point_im;
    std::string multiplier, multiplier_angle;
    std::string domain_size, distance;
    std::string newton_steps, precision_bits;
    // The proof of the point as printed (certify_misiurewicz.h), as for a
    // component: "yes" or "no", the radius proved ("-" without one), why not.
    std::string certified = "no";
    std::string error_bound = "-";
    std::string certificate_note;
};

struct misiurewicz_report {
    std::vector<misiurewicz_row> rows;  // lowest period first (as found, when interrupted)
    std::int32_t escape_step = 0;       // of the orbit walked, or 0
    // How the run ended: the told pair solved or not, or the walk's end.
    enum class end { solved, not_solved, escaped, step_limit, candidate_limit, interrupted } how = end::step_limit;
    std::int32_t asked_preperiod = 0, asked_period = 0;
    std::int32_t last_step = 0;         // of the walk
    int candidates = 0;                 // candidate pairs solved
    int max_candidates = 0;
    std::int32_t max_steps = 0;
    std::string c_re, c_im;             // c as read
    std::string none_reason;            // when rows is empty (without "no Misiurewicz point found: ")
    std::vector<std::string> notes;     // "note: ..." before the end (a point not certified)
};

// "nucleus-find: Misiurewicz candidate 3, preperiod 1577 period 1576:
// orbit step 65536 of 3153" or, walking, "...: walk step 8192 of 16384",
// from the progress a Misiurewicz run tells its listener (the fields as
// run_misiurewicz fills them).
std::string misiurewicz_progress_text(const search_progress& state);

// Runs one location.  `listener` (may be null) is told the progress and may
// stop the run by throwing search_interrupted; `found` (may be empty) is
// handed each row as soon as it is confirmed.
misiurewicz_report run_misiurewicz(const find_location& where, const misiurewicz_settings& settings,
                                   search_listener* listener,
                                   const std::function<void(const misiurewicz_row&)>& found = {});

// The table: a header line of the JSON keys, then one aligned line per row.
std::string misiurewicz_table_text(const std::vector<misiurewicz_row>& rows);
// One JSON object per row, one per line.
std::string misiurewicz_json_text(const std::vector<misiurewicz_row>& rows);
// A batch line's objects (find_batch.h): each row and the end prefixed
// with {"line": N, and each row with the point as read, so that dropping
// the prefix gives the bytes of the single run with --json.
std::string misiurewicz_batch_output(std::int64_t number, const misiurewicz_report& report);
// The end: an "end: ..." line, or a last JSON object with "end" and no
// "preperiod" key of a row.
std::string misiurewicz_end_text(const misiurewicz_report& report, bool json);

#endif
