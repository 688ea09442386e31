/*
 * Computes an orbit with MPFR numbers held to the precision and range of an x87 extended real,
 * then turns its rows into pager text. Words enter through ext::from_word, the cx operators build
 * complex arithmetic from single rounded ext operations, and value() hands results out as long
 * double. The ext arithmetic relies on an extended_range being alive, because MPFR takes its
 * exponent limits from global state.
 */
#include "reference_orbit.h"

#include <mpfr.h>

#include <stdexcept>

#include "page_layout.h"

namespace e2e {
namespace {

// An MPFR number that behaves like one x87 extended real: 64-bit
// significand, the extended exponent range with its denormals, every
// operation rounded to nearest (ties to even) by itself.
class ext {
public:
    ext() { mpfr_init2(v_, 64); mpfr_set_zero(v_, 1); }
    ext(const ext& o) { mpfr_init2(v_, 64); mpfr_set(v_, o.v_, MPFR_RNDN); }
    ext& operator=(const ext& o) { mpfr_set(v_, o.v_, MPFR_RNDN); return *this; }
    ~ext() { mpfr_clear(v_); }

    static ext from_word(const std::string& word)
    {
        ext r;
        char* end = nullptr;
        const int t = mpfr_strtofr(r.v_, word.c_str(), &end, 10, MPFR_RNDN);
        if (end == word.c_str() || *end != '\0')
            throw std::invalid_argument("not a plain decimal number: " + word);
        // The ternary value tells fix which way the first rounding went, so that rounding again to
        // a denormal's shorter significand does not round twice in the same direction.
        r.fix(t);
        return r;
    }
    static ext of(long v)
    {
        ext r;
        r.fix(mpfr_set_si(r.v_, v, MPFR_RNDN));
        return r;
    }

    friend ext operator+(const ext& a, const ext& b) { ext r; r.fix(mpfr_add(r.v_, a.v_, b.v_, MPFR_RNDN)); return r; }
    friend ext operator-(const ext& a, const ext& b) { ext r; r.fix(mpfr_sub(r.v_, a.v_, b.v_, MPFR_RNDN)); return r; }
    friend ext operator*(const ext& a, const ext& b) { ext r; r.fix(mpfr_mul(r.v_, a.v_, b.v_, MPFR_RNDN)); return r; }
    friend bool operator>(const ext& a, const ext& b) { return mpfr_greater_p(a.v_, b.v_) != 0; }

    bool is_inf() const { return mpfr_inf_p(v_) != 0; }
    long double value() const { return mpfr_get_ld(v_, MPFR_RNDN); }

private:
    // Denormal results get the coarser significand of the x87 denormals.
    void fix(int ternary) { mpfr_subnormalize(v_, ternary, MPFR_RNDN); }

    mpfr_t v_;
};

struct cx {
    ext x, y;
};

// Each product and each sum rounds separately; a fused operation or a regrouping could change the
// last bit.
cx operator*(const cx& a, const cx& b) { return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x}; }
cx operator+(const cx& a, const cx& b) { return {a.x + b.x, a.y + b.y}; }
ext norm(const cx& a) { return a.x * a.x + a.y * a.y; }

// Sets the extended exponent range while it lives: the largest finite value
// is just below 2^16384, the smallest denormal is 2^-16445.
class extended_range {
public:
    extended_range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax())
    {
        // MPFR significands lie in [1/2, 1), so exponent -16444 gives a smallest value of
        // 2^-16445. The destructor puts back the caller's limits.
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
    }
    ~extended_range()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }

private:
    mpfr_exp_t emin_, emax_;
};

}  // namespace

extended_orbit compute_extended_orbit(const std::string& re_word, const std::string& im_word,
                                      long last_k)
{
    // Must come before the first number is read, since parsing already rounds and overflows by
    // these limits.
    extended_range range;
    extended_orbit orbit;
    const cx c{ext::from_word(re_word), ext::from_word(im_word)};
    const cx two{ext::of(2), ext::of(0)};
    const ext four = ext::of(4);
    cx z{ext::of(0), ext::of(0)};
    cx P{ext::of(1), ext::of(0)};
    for (long k = 1; k <= last_k; ++k) {
        z = z * z + c;
        // Uses the z just computed, so row k holds P after k factors of 2z.
        P = P * (two * z);
        const ext norm_z = norm(z);
        const ext norm_p = norm(P);
        // Checked before the row is stored: an overflow at step k leaves rows 1 to k - 1 and sets
        // the flag.
        if (norm_z.is_inf() || norm_p.is_inf()) {
            orbit.overflowed = true;
            break;
        }
        // A squared magnitude of exactly 4 does not count as escaped.
        const bool escaped = norm_z > four;
        orbit.rows.push_back({k, z.x.value(), z.y.value(), norm_p.value(), escaped});
        if (escaped) break;
    }
    return orbit;
}

long double round_to_extended(const std::string& word)
{
    // Needed for a single word too: without it, very small or very large words would not become
    // denormals or infinity as in the extended format.
    extended_range range;
    return ext::from_word(word).value();
}

std::string ld_pager_text(const std::vector<orbit_row>& rows, long pages, bool trailing_header)
{
    std::vector<row_text> texts;
    // The escape flag travels with each text because pager_text ends the page on it.
    for (const auto& r : rows)
        texts.push_back({r.k, ld_text::row(r.k, r.re, r.im, r.norm_p), r.escaped});
    return pager_text(ld_text::geometry(), texts, pages, trailing_header);
}

}  // namespace e2e
