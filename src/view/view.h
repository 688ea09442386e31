// view: a picture of the parameter plane around a nucleus c0 of period q,
// escape-time colours with the nuclei, their atom domains and a start point
// marked, written as PNG.
//
// Every pixel's parameter is c = c0 + d with d small.  Its orbit is computed
// as a perturbation eps_n = z_n - Z_n of c0's own orbit Z, which is periodic
// (Z_q = Z_0 = 0), so the reference is one period long and is used over and
// over.  With m = n mod q,
//
//     eps_{n+1} = 2 Z_m eps_n + eps_n^2 + d,
//
// and when the pixel's orbit comes closer to 0 than to the reference
// (|Z_m + eps| < |eps|) it moves to the reference's start: eps <- Z_m + eps,
// m <- 0.  The pixel has escaped at the first n with |z_n| > view_bailout.
//
// Where eps is tiny against the reference, the square is below the rounding
// of the other terms and a run of l steps is one linear map,
// eps_{n+l} = A eps_n + B d.  The runs are merged pairwise into a table of
// levels over the period; a pixel takes the longest run whose radius its
// eps is inside, and steps one by one elsewhere.  The radius bounds the
// dropped square by the rounding error of one step (see view.cpp), so the
// merged runs are as exact as the steps they replace, and no escape or move
// to the start can fall inside one.
//
// What the caller gives, all as offsets from c0 in the low type T:
//   - T: double while the view's pixel size stays above about 1e-290
//     (below that the perturbations sink into double's subnormal range and
//     lose digits; a run whose coefficients overflow is merely never
//     taken), long double while it stays above about 1e-4900, floatexp
//     (no range limit) beyond.  double is the fastest by far (from a
//     period of 32 its pixels' orbits go two or four side by side in one
//     vector register, the same to the bit); floatexp runs at about half
//     the speed of long double.
//   - the reference: Z_0 = 0, Z_1 = c0, ..., Z_{q-1}, the orbit of the
//     nucleus over exactly one period (q values), each rounded to T from an
//     orbit computed precisely enough that its own error stays below T's
//     rounding, with c0 so close to the nucleus that Z_q is 0 far below the
//     pixel size: Newton's method at the precision that the depth needs,
//     with some bits to spare, gives both.  At shallow depth the period-1
//     nucleus 0 with the reference {0} gives the direct iteration
//     z <- z^2 + d.
//   - the view: its center, its half-width (real axis) and its size in
//     pixels; the pixels are square, the imaginary axis points up.
//   - the iteration limit: a pixel that has not escaped by then is
//     interior.  A few hundred times the largest period in view keeps the
//     boundary of small components crisp.  A pixel whose orbit meets a
//     cycle first (it comes back to the start of the reference at a value
//     it had there before, to 2^-36 of its size) is interior at once, as
//     is one where Newton's method on its cycle, tried when the orbit
//     comes back near a value it had, finds an attracting cycle (a
//     multiplier below 1 - 2^-20 in modulus): that one settles the pixels
//     just inside a component's edge, whose orbits close in on their
//     cycle too slowly for the first test.  So the limit costs only the
//     pixels that are slow to escape, near the boundary.
//   - the nuclei to mark (offset, period, atom-domain radius if bounded) and
//     the start point.
//   - how many threads (all cores by default; the result does not depend
//     on it) and samples a pixel (1 by default; 2 or 3 for a clean
//     picture, taken only where the pixels' probes disagree).
// Each escape comes with a distance estimate, 2 |z| log |z| / |dz/dc|,
// dz/dc carried along the perturbed orbit in units of the pixel (so that
// it stays in T's range at any depth); the colours darken by it.
// A 640 by 480 view 4 sizes across a component, 200 periods at most, 3 by
// 3 samples, took about 4 s at 1e-299 (period 399), 25 s at 9e-33 (period
// 8007) and 35 s at 3e-5 (period 304) on 15 busy cores before the Newton
// test; the time goes into the pixels near the component, now mostly the
// exterior ones that escape only after thousands of steps (see
// bench/view_bench.cpp and bench/README.md).
#ifndef VIEW_VIEW_H
#define VIEW_VIEW_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "floatexp.h"
#include "lowcomplex.h"
#include "picture.h"    // view_escape, rgba_image, the bailout and the interior colour
#include "png_file.h"   // write_png

template <class T>
struct view_nucleus {
    lowcomplex<T> offset;             // the nucleus minus c0
    std::int64_t period = 0;          // the label
    std::optional<T> domain_radius;   // its atom domain; none when unbounded
};

// A Misiurewicz point to mark, with its label ("3,1").
template <class T>
struct view_point {
    lowcomplex<T> offset;             // the point minus c0
    std::string label;
};

template <class T>
struct view_scene {
    std::vector<lowcomplex<T>> reference;   // Z_0 = 0, ..., Z_{q-1}
    lowcomplex<T> center;                   // the view's center minus c0
    T half_width{};                         // half the view's width, > 0
    int width = 0;                          // pixels, > 0
    int height = 0;
    std::int64_t max_iterations = 0;
    std::vector<view_nucleus<T>> nuclei;
    std::vector<view_point<T>> points;      // Misiurewicz points
    std::optional<lowcomplex<T>> start;     // the start point minus c0
    unsigned threads = 0;                   // 0: as many as the machine has
    // Samples per pixel along each axis (1 to 16), their colours averaged
    // where they matter: each pixel is probed once, and its other samples
    // are taken only where its probe's colour and a neighbour's disagree
    // (elsewhere it takes the probe's).  view_escapes takes one sample a
    // pixel.
    int supersample = 1;
    // A line along the bottom left of the picture (paint.h lists its
    // characters); empty: none.
    std::string caption;
    // Told how many of the picture's rows are drawn, out of how many, as
    // the drawing goes on, from any of the threads but never from two at
    // once.  Empty: not told.
    std::function<void(int done, int rows)> progress;
    // Asked before each row, from any of the threads: when it says true,
    // the picture is given up (view_escapes and render_view throw
    // view_stopped).  Empty: never.
    std::function<bool()> stop;
};

// Thrown when a scene's stop said so.
struct view_stopped {};

// The reference orbit with its table of merged runs, for offsets d with
// |d| <= max_offset (larger ones are stepped without the table).
// Throws std::invalid_argument unless orbit is non-empty with Z_0 = 0.
template <class T>
class view_reference {
public:
    view_reference(std::vector<lowcomplex<T>> orbit, T max_offset);
    ~view_reference();
    view_reference(view_reference&&) noexcept;
    view_reference& operator=(view_reference&&) noexcept;

    // The pixel c0 + d, with the merged runs; its distance estimate in
    // units of `pixel`.
    view_escape escape(const lowcomplex<T>& d, std::int64_t max_iterations, const T& pixel = T(1)) const;
    // escape() of d[0 .. count) into out[0 .. count), the same to the bit;
    // in double `lanes` pixels side by side, in step: 1, 2 (SSE2) or 4
    // (AVX; 2 where the processor has none), 0 for the most it has (1
    // below a period of 32, where the lanes do not pay).
    void escapes(const lowcomplex<T>* d, std::size_t count, std::int64_t max_iterations, const T& pixel,
                 view_escape* out, int lanes = 0) const;
    // The same orbit one step at a time: the plain perturbation loop.
    view_escape escape_stepwise(const lowcomplex<T>& d, std::int64_t max_iterations, const T& pixel = T(1)) const;

    std::size_t period() const;
    std::size_t levels() const;   // of the table; 0 for period 1

private:
    struct table;
    std::unique_ptr<table> table_;
};

// The offset of pixel (x, y)'s center, x from the left, y from the top.
template <class T>
lowcomplex<T> view_pixel_offset(const view_scene<T>& scene, int x, int y);

enum class view_method { merged, stepwise };

// Every pixel's escape, row by row from the top.  Throws
// std::invalid_argument on a scene without a reference (as above), without
// pixels, with a half-width that is not positive or a negative limit, and
// view_stopped when the scene's stop says so.
template <class T>
std::vector<view_escape> view_escapes(const view_scene<T>& scene, view_method method = view_method::merged);

// The picture: escaped pixels on a smooth gradient of their continuous
// iteration count (log-scaled over the counts in view), interior ones
// dark; atom domains as circles, the start point as a cross, each nucleus
// in view as a ring labelled with its period, each Misiurewicz point as a
// diamond labelled with its pair.  Throws as view_escapes, and
// on a supersample outside 1 to 16.
template <class T>
rgba_image render_view(const view_scene<T>& scene);

// The same picture a row at a time from the top, each row width * 4 bytes
// of RGBA handed to `row` as soon as it is made: a large picture is made
// in bands of rows (its colour scale then from a regular subset of its
// samples), so that it is never held whole.
template <class T>
void render_view_rows(const view_scene<T>& scene, const std::function<void(const std::uint8_t*)>& row);

extern template class view_reference<double>;
extern template class view_reference<long double>;
extern template class view_reference<floatexp>;

#endif
