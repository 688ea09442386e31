#include "find_run.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bigreal.h"
#include "decimal_digits.h"
#include "decimal_scan.h"
#include "deep_search.h"
#include "find_disc.h"
#include "find_run_low.h"
#include "full_precision.h"
#include "ld_edition.h"
#include "mp_edition.h"

namespace find_run_detail {

// Significant digits of a decimal word: those of its mantissa from the
// first nonzero one on (trailing zeros count: they were typed).
int significant_digits(const std::string& word)
{
    const decimal_number n = scan_decimal(word.data(), word.size());
    int digits = 0;
    bool leading = true;
    for (std::size_t i = n.mantissa_begin; i < n.mantissa_end; ++i) {
        const char ch = word[i];
        if (ch < '0' || ch > '9') continue;
        if (leading && ch == '0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// c as the program read it: as many significant digits as the word has
// (so that a word read exactly comes back as typed, and one that was not,
// say a part below the kit's range read as 0, shows what became of it).
std::string read_text(mpfr_srcptr x, const std::string& word)
{
    if (mpfr_zero_p(x)) return "0";
    const int digits = std::max(1, significant_digits(word));
    char* text = nullptr;
    if (mpfr_asprintf(&text, "%.*Rg", digits, x) < 0 || !text) return word;
    std::string out(text);
    mpfr_free_str(text);
    return without_negative_zero(out);
}

std::string read_text(long double x, const std::string& word)
{
    mpfr_t v;
    mpfr_init2(v, 64);
    mpfr_set_ld(v, x, MPFR_RNDN);
    std::string out = read_text(v, word);
    mpfr_clear(v);
    return out;
}

}  // namespace find_run_detail

using namespace find_run_detail;

namespace {

template <class Found>
find_report run_kit(const find_location& where, const find_settings& settings, search_listener* listener,
                    const Found& found)
{
    using T = long double;
    find_report report;
    report.start_bits = mp_edition::precision_bits;
    report.end.bits = mp_edition::precision_bits;
    const mpcomplex c(mp_edition::word_to_real(where.real_word.c_str()),
                      mp_edition::word_to_real(where.imag_word.c_str()));
    report.end.c_re = read_text(c.re().get_mpfr(), where.real_word);
    report.end.c_im = read_text(c.im().get_mpfr(), where.imag_word);
    report.c = big_value(c);

    // Whether the kit holds c exactly as typed: the words read at its bits
    // without rounding.
    deep_search_options options;
    {
        mpfr_t x;
        mpfr_init2(x, mp_edition::precision_bits);
        options.exact_start = mpfr_strtofr(x, where.real_word.c_str(), nullptr, 10, MPFR_RNDN) == 0 &&
                              mpfr_cmp(x, c.re().get_mpfr()) == 0 &&
                              mpfr_strtofr(x, where.imag_word.c_str(), nullptr, 10, MPFR_RNDN) == 0 &&
                              mpfr_cmp(x, c.im().get_mpfr()) == 0;
        mpfr_clear(x);
    }
    report.end.exact_c = options.exact_start;
    kit_evaluator<mp_edition, T> evaluator(c, options);
    auto tell = [&](const deep_component<T>& d) {
        if (found) found(row_of(d));
    };
    announcing<kit_evaluator<mp_edition, T>, decltype(tell)> announcer(evaluator, tell);
    take_walk(report,
              component_search<mp_edition, decltype(announcer)>(c, announcer, options_of(where, settings), listener)
                  .run(),
              settings, where);
    take_components<T>(report, evaluator);
    if (report.rows.empty())
        report.end.none_reason = none_found_reason(report.candidates, report.end.end, report.end.last_step,
                                               mp_edition::newton_steps);
    return report;
}

// Whether the decimal word is the long double x exactly.
bool held_exactly(const std::string& word, long double x)
{
    mpfr_t v;
    mpfr_init2(v, 64);
    const int rounded = mpfr_strtofr(v, word.c_str(), nullptr, 10, MPFR_RNDN);
    const bool same = rounded == 0 && std::isfinite(x) && mpfr_cmp_ld(v, x) == 0;
    mpfr_clear(v);
    return same;
}

// A long double to 21 significant digits, which tell every one apart.
std::string ld_text(long double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", x);
    return without_negative_zero(text);
}

// A value of the long-double edition in full precision, exactly.
bigcomplex big_of(const ldcomplex& z)
{
    bigreal_precision at(ld_edition::precision_bits);
    return bigcomplex(bigreal(real(z)), bigreal(imag(z)));
}

// The long-double edition knows the limit of its precision: a component
// smaller than about 2^-60 |c| has no center that 64 bits can tell from its
// neighbours', and is reported as beyond it rather than with a center.
constexpr long double ld_resolution = 0x1p-60L;

// A row of the long-double edition with the proof of its center as printed
// (18 digits), made on the orbit of that center in the 176-bit kit: the
// proof is of the decimal, whichever arithmetic found it.
component_row ld_row_of(const found_component<ld_edition>& f)
{
    component_row row = row_of(f);
    const mpcomplex at(mpreal(real(f.center)), mpreal(imag(f.center)));
    const auto Z = proof_orbit<mp_edition>(at, f.period);
    constexpr int digits = 18;
    certify_row(row,
                prove_nucleus<long double>(f.period, Z, big_of(f.center), mp_edition::precision_bits,
                                           certificate_radius(digits)),
                digits);
    return row;
}

template <class Found>
find_report run_ld(const find_location& where, const find_settings& settings, search_listener* listener,
                   const Found& found)
{
    using E = ld_edition;
    find_report report;
    report.start_bits = E::precision_bits;
    report.end.bits = E::precision_bits;
    const ldcomplex c(E::word_to_real(where.real_word.c_str()), E::word_to_real(where.imag_word.c_str()));
    // A word the 80-bit format holds exactly is echoed as read; one it
    // rounds, as typed, with a note of the number held: every answer below
    // is of that number, not of the one typed.
    const bool exact_re = held_exactly(where.real_word, real(c));
    const bool exact_im = held_exactly(where.imag_word, imag(c));
    report.end.c_re = exact_re ? read_text(real(c), where.real_word) : where.real_word;
    report.end.c_im = exact_im ? read_text(imag(c), where.imag_word) : where.imag_word;
    if (!exact_re || !exact_im) {
        const std::string im = ld_text(imag(c));
        const bool minus = im[0] == '-';
        report.end.notes.push_back("c was rounded to 64-bit extended reals: " + ld_text(real(c)) +
                                   (minus ? " - " : " + ") + (minus ? im.substr(1) : im) + "i");
    }
    report.c = big_of(c);
    const long double scale = std::max(1.0L, abs(c));
    const auto beyond = [&](const found_component<E>& f) { return abs(f.size) < ld_resolution * scale; };

    direct_evaluator<E> evaluator(c);
    auto tell = [&](const found_component<E>& f) {
        if (found && !beyond(f)) found(ld_row_of(f));
    };
    announcing<direct_evaluator<E>, decltype(tell)> announcer(evaluator, tell);
    take_walk(report, component_search<E, decltype(announcer)>(c, announcer, options_of(where, settings), listener).run(),
              settings, where);
    auto components = evaluator.components();
    sort_by_period(components);
    std::string too_small;
    for (const auto& f : components) {
        if (beyond(f)) {
            if (too_small.empty()) {
                too_small = "period " + std::to_string(f.period) + ": the component (size " +
                            magnitude_text(abs(f.size)) +
                            ") is smaller than 80-bit extended reals resolve; run without --ld for its center";
            }
            continue;
        }
        report.rows.push_back(ld_row_of(f));
        note_uncertified(report);
        found_place place = place_of(f);
        place.offset_re = real(f.center) - real(c);
        place.offset_im = imag(f.center) - imag(c);
        place.log2_size = std::log2(abs(f.size));
        place.center = big_of(f.center);
        place.bits = E::precision_bits;
        report.places.push_back(std::move(place));
        if (f.contains_start && report.end.end == search_end::inside) report.end.inside_period = f.period;
    }
    if (!too_small.empty()) report.end.notes.push_back(too_small);
    if (report.rows.empty()) {
        report.end.none_reason = !too_small.empty()
                                     ? too_small
                                     : none_found_reason(report.candidates, report.end.end, report.end.last_step,
                                                         E::newton_steps);
    }
    return report;
}

}  // namespace

bool decimal_in_range(const std::string& word)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_strtofr(x, word.c_str(), nullptr, 10, MPFR_RNDN);
    const bool in = mpfr_zero_p(x) || (mpfr_regular_p(x) && mpfr_get_exp(x) <= mfloat_detail::exp_max);
    mpfr_clear(x);
    return in;
}

long start_bits_of(const std::string& real_word, const std::string& imag_word)
{
    const int digits = std::max(significant_digits(real_word), significant_digits(imag_word));
    const long bits = static_cast<long>(std::ceil(digits * log2_of_10)) + 8;
    return std::max<long>(mp_edition::precision_bits, bits);
}

namespace {

find_report run_at_precision(const find_location& where, const find_settings& settings, search_listener* listener,
                             const std::function<void(const component_row&)>& found)
{
    if (settings.ld) return run_ld(where, settings, listener, found);
    long bits = settings.forced_bits > 0 ? settings.forced_bits : start_bits_of(where.real_word, where.imag_word);
    if (settings.forced_bits == 0 && !settings.radius_word.empty()) {
        // A view of radius R asks for about 64 bits below R.
        mpfr_t r;
        mpfr_init2(r, 64);
        mpfr_set_str(r, settings.radius_word.c_str(), 10, MPFR_RNDN);
        const long below = mpfr_zero_p(r) ? 0 : -static_cast<long>(mpfr_get_exp(r));
        mpfr_clear(r);
        bits = std::max(bits, below + 72);
    }
    if (!settings.radius_word.empty()) return run_disc(where, settings, bits, listener, found);
    if (settings.forced_bits == 0 && bits <= mp_edition::precision_bits)
        return run_kit(where, settings, listener, found);
    // double carries the offsets and derivatives of components down to about
    // 1e-120, and long double to about 1e-1800 (the squares of the
    // derivatives, about 1/size, stay below the guards of low_traits);
    // floatexp beyond.  The faster type is taken where it reaches: the
    // perturbed passes are half of a deep solve.
    if (bits <= 460) return run_deep<double>(where, settings, bits, listener, found);
    if (bits <= 6000) return run_deep<long double>(where, settings, bits, listener, found);
    return run_deep<floatexp>(where, settings, bits, listener, found);
}

}  // namespace

find_report run_find_location(const find_location& where, const find_settings& settings,
                              search_listener* listener, const std::function<void(const component_row&)>& found)
{
    find_report report = run_at_precision(where, settings, listener, found);
    if (settings.forced_bits > 0 && report.end.end != search_end::single_period) {
        // A forced precision that cannot solve a candidate: said, since the
        // search would otherwise go on past it as if there were nothing there.
        for (const auto& r : report.candidates) {
            if (r.outcome != candidate_outcome::precision_limit) continue;
            bool listed = false;
            for (const auto& row : report.rows) listed = listed || row.period == std::to_string(r.period);
            if (listed) continue;
            report.end.stalled.push_back(r.period);
            report.end.notes.push_back("period " + std::to_string(r.period) +
                                       ": Newton's method stalled at the limit of the working precision of " +
                                       std::to_string(settings.forced_bits) + " bits (--precision); more may solve it");
        }
    }
    report.end.found = !report.rows.empty();
    return report;
}

std::string start_text(mpfr_srcptr x, const std::string& word) { return read_text(x, word); }
