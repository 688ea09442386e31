// What flows from the pixels' orbits to their colours and on to the file:
// how each orbit ended, and the picture.
#ifndef VIEW_PICTURE_H
#define VIEW_PICTURE_H

#include <cstdint>
#include <vector>

// The escape radius: large, so that the continuous iteration count of the
// colours is smooth.
constexpr double view_bailout = 1024.0;

// How a pixel's orbit ended.
struct view_escape {
    std::int64_t steps = -1;   // the escape step n, or -1: not escaped by the limit
    double norm = 0.0;         // |z_n|^2 at the escape
    // The distance estimate to the set at the escape, in the view's
    // samples (2 |z_n| log |z_n| / |dz_n/dc|); 0 when not escaped.
    double distance = 0.0;
    bool escaped() const { return steps >= 0; }
    friend bool operator==(const view_escape& a, const view_escape& b)
    {
        return a.steps == b.steps && a.norm == b.norm && a.distance == b.distance;
    }
};

// An 8-bit RGBA picture, rows from the top, 4 bytes a pixel.
struct rgba_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The colour of the pixels that have not escaped.
constexpr std::uint8_t view_interior_rgb[3] = {0, 0, 0};

#endif
