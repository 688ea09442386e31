// The picture at shallow depth: which pixels are interior and which escape
// (against the orbits worked by hand and against GNU MPFR), the colours of
// each, the markers and labels where their points are, and the scenes the
// renderer refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "mp_orbit.h"
#include "view.h"

namespace {

// The plane from -2 to 2 (a little more) in 257 by 257 pixels of 1/64:
// the pixel (128 + 64 x, 128 - 64 y) has its center exactly at x + iy.
// The reference is the period-1 nucleus 0, so d is c itself.
view_scene<double> plane(std::int64_t max_iterations = 1000)
{
    view_scene<double> s;
    s.reference = {lowcomplex<double>()};
    s.half_width = 257.0 / 128.0;
    s.width = 257;
    s.height = 257;
    s.max_iterations = max_iterations;
    s.threads = 2;
    return s;
}

struct pixel {
    int x, y;
};
pixel pixel_of(double re, double im) { return {static_cast<int>(128 + 64 * re), static_cast<int>(128 - 64 * im)}; }

const std::uint8_t* rgba_at(const rgba_image& image, int x, int y)
{
    return &image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
}

bool is_interior_colour(const std::uint8_t* p)
{
    return p[0] == view_interior_rgb[0] && p[1] == view_interior_rgb[1] && p[2] == view_interior_rgb[2];
}

struct membership_row {
    const char* what;
    double re, im;
    std::int64_t escape;   // -1: interior
};

// Escape steps (first |z_n| > 1024) worked by hand:
//   c = 1:    z = 1, 2, 5, 26, 677, 458330                   -> 6
//   c = 0.5:  z = 0.5, 0.75, 1.0625, 1.6289, 3.1533, 10.443,
//               109.57, 12006.8                               -> 8
//   c = -2.0078125 (left of the tip): z_1 > 2, then growing    -> checked by MPFR below
const membership_row membership_rows[] = {
    {"the period-1 nucleus", 0.0, 0.0, -1},
    {"the period-2 nucleus", -1.0, 0.0, -1},
    {"inside the cardioid", -0.25, 0.25, -1},
    {"inside the period-3 bulb (nucleus -0.1226+0.7449i)", -0.125, 0.75, -1},
    {"inside the period-4 bulb (nucleus -1.3107)", -1.3125, 0.0, -1},
    {"c = 1", 1.0, 0.0, 6},
    {"c = 0.5", 0.5, 0.0, 8},
};

TEST(ViewPlane, KnownPointsAreInteriorOrEscapeAtTheirStep)
{
    const view_scene<double> scene = plane();
    const std::vector<view_escape> escapes = view_escapes(scene);
    const rgba_image image = render_view(scene);
    ASSERT_EQ(image.width, 257);
    ASSERT_EQ(image.height, 257);
    ASSERT_EQ(image.pixels.size(), 257u * 257u * 4u);
    for (const membership_row& row : membership_rows) {
        SCOPED_TRACE(row.what);
        const pixel p = pixel_of(row.re, row.im);
        const lowcomplex<double> d = view_pixel_offset(scene, p.x, p.y);
        EXPECT_EQ(d.re, row.re);
        EXPECT_EQ(d.im, row.im);
        const view_escape& e = escapes[static_cast<std::size_t>(p.y) * 257 + static_cast<std::size_t>(p.x)];
        EXPECT_EQ(e.steps, row.escape);
        EXPECT_EQ(is_interior_colour(rgba_at(image, p.x, p.y)), row.escape < 0);
        EXPECT_EQ(rgba_at(image, p.x, p.y)[3], 255);
    }
}

// Every pixel's escape step equals the direct orbit of its c on MPFR at
// 128 bits; interior pixels, and only they, have the interior colour.
TEST(ViewPlane, EveryPixelAgainstMpfr)
{
    mp_wide_range();
    view_scene<double> scene = plane(200);
    // Every 4th pixel each way: 65 x 65 orbits of up to 200 steps.
    const std::vector<view_escape> escapes = view_escapes(scene);
    const rgba_image image = render_view(scene);
    const mp_complex zero(128, "0", "0");
    int interior = 0, escaped = 0;
    for (int y = 0; y < 257; y += 4)
        for (int x = 0; x < 257; x += 4) {
            const lowcomplex<double> d = view_pixel_offset(scene, x, y);
            const std::int64_t want = mp_escape_step(mp_offset(zero, d, 128), view_bailout, 200);
            const view_escape& e = escapes[static_cast<std::size_t>(y) * 257 + static_cast<std::size_t>(x)];
            ASSERT_EQ(e.steps, want) << "pixel " << x << "," << y;
            ASSERT_EQ(is_interior_colour(rgba_at(image, x, y)), want < 0) << "pixel " << x << "," << y;
            (want < 0 ? interior : escaped)++;
        }
    EXPECT_GT(interior, 300);
    EXPECT_GT(escaped, 2000);
}

// Every 3rd pixel's distance estimate (in pixels) against the orbit and
// its derivative on MPFR at 128 bits.  The derivative is that of the
// direct orbit; the view's is the perturbation's, rounded in double, so
// they agree to a small part of the estimate (most to 1e-9, a few near
// the boundary to 2e-4), which is what the colours need.
TEST(ViewPlane, DistanceEstimateAgainstMpfr)
{
    mp_wide_range();
    const view_scene<double> scene = plane(200);
    const std::vector<view_escape> escapes = view_escapes(scene);
    const mp_complex zero(128, "0", "0");
    mp_real pixel(128);
    mpfr_set_d(pixel, 1.0 / 64, MPFR_RNDN);
    int checked = 0, near = 0;
    for (int y = 0; y < 257; y += 3)
        for (int x = 0; x < 257; x += 3) {
            const view_escape& e = escapes[static_cast<std::size_t>(y) * 257 + static_cast<std::size_t>(x)];
            const mp_distance want = mp_distance_estimate(mp_offset(zero, view_pixel_offset(scene, x, y), 128), view_bailout, 200, pixel);
            ASSERT_EQ(e.steps, want.step) << "pixel " << x << "," << y;
            if (!e.escaped()) {
                EXPECT_EQ(e.distance, 0.0);
                continue;
            }
            ASSERT_GT(want.distance, 0.0);
            EXPECT_NEAR(e.distance / want.distance, 1.0, 1e-3) << "pixel " << x << "," << y;
            ++checked;
            near += want.distance < 1.0;
        }
    EXPECT_GT(checked, 2000);
    EXPECT_GT(near, 50);   // pixels within a pixel of the set are among them
}

// Along the real axis from 1 to 2 the count falls band by band; the colour
// follows it smoothly: neighbours differ little although the bands differ.
TEST(ViewPlane, EscapeColoursFollowASmoothGradient)
{
    const view_scene<double> scene = plane();
    const std::vector<view_escape> escapes = view_escapes(scene);
    const rgba_image image = render_view(scene);
    std::vector<std::int64_t> bands;
    for (int x = 192; x < 256; ++x) {
        const view_escape& e = escapes[128 * 257 + static_cast<std::size_t>(x)];
        ASSERT_TRUE(e.escaped());
        if (bands.empty() || bands.back() != e.steps) bands.push_back(e.steps);
        const std::uint8_t* a = rgba_at(image, x, 128);
        const std::uint8_t* b = rgba_at(image, x + 1, 128);
        for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(a[k] - b[k]), 40) << "pixels " << x << " and " << x + 1;
    }
    EXPECT_GE(bands.size(), 3u);
    // Far apart in count, apart in colour.
    const std::uint8_t* near_set = rgba_at(image, 192, 128);
    const std::uint8_t* far_out = rgba_at(image, 255, 128);
    int apart = 0;
    for (int k = 0; k < 3; ++k) apart += std::abs(near_set[k] - far_out[k]);
    EXPECT_GT(apart, 60);
}

// With 3 by 3 samples a pixel is the mean of its samples: wholly interior
// ones keep the interior colour, pixels in the smooth exterior stay close
// to their one-sample colour, and a pixel across the boundary lies between.
TEST(ViewPlane, SupersampledPixelsAreTheMeanOfTheirSamples)
{
    view_scene<double> scene = plane(300);
    const rgba_image one = render_view(scene);
    scene.supersample = 3;
    const rgba_image nine = render_view(scene);
    ASSERT_EQ(nine.width, 257);
    ASSERT_EQ(nine.height, 257);
    // Deep in the cardioid and in the period-2 bulb.
    for (const pixel p : {pixel_of(-0.25, 0.0), pixel_of(-1.0, 0.0)}) EXPECT_TRUE(is_interior_colour(rgba_at(nine, p.x, p.y)));
    // Far out on the real axis, where the count changes slowly.
    for (int x = 236; x < 256; ++x)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgba_at(nine, x, 128)[k], rgba_at(one, x, 128)[k], 12) << "pixel " << x;
    // The cusp at 1/4 (pixel 144): its left neighbours are interior, its
    // right ones escape; the cusp's own pixel mixes both.
    view_scene<double> samples = plane(300);
    samples.width = samples.height = 257 * 3;
    const std::vector<view_escape> fine = view_escapes(samples);
    int inside = 0;
    for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) inside += !fine[static_cast<std::size_t>(128 * 3 + sy) * 771 + 144 * 3 + static_cast<std::size_t>(sx)].escaped();
    ASSERT_GT(inside, 0);
    ASSERT_LT(inside, 9);
    EXPECT_FALSE(is_interior_colour(rgba_at(nine, 144, 128)));
    EXPECT_TRUE(is_interior_colour(rgba_at(one, 144, 128)));   // its center sample is the cusp

    scene.supersample = 0;
    EXPECT_THROW(render_view(scene), std::invalid_argument);
    scene.supersample = 17;
    EXPECT_THROW(render_view(scene), std::invalid_argument);
}

// With k by k samples a pixel is probed once, at its sample (k/2, k/2),
// and its other samples are taken only where its probe and a neighbour's
// disagree.  Told apart here by the interior: where the five probes are
// all interior, the pixel is drawn interior whatever its other samples;
// where one of them escaped and another did not, the pixel is drawn from
// all its samples (interior only when every one of them is), as the
// samples of the same view at k times the size, each computed alone, say.
TEST(ViewPlane, MoreSamplesOnlyWhereTheProbesDisagree)
{
    for (const int k : {2, 3}) {
        SCOPED_TRACE(k);
        view_scene<double> scene = plane(300);
        scene.supersample = k;
        const rgba_image image = render_view(scene);
        view_scene<double> samples = plane(300);
        samples.width = samples.height = 257 * k;
        const std::vector<view_escape> fine = view_escapes(samples);
        const auto sample = [&](int sx, int sy) -> const view_escape& {
            return fine[static_cast<std::size_t>(sy) * static_cast<std::size_t>(257 * k) + static_cast<std::size_t>(sx)];
        };
        const auto probe = [&](int x, int y) -> const view_escape& { return sample(x * k + k / 2, y * k + k / 2); };
        int agreeing = 0, hidden = 0, boundary = 0, mixed = 0;
        for (int y = 1; y < 256; ++y)
            for (int x = 1; x < 256; ++x) {
                const view_escape* around[5] = {&probe(x, y), &probe(x - 1, y), &probe(x + 1, y), &probe(x, y - 1), &probe(x, y + 1)};
                int escaped = 0;
                for (const view_escape* e : around) escaped += e->escaped();
                int inside = 0;
                for (int sy = 0; sy < k; ++sy)
                    for (int sx = 0; sx < k; ++sx) inside += !sample(x * k + sx, y * k + sy).escaped();
                const bool interior = is_interior_colour(rgba_at(image, x, y));
                if (escaped == 0) {
                    ++agreeing;
                    hidden += inside < k * k;
                    EXPECT_TRUE(interior) << "pixel " << x << "," << y;
                } else if (escaped < 5) {
                    ++boundary;
                    mixed += inside > 0 && inside < k * k;
                    EXPECT_EQ(interior, inside == k * k) << "pixel " << x << "," << y;
                }
            }
        EXPECT_GT(agreeing, 5000);
        EXPECT_GT(boundary, 300);
        EXPECT_GT(mixed, 100);   // where the other samples change the pixel
        EXPECT_LT(hidden, agreeing / 100);
    }
}

TEST(ViewPlane, SameResultOnAnyNumberOfThreads)
{
    view_scene<double> scene = plane(300);
    scene.threads = 1;
    const std::vector<view_escape> one = view_escapes(scene);
    scene.threads = 7;
    EXPECT_TRUE(one == view_escapes(scene));
}

// An interior pixel ends when its orbit meets a cycle, not at the limit:
// with a limit of 2^40 steps this view of the middle of the cardioid and
// of the period-2 disc ends only so (in a few hundred steps a pixel; every
// pixel's orbit converges there at least as fast as 0.6^k).  The
// exterior pixels whose orbits crawl past the cusp at 1/4 and through the
// neck at -3/4, coming back near where they were for thousands of steps,
// keep their escape steps (against MPFR), as does the slow interior just
// inside them.
TEST(ViewPlane, InteriorEndsAtItsCycleAndCrawlingOrbitsStillEscape)
{
    mp_wide_range();
    for (const double middle : {0.0, -1.0}) {
        view_scene<double> scene = plane(std::int64_t{1} << 40);
        scene.center = lowcomplex<double>(middle, 0.0);
        scene.half_width = 0.1;
        scene.width = scene.height = 32;
        for (const view_escape& e : view_escapes(scene)) EXPECT_FALSE(e.escaped());
    }

    const view_reference<double> reference({lowcomplex<double>()}, 4.0);
    const mp_complex zero(128, "0", "0");
    const std::int64_t limit = 10000000;
    const struct {
        double re, im;
    } crawling[] = {{0.25 + 1e-8, 0.0}, {0.25 + 1e-6, 0.0}, {-0.75, 1e-5}, {-0.75, 1e-6}};
    for (const auto& c : crawling) {
        SCOPED_TRACE(testing::Message() << c.re << " " << c.im);
        const std::int64_t want = mp_escape_step(mp_offset(zero, lowcomplex<double>(c.re, c.im), 128), view_bailout, limit);
        ASSERT_GT(want, 1000);
        EXPECT_EQ(reference.escape({c.re, c.im}, limit).steps, want);
        EXPECT_EQ(reference.escape_stepwise({c.re, c.im}, limit).steps, want);
    }
    for (const double re : {0.25 - 1e-6, -0.75 + 1e-5}) EXPECT_FALSE(reference.escape({re, 0.0}, std::int64_t{1} << 40).escaped());
}

// Near a component's edge the orbit closes in on its cycle slowly, and
// the picture finds the attracting cycle by Newton's method long before
// the limit.  Every pixel it takes for interior there must not escape
// before the limit: its orbit, iterated directly in long double as far,
// stays bounded.  The views sit on the edges of the main cardioid
// (c = e^it / 2 - e^2it / 4) and of the period-2 disc (c = -1 + e^it / 4),
// where the multiplier runs up to 1 in modulus, half inside and half out
// (one near the root of the period-4 bulb, which holds interior pixels of
// both).
// (An exterior orbit that crawls for 10^5 steps is at the mercy of its
// rounding: where long double sees an escape before the limit and the
// plain orbit in double none, the pixel is the limit's, not a cycle's.)
TEST(ViewPlane, InteriorClaimsNearTheEdgesAreSound)
{
    struct edge_view {
        const char* what;
        std::complex<double> at;
    };
    const edge_view views[] = {
        {"cardioid, t = 1", std::polar(0.5, 1.0) - std::polar(0.25, 2.0)},
        {"cardioid, t = 2.5", std::polar(0.5, 2.5) - std::polar(0.25, 5.0)},
        {"period-2 disc, t = 1.3", -1.0 + std::polar(0.25, 1.3)},
        // Near the root of the period-4 bulb, where the 2-cycle's
        // multiplier is near -1, so that its square is near 1.
        {"period-2 disc, t = 3.05", -1.0 + std::polar(0.25, 3.05)},
    };
    for (const edge_view& v : views) {
        SCOPED_TRACE(v.what);
        const std::int64_t limit = 1 << 17;
        view_scene<double> scene = plane(limit);
        scene.center = lowcomplex<double>(v.at.real(), v.at.imag());
        scene.half_width = 0.004;
        scene.width = scene.height = 20;
        const std::vector<view_escape> escapes = view_escapes(scene);
        int interior = 0, outside = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                if (escapes[static_cast<std::size_t>(y) * 20 + static_cast<std::size_t>(x)].escaped()) {
                    ++outside;
                    continue;
                }
                ++interior;
                const lowcomplex<double> d = view_pixel_offset(scene, x, y);
                const long double cr = d.re, ci = d.im;
                long double zr = 0, zi = 0;
                bool bounded = true;
                for (std::int64_t n = 0; n < limit && bounded; ++n) {
                    const long double t = zr * zr - zi * zi + cr;
                    zi = 2 * zr * zi + ci;
                    zr = t;
                    bounded = zr * zr + zi * zi <= 4;
                }
                bool bounded_in_double = true;
                double wr = 0, wi = 0;
                for (std::int64_t n = 0; n < limit && !bounded && bounded_in_double; ++n) {
                    const double t = wr * wr - wi * wi + d.re;
                    wi = 2 * wr * wi + d.im;
                    wr = t;
                    bounded_in_double = wr * wr + wi * wi <= 4;
                }
                EXPECT_TRUE(bounded || bounded_in_double)
                    << "pixel " << x << "," << y << " (" << d.re << ", " << d.im << ") escapes";
            }
        // Both sides are in view.
        EXPECT_GT(interior, 100);
        EXPECT_GT(outside, 100);
    }
}

// A stop that says so gives the picture up; one that never does changes
// nothing.
TEST(ViewPlane, StopGivesThePictureUp)
{
    view_scene<double> scene = plane(300);
    std::atomic<int> asked{0};
    scene.stop = [&] { return ++asked > 20; };
    EXPECT_THROW(view_escapes(scene), view_stopped);
    EXPECT_THROW(render_view(scene), view_stopped);
    const std::vector<view_escape> plain = view_escapes(plane(300));
    scene.stop = [] { return false; };
    EXPECT_TRUE(view_escapes(scene) == plain);
}

TEST(ViewPlane, RefusesScenesWithoutReferencePixelsOrWidth)
{
    const view_scene<double> good = plane(10);
    std::vector<view_scene<double>> bad(6, good);
    bad[0].reference.clear();
    bad[1].reference[0] = lowcomplex<double>(0.25, 0.0);
    bad[2].width = 0;
    bad[3].height = -1;
    bad[4].half_width = 0.0;
    bad[5].max_iterations = -1;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_THROW(view_escapes(bad[i]), std::invalid_argument) << "scene " << i;
        EXPECT_THROW(render_view(bad[i]), std::invalid_argument) << "scene " << i;
    }
    EXPECT_THROW(view_reference<double>({}, 1.0), std::invalid_argument);
}

// The period-3 bulb with its own nucleus (Newton on MPFR) as the reference:
// every pixel of a 48 by 48 view, merged and stepped, against the direct
// orbit on MPFR.
TEST(ViewPeriod3, PixelsAgainstMpfrWithTheNucleusAsReference)
{
    mp_wide_range();
    mp_complex c0(200, "-0.12", "0.74");
    ASSERT_TRUE(mp_newton_nucleus(c0, 3));
    ASSERT_EQ(mp_period_at(c0, 3, 100), 3);
    view_scene<double> scene;
    scene.reference = mp_reference_orbit<double>(c0, 3);
    scene.center = lowcomplex<double>(-0.02, 0.01);
    scene.half_width = 0.15;
    scene.width = 48;
    scene.height = 48;
    scene.max_iterations = 600;
    scene.threads = 2;
    const std::vector<view_escape> merged = view_escapes(scene, view_method::merged);
    const std::vector<view_escape> stepped = view_escapes(scene, view_method::stepwise);
    // The distance estimates too, in pixels: the merged runs carry the
    // derivative as the steps do.
    mp_real pixel(208);
    mpfr_set_d(pixel, 0.3 / 48, MPFR_RNDN);
    int interior = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 48 + static_cast<std::size_t>(x);
            const mp_distance want = mp_distance_estimate(mp_offset(c0, view_pixel_offset(scene, x, y), 208), view_bailout, 600, pixel);
            ASSERT_EQ(merged[i].steps, want.step) << "pixel " << x << "," << y;
            ASSERT_EQ(stepped[i].steps, want.step) << "pixel " << x << "," << y;
            if (want.step >= 0) {
                EXPECT_NEAR(merged[i].distance / want.distance, 1.0, 1e-3) << "pixel " << x << "," << y;
                EXPECT_NEAR(stepped[i].distance / want.distance, 1.0, 1e-3) << "pixel " << x << "," << y;
            }
            interior += want.step < 0;
        }
    EXPECT_GT(interior, 200);
    EXPECT_LT(interior, 48 * 48 - 200);
    // The nucleus's own pixel is interior.
    const int cx = 24 + static_cast<int>(std::floor(0.02 / (0.3 / 48)));
    const int cy = 24 + static_cast<int>(std::floor(0.01 / (0.3 / 48)));
    EXPECT_FALSE(merged[static_cast<std::size_t>(cy) * 48 + static_cast<std::size_t>(cx)].escaped());
}

// ---- the markers, each by what it changes against the bare picture

std::vector<pixel> changes(const rgba_image& a, const rgba_image& b)
{
    std::vector<pixel> out;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!std::equal(rgba_at(a, x, y), rgba_at(a, x, y) + 4, rgba_at(b, x, y))) out.push_back({x, y});
    return out;
}

double distance(pixel p, double x, double y) { return std::hypot(p.x - x, p.y - y); }

struct bounds {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void add(pixel p)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bool empty() const { return x1 < 0; }
    int width() const { return x1 - x0 + 1; }
    bool contains(pixel p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    bool overlaps(const bounds& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// The changed pixels farther than `ring` from (x, y): the label's.
bounds beyond(const std::vector<pixel>& changed, double x, double y, double ring)
{
    bounds b;
    for (pixel p : changed)
        if (distance(p, x, y) > ring) b.add(p);
    return b;
}

view_scene<double> marked(std::vector<view_nucleus<double>> nuclei)
{
    view_scene<double> s = plane(150);
    s.nuclei = std::move(nuclei);
    return s;
}

view_nucleus<double> nucleus_at(double re, double im, std::int64_t period, std::optional<double> domain = std::nullopt)
{
    return {lowcomplex<double>(re, im), period, domain};
}

// Rings are drawn about 5 pixels out at this picture size (with their
// halo, 7 at most); a label keeps clear of its ring.
constexpr double ring_reach = 7.5;

TEST(ViewMarkers, NucleusRingAroundItsPointAndLabelBesideIt)
{
    // A ring at c = 1, pixel (192, 128), in the escaping part of the plane.
    const rgba_image bare = render_view(marked({}));
    const rgba_image with = render_view(marked({nucleus_at(1.0, 0.0, 2)}));
    const std::vector<pixel> changed = changes(bare, with);
    ASSERT_FALSE(changed.empty());
    // The ring: changed pixels all around its point, its center untouched.
    for (int k = 0; k < 8; ++k) {
        const double a = k * 0.7853981633974483;
        const pixel on = {static_cast<int>(std::lround(192 + 4.5 * std::cos(a))), static_cast<int>(std::lround(128 + 4.5 * std::sin(a)))};
        EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [&](pixel p) { return p.x == on.x && p.y == on.y; }))
            << "ring pixel " << on.x << "," << on.y;
    }
    EXPECT_FALSE(std::any_of(changed.begin(), changed.end(), [](pixel p) { return p.x == 192 && p.y == 128; }));
    // Everything else is the label, above and to the right, near the ring.
    const bounds label = beyond(changed, 192, 128, ring_reach);
    ASSERT_FALSE(label.empty());
    EXPECT_GT(label.x0, 192);
    EXPECT_LT(label.y1, 128);
    EXPECT_LT(label.x1, 192 + 30);
    EXPECT_GT(label.y0, 128 - 30);
    // White digits on a box darker than what it covers.
    int white = 0;
    long box_light = 0, bare_light = 0;
    for (int y = label.y0; y <= label.y1; ++y)
        for (int x = label.x0; x <= label.x1; ++x) {
            const std::uint8_t* p = rgba_at(with, x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                ++white;
                continue;
            }
            box_light += p[0] + p[1] + p[2];
            const std::uint8_t* q = rgba_at(bare, x, y);
            bare_light += q[0] + q[1] + q[2];
        }
    EXPECT_GE(white, 7);   // a digit's dots
    EXPECT_LT(box_light, bare_light);
}

TEST(ViewMarkers, LabelGrowsWithTheDigitsOfThePeriod)
{
    const rgba_image bare = render_view(marked({}));
    const bounds one = beyond(changes(bare, render_view(marked({nucleus_at(1.0, 0.0, 2)}))), 192, 128, ring_reach);
    const bounds five = beyond(changes(bare, render_view(marked({nucleus_at(1.0, 0.0, 12345)}))), 192, 128, ring_reach);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(five.empty());
    EXPECT_GT(five.width(), 4 * one.width());
    EXPECT_LT(five.width(), 6 * one.width());
}

TEST(ViewMarkers, LabelsOfNeighboursDoNotCoverEachOther)
{
    const rgba_image bare = render_view(marked({}));
    const rgba_image a_alone = render_view(marked({nucleus_at(1.0, 0.0, 2)}));
    const rgba_image both = render_view(marked({nucleus_at(1.0, 0.0, 2), nucleus_at(1.0, 7.0 / 64, 4)}));
    const bounds a_label = beyond(changes(bare, a_alone), 192, 128, ring_reach);
    // Alone, the second label would take the first one's place (above
    // right); beside the first one it goes elsewhere, and the first label
    // stays as it was.
    const bounds b_alone = beyond(changes(bare, render_view(marked({nucleus_at(1.0, 7.0 / 64, 4)}))), 192, 121, ring_reach);
    ASSERT_TRUE(b_alone.overlaps(a_label));
    for (int y = a_label.y0; y <= a_label.y1; ++y)
        for (int x = a_label.x0; x <= a_label.x1; ++x)
            ASSERT_TRUE(std::equal(rgba_at(a_alone, x, y), rgba_at(a_alone, x, y) + 4, rgba_at(both, x, y))) << x << "," << y;
    bounds b_label;
    for (pixel p : changes(a_alone, both))
        if (distance(p, 192, 121) > ring_reach && distance(p, 192, 128) > ring_reach) b_label.add(p);
    ASSERT_FALSE(b_label.empty());
    EXPECT_FALSE(b_label.overlaps(a_label));
}

TEST(ViewMarkers, AtomDomainIsACircleOfItsRadius)
{
    const rgba_image bare = render_view(marked({}));
    // Radius 0.5 is 32 pixels; the nucleus 0 sits at (128, 128).
    const std::vector<pixel> changed = changes(bare, render_view(marked({nucleus_at(0.0, 0.0, 1, 0.5)})));
    auto changed_at = [&](double r, double a) {
        const int x = static_cast<int>(std::lround(128 + r * std::cos(a)));
        const int y = static_cast<int>(std::lround(128 + r * std::sin(a)));
        return std::any_of(changed.begin(), changed.end(), [&](pixel p) { return p.x == x && p.y == y; });
    };
    for (int k = 0; k < 16; ++k) {
        const double a = k * 0.39269908169872414;
        EXPECT_TRUE(changed_at(32, a)) << "direction " << k;
        EXPECT_FALSE(changed_at(26, a)) << "direction " << k;
        EXPECT_FALSE(changed_at(38, a)) << "direction " << k;
    }
    // Unbounded: no circle, only the ring and the label.
    const std::vector<pixel> plain = changes(bare, render_view(marked({nucleus_at(0.0, 0.0, 1)})));
    for (pixel p : plain) EXPECT_LT(distance(p, 128, 128), 30) << p.x << "," << p.y;
}

TEST(ViewMarkers, NucleusOutsideTheViewDrawsOnlyTheDomainThatReachesIn)
{
    const rgba_image bare = render_view(marked({}));
    // c = 3 is 64 pixels right of the picture; its domain of radius 1.5
    // (96 pixels) crosses the real axis at pixel 224.
    const std::vector<pixel> off = changes(bare, render_view(marked({nucleus_at(3.0, 0.0, 7)})));
    EXPECT_TRUE(off.empty());
    const std::vector<pixel> domain = changes(bare, render_view(marked({nucleus_at(3.0, 0.0, 7, 1.5)})));
    ASSERT_FALSE(domain.empty());
    for (pixel p : domain) EXPECT_NEAR(distance(p, 320, 128), 96, 3) << p.x << "," << p.y;
    EXPECT_TRUE(std::any_of(domain.begin(), domain.end(), [](pixel p) { return p.x == 224 && p.y == 128; }));
}

TEST(ViewMarkers, StartPointIsACrossInItsOwnColour)
{
    view_scene<double> scene = marked({});
    const rgba_image bare = render_view(scene);
    scene.start = lowcomplex<double>(0.5, 0.5);   // pixel (160, 96)
    const rgba_image with = render_view(scene);
    const std::vector<pixel> changed = changes(bare, with);
    ASSERT_FALSE(changed.empty());
    for (pixel p : changed) EXPECT_LE(distance(p, 160, 96), 12) << p.x << "," << p.y;
    // Arms along both axes, a gap in the middle.
    for (const pixel arm : {pixel{154, 96}, pixel{166, 96}, pixel{160, 90}, pixel{160, 102}})
        EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [&](pixel p) { return p.x == arm.x && p.y == arm.y; }))
            << arm.x << "," << arm.y;
    EXPECT_FALSE(std::any_of(changed.begin(), changed.end(), [](pixel p) { return p.x == 160 && p.y == 96; }));
    // Its colour is a strong magenta, which neither the gradient nor the
    // other markers use.
    const std::uint8_t* arm = rgba_at(with, 154, 96);
    EXPECT_GE(arm[0], 200);
    EXPECT_LE(arm[1], 120);
    EXPECT_GE(arm[2], 150);
}

}  // namespace
