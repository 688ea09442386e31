// The powers of ten of the text conversion and the number format.
#include "powers_of_ten.h"

#include "test_hooks.h"

namespace mfloat_detail {

namespace {

// 5^k by binary powering, from the top bit of k down: a square at every
// bit (of 1 at first), then a product by 5 where the bit is set.
template <class Square, class TimesFive>
void power_of_five(unsigned long k, Square square, TimesFive times_five)
{
    for (int bit = k == 0 ? -1 : 63 - __builtin_clzl(k); bit >= 0; --bit) {
        square();
        if ((k >> bit) & 1u) times_five();
    }
}

}  // namespace

power_of_ten::power_of_ten(long k)
{
    mp_limb_t* r = a_;
    mp_limb_t* spare = b_;
    mp_size_t n = 1;
    r[0] = 1;
    power_of_five(
        static_cast<unsigned long>(k),
        [&] {
            // The square of 1 is 1: nothing to do until the first factor 5.
            if (n == 1 && r[0] == 1) return;
            mpn_sqr(spare, r, n);
            n *= 2;
            if (spare[n - 1] == 0) --n;
            mp_limb_t* swap = r;
            r = spare;
            spare = swap;
        },
        [&] {
            const mp_limb_t carry = mpn_mul_1(r, r, n, 5);
            if (carry != 0) r[n++] = carry;
        });
    // MPFR wants the top bit of the top limb set.
    const int shift = __builtin_clzl(r[n - 1]);
    if (shift != 0) mpn_lshift(r, r, n, static_cast<unsigned>(shift));
    const mpfr_exp_t bits = static_cast<mpfr_exp_t>(n) * limb_bits - shift;
    mpfr_custom_init_set(&value_, MPFR_REGULAR_KIND, bits + k, static_cast<mpfr_prec_t>(n) * limb_bits, r);
}

void bound_power_of_ten(long k, bound_real& lo, bound_real& hi)
{
    mpfr_set_ui(lo.get(), 1, MPFR_RNDD);
    mpfr_set_ui(hi.get(), 1, MPFR_RNDU);
    power_of_five(
        static_cast<unsigned long>(k),
        [&] {
            mpfr_sqr(lo.get(), lo.get(), MPFR_RNDD);
            mpfr_sqr(hi.get(), hi.get(), MPFR_RNDU);
        },
        [&] {
            mpfr_mul_ui(lo.get(), lo.get(), 5, MPFR_RNDD);
            mpfr_mul_ui(hi.get(), hi.get(), 5, MPFR_RNDU);
        });
    mpfr_mul_2si(lo.get(), lo.get(), k, MPFR_RNDD);  // exact
    mpfr_mul_2si(hi.get(), hi.get(), k, MPFR_RNDU);  // exact
    const mpfr_prec_t bits = bound_precision_in_use(bound_precision);
    if (bits < bound_precision) {
        // Wider bounds for the tests of the exact path; still bounds.
        mpfr_prec_round(lo.get(), bits, MPFR_RNDD);
        mpfr_prec_round(hi.get(), bits, MPFR_RNDU);
    }
}

}  // namespace mfloat_detail
