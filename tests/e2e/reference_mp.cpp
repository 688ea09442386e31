/*
 * Iterates an orbit in high-precision binary arithmetic and writes its values as rounded decimal
 * text. compute_mp_rows parses the start point, steps z and P together and passes each value to
 * format_number. That function scales the magnitude to one rounded integer and cuts the integer's
 * digits into whole part, fraction and exponent. mp_number_text takes the same path for a single
 * decimal, without an orbit.
 */
#include "reference_mp.h"

#include <gmp.h>
#include <mpfr.h>

#include <stdexcept>

namespace e2e {
namespace {

constexpr mpfr_prec_t orbit_bits = 1024;
// Wider than orbit_bits, so an orbit value is copied into it exactly and scaling by a power of ten
// adds an error far below the printed digits.
constexpr mpfr_prec_t format_bits = 4096;

// A small RAII wrapper, enough for the formulas below.
class big {
public:
    explicit big(mpfr_prec_t bits) { mpfr_init2(v, bits); mpfr_set_zero(v, 1); }
    // A copy takes the source's precision and is therefore exact; assignment below keeps the
    // target's precision and rounds to it.
    big(const big& o) { mpfr_init2(v, mpfr_get_prec(o.v)); mpfr_set(v, o.v, MPFR_RNDN); }
    big& operator=(const big& o) { mpfr_set(v, o.v, MPFR_RNDN); return *this; }
    ~big() { mpfr_clear(v); }
    mpfr_t v;
};

big parse(const std::string& decimal, mpfr_prec_t bits)
{
    big r(bits);
    char* end = nullptr;
    mpfr_strtofr(r.v, decimal.c_str(), &end, 10, MPFR_RNDN);
    // The first test catches a word with no number at its start, the second one with text left
    // over, as in "1.5x".
    if (end == decimal.c_str() || *end != '\0')
        throw std::invalid_argument("not a plain decimal number: " + decimal);
    return r;
}

std::string integer_text(const mpz_t n)
{
    // mpz_sizeinbase counts neither sign nor terminating null, hence the 2. It may also be one too
    // high in base 10, so the string is cut at the first null.
    std::string s(mpz_sizeinbase(n, 10) + 2, '\0');
    mpz_get_str(s.data(), 10, n);
    s.resize(s.find('\0'));
    return s;
}

// round(a * 10^shift) half up, for a >= 0, as an integer.
void scaled_half_up(mpz_t result, const mpfr_t a, long shift)
{
    // Adding 0.5 and rounding down gives half up: 0.125 with shift 2 becomes 12.5, then 13. A
    // negative shift drops digits before the point. The caller must have initialized result.
    big scaled(format_bits), ten(format_bits);
    mpfr_set_ui(ten.v, 10, MPFR_RNDN);
    mpfr_pow_si(ten.v, ten.v, shift, MPFR_RNDN);
    mpfr_mul(scaled.v, a, ten.v, MPFR_RNDN);
    mpfr_add_d(scaled.v, scaled.v, 0.5, MPFR_RNDN);
    mpfr_get_z(result, scaled.v, MPFR_RNDD);
}

void strip_zeros(std::string& digits_after_point)
{
    while (!digits_after_point.empty() && digits_after_point.back() == '0')
        digits_after_point.pop_back();
}

std::string format_number(const mpfr_t x, int precision)
{
    // Zero has no decimal exponent, and its logarithm below would be minus infinity.
    if (mpfr_zero_p(x)) return "0";
    const bool negative = mpfr_sgn(x) < 0;
    big a(format_bits);
    mpfr_abs(a.v, x, MPFR_RNDN);

    // e with 10^e < |x| <= 10^(e+1).
    big lg(64);
    mpfr_log10(lg.v, a.v, MPFR_RNDN);
    // The 64-bit logarithm is only a first guess; the two loops correct it by exact comparison.
    // 250 starts at e = 1 and is raised to 2. An exact power of ten gets the lower exponent, so
    // 100 has e = 1.
    long e = mpfr_get_si(lg.v, MPFR_RNDD) - 1;
    for (;;) {
        big upper(format_bits);
        mpfr_set_ui(upper.v, 10, MPFR_RNDN);
        mpfr_pow_si(upper.v, upper.v, e + 1, MPFR_RNDN);
        if (mpfr_lessequal_p(a.v, upper.v)) break;
        ++e;
    }
    for (;;) {
        big lower(format_bits);
        mpfr_set_ui(lower.v, 10, MPFR_RNDN);
        mpfr_pow_si(lower.v, lower.v, e, MPFR_RNDN);
        if (mpfr_greater_p(a.v, lower.v)) break;
        --e;
    }

    const long limit = negative ? 64 : 65;
    std::string out = negative ? "-" : "";
    mpz_t n;
    mpz_init(n);
    // Since 1e-4 itself has e = -5, it falls to the exponential branch. At precision 18 a positive
    // number stays in fixed notation up to e = 45.
    if (e >= -4 && e < limit - precision - 1) {
        scaled_half_up(n, a.v, precision);
        std::string digits = integer_text(n);
        // Pads so that one digit stands before the point: 0.05 at precision 3 scales to 50,
        // becomes "0050", and ends as "0.05".
        if (digits.size() < static_cast<std::size_t>(precision) + 1)
            digits.insert(0, static_cast<std::size_t>(precision) + 1 - digits.size(), '0');
        std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(precision));
        strip_zeros(fraction);
        out += digits.substr(0, digits.size() - static_cast<std::size_t>(precision));
        if (!fraction.empty()) out += "." + fraction;
    } else {
        // This shift leaves precision + 1 digits: 2.5e-7 at precision 3 gives 2500, printed as
        // "2.5e-07".
        scaled_half_up(n, a.v, precision - e);
        std::string digits = integer_text(n);
        // A carry to 10 (or a value of exactly 10^(e+1)) moves the exponent.
        if (digits.size() > static_cast<std::size_t>(precision) + 1) {
            // The digits are then a 1 followed by zeros, so only a zero is lost. At precision 3,
            // 9.9996e-7 rounds to 10000 and becomes "1e-06".
            digits.resize(static_cast<std::size_t>(precision) + 1);
            ++e;
        }
        std::string fraction = digits.substr(1);
        strip_zeros(fraction);
        out += digits.substr(0, 1);
        if (!fraction.empty()) out += "." + fraction;
        const long magnitude = e < 0 ? -e : e;
        out += e < 0 ? "e-" : "e+";
        if (magnitude < 10) out += "0";
        out += std::to_string(magnitude);
    }
    mpz_clear(n);
    return out;
}

}  // namespace

std::string mp_number_text(const std::string& decimal, int precision)
{
    return format_number(parse(decimal, format_bits).v, precision);
}

std::vector<row_text> compute_mp_rows(const std::string& re_word, const std::string& im_word,
                                      long last_k)
{
    const big cx = parse(re_word, orbit_bits), cy = parse(im_word, orbit_bits);
    big zx(orbit_bits), zy(orbit_bits), px(orbit_bits), py(orbit_bits), t(orbit_bits),
        u(orbit_bits), nz(orbit_bits), np(orbit_bits);
    // P starts at 1 and z at the constructor's zero. For c = -1 the first row is then "1 -1 0 4":
    // z = -1, P = -2.
    mpfr_set_ui(px.v, 1, MPFR_RNDN);
    std::vector<row_text> rows;
    for (long k = 1; k <= last_k; ++k) {
        // z <- z^2 + c
        mpfr_sqr(t.v, zx.v, MPFR_RNDN);
        mpfr_sqr(u.v, zy.v, MPFR_RNDN);
        mpfr_sub(t.v, t.v, u.v, MPFR_RNDN);
        mpfr_mul(u.v, zx.v, zy.v, MPFR_RNDN);
        mpfr_mul_2ui(u.v, u.v, 1, MPFR_RNDN);
        // t and u already hold all that is needed from the old z, so it may be overwritten from
        // here on.
        mpfr_add(zx.v, t.v, cx.v, MPFR_RNDN);
        mpfr_add(zy.v, u.v, cy.v, MPFR_RNDN);
        // P <- P * 2z
        mpfr_mul(t.v, px.v, zx.v, MPFR_RNDN);
        mpfr_mul(u.v, py.v, zy.v, MPFR_RNDN);
        mpfr_sub(t.v, t.v, u.v, MPFR_RNDN);
        mpfr_mul(u.v, px.v, zy.v, MPFR_RNDN);
        mpfr_fma(u.v, py.v, zx.v, u.v, MPFR_RNDN);
        // P is overwritten only now because both products above need its old parts, along with the
        // new z.
        mpfr_mul_2ui(px.v, t.v, 1, MPFR_RNDN);
        mpfr_mul_2ui(py.v, u.v, 1, MPFR_RNDN);
        // the two squared magnitudes
        mpfr_sqr(nz.v, zx.v, MPFR_RNDN);
        mpfr_fma(nz.v, zy.v, zy.v, nz.v, MPFR_RNDN);
        mpfr_sqr(np.v, px.v, MPFR_RNDN);
        mpfr_fma(np.v, py.v, py.v, np.v, MPFR_RNDN);

        // The test is strict, so an orbit that stays at |z| = 2, as for c = -2, goes on. The
        // escaping row is still stored before the loop ends.
        const bool escaped = mpfr_cmp_ui(nz.v, 4) > 0;
        std::string text = std::to_string(k) + " " +
                           format_number(zx.v, mpfr_sgn(zx.v) < 0 ? 18 : 19) + " " +
                           format_number(zy.v, mpfr_sgn(zy.v) < 0 ? 18 : 19) + " " +
                           format_number(np.v, 18) + "\n";
        rows.push_back({k, std::move(text), escaped});
        if (escaped) break;
    }
    return rows;
}

}  // namespace e2e
