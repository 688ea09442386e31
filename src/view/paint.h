// The picture from the pixels' escapes and the markers, in pixel
// coordinates: whatever the depth, colouring and drawing work in doubles.
#ifndef VIEW_PAINT_H
#define VIEW_PAINT_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"

// A point of the picture: pixel (x, y)'s center is at (x, y).
struct pixel_point {
    double x = 0.0;
    double y = 0.0;
};

struct nucleus_mark {
    pixel_point at;
    std::int64_t period = 0;
    std::optional<double> domain_radius;   // in pixels
};

// A Misiurewicz point: a diamond of its own colour, labelled "k,p"
// (preperiod, period).
struct point_mark {
    pixel_point at;
    std::string label;
};

struct view_marks {
    std::vector<nucleus_mark> nuclei;
    std::vector<point_mark> points;
    std::optional<pixel_point> start;
    // A line along the bottom left, on a dark box ("period 304 size ...");
    // left out when empty or wider than the picture.  Its characters (and
    // the labels'): the digits, a c d e h i m n o p r s t w x z, '.', ',',
    // '-', '+' and ' '.
    std::string caption;
};

// The range of the colour scale: log(1 + nu) between two percentiles of
// the escaped samples.
struct colour_scale {
    double low = 0.0;
    double high = 1.0;
};
colour_scale colour_scale_of(const std::vector<view_escape>& samples);

// Which of a grid of w by rows probes, one a pixel of a picture with k
// samples a pixel's side, need all their samples taken: those whose
// colour, as the picture colours the grid, differs from a neighbour's by
// more than view_disagreement in some channel (of 255), or that escaped
// where a neighbour did not.  Row by row, 1 for yes.
constexpr int view_disagreement = 24;
std::vector<char> probes_disagree(const std::vector<view_escape>& probes, int w, int rows, int k, const colour_scale& scale);

// The picture made a band of rows at a time, so that a large one is never
// held whole: the markers are laid out once, for the whole picture, and
// each band is coloured from its own samples and the shared scale.
class view_painter {
public:
    view_painter(int width, int height, int supersample, view_marks marks);
    ~view_painter();
    view_painter(const view_painter&) = delete;
    view_painter& operator=(const view_painter&) = delete;

    // The band's pixels, rows * width * 4 bytes into out, from its
    // samples: rows * supersample rows of supersample * width, from the
    // top.
    void paint_rows(int y0, int rows, const std::vector<view_escape>& samples, const colour_scale& scale,
                    std::uint8_t* out) const;

private:
    struct layout;
    int width_, height_, supersample_;
    std::unique_ptr<layout> layout_;
};

// escapes holds (supersample width) * (supersample height) samples, rows
// from the top; each pixel's colour is the mean of its supersample^2.  The
// marks are in the picture's own pixels.  The whole picture in one band.
rgba_image paint_view(int width, int height, int supersample, const std::vector<view_escape>& escapes,
                      const view_marks& marks);

#endif
