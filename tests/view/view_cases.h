// The scenes of the picture's tests and benchmark: nuclei deep in the set,
// each found from a start point by the ball method and Newton's method on
// GNU MPFR (mp_orbit.h), and views framed on their small copies of the set.
#ifndef TESTS_VIEW_VIEW_CASES_H
#define TESTS_VIEW_VIEW_CASES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "mp_orbit.h"
#include "view.h"

// The seahorse-valley point of issue 17, and the Misiurewicz point i, near
// which the nuclei of period p have sizes about 5.66^-p.
constexpr const char* seahorse_re = "-0.743643887037158704752191506114774";
constexpr const char* seahorse_im = "0.131825904205311970493132056385139";

struct deep_case {
    const char* name;
    const char* re;        // the start point
    const char* im;
    double ball_radius;    // the disc around it whose lowest period is solved
    mpfr_prec_t precision; // of the nucleus and of the direct orbits
};

// About 1e-15, 1e-32 and 1e-299 across.
constexpr deep_case seahorse_998 = {"seahorse_998", seahorse_re, seahorse_im, 1e-12, 320};
constexpr deep_case seahorse_8007 = {"seahorse_8007", seahorse_re, seahorse_im, 1e-20, 400};
constexpr deep_case near_i_399 = {"near_i_399", "0", "1", 1e-150, 2400};

struct deep_nucleus {
    mp_complex center;
    std::int64_t period = 0;
    mp_complex scale;      // of the small copy: c = center + scale m
    double log10_size = 0; // log10 |scale|

    explicit deep_nucleus(mpfr_prec_t p) : center(p), scale(64) {}
};

// Throws when the ball method or Newton's method fails, or when Newton's
// method ends at a nucleus of a lower period.
inline deep_nucleus find_deep_nucleus(const deep_case& k)
{
    mp_wide_range();
    deep_nucleus n(k.precision);
    const mp_complex start(k.precision, k.re, k.im);
    n.period = mp_ball_period(start, k.ball_radius, 1000000);
    if (n.period == 0) throw std::runtime_error(std::string(k.name) + ": no period in the disc");
    n.center = start;
    if (!mp_newton_nucleus(n.center, n.period))
        throw std::runtime_error(std::string(k.name) + ": Newton's method does not converge");
    if (mp_period_at(n.center, n.period, static_cast<long>(k.precision) / 2) != n.period)
        throw std::runtime_error(std::string(k.name) + ": the nucleus has a lower period");
    n.scale = mp_copy_scale(n.center, n.period);
    mp_real size(64);
    mpfr_hypot(size, n.scale.re, n.scale.im, MPFR_RNDN);
    mpfr_log10(size, size, MPFR_RNDN);
    n.log10_size = mpfr_get_d(size, MPFR_RNDN);
    return n;
}

// A view of `across` sizes of the copy around its middle (the copy of
// -0.75, between the cardioid's cusp and the tip of its largest bulb), its
// nucleus marked and labelled.  The reference is that nucleus, or another
// one given (close enough that the offsets resolve the pixels in T).
template <class T>
view_scene<T> scene_around(const deep_nucleus& n, double across, int width, int height, std::int64_t max_iterations,
                           const deep_nucleus* reference = nullptr)
{
    const deep_nucleus& r = reference != nullptr ? *reference : n;
    view_scene<T> scene;
    scene.reference = mp_reference_orbit<T>(r.center, r.period);
    const mpfr_prec_t p = std::max(n.center.precision(), r.center.precision());
    mp_real t(p);
    mpfr_sub(t, n.center.re, r.center.re, MPFR_RNDN);
    const T re = mp_to_low<T>(t);
    mpfr_sub(t, n.center.im, r.center.im, MPFR_RNDN);
    const lowcomplex<T> nucleus(re, mp_to_low<T>(t));
    const lowcomplex<T> s(mp_to_low<T>(n.scale.re), mp_to_low<T>(n.scale.im));
    scene.center = nucleus + lowcomplex<T>(T(-0.75), T(0)) * s;
    scene.half_width = abs(s) * T(across / 2);
    scene.width = width;
    scene.height = height;
    scene.max_iterations = max_iterations;
    scene.nuclei.push_back({nucleus, n.period, std::nullopt});
    return scene;
}

#endif
