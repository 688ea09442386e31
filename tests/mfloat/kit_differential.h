// Differential checking of the kit's limb arithmetic against GNU MPFR.
//
// The reference is the kit's arithmetic as it was written on MPFR: each real
// operation one correctly rounded MPFR call at the width's precision (176
// bits for mpreal, 64 N - 16 for kit_real<N>), the range rule
// (saturation to the largest value, flush to a zero of the same sign)
// applied to each value handed back, intermediate values of one complex
// operation unclamped.  The operands come from a stream of bytes (the
// fuzzer's input, or a seeded generator in the unit tests) and are made to
// hit what limb code gets wrong: ties, carries through every limb,
// cancellation, operands 2^k apart for k around and beyond the precision,
// zeros of both signs, the edges of the range and just past them, and
// aliasing.  Every bit of every result is compared.
//
// Everything is a template over the limb count L of the kit's numbers; the
// names without a width (ref, cref, operand, run) are those of mpreal.  The
// generator reads the same bytes for the same choices at every width, with
// 8 L bytes of random significand and bit positions counted over the
// width's precision, so that at three limbs it draws exactly the operands
// it always drew and the kit_arith corpus keeps its meaning.
#ifndef TESTS_MFLOAT_KIT_DIFFERENTIAL_H
#define TESTS_MFLOAT_KIT_DIFFERENTIAL_H

#include <mpfr.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "mfloat.h"

namespace kit_differential {

constexpr mpfr_prec_t bits = mpreal::precision;
constexpr mpfr_exp_t exp_min = -32767;
constexpr mpfr_exp_t exp_max = 32767;

// An MPFR number of the precision of kit_real<L>.
template <int L>
class wide_ref {
public:
    static constexpr mpfr_prec_t bits = kit_real<L>::precision;
    wide_ref() { mpfr_init2(v_, bits), mpfr_set_zero(v_, 1); }
    explicit wide_ref(const kit_real<L>& x) { mpfr_init2(v_, bits), mpfr_set(v_, x.get_mpfr(), MPFR_RNDN); }
    ~wide_ref() { mpfr_clear(v_); }
    wide_ref(const wide_ref& o) { mpfr_init2(v_, bits), mpfr_set(v_, o.v_, MPFR_RNDN); }
    wide_ref& operator=(const wide_ref& o)
    {
        mpfr_set(v_, o.v_, MPFR_RNDN);
        return *this;
    }
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

private:
    mpfr_t v_;
};
using ref = wide_ref<3>;

// The range rule, written out independently of the kit.
inline void clamp(mpfr_ptr x)
{
    if (!mpfr_regular_p(x)) return;
    const int negative = mpfr_signbit(x);
    if (mpfr_get_exp(x) > exp_max) {
        mpfr_set_ui_2exp(x, 1, exp_max, MPFR_RNDN);
        mpfr_nextbelow(x);
        if (negative) mpfr_neg(x, x, MPFR_RNDN);
    } else if (mpfr_get_exp(x) < exp_min) {
        mpfr_set_zero(x, negative ? -1 : 1);
    }
}

template <int L>
struct wide_cref {
    wide_ref<L> re, im;
    wide_cref() = default;
    explicit wide_cref(const kit_complex<L>& z) : re(z.re()), im(z.im()) {}
};
using cref = wide_cref<3>;

// The former MPFR arithmetic of the kit, operation by operation.
template <int L>
wide_ref<L> add(const wide_ref<L>& a, const wide_ref<L>& b)
{
    wide_ref<L> r;
    mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN);
    clamp(r.get());
    return r;
}
template <int L>
wide_ref<L> sub(const wide_ref<L>& a, const wide_ref<L>& b)
{
    wide_ref<L> r;
    mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN);
    clamp(r.get());
    return r;
}
template <int L>
wide_ref<L> mul(const wide_ref<L>& a, const wide_ref<L>& b)
{
    wide_ref<L> r;
    mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN);
    clamp(r.get());
    return r;
}
template <int L>
wide_ref<L> neg(const wide_ref<L>& a)
{
    wide_ref<L> r;
    mpfr_neg(r.get(), a.get(), MPFR_RNDN);
    return r;
}
template <int L>
wide_cref<L> add(const wide_cref<L>& a, const wide_cref<L>& b)
{
    wide_cref<L> r;
    r.re = add(a.re, b.re);
    r.im = add(a.im, b.im);
    return r;
}
template <int L>
wide_cref<L> sub(const wide_cref<L>& a, const wide_cref<L>& b)
{
    wide_cref<L> r;
    r.re = sub(a.re, b.re);
    r.im = sub(a.im, b.im);
    return r;
}
// same: the kit's z * z with both operands one object.
template <int L>
wide_cref<L> mul(const wide_cref<L>& a, const wide_cref<L>& b, bool same)
{
    wide_cref<L> r;
    wide_ref<L> t;
    mpfr_ptr re = r.re.get();
    mpfr_ptr im = r.im.get();
    if (same) {
        mpfr_sqr(re, a.re.get(), MPFR_RNDN);
        mpfr_sqr(t.get(), a.im.get(), MPFR_RNDN);
        mpfr_sub(re, re, t.get(), MPFR_RNDN);
        mpfr_mul(im, a.re.get(), a.im.get(), MPFR_RNDN);
        mpfr_mul_2ui(im, im, 1, MPFR_RNDN);
    } else {
        mpfr_mul(re, a.re.get(), b.re.get(), MPFR_RNDN);
        mpfr_mul(t.get(), a.im.get(), b.im.get(), MPFR_RNDN);
        mpfr_sub(re, re, t.get(), MPFR_RNDN);
        mpfr_mul(im, a.re.get(), b.im.get(), MPFR_RNDN);
        mpfr_mul(t.get(), a.im.get(), b.re.get(), MPFR_RNDN);
        mpfr_add(im, im, t.get(), MPFR_RNDN);
    }
    clamp(re);
    clamp(im);
    return r;
}
template <int L>
wide_cref<L> twice(const wide_cref<L>& a)
{
    wide_cref<L> r;
    mpfr_mul_2ui(r.re.get(), a.re.get(), 1, MPFR_RNDN);
    mpfr_mul_2ui(r.im.get(), a.im.get(), 1, MPFR_RNDN);
    clamp(r.re.get());
    clamp(r.im.get());
    return r;
}
template <int L>
wide_ref<L> norm(const wide_cref<L>& a)
{
    wide_ref<L> r;
    wide_ref<L> t;
    mpfr_sqr(r.get(), a.re.get(), MPFR_RNDN);
    mpfr_sqr(t.get(), a.im.get(), MPFR_RNDN);
    mpfr_add(r.get(), r.get(), t.get(), MPFR_RNDN);
    clamp(r.get());
    return r;
}

// Every bit: sign (of zeros too), exponent and all limbs.
inline bool same_bits(mpfr_srcptr got, mpfr_srcptr want)
{
    if (mpfr_signbit(got) != mpfr_signbit(want)) return false;
    if (mpfr_zero_p(want) || mpfr_zero_p(got)) return mpfr_zero_p(want) && mpfr_zero_p(got);
    if (!mpfr_regular_p(got) || !mpfr_regular_p(want)) return false;
    if (mpfr_get_exp(got) != mpfr_get_exp(want) || mpfr_get_prec(got) != mpfr_get_prec(want)) return false;
    const std::size_t size = mpfr_custom_get_size(mpfr_get_prec(want));
    return std::memcmp(mpfr_custom_get_significand(got), mpfr_custom_get_significand(want), size) == 0;
}

// A value as "-0x1.abc...p-12" (MPFR's %Ra), exact.
inline std::string text_of(mpfr_srcptr x)
{
    char* text = nullptr;
    if (mpfr_asprintf(&text, "%Ra", x) < 0) return "(no text)";
    std::string s(text);
    mpfr_free_str(text);
    return s;
}

// The input, read from the front; past its end it reads zeros.
class reader {
public:
    reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    unsigned byte() { return pos_ < size_ ? data_[pos_++] : 0u; }
    unsigned word() { return byte() | (byte() << 8); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Sets x to sign * 0.m * 2^e with m the bits of the width in limbs (top bit
// set here, the 16 bits below the precision cleared) and e within the
// range.
template <int L>
void set_parts(kit_real<L>& x, bool negative, mpfr_exp_t e, const std::uint64_t (&m)[L])
{
    mpfr_ptr v = mfloat_detail::raw(x);
    std::uint64_t* limbs = static_cast<std::uint64_t*>(mpfr_custom_get_significand(v));
    for (int i = 0; i < L; ++i) limbs[i] = m[i];
    limbs[0] &= ~std::uint64_t{0xffff};
    limbs[L - 1] |= std::uint64_t{1} << 63;
    if (e > exp_max) e = exp_max;
    if (e < exp_min) e = exp_min;
    mpfr_custom_init_set(v, negative ? -MPFR_REGULAR_KIND : MPFR_REGULAR_KIND, e, kit_real<L>::precision, limbs);
}

// Adversarial operands.  base is the exponent around which the values of
// one input cluster; other, when given, is an operand to relate to.
template <int L>
kit_real<L> wide_operand(reader& in, mpfr_exp_t base, const kit_real<L>* other)
{
    // The width's precision, and all its bits with the 16 below it.
    constexpr unsigned p = static_cast<unsigned>(kit_real<L>::precision);
    constexpr unsigned all = 64u * L;
    kit_real<L> x;
    const unsigned kind = in.byte();
    const bool negative = (kind >> 7) & 1u;
    std::uint64_t m[L] = {};
    auto random_bits = [&in, &m] {
        for (auto& limb : m) {
            for (int b = 0; b < 8; ++b) limb = (limb << 8) | in.byte();
        }
    };
    switch (kind % 14) {
    case 0:  // a zero of either sign
        mpfr_set_zero(mfloat_detail::raw(x), negative ? -1 : 1);
        return x;
    case 1:  // random bits near the common exponent
        random_bits();
        set_parts(x, negative, base + static_cast<int>(in.byte() % 9) - 4, m);
        return x;
    case 2:  // random bits anywhere in the range
        random_bits();
        set_parts(x, negative, static_cast<mpfr_exp_t>(in.word() % 65535) - 32767, m);
        return x;
    case 3: {  // runs of ones and zeros ending at chosen bits: carries through limbs
        const unsigned from = in.byte() % p;
        const unsigned to = in.byte() % p;
        const bool ones = in.byte() & 1u;
        for (unsigned b = 0; b < p; ++b) {
            const bool inside = (b >= from && b <= to) || (from > to && (b >= from || b <= to));
            if (inside == ones) m[(b + 16) / 64] |= std::uint64_t{1} << ((b + 16) % 64);
        }
        set_parts(x, negative, base + static_cast<int>(in.byte() % 5) - 2, m);
        return x;
    }
    case 4: {  // few bits set: exact products and ties
        const unsigned count = 1 + in.byte() % 4;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned b = 16 + in.byte() % p;
            m[b / 64] |= std::uint64_t{1} << (b % 64);
        }
        set_parts(x, negative, base + static_cast<int>(in.byte() % 5) - 2, m);
        return x;
    }
    case 5:
    case 6: {  // other scaled by 2^-k, around and beyond the precision, nudged
        if (other == nullptr || mpfr_zero_p(other->get_mpfr())) break;
        x = *other;
        mpfr_ptr v = mfloat_detail::raw(x);
        const long k = static_cast<long>(in.byte()) + (kind % 14 == 6 ? 100 : 0);
        const long e = mpfr_get_exp(v) - k;
        if (e < exp_min) break;
        mpfr_set_exp(v, e);
        const unsigned nudge = in.byte();
        for (unsigned i = 0; i < nudge % 4; ++i) {
            if (nudge & 4u) mpfr_nextabove(v);
            else mpfr_nextbelow(v);
        }
        mfloat_detail::keep_in_range(v);
        if (negative) mpfr_neg(v, v, MPFR_RNDN);
        return x;
    }
    case 7: {  // other with its low bits changed: cancellation to a few bits
        if (other == nullptr || mpfr_zero_p(other->get_mpfr())) break;
        x = *other;
        mpfr_ptr v = mfloat_detail::raw(x);
        std::uint64_t* limbs = static_cast<std::uint64_t*>(mpfr_custom_get_significand(v));
        const unsigned low = in.byte() % p;
        for (unsigned b = 0; b < low; ++b) {
            if (in.byte() & 1u) limbs[(b + 16) / 64] ^= std::uint64_t{1} << ((b + 16) % 64);
        }
        limbs[L - 1] |= std::uint64_t{1} << 63;
        if (in.byte() & 1u) mpfr_neg(v, v, MPFR_RNDN);
        return x;
    }
    case 8:
    case 9: {  // the edges of the range, and halfway there for products
        static const mpfr_exp_t edges[] = {exp_max, exp_max - 1, exp_min, exp_min + 1,
                                           16384, 16383, 16385, -16383, -16384, -16382};
        const mpfr_exp_t e = edges[in.byte() % 10] - static_cast<int>(in.byte() % 3);
        const unsigned shape = in.byte() % 3;
        if (shape == 0) {
            for (auto& limb : m) limb = ~std::uint64_t{0};
        }
        if (shape == 2) random_bits();
        set_parts(x, negative, e, m);
        return x;
    }
    case 10: {  // small integers and halves
        const long n = static_cast<long>(in.byte() % 17) + 1;
        mpfr_set_si_2exp(mfloat_detail::raw(x), negative ? -n : n, static_cast<int>(in.byte() % 5) - 2, MPFR_RNDN);
        return x;
    }
    case 11: {  // random top, every lower bit set
        for (int b = 0; b < 8; ++b) m[L - 1] = (m[L - 1] << 8) | in.byte();
        for (int i = 0; i < L - 1; ++i) m[i] = ~std::uint64_t{0};
        if (in.byte() & 1u) m[L - 1] |= 0x7fffffffffffffffULL >> (in.byte() % 64);
        set_parts(x, negative, base + static_cast<int>(in.byte() % 5) - 2, m);
        return x;
    }
    case 12: {  // other itself, or its negation
        if (other == nullptr) break;
        x = *other;
        if (negative) x = -x;
        return x;
    }
    case 13: {
        // A short odd significand, so that its product with other, or with
        // another such, ends at the rounding bit or a few bits below it:
        // ties, and residues within a few units of the low limb of the half
        // or the whole unit, which the high columns of a product leave open.
        unsigned n = p / 2 - 4 + in.byte() % 14;
        if (other != nullptr && mpfr_regular_p(other->get_mpfr()) && (in.byte() & 1u)) {
            const auto* limbs = static_cast<const std::uint64_t*>(mpfr_custom_get_significand(other->get_mpfr()));
            unsigned low = 0;  // zero bits below the lowest set bit of other
            while (((limbs[low / 64] >> (low % 64)) & 1u) == 0) ++low;
            const unsigned length = all - low;
            const int want = static_cast<int>(p + 1) - static_cast<int>(length) + static_cast<int>(in.byte() % 20) - 2;
            n = want < 1 ? 1u : want > static_cast<int>(p) ? p : static_cast<unsigned>(want);
        }
        random_bits();
        const unsigned lowest = all - n;  // the significand's last bit
        for (unsigned b = 16; b < lowest; ++b) m[b / 64] &= ~(std::uint64_t{1} << (b % 64));
        m[lowest / 64] |= std::uint64_t{1} << (lowest % 64);
        set_parts(x, negative, base + static_cast<int>(in.byte() % 5) - 2, m);
        return x;
    }
    default:
        break;
    }
    // Fallback: random bits near the common exponent.
    random_bits();
    set_parts(x, negative, base, m);
    return x;
}

inline mpreal operand(reader& in, mpfr_exp_t base, const mpreal* other) { return wide_operand<3>(in, base, other); }

template <int L>
class checker {
public:
    using real = kit_real<L>;
    using complex = kit_complex<L>;
    using ref = wide_ref<L>;
    using cref = wide_cref<L>;

    explicit checker(std::string& report) : report_(report) {}

    void real_op(const char* op, const real& a, const real& b, const real& got, const ref& want)
    {
        if (same_bits(got.get_mpfr(), want.get())) return;
        note(op, {&a, &b}, got.get_mpfr(), want.get());
    }
    void complex_op(const char* op, const complex& a, const complex& b, const complex& got, const cref& want)
    {
        if (same_bits(got.re().get_mpfr(), want.re.get()) && same_bits(got.im().get_mpfr(), want.im.get())) return;
        const real* in[] = {&a.re(), &a.im(), &b.re(), &b.im()};
        std::string s = std::string(op) + "(";
        for (const real* x : in) s += text_of(x->get_mpfr()) + " ";
        s += ") kit " + text_of(got.re().get_mpfr()) + " " + text_of(got.im().get_mpfr()) + " mpfr " +
             text_of(want.re.get()) + " " + text_of(want.im.get());
        fail(s);
    }
    void truth(const char* op, const real& a, const real& b, bool got, bool want)
    {
        if (got == want) return;
        fail(std::string(op) + "(" + text_of(a.get_mpfr()) + ", " + text_of(b.get_mpfr()) + ") kit " +
             (got ? "true" : "false"));
    }
    void truth(const char* op, const complex& z, const real& b, bool got, bool want)
    {
        if (got == want) return;
        fail(std::string(op) + "(" + text_of(z.re().get_mpfr()) + " " + text_of(z.im().get_mpfr()) + ", " +
             text_of(b.get_mpfr()) + ") kit " + (got ? "true" : "false"));
    }
    bool failed() const { return !report_.empty(); }

private:
    void note(const char* op, std::initializer_list<const real*> in, mpfr_srcptr got, mpfr_srcptr want)
    {
        std::string s = std::string(op) + "(";
        for (const real* x : in) s += text_of(x->get_mpfr()) + " ";
        s += ") kit " + text_of(got) + " mpfr " + text_of(want);
        fail(s);
    }
    void fail(const std::string& s)
    {
        if (report_.empty()) report_ = s;
    }
    std::string& report_;
};

// Runs the operations that the input asks for on operands it describes, in
// the numbers of L limbs; the first difference goes into report.  Returns
// the operations run.
template <int L>
int run_at(const std::uint8_t* data, std::size_t size, std::string& report)
{
    using mpreal = kit_real<L>;
    using mpcomplex = kit_complex<L>;
    using ref = wide_ref<L>;
    using cref = wide_cref<L>;
    reader in(data, size);
    checker<L> check(report);
    const mpfr_exp_t base = static_cast<mpfr_exp_t>(in.word() % 65535) - 32767;
    const mpfr_exp_t near_one = static_cast<int>(in.byte() % 9) - 4;
    const mpfr_exp_t common = (in.byte() & 3u) == 0 ? base : near_one;
    int ops = 0;
    while (!in.empty() && !check.failed()) {
        const unsigned op = in.byte();
        const mpreal a = wide_operand<L>(in, common, nullptr);
        const mpreal b = wide_operand<L>(in, common, &a);
        const mpreal c = wide_operand<L>(in, common, &a);
        const mpreal d = wide_operand<L>(in, common, &b);
        const ref ra(a), rb(b), rc(c), rd(d);
        ++ops;
        switch (op % 13) {
        case 0:
            check.real_op("a+b", a, b, a + b, add(ra, rb));
            check.real_op("a-b", a, b, a - b, sub(ra, rb));
            check.real_op("a*b", a, b, a * b, mul(ra, rb));
            check.real_op("a*a", a, a, a * a, mul(ra, ra));
            check.real_op("-a", a, a, -a, neg(ra));
            break;
        case 1: {
            mpreal x = a;
            x += b;
            check.real_op("a+=b", a, b, x, add(ra, rb));
            x = a;
            x -= b;
            check.real_op("a-=b", a, b, x, sub(ra, rb));
            x = a;
            x *= b;
            check.real_op("a*=b", a, b, x, mul(ra, rb));
            x = a;
            x *= x;
            check.real_op("a*=a", a, a, x, mul(ra, ra));
            x = a;
            x += x;
            check.real_op("a+=a", a, a, x, add(ra, ra));
            x = a;
            mpreal& same = x;  // x -= x, through a second name
            x -= same;
            check.real_op("a-=a", a, a, x, sub(ra, ra));
            break;
        }
        case 2: {
            const int want = mpfr_cmp(ra.get(), rb.get());
            check.truth("a<b", a, b, a < b, want < 0);
            check.truth("a>b", a, b, a > b, want > 0);
            check.truth("a<=b", a, b, a <= b, want <= 0);
            check.truth("a>=b", a, b, a >= b, want >= 0);
            check.truth("a==b", a, b, a == b, want == 0);
            check.truth("a!=b", a, b, a != b, want != 0);
            break;
        }
        case 3:
        case 4: {
            const mpcomplex z(a, b);
            const mpcomplex w(c, d);
            const cref rz(z), rw(w);
            check.complex_op("z*w", z, w, z * w, mul(rz, rw, false));
            check.complex_op("z*z", z, z, z * z, mul(rz, rz, true));
            check.complex_op("z*copy", z, z, z * mpcomplex(z), mul(rz, rz, false));
            break;
        }
        case 5: {
            const mpcomplex z(a, b);
            const mpcomplex w(c, d);
            const cref rz(z), rw(w);
            mpcomplex x = z;
            x *= w;
            check.complex_op("z*=w", z, w, x, mul(rz, rw, false));
            x = z;
            x *= x;
            check.complex_op("z*=z", z, z, x, mul(rz, rz, true));
            x = z;
            x = x * x + x;
            check.complex_op("z=z*z+z", z, z, x, add(mul(rz, rz, true), rz));
            break;
        }
        case 6: {
            const mpcomplex z(a, b);
            const mpcomplex w(c, d);
            const cref rz(z), rw(w);
            check.complex_op("z+w", z, w, z + w, add(rz, rw));
            check.complex_op("z-w", z, w, z - w, sub(rz, rw));
            mpcomplex x = z;
            x += w;
            check.complex_op("z+=w", z, w, x, add(rz, rw));
            x = z;
            x -= w;
            check.complex_op("z-=w", z, w, x, sub(rz, rw));
            x = z;
            x += x;
            check.complex_op("z+=z", z, z, x, add(rz, rz));
            x = z;
            mpcomplex& same = x;  // x -= x, through a second name
            x -= same;
            check.complex_op("z-=z", z, z, x, sub(rz, rz));
            break;
        }
        case 7: {
            const mpcomplex z(a, b);
            const cref rz(z);
            check.complex_op("2*z", z, z, 2 * z, twice(rz));
            check.real_op("norm", a, b, norm(z), norm(rz));
            break;
        }
        case 8:
        case 9:
        case 10: {
            // The guards against a bound near the norm, or c itself.
            const mpcomplex z(a, b);
            const ref n = norm(cref(z));
            mpreal bound = c;
            const unsigned pick = in.byte() % 4;
            if (pick != 0) {
                mpfr_ptr v = mfloat_detail::raw(bound);
                mpfr_set(v, n.get(), MPFR_RNDN);
                for (unsigned i = 0; i < pick - 1; ++i) {
                    if (op & 0x80u) mpfr_nextabove(v);
                    else mpfr_nextbelow(v);
                }
                if (op & 0x40u) mpfr_mul_2si(v, v, static_cast<int>(in.byte() % 7) - 3, MPFR_RNDN);
                mfloat_detail::keep_in_range(v);
            }
            const int want = mpfr_cmp(n.get(), bound.get_mpfr());
            check.truth("norm_greater", z, bound, norm_greater(z, bound), want > 0);
            check.truth("norm_less", z, bound, norm_less(z, bound), want < 0);
            break;
        }
        case 11: {
            // A long double from its parts in the x87 extended format:
            // normal, denormal, zero, infinity and NaN.
            std::uint64_t m = 0;
            for (int i = 0; i < 8; ++i) m = (m << 8) | in.byte();
            const unsigned top = in.word();
            const unsigned biased = top & 0x7fffu;
            const unsigned pick = in.byte() % 4;
            const unsigned exponent = pick == 0 ? 0u : pick == 1 ? 0x7fffu : biased;
            if (exponent == 0) m &= ~(std::uint64_t{1} << 63);
            else m |= std::uint64_t{1} << 63;
            if (exponent == 0x7fff && (in.byte() & 1u)) m = std::uint64_t{1} << 63;
            unsigned char bytes[sizeof(long double)] = {};
            const std::uint16_t sign_exponent = static_cast<std::uint16_t>((top & 0x8000u) | exponent);
            std::memcpy(bytes, &m, sizeof m);
            std::memcpy(bytes + sizeof m, &sign_exponent, sizeof sign_exponent);
            long double x;
            std::memcpy(&x, bytes, sizeof x);
            ref want;
            if (exponent == 0x7fff && m != std::uint64_t{1} << 63) {
                mpfr_set_zero(want.get(), 1);  // NaN gives 0
            } else if (exponent == 0x7fff) {
                // Infinity: the largest value of its sign.
                mpfr_set_ui_2exp(want.get(), 1, exp_max + 1, MPFR_RNDN);
                if (top & 0x8000u) mpfr_neg(want.get(), want.get(), MPFR_RNDN);
            } else {
                mpfr_set_ld(want.get(), x, MPFR_RNDN);
            }
            clamp(want.get());
            check.real_op("from long double", a, a, mpreal(x), want);
            break;
        }
        default: {
            // Chains: the result of one operation is the operand of the next.
            mpcomplex z(a, b);
            const mpcomplex w(c, d);
            cref rz(z);
            const cref rw(w);
            for (int i = 0; i < 4; ++i) {
                const mpcomplex before = z;
                z = z * z + w;
                rz = add(mul(rz, rz, true), rw);
                check.complex_op("chain", before, w, z, rz);
            }
            break;
        }
        }
    }
    return ops;
}

// The numbers of nucleus-mp.
inline int run(const std::uint8_t* data, std::size_t size, std::string& report)
{
    return run_at<3>(data, size, report);
}

}  // namespace kit_differential

#endif
