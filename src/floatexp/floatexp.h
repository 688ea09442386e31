// floatexp: a real number with a double significand and a 64-bit binary
// exponent, for the perturbed orbits of deep components, whose offsets and
// derivatives lie far outside the range of double (and, beyond about
// 1e-4900, of long double too).
//
// A value is m * 2^e with m a double, either zero (then e is 0) or with
// 1 <= |m| < 2.  Every operation forms its result from the significands in
// one double operation, which IEEE arithmetic rounds to nearest (ties to
// even) at 53 bits, and moves the power of two into e: so each of +, -, *,
// / and sqrt is correctly rounded at 53 bits with an exponent range that no
// computation here reaches (|e| < 2^62), the same value that GNU MPFR gives
// at precision 53 (which the tests check bit for bit).  Sums of operands
// more than 63 binary places apart are the larger one, which is then their
// correctly rounded sum.  There are no infinities and no NaNs: nothing here
// makes them from finite operands, and the conversions saturate instead.
#ifndef FLOATEXP_FLOATEXP_H
#define FLOATEXP_FLOATEXP_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

class floatexp {
public:
    // Zero.
    constexpr floatexp() noexcept = default;

    // Correctly rounded to 53 bits; infinities saturate to the largest
    // finite long double (so to a finite value), a NaN gives 0.
    floatexp(long double x) noexcept
    {
        if (!(x == x)) return;
        if (x > LDBL_MAX) x = LDBL_MAX;
        if (x < -LDBL_MAX) x = -LDBL_MAX;
        if (x == 0.0L) return;
        int k = 0;
        const long double f = std::frexp(x, &k);  // 1/2 <= |f| < 1, exact
        // Rounding to 53 bits may carry f up to 1.
        *this = from_parts(static_cast<double>(f), k);
    }
    floatexp(double x) noexcept : floatexp(static_cast<long double>(x)) {}
    floatexp(int x) noexcept : floatexp(static_cast<long double>(x)) {}

    // m * 2^e for any double m (not an infinity or a NaN).
    static floatexp from_parts(double m, std::int64_t e) noexcept
    {
        if (m == 0.0) return floatexp();
        int k = 0;
        const double f = std::frexp(m, &k);
        return normalised(f, e + k);
    }

    double significand() const noexcept { return m_; }
    // The exponent of the significand's power of two: |x| in [2^e, 2^(e+1)).
    // Zero has exponent 0; ask is_zero() first.
    std::int64_t exponent() const noexcept { return e_; }
    bool is_zero() const noexcept { return m_ == 0.0; }

    // The nearest long double: 0 below its range, the largest finite value
    // of the sign above it.
    long double to_long_double() const noexcept
    {
        if (m_ == 0.0) return 0.0L;
        if (e_ >= LDBL_MAX_EXP) return m_ < 0 ? -LDBL_MAX : LDBL_MAX;
        if (e_ < LDBL_MIN_EXP - LDBL_MANT_DIG - 2) return 0.0L;
        return std::ldexp(static_cast<long double>(m_), static_cast<int>(e_));
    }
    double to_double() const noexcept
    {
        if (m_ == 0.0) return 0.0;
        if (e_ >= DBL_MAX_EXP) return m_ < 0 ? -DBL_MAX : DBL_MAX;
        if (e_ < DBL_MIN_EXP - DBL_MANT_DIG - 2) return 0.0;
        return std::ldexp(m_, static_cast<int>(e_));
    }

    friend floatexp operator-(const floatexp& a) noexcept { return raw(-a.m_, a.e_); }

    friend floatexp operator*(const floatexp& a, const floatexp& b) noexcept
    {
        // [1, 2) * [1, 2) lies in [1, 4): at most one place to move.
        return normalised_product(a.m_ * b.m_, a.e_ + b.e_);
    }

    friend floatexp operator/(const floatexp& a, const floatexp& b) noexcept
    {
        // A quotient by zero is zero, as the kit's is; the callers never
        // divide by zero on purpose.
        if (b.m_ == 0.0) return floatexp();
        if (a.m_ == 0.0) return raw(a.m_ / b.m_, 0);  // a zero of the quotient's sign
        return from_parts(a.m_ / b.m_, a.e_ - b.e_);
    }

    friend floatexp operator+(const floatexp& a, const floatexp& b) noexcept
    {
        if (b.m_ == 0.0) return a.m_ == 0.0 ? raw(a.m_ + b.m_, 0) : a;
        if (a.m_ == 0.0) return b;
        const std::int64_t d = a.e_ - b.e_;
        if (d >= 0) {
            if (d > far_apart) return a;
            return from_parts(a.m_ + scaled_down(b.m_, static_cast<int>(d)), a.e_);
        }
        if (d < -far_apart) return b;
        return from_parts(scaled_down(a.m_, static_cast<int>(-d)) + b.m_, b.e_);
    }
    friend floatexp operator-(const floatexp& a, const floatexp& b) noexcept { return a + (-b); }

    floatexp& operator+=(const floatexp& b) noexcept { return *this = *this + b; }
    floatexp& operator-=(const floatexp& b) noexcept { return *this = *this - b; }
    floatexp& operator*=(const floatexp& b) noexcept { return *this = *this * b; }
    floatexp& operator/=(const floatexp& b) noexcept { return *this = *this / b; }

    // x * 2^k, exact.
    friend floatexp ldexp(const floatexp& x, std::int64_t k) noexcept
    {
        return x.m_ == 0.0 ? x : raw(x.m_, x.e_ + k);
    }
    friend floatexp fabs(const floatexp& x) noexcept { return raw(std::fabs(x.m_), x.e_); }
    friend floatexp sqrt(const floatexp& x) noexcept
    {
        if (!(x.m_ > 0.0)) return floatexp();
        // An even exponent halves exactly; an odd one lends the significand
        // a factor two, which the double square root then rounds with it.
        const bool odd = (x.e_ & 1) != 0;
        const double s = std::sqrt(odd ? 2.0 * x.m_ : x.m_);
        return from_parts(s, (x.e_ - (odd ? 1 : 0)) / 2);
    }

    friend int compare(const floatexp& a, const floatexp& b) noexcept
    {
        const int sa = a.m_ > 0 ? 1 : a.m_ < 0 ? -1 : 0;
        const int sb = b.m_ > 0 ? 1 : b.m_ < 0 ? -1 : 0;
        if (sa != sb) return sa < sb ? -1 : 1;
        if (sa == 0) return 0;
        if (a.e_ != b.e_) return (a.e_ > b.e_) == (sa > 0) ? 1 : -1;
        return a.m_ < b.m_ ? -1 : a.m_ > b.m_ ? 1 : 0;
    }
    friend bool operator<(const floatexp& a, const floatexp& b) noexcept { return compare(a, b) < 0; }
    friend bool operator>(const floatexp& a, const floatexp& b) noexcept { return compare(a, b) > 0; }
    friend bool operator<=(const floatexp& a, const floatexp& b) noexcept { return compare(a, b) <= 0; }
    friend bool operator>=(const floatexp& a, const floatexp& b) noexcept { return compare(a, b) >= 0; }
    friend bool operator==(const floatexp& a, const floatexp& b) noexcept { return compare(a, b) == 0; }
    friend bool operator!=(const floatexp& a, const floatexp& b) noexcept { return compare(a, b) != 0; }

private:
    // Beyond this many places apart the smaller operand is below a quarter
    // of a unit in the last place of the larger one's 53 bits.
    static constexpr std::int64_t far_apart = 63;

    static floatexp raw(double m, std::int64_t e) noexcept
    {
        floatexp x;
        x.m_ = m;
        x.e_ = e;
        return x;
    }

    // f with 1/2 <= |f| < 1, times 2^k.
    static floatexp normalised(double f, std::int64_t k) noexcept { return raw(2.0 * f, k - 1); }

    // A product of two significands, in [1, 4) or 0.
    static floatexp normalised_product(double m, std::int64_t e) noexcept
    {
        if (m == 0.0) return raw(m, 0);
        const double a = std::fabs(m);
        return a >= 2.0 ? raw(0.5 * m, e + 1) : raw(m, e);
    }

    // m * 2^-d for 0 <= d <= far_apart, exact: |m| >= 1 keeps it normal.
    static double scaled_down(double m, int d) noexcept
    {
        std::uint64_t bits = static_cast<std::uint64_t>(1023 - d) << 52;
        double p;
        std::memcpy(&p, &bits, sizeof p);
        return m * p;
    }

    double m_ = 0.0;
    std::int64_t e_ = 0;
};

inline long double to_long_double(const floatexp& x) noexcept { return x.to_long_double(); }

#endif
