// --view: a picture of the plane around the start point, made from what a
// run found.
//
// The frame.  The view is framed on the smallest component found that holds
// c, or, when none does, on the last one found (the highest period): with
// s its complex size estimate (the component is about center + s m for m
// over the set itself), the view is 4 |s| wide, centered on a cardioid's
// center - 0.75 s (the middle of its small copy of the set) or on a disc's
// center.  A run that found nothing frames the whole set, as the period-1
// cardioid would (-0.75 in the middle, 4 wide).  The real axis runs to the
// right and the imaginary one up, at every depth.
//
// The reference.  The pixels' orbits are perturbed from the orbit of the
// framing component's nucleus over one period (view.h), made in full
// precision from the center the run solved, at its bits (a center with
// fewer bits than its size calls for, as those of --ld, is solved again
// to them first), and rounded to the low type of the depth: double while
// the pixels are above about 1e-289, long double above 1e-4898, floatexp
// beyond.  Every other nucleus found, and c, are given as offsets from that
// nucleus in the same type.
//
// The picture (view.h, paint.cpp): escape-time colours, the interior
// black, every nucleus found in the view ringed and labelled with its
// period, their atom domains as circles, and the start point as a cross.
//
// A Misiurewicz run's view (frame_misiurewicz_view) is centered on the
// point found nearest to c, 4 max(domain_size, distance) wide: the point's
// spiral fills a good part of it and c is always inside (at most half the
// width from the center along either axis of a picture at least 3 high
// to 4 wide).  Every point found is a diamond labelled "k,p".  A view at
// least 1e-9 wide is drawn from the period-1 nucleus 0, the direct
// iteration (a pixel of a 640 wide view then still holds some thousand
// roundings of a double).  A narrower one is drawn from the nucleus found
// nearest to its center by the search of a components' run from the
// point (the same stages, at any depth), if that lies within 2^33 pixels
// of the center, where the roundings of the pixels' offsets from it stay
// below 2^-20 of a pixel; else there is no view.
#ifndef FIND_FIND_VIEW_H
#define FIND_FIND_VIEW_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_output.h"
#include "find_misiurewicz.h"
#include "find_run.h"
#include "view.h"  // the picture, view_stopped

struct find_view_settings {
    int width = 640;   // pixels
    int height = 480;
    // 2 by 2 samples a pixel: the filaments of a deep view stay lines
    // instead of breaking up into noise (3 by 3 is a little cleaner, at
    // twice the time).
    int supersample = 2;
    // A pixel that has not escaped after this many periods of the framing
    // component (and at least min_iterations steps) is interior.
    std::int64_t periods = 200;
    std::int64_t min_iterations = 1000;
    unsigned threads = 0;  // 0: every core
    // Asked between rows, from any of the rendering threads: true stops the
    // picture (find_view then throws view_stopped).
    std::function<bool()> stop;
    // Told the rows drawn, out of how many (view.h); empty: not told.
    std::function<void(int done, int rows)> progress;
    // The caption along the bottom (frame.caption).
    bool caption = true;
};

// What the picture is of: for the messages, the framing printed and kept in
// the file, and the drawing itself.
struct find_view_frame {
    std::int32_t period = 0;   // of the framing component; 0 for the whole set
    std::string low_type;      // "double", "long double" or "floatexp"
    double log10_width = 0;    // of the view
    std::int64_t max_iterations = 0;
    // The framing as text: the center in fixed notation with
    // ceil(log10(1/pixel)) + 10 digits after the point, the width (real
    // axis) with 20 significant digits, the pixels, and the caption.
    std::string center_re, center_im, width;
    int pixels_wide = 0, pixels_high = 0;
    std::string caption;       // "period 304 size 2.74e-05 width 1.10e-04 depth 60800"
    // What the drawing starts from: the framing component (the main
    // cardioid for the whole set) and its nucleus at `bits`.
    found_place place;
    bigcomplex reference;
    mpfr_prec_t bits = 0;
    // A Misiurewicz run's: the points to mark, the view's center and
    // log2 of its half-width.  No points: the framing is the component's.
    struct marked_point {
        bigcomplex at;
        std::string label;   // "3,1"
    };
    std::vector<marked_point> points;
    bigcomplex view_center;
    double log2_half_width = 0;
};

// The framing of the picture of a run, made before it is drawn.
find_view_frame frame_find_view(const find_report& report, const find_view_settings& settings);

// The framing of a Misiurewicz run's picture, from its rows, at the start
// point c.  A view narrower than 1e-9 runs the search for its reference
// with `search` (its --max-period and --candidate-limit), telling
// `listener` (may be null), which may stop it; error says why there is no
// view (no nucleus near enough).
find_view_frame frame_misiurewicz_view(const bigcomplex& c, const std::vector<misiurewicz_row>& rows,
                                       const find_view_settings& settings, const find_settings& search,
                                       search_listener* listener, std::string& error);

// The framing's keys and texts: view (the file's name as given),
// view_center_re, view_center_im, view_width, view_size ("640x480"),
// view_max_steps and view_number_type.  The PNG carries them as text
// chunks; framing_text writes them as a line of the table's output
// ("view: FILE, center_re ..., ...") or as a JSON object.
std::vector<png_text_field> framing_fields(const std::string& path, const find_view_frame& frame);
std::string framing_text(const std::string& path, const find_view_frame& frame, bool json);

// The picture; `frame` (may be null) is told what it shows.
rgba_image find_view(const find_report& report, const find_view_settings& settings,
                     find_view_frame* frame = nullptr);

// The picture as PNG, with the framing in its text chunks, into a file
// opened before the run (so that an unwritable place ended it before the
// work), a band of rows at a time: "" or the message.  Throws view_stopped
// when the settings' stop says so; the file is then left to its
// destructor, which gives it up and leaves an old picture as it was.
std::string write_find_view(whole_file& file, const std::string& path, const find_report& report,
                            const find_view_settings& settings, const find_view_frame& frame);

#endif
