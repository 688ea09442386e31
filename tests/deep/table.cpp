/*
 * Reads and writes the rows of the table, computes the values behind a row from its start point,
 * and decides whether two such computations agree. A row's size goes through depth_of, which sets
 * the working precision and the digits to print; evaluate then runs once for each precision, and
 * judge compares the pair. The precisions live in the evaluation object, fixed when it is
 * constructed, so evaluate takes none as an argument. Malformed input ends the process with status
 * 2, while a disagreement comes back from judge as text in `why`.
 */
#include "table.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace deep {

std::vector<row> read_table(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "deep_reference: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<row> rows;
    std::string line;
    // Skipped lines are counted too, so the number in a message is the line's place in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        row r;
        std::string period, extra;
        // Fields stay text except the period, so cmd_check can compare them character by
        // character. The last read must fail: if it finds a 14th word, the row is rejected just
        // like one that is too short.
        if (!(words >> r.name >> r.family >> r.label >> period >> r.offset >> r.size >> r.angle >> r.shape >> r.inside >>
              r.start_re >> r.start_im >> r.center_re >> r.center_im) ||
            (words >> extra)) {
            std::fprintf(stderr, "deep_reference: %s:%d: a row has 13 fields\n", path.c_str(), number);
            std::exit(2);
        }
        char* end = nullptr;
        r.period = std::strtoll(period.c_str(), &end, 10);
        // `end` stops at the first character that is not part of the number, so "12x" is refused
        // although 12 was read.
        if (*end != '\0' || r.period < 1) {
            std::fprintf(stderr, "deep_reference: %s:%d: bad period '%s'\n", path.c_str(), number, period.c_str());
            std::exit(2);
        }
        rows.push_back(r);
    }
    return rows;
}

std::string format_row(const row& r)
{
    std::ostringstream out;
    // Same order as the reads in read_table. Since blanks separate the fields, an empty field or
    // one holding a blank would not read back.
    out << r.name << ' ' << r.family << ' ' << r.label << ' ' << r.period << ' ' << r.offset << ' ' << r.size << ' '
        << r.angle << ' ' << r.shape << ' ' << r.inside << ' ' << r.start_re << ' ' << r.start_im << ' ' << r.center_re
        << ' ' << r.center_im;
    return out.str();
}

// For example, size 3e-20 has log2(1/s) = 64.85 and log10(1/s) = 19.52, rounded up to 65 and 20,
// which gives 193 bits, 50 center digits and 32 start digits.
depth depth_of(const std::string& size_magnitude)
{
    real s(64), l(64);
    if (!parse(s, size_magnitude) || mpfr_sgn(s.v) <= 0) {
        std::fprintf(stderr, "deep_reference: bad size '%s'\n", size_magnitude.c_str());
        std::exit(2);
    }
    mpfr_log2(l.v, s.v, rn);
    // Negated before the conversion because MPFR_RNDU rounds toward plus infinity: this gives the
    // ceiling of log2(1/s), never too few bits.
    mpfr_neg(l.v, l.v, rn);
    const long log2_inverse = mpfr_get_si(l.v, MPFR_RNDU);
    mpfr_log10(l.v, s.v, rn);
    mpfr_neg(l.v, l.v, rn);
    const long log10_inverse = mpfr_get_si(l.v, MPFR_RNDU);
    return {log2_inverse + 128, log10_inverse + 30, log10_inverse + 12};
}

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The center begins as a copy of the start point, which itself stays unchanged because interior
// and judge still need it.
void evaluate(std::int64_t p, const std::string& re, const std::string& im, evaluation& e)
{
    if (!parse(e.start.re, re) || !parse(e.start.im, im)) {
        std::fprintf(stderr, "deep_reference: bad start point '%s' '%s'\n", re.c_str(), im.c_str());
        std::exit(2);
    }
    set(e.center, e.start);
    auto t = std::chrono::steady_clock::now();
    newton_solver solver(mpfr_get_prec(e.center.re.v));
    e.newton = solver.solve(p, e.center, 64);
    e.newton_seconds = seconds_since(t);
    t = std::chrono::steady_clock::now();
    // Without convergence there is no center to measure and e.m keeps its initial state; judge
    // returns before reading it in that case.
    if (e.newton.how == ending::converged) measure(p, e.center, mpfr_get_prec(e.m.size.re.v), e.m);
    e.measure_seconds = seconds_since(t);
    t = std::chrono::steady_clock::now();
    interior(p, e.start, mpfr_get_prec(e.in.multiplier.v), e.in);
    e.interior_seconds = seconds_since(t);
}

namespace {

// |x - y| > tolerance, computed at the precision of `tolerance`.
bool differ(const mpfr_t x, const mpfr_t y, const real& tolerance)
{
    // The operands may have different precisions; mpfr_sub takes both exactly and rounds only the
    // difference.
    real d(mpfr_get_prec(tolerance.v));
    mpfr_sub(d.v, x, y, rn);
    mpfr_abs(d.v, d.v, rn);
    return mpfr_greater_p(d.v, tolerance.v);
}

std::string newton_text(const evaluation& e)
{
    char text[96];
    std::snprintf(text, sizeof text, "ended by %s after %d steps at %ld bits", ending_name(e.newton.how),
                  e.newton.steps, static_cast<long>(mpfr_get_prec(e.center.re.v)));
    return text;
}

}  // namespace

// The checks run in order and the first to fail sets `why`. Later ones rely on earlier ones, so
// their order matters. Until the end, `values` is just the given row.
verdict judge(const row& given, const depth& d, const evaluation& low, const evaluation& high)
{
    verdict v;
    v.values = given;
    const std::int64_t p = given.period;
    for (const evaluation* e : {&low, &high}) {
        if (e->newton.how != ending::converged) {
            v.why = "Newton's method " + newton_text(*e);
            return v;
        }
    }
    const mpfr_prec_t bits = mpfr_get_prec(high.center.re.v);
    real tolerance(bits);
    mpfr_set_si(tolerance.v, 10, rn);
    // A hundredth of the last digit written: with 50 center digits the tolerance is 10^-52.
    mpfr_pow_si(tolerance.v, tolerance.v, -(d.center_digits + 2), rn);
    if (differ(low.center.re.v, high.center.re.v, tolerance) || differ(low.center.im.v, high.center.im.v, tolerance)) {
        v.why = "the centers at the two precisions differ beyond the digits written";
        return v;
    }
    for (const evaluation* e : {&low, &high}) {
        // A root of z_P may have a period that divides P: solving for 6 can land on a nucleus of
        // period 3.
        if (e->m.period != p) {
            v.why = "the center found is a nucleus of period " + std::to_string(e->m.period);
            return v;
        }
    }
    // The start point is offset sizes from the center in the direction
    // e^(0.3i) of the size: (start - center) / size = offset e^(0.3i).
    {
        complex gap(high_aux), q(high_aux);
        scratch s(high_aux);
        sub(gap, high.start, high.center);
        div(q, gap, high.m.size, s);
        real mag(64), arg(64), offset(64), dev(64);
        polar(mag, arg, q);
        if (!parse(offset, given.offset)) {
            v.why = "bad offset '" + given.offset + "'";
            return v;
        }
        // Relative error of the distance: for offset 0.1, a measured 0.10000005 gives 5e-7 and
        // passes, while 0.1000002 gives 2e-6 and fails.
        mpfr_div(dev.v, mag.v, offset.v, rn);
        mpfr_sub_ui(dev.v, dev.v, 1, rn);
        mpfr_abs(dev.v, dev.v, rn);
        mpfr_sub_d(arg.v, arg.v, 0.3, rn);
        mpfr_abs(arg.v, arg.v, rn);
        if (mpfr_cmp_d(dev.v, 1e-6) > 0 || mpfr_cmp_d(arg.v, 1e-6) > 0) {
            v.why = "the start point is not " + given.offset + " sizes from the center found in the direction e^(0.3i) size";
            return v;
        }
        // Within a quarter of the atom domain radius z_P is the nearest
        // approach by far and Newton's method comes straight back, in a few
        // steps; further out it may wander among other components first,
        // and any other solver with it, so such a start point tests luck.
        real distance(64), quarter(64);
        magnitude(distance, gap);
        mpfr_div_2ui(quarter.v, high.m.domain.v, 2, rn);
        if (mpfr_greater_p(distance.v, quarter.v)) {
            v.why = "the start point lies beyond a quarter of the atom domain radius " +
                    scientific(high.m.domain.v, 3);
            return v;
        }
    }
    // The size to 2^-40 (the table gives 6 digits), the same shape.
    {
        complex diff(high_aux);
        real n(64), ns(64);
        scratch s(64);
        sub(diff, low.m.size, high.m.size);
        norm(n, diff, s);
        norm(ns, high.m.size, s);
        // The norms are squared magnitudes, so 2^-40 on the size becomes 2^-80 here.
        mpfr_mul_2si(ns.v, ns.v, -80, rn);
        if (mpfr_greater_p(n.v, ns.v)) {
            v.why = "the size estimates at the two precisions differ";
            return v;
        }
        if (low.m.cardioid != high.m.cardioid) {
            v.why = "the shapes at the two precisions differ";
            return v;
        }
    }
    // The interior test alike at both.
    if (low.in.escape_step != high.in.escape_step || low.in.converged != high.in.converged ||
        low.in.cycle_period != high.in.cycle_period || low.in.inside != high.in.inside) {
        v.why = "the interior tests at the two precisions differ";
        return v;
    }
    // The flags were just found equal, so testing one side is enough. The multiplier has meaning
    // only if a cycle was found.
    if (high.in.converged) {
        real diff(64), limit(64);
        mpfr_sub(diff.v, low.in.multiplier.v, high.in.multiplier.v, rn);
        mpfr_abs(diff.v, diff.v, rn);
        mpfr_mul_d(limit.v, high.in.multiplier.v, 1e-9, rn);
        if (mpfr_greater_p(diff.v, limit.v)) {
            v.why = "the multipliers at the two precisions differ";
            return v;
        }
    }
    real mag(high_aux), arg(high_aux);
    polar(mag, arg, high.m.size);
    // cmd_check compares these strings with the table exactly, so changing a digit count or a word
    // here makes existing rows fail. The values come from the higher precision.
    v.values.size = scientific(mag.v, 6);
    v.values.angle = fixed(arg.v, 6);
    v.values.shape = high.m.cardioid ? "cardioid" : "disc";
    v.values.inside = high.in.inside ? "yes" : "no";
    v.values.center_re = fixed(high.center.re.v, d.center_digits);
    v.values.center_im = fixed(high.center.im.v, d.center_digits);
    v.ok = true;
    return v;
}

}  // namespace deep
