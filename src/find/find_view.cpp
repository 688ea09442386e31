#include "find_view.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "big_edition.h"
#include "bigreal.h"
#include "decimal_digits.h"
#include "deep_solve.h"
#include "perturbation.h"
#include "find_output.h"
#include "low_mpfr.h"
#include "view.h"

namespace {

template <class T>
T low_of(const floatexp& x);
template <>
double low_of<double>(const floatexp& x)
{
    return x.to_double();
}
template <>
long double low_of<long double>(const floatexp& x)
{
    return x.to_long_double();
}
template <>
floatexp low_of<floatexp>(const floatexp& x)
{
    return x;
}

// Squared in floatexp because a size of 1e-3000 has a square of 1e-6000, below the range of long
// double.
floatexp size_magnitude(const found_place& p) { return sqrt(p.size_re * p.size_re + p.size_im * p.size_im); }

// The smallest component that holds c, else the last one found.
const found_place* framing_place(const find_report& report)
{
    const found_place* best = nullptr;
    // The strict comparison keeps the earlier place on equal sizes. The result points into
    // report.places, and render relies on that identity.
    for (const found_place& p : report.places)
        if (p.contains_start && (best == nullptr || p.log2_size < best->log2_size)) best = &p;
    if (best == nullptr && !report.places.empty()) best = &report.places.back();
    return best;
}

// The main cardioid, which frames the whole set when nothing was found.
found_place whole_set()
{
    // Must precede the center, which is made at the thread's working precision and has to agree
    // with p.bits.
    bigreal_precision at(64);
    found_place p;
    p.period = 1;
    p.center = bigcomplex(0.0L);
    p.bits = 64;
    p.size_re = floatexp(1.0);
    p.cardioid = true;
    return p;
}

// The center to as many bits as the component's size calls for: solved
// again from the one found when it has fewer (the 64 bits of --ld).  A
// view whose pixels are finer than 2^-20 of the component's size (a
// Misiurewicz point's view drawn from a larger nucleus beside it) needs
// more: the center as a search solves it is good to 15 digits below the
// size (digits_of_center), which may leave it a fair part of such a pixel
// off, and the pixels' orbits would then follow a reference that does not
// come back to 0; it is solved again to 15 digits below the pixel, at the
// bits that the pixel calls for.
bigcomplex reference_center(const found_place& f, mpfr_prec_t& bits, double log2_pixel = INFINITY)
{
    const double log2_size = log2_magnitude(size_magnitude(f));
    const bool fine = log2_pixel < log2_size - 20;
    const mpfr_prec_t wanted = needed_bits(fine ? log2_pixel : log2_size, f.period);
    bits = std::max<mpfr_prec_t>(f.bits, 64);
    if ((bits >= wanted && !fine) || f.period <= 1) return f.center;
    deep_options options;
    options.min_bits = wanted;
    if (fine) options.min_digits = digits_of_center(log10_of_2 * log2_pixel, options.min_digits);
    const auto quiet = [](const solve_phase&) {};
    if (std::min<double>(f.log2_size, log2_pixel) > -16000) {
        auto solved = deep_solve<long double>(f.period, f.center, lowcomplex<long double>{}, nullptr, options, quiet);
        if (solved.outcome == solve_outcome::converged) {
            bits = solved.bits;
            return std::move(solved.center);
        }
    } else {
        auto solved = deep_solve<floatexp>(f.period, f.center, lowcomplex<floatexp>{}, nullptr, options, quiet);
        if (solved.outcome == solve_outcome::converged) {
            bits = solved.bits;
            return std::move(solved.center);
        }
    }
    return f.center;
}

// A number in exponent form with `digits` digits after the point.
std::string exponent_text(mpfr_srcptr x, int digits)
{
    char* text = nullptr;
    if (mpfr_asprintf(&text, "%.*Re", digits, x) < 0 || !text) return "?";
    std::string out(text);
    mpfr_free_str(text);
    return out;
}

// A low number exactly, as MPFR holds it.
template <class T>
struct low_value {
    mpfr_t x;
    explicit low_value(const T& v)
    {
        mpfr_init2(x, 64);
        low_to_mpfr(x, v);
    }
    ~low_value() { mpfr_clear(x); }
    low_value(const low_value&) = delete;
    low_value& operator=(const low_value&) = delete;
};

// The view's center, c0 + offset, in fixed notation with enough digits to
// place a pixel: ceil(log10(1/pixel)) + 10 after the point.
template <class T>
std::string center_text(mpfr_srcptr c0, const T& offset, int digits)
{
    const low_value<T> d(offset);
    mpfr_t sum;
    // Exact: the precisions of both parts, and the spread of their
    // exponents, at most.
    const mpfr_prec_t bits = mpfr_get_prec(c0) + 64 + static_cast<mpfr_prec_t>(4 * digits) + 64;
    mpfr_init2(sum, bits);
    mpfr_add(sum, c0, d.x, MPFR_RNDN);
    char* text = nullptr;
    std::string out = "?";
    if (mpfr_asprintf(&text, "%.*Rf", digits, sum) >= 0 && text) {
        out = text;
        mpfr_free_str(text);
    }
    mpfr_clear(sum);
    return without_negative_zero(out);
}

// The view's center minus the reference, and its half-width.
template <class T>
lowcomplex<T> view_center_of(const find_view_frame& frame)
{
    if (!frame.points.empty()) return low_difference<T>(frame.view_center, frame.reference);
    const found_place& f = frame.place;
    const lowcomplex<T> s(low_of<T>(f.size_re), low_of<T>(f.size_im));
    return f.cardioid ? s * lowcomplex<T>(T(-0.75), T(0)) : lowcomplex<T>{};
}

template <class T>
T half_width_of(const find_view_frame& frame)
{
    if (!frame.points.empty()) return low_of<T>(floatexp(std::exp2(frame.log2_half_width)));
    return low_of<T>(size_magnitude(frame.place)) * T(2);
}

double log2_width_of(const find_view_frame& frame)
{
    if (!frame.points.empty()) return frame.log2_half_width + 1;
    return log2_magnitude(size_magnitude(frame.place)) + 2;
}

template <class T>
view_scene<T> scene_of(const find_report& report, const find_view_frame& frame, const find_view_settings& settings)
{
    const found_place& f = frame.place;
    const bigcomplex& c0 = frame.reference;
    view_scene<T> scene;
    {
        bigreal_precision at(frame.bits);
        const bigcomplex c(bigreal(c0.re().get_mpfr()), bigreal(c0.im().get_mpfr()));
        // Z_0 = 0 ... Z_{q-1}: one period.
        scene.reference = make_reference<T, big_edition>(c, f.period - 1, [](std::int32_t) {});
    }
    scene.center = view_center_of<T>(frame);
    scene.half_width = half_width_of<T>(frame);
    for (const find_view_frame::marked_point& m : frame.points)
        scene.points.push_back({low_difference<T>(m.at, c0), m.label});
    scene.width = settings.width;
    scene.height = settings.height;
    scene.supersample = settings.supersample;
    scene.threads = settings.threads;
    scene.stop = settings.stop;
    scene.progress = settings.progress;
    scene.max_iterations = frame.max_iterations;
    if (frame.period > 0) {
        for (const found_place& p : report.places) {
            view_nucleus<T> n;
            const bool framing = p.period == f.period && mpfr_equal_p(p.center.re().get_mpfr(), f.center.re().get_mpfr()) &&
                                 mpfr_equal_p(p.center.im().get_mpfr(), f.center.im().get_mpfr());
            n.offset = framing ? lowcomplex<T>{} : low_difference<T>(p.center, c0);
            n.period = p.period;
            if (p.domain_bounded) n.domain_radius = low_of<T>(p.domain_radius);
            scene.nuclei.push_back(n);
        }
    }
    scene.start = low_difference<T>(report.c, c0);
    if (settings.caption) scene.caption = frame.caption;
    return scene;
}

template <class T>
void describe(find_view_frame& frame, const find_view_settings& settings)
{
    const found_place& f = frame.place;
    const lowcomplex<T> center = view_center_of<T>(frame);
    const T half_width = half_width_of<T>(frame);
    const double log2_pixel = log2_width_of(frame) - std::log2(static_cast<double>(settings.width));
    const int digits = std::max(1, static_cast<int>(std::ceil(-log10_of_2 * log2_pixel)) + 10);
    frame.center_re = center_text(frame.reference.re().get_mpfr(), center.re, digits);
    frame.center_im = center_text(frame.reference.im().get_mpfr(), center.im, digits);
    const low_value<T> width(half_width + half_width);
    frame.width = exponent_text(width.x, 19);
    const low_value<floatexp> size(size_magnitude(f));
    const std::string short_width = exponent_text(width.x, 2);
    if (!frame.points.empty()) {
        // The pair and the domain size of the point the view is framed on
        // (the first of the points), before the width and the depth.
        frame.caption += " width " + short_width + " depth " + std::to_string(frame.max_iterations);
        return;
    }
    frame.caption = "period " + std::to_string(f.period) + " size " + exponent_text(size.x, 2) + " width " +
                    short_width + " depth " + std::to_string(frame.max_iterations);
}

void describe_in_type(find_view_frame& frame, const find_view_settings& settings);

}  // namespace

find_view_frame frame_find_view(const find_report& report, const find_view_settings& settings)
{
    find_view_frame frame;
    const found_place* f = framing_place(report);
    frame.place = f == nullptr ? whole_set() : *f;
    frame.period = f == nullptr ? 0 : frame.place.period;
    frame.reference = reference_center(frame.place, frame.bits);
    frame.pixels_wide = settings.width;
    frame.pixels_high = settings.height;
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 2;
    const std::int64_t q = frame.place.period;
    frame.max_iterations = std::max(settings.min_iterations, std::min(most / q, settings.periods) * q);
    frame.log10_width = log10_of_2 * (log2_magnitude(size_magnitude(frame.place)) + 2);
    describe_in_type(frame, settings);
    return frame;
}

namespace {

// The pixel size decides the type: double's perturbations sink into its
// subnormals below about 2^-960, long double's below 2^-16270.
void describe_in_type(find_view_frame& frame, const find_view_settings& settings)
{
    const double log2_pixel = log2_width_of(frame) - std::log2(static_cast<double>(settings.width));
    if (log2_pixel > -960) {
        frame.low_type = "double";
        describe<double>(frame, settings);
    } else if (log2_pixel > -16270) {
        frame.low_type = "long double";
        describe<long double>(frame, settings);
    } else {
        frame.low_type = "floatexp";
        describe<floatexp>(frame, settings);
    }
}

// A number as MPFR reads it, at 64 bits.
double read_double(const std::string& text)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_str(x, text.c_str(), 10, MPFR_RNDN);
    const double v = mpfr_get_d(x, MPFR_RNDN);
    mpfr_clear(x);
    return v;
}

}  // namespace

find_view_frame frame_misiurewicz_view(const bigcomplex& c, const std::vector<misiurewicz_row>& rows,
                                       const find_view_settings& settings, const find_settings& search,
                                       search_listener* listener, std::string& error)
{
    error.clear();
    find_report none;
    none.c = c;
    if (rows.empty()) return frame_find_view(none, settings);
    find_view_frame frame;
    frame.pixels_wide = settings.width;
    frame.pixels_high = settings.height;
    // Framed on the point nearest to c.
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (read_double(rows[i].distance) < read_double(rows[nearest].distance)) nearest = i;
    const misiurewicz_row& m = rows[nearest];
    const double scale = std::max(read_double(m.domain_size), read_double(m.distance));
    frame.log2_half_width = std::log2(scale) + 1;
    frame.log10_width = log10_of_2 * (frame.log2_half_width + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const misiurewicz_row& r = rows[i];
        const long bits = std::stol(r.precision_bits);
        bigreal_precision at(bits);
        bigcomplex point;
        mpfr_set_str(point.re().raw(), r.point_re.c_str(), 10, MPFR_RNDN);
        mpfr_set_str(point.im().raw(), r.point_im.c_str(), 10, MPFR_RNDN);
        frame.points.push_back({point, r.preperiod + "," + r.period});
        if (i == nearest) frame.view_center = point;
    }
    // The one framed on first: its pair is the caption's.
    std::swap(frame.points[0], frame.points[nearest]);
    if (frame.log10_width >= -9) {
        // The period-1 nucleus 0, the direct iteration: a pixel of a 640
        // wide view 1e-9 across still holds some thousand roundings of a
        // double.
        frame.place = whole_set();
        frame.reference = reference_center(frame.place, frame.bits);
    } else {
        // Narrower: the pixels perturbed from a nucleus beside the view
        // (the tip of a copy of period P lies about 2 of the copy's sizes
        // from its nucleus), found by the search from the point.  The
        // pixels are offsets d from it in the low type, rounded to about
        // |d| 2^-53 (double's unit, the coarsest of the three), and so are
        // the perturbations of their orbits (which grow from d as the
        // pixels' own differences grow from a pixel); a nucleus at most
        // 2^33 pixels from the view's center keeps that below 2^-20 of a
        // pixel, and the nearest such one serves.
        const double log2_pixel = frame.log2_half_width + 1 - std::log2(static_cast<double>(settings.width));
        const double log2_reach = log2_pixel + 33;
        find_location where;
        where.real_word = m.point_re;
        where.imag_word = m.point_im;
        const find_report found = run_find_location(where, search, listener);
        const found_place* best = nullptr;
        double best_log2 = INFINITY;
        for (const found_place& p : found.places) {
            const double d = log2_magnitude(abs(low_difference<floatexp>(p.center, frame.view_center)));
            if (best == nullptr || d < best_log2) best = &p, best_log2 = d;
        }
        if (best == nullptr || !(best_log2 <= log2_reach)) {
            char width[32], reach[32];
            std::snprintf(width, sizeof width, "%.2e", 4 * scale);
            std::snprintf(reach, sizeof reach, "%.2e", std::exp2(log2_reach));
            error = std::string("--view: the view of a Misiurewicz point ") + width +
                    " wide is drawn from a nucleus within " + reach +
                    " of its center (2^33 of its pixels), and the search from the point found ";
            if (best == nullptr) {
                error += "none";
            } else {
                char at[32];
                std::snprintf(at, sizeof at, "%.2e", std::exp2(best_log2));
                error += "none that near (the nearest, of period " + std::to_string(best->period) + ", lies " + at +
                         " away)";
            }
            return frame;
        }
        frame.place = *best;
        frame.reference = reference_center(frame.place, frame.bits, log2_pixel);
    }
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 2;
    const std::int64_t q = std::stoll(m.preperiod) + std::stoll(m.period);
    frame.max_iterations = std::max(settings.min_iterations, std::min(most / q, settings.periods) * q);
    char size[32];
    std::snprintf(size, sizeof size, "%.2e", read_double(m.domain_size));
    frame.caption = "preperiod " + m.preperiod + " period " + m.period + " domain " + size;
    describe_in_type(frame, settings);
    return frame;
}

namespace {

template <class Draw>
void draw_in_type(const find_view_frame& frame, Draw draw)
{
    if (frame.low_type == "double") draw(double{});
    else if (frame.low_type == "long double") draw((long double){});
    else draw(floatexp{});
}

}  // namespace

rgba_image find_view(const find_report& report, const find_view_settings& settings, find_view_frame* frame)
{
    const find_view_frame framing = frame_find_view(report, settings);
    if (frame != nullptr) *frame = framing;
    rgba_image image;
    draw_in_type(framing, [&](auto zero) {
        using T = decltype(zero);
        image = render_view(scene_of<T>(report, framing, settings));
    });
    return image;
}

std::vector<png_text_field> framing_fields(const std::string& path, const find_view_frame& frame)
{
    return {{"view", path},
            {"view_center_re", frame.center_re},
            {"view_center_im", frame.center_im},
            {"view_width", frame.width},
            {"view_size", std::to_string(frame.pixels_wide) + "x" + std::to_string(frame.pixels_high)},
            {"view_max_steps", std::to_string(frame.max_iterations)},
            {"view_number_type", frame.low_type}};
}

std::string framing_text(const std::string& path, const find_view_frame& frame, bool json)
{
    const std::vector<png_text_field> fields = framing_fields(path, frame);
    std::string out;
    if (!json) {
        // "view: x.png, center_re ..., center_im ...": the keys without their prefix.
        out = "view: " + path;
        for (std::size_t i = 1; i < fields.size(); ++i) out += ", " + fields[i].key.substr(5) + " " + fields[i].text;
        return out + "\n";
    }
    // The file's name is the user's: every character that JSON does not
    // take as it is is escaped.
    std::string name;
    for (const char ch : path) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            name += '\\';
            name += ch;
        } else if (u < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", u);
            name += code;
        } else {
            name += ch;
        }
    }
    out = "{\"view\": \"" + name + "\"";
    for (std::size_t i = 1; i < fields.size(); ++i) {
        // The step limit is an integer, exact in any reader; the reals are
        // strings, as in the components' objects.
        if (fields[i].key == "view_max_steps") out += ", \"" + fields[i].key + "\": " + fields[i].text;
        else out += ", \"" + fields[i].key + "\": \"" + fields[i].text + "\"";
    }
    return out + "}\n";
}

std::string write_find_view(whole_file& file, const std::string& path, const find_report& report,
                            const find_view_settings& settings, const find_view_frame& frame)
{
    png_rows out(file, settings.width, settings.height, true, framing_fields(path, frame));
    draw_in_type(frame, [&](auto zero) {
        using T = decltype(zero);
        render_view_rows(scene_of<T>(report, frame, settings), [&](const std::uint8_t* row) { out.row(row); });
    });
    return out.finish();
}
