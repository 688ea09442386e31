#include "find_misiurewicz.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "bigreal.h"
#include "certify_misiurewicz.h"
#include "find_output.h"
#include "floatexp.h"
#include "misiurewicz_search.h"

namespace {

// 2^x beyond long double's range.
floatexp power_of_two(long double x)
{
    if (!std::isfinite(static_cast<double>(x))) return x < 0 ? floatexp() : floatexp(INFINITY);
    const long double whole = std::floor(x);
    return floatexp::from_parts(static_cast<double>(std::exp2(x - whole)), static_cast<std::int64_t>(whole));
}

misiurewicz_row row_of(const misiurewicz_point& m, long double distance_log2)
{
    misiurewicz_row row;
    row.preperiod = std::to_string(m.preperiod);
    row.period = std::to_string(m.period);
    const int digits = std::min(digits_for_size(0.30102999566398119521 * static_cast<double>(m.log2_domain)),
                                resolved_digits(m.bits));
    row.point_re = fixed_center_text(m.point.re().get_mpfr(), digits, m.bits);
    row.point_im = fixed_center_text(m.point.im().get_mpfr(), digits, m.bits);
    row.multiplier = magnitude_text(power_of_two(m.multiplier_log2));
    // The sum of the factors' arguments; a multiplier on the negative real
    // axis but for the rounding of the parts is pi, never -pi (as angle_text
    // gives a zero imaginary part).
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double angle = pi - std::fabs(m.multiplier_angle) < 0x1p-50L ? pi : m.multiplier_angle;
    row.multiplier_angle = angle_text(std::cos(angle), angle == pi ? 0.0L : std::sin(angle));
    row.domain_size = magnitude_text(power_of_two(m.log2_domain));
    row.distance = magnitude_text(power_of_two(distance_log2));
    row.newton_steps = std::to_string(m.newton_steps);
    row.precision_bits = std::to_string(m.bits);
    const printed_certificate printed =
        certify_printed(prove_misiurewicz(m, certificate_radius(digits)),
                        row.point_re, row.point_im, digits);
    row.certified = printed.certified ? "yes" : "no";
    row.error_bound = printed.error_bound;
    row.certificate_note = printed.note;
    return row;
}

// The listener's progress for a Misiurewicz run: `candidates` counts the
// pairs solved, `solving` is the period and phase.round the preperiod of
// the one being solved (0 while walking), phase.step and phase.of the
// steps of the orbit pass (misiurewicz_progress_text).
struct progress_relay {
    search_listener* listener;
    search_progress state;
    void operator()(std::int64_t done, std::int64_t of)
    {
        if (!listener) return;
        state.phase.what = solve_phase::kind::reference;
        state.phase.step = static_cast<std::int32_t>(std::min<std::int64_t>(done, INT32_MAX));
        state.phase.of = static_cast<std::int32_t>(std::min<std::int64_t>(of, INT32_MAX));
        listener->progress(state);
    }
};

// The orbit walked, for the picture, up to its escape (as the components'
// walk, which stops there).
void tell_orbit(const low_orbit& orbit, search_listener* listener)
{
    if (!listener || !listener->wants_orbit()) return;
    const std::size_t last = orbit.escape_step > 0 ? static_cast<std::size_t>(orbit.escape_step) : orbit.re.size() - 1;
    for (std::size_t k = 1; k <= last && k < orbit.re.size(); ++k)
        listener->orbit_point(static_cast<std::int32_t>(k),
                              orbit.re[k] * orbit.re[k] + orbit.im[k] * orbit.im[k]);
}

}  // namespace

std::string misiurewicz_progress_text(const search_progress& state)
{
    const std::string steps = std::to_string(state.phase.step) + " of " + std::to_string(state.phase.of);
    if (state.scanning) return "nucleus-find: Misiurewicz points: returns scanned to step " + steps;
    if (state.solving == 0) return "nucleus-find: Misiurewicz points: walk step " + steps;
    return "nucleus-find: Misiurewicz candidate " + std::to_string(state.candidates) + ", preperiod " +
           std::to_string(state.phase.round) + " period " + std::to_string(state.solving) + ": orbit step " + steps;
}

misiurewicz_report run_misiurewicz(const find_location& where, const misiurewicz_settings& settings,
                                   search_listener* listener, const std::function<void(const misiurewicz_row&)>& found)
{
    misiurewicz_report report;
    report.asked_preperiod = settings.preperiod;
    report.asked_period = settings.period;
    report.max_candidates = settings.max_candidates;
    report.max_steps = settings.max_steps;
    const long bits = settings.forced_bits > 0 ? settings.forced_bits : start_bits_of(where.real_word, where.imag_word);
    bigcomplex c;
    {
        bigreal_precision at(bits);
        c = bigcomplex();
        mpfr_set_str(c.re().raw(), where.real_word.c_str(), 10, MPFR_RNDN);
        mpfr_set_str(c.im().raw(), where.imag_word.c_str(), 10, MPFR_RNDN);
    }
    report.c_re = start_text(c.re().get_mpfr(), where.real_word);
    report.c_im = start_text(c.im().get_mpfr(), where.imag_word);

    misiurewicz_options options;
    options.min_bits = bits;
    options.fixed_bits = settings.forced_bits > 0;
    options.perturbed = settings.perturbed;
    const mpfr_prec_t walk_bits = options.fixed_bits ? bits : full_precision_bits(bits);
    progress_relay relay{listener, {}};
    std::vector<misiurewicz_point> points;
    const auto take = [&](const misiurewicz_answer& a) {
        report.rows.push_back(row_of(a.point, a.distance_log2));
        if (report.rows.back().certified != "yes")
            report.notes.push_back("preperiod " + report.rows.back().preperiod + " period " +
                                   report.rows.back().period + ": not certified: " +
                                   report.rows.back().certificate_note);
        points.push_back(a.point);
        points.back().proof_orbit.reset();  // proved: its orbit is not wanted again
        if (found) found(report.rows.back());
    };

    try {
        if (settings.preperiod > 0) {
            const std::int64_t n = static_cast<std::int64_t>(settings.preperiod) + settings.period;
            relay.state.last_step = static_cast<std::int32_t>(n);
            relay.state.candidates = 1;
            relay.state.solving = settings.period;
            relay.state.phase.round = settings.preperiod;
            // The start's orbit comes from the solve's first pass.
            low_orbit orbit;
            const misiurewicz_answer a =
                solve_misiurewicz(settings.preperiod, settings.period, c, walk_bits, options, relay, orbit);
            tell_orbit(orbit, listener);
            report.escape_step = static_cast<std::int32_t>(orbit.escape_step);
            if (a.found) {
                take(a);
                report.how = misiurewicz_report::end::solved;
            } else {
                report.how = misiurewicz_report::end::not_solved;
                report.none_reason = "preperiod " + std::to_string(settings.preperiod) + ", period " +
                                     std::to_string(settings.period) + ": " + outcome_text(a.failure);
            }
            return report;
        }

        relay.state.last_step = settings.max_steps;
        const low_orbit orbit = orbit_at(c, walk_bits, settings.max_steps, relay);
        tell_orbit(orbit, listener);
        const std::int32_t walked = static_cast<std::int32_t>(orbit.re.size()) - 1;
        report.last_step = walked;
        report.escape_step = static_cast<std::int32_t>(orbit.escape_step);
        if (orbit.escape_step > 0) report.last_step = static_cast<std::int32_t>(orbit.escape_step);
        // The walk is done: a stop while its returns are scanned ends at
        // its last step.
        relay.state.step = report.last_step;
        relay.state.scanning = true;
        const std::vector<misiurewicz_candidate> candidates = near_returns(orbit, std::ref(relay));
        relay.state.scanning = false;
        int fruitless = 0;
        report.how = orbit.escape_step > 0 ? misiurewicz_report::end::escaped : misiurewicz_report::end::step_limit;
        for (const misiurewicz_candidate& m : candidates) {
            ++report.candidates;
            relay.state.step = m.q + m.p;
            relay.state.candidates = report.candidates;
            relay.state.solving = m.p;
            relay.state.phase.round = m.q;
            const misiurewicz_answer a = solve_misiurewicz(m.q, m.p, c, orbit, options, relay);
            // A point is on the way when c lies in its domain (within a few
            // of its domain sizes; the candidates' scores are estimates).
            bool fresh = a.found && a.distance_log2 < a.point.log2_domain + 2;
            for (const misiurewicz_point& seen : points) {
                if (!fresh) break;
                fresh = !(seen.preperiod == a.point.preperiod && seen.period == a.point.period &&
                          misiurewicz_detail::distance_log2(seen.point, a.point.point) < a.point.log2_domain - 10);
            }
            if (fresh) {
                take(a);
                fruitless = 0;
            } else if (++fruitless >= settings.max_candidates) {
                report.how = misiurewicz_report::end::candidate_limit;
                break;
            }
        }
        // As components are: the lowest period first, then the preperiod.
        std::vector<std::size_t> order(report.rows.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::make_pair(points[a].period, points[a].preperiod) <
                   std::make_pair(points[b].period, points[b].preperiod);
        });
        std::vector<misiurewicz_row> sorted;
        for (std::size_t i : order) sorted.push_back(report.rows[i]);
        report.rows = std::move(sorted);
    } catch (const search_interrupted&) {
        report.how = misiurewicz_report::end::interrupted;
        report.last_step = relay.state.step;
    }
    if (report.rows.empty() && report.how != misiurewicz_report::end::not_solved) {
        const bool stopped = report.how == misiurewicz_report::end::interrupted;
        report.none_reason = stopped && report.candidates == 0
                                 ? "interrupted at step " + std::to_string(report.last_step) +
                                       ", before any candidate pair"
                             : report.candidates == 0
                                 ? "the orbit of 0 came back near no earlier step in " +
                                       std::to_string(report.last_step) + " steps"
                                 : "no candidate pair gave a point (" + std::to_string(report.candidates) +
                                       (report.candidates == 1 ? " candidate)" : " candidates)");
    }
    return report;
}

namespace {

struct column {
    const char* header;
    bool point;  // aligned on the point (else right-aligned)
    std::string misiurewicz_row::*field;
};

// The headings are the JSON keys.
const column columns[] = {
    {"preperiod", false, &misiurewicz_row::preperiod},
    {"period", false, &misiurewicz_row::period},
    {"point_re", true, &misiurewicz_row::point_re},
    {"point_im", true, &misiurewicz_row::point_im},
    {"multiplier", false, &misiurewicz_row::multiplier},
    {"multiplier_angle", false, &misiurewicz_row::multiplier_angle},
    {"domain_size", false, &misiurewicz_row::domain_size},
    {"distance", false, &misiurewicz_row::distance},
    {"newton_steps", false, &misiurewicz_row::newton_steps},
    {"precision_bits", false, &misiurewicz_row::precision_bits},
    {"certified", false, &misiurewicz_row::certified},
    {"error_bound", false, &misiurewicz_row::error_bound},
};

std::size_t integer_width(const std::string& number)
{
    const std::size_t at = number.find('.');
    return at == std::string::npos ? number.size() : at;
}

}  // namespace

std::string misiurewicz_table_text(const std::vector<misiurewicz_row>& rows)
{
    constexpr std::size_t n = sizeof columns / sizeof columns[0];
    std::size_t width[n], point[n] = {};
    for (std::size_t i = 0; i < n; ++i) {
        width[i] = std::string(columns[i].header).size();
        std::size_t rest = 0;
        for (const auto& row : rows) {
            const std::string& text = row.*(columns[i].field);
            if (columns[i].point) {
                point[i] = std::max(point[i], integer_width(text));
                rest = std::max(rest, text.size() - integer_width(text));
            } else {
                width[i] = std::max(width[i], text.size());
            }
        }
        if (columns[i].point) width[i] = std::max(width[i], point[i] + rest);
    }
    const auto line = [&](auto text_of) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string text = text_of(i);
            if (i > 0) out += "  ";
            const std::size_t before = columns[i].point ? 0 : width[i] - text.size();
            out += std::string(before, ' ') + text + std::string(width[i] - before - text.size(), ' ');
        }
        out.erase(out.find_last_not_of(' ') + 1);
        return out + "\n";
    };
    std::string out = line([&](std::size_t i) { return std::string(columns[i].header); });
    for (const auto& row : rows) {
        out += line([&](std::size_t i) {
            const std::string& text = row.*(columns[i].field);
            return columns[i].point ? std::string(point[i] - integer_width(text), ' ') + text : text;
        });
    }
    return out;
}

std::string misiurewicz_json_text(const std::vector<misiurewicz_row>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        // Integers as numbers, reals as strings (no digit lost to a double).
        out += "{\"preperiod\": " + row.preperiod + ", \"period\": " + row.period;
        for (std::size_t i = 2; i < 8; ++i)
            out += ", \"" + std::string(columns[i].header) + "\": \"" + row.*(columns[i].field) + "\"";
        out += ", \"newton_steps\": " + row.newton_steps + ", \"precision_bits\": " + row.precision_bits;
        out += std::string(", \"certified\": ") + (row.certified == "yes" ? "true" : "false") + ", \"error_bound\": ";
        out += row.error_bound != "-" ? "\"" + row.error_bound + "\"" : std::string("null");
        out += "}\n";
    }
    return out;
}

std::string misiurewicz_end_text(const misiurewicz_report& r, bool json)
{
    using end = misiurewicz_report::end;
    const std::string asked = "preperiod " + std::to_string(r.asked_preperiod) + " and period " +
                              std::to_string(r.asked_period);
    const std::string step = std::to_string(r.last_step);
    const std::size_t count = r.rows.size();
    const std::string points =
        std::to_string(count) + (count == 1 ? " Misiurewicz point" : " Misiurewicz points") + " found";
    std::string kind, what;
    switch (r.how) {
    case end::solved:
        kind = "preperiod";
        what = "the given " + asked + " were solved: the point has preperiod " + r.rows[0].preperiod +
               " and period " + r.rows[0].period;
        break;
    case end::not_solved:
        kind = "preperiod";
        what = "the given " + asked + " gave no point";
        break;
    case end::escaped:
        kind = "escaped";
        what = "the orbit of 0 escaped at step " + step + ": c lies outside the set; " + points;
        break;
    case end::step_limit:
        kind = "step_limit";
        what = "the walk for near-returns reached the step limit of " + std::to_string(r.max_steps) +
               " (--max-period); " + points;
        break;
    case end::candidate_limit:
        kind = "candidate_limit";
        what = std::to_string(r.max_candidates) +
               (r.max_candidates == 1 ? " candidate pair in a row found" : " candidate pairs in a row found") +
               " no new point, the limit (--candidate-limit), after a walk of " + step + " steps; " + points;
        break;
    case end::interrupted:
        kind = "interrupted";
        what = "interrupted at step " + step + "; " + points;
        break;
    }
    std::string note;
    for (const auto& n : r.notes) note += json ? "{\"note\": \"" + n + "\"}\n" : "note: " + n + "\n";
    if (json) {
        std::string out = note + "{\"end\": \"" + kind + "\"";
        if (r.rows.empty() && !r.none_reason.empty()) out += ", \"none_found\": \"" + r.none_reason + "\"";
        if (r.how == end::solved || r.how == end::not_solved)
            out += ", \"asked_preperiod\": " + std::to_string(r.asked_preperiod) +
                   ", \"asked_period\": " + std::to_string(r.asked_period);
        else
            out += ", \"last_step\": " + step + ", \"points\": " + std::to_string(count);
        return out + ", \"c_re\": \"" + r.c_re + "\", \"c_im\": \"" + r.c_im + "\"}\n";
    }
    const bool minus = !r.c_im.empty() && r.c_im[0] == '-';
    return note + "end: " + what + "; c = " + r.c_re + (minus ? " - " : " + ") + (minus ? r.c_im.substr(1) : r.c_im) + "i\n";
}

std::string misiurewicz_batch_output(std::int64_t number, const misiurewicz_report& report)
{
    const std::string line = "{\"line\": " + std::to_string(number) + ", ";
    const std::string point = "\"c_re\": \"" + report.c_re + "\", \"c_im\": \"" + report.c_im + "\", ";
    std::string out;
    for (const auto& row : report.rows) out += line + point + misiurewicz_json_text({row}).substr(1);
    for (const auto& n : report.notes) out += line + "\"note\": \"" + n + "\"}\n";
    misiurewicz_report end = report;
    end.notes.clear();
    return out + line + misiurewicz_end_text(end, true).substr(1);
}
