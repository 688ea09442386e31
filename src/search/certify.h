// The proof that a printed center is there: a disc around it that holds
// exactly one root of z_p(c) = 0, and that root of least period p.
//
// Theorem (Krawczyk, Newton-Kantorovich).  Let N(c) = c - Y z_p(c) for a
// complex Y != 0, and D = D(c1, R) a closed disc.  If
//     kappa = sup over D of |1 - Y z_p'(c)| < 1   and
//     |Y z_p(c1)| <= (1 - kappa) r   for some r <= R,
// then N is a contraction of D(c1, r) into itself and of factor kappa on D:
// z_p has exactly one root in D(c1, r), and no other in D.  If moreover
// |z_d(c)| > 0 over D for every proper divisor d of p, that root is a
// nucleus of least period p (a shorter period would divide p).
//
// How the bounds are made.  c0 = c_ref, the point of the deep solve's last
// reference orbit (or the kit's center), whose orbit Z^_n was made at `bits`
// with every real operation rounded to nearest, and kept in the low type T
// as Z~_n; the proof is made at c1 = c0 + delta, the center the solve
// found, along the perturbed orbit eps~_n of delta in T (as the solve's
// own perturbed orbits), its roundings bounded relative to eps~ itself.
// Interval boxes over the disc would overestimate by a factor that grows
// with the period; instead scalar recurrences, rounded up
// (ubump or umag below), bound how far the orbit of any c in D can be
// from the orbit kept (with u = 2^-bits, t = 2^(1 - digits of T)):
//   |Z^_n| <= A_n = |Z~_n| (1 + t) + tiny
//   rounding of a step:  |Z^_{n+1} - (Z^_n^2 + c0)| <= u_n = 8u (A_n^2 + A_1)
//   K_1 = R, K_{n+1} = 2 (A_n + |eps~_n|) K_n + K_n^2 + R + u_n + (eps~'s
//   own rounding and Z~ against Z^ in it)  >=  |z_n(c) - Z^_n - eps~_n|
//   G_n = K_n + t (|Z~_n| + |S_n|) + tiny  >=  |z_n(c) - S_n|
// for S_n = Z~_n + eps~_n in T, and the same at c1 alone (R = 0) for
// |z_p(c1)|.  The derivative D~_n is carried in T along S_n (D~_1 = 1,
// D~_{n+1} = 2 S_n D~_n + 1, rounding of a step at most 16 units of T's
// last place of 2|S_n||D~_n| + 1), and
//   F_1 = 0, F_{n+1} = 2|S_n| F_n + 2 G_n (|D~_n| + F_n) + s_n
// bounds |z_n'(c) - D~_n| over D.  With Y = 1/D~_p exactly,
// kappa <= F_p / |D~_p| and |Y z_p(c1)| <= (|S_p| + t (...) + K0_p) / |D~_p|.
//
// The printed center c_p is a decimal, not c1: certify_printed takes its
// exact value (between two MPFR roundings of the text), d = |c_p - c1|, and
// proves the disc D(c_p, r + d), which holds the root and lies in D(c1, R)
// when r + 2d <= R: so it holds that one root and no other.  It is the
// error bound printed, rounded up, and it must not exceed one unit of the
// last digit printed.
//
// Where eps~ in T cannot carry the bound to the last digit (a round's
// center a few sizes off, long double's rounding of eps grown with p above
// the digits), prove_wide carries the offset in pairs of long doubles
// along Z~ and its second words (wide_offset.h), the same recurrences with
// the pairs' rounding (2^-118 of each step's terms, and 2^-125 |Z~| for
// the second words against Z^) in place of T's, and proves the Newton
// point c2 = c1 - Y z_p(c1): N being a contraction of factor kappa on D
// that fixes the root, |c2 - root| <= kappa r plus the roundings of c2.
//
// What is not proved: that the search found every component on the way to
// c (the atom domains are a heuristic); the disc and the period are.
#ifndef FINDER_CERTIFY_H
#define FINDER_CERTIFY_H

#include <mpfr.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bigreal.h"
#include "component.h"
#include "floatexp.h"
#include "lowcomplex.h"
#include "perturbation.h"
#include "wide_offset.h"

// A magnitude m 2^e (m = 0, or 1 <= m < 2, a double), every operation
// rounded up: the result of each is at least the exact one.  The double
// operations round to nearest, within half a unit of m's last place, and
// the result is then moved one unit up; the exponent is a separate
// integer, so no depth leaves the range.  No rounding mode is changed.
class umag {
public:
    umag() = default;
    // x >= 0, exactly.
    static umag of(double x) { return x > 0 ? parts(x, 0) : umag(); }
    // A lower bound, for a value given as rounded down (as 2^k).
    static umag power_of_two(std::int64_t k) { return raw(1.0, k); }

    bool zero() const { return m_ == 0.0; }
    bool finite() const { return true; }
    // Every operation already rounds up.
    static umag up(const umag& x) { return x; }
    double significand() const { return m_; }
    std::int64_t exponent() const { return e_; }

    friend umag operator*(const umag& a, const umag& b)
    {
        if (a.zero() || b.zero()) return umag();
        return near(up(a.m_ * b.m_), a.e_ + b.e_);
    }
    friend umag operator+(const umag& a, const umag& b)
    {
        if (a.zero()) return b;
        if (b.zero()) return a;
        const umag& big = a.e_ >= b.e_ ? a : b;
        const umag& small = a.e_ >= b.e_ ? b : a;
        const std::int64_t gap = big.e_ - small.e_;
        // The small one is below 2^(e - 59), less than one unit of the
        // big one's last place, which up() adds.
        if (gap > 60) return near(up(big.m_), big.e_);
        return near(up(big.m_ + small.m_ * exact_power(-static_cast<int>(gap))), big.e_);
    }
    // An upper bound of a / b for b a lower bound of the divisor.
    friend umag operator/(const umag& a, const umag& b)
    {
        if (a.zero()) return umag();
        return near(up(a.m_ / b.m_), a.e_ - b.e_);
    }
    umag twice() const { return zero() ? umag() : raw(m_, e_ + 1); }
    umag square() const { return *this * *this; }
    umag sqrt() const
    {
        if (zero()) return umag();
        const bool odd = (e_ % 2) != 0;
        const double m = odd ? m_ * 2 : m_;
        const std::int64_t e = odd ? e_ - 1 : e_;
        return near(up(std::sqrt(m)), e / 2);
    }
    // A value no larger than this one's exact value when this one is an
    // upper bound made by a few rounded-up operations (relative excess
    // below 2^-40): for the divisors of the proof.
    umag lower() const
    {
        if (zero()) return umag();
        return parts(down(down(m_ * (1.0 - 0x1p-40))), e_);
    }

    friend bool operator<=(const umag& a, const umag& b) { return !(b < a); }
    friend bool operator<(const umag& a, const umag& b)
    {
        if (a.zero()) return !b.zero();
        if (b.zero()) return false;
        if (a.e_ != b.e_) return a.e_ < b.e_;
        return a.m_ < b.m_;
    }

    // log2 of the value, roughly (for messages and tests).
    double log2() const { return zero() ? -INFINITY : static_cast<double>(e_) + std::log2(m_); }

private:
    static umag raw(double m, std::int64_t e)
    {
        umag u;
        u.m_ = m;
        u.e_ = e;
        return u;
    }
    // m 2^e for 1/2 <= m < 4 (what a product, sum, quotient or root of
    // significands in [1, 2) gives, moved up), exactly, brought to
    // 1 <= m < 2 by a power of two.
    static umag near(double m, std::int64_t e)
    {
        while (m >= 2.0) m *= 0.5, ++e;  // twice at most, for m = 4
        if (m < 1.0) m *= 2.0, --e;
        return raw(m, e);
    }
    // 2^k for -60 <= k <= 0, exactly.
    static double exact_power(int k) { return 1.0 / static_cast<double>(std::uint64_t{1} << -k); }
    // m 2^e with m > 0 a finite double, exactly, brought to 1 <= m < 2.
    static umag parts(double m, std::int64_t e)
    {
        int k = 0;
        const double f = std::frexp(m, &k);  // 1/2 <= f < 1, exact
        return raw(f * 2, e + k - 1);
    }
    // The next double above a positive x, and below.
    static double up(double x)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        ++bits;
        std::memcpy(&x, &bits, sizeof bits);
        return x;
    }
    static double down(double x)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        --bits;
        std::memcpy(&x, &bits, sizeof bits);
        return x;
    }

    double m_ = 0.0;
    std::int64_t e_ = 0;
};

// |x| rounded up, for each low type.
inline umag umag_abs(double x) { return umag::of(std::fabs(x)); }
inline umag umag_abs(long double x)
{
    if (x == 0.0L) return umag();
    int k = 0;
    const long double f = std::frexp(std::fabs(x), &k);  // exact
    const double d = static_cast<double>(f);              // to nearest
    umag m = umag::of(d);
    // Nearest may lie below: one unit of d's last place more covers it.
    if (static_cast<long double>(d) < f) m = m + umag::of(std::ldexp(1.0, -53));
    return m * umag::power_of_two(k);
}
inline umag umag_abs(const floatexp& x)
{
    if (x.is_zero()) return umag();
    return umag::of(std::fabs(x.significand())) * umag::power_of_two(x.exponent());
}
template <class T>
umag umag_abs(const lowcomplex<T>& z)
{
    return (umag_abs(z.re).square() + umag_abs(z.im).square()).sqrt();
}

// Magnitudes on a long double, for the orbits of double and long double
// (whose magnitudes, down to 2^-6000 and up to 2^6000, lie inside its
// range), several times faster than umag: the operations round to
// nearest, and up() moves a result up by a relative 2^-56.  A value made
// of non-negative inputs by at most 200 sums, products and square roots in
// a row (none of these is below the exact result by more than a relative
// 2^-64 each, when nothing underflows) is thus an upper bound once up() is
// applied to it; the proof applies it to every quantity it carries from
// step to step, and runs again in umag when anything underflowed (the
// floating-point flag tells).  An overflow is an infinity, which no test
// of the proof passes.
class ubump {
public:
    ubump() = default;
    static ubump of(long double x) { return raw(x); }  // x >= 0, exactly
    static ubump power_of_two(std::int64_t k)
    {
        // Below the range: the least subnormal, above the value.
        return raw(k < -16445 ? 0x1p-16445L : std::ldexp(1.0L, static_cast<int>(k)));
    }
    static ubump from(const umag& x)
    {
        return x.zero() ? ubump()
                        : up(raw(std::ldexp(static_cast<long double>(x.significand()),
                                            static_cast<int>(x.exponent()))));
    }
    umag to_umag() const { return umag_abs(v_); }
    static ubump up(const ubump& x) { return raw(x.v_ + x.v_ * 0x1p-56L); }

    bool zero() const { return v_ == 0.0L; }
    bool finite() const { return std::isfinite(v_); }
    friend ubump operator*(const ubump& a, const ubump& b) { return raw(a.v_ * b.v_); }
    friend ubump operator+(const ubump& a, const ubump& b) { return raw(a.v_ + b.v_); }
    friend ubump operator/(const ubump& a, const ubump& b) { return raw(a.v_ / b.v_); }
    ubump twice() const { return raw(v_ * 2); }
    ubump square() const { return raw(v_ * v_); }
    ubump sqrt() const { return raw(std::sqrt(v_)); }
    // Below the exact value of a quantity this one bounds within a
    // relative 2^-50.
    ubump lower() const { return raw(v_ * (1.0L - 0x1p-40L)); }
    friend bool operator<(const ubump& a, const ubump& b) { return a.v_ < b.v_; }
    friend bool operator<=(const ubump& a, const ubump& b) { return a.v_ <= b.v_; }
    long double value() const { return v_; }

private:
    static ubump raw(long double v)
    {
        ubump u;
        u.v_ = v;
        return u;
    }
    long double v_ = 0.0L;
};

namespace certify_detail {

// |x| as a long double, exactly, made from its bits (std::ldexp costs as
// much as the rest of a step of the proof); beyond long double's range an
// infinity (FE_OVERFLOW), below its normal range 0 with FE_UNDERFLOW raised
// (ubump's proof then runs again in umag).
inline long double long_double_magnitude(const floatexp& x)
{
    const double m = std::fabs(x.significand());
    if (m == 0.0) return 0.0L;
    std::uint64_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0 || biased == 0x7ff) return std::ldexp(static_cast<long double>(m), static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(x.exponent(), 20000), -20000)));
    const std::int64_t e = static_cast<std::int64_t>(biased) - 1023 + x.exponent() + 16383;
    if (e <= 0) {
        std::feraiseexcept(FE_UNDERFLOW);
        return 0.0L;
    }
    if (e >= 0x7fff) {
        std::feraiseexcept(FE_OVERFLOW);
        return INFINITY;
    }
    // The x87 format: a 64-bit significand with its leading bit, then a
    // 15-bit biased exponent (the sign bit 0).
    static_assert(LDBL_MANT_DIG == 64, "the 80-bit extended format");
    const std::uint64_t significand = (std::uint64_t{1} << 63) | ((bits & ((std::uint64_t{1} << 52) - 1)) << 11);
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand, 8);
    const std::uint16_t exponent = static_cast<std::uint16_t>(e);
    std::memcpy(raw + 8, &exponent, 2);
    long double out;
    std::memcpy(&out, raw, sizeof out);
    return out;
}

}  // namespace certify_detail

// |x| rounded up in the magnitudes M (umag or ubump) of the proof.
template <class M, class X>
M mag_abs(const X& x)
{
    if constexpr (std::is_same_v<M, umag>) {
        return umag_abs(x);
    } else if constexpr (std::is_same_v<X, floatexp>) {
        // Beyond long double's range: an infinity (no test passes it), or
        // an underflow, which the floating-point flag tells.
        return ubump::of(certify_detail::long_double_magnitude(x));
    } else {
        return ubump::of(std::fabs(static_cast<long double>(x)));
    }
}
template <class M, class T>
M mag_abs(const lowcomplex<T>& z)
{
    if constexpr (std::is_same_v<M, umag>) {
        return umag_abs(z);
    } else {
        return (mag_abs<M>(z.re).square() + mag_abs<M>(z.im).square()).sqrt();
    }
}
inline umag as_umag(const umag& x) { return x; }
inline umag as_umag(const ubump& x) { return x.to_umag(); }
template <class M>
M from_umag(const umag& x)
{
    if constexpr (std::is_same_v<M, umag>) {
        return x;
    } else {
        return ubump::from(x);
    }
}
inline double as_double(const umag& x) { return std::ldexp(x.significand(), static_cast<int>(x.exponent())); }
inline double as_double(const ubump& x) { return static_cast<double>(x.value()); }

// The smallest positive value of T (its least subnormal; 0 for floatexp,
// which has none and does not underflow in any computation here): the
// absolute part of the error of a value rounded into T.
template <class T>
umag tiny_of()
{
    if constexpr (std::is_same_v<T, double>) return umag::power_of_two(-1074);
    if constexpr (std::is_same_v<T, long double>) return umag::power_of_two(-16445);
    return umag();
}

// A full-precision value to the nearest long double, the very value of
// mpfr_get_ld(x, MPFR_RNDN), read from its top limbs (MPFR's call costs
// several times an orbit step of the 176-bit kit, and the proof of a
// shallow center reads every step of its orbit).
inline long double nearest_long_double(mpfr_srcptr x)
{
    const mpfr_exp_t e = mpfr_regular_p(x) ? mpfr_get_exp(x) : 0;
    if (!mpfr_regular_p(x) || e < -16300 || e > 16300 || mp_bits_per_limb != 64)
        return mpfr_get_ld(x, MPFR_RNDN);
    const auto* limb = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(x));
    const std::size_t n = static_cast<std::size_t>((mpfr_get_prec(x) + 63) / 64);
    std::uint64_t top = limb[n - 1];
    mpfr_exp_t exponent = e;
    if (n >= 2) {
        const std::uint64_t next = limb[n - 2];
        bool rest = false;
        for (std::size_t i = 0; i + 2 < n && !rest; ++i) rest = limb[i] != 0;
        const std::uint64_t half = std::uint64_t{1} << 63;
        const bool up = next > half || (next == half && (rest || (top & 1) != 0));
        if (up && ++top == 0) {
            top = half;
            ++exponent;
        }
    }
    const long double m = std::ldexp(static_cast<long double>(top), static_cast<int>(exponent - 64));
    return mpfr_signbit(x) ? -m : m;
}

// The orbit Z_0 = 0, Z_1 = c, ... Z_p of c in E, each value to the
// nearest long double, as make_reference<long double, E> keeps it.
template <class E>
reference_orbit<long double> proof_orbit(const typename E::complex_type& c, std::int32_t p)
{
    reference_orbit<long double> z;
    z.reserve(static_cast<std::size_t>(p) + 1);
    z.push_back({});
    direct_orbit<E> orbit(c);
    for (std::int32_t k = 1; k <= p; ++k) {
        const auto& w = orbit.next();
        z.push_back({nearest_long_double(w.re().get_mpfr()), nearest_long_double(w.im().get_mpfr())});
        if (norm(z.back()) > 4.5L) break;
    }
    return z;
}

// The orbit that proof_orbit<E>(c, p) makes, kept from the values of a
// pass that makes the same orbit anyway (the period check at the center,
// check.h: the same direct orbit of c in E, so the very same values), so
// that the proof of a center of the kit costs no orbit of its own.
// `start(p)` before the pass, to keep up to z_p; orbit(c, q) after it, for
// q <= p, makes the orbit itself where the pass stopped short of z_q.
template <class E>
class proof_orbit_keeper {
public:
    void start(std::int32_t p)
    {
        z_.clear();
        z_.reserve(static_cast<std::size_t>(p) + 1);
        z_.push_back({});
        cap_ = p;
        ended_ = false;
    }
    void operator()(std::int32_t k, const typename E::complex_type& w)
    {
        if (ended_ || k > cap_ || static_cast<std::size_t>(k) != z_.size()) return;
        z_.push_back({nearest_long_double(w.re().get_mpfr()), nearest_long_double(w.im().get_mpfr())});
        if (norm(z_.back()) > 4.5L) ended_ = true;
    }
    reference_orbit<long double> orbit(const typename E::complex_type& c, std::int32_t q)
    {
        const std::size_t n = static_cast<std::size_t>(q) + 1;
        if (q <= cap_ && z_.size() >= n) {
            z_.resize(n);
            return std::move(z_);
        }
        if (q <= cap_ && ended_) return std::move(z_);  // proof_orbit stops there too
        return proof_orbit<E>(c, q);
    }

private:
    reference_orbit<long double> z_;
    std::int32_t cap_ = 0;
    bool ended_ = false;
};

inline bool finite_low(double x) { return std::isfinite(x); }
inline bool finite_low(long double x) { return std::isfinite(x); }
inline bool finite_low(const floatexp&) { return true; }

// What the proof found, before the printed digits are known.
struct nucleus_certificate {
    bool made = false;          // a proof was attempted
    bool proved = false;        // kappa < 1 and the least period over D(c1, R)
    std::string reason;         // why not, when not
    umag r;                     // the root lies within r of c1
    umag R;                     // and is the only one within R
    bigcomplex c0;              // the point of the orbit
    bigcomplex offset;          // c1 - c0, exactly (a value of the low type)
};

namespace certify_detail {

// Both proofs' test at a proper divisor n of p: the bound G on how far z_n
// moves over the disc stays below |z_n| at its center, so z_n keeps 0 out
// of the disc and no root there has period n.
template <class M>
bool keeps_zero_out(std::int32_t n, const M& G, const M& z_n, nucleus_certificate& out)
{
    if (G < z_n.lower()) return true;
    out.reason = "z_" + std::to_string(n) + " may vanish in the disc (period " + std::to_string(n) + "?)";
    return false;
}

// Both proofs' test at step p: every bound finite, |z_p'| bounded away
// from 0 (its lower bound Dp), and the contraction kappa = F / Dp of
// Newton's map on the disc below 1/2; kappa, or none with the reason.
template <class M>
std::optional<M> contraction(const M& Dp, const M& F, const M& K, const M& K0, nucleus_certificate& out)
{
    if (!Dp.finite() || !F.finite() || !K.finite() || !K0.finite()) {
        out.reason = "the bounds left their range";
        return std::nullopt;
    }
    if (Dp.zero()) {
        out.reason = "the derivative vanishes";
        return std::nullopt;
    }
    const M kappa = M::up(F / Dp);
    if (!(kappa < M::of(0.5))) {
        out.reason = "no contraction on the disc";
        return std::nullopt;
    }
    return kappa;
}

// The proof (prove_nucleus) in the magnitudes M.
template <class M, class T>
nucleus_certificate prove_in(std::int32_t p, const reference_orbit<T>& Z, const bigcomplex& c0, long bits,
                             const umag& R, const lowcomplex<T>& delta)
{
    nucleus_certificate out;
    out.made = true;
    out.R = R;
    out.c0 = c0;
    {
        bigreal_precision at(64);
        bigcomplex offset;
        low_to_mpfr(offset.re().raw(), delta.re);
        low_to_mpfr(offset.im().raw(), delta.im);
        out.offset = offset;
    }
    if (p < 1 || Z.size() < static_cast<std::size_t>(p) + 1) {
        out.reason = "the orbit escaped before step " + std::to_string(p);
        return out;
    }
    const M t = M::power_of_two(1 - low_traits<T>::digits);
    const M one_t = M::of(1.0) + t;
    const M tiny = from_umag<M>(tiny_of<T>());
    const M u8 = M::power_of_two(3 - bits);
    const M s16 = M::power_of_two(4 - low_traits<T>::digits);
    const M one = M::of(1.0);
    // An absolute part of the rounding of a step, for the kit's smallest
    // values (2^-32768) and beyond: far below anything it is added to.
    const M floor_term = M::power_of_two(-32000);
    const std::vector<std::int32_t> divisors = divisors_from(p, 1);
    std::size_t next_divisor = 0;

    const M A1 = M::up(mag_abs<M>(Z[1]) * one_t + tiny);
    const M dm = M::up(mag_abs<M>(delta));
    // A value of T that underflows is off by at most this much more.
    const M tiny4 = tiny.twice().twice();
    const M Rm = from_umag<M>(R);
    M K = Rm;  // |z_n(c) - Z^_n - eps~_n| over the disc
    M K0;      // the same at c1
    M F;       // |z_n'(c) - D~_n| over the disc
    lowcomplex<T> eps = delta;
    lowcomplex<T> D{T(1.0L), T(0.0L)};
    const lowcomplex<T> unit{T(1.0L), T(0.0L)};
    for (std::int32_t n = 1;; ++n) {
        const M B = mag_abs<M>(Z[n]);
        const lowcomplex<T> S = Z[n] + eps;  // z_n(c1), in T
        // |S| <= |Z~| + |eps~| (one unit of S's last place more for its
        // rounding), |eps~| <= |re| + |im|: no more square roots a step.
        const M e = mag_abs<M>(eps.re) + mag_abs<M>(eps.im);
        const M Sm = (B + e) * one_t;
        // |z_n(c) - S_n|: the orbit's own bound, Z~ against Z^, the sum S.
        const M G = M::up(K + t * (B + Sm) + tiny);
        if (next_divisor < divisors.size() && divisors[next_divisor] == n) {
            ++next_divisor;
            if (n < p && !keeps_zero_out(n, G, mag_abs<M>(S), out)) return out;
        }
        if (n == p) {
            const M Dp = mag_abs<M>(D).lower();  // (within 2^-60 of |D|)
            const std::optional<M> contracted = contraction(Dp, F, K, K0, out);
            if (!contracted) return out;
            const M kappa = *contracted;
            const M zp = M::up(mag_abs<M>(S) + t * (B + Sm) + tiny + K0);
            // 1 - kappa, rounded down (kappa < 1/2; its double may only
            // underflow, which lower() covers).
            const double kd = as_double(kappa);
            const M one_minus = M::of(1.0 - kd).lower();
            const M r = M::up((zp / Dp) / one_minus);
            out.r = as_umag(r);
            if (!(r <= Rm)) {
                out.reason = "the Newton step leaves the disc";
                return out;
            }
            out.proved = true;
            return out;
        }
        const M A = B * one_t + tiny;
        const M rounding = u8 * (A.square() + A1) + floor_term;
        // eps~_{n+1} = (2 Z~_n + eps~_n) eps~_n + delta in T, as the
        // perturbed orbits make it, and what its roundings and Z~ against
        // Z^ add.
        const M eps_error = s16 * ((B.twice() + e) * e + dm) + (t * B + tiny).twice() * e + tiny4;
        const M spread = (A + e).twice();
        K = M::up(spread * K + K.square() + Rm + rounding + eps_error);
        K0 = M::up(spread * K0 + K0.square() + rounding + eps_error);
        const M Dm = mag_abs<M>(D.re) + mag_abs<M>(D.im);
        F = M::up(Sm.twice() * F + G.twice() * (Dm + F) + s16 * (Sm.twice() * Dm + one) + tiny4);
        D = (S + S) * D + unit;
        eps = (Z[n] + Z[n] + eps) * eps + delta;
        if (!finite_low(D.re) || !finite_low(D.im) || !finite_low(eps.re) || !finite_low(eps.im)) {
            out.reason = "the derivative left the low type's range";
            return out;
        }
    }
}

}  // namespace certify_detail

// The proof around c1 = c0 + delta for period p, from the orbit Z~_0 ...
// Z~_p of c0 in T, made at `bits`, on the disc of radius R: in ubump where
// nothing underflows (the proof is the same in umag, only slower).
template <class T>
nucleus_certificate prove_nucleus(std::int32_t p, const reference_orbit<T>& Z, const bigcomplex& c0, long bits,
                                  const umag& R, const lowcomplex<T>& delta = lowcomplex<T>{})
{
    if constexpr (std::is_same_v<T, floatexp>) {
        return certify_detail::prove_in<umag>(p, Z, c0, bits, R, delta);
    } else {
        std::fexcept_t flags;
        std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
        std::feclearexcept(FE_UNDERFLOW);
        nucleus_certificate out = certify_detail::prove_in<ubump>(p, Z, c0, bits, R, delta);
        const bool underflowed = std::fetestexcept(FE_UNDERFLOW) != 0;
        std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
        if (underflowed) out = certify_detail::prove_in<umag>(p, Z, c0, bits, R, delta);
        return out;
    }
}

namespace certify_detail {

// The exact value of a pair hi + lo in MPFR (at the bits the two words
// span, so that nothing rounds).
inline void wide_to_mpfr(mpfr_ptr out, const wide_real& x)
{
    mpfr_t lo;
    mpfr_init2(lo, 64);
    mpfr_set_ld(lo, x.lo, MPFR_RNDN);
    mpfr_prec_t bits = 64;
    if (x.hi != 0.0L && x.lo != 0.0L) {
        int eh = 0, el = 0;
        std::frexp(x.hi, &eh);
        std::frexp(x.lo, &el);
        bits = std::max<mpfr_prec_t>(64, static_cast<mpfr_prec_t>(eh) - el + 66);
    }
    mpfr_set_prec(out, std::min<mpfr_prec_t>(bits, 40000));
    mpfr_set_ld(out, x.hi, MPFR_RNDN);
    mpfr_add(out, out, lo, MPFR_RNDN);
    mpfr_clear(lo);
}

// The proof along an offset carried in pairs (prove_wide), in the
// magnitudes M.
template <class M>
nucleus_certificate prove_wide_in(std::int32_t p, const reference_orbit<long double>& Z,
                                  const reference_second_words& second, const bigcomplex& c0, long bits,
                                  const umag& R, const wide_complex& delta)
{
    using C = lowcomplex<long double>;
    nucleus_certificate out;
    out.made = true;
    out.R = R;
    out.c0 = c0;
    if (p < 1 || Z.size() < static_cast<std::size_t>(p) + 1 || second.size() < static_cast<std::size_t>(p) + 1) {
        out.reason = "the orbit escaped before step " + std::to_string(p);
        return out;
    }
    const M t = M::power_of_two(-63);
    const M one_t = M::of(1.0) + t;
    const M tiny = from_umag<M>(tiny_of<long double>());
    const M u8 = M::power_of_two(3 - bits);
    const M s16 = M::power_of_two(-60);
    const M one = M::of(1.0);
    const M floor_term = M::power_of_two(-32000);
    // The pairs' own rounding of a step (wide_offset.h: at most 2^-118 of
    // (2|Z| + |eps|)|eps| + |delta| in all, and of a sum of two pairs), the
    // second words against the full orbit (2^-125 of |Z~|), and what the
    // subnormals may add.
    const M s_wide = M::power_of_two(-118);
    const M t_wide = M::power_of_two(-125);
    const M tiny_wide = tiny.twice().twice().twice().twice().twice().twice();
    const std::vector<std::int32_t> divisors = divisors_from(p, 1);
    std::size_t next_divisor = 0;

    const auto mag_pair = [](const wide_real& x) { return mag_abs<M>(x.hi) + mag_abs<M>(x.lo); };
    const M A1 = M::up(mag_abs<M>(Z[1]) * one_t + tiny);
    const M dm = M::up(mag_pair(delta.re) + mag_pair(delta.im));
    const M Rm = from_umag<M>(R);
    M K = Rm;
    M K0;
    M F;
    wide_complex eps = delta;
    C D{1.0L, 0.0L};
    const C unit{1.0L, 0.0L};
    for (std::int32_t n = 1;; ++n) {
        const M B = mag_abs<M>(Z[n]);
        const C S = Z[n] + C{eps.re.hi, eps.im.hi};
        const M e_lo = mag_abs<M>(eps.re.lo) + mag_abs<M>(eps.im.lo);
        const M e = mag_abs<M>(eps.re.hi) + mag_abs<M>(eps.im.hi) + e_lo;
        const M Sm = (B + e) * one_t;
        // |z_n(c) - S_n|: the orbit's bound, Z~ against Z^, the second
        // words of eps left out of S, the sum S.
        const M G = M::up(K + t * (B + Sm) + e_lo + tiny);
        if (next_divisor < divisors.size() && divisors[next_divisor] == n) {
            ++next_divisor;
            if (n < p && !keeps_zero_out(n, G, mag_abs<M>(S), out)) return out;
        }
        const wide_complex Zw{{Z[n].re, second[n].re}, {Z[n].im, second[n].im}};
        const M zeta = t_wide * B + tiny;
        if (n == p) {
            const M Dp = mag_abs<M>(D).lower();
            const std::optional<M> contracted = contraction(Dp, F, K, K0, out);
            if (!contracted) return out;
            const M kappa = *contracted;
            // w = Z_p + eps_p in pairs; |z_p(c1) - w| <= off.
            const wide_complex w = add(Zw, eps);
            const M w_lo = mag_abs<M>(w.re.lo) + mag_abs<M>(w.im.lo);
            const M off = M::up(zeta + s_wide * (B + e) + tiny_wide + K0 + w_lo);
            const M zp = M::up(mag_abs<M>(C{w.re.hi, w.im.hi}) + off);
            const double kd = as_double(kappa);
            const M one_minus = M::of(1.0 - kd).lower();
            // The root within r of c1 = c0 + delta, the only one within R.
            const M r = M::up((zp / Dp) / one_minus);
            if (!(r <= Rm)) {
                out.reason = "the Newton step leaves the disc";
                return out;
            }
            // The Newton point c2 = c1 - q, q = w~ / D~ (the quotient within
            // 2^-56 of it), made in pairs: with N(c) = c - z_p(c) / D~, a
            // contraction of factor kappa on D(c1, R) that fixes the root c*,
            // |c2 - c*| <= |c2 - N(c1)| + |N(c1) - N(c*)|
            //           <= (rounding of c2) + |q - w~/D~| + off/|D~| + kappa r.
            const C q = C{w.re.hi, w.im.hi} / D;
            const M qm = M::up(mag_abs<M>(q));
            const wide_complex c2 = add(delta, wide_complex{{-q.re, 0.0L}, {-q.im, 0.0L}});
            const M moved_error = M::up(s_wide * (dm + qm) + tiny_wide);
            const M b = M::up(moved_error + M::power_of_two(-56) * qm + tiny + off / Dp + kappa * r);
            // D(c2, R/2) lies in D(c1, R) where |c2 - c1| + R/2 <= R.
            const M half_R = from_umag<M>(R.twice().lower()) * M::of(0.25);
            if (!(M::up(qm + moved_error + b) <= half_R)) {
                out.reason = "the Newton step leaves the disc";
                return out;
            }
            bigreal_precision at(64);
            bigcomplex offset;
            wide_to_mpfr(offset.re().raw(), c2.re);
            wide_to_mpfr(offset.im().raw(), c2.im);
            out.offset = offset;
            out.r = as_umag(b);
            out.R = as_umag(half_R).lower();
            out.proved = true;
            return out;
        }
        const M A = B * one_t + tiny;
        const M rounding = u8 * (A.square() + A1) + floor_term;
        const M eps_error = s_wide * ((B.twice() + e) * e + dm) + zeta.twice() * e + tiny_wide;
        const M spread = (A + e).twice();
        K = M::up(spread * K + K.square() + Rm + rounding + eps_error);
        K0 = M::up(spread * K0 + K0.square() + rounding + eps_error);
        const M Dm = mag_abs<M>(D.re) + mag_abs<M>(D.im);
        F = M::up(Sm.twice() * F + G.twice() * (Dm + F) + s16 * (Sm.twice() * Dm + one) + tiny.twice().twice());
        D = (S + S) * D + unit;
        eps = wide_step(eps, Zw, delta);
        if (!finite_low(D.re) || !finite_low(D.im) || !finite_low(eps.re.hi) || !finite_low(eps.im.hi)) {
            out.reason = "the derivative left the low type's range";
            return out;
        }
    }
}

}  // namespace certify_detail

// The proof of the Newton point from c1 = c0 + delta (a pair, the offset of
// a deep solve's round) for period p, along the orbit Z~ of c0 and its
// second words (made at `bits`), on the disc D(c1, R): one pass bounds
// z_p(c1) in pairs, the contraction and the least period as prove_nucleus
// does, and then takes the Newton step c2 = c1 - z_p(c1) / z_p'(c1), whose
// distance to the root is at most kappa times c1's, plus the roundings.
// The certificate is of c2: the root within r of it, and the only one
// within R (half the disc's radius).  In ubump where nothing underflows.
inline nucleus_certificate prove_wide(std::int32_t p, const reference_orbit<long double>& Z,
                                      const reference_second_words& second, const bigcomplex& c0, long bits,
                                      const umag& R, const wide_complex& delta)
{
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    std::feclearexcept(FE_UNDERFLOW);
    nucleus_certificate out = certify_detail::prove_wide_in<ubump>(p, Z, second, c0, bits, R, delta);
    const bool underflowed = std::fetestexcept(FE_UNDERFLOW) != 0;
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    if (underflowed) out = certify_detail::prove_wide_in<umag>(p, Z, second, c0, bits, R, delta);
    return out;
}

// The digits after the point that `bits` resolve in a coordinate below 2
// in magnitude, some bits of noise left aside.
inline int resolved_digits_of(long bits)
{
    return static_cast<int>(std::floor(static_cast<double>(bits - 10) * 0.30102999566398119521));
}

// One unit of the last of `digits` after the point, 10^-digits, rounded
// down.
inline umag last_digit_unit(int digits)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_si(x, 10, MPFR_RNDN);
    mpfr_pow_si(x, x, -digits, MPFR_RNDD);
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDD);
    mpfr_clear(x);
    return (umag::of(m) * umag::power_of_two(e)).lower();
}

// The disc of the proof for a center printed with `digits` after the point:
// twice one unit of the last digit, so that the disc around the printed
// center (half a unit off at most, the solve's error beside it) fits in it.
// Any radius serves the proof itself.
inline umag certificate_radius(int digits) { return last_digit_unit(digits).twice(); }

// The printed answer: certified or not, the error bound, and why not.
struct printed_certificate {
    bool certified = false;
    std::string error_bound = "-";
    std::string note;
};

namespace certify_detail {

// |text - x - y| rounded up, the text's exact decimal value between its
// two roundings, the differences rounded outwards.
inline umag distance_to_text(mpfr_srcptr x, mpfr_srcptr y, const std::string& text)
{
    const mpfr_prec_t prec = std::max<mpfr_prec_t>(mpfr_get_prec(x), 64) + 64;
    mpfr_t lo, hi;
    mpfr_inits2(prec, lo, hi, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(lo, text.c_str(), 10, MPFR_RNDD);
    mpfr_set_str(hi, text.c_str(), 10, MPFR_RNDU);
    mpfr_sub(lo, lo, x, MPFR_RNDD);
    mpfr_sub(lo, lo, y, MPFR_RNDD);
    mpfr_sub(hi, hi, x, MPFR_RNDU);
    mpfr_sub(hi, hi, y, MPFR_RNDU);
    mpfr_abs(lo, lo, MPFR_RNDN);
    mpfr_abs(hi, hi, MPFR_RNDN);
    if (mpfr_cmp(lo, hi) > 0) mpfr_swap(lo, hi);
    umag out;
    if (!mpfr_zero_p(hi)) {
        long e = 0;
        const double m = mpfr_get_d_2exp(&e, hi, MPFR_RNDU);
        out = umag::of(m) * umag::power_of_two(e);
    }
    mpfr_clears(lo, hi, static_cast<mpfr_ptr>(nullptr));
    return out;
}

// The value as a decimal upper bound with three significant digits.
inline std::string upper_text(const umag& x)
{
    if (x.zero()) return "0";
    mpfr_t v;
    mpfr_init2(v, 64);
    mpfr_set_d(v, x.significand(), MPFR_RNDU);
    mpfr_mul_2si(v, v, static_cast<long>(x.exponent()), MPFR_RNDU);
    char* text = nullptr;
    std::string out = "?";
    if (mpfr_asprintf(&text, "%.2RUe", v) >= 0 && text) {
        out = text;
        mpfr_free_str(text);
    }
    mpfr_clear(v);
    return out;
}

}  // namespace certify_detail

// The proof of the center as printed (re and im with `digits` after the
// point): the disc of radius r + |c_p - c1| around it.
inline printed_certificate certify_printed(const nucleus_certificate& proof, const std::string& re,
                                           const std::string& im, int digits)
{
    printed_certificate out;
    if (!proof.made) {
        out.note = "no proof was made";
        return out;
    }
    if (!proof.proved) {
        out.note = proof.reason;
        return out;
    }
    const umag dre = certify_detail::distance_to_text(proof.c0.re().get_mpfr(), proof.offset.re().get_mpfr(), re);
    const umag dim = certify_detail::distance_to_text(proof.c0.im().get_mpfr(), proof.offset.im().get_mpfr(), im);
    const umag d = (dre.square() + dim.square()).sqrt();
    const umag bound = proof.r + d;
    out.error_bound = certify_detail::upper_text(bound);
    if (!(bound + d <= proof.R)) {
        out.note = "the printed center lies off the disc proved";
        return out;
    }
    if (!(bound <= last_digit_unit(digits))) {
        out.note = "the bound does not reach the last digit";
        return out;
    }
    out.certified = true;
    return out;
}

#endif
