// Colours and markers.  The escaped pixels take their colour from the
// continuous iteration count nu = n - log2(log|z_n| / log bailout), which
// runs smoothly across the bands of equal n; log(1 + nu) is spread over the
// counts in view (between two percentiles, so that a few stray pixels do not
// squeeze the rest into one colour) and wound a few times around a cyclic
// gradient.  Where the count changes quickly from pixel to pixel, at the
// boundary and the filaments, the colour is darkened, which draws the
// set's fine structure that the bands alone leave blurred; how quickly
// comes from the samples' distance estimates (see colour_samples), so the
// dense exterior near a component is an even dark, not salt-and-pepper.
// The markers are drawn with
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

// The distance estimate darkens a sample at most as much as this many
// times the change of the colours around it (see colour_samples).
constexpr double change_reach = 4.0;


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

// Rows [y0, y0 + rows) of a picture width x height pixels wide, 4 bytes a
// pixel; drawing outside them is clipped, so a marker drawn on every band
// of a picture appears whole.
class canvas {
public:
    canvas(std::uint8_t* pixels, int width, int y0, int rows) : pixels_(pixels), width_(width), y0_(y0), rows_(rows) {}

    int width() const { return width_; }
    int first_row() const { return y0_; }
    int end_row() const { return y0_ + rows_; }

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
        if (x < 0 || y < y0_ || x >= width_ || y >= y0_ + rows_ || !(alpha > 0)) return;
        alpha = std::min(alpha, 1.0);
        std::uint8_t* p = at(x, y);
        p[0] = channel(p[0] + (c.r - p[0]) * alpha);
        p[1] = channel(p[1] + (c.g - p[1]) * alpha);
        p[2] = channel(p[2] + (c.b - p[2]) * alpha);
    }

    // Every pixel within the box (x0, y0)-(x1, y1) gets coverage(x, y) of c.
    template <class Coverage>
    void shade(double x0, double y0, double x1, double y1, const rgb& c, double alpha, Coverage coverage)
    {
        const int xa = std::max(0, static_cast<int>(std::floor(std::max(x0, -1.0))));
        const int ya = std::max(y0_, static_cast<int>(std::floor(std::max(y0, -1.0))));
        const int xb = std::min(width_ - 1, static_cast<int>(std::ceil(std::min(x1, 1e9))));
        const int yb = std::min(y0_ + rows_ - 1, static_cast<int>(std::ceil(std::min(y1, 1e9))));
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x) blend(x, y, c, alpha * coverage(x, y));
    }

private:
    std::uint8_t* at(int x, int y)
    {
        return &pixels_[(static_cast<std::size_t>(y - y0_) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
    }

    std::uint8_t* pixels_;
    int width_, y0_, rows_;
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

// The characters of the labels and the caption, 5 by 7 dots, one row a
// byte, the leftmost column the highest of 5 bits.
struct glyph {
    char c;
    std::uint8_t rows[7];
};
constexpr glyph glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}}, {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}}, {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}}, {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
};

// A character's dots; a character without a glyph (the space) has none.
const std::uint8_t* glyph_rows(char c)
{
    static constexpr std::uint8_t none[7] = {};
    for (const glyph& g : glyphs)
        if (g.c == c) return g.rows;
    return none;
}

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

// The dots of text at `scale` pixels a dot inside the box `at`, calling
// dot(x0, y0) with each dot's top left pixel.
template <class Dot>
void each_dot(const std::string& text, int scale, const box& at, Dot dot)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int ox = at.x0 + (1 + 6 * static_cast<int>(i)) * scale;
        const int oy = at.y0 + scale;
        const std::uint8_t* rows = glyph_rows(text[i]);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (rows[row] & (0x10 >> col)) dot(ox + col * scale, oy + row * scale);
    }
}

// White text with a dark outline one dot wide: it reads on the light and
// the dark parts of the picture alike, and hides little of it.
void label(canvas& c, const std::string& text, int scale, const box& at)
{
    if (at.y1 < c.first_row() || at.y0 >= c.end_row()) return;
    std::vector<std::uint8_t> dark(static_cast<std::size_t>(at.x1 - at.x0 + 1) * static_cast<std::size_t>(at.y1 - at.y0 + 1), 0);
    const int bw = at.x1 - at.x0 + 1;
    each_dot(text, scale, at, [&](int x0, int y0) {
        for (int y = std::max(at.y0, y0 - scale); y <= std::min(at.y1, y0 + 2 * scale - 1); ++y)
            for (int x = std::max(at.x0, x0 - scale); x <= std::min(at.x1, x0 + 2 * scale - 1); ++x)
                dark[static_cast<std::size_t>(y - at.y0) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(x - at.x0)] = 1;
    });
    for (int y = at.y0; y <= at.y1; ++y)
        for (int x = at.x0; x <= at.x1; ++x)
            if (dark[static_cast<std::size_t>(y - at.y0) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(x - at.x0)])
                c.blend(x, y, {0, 0, 0}, 0.85);
    each_dot(text, scale, at, [&](int x0, int y0) {
        for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) c.blend(x0 + sx, y0 + sy, {255, 255, 255}, 1.0);
    });
}

// The caption: light text on a dark box.
void caption_text(canvas& c, const std::string& text, int scale, const box& at)
{
    for (int y = at.y0; y <= at.y1; ++y)
        for (int x = at.x0; x <= at.x1; ++x) c.blend(x, y, {0, 0, 0}, 0.62);
    each_dot(text, scale, at, [&](int x0, int y0) {
        for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) c.blend(x0 + sx, y0 + sy, {236, 236, 236}, 1.0);
    });
}

bool near_picture(pixel_point p, double margin, int w, int h)
{
    return p.x >= -margin && p.y >= -margin && p.x <= w - 1 + margin && p.y <= h - 1 + margin;
}

// log(1 + nu) of an escaped sample; -1 for the interior.
double level_of(const view_escape& e, double log_bailout)
{
    if (!e.escaped()) return -1.0;
    const double ratio = std::max(1.0, 0.5 * std::log(e.norm) / log_bailout);
    const double nu = std::max(0.0, static_cast<double>(e.steps) - std::log2(ratio));
    return std::log1p(nu);
}

// How fast an escaped sample's place on the gradient changes, in turns a
// pixel, from its distance estimate (in samples, k a pixel's side): with
// the escape-time potential G = log(bailout) 2^-nu the estimate is
// 2 G / |grad G|, so |grad nu| = 2 / (ln 2 distance) a pixel, and the
// place, log(1 + nu) on the scale, moves by |grad nu| / (1 + nu) of it.
double steepness(double level, double distance, int k, const colour_scale& scale)
{
    if (!(distance > 0)) return 1e300;
    return gradient_turns * 2.0 * k / (std::log(2.0) * distance * std::exp(level) * (scale.high - scale.low));
}

// The colour of an escaped sample: its place on the gradient, darkened by
// the steepness there; never as dark as the interior.
rgb escaped_colour(double level, double steep, const colour_scale& scale)
{
    const double t = std::clamp((level - scale.low) / (scale.high - scale.low), 0.0, 1.0);
    const rgb colour = gradient_at(gradient_turns * t);
    const double shade = 1.0 / (1.0 + 3.0 * steep);
    return {std::max(colour.r * shade, 18.0), std::max(colour.g * shade, 18.0), std::max(colour.b * shade, 30.0)};
}

// The median distance estimate of the escaped samples among the 3 by 3
// around (x, y) of a grid of w by rows samples; 0 when none escaped.
double typical_distance(const std::vector<view_escape>& grid, int w, int rows, int x, int y)
{
    double d[9];
    int n = 0;
    for (int ny = std::max(0, y - 1); ny <= std::min(rows - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
            const view_escape& e = grid[static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx)];
            if (e.escaped()) d[n++] = e.distance;
        }
    if (n == 0) return 0.0;
    std::nth_element(d, d + n / 2, d + n);
    return d[n / 2];
}

// Colours the samples of a band of `rows` rows of w samples into fine (w
// samples a row); k samples a pixel's side.  A sample is darkened by the
// steepness that the distance estimate gives (the median of the 3 by 3
// samples around), but by no more than change_reach times the median
// change of the place towards the neighbours (an interior neighbour
// counting as steep).  Near a component, where the count changes
// chaotically from sample to sample, the estimate darkens the dense
// exterior evenly, which the neighbours' differences, a hue noise, do not;
// in the bands around a deep copy, smooth at the scale of the samples,
// the bound keeps a filament far finer than a sample, which passes near
// some samples, from graining them.
void colour_samples(const std::vector<view_escape>& escapes, int w, int rows, int k, const colour_scale& scale,
                    std::uint8_t* fine)
{
    const double log_bailout = std::log(view_bailout);
    std::vector<double> level(escapes.size());
    for (std::size_t i = 0; i < escapes.size(); ++i) level[i] = level_of(escapes[i], log_bailout);
    const rgb interior = {static_cast<double>(view_interior_rgb[0]), static_cast<double>(view_interior_rgb[1]),
                          static_cast<double>(view_interior_rgb[2])};
    const auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    const double span = scale.high - scale.low;
    // The change of each escaped sample's place towards its neighbours,
    // an interior neighbour counting as steep.
    std::vector<double> apart(escapes.size(), 0.0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            const double here = level[index(x, y)];
            if (here < 0) continue;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            double most = 0.0;
            for (int n = 0; n < 4; ++n) {
                const int nx = x + dx[n], ny = y + dy[n];
                if (nx < 0 || ny < 0 || nx >= w || ny >= rows) continue;
                const double v = level[index(nx, ny)];
                most = std::max(most, v < 0 ? 1.0 : gradient_turns * std::fabs(v - here) / span);
            }
            apart[index(x, y)] = most;
        }
    canvas c(fine, w, 0, rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            const double here = level[index(x, y)];
            if (here < 0) {
                c.set(x, y, interior);
                continue;
            }
            // The medians of the 3 by 3 escaped samples around.
            double changes[9];
            int n = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(rows - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
                    if (level[index(nx, ny)] >= 0) changes[n++] = apart[index(nx, ny)];
            std::nth_element(changes, changes + n / 2, changes + n);
            const double steep = std::min(change_reach * changes[n / 2], steepness(here, typical_distance(escapes, w, rows, x, y), k, scale));
            c.set(x, y, escaped_colour(here, steep, scale));
        }
}

// Each block of k by k samples to one pixel, averaged in linear light
// (gamma 2.2), so that fine bright filaments keep their brightness.
void shrink(const std::uint8_t* fine, int width, int rows, int k, std::uint8_t* out)
{
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> t{};
        for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = std::pow(v / 255.0, 2.2);
        return t;
    }();
    const double share = 1.0 / (k * k);
    const std::size_t fine_width = static_cast<std::size_t>(width) * static_cast<std::size_t>(k);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            double sum[3] = {0, 0, 0};
            for (int sy = 0; sy < k; ++sy)
                for (int sx = 0; sx < k; ++sx) {
                    const std::size_t i = (static_cast<std::size_t>(y * k + sy) * fine_width + static_cast<std::size_t>(x * k + sx)) * 4;
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += linear[fine[i + static_cast<std::size_t>(ch)]];
                }
            std::uint8_t* p = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            for (int ch = 0; ch < 3; ++ch) p[ch] = channel(255.0 * std::pow(sum[ch] * share, 1 / 2.2));
            p[3] = 255;
        }
}

}  // namespace


std::vector<char> probes_disagree(const std::vector<view_escape>& probes, int w, int rows, int k, const colour_scale& scale)
{
    std::vector<std::uint8_t> rgba(probes.size() * 4);
    colour_samples(probes, w, rows, k, scale, rgba.data());
    const auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    const auto differ = [&](std::size_t i, std::size_t j) {
        if (probes[i].escaped() != probes[j].escaped()) return true;
        for (std::size_t ch = 0; ch < 3; ++ch)
            if (std::abs(rgba[i * 4 + ch] - rgba[j * 4 + ch]) > view_disagreement) return true;
        return false;
    };
    std::vector<char> out(probes.size(), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = index(x, y);
            if (x + 1 < w && differ(i, index(x + 1, y))) out[i] = out[index(x + 1, y)] = 1;
            if (y + 1 < rows && differ(i, index(x, y + 1))) out[i] = out[index(x, y + 1)] = 1;
        }
    return out;
}

colour_scale colour_scale_of(const std::vector<view_escape>& samples)
{
    const double log_bailout = std::log(view_bailout);
    std::vector<double> spread;
    for (const view_escape& e : samples)
        if (e.escaped()) spread.push_back(level_of(e, log_bailout));
    colour_scale scale;
    if (spread.empty()) return scale;
    auto percentile = [&](double p) {
        const std::size_t k = static_cast<std::size_t>(p * static_cast<double>(spread.size() - 1));
        std::nth_element(spread.begin(), spread.begin() + static_cast<std::ptrdiff_t>(k), spread.end());
        return spread[k];
    };
    scale.low = percentile(0.005);
    scale.high = percentile(0.995);
    if (!(scale.high > scale.low)) scale.high = scale.low + 1.0;
    return scale;
}

// Where the markers go, worked out once for the whole picture.
struct view_painter::layout {
    view_marks marks;
    double unit = 1.0;        // line widths; 1 below 360 pixels
    int scale = 1;            // pixels a dot of the labels
    int caption_scale = 1;    // and of the caption
    double ring_radius = 4.5;
    std::vector<const nucleus_mark*> shown;            // ringed
    std::vector<const point_mark*> shown_points;       // the diamonds
    std::vector<std::pair<std::string, box>> labels;   // their periods
    std::optional<box> caption;
};

view_painter::view_painter(int width, int height, int supersample, view_marks marks)
    : width_(width), height_(height), supersample_(supersample), layout_(new layout)
{
    layout& l = *layout_;
    l.marks = std::move(marks);
    l.unit = std::max(1.0, std::min(width, height) / 360.0);
    l.scale = std::max(1, static_cast<int>(std::lround(std::min(width, height) / 250.0)));
    l.ring_radius = 4.5 * l.unit;
    const int scale = l.scale;
    std::vector<box> placed;
    // The caption small: half the labels' dots.
    l.caption_scale = std::max(1, scale / 2);
    if (!l.marks.caption.empty()) {
        const box size = label_box(l.marks.caption, l.caption_scale, 0, 0);
        const int margin = 2 * l.caption_scale;
        const box at = label_box(l.marks.caption, l.caption_scale, margin, height - margin - size.y1 - 1);
        if (at.inside(width, height)) {
            l.caption = at;
            placed.push_back(at);
        }
    }
    // The start cross keeps its labels off.
    if (l.marks.start) {
        const pixel_point p = *l.marks.start;
        const double arm = 9 * l.unit + 2;
        placed.push_back({static_cast<int>(std::floor(p.x - arm)), static_cast<int>(std::floor(p.y - arm)),
                          static_cast<int>(std::ceil(p.x + arm)), static_cast<int>(std::ceil(p.y + arm))});
    }
    for (const nucleus_mark& n : l.marks.nuclei)
        if (near_picture(n.at, l.ring_radius, width, height)) l.shown.push_back(&n);
    for (const point_mark& m : l.marks.points)
        if (near_picture(m.at, l.ring_radius, width, height)) l.shown_points.push_back(&m);
    // Each label beside its ring or diamond, on the first side where it fits
    // in the picture without covering an earlier one, the caption or the
    // cross.
    const auto place_label = [&](const std::string& text, pixel_point at) {
        const box size = label_box(text, scale, 0, 0);
        const int bw = size.x1 + 1, bh = size.y1 + 1;
        const int gap = static_cast<int>(std::ceil(l.ring_radius + 2 * l.unit));
        const int cx = static_cast<int>(std::lround(at.x)), cy = static_cast<int>(std::lround(at.y));
        // Beside the ring first, then farther out (past the start cross,
        // which is often right on the ring).
        std::vector<box> sides;
        for (const int g : {gap, gap + static_cast<int>(std::ceil(9 * l.unit)), gap + static_cast<int>(std::ceil(18 * l.unit))}) {
            sides.push_back(label_box(text, scale, cx + g, cy - g - bh + 1));
            sides.push_back(label_box(text, scale, cx + g, cy + g));
            sides.push_back(label_box(text, scale, cx - g - bw + 1, cy - g - bh + 1));
            sides.push_back(label_box(text, scale, cx - g - bw + 1, cy + g));
        }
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
        l.labels.emplace_back(text, *choice);
    };
    for (const nucleus_mark* n : l.shown)
        if (n->period > 0) place_label(std::to_string(n->period), n->at);
    for (const point_mark* m : l.shown_points)
        if (!m->label.empty()) place_label(m->label, m->at);
}

view_painter::~view_painter() = default;

void view_painter::paint_rows(int y0, int rows, const std::vector<view_escape>& samples, const colour_scale& scale,
                              std::uint8_t* out) const
{
    const int k = supersample_;
    const int fine_width = width_ * k;
    if (k == 1) {
        colour_samples(samples, fine_width, rows, k, scale, out);
    } else {
        std::vector<std::uint8_t> fine(static_cast<std::size_t>(fine_width) * static_cast<std::size_t>(rows * k) * 4);
        colour_samples(samples, fine_width, rows * k, k, scale, fine.data());
        shrink(fine.data(), width_, rows, k, out);
    }
    canvas c(out, width_, y0, rows);
    const layout& l = *layout_;
    const double unit = l.unit;
    const rgb halo = {0, 0, 0};

    // An atom domain is drawn only when it fits the picture: a circle
    // larger than the frame would only cut across it.
    const double fits = 0.5 * std::min(width_, height_);
    for (const nucleus_mark& n : l.marks.nuclei) {
        if (!n.domain_radius || !(*n.domain_radius > 0) || *n.domain_radius > fits) continue;
        ring(c, n.at, *n.domain_radius, 0.9 * unit, halo, 0.45);
        ring(c, n.at, *n.domain_radius, 0.45 * unit, {255, 236, 140}, 0.9);
    }

    if (l.marks.start) {
        const pixel_point p = *l.marks.start;
        const double gap = 3 * unit, arm = 9 * unit;
        const pixel_point ends[4][2] = {{{p.x - arm, p.y}, {p.x - gap, p.y}},
                                        {{p.x + gap, p.y}, {p.x + arm, p.y}},
                                        {{p.x, p.y - arm}, {p.x, p.y - gap}},
                                        {{p.x, p.y + gap}, {p.x, p.y + arm}}};
        for (const auto& e : ends) segment(c, e[0], e[1], 1.3 * unit + 0.4, halo, 0.75);
        for (const auto& e : ends) segment(c, e[0], e[1], 0.75 * unit, {255, 70, 200}, 1.0);
    }

    for (const nucleus_mark* n : l.shown) {
        ring(c, n->at, l.ring_radius, 1.0 * unit + 0.4, halo, 0.75);
        ring(c, n->at, l.ring_radius, 0.5 * unit, {255, 255, 255}, 1.0);
    }
    // A Misiurewicz point: a diamond, cyan on a dark outline, the size of
    // the ring, so that it reads apart from the rings and the cross.
    for (const point_mark* m : l.shown_points) {
        const double r = l.ring_radius;
        const pixel_point p = m->at;
        const pixel_point corners[4] = {{p.x + r, p.y}, {p.x, p.y - r}, {p.x - r, p.y}, {p.x, p.y + r}};
        for (int i = 0; i < 4; ++i) segment(c, corners[i], corners[(i + 1) % 4], 1.3 * unit + 0.4, halo, 0.75);
        for (int i = 0; i < 4; ++i) segment(c, corners[i], corners[(i + 1) % 4], 0.75 * unit, {80, 230, 255}, 1.0);
    }
    for (const auto& [text, at] : l.labels) label(c, text, l.scale, at);
    if (l.caption) caption_text(c, l.marks.caption, l.caption_scale, *l.caption);
}

rgba_image paint_view(int width, int height, int supersample, const std::vector<view_escape>& escapes,
                      const view_marks& marks)
{
    rgba_image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    const view_painter painter(width, height, supersample, marks);
    painter.paint_rows(0, height, escapes, colour_scale_of(escapes), image.pixels.data());
    return image;
}
