// The parts of a run of nucleus-find shared by its arithmetics, and the deep
// run over a low type, run_deep<T>: a template that each low type compiles
// in a unit of its own (find_run_double.cpp, find_run_long_double.cpp,
// find_run_floatexp.cpp), so that the three compile side by side rather
// than one after another in find_run.cpp, on which a clean build waited.
// Only find_run.cpp and those units include this file.
#ifndef FIND_FIND_RUN_LOW_H
#define FIND_FIND_RUN_LOW_H

#include <mpfr.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bigreal.h"
#include "deep_search.h"
#include "find_run.h"
#include "floatexp.h"
#include "full_precision.h"

namespace find_run_detail {

using found_callback = std::function<void(const component_row&)>;

// c as the program read it (find_run.cpp).
std::string read_text(mpfr_srcptr x, const std::string& word);

// An evaluator that hands each new component on as soon as it is found.
template <class Evaluator, class Announce>
class announcing {
public:
    using component = typename Evaluator::component;

    announcing(Evaluator& inner, Announce announce) : inner_(inner), announce_(std::move(announce)) {}

    const std::vector<component>& components() const { return inner_.components(); }
    template <class C>
    walk_verdict walked(std::int32_t k, const C& z, bool partial)
    {
        return inner_.walked(k, z, partial);
    }
    template <class Progress>
    void prepare(std::int32_t p, Progress&& progress)
    {
        inner_.prepare(p, progress);
    }
    template <class Progress>
    bool evaluate(candidate_record& record, Progress&& progress)
    {
        const std::size_t before = inner_.components().size();
        const bool inside = inner_.evaluate(record, progress);
        if (inner_.components().size() > before) announce_(inner_.components().back());
        return inside;
    }

private:
    Evaluator& inner_;
    Announce announce_;
};

template <class T>
long double offset_part(const T& x)
{
    return as_long_double(x);
}

template <class Outcome>
void take_walk(find_report& report, Outcome&& walked, const find_settings& settings, const find_location& where)
{
    report.candidates = std::move(walked.candidates);
    report.partials = std::move(walked.partials);
    report.end.end = walked.end;
    report.end.last_step = walked.last_step;
    report.end.period = where.period;
    report.end.max_period = settings.max_period;
    report.end.max_candidates = settings.max_candidates;
}

inline search_options options_of(const find_location& where, const find_settings& settings)
{
    search_options o;
    o.period = where.period;
    o.max_period = settings.max_period;
    o.max_candidates = settings.max_candidates;
    return o;
}

// The parts of a component's place that the found components of every
// arithmetic carry alike; the offsets, size, center and bits are each
// run's own.
template <class Found>
found_place place_of(const Found& f)
{
    found_place place;
    place.period = f.period;
    place.contains_start = f.contains_start;
    place.size_re = floatexp(real(f.size));
    place.size_im = floatexp(imag(f.size));
    place.cardioid = f.cardioid;
    place.domain_bounded = f.domain_bounded;
    place.domain_radius = floatexp(f.domain_radius);
    return place;
}

// A center printed without a proof says why, in a note.
inline void note_uncertified(find_report& report)
{
    const component_row& row = report.rows.back();
    if (row.certified != "yes")
        report.end.notes.push_back("period " + row.period + ": not certified: " + row.certificate_note);
}

// The place of a component at any depth (of the search, or of the search
// by radius, find_disc.cpp).
template <class T>
found_place deep_place(const deep_component<T>& d)
{
    found_place place = place_of(d.found);
    place.offset_re = offset_part(d.found.center.re);
    place.offset_im = offset_part(d.found.center.im);
    place.log2_size = static_cast<long double>(log2_magnitude(abs(d.found.size)));
    place.center = d.center;
    place.bits = d.bits;
    return place;
}

// The rows and places of components of the search at any depth, lowest
// period first.
template <class T, class Evaluator>
void take_components(find_report& report, const Evaluator& evaluator)
{
    std::vector<deep_component<T>> found = evaluator.components();
    sort_by_period(found);
    for (const auto& d : found) {
        report.rows.push_back(row_of(d));
        note_uncertified(report);
        report.places.push_back(deep_place(d));
        if (d.found.contains_start && report.end.end == search_end::inside) report.end.inside_period = d.found.period;
    }
}

template <class T, class Found>
find_report run_deep(const find_location& where, const find_settings& settings, long bits,
                     search_listener* listener, const Found& found)
{
    // The walk runs in the full precision's arithmetic for those bits: the
    // kit at its wider widths, where it is faster than GNU MPFR, so that
    // the bits are rounded up to the width (as the deep solves round
    // theirs); a forced precision is kept as it is.
    const long walk_bits = settings.forced_bits > 0 ? bits : static_cast<long>(full_precision_bits(bits));
    find_report report;
    report.start_bits = walk_bits;
    report.end.bits = walk_bits;
    bigreal_precision at(walk_bits);
    bigcomplex c;
    const int rounded_re = mpfr_strtofr(c.re().raw(), where.real_word.c_str(), nullptr, 10, MPFR_RNDN);
    const int rounded_im = mpfr_strtofr(c.im().raw(), where.imag_word.c_str(), nullptr, 10, MPFR_RNDN);
    const bool exact = rounded_re == 0 && rounded_im == 0;
    report.end.exact_c = exact;
    report.end.c_re = read_text(c.re().get_mpfr(), where.real_word);
    report.end.c_im = read_text(c.im().get_mpfr(), where.imag_word);
    report.c = c;

    deep_search_options options;
    options.start_bits = walk_bits;
    options.forced_bits = settings.forced_bits;
    options.exact_start = exact;
    deep_evaluator<T> evaluator(c, options);
    auto tell = [&](const deep_component<T>& d) {
        if (found) found(row_of(d));
    };
    announcing<deep_evaluator<T>, decltype(tell)> announcer(evaluator, tell);
    with_precision(walk_bits, [&](auto edition) {
        using E = decltype(edition);
        take_walk(report,
                  component_search<E, decltype(announcer)>(full_value<E>(c), announcer, options_of(where, settings),
                                                           listener)
                      .run(),
                  settings, where);
    });
    take_components<T>(report, evaluator);
    if (report.rows.empty())
        report.end.none_reason = none_found_reason(report.candidates, report.end.end, report.end.last_step,
                                               low_edition<T>::newton_steps);
    return report;
}

// The deep run of each low type, compiled in the unit of that type.
#define FIND_RUN_DEEP(T)                                                                                      \
    find_report run_deep<T, found_callback>(const find_location&, const find_settings&, long, search_listener*, \
                                            const found_callback&)
extern template FIND_RUN_DEEP(double);
extern template FIND_RUN_DEEP(long double);
extern template FIND_RUN_DEEP(floatexp);

}  // namespace find_run_detail

#endif
