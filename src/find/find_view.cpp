#include "find_view.h"

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "big_edition.h"
#include "bigreal.h"
#include "decimal_digits.h"
#include "deep_solve.h"
#include "perturbation.h"
#include "view.h"

namespace {

template <class T>
T low_of(const floatexp& x);
template <>
double low_of<double>(const floatexp& x)
{
    return x.to_double();
}
template <>
long double low_of<long double>(const floatexp& x)
{
    return x.to_long_double();
}
template <>
floatexp low_of<floatexp>(const floatexp& x)
{
    return x;
}

floatexp size_magnitude(const found_place& p) { return sqrt(p.size_re * p.size_re + p.size_im * p.size_im); }

// The smallest component that holds c, else the last one found.
const found_place* framing_place(const find_report& report)
{
    const found_place* best = nullptr;
    for (const found_place& p : report.places)
        if (p.contains_start && (best == nullptr || p.log2_size < best->log2_size)) best = &p;
    if (best == nullptr && !report.places.empty()) best = &report.places.back();
    return best;
}

// The main cardioid, which frames the whole set when nothing was found.
found_place whole_set()
{
    bigreal_precision at(64);
    found_place p;
    p.period = 1;
    p.center = bigcomplex(0.0L);
    p.bits = 64;
    p.size_re = floatexp(1.0);
    p.cardioid = true;
    return p;
}

// The center to as many bits as the component's size calls for: solved
// again from the one found when it has fewer (the 64 bits of --ld).
bigcomplex reference_center(const found_place& f, mpfr_prec_t& bits)
{
    const mpfr_prec_t wanted = needed_bits(log2_magnitude(size_magnitude(f)), f.period);
    bits = std::max<mpfr_prec_t>(f.bits, 64);
    if (bits >= wanted || f.period <= 1) return f.center;
    deep_options options;
    options.min_bits = wanted;
    const auto quiet = [](const solve_phase&) {};
    if (f.log2_size > -16000) {
        auto solved = deep_solve<long double>(f.period, f.center, lowcomplex<long double>{}, nullptr, options, quiet);
        if (solved.outcome == solve_outcome::converged) {
            bits = solved.bits;
            return std::move(solved.center);
        }
    } else {
        auto solved = deep_solve<floatexp>(f.period, f.center, lowcomplex<floatexp>{}, nullptr, options, quiet);
        if (solved.outcome == solve_outcome::converged) {
            bits = solved.bits;
            return std::move(solved.center);
        }
    }
    return f.center;
}

template <class T>
rgba_image render(const find_report& report, const found_place& f, bool mark_nuclei,
                  const find_view_settings& settings, find_view_frame* frame, const char* type_name)
{
    mpfr_prec_t bits = 0;
    const bigcomplex c0 = reference_center(f, bits);

    view_scene<T> scene;
    {
        bigreal_precision at(bits);
        const bigcomplex c(bigreal(c0.re().get_mpfr()), bigreal(c0.im().get_mpfr()));
        // Z_0 = 0 ... Z_{q-1}: one period.
        scene.reference = make_reference<T, big_edition>(c, f.period - 1, [](std::int32_t) {});
    }
    const lowcomplex<T> s(low_of<T>(f.size_re), low_of<T>(f.size_im));
    scene.center = f.cardioid ? s * lowcomplex<T>(T(-0.75), T(0)) : lowcomplex<T>{};
    scene.half_width = low_of<T>(size_magnitude(f)) * T(2);
    scene.width = settings.width;
    scene.height = settings.height;
    scene.supersample = settings.supersample;
    scene.threads = settings.threads;
    scene.stop = settings.stop;
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 2;
    scene.max_iterations = std::max(settings.min_iterations, std::min(most / f.period, settings.periods) * f.period);
    if (mark_nuclei) {
        for (const found_place& p : report.places) {
            view_nucleus<T> n;
            n.offset = &p == &f ? lowcomplex<T>{} : low_difference<T>(p.center, c0);
            n.period = p.period;
            if (p.domain_bounded) n.domain_radius = low_of<T>(p.domain_radius);
            scene.nuclei.push_back(n);
        }
    }
    scene.start = low_difference<T>(report.c, c0);

    if (frame != nullptr) {
        frame->period = mark_nuclei ? f.period : 0;
        frame->low_type = type_name;
        frame->log10_width = log10_of_2 * (log2_magnitude(size_magnitude(f)) + 2);
        frame->max_iterations = scene.max_iterations;
    }
    return render_view(scene);
}

}  // namespace

rgba_image find_view(const find_report& report, const find_view_settings& settings, find_view_frame* frame)
{
    const found_place* f = framing_place(report);
    const found_place fallback = f == nullptr ? whole_set() : found_place{};
    const bool found = f != nullptr;
    if (!found) f = &fallback;
    // The pixel size decides the type: double's perturbations sink into its
    // subnormals below about 2^-960, long double's below 2^-16270.
    const double log2_pixel = log2_magnitude(size_magnitude(*f)) + 2 - std::log2(static_cast<double>(settings.width));
    if (log2_pixel > -960) return render<double>(report, *f, found, settings, frame, "double");
    if (log2_pixel > -16270) return render<long double>(report, *f, found, settings, frame, "long double");
    return render<floatexp>(report, *f, found, settings, frame, "floatexp");
}

std::string write_find_view(whole_file& file, const find_report& report, const find_view_settings& settings)
{
    return write_png(file, find_view(report, settings));
}
