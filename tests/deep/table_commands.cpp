// The two commands of the table: `row`, which makes the rows of a
// component, and `check`, which computes every row again.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "mp.h"
#include "reference.h"
#include "table.h"
#include "tool.h"

namespace deep {

namespace {

double total_seconds(const evaluation& e) { return e.newton_seconds + e.measure_seconds + e.interior_seconds; }

void print_timing(FILE* to, const std::string& name, const depth& d, const evaluation& low, const evaluation& high)
{
    std::fprintf(to,
                 "  %s: B = %ld: %.2f s (Newton %d steps %.2f s, measures %.2f s, interior test %d steps %.2f s); "
                 "2B: %.2f s (Newton %d steps %.2f s, measures %.2f s, interior test %d steps %.2f s)\n",
                 name.c_str(), d.bits, total_seconds(low), low.newton.steps, low.newton_seconds, low.measure_seconds,
                 low.in.newton_steps, low.interior_seconds, total_seconds(high), high.newton.steps,
                 high.newton_seconds, high.measure_seconds, high.in.newton_steps, high.interior_seconds);
}

std::string multiplier_text(const evaluation& e)
{
    if (e.in.escape_step != 0) return "the orbit escapes at step " + std::to_string(e.in.escape_step);
    if (!e.in.converged) return "Newton's method in z found no cycle";
    return "cycle of period " + std::to_string(e.in.cycle_period) + ", |mu| " + scientific(e.in.multiplier.v, 6);
}

// A row is slow when its period times B passes this: one Newton pass of
// period P at B bits then takes half a second or more on MPFR, and the
// row's reference at both precisions some tens of seconds.
constexpr double slow_bit_steps = 1e8;

}  // namespace

// The rows of the component of period P that Newton's method reaches from
// RE + i IM (a nucleus given to about as many digits as its location needs):
// NAME.in started at 0.1 sizes from the nucleus in the direction
// e^(0.3i) size, inside the component, and NAME.far at the first of the
// OFFSETs (default 1e20, 1e18, ..., 1e2 sizes) from which Newton's
// method comes back to the same nucleus at both precisions; the offsets from
// which it does not are told in comment lines.
int cmd_row(const words& a)
{
    if (a.size() < 5) usage("row takes NAME FAMILY P RE IM [OFFSET...]");
    const std::string name = a[0], family = a[1];
    const std::int64_t p = whole(a[2], 1);
    const long given_bits = static_cast<long>(3.33 * static_cast<double>(std::max(a[3].size(), a[4].size()))) + 64;
    complex c(std::max(256L, given_bits));
    read_point(c, a[3], a[4]);
    measurement m(high_aux);
    if (!solve_and_measure(p, c, m)) return 1;
    real mag(high_aux);
    magnitude(mag, m.size);
    depth d = depth_of(scientific(mag.v, 6));
    complex nucleus(2 * d.bits);
    set(nucleus, c);
    if (!solve_and_measure(p, nucleus, m)) return 1;
    magnitude(mag, m.size);
    d = depth_of(scientific(mag.v, 6));
    const std::string center_re = fixed(nucleus.re.v, d.center_digits);
    const std::string center_im = fixed(nucleus.im.v, d.center_digits);

    words offsets = {"0.1"};
    if (a.size() > 5) {
        offsets.insert(offsets.end(), a.begin() + 5, a.end());
    } else {
        for (int e = 20; e >= 2; e -= 2) offsets.push_back("1e" + std::to_string(e));
    }
    const mpfr_prec_t bits = 2 * d.bits;
    scratch s(bits);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const bool inside = i == 0;
        // start = nucleus + offset e^(0.3i) size
        complex start(bits), size(bits), turn(bits);
        real angle(bits), offset(bits);
        parse(angle, "0.3");
        if (!parse(offset, offsets[i])) usage("bad offset '" + offsets[i] + "'");
        mpfr_sin_cos(turn.im.v, turn.re.v, angle.v, rn);
        mpfr_mul(turn.re.v, turn.re.v, offset.v, rn);
        mpfr_mul(turn.im.v, turn.im.v, offset.v, rn);
        set(size, m.size);
        mul(start, turn, size, s);
        add(start, start, nucleus);

        row given;
        given.name = name + (inside ? ".in" : ".far");
        given.family = family;
        given.period = p;
        given.offset = offsets[i];
        given.start_re = fixed(start.re.v, d.start_digits);
        given.start_im = fixed(start.im.v, d.start_digits);
        evaluation low(d.bits, low_aux), high(2 * d.bits, high_aux);
        evaluate(p, given.start_re, given.start_im, low);
        evaluate(p, given.start_re, given.start_im, high);
        verdict v;
        if (low.newton.how == ending::converged && high.newton.how == ending::converged &&
            (fixed(high.center.re.v, d.center_digits) != center_re ||
             fixed(high.center.im.v, d.center_digits) != center_im)) {
            v.why = "Newton's method reaches another root of z_P, a nucleus of period " +
                    std::to_string(high.m.period);
        } else {
            v = judge(given, d, low, high);
            if (!v.ok && low.newton.how == ending::converged && high.newton.how == ending::converged)
                v.why = "Newton's method comes back, but " + v.why;
        }
        print_timing(stderr, given.name, d, low, high);
        std::fprintf(stderr, "  %s: %s\n", given.name.c_str(), multiplier_text(high).c_str());
        if (!v.ok) {
            if (inside) {
                std::fprintf(stderr, "deep_reference: %s: %s\n", given.name.c_str(), v.why.c_str());
                return 1;
            }
            std::printf("# %s: not from %s sizes away: %s\n", given.name.c_str(), given.offset.c_str(), v.why.c_str());
            continue;
        }
        if (inside != (v.values.inside == "yes")) {
            std::fprintf(stderr, "deep_reference: %s: the start point is %s the component\n", given.name.c_str(),
                         inside ? "not inside" : "inside");
            return 1;
        }
        v.values.label = static_cast<double>(p) * static_cast<double>(d.bits) > slow_bit_steps ? "deep_slow" : "deep";
        std::printf("%s\n", format_row(v.values).c_str());
        std::fflush(stdout);
        if (!inside) return 0;
    }
    std::fprintf(stderr, "deep_reference: %s: Newton's method comes back from none of the offsets\n", name.c_str());
    return 1;
}

// Every row of TABLE, or those named or labelled, computed again at its two
// precisions and compared with what the table says; the rows of one
// component must also agree with each other.  Prints the times taken.
int cmd_check(const words& a)
{
    if (a.empty()) usage("check takes TABLE [NAME|LABEL]...");
    const std::vector<row> rows = read_table(a[0]);
    const words selected(a.begin() + 1, a.end());
    int failures = 0;
    auto fail = [&failures](const std::string& name, const std::string& why) {
        std::printf("FAIL %s: %s\n", name.c_str(), why.c_str());
        ++failures;
    };

    std::map<std::string, const row*> component;
    for (const row& r : rows) {
        const std::string key = r.name.substr(0, r.name.rfind('.'));
        const auto [it, fresh] = component.emplace(key, &r);
        const row& first = *it->second;
        if (!fresh && (first.period != r.period || first.size != r.size || first.angle != r.angle ||
                       first.shape != r.shape || first.center_re != r.center_re || first.center_im != r.center_im))
            fail(r.name, "not the component of " + first.name);
    }

    int checked = 0;
    for (const row& r : rows) {
        if (!selected.empty() && std::find(selected.begin(), selected.end(), r.name) == selected.end() &&
            std::find(selected.begin(), selected.end(), r.label) == selected.end())
            continue;
        ++checked;
        const depth d = depth_of(r.size);
        evaluation low(d.bits, low_aux), high(2 * d.bits, high_aux);
        evaluate(r.period, r.start_re, r.start_im, low);
        evaluate(r.period, r.start_re, r.start_im, high);
        const verdict v = judge(r, d, low, high);
        if (!v.ok) {
            fail(r.name, v.why);
            continue;
        }
        std::string wrong;
        if (v.values.size != r.size) wrong += " size " + v.values.size;
        if (v.values.angle != r.angle) wrong += " angle " + v.values.angle;
        if (v.values.shape != r.shape) wrong += " shape " + v.values.shape;
        if (v.values.inside != r.inside) wrong += " inside " + v.values.inside;
        if (v.values.center_re != r.center_re) wrong += " center_re";
        if (v.values.center_im != r.center_im) wrong += " center_im";
        if (!wrong.empty()) {
            fail(r.name, "the table differs from the computation in" + wrong);
            continue;
        }
        std::printf("ok %s: period %lld, size %s, %s\n", r.name.c_str(), static_cast<long long>(r.period),
                    r.size.c_str(), multiplier_text(high).c_str());
        print_timing(stdout, r.name, d, low, high);
        std::fflush(stdout);
    }
    if (checked == 0) fail(a[0], "no row selected");
    std::printf("%d row(s) checked, %d failure(s)\n", checked, failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace deep
