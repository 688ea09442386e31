// The pixels' orbits in double side by side (view_reference::escapes, the
// picture's loop, in two lanes and in four) against each orbit alone
// (escape): every field of every pixel the same to the bit, whichever
// pixels share the lanes and when each ends.  The samples take each path of the loop: quick and crawling
// escapes, interior by the cycle test and by Newton's method near the
// edges, the limit, moves to the reference's start and the merged runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "mp_orbit.h"
#include "view.h"
#include "view_cases.h"

namespace {

using point = lowcomplex<double>;

void expect_as_alone_in(const view_reference<double>& reference, const std::vector<point>& samples,
                        std::int64_t max_iterations, double pixel, int lanes)
{
    SCOPED_TRACE(testing::Message() << "limit " << max_iterations << ", " << lanes << " lanes");
    std::vector<view_escape> alone;
    for (const point& d : samples) alone.push_back(reference.escape(d, max_iterations, pixel));
    const auto expect_same = [&](const std::vector<view_escape>& got, const std::vector<std::size_t>& order, const char* how) {
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t i = order[k];
            const point& d = samples[i];
            EXPECT_EQ(got[k].steps, alone[i].steps) << how << ", sample " << i << " (" << d.re << ", " << d.im << ")";
            EXPECT_EQ(got[k].norm, alone[i].norm) << how << ", sample " << i;
            EXPECT_EQ(got[k].distance, alone[i].distance) << how << ", sample " << i;
        }
    };
    std::vector<std::size_t> order(samples.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (const char* how : {"in order", "reversed"}) {
        std::vector<point> ds;
        for (std::size_t i : order) ds.push_back(samples[i]);
        std::vector<view_escape> got(ds.size(), view_escape{7, 7.0, 7.0});
        reference.escapes(ds.data(), ds.size(), max_iterations, pixel, got.data(), lanes);
        expect_same(got, order, how);
        std::reverse(order.begin(), order.end());
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        view_escape got{7, 7.0, 7.0};
        reference.escapes(&samples[i], 1, max_iterations, pixel, &got, lanes);
        expect_same({got}, {i}, "alone");
    }
}

// escapes() of the samples in the order given, in the reverse order, and
// each alone (with idle lanes beside it), against escape() of each, in
// two lanes and in four (two where the processor has no AVX).
void expect_as_alone(const view_reference<double>& reference, const std::vector<point>& samples,
                     std::int64_t max_iterations, double pixel = 1.0)
{
    for (const int lanes : {2, 4}) expect_as_alone_in(reference, samples, max_iterations, pixel, lanes);
}

// The direct orbit (the reference 0, so d is c): the exterior quick and
// crawling past the cusp and the neck, the interior met by the cycle test
// in a few steps, and next to the edges of the cardioid and of the period-2
// disc, where the multiplier is 1 - 1e-5 in modulus and the cycle test
// would need millions of steps: there Newton's method ends the orbit (at
// the limit 2^40 a lane that missed it would not end).
TEST(ViewLanes, DirectOrbitsAsAlone)
{
    const view_reference<double> reference({point()}, 4.0);
    std::vector<point> samples = {
        {1.0, 0.0},          {0.5, 0.0},        {-2.0078125, 0.0},  {0.25 + 1e-6, 0.0}, {0.25 + 1e-8, 0.0},
        {-0.75, 1e-5},       {0.0, 0.0},        {-1.0, 0.0},        {-0.125, 0.75},     {-1.3125, 0.0},
        {0.3, 0.5},          {-0.1, 0.9},       {0.25 - 1e-6, 0.0}, {-0.75 + 1e-5, 0.0},
    };
    // c with the multiplier rho e^it: on the cardioid c = w / 2 - w^2 / 4
    // (w = rho e^it, the fixed point's multiplier), on the period-2 disc
    // c = -1 + w / 4 (the 2-cycle's), t = 3.05 near the root of the
    // period-4 bulb.
    for (const double rho : {1.0 - 1e-5, 1.0 + 1e-4}) {
        for (const double t : {1.0, 2.5}) {
            const std::complex<double> w = std::polar(rho, t);
            const std::complex<double> c = w / 2.0 - w * w / 4.0;
            samples.emplace_back(c.real(), c.imag());
        }
        for (const double t : {1.3, 3.05}) {
            const std::complex<double> c = -1.0 + std::polar(rho, t) / 4.0;
            samples.emplace_back(c.real(), c.imag());
        }
    }
    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{1}, std::int64_t{7}, std::int64_t{1000},
                                     std::int64_t{40000}, std::int64_t{1} << 40})
        expect_as_alone(reference, samples, limit);

    // Each lane's cycle test is its own: c = 0.2 is interior, met by the
    // cycle test at its 65th step (the value held at the 64th, its fixed
    // point to double's precision, comes back; Newton's test waits for
    // 2^16 steps at this limit); the lane then takes c = that value,
    // 0.276... on the real axis beyond the cusp at 1/4, outside the set,
    // whose first step is that value again.  Beside it, orbits that run
    // longer keep the other lanes.
    const std::int64_t limit = std::int64_t{1} << 40;
    double held = 0.0;
    for (int n = 0; n < 64; ++n) held = held * held + 0.2;
    ASSERT_GT(held, 0.25);
    for (const int lanes : {2, 4}) {
        std::vector<point> after(static_cast<std::size_t>(lanes) + 1, point(0.25 + 1e-6, 0.0));
        after.front() = point(0.2, 0.0);
        after.back() = point(held, 0.0);
        std::vector<view_escape> got(after.size());
        reference.escapes(after.data(), after.size(), limit, 1.0, got.data(), lanes);
        EXPECT_FALSE(got.front().escaped()) << lanes << " lanes";
        EXPECT_TRUE(got.back().escaped()) << lanes << " lanes";
        EXPECT_TRUE(got.back() == reference.escape(after.back(), limit)) << lanes << " lanes";
    }
}

// The period-3 nucleus as the reference (its merged runs of 1 and 2
// steps): pixels around its bulb that move to the reference's start
// (coming closer to 0 than to it), the interior, and offsets of 1e-18
// from the nucleus that take the merged runs.
TEST(ViewLanes, PeriodThreeReferenceAsAlone)
{
    mp_wide_range();
    mp_complex c0(200, "-0.12", "0.74");
    ASSERT_TRUE(mp_newton_nucleus(c0, 3));
    const view_reference<double> reference(mp_reference_orbit<double>(c0, 3), 0.5);
    ASSERT_GT(reference.levels(), 0u);
    std::vector<point> samples = {{1e-18, 0.0}, {3e-18, -2e-18}, {0.0, 0.0}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) samples.emplace_back(-0.17 + 0.02 * x, 0.16 - 0.02 * y);
    for (const std::int64_t limit : {std::int64_t{5}, std::int64_t{600}, std::int64_t{60000}})
        expect_as_alone(reference, samples, limit, 0.02);
}

// The view of the period-304 component 1e-4 across of nucleus-find's
// page, 200 periods: next to the period-38 parent's edge its pixels end by
// every path in the bursts of plain steps between the reference's
// returns: escapes, moves to the start, the cycle test, Newton's method
// and the limit.
TEST(ViewLanes, Period304ViewAsAlone)
{
    constexpr deep_case period_304 = {"p304", "-0.31858988", "0.62252567", 2e-6, 160};
    const deep_nucleus n = find_deep_nucleus(period_304);
    ASSERT_EQ(n.period, 304);
    const view_scene<double> scene = scene_around<double>(n, 4.0, 32, 24, 200 * n.period);
    const double pixel = 2 * scene.half_width / scene.width;
    const view_reference<double> reference(scene.reference, abs(scene.center) + 2 * scene.half_width);
    std::vector<point> samples;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) samples.push_back(view_pixel_offset(scene, x, y));
    // Limits within the escapes, so that some orbits escape a few steps
    // after one (inside a burst that must end there).
    for (const std::int64_t limit : {std::int64_t{1000}, std::int64_t{4321}, scene.max_iterations})
        expect_as_alone(reference, samples, limit, pixel);
    // Each escaping pixel with the limit one step or a few before its
    // escape has not escaped by then (alone in the lanes, so that its own
    // counts bound the bursts).
    int escaping = 0;
    for (const point& d : samples) {
        const view_escape e = reference.escape(d, scene.max_iterations, pixel);
        if (!e.escaped()) continue;
        ++escaping;
        for (const std::int64_t before : {1, 2, 5})
            for (const int lanes : {2, 4}) {
                view_escape got;
                reference.escapes(&d, 1, e.steps - before, pixel, &got, lanes);
                EXPECT_FALSE(got.escaped()) << "(" << d.re << ", " << d.im << "), escaping at " << e.steps << ", limit "
                                            << e.steps - before << ", " << lanes << " lanes";
            }
    }
    EXPECT_GT(escaping, 100);
}

// A deep view (period 8007, 9e-33 across) in double: its escaping pixels
// take the merged runs for thousands of steps, which round otherwise than
// the steps (their distance estimates differ from the stepped orbit's in
// the last bits).
TEST(ViewLanes, DeepViewAsAlone)
{
    const deep_nucleus n = find_deep_nucleus(seahorse_8007);
    const view_scene<double> scene = scene_around<double>(n, 4.0, 24, 18, 8 * n.period);
    const double pixel = 2 * scene.half_width / scene.width;
    const view_reference<double> reference(scene.reference, abs(scene.center) + 2 * scene.half_width);
    std::vector<point> samples;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) samples.push_back(view_pixel_offset(scene, x, y));
    expect_as_alone(reference, samples, scene.max_iterations, pixel);
    int escaped = 0, merged = 0;
    for (const point& d : samples) {
        const view_escape e = reference.escape(d, scene.max_iterations, pixel);
        escaped += e.escaped();
        merged += e.escaped() && !(e == reference.escape_stepwise(d, scene.max_iterations, pixel));
    }
    EXPECT_GT(escaped, 50);
    EXPECT_GT(merged, 10);
}

}  // namespace
