// The picture from the pixels' escapes and the markers, in pixel
// coordinates: whatever the depth, colouring and drawing work in doubles.
#ifndef VIEW_PAINT_H
#define VIEW_PAINT_H

#include <cstdint>
#include <optional>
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

struct view_marks {
    std::vector<nucleus_mark> nuclei;
    std::optional<pixel_point> start;
};

// escapes holds (supersample width) * (supersample height) samples, rows
// from the top; each pixel's colour is the mean of its supersample^2.  The
// marks are in the picture's own pixels.
rgba_image paint_view(int width, int height, int supersample, const std::vector<view_escape>& escapes,
                      const view_marks& marks);

#endif
