// The exact powers of ten of the text conversion and the number format;
// their bounds are inline in powers_of_ten.h.
#include "powers_of_ten.h"

namespace mfloat_detail {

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

}  // namespace mfloat_detail
