// The pixels' orbits by perturbation around the periodic reference, with
// the table of merged linear runs, and the scene turned into the picture.
//
// The table.  A step from m (1 <= m < q) with the square dropped is
// eps' = A eps + B d with A = 2 Z_m, B = 1.  The dropped |eps|^2 is at most
// u |A eps| (u the unit roundoff of T) while |eps| < r = u |A|: no more than
// the rounding error that the step itself makes in its largest term.  Two
// runs x (from m, l_x steps) and y (from m + l_x) merge into
//
//     A = A_y A_x,   B = A_y B_x + B_y,
//     r = min(r_x, (r_y - |B_x| dmax) / |A_x|),
//
// where dmax bounds |d| over the view: inside r, the eps after x, at most
// |A_x| |eps| + |B_x| |d|, is inside r_y.  So every step inside a run has
// its eps within its own radius, where |eps| is a tiny part of |Z| (which
// is at most 2): the orbit can neither escape nor come closer to 0 than to
// the reference there, and the pixel sees the same events as when it
// steps.  Runs start at m = 1, after the step from Z_0 = 0, which is all
// square (eps' = eps^2 + d) and is always stepped.  Level k holds the runs
// of 2^k steps from m = 1 + i 2^k (the last one shorter); a pixel at m
// takes the longest run from there whose radius holds its eps.
//
// The cycle test (see orbit()) takes a pixel for interior when its orbit
// returns to a value it had, to 2^-36 of its size.  An exterior orbit that
// crawls past a parabolic point (a cusp, the root of a bulb) moves by
// about its parameter's distance from that point, in the component's own
// scale, per pass; only a view far finer than 2^-36 of a component's size
// at such a point would hold pixels that it misjudges.
//
// Merged runs round differently from the steps they replace, so at a
// pixel whose escape step hangs on the last bits of its offset (next to
// structure finer than the rounding of the orbit) the two may differ, as
// stepping in double and in long double differ there; wherever the exact
// step of c0 + d is settled, both find it.
#include "view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>

#include "low_traits.h"
#include "paint.h"

namespace {

template <class T>
bool finite(const lowcomplex<T>& z)
{
    return low_finite(z.re) && low_finite(z.im);
}

// |a| < |b|, without squares that leave T's range.  The magnitudes (the
// larger part) decide most cases; near a tie both are scaled by b's.
template <class T>
bool closer_to_zero(const lowcomplex<T>& a, const lowcomplex<T>& b)
{
    const T ma = magnitude(a);
    const T mb = magnitude(b);
    if (ma > mb + mb) return false;   // |a| >= ma > 2 mb >= |b|
    if (ma + ma < mb) return true;    // |a| <= sqrt(2) ma < mb <= |b|
    const T sa_re = a.re / mb, sa_im = a.im / mb;
    const T sb_re = b.re / mb, sb_im = b.im / mb;
    return sa_re * sa_re + sa_im * sa_im < sb_re * sb_re + sb_im * sb_im;
}

}  // namespace

template <class T>
struct view_reference<T>::table {
    struct run {
        lowcomplex<T> a;
        lowcomplex<T> b;
        T radius{};   // of |eps|
        T reach{};    // of magnitude(eps): radius / 2 <= radius / sqrt(2)
        std::size_t length = 0;
    };

    std::vector<lowcomplex<T>> z;       // Z_m
    std::vector<lowcomplex<T>> twice;   // 2 Z_m
    T max_offset{};
    std::vector<std::vector<run>> levels;
    std::vector<T> first_reach;   // levels[0][pos].reach, packed for the common test

    void build();
    run merge(const run& x, const run& y) const;

    template <bool merged>
    view_escape orbit(const lowcomplex<T>& d, std::int64_t max_iterations) const;
};

template <class T>
typename view_reference<T>::table::run view_reference<T>::table::merge(const run& x, const run& y) const
{
    run r;
    r.a = y.a * x.a;
    r.b = y.a * x.b + y.b;
    r.length = x.length + y.length;
    const T ax = abs(x.a);
    const T rest = y.radius - abs(x.b) * max_offset;
    T inner = T(0);
    if (rest > T(0)) inner = ax > T(0) ? rest / ax : x.radius;
    r.radius = inner < x.radius ? inner : x.radius;
    // In double the coefficients of a long run can overflow; such a run is
    // never taken, nor any run made from it.
    if (!finite(r.a) || !finite(r.b) || !low_finite(r.radius) || !(r.radius > T(0))) r.radius = T(0);
    r.reach = r.radius * T(0.5);
    return r;
}

template <class T>
void view_reference<T>::table::build()
{
    const std::size_t steps = z.size() - 1;   // from m = 1 .. q - 1
    if (steps == 0) return;
    const T u = unit_roundoff<T>();
    std::vector<run> level(steps);
    for (std::size_t i = 0; i < steps; ++i) {
        run& r = level[i];
        r.a = twice[i + 1];
        r.b = lowcomplex<T>(T(1), T(0));
        r.radius = u * abs(r.a);
        if (!low_finite(r.radius)) r.radius = T(0);
        r.reach = r.radius * T(0.5);
        r.length = 1;
    }
    for (const run& r : level) first_reach.push_back(r.reach);
    levels.push_back(std::move(level));
    while (levels.back().size() > 1) {
        const std::vector<run>& below = levels.back();
        std::vector<run> above((below.size() + 1) / 2);
        for (std::size_t i = 0; i < above.size(); ++i)
            above[i] = 2 * i + 1 < below.size() ? merge(below[2 * i], below[2 * i + 1]) : below[2 * i];
        levels.push_back(std::move(above));
    }
}

template <class T>
template <bool merged>
view_escape view_reference<T>::table::orbit(const lowcomplex<T>& d, std::int64_t max_iterations) const
{
    const std::size_t q = z.size();
    const bool use_table = merged && !levels.empty() && !(abs(d) > max_offset);
    const T bailout_norm = T(view_bailout * view_bailout);
    lowcomplex<T> eps;   // z_0 = Z_0 = 0
    std::size_t m = 0;
    std::int64_t n = 0;
    // After a miss the table is left alone for a while, twice as long
    // after each further miss, until the orbit is back at the start of the
    // reference: in a view where the table rarely holds, its tests would
    // cost more than the runs save.
    std::size_t wait = 0, backoff = 1;
    constexpr std::size_t longest_wait = 4096;
    // The interior.  At each return to the reference's start (m = 0) the
    // pixel's z is eps itself.  When it comes back there to a value it had
    // at an earlier return, to 2^-36 of its size (far above the rounding of
    // the steps between, far below anything a pixel shows), its orbit has
    // fallen into an attracting cycle and will not escape.  The value held
    // is renewed after 1, 2, 4, ... returns, so that a cycle of any number
    // of returns is met; an interior pixel then costs a few of its cycles
    // rather than the whole iteration limit.
    const T close_share = T(0x1p-36);
    lowcomplex<T> held;
    bool holding = false;
    std::uint64_t returns = 0, renew_at = 1;
    while (n < max_iterations) {
        bool jumped = false;
        if (use_table && m != 0 && wait > 0) {
            --wait;
        } else if (use_table && m != 0) {
            // A run's radius is at most that of its first half, so the
            // runs from pos are tried from the shortest up and the last
            // one that holds eps is taken.
            const std::size_t pos = m - 1;
            const T size = magnitude(eps);
            const std::int64_t left = max_iterations - n;
            const run* taken = nullptr;
            if (size < first_reach[pos]) {
                for (std::size_t k = 0; k < levels.size() && (pos & ((std::size_t(1) << k) - 1)) == 0; ++k) {
                    const run& r = levels[k][pos >> k];
                    if (!(size < r.reach) || static_cast<std::int64_t>(r.length) > left) break;
                    taken = &r;
                }
            }
            if (taken != nullptr) {
                eps = taken->a * eps + taken->b * d;
                m += taken->length;
                n += static_cast<std::int64_t>(taken->length);
                jumped = true;
                backoff = 1;
            } else {
                wait = backoff;
                backoff = std::min(2 * backoff, longest_wait);
            }
        }
        if (!jumped) {
            // (2 Z_m + eps) eps + d
            const lowcomplex<T>& w = twice[m];
            const T sr = w.re + eps.re;
            const T si = w.im + eps.im;
            eps = lowcomplex<T>(sr * eps.re - si * eps.im + d.re, sr * eps.im + si * eps.re + d.im);
            ++m;
            ++n;
        }
        if (m == q) m = 0;
        const lowcomplex<T> full = z[m] + eps;
        const T nz = norm(full);
        if (nz > bailout_norm) return {n, low_to_double(nz)};
        if (m != 0 && closer_to_zero(full, eps)) {
            eps = full;
            m = 0;
        }
        if (m == 0) {
            wait = 0;
            backoff = 1;
            if (holding && !(magnitude(eps - held) > close_share * magnitude(held))) return {};
            if (++returns == renew_at) {
                held = eps;
                holding = true;
                renew_at *= 2;
            }
        }
    }
    return {};
}

template <class T>
view_reference<T>::view_reference(std::vector<lowcomplex<T>> orbit, T max_offset) : table_(new table)
{
    if (orbit.empty() || !(orbit[0] == lowcomplex<T>()))
        throw std::invalid_argument("view: the reference orbit must start at Z_0 = 0");
    table_->z = std::move(orbit);
    table_->twice.reserve(table_->z.size());
    for (const lowcomplex<T>& w : table_->z) table_->twice.push_back(w + w);
    table_->max_offset = max_offset;
    table_->build();
}

template <class T>
view_reference<T>::~view_reference() = default;
template <class T>
view_reference<T>::view_reference(view_reference&&) noexcept = default;
template <class T>
view_reference<T>& view_reference<T>::operator=(view_reference&&) noexcept = default;

template <class T>
view_escape view_reference<T>::escape(const lowcomplex<T>& d, std::int64_t max_iterations) const
{
    return table_->template orbit<true>(d, max_iterations);
}

template <class T>
view_escape view_reference<T>::escape_stepwise(const lowcomplex<T>& d, std::int64_t max_iterations) const
{
    return table_->template orbit<false>(d, max_iterations);
}

template <class T>
std::size_t view_reference<T>::period() const
{
    return table_->z.size();
}

template <class T>
std::size_t view_reference<T>::levels() const
{
    return table_->levels.size();
}

namespace {

template <class T>
void check_scene(const view_scene<T>& scene)
{
    if (scene.width <= 0 || scene.height <= 0) throw std::invalid_argument("view: the picture has no pixels");
    if (!(scene.half_width > T(0))) throw std::invalid_argument("view: the half-width must be positive");
    if (scene.max_iterations < 0) throw std::invalid_argument("view: the iteration limit is negative");
    if (scene.reference.empty() || !(scene.reference[0] == lowcomplex<T>()))
        throw std::invalid_argument("view: the reference orbit must start at Z_0 = 0");
}

template <class T>
T pixel_size(const view_scene<T>& scene)
{
    return (scene.half_width + scene.half_width) / T(static_cast<double>(scene.width));
}

// The offset of the point at pixel coordinates (x, y).
template <class T>
lowcomplex<T> offset_at(const view_scene<T>& scene, const T& size, double x, double y)
{
    const double across = x + 0.5 - 0.5 * scene.width;
    const double up = 0.5 * scene.height - 0.5 - y;
    return lowcomplex<T>(scene.center.re + T(across) * size, scene.center.im + T(up) * size);
}

// Pixel coordinates of an offset; far outside the picture they are clamped,
// which keeps them finite and still outside.
template <class T>
pixel_point pixel_of(const view_scene<T>& scene, const T& size, const lowcomplex<T>& offset)
{
    constexpr double far = 1e9;
    const double x = low_to_double((offset.re - scene.center.re) / size) + 0.5 * scene.width - 0.5;
    const double y = 0.5 * scene.height - 0.5 - low_to_double((offset.im - scene.center.im) / size);
    return {std::clamp(x, -far, far), std::clamp(y, -far, far)};
}

// A bound on |d| over the whole view: its center's distance plus the
// half-diagonal, with room for the rounding of the pixels' offsets.
template <class T>
T offset_bound(const view_scene<T>& scene)
{
    const double aspect = static_cast<double>(scene.height) / scene.width;
    const double diagonal = std::sqrt(1.0 + aspect * aspect) * (1.0 + 0x1p-30);
    return (abs(scene.center) + scene.half_width * T(diagonal)) * T(1.0 + 0x1p-30);
}

}  // namespace

template <class T>
lowcomplex<T> view_pixel_offset(const view_scene<T>& scene, int x, int y)
{
    return offset_at(scene, pixel_size(scene), x, y);
}

template <class T>
std::vector<view_escape> view_escapes(const view_scene<T>& scene, view_method method)
{
    check_scene(scene);
    const view_reference<T> reference(scene.reference, offset_bound(scene));
    const T size = pixel_size(scene);
    const std::size_t width = static_cast<std::size_t>(scene.width);
    std::vector<view_escape> out(width * static_cast<std::size_t>(scene.height));

    // Rows are handed out one at a time: the rows near a minibrot cost
    // far more than the rest.  Each pixel is computed alone, so the result
    // does not depend on the number of threads.
    std::atomic<int> next_row{0};
    std::atomic<bool> stopped{false};
    auto work = [&] {
        for (int y; (y = next_row.fetch_add(1)) < scene.height;) {
            if (stopped.load() || (scene.stop && scene.stop())) {
                stopped = true;
                return;
            }
            for (int x = 0; x < scene.width; ++x) {
                const lowcomplex<T> d = offset_at(scene, size, x, y);
                out[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                    method == view_method::merged ? reference.escape(d, scene.max_iterations)
                                                  : reference.escape_stepwise(d, scene.max_iterations);
            }
        }
    };
    unsigned threads = scene.threads != 0 ? scene.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(scene.height));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (stopped) throw view_stopped{};
    return out;
}

template <class T>
rgba_image render_view(const view_scene<T>& scene)
{
    if (scene.supersample < 1 || scene.supersample > 16)
        throw std::invalid_argument("view: the supersample must be 1 to 16");
    // The samples are the pixels of the same view at supersample times the size.
    view_scene<T> fine = scene;
    fine.width = scene.width * scene.supersample;
    fine.height = scene.height * scene.supersample;
    const std::vector<view_escape> escapes = view_escapes(fine);
    const T size = pixel_size(scene);
    view_marks marks;
    for (const view_nucleus<T>& n : scene.nuclei) {
        nucleus_mark mark;
        mark.at = pixel_of(scene, size, n.offset);
        mark.period = n.period;
        if (n.domain_radius) mark.domain_radius = std::min(1e9, low_to_double(*n.domain_radius / size));
        marks.nuclei.push_back(mark);
    }
    if (scene.start) marks.start = pixel_of(scene, size, *scene.start);
    return paint_view(scene.width, scene.height, scene.supersample, escapes, marks);
}

#define VIEW_INSTANTIATE(T)                                                                              \
    template class view_reference<T>;                                                                    \
    template lowcomplex<T> view_pixel_offset<T>(const view_scene<T>&, int, int);                         \
    template std::vector<view_escape> view_escapes<T>(const view_scene<T>&, view_method);                \
    template rgba_image render_view<T>(const view_scene<T>&);

VIEW_INSTANTIATE(double)
VIEW_INSTANTIATE(long double)
VIEW_INSTANTIATE(floatexp)
