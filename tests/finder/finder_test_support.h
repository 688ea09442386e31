// Helpers shared by the stage tests of both editions: number comparisons
// that only use the strict comparisons both real types have, and the
// reference centers (the counting edition is in edition_support.h).
#ifndef FINDER_TEST_SUPPORT_H
#define FINDER_TEST_SUPPORT_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "edition_support.h"
#include "ld_edition.h"
#include "mp_edition.h"

// Exact equality by the strict comparisons alone (the only ones every real
// type of the finder offers).
template <class R>
bool same_value(const R& a, const R& b)
{
    return !(a < b) && !(b < a);
}
inline bool same_value(long double a, long double b) { return a == b; }

// Whether `got` agrees with the decimal `reference` to `digits` significant
// digits: |got - reference| < half a unit in the digits-th place.
inline ::testing::AssertionResult agrees_to(long double got, const char* reference, int digits)
{
    const long double ref = std::strtold(reference, nullptr);
    const int e = static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(ref)))));
    const long double bound = 0.5L * std::pow(10.0L, static_cast<long double>(e - digits + 1));
    const long double off = std::fabs(got - ref);
    if (off < bound) return ::testing::AssertionSuccess();
    char text[128];
    std::snprintf(text, sizeof text, "%.25Le is %.3Le off %s (allowed %.1Le)", got, off, reference,
                  bound);
    return ::testing::AssertionFailure() << text;
}

inline ::testing::AssertionResult agrees_to(const mpreal& got, const char* reference, int digits)
{
    const mpreal ref(reference, std::strlen(reference));
    const double approx = std::strtod(reference, nullptr);
    const int e = static_cast<int>(std::floor(std::log10(std::fabs(approx))));
    char bound_text[32];
    std::snprintf(bound_text, sizeof bound_text, "5e%d", e - digits);
    const mpreal bound(bound_text, std::strlen(bound_text));
    // Two values this close differ by an exactly representable amount.
    mpreal off = got - ref;
    if (off < mpreal(0.0L)) off = -off;
    if (off < bound) return ::testing::AssertionSuccess();
    std::ostringstream shown;
    shown.precision(50);
    shown << got << " is " << off << " off " << reference << " (allowed " << bound_text << ")";
    return ::testing::AssertionFailure() << shown.str();
}

// The example components: start point, period, and the center to 60 digits
// as printed by reference_centers.py (Newton's method in decimal arithmetic
// at 100 and 140 digits, independent of the code under test).
struct example_center {
    std::int32_t period;
    const char* start_re;
    const char* start_im;
    const char* center_re;
    const char* center_im;
};

inline const example_center example_centers[] = {
    {4, "-0.125", "1.25", "-0.156520166833755061798986650787819313900106498358888140033309",
     "1.03224710892283180167160153243019379357822420874562853375822"},
    {304, "-0.31858988", "0.62252567",
     "-0.318590930805574860965476148681479398923983746389626659924488",
     "0.622525086442532124662541421304336555562275657353013209292527"},
    {1900, "-0.31856978", "0.62255716",
     "-0.318569781551786128413303605957211117819705305354516954141187",
     "0.622557157465553251042172370202165845939277790128403639075175"},
    {3275, "-0.3053724787377", "0.6211969839166",
     "-0.305372478737719552363627602779739093361790060495637808557522",
     "0.621196983916585383832267924536498488381013702782047844238402"},
};

inline void PrintTo(const example_center& c, std::ostream* os) { *os << "period " << c.period; }

// Significant digits each edition must reach at the example centers.
template <class E>
constexpr int center_digits = 0;
template <>
inline constexpr int center_digits<ld_edition> = 17;
template <>
inline constexpr int center_digits<mp_edition> = 45;

using both_editions = ::testing::Types<ld_edition, mp_edition>;

struct edition_names {
    template <class E>
    static std::string GetName(int)
    {
        return std::is_same_v<E, ld_edition> ? "ld" : "mp";
    }
};

#endif
