#include "find_output.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdio>

// "-0.000000" and the like lose their sign: a minus before nothing but
// zeros (and a point or an exponent) tells nothing.
std::string without_negative_zero(std::string text)
{
    if (text.empty() || text[0] != '-') return text;
    // The scan stops at the e because exponent digits do not make a number nonzero: "-0.00000e+00"
    // loses its sign, while "-1.50000e-03" is returned whole as soon as the 1 is met.
    for (std::size_t i = 1; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] >= '1' && text[i] <= '9') return text;
    }
    return text.substr(1);
}

namespace {

// The format must hold exactly one conversion, with the L modifier, or the argument is read
// wrongly. Text beyond 63 characters would be cut off; the exponent form and the angles printed
// here stay far shorter.
std::string printed(const char* format, long double x)
{
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// Where the point of a number stands, or where it would stand.
std::size_t integer_width(const std::string& number)
{
    // Counts the sign as well: "-0.75" gives 2 and "0.1" gives 1, so the second needs one more
    // blank in front. A text with neither point nor exponent, such as the "0" of a vanishing
    // center part, is all integer part.
    const std::size_t at = number.find_first_of(".e");
    return at == std::string::npos ? number.size() : at;
}

// For point, table_text pads the text in front itself and the line builder then treats it like
// left.
enum class align { left, right, point };

// A null field stands for contains_start, the one column whose source is a bool and not a text;
// cell must test for it before it follows the pointer.
struct column {
    const char* header;
    align how;
    std::string component_row::*field;
};

// The headings are the JSON keys: one vocabulary for both.
const column columns[] = {
    {"period", align::right, &component_row::period},
    {"center_re", align::point, &component_row::center_re},
    {"center_im", align::point, &component_row::center_im},
    {"size", align::right, &component_row::size},
    {"size_angle", align::right, &component_row::size_angle},
    {"shape", align::left, &component_row::shape},
    {"domain_radius", align::right, &component_row::domain_radius},
    {"contains_start", align::left, nullptr},
    {"multiplier", align::right, &component_row::multiplier},
    {"distance", align::right, &component_row::distance},
    {"newton_steps", align::right, &component_row::newton_steps},
    {"precision_bits", align::right, &component_row::precision_bits},
    {"certified", align::left, &component_row::certified},
    {"error_bound", align::right, &component_row::error_bound},
};

std::string cell(const component_row& row, const column& col)
{
    if (!col.field) return row.contains_unknown ? "cannot tell" : row.contains_start ? "yes" : "no";
    if (col.field == &component_row::multiplier && !row.multiplier_known) return "-";
    return row.*(col.field);
}

// The null is written without quotes, so a reader can tell a missing value from a text.
void append_json_value(std::string& out, const char* key, const std::string& value, bool known)
{
    out += "\"";
    out += key;
    out += "\": ";
    out += known ? "\"" + value + "\"" : "null";
}

void append_json_string(std::string& out, const char* key, const std::string& value)
{
    // Every value is a number, a shape, a key or a note of this file: no
    // character needs escaping.
    out += "\"";
    out += key;
    out += "\": \"";
    out += value;
    out += "\"";
}

}  // namespace

std::string magnitude_text(long double x)
{
    // Tested before formatting so that the word does not depend on the C library's spelling of
    // infinity.
    if (std::isinf(x)) return "inf";
    return without_negative_zero(printed("%.5Le", x));
}

std::string magnitude_text(const floatexp& x)
{
    // Within long double's range the very text of the long double.
    if (x.is_zero() || (x.exponent() > LDBL_MIN_EXP && x.exponent() < LDBL_MAX_EXP - 1))
        return magnitude_text(x.to_long_double());
    // Beyond that range the number goes through MPFR, whose exponent reaches much further; five
    // digits after the point keep the same form as the long double text.
    mpfr_t v;
    mpfr_init2(v, 64);
    low_to_mpfr(v, x);
    char text[64];
    mpfr_snprintf(text, sizeof text, "%.5Re", v);
    mpfr_clear(v);
    return without_negative_zero(text);
}

// The least number of digits comes from a default deep_options, not from a constant here. row_of
// compares the result with a literal 37 to choose the kit's own text, so the two have to change
// together.
int digits_for_size(double log10_size) { return digits_of_center(log10_size, deep_options{}.min_digits); }

int resolved_digits(long bits) { return resolved_digits_of(bits); }

void certify_row(component_row& row, const nucleus_certificate& proof, int digits)
{
    const printed_certificate printed = certify_printed(proof, row.center_re, row.center_im, digits);
    row.certified = printed.certified ? "yes" : "no";
    row.error_bound = printed.error_bound;
    row.certificate_note = printed.note;
}

// MPFR writes x as m * 2^e with m in [1/2, 1), so e <= 8 - bits means |x| < 2^(8 - bits). At 176
// bits the bound is 2^-168, which itself has e = -167 and still counts as resolved. Zero has no
// exponent, so it must be tested first.
bool below_resolution(mpfr_srcptr x, long bits) { return mpfr_zero_p(x) || mpfr_get_exp(x) <= 8 - bits; }

std::string fixed_center_text(mpfr_srcptr x, int digits, long bits)
{
    if (below_resolution(x, bits)) return "0";
    char* text = nullptr;
    // MPFR allocates the text to fit, as a deep center can have any number of digits, and it must
    // go back through mpfr_free_str. A failed conversion shows as "?".
    if (mpfr_asprintf(&text, "%.*Rf", digits, x) < 0 || !text) return "?";
    std::string out(text);
    mpfr_free_str(text);
    // The digits' trailing zeros say nothing the precision does not.
    if (out.find('.') != std::string::npos) {
        // "-0.7500" becomes "-0.75" and "2.000" becomes "2." and then "2". Without the test for a
        // point, the zeros of a whole number like "100" would go too.
        out.erase(out.find_last_not_of('0') + 1);
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    return without_negative_zero(out);
}

std::string angle_text(long double re, long double im)
{
    // A zero imaginary part counts as +0, so that the negative real axis
    // is pi and never -pi.
    const long double angle = std::atan2(im == 0.0L ? 0.0L : im, re);
    // A tiny negative angle such as -1e-9 rounds to "-0.000000", hence the sign check after
    // formatting.
    return without_negative_zero(printed("%.6Lf", angle));
}

namespace {

constexpr std::size_t column_count = sizeof columns / sizeof columns[0];

// The widths of the columns over these rows, and where the points of the
// point-aligned ones stand.
struct column_layout {
    std::size_t width[column_count];
    std::size_t point[column_count] = {};
};

column_layout layout_of(const std::vector<component_row>& rows)
{
    column_layout l;
    for (std::size_t i = 0; i < column_count; ++i) {
        l.width[i] = std::string(columns[i].header).size();
        if (columns[i].how != align::point) {
            for (const auto& row : rows) l.width[i] = std::max(l.width[i], cell(row, columns[i]).size());
            continue;
        }
        // Numbers of this column stand with their points one above the
        // other; the width then covers the longest integer part and the
        // longest rest.
        std::size_t rest = 0;
        for (const auto& row : rows) {
            const std::string text = cell(row, columns[i]);
            l.point[i] = std::max(l.point[i], integer_width(text));
            rest = std::max(rest, text.size() - integer_width(text));
        }
        l.width[i] = std::max(l.width[i], l.point[i] + rest);
    }
    return l;
}

// A line of the given columns, after `indent` blanks, its cells aligned in
// their widths; the blanks at its end dropped.
template <class TextOf>
std::string table_line(const column_layout& l, const std::vector<std::size_t>& which, std::size_t indent, TextOf text_of)
{
    std::string out(indent, ' ');
    for (std::size_t k = 0; k < which.size(); ++k) {
        const std::size_t i = which[k];
        std::string text = text_of(i);
        if (k > 0) out += "  ";
        std::size_t before = 0;
        if (columns[i].how == align::right) before = l.width[i] - text.size();
        out += std::string(before, ' ') + text + std::string(l.width[i] - before - text.size(), ' ');
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out + "\n";
}

std::string cell_text(const column_layout& l, const component_row& row, std::size_t i)
{
    std::string text = cell(row, columns[i]);
    if (columns[i].how == align::point) text = std::string(l.point[i] - integer_width(text), ' ') + text;
    return text;
}

std::string header_text(std::size_t i) { return columns[i].header; }

// The table where its lines are too long for the terminal: the short
// columns in bands that fit its width, the later bands indented, and each
// row's center under them on two lines of their own, "center_re  DIGITS",
// with the points of all the centers one above the other.
std::string narrow_table_text(const std::vector<component_row>& rows, const column_layout& l, std::size_t width)
{
    constexpr std::size_t indent = 2;
    std::vector<std::vector<std::size_t>> bands(1);
    std::size_t used = 0;
    std::vector<std::size_t> centers;
    for (std::size_t i = 0; i < column_count; ++i) {
        if (columns[i].how == align::point) {
            centers.push_back(i);
            continue;
        }
        // A band holds at least one column, however narrow the terminal.
        if (!bands.back().empty() && used + 2 + l.width[i] > width) bands.emplace_back();
        if (bands.back().empty())
            used = (bands.size() > 1 ? indent : 0) + l.width[i];
        else
            used += 2 + l.width[i];
        bands.back().push_back(i);
    }
    std::size_t label = 0, point = 0;
    for (const std::size_t i : centers) {
        label = std::max(label, std::string(columns[i].header).size());
        point = std::max(point, l.point[i]);
    }
    std::string out;
    for (std::size_t b = 0; b < bands.size(); ++b) out += table_line(l, bands[b], b == 0 ? 0 : indent, header_text);
    for (const auto& row : rows) {
        for (std::size_t b = 0; b < bands.size(); ++b)
            out += table_line(l, bands[b], b == 0 ? 0 : indent, [&](std::size_t i) { return cell_text(l, row, i); });
        for (const std::size_t i : centers) {
            const std::string name = columns[i].header;
            const std::string text = cell(row, columns[i]);
            out += std::string(indent, ' ') + name + std::string(label - name.size() + 2, ' ') +
                   std::string(point - integer_width(text), ' ') + text + "\n";
        }
    }
    return out;
}

}  // namespace

std::string table_text(const std::vector<component_row>& rows, std::size_t width)
{
    const column_layout l = layout_of(rows);
    std::vector<std::size_t> all(column_count);
    for (std::size_t i = 0; i < column_count; ++i) all[i] = i;
    std::string out = table_line(l, all, 0, header_text);
    for (const auto& row : rows) out += table_line(l, all, 0, [&](std::size_t i) { return cell_text(l, row, i); });
    if (width == 0) return out;
    std::size_t longest = 0;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        longest = std::max(longest, end - at);
        at = end + 1;
    }
    return longest <= width ? out : narrow_table_text(rows, l, width);
}

std::string json_text(const std::vector<component_row>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        // Integers are exact in any JSON reader; the reals are strings, so
        // that no digit is lost to a reader's double.
        out += "{\"period\": " + row.period + ", ";
        append_json_string(out, "center_re", row.center_re);
        out += ", ";
        append_json_string(out, "center_im", row.center_im);
        out += ", ";
        append_json_string(out, "size", row.size);
        out += ", ";
        append_json_string(out, "size_angle", row.size_angle);
        out += ", ";
        append_json_string(out, "shape", row.shape);
        out += ", ";
        // An unbounded atom domain (period 1) has no radius: null, not a
        // string that a reader would turn into a number.
        append_json_value(out, "domain_radius", row.domain_radius, row.domain_bounded);
        out += std::string(", \"contains_start\": ") +
               (row.contains_unknown ? "null" : row.contains_start ? "true" : "false") + ", ";
        append_json_value(out, "multiplier", row.multiplier, row.multiplier_known);
        out += ", ";
        append_json_string(out, "distance", row.distance);
        out += ", \"newton_steps\": " + row.newton_steps;
        out += ", \"precision_bits\": " + row.precision_bits;
        out += std::string(", \"certified\": ") + (row.certified == "yes" ? "true" : "false") + ", ";
        append_json_value(out, "error_bound", row.error_bound, row.error_bound != "-");
        out += "}\n";
    }
    return out;
}

namespace {

// newton_steps is the step limit, used for out_of_steps alone. Having no default lets compilers
// that check enum switches report an outcome added later.
std::string outcome_text(candidate_outcome outcome, std::int32_t newton_steps)
{
    switch (outcome) {
    case candidate_outcome::orbit_too_big: return "the orbit grew past the overflow bound in Newton's method";
    case candidate_outcome::derivative_too_big:
        return "the derivative grew past the overflow bound in Newton's method";
    case candidate_outcome::out_of_steps:
        return "Newton's method did not converge in " + std::to_string(newton_steps) + " steps";
    case candidate_outcome::precision_limit:
        return "Newton's method stalled at the limit of the working precision";
    case candidate_outcome::fault: return "an overflow, invalid operation or division by zero";
    case candidate_outcome::no_period: return "the period check found no period at the center";
    case candidate_outcome::duplicate: return "a component found before";
    case candidate_outcome::confirmed: break;
    }
    return "confirmed";
}

}  // namespace

std::string none_found_reason(const std::vector<candidate_record>& candidates, search_end end,
                              std::int32_t last_step, std::int32_t newton_steps)
{
    if (end == search_end::single_period && candidates.size() == 1) {
        return "period " + std::to_string(candidates[0].period) + ": " +
               outcome_text(candidates[0].outcome, newton_steps);
    }
    std::string walked;
    switch (end) {
    case search_end::escaped: walked = "the orbit of 0 escaped at step " + std::to_string(last_step); break;
    case search_end::candidate_limit:
        walked = "the search stopped at the limit of " + std::to_string(candidates.size()) +
                 " candidates, at step " + std::to_string(last_step);
        break;
    case search_end::orbit_precision:
        walked = "the working precision knows the orbit of 0 only up to step " + std::to_string(last_step);
        break;
    default: walked = "the orbit of 0 was searched for " + std::to_string(last_step) + " steps"; break;
    }
    if (candidates.empty()) return walked + ", before any candidate period";
    std::string tried;
    for (const auto& r : candidates) tried += (tried.empty() ? "" : ", ") + std::to_string(r.period);
    return "no candidate converged (periods " + tried + "); " + walked;
}

std::string end_text(const run_end& e, bool json)
{
    const std::string step = std::to_string(e.last_step);
    std::string kind, what;
    switch (e.end) {
    case search_end::inside:
        kind = "inside";
        what = "c lies inside the component of period " + std::to_string(e.inside_period) +
               ", found at step " + step;
        break;
    case search_end::escaped:
        kind = "escaped";
        what = e.radius.empty() ? "the orbit of 0 escaped at step " + step + ": c lies outside the set"
                                : "the ball of every part of the disc escaped: no nucleus lies within " + e.radius +
                                      " of c";
        break;
    case search_end::work_limit:
        kind = "work_limit";
        what = (e.disc_finest ? std::string("a part of the disc reached 2^-40 of its radius")
                              : "the limit of " + std::to_string(e.max_discs) + (e.max_discs == 1 ? " disc" : " discs") +
                                    " (--disc-limit) came first") +
               ": the lowest period of a nucleus within " + e.radius +
               " of c is at least " + std::to_string(e.disc_lower) +
               (e.found ? " and at most " + std::to_string(e.inside_period) : std::string());
        break;
    case search_end::step_limit:
        kind = "step_limit";
        what = "the walk reached the step limit of " + std::to_string(e.max_period) + " (--max-period) without finding " +
               (e.radius.empty() ? "a component that holds c" : "a nucleus within " + e.radius + " of c");
        break;
    case search_end::candidate_limit:
        kind = "candidate_limit";
        what = std::to_string(e.max_candidates) +
               (e.max_candidates == 1 ? " candidate period found" : " candidate periods found") +
               " no new component, the limit (--candidate-limit), and the walk stopped at step " + step;
        break;
    case search_end::single_period:
        kind = "period";
        what = e.found ? "the given period " + std::to_string(e.period) + " was solved"
                       : "the given period " + std::to_string(e.period) + " gave no component";
        break;
    case search_end::interrupted:
        kind = "interrupted";
        what = "interrupted at step " + step;
        break;
    case search_end::orbit_precision:
        kind = "precision";
        what = "the working precision of " + std::to_string(e.bits) + " bits knows the orbit of 0 only up to step " +
               step + (e.exact_c ? " (c is exact: --precision takes the walk further)"
                                 : " (more digits in c, or --precision, take the walk further)");
        break;
    }
    std::string stalled;
    for (const std::int32_t p : e.stalled) stalled += (stalled.empty() ? "" : ", ") + std::to_string(p);
    if (!stalled.empty())
        what += std::string(", and the working precision of ") + std::to_string(e.bits) + " bits could not solve " +
                (e.stalled.size() == 1 ? "period " : "periods ") + stalled;
    std::string note;
    for (const auto& n : e.notes) {
        if (json) {
            note += "{";
            append_json_string(note, "note", n);
            note += "}\n";
        } else {
            note += "note: " + n + "\n";
        }
    }
    if (e.end == search_end::inside && !e.radius.empty()) {
        kind = "in_disc";
        what = "the lowest period of a nucleus within " + e.radius + " of c is " + std::to_string(e.inside_period) +
               ", proven over " + std::to_string(e.discs) + (e.discs == 1 ? " disc" : " discs");
    }
    if (json) {
        std::string out = note + "{";
        append_json_string(out, "end", kind);
        if (!e.found && !e.none_reason.empty()) {
            out += ", ";
            append_json_string(out, "none_found", e.none_reason);
        }
        if (e.end == search_end::inside)
            out += (e.radius.empty() ? ", \"inside_period\": " : ", \"disc_period\": ") + std::to_string(e.inside_period);
        if (e.end == search_end::work_limit) {
            out += ", \"disc_period_at_least\": " + std::to_string(e.disc_lower);
            if (e.found) out += ", \"disc_period_at_most\": " + std::to_string(e.inside_period);
        }
        if (!e.radius.empty()) {
            out += ", ";
            append_json_string(out, "radius", e.radius);
            out += ", \"discs\": " + std::to_string(e.discs);
        }
        if (!stalled.empty()) out += ", \"precision_stalled\": [" + stalled + "]";
        out += ", \"last_step\": " + step + ", ";
        append_json_string(out, "c_re", e.c_re);
        out += ", ";
        append_json_string(out, "c_im", e.c_im);
        return out + "}\n";
    }
    const bool minus = !e.c_im.empty() && e.c_im[0] == '-';
    return note + "end: " + what + "; c = " + e.c_re + (minus ? " - " : " + ") + (minus ? e.c_im.substr(1) : e.c_im) +
           "i\n";
}
