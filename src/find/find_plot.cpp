#include "find_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

double log10_abs(long double norm_z)
{
    if (!(norm_z > 0.0L)) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(0.5L * std::log10(norm_z));
}

namespace {

// The log run of step k: floor(1024 log10 k).
long log_bin(std::int64_t k)
{
    return static_cast<long>(std::floor(orbit_trace::log_runs_per_decade * std::log10(static_cast<long double>(k))));
}

// The last step of k's log run.
std::int64_t log_run_end(std::int64_t k)
{
    const long bin = log_bin(k);
    std::int64_t end = std::max<std::int64_t>(
        k, static_cast<std::int64_t>(std::ceil(std::pow(10.0L, static_cast<long double>(bin + 1) /
                                                                   orbit_trace::log_runs_per_decade))) - 1);
    // pow's rounding can put the end a step off either way.
    while (end > k && log_bin(end) != bin) --end;
    while (log_bin(end + 1) == bin) ++end;
    return end;
}

}  // namespace

void orbit_trace::add(std::int32_t k, long double norm_z)
{
    const double y = log10_abs(norm_z);
    last_value_ = y;
    if (!log_runs_.empty() && k <= log_run_end_) {
        run& r = log_runs_.back();
        r.last = k;
        r.low = std::min(r.low, y);
        r.high = std::max(r.high, y);
    } else {
        log_runs_.push_back({k, k, y, y});
        log_run_end_ = log_run_end(k);
    }
    if (!runs_.empty() && runs_.back().last - runs_.back().first + 1 < steps_per_run_) {
        run& r = runs_.back();
        r.last = k;
        r.low = std::min(r.low, y);
        r.high = std::max(r.high, y);
        return;
    }
    if (runs_.size() == max_runs) {
        // Halve the resolution: runs 2i and 2i+1 become run i.
        for (std::size_t i = 0; i < max_runs / 2; ++i) {
            const run& a = runs_[2 * i];
            const run& b = runs_[2 * i + 1];
            runs_[i] = {a.first, b.last, std::min(a.low, b.low), std::max(a.high, b.high)};
        }
        runs_.resize(max_runs / 2);
        steps_per_run_ *= 2;
    }
    runs_.push_back({k, k, y, y});
}

namespace {

constexpr double width = 960, height = 480;
constexpr double left = 80, right = 30, top = 110, bottom = 60;

// Values to pixels, linearly or by their logarithm.
struct scale {
    double from, to, pixel_from, pixel_to;
    bool log = false;
    double operator()(double v) const
    {
        const double t = log ? (std::log10(v) - std::log10(from)) / (std::log10(to) - std::log10(from))
                             : (v - from) / (to - from);
        return pixel_from + t * (pixel_to - pixel_from);
    }
};

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// 1, 2 or 5 times a power of ten, about range / 6.
double tick_step(double range)
{
    const double rough = range / 6;
    const double p = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= rough) return m * p;
    return 10 * p;
}

// The frame of the picture: the steps along x, the decades along y, and
// the maps from both to pixels.
struct frame {
    std::int32_t steps;
    double k_to;
    double low, high;  // whole decades
    bool zero;         // some z_k = 0, drawn on the bottom edge
    bool log;          // the k axis
    scale x, y;
    const std::vector<orbit_trace::run>& runs(const orbit_trace& o) const { return log ? o.log_runs() : o.runs(); }
    double y_of(double v) const { return std::isinf(v) ? y(low) : y(v); }
};

frame frame_of(const plot_input& in)
{
    const std::int32_t steps = in.orbit ? in.orbit->steps() : 0;
    const double k_from = steps > 1 ? 1 : 0.5;
    const double k_to = steps > 1 ? steps : 1.5;
    const bool log = steps > plot_log_axis_above;

    // The vertical range: whole decades around every finite value; z_k = 0
    // (log10 is minus infinity) is drawn on the bottom edge.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    bool zero = false;
    if (in.orbit) {
        for (const auto& r : in.orbit->runs()) {
            for (double y : {r.low, r.high}) {
                if (std::isinf(y)) {
                    zero = true;
                    continue;
                }
                low = std::min(low, y);
                high = std::max(high, y);
            }
        }
    }
    if (!(low <= high)) low = -1, high = 1;
    low = std::floor(low) - (zero ? 1 : 0);
    high = std::max(std::ceil(high), low + 1);
    return {steps,
            k_to,
            low,
            high,
            zero,
            log,
            scale{k_from, k_to, left, width - right, log},
            scale{low, high, height - bottom, top}};
}

// The frame, the grid with the decades, the steps, and the axis names.
std::string svg_axes(const frame& f)
{
    const scale& x = f.x;
    const scale& y = f.y;
    std::string s;
    s += "<g class=\"axes\" stroke=\"#999\" fill=\"none\">\n";
    s += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(width - left - right) +
         "\" height=\"" + number(height - top - bottom) + "\"/>\n";
    s += "</g>\n<g class=\"ticks\" fill=\"#333\">\n";
    // Whole decades at a round step (1, 2, 5, 10, 20, ...), at its
    // multiples: 0, -10, -20 rather than 1, -12, -25.
    double y_step = 1;
    while ((f.high - f.low) / y_step > 8) {
        const double p = std::pow(10.0, std::floor(std::log10(y_step)));
        const double m = y_step / p;
        y_step = (m < 1.5 ? 2 : m < 3.5 ? 5 : 10) * p;
    }
    for (double v = std::floor(f.high / y_step) * y_step; v >= f.low - 1e-9; v -= y_step) {
        s += "<line x1=\"" + number(left - 5) + "\" x2=\"" + number(width - right) + "\" y1=\"" + number(y(v)) +
             "\" y2=\"" + number(y(v)) + "\" stroke=\"#eee\"/>\n";
        s += "<text x=\"" + number(left - 8) + "\" y=\"" + number(y(v) + 4) + "\" text-anchor=\"end\">" +
             std::to_string(static_cast<long>(v)) + "</text>\n";
    }
    const auto k_tick = [&](double v, bool labelled) {
        s += "<line x1=\"" + number(x(v)) + "\" x2=\"" + number(x(v)) + "\" y1=\"" + number(height - bottom) +
             "\" y2=\"" + number(height - bottom + (labelled ? 5 : 3)) + "\" stroke=\"#999\"/>\n";
        if (labelled)
            s += "<text class=\"k-tick\" x=\"" + number(x(v)) + "\" y=\"" + number(height - bottom + 18) +
                 "\" text-anchor=\"middle\">" + std::to_string(static_cast<long long>(v)) + "</text>\n";
    };
    if (f.log) {
        // Every decade labelled; between them 2 and 5 labelled too while
        // there are few decades, and the other whole multiples marked.
        const bool few = std::log10(f.k_to) < 4;
        for (double decade = 1; decade <= f.k_to + 1e-9; decade *= 10)
            for (int m = 1; m <= 9 && m * decade <= f.k_to + 1e-9; ++m)
                k_tick(m * decade, m == 1 || (few && (m == 2 || m == 5)));
    } else if (f.steps > 1) {
        // Whole steps only; the first tick is step 1 when the ticks are
        // that dense, else the first multiple of the tick step.
        const double k_step = std::max(1.0, tick_step(f.k_to - x.from));
        for (double v = k_step > 1 ? k_step : 1; v <= f.k_to + 1e-9; v += k_step) k_tick(v, true);
    } else if (f.steps == 1) {
        k_tick(1, true);
    }
    s += "<text x=\"" + number((left + width - right) / 2) + "\" y=\"" + number(height - 14) +
         "\" text-anchor=\"middle\">" + (f.log ? "k (orbit step, logarithmic)" : "k (orbit step)") + "</text>\n";
    s += "<text transform=\"translate(22 " + number((top + height - bottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">log10 |z_k|</text>\n";
    s += "</g>\n";
    return s;
}

// The orbit: one point per run, or its lowest and highest point; an orbit
// of one point is a dot.
std::string svg_orbit(const orbit_trace* orbit, const frame& f)
{
    if (!orbit || orbit->runs().empty()) return "";
    const std::vector<orbit_trace::run>& runs = f.runs(*orbit);
    if (runs.size() == 1) {
        return "<circle class=\"orbit\" cx=\"" + number(f.x(runs[0].first)) + "\" cy=\"" +
               number(f.y_of(runs[0].low)) + "\" r=\"3\" fill=\"#1f5fbf\"/>\n";
    }
    std::string s = "<polyline class=\"orbit\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1\" points=\"";
    bool first = true;
    for (const auto& r : runs) {
        const double px = f.log ? f.x(std::sqrt(static_cast<double>(r.first) * r.last)) : f.x(0.5 * (r.first + r.last));
        for (double v : r.low == r.high ? std::vector<double>{r.low} : std::vector<double>{r.high, r.low}) {
            s += (first ? "" : " ") + number(px) + "," + number(f.y_of(v));
            first = false;
        }
    }
    return s + "\"/>\n";
}

// The step where the orbit escaped: a ring around its point, a dotted line
// and the step written beside it.
std::string svg_escape(std::int32_t k, const orbit_trace* orbit, const frame& f)
{
    if (k <= 0 || !orbit || orbit->steps() != k) return "";
    const double px = f.x(k), py = f.y_of(orbit->last_value());
    const bool right_half = px > 0.5 * (left + width - right);
    std::string s = "<g class=\"escape\" data-k=\"" + std::to_string(k) + "\">";
    s += "<line x1=\"" + number(px) + "\" x2=\"" + number(px) + "\" y1=\"" + number(top) + "\" y2=\"" +
         number(height - bottom) + "\" stroke=\"#222\" stroke-dasharray=\"1 3\"/>";
    s += "<circle cx=\"" + number(px) + "\" cy=\"" + number(py) +
         "\" r=\"7\" fill=\"none\" stroke=\"#222\" stroke-width=\"2\"/>";
    s += "<text x=\"" + number(right_half ? px - 6 : px + 6) + "\" y=\"" + number(top + 16) + "\" text-anchor=\"" +
         (right_half ? "end" : "start") + "\" fill=\"#222\">escaped at k = " + std::to_string(k) + "</text></g>\n";
    return s;
}

// Components: a dashed line at k = q, and the period above the frame.  The
// periods of a long orbit crowd at its start, so the labels go in two rows,
// alternately, each row spread out from left to right and pulled back from
// the right edge, with a leader line down to the step.
std::string svg_labels(const std::vector<plot_component>& components, const frame& f)
{
    std::vector<std::int32_t> periods;
    std::vector<std::int32_t> holding;
    for (const plot_component& c : components) {
        periods.push_back(c.period);
        if (c.holds_start) holding.push_back(c.period);
    }
    std::sort(periods.begin(), periods.end());
    periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
    const int rows = periods.size() > 1 ? 2 : 1;
    std::vector<double> at(periods.size());
    const auto half_width = [&](std::size_t i) { return 3.6 * std::to_string(periods[i]).size() + 4; };
    for (int row = 0; row < rows; ++row) {
        std::vector<std::size_t> mine;
        for (std::size_t i = static_cast<std::size_t>(row); i < periods.size(); i += rows) mine.push_back(i);
        for (std::size_t j = 0; j < mine.size(); ++j) {
            const std::size_t i = mine[j];
            at[i] = std::max(f.x(periods[i]), left + half_width(i));
            if (j > 0) at[i] = std::max(at[i], at[mine[j - 1]] + half_width(mine[j - 1]) + half_width(i));
        }
        for (std::size_t j = mine.size(); j-- > 0;) {
            const std::size_t i = mine[j];
            at[i] = std::min(at[i], width - right - half_width(i));
            if (j + 1 < mine.size()) at[i] = std::min(at[i], at[mine[j + 1]] - half_width(mine[j + 1]) - half_width(i));
        }
    }
    std::string s;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const double px = f.x(periods[i]);
        const std::string label = std::to_string(periods[i]);
        const double label_y = top - 30 + 16 * static_cast<double>(i % static_cast<std::size_t>(rows)) -
                               (rows == 2 ? 8 : 0);
        // The component that holds c: a solid line, in its own colour.
        const bool holds = std::find(holding.begin(), holding.end(), periods[i]) != holding.end();
        const char* line = holds ? "#b0127a" : "#2a8a2a";
        const char* text = holds ? "#b0127a" : "#1d6b1d";
        s += std::string("<g class=\"component") + (holds ? " holds-start" : "") + "\" data-period=\"" + label + "\">";
        s += "<polyline fill=\"none\" stroke=\"" + std::string(line) + "\" points=\"" + number(at[i]) + "," +
             number(label_y + 3) + " " + number(px) + "," + number(top) + "\"/>";
        s += "<line x1=\"" + number(px) + "\" x2=\"" + number(px) + "\" y1=\"" + number(top) + "\" y2=\"" +
             number(height - bottom) + "\" stroke=\"" + line + "\"" +
             (holds ? " stroke-width=\"2\"" : " stroke-dasharray=\"4 3\"") + "/>";
        s += "<text x=\"" + number(at[i]) + "\" y=\"" + number(label_y) + "\" text-anchor=\"middle\" fill=\"" + text +
             "\" font-weight=\"bold\">" + label + "</text></g>\n";
    }
    return s;
}

// Misiurewicz points: a blue dotted line at k = preperiod, and "k,p" at the
// foot of the frame, in three rows so that neighbours do not overlap.
std::string svg_misiurewicz(const std::vector<plot_misiurewicz>& points, const orbit_trace* orbit, const frame& f)
{
    std::string s;
    const std::int32_t steps = orbit ? orbit->steps() : 0;
    std::size_t shown = 0;
    for (const plot_misiurewicz& m : points) {
        if (m.preperiod > steps) continue;  // beyond the orbit drawn
        const double px = f.x(m.preperiod);
        const std::string label = std::to_string(m.preperiod) + "," + std::to_string(m.period);
        const double label_y = height - bottom - 6 - 14 * static_cast<double>(shown++ % 3);
        s += "<g class=\"misiurewicz\" data-preperiod=\"" + std::to_string(m.preperiod) + "\" data-period=\"" +
             std::to_string(m.period) + "\">";
        s += "<line x1=\"" + number(px) + "\" x2=\"" + number(px) + "\" y1=\"" + number(top) + "\" y2=\"" +
             number(height - bottom) + "\" stroke=\"#1f5fbf\" stroke-dasharray=\"1 2\"/>";
        s += "<text x=\"" + number(px + 3) + "\" y=\"" + number(label_y) + "\" fill=\"#1f5fbf\">" + label +
             "</text></g>\n";
    }
    return s;
}

// The partials: a red dot each, with its step and |z_k| as its title.
std::string svg_partials(const std::vector<partial_point>& partials, const frame& f)
{
    std::string s;
    for (const auto& p : partials) {
        const double v = log10_abs(p.norm_z);
        char value[48];
        std::snprintf(value, sizeof value, "%.4Lg", std::sqrt(p.norm_z));
        s += "<circle class=\"partial\" data-k=\"" + std::to_string(p.step) + "\" cx=\"" + number(f.x(p.step)) +
             "\" cy=\"" + number(f.y_of(v)) + "\" r=\"3.5\" fill=\"#d62728\"><title>partial at k = " +
             std::to_string(p.step) + ", |z_k| = " + value + "</title></circle>\n";
    }
    return s;
}

// The title's c cut to fit the picture's width: each part to its first
// `keep` characters and an ellipsis (the <title> element has it whole).
std::string fitted_title(const std::string& title)
{
    constexpr std::size_t most = 84, keep = 38;
    if (title.size() <= most) return title;
    std::size_t split = title.rfind(" + ");
    if (split == std::string::npos) split = title.rfind(" - ");
    if (split == std::string::npos) return title.substr(0, most) + "\u2026";
    const std::string re = title.substr(0, split), im = title.substr(split + 3);
    const std::string sign = title.substr(split, 3);
    const auto cut = [&](const std::string& part, const char* end) {
        return part.size() <= keep ? part : part.substr(0, keep) + "\u2026" + end;
    };
    const std::string im_digits = !im.empty() && im.back() == 'i' ? im.substr(0, im.size() - 1) : im;
    return cut(re, "") + sign + cut(im_digits, " ") + "i";
}

}  // namespace

std::string svg_text(const plot_input& in)
{
    const frame f = frame_of(in);
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"480\" viewBox=\"0 0 960 480\" "
         "font-family=\"sans-serif\" font-size=\"12\">\n";
    s += "<title>Orbit of 0 at c = " + in.title + "</title>\n";
    s += "<rect width=\"960\" height=\"480\" fill=\"white\"/>\n";
    s += "<text x=\"" + number(width / 2) + "\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">log10 |z_k| "
         "of the orbit of 0 at c = " + fitted_title(in.title) + "</text>\n";
    const bool holding = std::any_of(in.components.begin(), in.components.end(),
                                     [](const plot_component& c) { return c.holds_start; });
    // A picture of Misiurewicz points (nucleus-find -m) has no partials and
    // no components to speak of.
    const bool points_only = !in.misiurewicz.empty() && in.components.empty() && in.partials.empty();
    s += "<text x=\"" + number(width / 2) + "\" y=\"42\" text-anchor=\"middle\" fill=\"#555\">" +
         std::string(points_only ? "blue: the Misiurewicz points found, at their preperiod k, labelled k,p"
                                 : "red dots: partials (candidate periods); lines: components found, labelled "
                                   "with their period") +
         std::string(holding ? " (solid purple: the one that holds c)" : "") +
         std::string(f.zero ? "; z_k = 0 on the bottom edge" : "") + "</text>\n";
    s += svg_axes(f);
    s += svg_orbit(in.orbit, f);
    s += svg_labels(in.components, f);
    s += svg_misiurewicz(in.misiurewicz, in.orbit, f);
    s += svg_partials(in.partials, f);
    s += svg_escape(in.escape_step, in.orbit, f);
    s += "</svg>\n";
    return s;
}
