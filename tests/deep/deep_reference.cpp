// deep_reference: the independent reference that nucleus-find is judged
// against at depth, and the tools that found the components of its table.
// It is written on GNU MPFR directly, from the definitions, and shares no
// code with the programs.
//
//   newton P BITS RE IM     plain Newton's method on c for z_P(c) = 0 from
//                           RE + i IM at BITS bits: z and dz/dc at BITS,
//                           stopping when the step is below 2^(16-BITS) |c|
//                           (or after 64 steps; the output says which)
//   measure P BITS RE IM    the same, then at the center found the exact
//                           period, size, shape and atom domain radius, and
//                           whether RE + i IM lies inside the component
//   chain RE IM P0 QMAX     the island chain on the antenna of a minibrot
//   julia P RE IM RINGS     minibrots deeper and deeper in embedded Julia sets
//   islands Q...            the main set's real islands nearest -2
//   row NAME FAMILY P RE IM [OFFSET...]
//                           the table rows of the component of period P that
//                           Newton's method reaches from RE + i IM: started
//                           inside it and from a view's center far off
//   check TABLE [NAME|LABEL]...
//                           every row (or the rows named, or labelled)
//                           computed again and compared; the times taken
//
// A table value is computed twice from the row's start point, at
// B = ceil(log2(1/size)) + 128 bits and at 2B (table.h), and kept only where
// both agree: the center to 2 digits beyond the ceil(log10(1/size)) + 30
// written after the point, the exact period, the size to 2^-40, the shape
// and the interior test.  How each family was found is told at its command
// in families.cpp; `row` turns a component into its two rows.
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mp.h"
#include "reference.h"
#include "tool.h"

namespace deep {

void usage(const std::string& why)
{
    std::fprintf(stderr, "deep_reference: %s\n", why.c_str());
    std::fprintf(stderr,
                 "usage: deep_reference newton P BITS RE IM\n"
                 "       deep_reference measure P BITS RE IM\n"
                 "       deep_reference chain RE IM P0 QMAX\n"
                 "       deep_reference julia P RE IM RINGS\n"
                 "       deep_reference islands Q...\n"
                 "       deep_reference row NAME FAMILY P RE IM [OFFSET...]\n"
                 "       deep_reference check TABLE [NAME|LABEL]...\n");
    std::exit(2);
}

long long whole(const std::string& word, long long least)
{
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < least) usage("bad number '" + word + "'");
    return v;
}

void read_point(complex& c, const std::string& re, const std::string& im)
{
    if (!parse(c.re, re)) usage("not a decimal number: '" + re + "'");
    if (!parse(c.im, im)) usage("not a decimal number: '" + im + "'");
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long depth_bits(const complex& size)
{
    real mag(64);
    magnitude(mag, size);
    mpfr_log2(mag.v, mag.v, rn);
    return std::max(0L, -mpfr_get_si(mag.v, MPFR_RNDU));
}

bool solve_and_measure(std::int64_t p, complex& c, measurement& m)
{
    newton_solver solver(mpfr_get_prec(c.re.v));
    const newton_result r = solver.solve(p, c, 64);
    if (r.how != ending::converged) {
        std::fprintf(stderr, "period %lld: Newton ended by %s after %d steps\n", static_cast<long long>(p),
                     ending_name(r.how), r.steps);
        return false;
    }
    measure(p, c, mpfr_get_prec(m.size.re.v), m);
    if (m.period != p) {
        std::fprintf(stderr, "period %lld: Newton reached a nucleus of period %lld\n", static_cast<long long>(p),
                     static_cast<long long>(m.period));
        return false;
    }
    return true;
}

void print_component(const std::string& what, std::int64_t p, const complex& c, const measurement& m, long digits)
{
    real mag(64), arg(64);
    polar(mag, arg, m.size);
    std::printf("%s period %lld size %s angle %s %s domain %s\n  %s\n  %s\n", what.c_str(), static_cast<long long>(p),
                scientific(mag.v, 6).c_str(), fixed(arg.v, 6).c_str(), m.cardioid ? "cardioid" : "disc",
                scientific(m.domain.v, 6).c_str(), fixed(c.re.v, digits).c_str(), fixed(c.im.v, digits).c_str());
}

long location_digits(const measurement& m) { return depth_bits(m.size) * 30103 / 100000 + 13; }

namespace {

int cmd_newton(const words& a, bool then_measure)
{
    if (a.size() != 4) usage("newton and measure take P BITS RE IM");
    const std::int64_t p = whole(a[0], 1);
    const mpfr_prec_t bits = whole(a[1], 16);
    complex c(bits);
    read_point(c, a[2], a[3]);
    const auto start = std::chrono::steady_clock::now();
    newton_solver solver(bits);
    solver.progress = [](int step, long log2_step) { std::printf("step %d |step| 2^%ld\n", step, log2_step); };
    const newton_result r = solver.solve(p, c, 64);
    std::printf("ending %s\nsteps %d\nseconds %.3f\n", ending_name(r.how), r.steps, seconds_since(start));
    // the digits after the point that the bits carry for |c| < 2
    const long digits = static_cast<long>(static_cast<double>(bits) * 0.30103) - 2;
    std::printf("center_re %s\ncenter_im %s\n", fixed(c.re.v, digits).c_str(), fixed(c.im.v, digits).c_str());
    if (!then_measure) return r.how == ending::converged ? 0 : 1;

    const mpfr_prec_t aux = 128;
    measurement m(aux);
    measure(p, c, aux, m);
    real mag(aux), arg(aux);
    polar(mag, arg, m.size);
    std::printf("period %lld\nsize %s\nangle %s\nshape %s\ndomain %s\nnearest_step %lld\n",
                static_cast<long long>(m.period), scientific(mag.v, 6).c_str(), fixed(arg.v, 6).c_str(),
                m.cardioid ? "cardioid" : "disc", scientific(m.domain.v, 6).c_str(),
                static_cast<long long>(m.nearest_step));
    complex start_c(bits);
    read_point(start_c, a[2], a[3]);
    interior_result in(aux);
    interior(p, start_c, aux, in);
    std::printf("escape_step %lld\ncycle_converged %s\ncycle_steps %d\ncycle_period %lld\nmultiplier %s\ninside %s\n",
                static_cast<long long>(in.escape_step), in.converged ? "yes" : "no", in.newton_steps,
                static_cast<long long>(in.cycle_period), scientific(in.multiplier.v, 6).c_str(),
                in.inside ? "yes" : "no");
    std::printf("seconds %.3f\n", seconds_since(start));
    return r.how == ending::converged ? 0 : 1;
}

}  // namespace

}  // namespace deep

int main(int argc, char** argv)
{
    using namespace deep;
    // Orbits that escape grow past any fixed exponent range; MPFR's widest
    // lets Newton's method report them as an overflow instead.
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_set_emin(mpfr_get_emin_min());
    if (argc < 2) usage("no command");
    const std::string command = argv[1];
    const words rest(argv + 2, argv + argc);
    if (command == "newton") return cmd_newton(rest, false);
    if (command == "measure") return cmd_newton(rest, true);
    if (command == "chain") return cmd_chain(rest);
    if (command == "julia") return cmd_julia(rest);
    if (command == "islands") return cmd_islands(rest);
    if (command == "row") return cmd_row(rest);
    if (command == "check") return cmd_check(rest);
    usage("unknown command '" + command + "'");
}
