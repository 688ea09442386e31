#include "find_disc.h"

#include <mpfr.h>

#include <string>

#include "disc_search.h"
#include "find_run_low.h"
#include "full_precision.h"
#include "mp_edition.h"

namespace {

using find_run_detail::deep_place;
using find_run_detail::read_text;

// R as typed, rounded up and down (floatexp holds any exponent MPFR reads).
void radius_bounds(const std::string& word, floatexp& up, floatexp& down, std::string& text)
{
    mpfr_t r;
    mpfr_init2(r, 64);
    mpfr_set_str(r, word.c_str(), 10, MPFR_RNDU);
    up = disc_detail::up(disc_detail::fe(r));
    text = read_text(r, word);
    mpfr_set_str(r, word.c_str(), 10, MPFR_RNDD);
    down = disc_detail::down(disc_detail::fe(r));
    mpfr_clear(r);
}

std::string discs_text(int n) { return std::to_string(n) + (n == 1 ? " disc" : " discs"); }

template <class T>
find_report run_disc_in(const find_location& where, const find_settings& settings, long bits,
                        search_listener* listener, const std::function<void(const component_row&)>& found)
{
    const bool forced = settings.forced_bits > 0;
    const long walk_bits = forced ? bits : static_cast<long>(full_precision_bits(bits));
    // Each part of the disc walks a ball of its own, so the walks' steps
    // are the search's own default unless --max-period says otherwise (the
    // search's default of 10^7 steps a walk would make a disc that holds
    // no low nucleus, 38 parts, take 38 s instead of 0.4).
    const std::int32_t max_period = settings.max_period_given ? settings.max_period : disc_search_options{}.max_period;
    find_report report;
    report.start_bits = walk_bits;
    report.end.bits = walk_bits;
    report.end.max_period = max_period;
    report.end.max_discs = settings.max_discs;
    bigreal_precision at(walk_bits);
    bigcomplex c;
    mpfr_set_str(c.re().raw(), where.real_word.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(c.im().raw(), where.imag_word.c_str(), 10, MPFR_RNDN);
    report.end.c_re = read_text(c.re().get_mpfr(), where.real_word);
    report.end.c_im = read_text(c.im().get_mpfr(), where.imag_word);
    report.c = c;
    floatexp r_up, r_down;
    radius_bounds(settings.radius_word, r_up, r_down, report.end.radius);

    disc_search_options options;
    options.max_period = max_period;
    options.max_discs = settings.max_discs;
    options.bits = walk_bits;
    options.forced = forced;
    search_progress state;
    state.last_step = max_period;
    const auto progress = [&](std::int32_t step, int discs, std::int32_t solving, const solve_phase& phase) {
        if (!listener) return;
        if (step > 0) state.step = step;
        state.candidates = discs;
        state.solving = solving;
        state.phase = phase;
        listener->progress(state);
    };
    const bool plot = listener && listener->wants_orbit();
    const auto orbit_point = [&](std::int32_t k, const auto& z) {
        if (!plot) return;
        const floatexp m = disc_detail::magnitude_of(z);
        listener->orbit_point(k, (m * m).to_long_double());
    };
    const disc_result<T> result = search_disc<T>(c, walk_bits, r_up, r_down, options, progress, orbit_point);

    report.end.discs = result.discs;
    report.end.last_step = result.last_step;
    if (result.best) {
        deep_component<T> d = *result.best;
        if (d.bits == mp_edition::precision_bits) {
            // A center of the kit's bits is written as the kit writes it.
            d.kit = true;
            d.kit_text_re = mp_edition::center_text(mpreal(d.center.re().get_mpfr()));
            d.kit_text_im = mp_edition::center_text(mpreal(d.center.im().get_mpfr()));
        }
        report.rows.push_back(row_of(d));
        find_run_detail::note_uncertified(report);
        report.places.push_back(deep_place(d));
        report.end.inside_period = d.found.period;
        if (found && result.end == disc_end::proven) found(report.rows.back());
    }
    const std::string within = " within " + report.end.radius + " of c";
    switch (result.end) {
    case disc_end::proven:
        report.end.end = search_end::inside;
        break;
    case disc_end::escaped:
        report.end.end = search_end::escaped;
        report.end.none_reason = "no nucleus lies" + within + ": the ball of every part of the disc escaped";
        break;
    case disc_end::step_limit:
        report.end.end = search_end::step_limit;
        report.end.none_reason = "no nucleus of period up to " + std::to_string(max_period) +
                             " lies" + within;
        break;
    case disc_end::work_limit:
        report.end.end = search_end::work_limit;
        report.end.disc_lower = result.lower_bound;
        report.end.disc_finest = result.finest;
        report.end.none_reason =
                             (result.finest ? std::string("a part of the disc reached 2^-40 of its radius")
                                            : "the limit of " + discs_text(settings.max_discs) + " (--disc-limit) came first") +
                             "; the lowest period of a nucleus" + within + " is at least " +
                             std::to_string(result.lower_bound);
        if (found && result.best) found(report.rows.back());
        break;
    case disc_end::interrupted:
        report.end.end = search_end::interrupted;
        report.end.none_reason = "interrupted";
        if (found && result.best) found(report.rows.back());
        break;
    }
    return report;
}

}  // namespace

find_report run_disc(const find_location& where, const find_settings& settings, long bits,
                     search_listener* listener, const std::function<void(const component_row&)>& found)
{
    // The low type of the solves as for the search (find_run.cpp): the
    // fastest that carries the offsets and derivatives at these bits.
    if (bits <= 460) return run_disc_in<double>(where, settings, bits, listener, found);
    if (bits <= 6000) return run_disc_in<long double>(where, settings, bits, listener, found);
    return run_disc_in<floatexp>(where, settings, bits, listener, found);
}
