// bigreal and bigcomplex: GNU MPFR numbers at a precision chosen at run
// time, for components deeper than the kit's fixed widths reach.
//
// Every value made by an operation has the working precision of its thread,
// set for a stretch of work by a bigreal_precision scope; a value keeps the
// precision it was made with.  Each real operation is one MPFR call, rounded
// to nearest (ties to even).  The exponent range is MPFR's own (its default
// is about 2^±2^30), so neither the orbits nor their derivatives meet a
// limit at any depth this program reaches; there is no saturation and no
// flush, unlike the kit.  Complex operations are written out in real
// operations as the kit's are:
//   (a+bi)(c+di) = (ac - bd) + (ad + bc)i,   (a+bi)^2 = (a^2 - b^2) + 2ab i
//   (a+bi)/(c+di) = ((ac + bd) + (bc - ad)i) / (c^2 + d^2), by zero: zero
//   norm = a^2 + b^2, abs = hypot(a, b)
// Each value owns its limbs on the heap; operations that make a new value
// allocate, the in-place ones (the orbit step square_add) do not.
#ifndef MFLOAT_BIGREAL_H
#define MFLOAT_BIGREAL_H

#include <mpfr.h>

#include <utility>

// The precision of the values that operations make in this thread, for as
// long as the scope lives (scopes nest).
class bigreal_precision {
public:
    explicit bigreal_precision(mpfr_prec_t bits) : saved_(slot()) { slot() = bits; }
    ~bigreal_precision() { slot() = saved_; }
    bigreal_precision(const bigreal_precision&) = delete;
    bigreal_precision& operator=(const bigreal_precision&) = delete;

    static mpfr_prec_t current() { return slot(); }

private:
    // The thread's precision, a function-local thread_local of bigreal.cpp
    // (a thread_local data member named from inline code in other
    // translation units reaches it through a wrapper that the sanitizers'
    // builds got wrong).
    static mpfr_prec_t& slot();

    mpfr_prec_t saved_;
};

class bigreal {
public:
    bigreal() { mpfr_init2(v_, bigreal_precision::current()), mpfr_set_zero(v_, 1); }
    explicit bigreal(long double x) { mpfr_init2(v_, bigreal_precision::current()), mpfr_set_ld(v_, x, MPFR_RNDN); }
    // x rounded to the working precision.
    explicit bigreal(mpfr_srcptr x) { mpfr_init2(v_, bigreal_precision::current()), mpfr_set(v_, x, MPFR_RNDN); }
    bigreal(const bigreal& o) { mpfr_init2(v_, mpfr_get_prec(o.v_)), mpfr_set(v_, o.v_, MPFR_RNDN); }
    bigreal(bigreal&& o) noexcept
    {
        // The moved-from value keeps a valid (empty) state: two limbs' worth.
        mpfr_init2(v_, MPFR_PREC_MIN);
        mpfr_swap(v_, o.v_);
    }
    bigreal& operator=(const bigreal& o)
    {
        if (this != &o) {
            mpfr_set_prec(v_, mpfr_get_prec(o.v_));
            mpfr_set(v_, o.v_, MPFR_RNDN);
        }
        return *this;
    }
    bigreal& operator=(bigreal&& o) noexcept
    {
        mpfr_swap(v_, o.v_);
        return *this;
    }
    ~bigreal() { mpfr_clear(v_); }

    mpfr_srcptr get_mpfr() const { return v_; }
    mpfr_ptr raw() { return v_; }

    bigreal& operator+=(const bigreal& b) { return mpfr_add(v_, v_, b.v_, MPFR_RNDN), *this; }
    bigreal& operator-=(const bigreal& b) { return mpfr_sub(v_, v_, b.v_, MPFR_RNDN), *this; }
    bigreal& operator*=(const bigreal& b) { return mpfr_mul(v_, v_, b.v_, MPFR_RNDN), *this; }
    // By zero: zero, as the kit's quotient.
    bigreal& operator/=(const bigreal& b)
    {
        if (mpfr_zero_p(b.v_)) return mpfr_set_zero(v_, 1), *this;
        return mpfr_div(v_, v_, b.v_, MPFR_RNDN), *this;
    }

    friend bigreal operator+(const bigreal& a, const bigreal& b) { return op(mpfr_add, a, b); }
    friend bigreal operator-(const bigreal& a, const bigreal& b) { return op(mpfr_sub, a, b); }
    friend bigreal operator*(const bigreal& a, const bigreal& b) { return op(mpfr_mul, a, b); }
    friend bigreal operator/(const bigreal& a, const bigreal& b)
    {
        bigreal r;
        if (!mpfr_zero_p(b.v_)) mpfr_div(r.v_, a.v_, b.v_, MPFR_RNDN);
        return r;
    }
    friend bigreal operator-(const bigreal& a)
    {
        bigreal r;
        mpfr_neg(r.v_, a.v_, MPFR_RNDN);
        return r;
    }
    friend bool operator<(const bigreal& a, const bigreal& b) { return mpfr_less_p(a.v_, b.v_); }
    friend bool operator>(const bigreal& a, const bigreal& b) { return mpfr_greater_p(a.v_, b.v_); }
    friend bool operator==(const bigreal& a, const bigreal& b) { return mpfr_equal_p(a.v_, b.v_); }
    friend bool operator!=(const bigreal& a, const bigreal& b) { return !mpfr_equal_p(a.v_, b.v_); }

private:
    template <class F>
    static bigreal op(F f, const bigreal& a, const bigreal& b)
    {
        bigreal r;
        f(r.v_, a.v_, b.v_, MPFR_RNDN);
        return r;
    }

    mpfr_t v_;
};

class bigcomplex {
public:
    bigcomplex() = default;
    bigcomplex(bigreal re, bigreal im) : re_(std::move(re)), im_(std::move(im)) {}
    explicit bigcomplex(long double re) : re_(re) {}

    const bigreal& re() const { return re_; }
    const bigreal& im() const { return im_; }
    bigreal& re() { return re_; }
    bigreal& im() { return im_; }

    bigcomplex& operator+=(const bigcomplex& b) { return re_ += b.re_, im_ += b.im_, *this; }
    bigcomplex& operator-=(const bigcomplex& b) { return re_ -= b.re_, im_ -= b.im_, *this; }
    bigcomplex& operator*=(const bigcomplex& b) { return *this = *this * b; }

    friend bigcomplex operator+(const bigcomplex& a, const bigcomplex& b) { return {a.re_ + b.re_, a.im_ + b.im_}; }
    friend bigcomplex operator-(const bigcomplex& a, const bigcomplex& b) { return {a.re_ - b.re_, a.im_ - b.im_}; }
    friend bigcomplex operator*(const bigcomplex& a, const bigcomplex& b);
    friend bigcomplex operator/(const bigcomplex& a, const bigcomplex& b);
    friend bool operator==(const bigcomplex& a, const bigcomplex& b) { return a.re_ == b.re_ && a.im_ == b.im_; }

private:
    bigreal re_;
    bigreal im_;
};

inline bigreal real(const bigcomplex& z) { return z.re(); }
inline bigreal imag(const bigcomplex& z) { return z.im(); }
bigreal norm(const bigcomplex& z);
bigreal abs(const bigcomplex& z);
// 2z, exactly.
bigcomplex twice(const bigcomplex& z);
// z <- z^2 + c in place, with no allocation once the thread's scratch has
// grown to the precision: the step of every orbit.
void square_add(bigcomplex& z, const bigcomplex& c);
// d <- 2 z d + 1 in place, the step of the derivative dz/dc along an orbit:
// the very bits of twice(z) * d + bigcomplex(1), without its allocations.
void derivative_step(bigcomplex& d, const bigcomplex& z);

#endif
