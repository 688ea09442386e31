// Colours and markers.  The escaped pixels take their colour from the
// continuous iteration count nu = n - log2(log|z_n| / log bailout), which
// runs smoothly across the bands of equal n; log(1 + nu) is spread over the
// counts in view (between two percentiles, so that a few stray pixels do not
// squeeze the rest into one colour) and wound a few times around a cyclic
// gradient.  Where the count changes quickly from pixel to pixel, at the
// filaments, the colour is darkened, which draws the set's fine structure
// that the bands alone leave blurred.  The markers are drawn with
// antialiased strokes over a dark halo, so they stand out on light and dark
// colours alike.
#include "paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

struct rgb {
    double r, g, b;
};

// A cyclic gradient: deep blue, sky blue, white, amber, rust, and back.
constexpr std::array<rgb, 5> gradient_stops = {{
    {14, 30, 92},
    {40, 120, 200},
    {240, 246, 250},
    {250, 172, 46},
    {128, 40, 22},
}};

// The number of times the counts in view wind around the gradient.
constexpr double gradient_turns = 3.0;

rgb gradient_at(double position)
{
    const double n = static_cast<double>(gradient_stops.size());
    double p = std::fmod(position, 1.0);
    if (p < 0) p += 1.0;
    p *= n;
    const int i = static_cast<int>(std::floor(p));
    const double t = p - i;
    // Catmull-Rom through the stops, around the cycle.
    auto at = [&](int k) { return gradient_stops[static_cast<std::size_t>(((k % 5) + 5) % 5)]; };
    const rgb p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    auto spline = [t](double a, double b, double c, double d) {
        return 0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (-a + 3 * b - 3 * c + d) * t * t * t);
    };
    return {spline(p0.r, p1.r, p2.r, p3.r), spline(p0.g, p1.g, p2.g, p3.g), spline(p0.b, p1.b, p2.b, p3.b)};
}

std::uint8_t channel(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

class canvas {
public:
    explicit canvas(rgba_image& image) : image_(image) {}

    int width() const { return image_.width; }
    int height() const { return image_.height; }

    void set(int x, int y, const rgb& c)
    {
        std::uint8_t* p = at(x, y);
        p[0] = channel(c.r);
        p[1] = channel(c.g);
        p[2] = channel(c.b);
        p[3] = 255;
    }

    // Mixes c over the pixel with weight alpha in [0, 1].
    void blend(int x, int y, const rgb& c, double alpha)
    {
        if (x < 0 || y < 0 || x >= width() || y >= height() || !(alpha > 0)) return;
        alpha = std::min(alpha, 1.0);
        std::uint8_t* p = at(x, y);
        p[0] = channel(p[0] + (c.r - p[0]) * alpha);
        p[1] = channel(p[1] + (c.g - p[1]) * alpha);
        p[2] = channel(p[2] + (c.b - p[2]) * alpha);
    }

    // Every pixel within reach of (cx, cy) gets coverage(dx, dy) of c.
    template <class Coverage>
    void shade(double x0, double y0, double x1, double y1, const rgb& c, double alpha, Coverage coverage)
    {
        const int xa = std::max(0, static_cast<int>(std::floor(std::max(x0, -1.0))));
        const int ya = std::max(0, static_cast<int>(std::floor(std::max(y0, -1.0))));
        const int xb = std::min(width() - 1, static_cast<int>(std::ceil(std::min(x1, 1e9))));
        const int yb = std::min(height() - 1, static_cast<int>(std::ceil(std::min(y1, 1e9))));
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x) blend(x, y, c, alpha * coverage(x, y));
    }

private:
    std::uint8_t* at(int x, int y)
    {
        return &image_.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width) +
                               static_cast<std::size_t>(x)) * 4];
    }

    rgba_image& image_;
};

// The share of a pixel that a band of half-width w around distance 0 covers.
double band(double distance, double w)
{
    return std::clamp(w + 0.5 - std::fabs(distance), 0.0, 1.0);
}

void ring(canvas& c, pixel_point at, double radius, double w, const rgb& colour, double alpha)
{
    const double reach = radius + w + 1;
    c.shade(at.x - reach, at.y - reach, at.x + reach, at.y + reach, colour, alpha, [&](int x, int y) {
        return band(std::hypot(x - at.x, y - at.y) - radius, w);
    });
}

void segment(canvas& c, pixel_point a, pixel_point b, double w, const rgb& colour, double alpha)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    c.shade(std::min(a.x, b.x) - w - 1, std::min(a.y, b.y) - w - 1, std::max(a.x, b.x) + w + 1,
            std::max(a.y, b.y) + w + 1, colour, alpha, [&](int x, int y) {
                const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
                return band(std::hypot(x - a.x - t * dx, y - a.y - t * dy), w);
            });
}

// Digits 0-9, 5 by 7, one row a byte, the leftmost column the highest of 5 bits.
constexpr std::uint8_t digit_rows[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

struct box {
    int x0, y0, x1, y1;   // inclusive
    bool overlaps(const box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    bool inside(int w, int h) const { return x0 >= 0 && y0 >= 0 && x1 < w && y1 < h; }
};

// The label's box: the digits at `scale` pixels a dot, one dot apart,
// with a margin of one dot.
box label_box(const std::string& text, int scale, int x0, int y0)
{
    const int n = static_cast<int>(text.size());
    return {x0, y0, x0 + (6 * n + 1) * scale - 1, y0 + 9 * scale - 1};
}

void label(canvas& c, const std::string& text, int scale, const box& at)
{
    for (int y = at.y0; y <= at.y1; ++y)
        for (int x = at.x0; x <= at.x1; ++x) c.blend(x, y, {0, 0, 0}, 0.62);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int ox = at.x0 + (1 + 6 * static_cast<int>(i)) * scale;
        const int oy = at.y0 + scale;
        const std::uint8_t* rows = digit_rows[text[i] - '0'];
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (!(rows[row] & (0x10 >> col))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        c.blend(ox + col * scale + sx, oy + row * scale + sy, {255, 255, 255}, 1.0);
            }
    }
}

bool near_picture(pixel_point p, double margin, int w, int h)
{
    return p.x >= -margin && p.y >= -margin && p.x <= w - 1 + margin && p.y <= h - 1 + margin;
}

void colour_pixels(canvas& c, const std::vector<view_escape>& escapes)
{
    const int w = c.width(), h = c.height();
    const double log_bailout = std::log(view_bailout);
    std::vector<double> level(escapes.size(), -1.0);   // log(1 + nu); -1 for the interior
    std::vector<double> spread;
    for (std::size_t i = 0; i < escapes.size(); ++i) {
        const view_escape& e = escapes[i];
        if (!e.escaped()) continue;
        const double ratio = std::max(1.0, 0.5 * std::log(e.norm) / log_bailout);
        const double nu = std::max(0.0, static_cast<double>(e.steps) - std::log2(ratio));
        level[i] = std::log1p(nu);
        spread.push_back(level[i]);
    }
    double low = 0.0, high = 1.0;
    if (!spread.empty()) {
        auto percentile = [&](double p) {
            const std::size_t k = static_cast<std::size_t>(p * static_cast<double>(spread.size() - 1));
            std::nth_element(spread.begin(), spread.begin() + static_cast<std::ptrdiff_t>(k), spread.end());
            return spread[k];
        };
        low = percentile(0.005);
        high = percentile(0.995);
        if (!(high > low)) high = low + 1.0;
    }
    const rgb interior = {static_cast<double>(view_interior_rgb[0]), static_cast<double>(view_interior_rgb[1]),
                          static_cast<double>(view_interior_rgb[2])};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            if (level[i] < 0) {
                c.set(x, y, interior);
                continue;
            }
            const double t = std::clamp((level[i] - low) / (high - low), 0.0, 1.0);
            rgb colour = gradient_at(gradient_turns * t);
            // The steepest change of the count towards a neighbour, in
            // turns of the gradient; an interior neighbour counts as steep.
            double steep = 0.0;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const double v = level[static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx)];
                steep = std::max(steep, v < 0 ? 1.0 : gradient_turns * std::fabs(v - level[i]) / (high - low));
            }
            const double shade = 1.0 / (1.0 + 3.0 * steep);
            colour = {colour.r * shade, colour.g * shade, colour.b * shade};
            // Never as dark as the interior.
            colour = {std::max(colour.r, 18.0), std::max(colour.g, 18.0), std::max(colour.b, 30.0)};
            c.set(x, y, colour);
        }
}

rgba_image blank(int width, int height)
{
    rgba_image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    return image;
}

// Each block of k by k samples to one pixel, averaged in linear light
// (gamma 2.2), so that fine bright filaments keep their brightness.
void shrink(const rgba_image& fine, int k, rgba_image& out)
{
    std::array<double, 256> linear;
    for (int v = 0; v < 256; ++v) linear[static_cast<std::size_t>(v)] = std::pow(v / 255.0, 2.2);
    const double share = 1.0 / (k * k);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double sum[3] = {0, 0, 0};
            for (int sy = 0; sy < k; ++sy)
                for (int sx = 0; sx < k; ++sx) {
                    const std::size_t i = (static_cast<std::size_t>(y * k + sy) * static_cast<std::size_t>(fine.width) +
                                           static_cast<std::size_t>(x * k + sx)) * 4;
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += linear[fine.pixels[i + static_cast<std::size_t>(ch)]];
                }
            std::uint8_t* p = &out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                                           static_cast<std::size_t>(x)) * 4];
            for (int ch = 0; ch < 3; ++ch) p[ch] = channel(255.0 * std::pow(sum[ch] * share, 1 / 2.2));
            p[3] = 255;
        }
}

}  // namespace

rgba_image paint_view(int width, int height, int supersample, const std::vector<view_escape>& escapes,
                      const view_marks& marks)
{
    rgba_image image = blank(width, height);
    if (supersample == 1) {
        canvas fine(image);
        colour_pixels(fine, escapes);
    } else {
        rgba_image samples = blank(width * supersample, height * supersample);
        canvas fine(samples);
        colour_pixels(fine, escapes);
        shrink(samples, supersample, image);
    }
    canvas c(image);

    // Line widths grow with the picture; 1 below 360 pixels.
    const double unit = std::max(1.0, std::min(width, height) / 360.0);
    const int scale = std::max(1, static_cast<int>(std::lround(std::min(width, height) / 250.0)));
    const rgb halo = {0, 0, 0};

    for (const nucleus_mark& n : marks.nuclei) {
        if (!n.domain_radius || !(*n.domain_radius > 0)) continue;
        ring(c, n.at, *n.domain_radius, 0.9 * unit, halo, 0.45);
        ring(c, n.at, *n.domain_radius, 0.45 * unit, {255, 236, 140}, 0.9);
    }

    if (marks.start) {
        const pixel_point p = *marks.start;
        const double gap = 3 * unit, arm = 9 * unit;
        const pixel_point ends[4][2] = {{{p.x - arm, p.y}, {p.x - gap, p.y}},
                                        {{p.x + gap, p.y}, {p.x + arm, p.y}},
                                        {{p.x, p.y - arm}, {p.x, p.y - gap}},
                                        {{p.x, p.y + gap}, {p.x, p.y + arm}}};
        for (const auto& e : ends) segment(c, e[0], e[1], 1.3 * unit + 0.4, halo, 0.75);
        for (const auto& e : ends) segment(c, e[0], e[1], 0.75 * unit, {255, 70, 200}, 1.0);
    }

    const double ring_radius = 4.5 * unit;
    std::vector<const nucleus_mark*> shown;
    for (const nucleus_mark& n : marks.nuclei) {
        if (!near_picture(n.at, ring_radius, width, height)) continue;
        shown.push_back(&n);
        ring(c, n.at, ring_radius, 1.0 * unit + 0.4, halo, 0.75);
        ring(c, n.at, ring_radius, 0.5 * unit, {255, 255, 255}, 1.0);
    }

    // Each label beside its ring, on the first side where it fits in the
    // picture without covering an earlier one.
    std::vector<box> placed;
    for (const nucleus_mark* n : shown) {
        if (n->period <= 0) continue;
        const std::string text = std::to_string(n->period);
        const box size = label_box(text, scale, 0, 0);
        const int bw = size.x1 + 1, bh = size.y1 + 1;
        const int gap = static_cast<int>(std::ceil(ring_radius + 2 * unit));
        const int cx = static_cast<int>(std::lround(n->at.x)), cy = static_cast<int>(std::lround(n->at.y));
        const box sides[4] = {label_box(text, scale, cx + gap, cy - gap - bh + 1),
                              label_box(text, scale, cx + gap, cy + gap),
                              label_box(text, scale, cx - gap - bw + 1, cy - gap - bh + 1),
                              label_box(text, scale, cx - gap - bw + 1, cy + gap)};
        const box* choice = nullptr;
        for (const box& b : sides) {
            if (!b.inside(width, height)) continue;
            if (std::none_of(placed.begin(), placed.end(), [&](const box& o) { return o.overlaps(b); })) {
                choice = &b;
                break;
            }
            if (!choice) choice = &b;
        }
        if (!choice) choice = &sides[0];
        placed.push_back(*choice);
        label(c, text, scale, *choice);
    }
    return image;
}
