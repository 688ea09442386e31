// Deep views, about 1e-15, 1e-32 and 1e-299 across, around nuclei found
// by Newton's method on GNU MPFR, held against the direct orbit
// z <- z^2 + c of each sampled pixel's c = c0 + d on MPFR at full
// precision.
//
// At these depths a pixel's escape step may depend on every bit of its
// offset d (near the finest structure of the set, which every deep view is
// full of).  There no low-precision orbit can find the exact step of
// c0 + d: the stepped loop in double and the one in long double differ
// there from each other and from MPFR.  So a pixel must match MPFR exactly
// whenever its step is settled (the same for d moved by a small part of a
// pixel in four directions, far more than any rounding of the orbit moves
// it); where it differs, MPFR must find it unsettled.  And most of the
// sample must be settled, or the test would prove nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mp_orbit.h"
#include "view.h"
#include "view_cases.h"

namespace {

struct deep_row {
    const deep_case* where;
    double log10_size_low, log10_size_high;   // where its size must lie
    const char* type;                         // "double", "long double" or "floatexp"
    int width, height;
    std::int64_t periods;                     // the iteration limit, in periods
    int samples;                              // pixels held against MPFR
    bool whole_stepped;                       // all pixels merged against stepped
    double nudge;                             // in pixels: what moves the step of an unsettled pixel
    const deep_case* reference = nullptr;     // another nucleus as the reference
};

std::string row_name(const deep_row& r)
{
    std::string t = r.type;
    for (char& ch : t)
        if (ch == ' ') ch = '_';
    std::string name = std::string(r.where->name) + "_" + t + "_" + std::to_string(r.width) + "x" + std::to_string(r.height);
    if (r.reference != nullptr) name += std::string("_from_") + r.reference->name;
    return name;
}

void PrintTo(const deep_row& r, std::ostream* out) { *out << row_name(r); }

// The pixel whose area holds the view's nucleus, from the framing of
// scene_around (center at scale * -0.75 from it, `across` sizes wide),
// worked out in MPFR: 0.75 scale / pixel size from the center.
struct pixel_at {
    int x, y;
};
pixel_at nucleus_pixel(const deep_nucleus& n, double across, int width, int height)
{
    mp_real size(64), t(64);
    mpfr_hypot(size, n.scale.re, n.scale.im, MPFR_RNDN);
    mpfr_div(t, n.scale.re, size, MPFR_RNDN);
    const double re = mpfr_get_d(t, MPFR_RNDN);
    mpfr_div(t, n.scale.im, size, MPFR_RNDN);
    const double im = mpfr_get_d(t, MPFR_RNDN);
    const double pixels_per_size = width / across;
    return {static_cast<int>(std::floor(0.5 * width + 0.75 * re * pixels_per_size)),
            static_cast<int>(std::floor(0.5 * height - 0.75 * im * pixels_per_size))};
}

template <class T>
void check_deep(const deep_row& row, const deep_nucleus& n, const deep_nucleus& reference)
{
    constexpr double across = 4.0;
    const std::int64_t max_iterations = row.periods * n.period;
    view_scene<T> scene = scene_around<T>(n, across, row.width, row.height, max_iterations, &reference);
    scene.threads = 4;
    const std::vector<view_escape> merged = view_escapes(scene, view_method::merged);

    // The nucleus's pixel is interior, and so are a few more.
    int interior = 0;
    for (const view_escape& e : merged) interior += !e.escaped();
    const int pixels = row.width * row.height;
    EXPECT_GT(interior, pixels / 50);
    const pixel_at c = nucleus_pixel(n, across, row.width, row.height);
    ASSERT_TRUE(c.x >= 0 && c.x < row.width && c.y >= 0 && c.y < row.height);
    EXPECT_FALSE(merged[static_cast<std::size_t>(c.y * row.width + c.x)].escaped());

    // A few bits more than the nuclei's: c0 + d may carry into a higher power of two.
    const mpfr_prec_t precision = std::max(n.center.precision(), reference.center.precision()) + 8;
    const T nudge = scene.half_width * T(2 * row.nudge / row.width);
    auto check_pixel = [&](int x, int y, std::int64_t got, const char* how) {
        const lowcomplex<T> d = view_pixel_offset(scene, x, y);
        const std::int64_t want = mp_escape_step(mp_offset(reference.center, d, precision), view_bailout, max_iterations);
        if (got == want) return true;
        const auto settled = mp_settled_escape_step(reference.center, d, precision, view_bailout, max_iterations, nudge);
        EXPECT_FALSE(settled.has_value()) << how << " pixel " << x << "," << y << ": " << got << ", MPFR " << want;
        return false;
    };
    // The distance estimate of a settled pixel, in pixels: the derivative
    // carried through the merged runs and the steps, against the direct
    // orbit's on MPFR, to a small part of itself.
    mp_real pixel(precision);
    low_into_mpfr(pixel, scene.half_width * T(2.0 / row.width));
    int exact = 0, estimated = 0;
    for (int k = 0; k < row.samples; ++k) {
        // Spread over the picture, the middle (near the copy) included.
        const int x = (row.width / 2 + k * 37) % row.width;
        const int y = (row.height / 2 + k * 23) % row.height;
        const view_escape& e = merged[static_cast<std::size_t>(y * row.width + x)];
        const bool same = check_pixel(x, y, e.steps, "merged");
        exact += same;
        if (!same || !e.escaped()) continue;
        const mp_distance want = mp_distance_estimate(mp_offset(reference.center, view_pixel_offset(scene, x, y), precision),
                                                      view_bailout, max_iterations, pixel);
        EXPECT_NEAR(e.distance / want.distance, 1.0, 1e-3) << "pixel " << x << "," << y;
        ++estimated;
    }
    EXPECT_GE(exact * 4, row.samples * 3) << exact << " of " << row.samples << " pixels exact";
    // Most rows' views escape around the copy; the one framed from
    // another nucleus's orbit holds only its interior and slow pixels.
    if (row.reference == nullptr) {
        EXPECT_GT(estimated, 0);
    }

    if (row.whole_stepped) {
        const std::vector<view_escape> stepped = view_escapes(scene, view_method::stepwise);
        std::vector<int> differ;
        for (int i = 0; i < pixels; ++i)
            if (merged[static_cast<std::size_t>(i)].steps != stepped[static_cast<std::size_t>(i)].steps) differ.push_back(i);
        // Only a few differ, and at each one of the two is off: the pixel
        // must be unsettled.
        ASSERT_LE(differ.size() * 20, static_cast<std::size_t>(pixels)) << differ.size() << " pixels differ";
        for (int i : differ) {
            check_pixel(i % row.width, i / row.width, merged[static_cast<std::size_t>(i)].steps, "merged");
            check_pixel(i % row.width, i / row.width, stepped[static_cast<std::size_t>(i)].steps, "stepped");
        }
    }

    // The picture marks the nucleus where it is.
    view_scene<T> bare = scene;
    bare.nuclei.clear();
    const rgba_image with = render_view(scene);
    const rgba_image without = render_view(bare);
    int ring = 0;
    for (int y = std::max(0, c.y - 8); y <= std::min(row.height - 1, c.y + 8); ++y)
        for (int x = std::max(0, c.x - 8); x <= std::min(row.width - 1, c.x + 8); ++x) {
            const std::size_t i = static_cast<std::size_t>(y * row.width + x) * 4;
            ring += !std::equal(&with.pixels[i], &with.pixels[i] + 4, &without.pixels[i]);
        }
    EXPECT_GT(ring, 12);
}

void run_row(const deep_row& row)
{
    const deep_nucleus n = find_deep_nucleus(*row.where);
    ASSERT_GE(n.log10_size, row.log10_size_low);
    ASSERT_LE(n.log10_size, row.log10_size_high);
    const deep_nucleus reference = row.reference != nullptr ? find_deep_nucleus(*row.reference) : n;
    const std::string t = row.type;
    if (t == "double")
        check_deep<double>(row, n, reference);
    else if (t == "long double")
        check_deep<long double>(row, n, reference);
    else if (t == "floatexp")
        check_deep<floatexp>(row, n, reference);
    else
        FAIL() << "no low type \"" << t << "\": a row names double, long double or floatexp";
}

class ViewDeep : public ::testing::TestWithParam<deep_row> {};
TEST_P(ViewDeep, SampledPixelsMatchMpfr) { run_row(GetParam()); }

// The last row views the period-8007 copy with the period-998 nucleus
// 3.6e-16 away as the reference, in long double (whose offsets resolve its
// pixels, to about 0.01 of one).  Near the small copy each pixel's orbit
// comes close to 0 at step 8007, where the reference's (at its step 23) does
// not: without the move to the reference's start there, every pixel comes out
// wrong, the interior ones included.
const deep_row quick_rows[] = {
    {&seahorse_998, -17, -14, "double", 40, 30, 20, 6, true, 1e-7},
    {&seahorse_8007, -34, -30, "double", 32, 24, 8, 4, true, 1e-7},
    {&seahorse_8007, -34, -30, "floatexp", 32, 24, 8, 3, false, 1e-7},
    {&near_i_399, -301, -297, "long double", 32, 24, 20, 3, false, 1e-7},
    {&near_i_399, -301, -297, "floatexp", 32, 24, 20, 3, true, 1e-7},
    {&seahorse_8007, -34, -30, "long double", 24, 18, 6, 6, false, 0.1, &seahorse_998},
};
INSTANTIATE_TEST_SUITE_P(Quick, ViewDeep, ::testing::ValuesIn(quick_rows),
                         [](const ::testing::TestParamInfo<deep_row>& i) { return row_name(i.param); });

// Larger pictures, more periods and samples: under the CTest label view_slow.
class ViewDeepSlow : public ViewDeep {};
TEST_P(ViewDeepSlow, SampledPixelsMatchMpfr) { run_row(GetParam()); }

const deep_row slow_rows[] = {
    {&seahorse_998, -17, -14, "long double", 80, 60, 50, 24, true, 1e-7},
    {&seahorse_8007, -34, -30, "double", 80, 60, 30, 24, true, 1e-7},
    {&seahorse_8007, -34, -30, "long double", 64, 48, 30, 16, true, 1e-7},
    {&seahorse_8007, -34, -30, "floatexp", 64, 48, 30, 16, true, 1e-7},
    {&near_i_399, -301, -297, "long double", 80, 60, 60, 16, true, 1e-7},
    {&near_i_399, -301, -297, "floatexp", 80, 60, 60, 16, true, 1e-7},
    {&seahorse_8007, -34, -30, "long double", 48, 36, 6, 24, true, 0.1, &seahorse_998},
};
INSTANTIATE_TEST_SUITE_P(Slow, ViewDeepSlow, ::testing::ValuesIn(slow_rows),
                         [](const ::testing::TestParamInfo<deep_row>& i) { return row_name(i.param); });

}  // namespace
