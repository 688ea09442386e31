// Powers of ten for the text conversion and the number format: exact, and
// between two bounds.  Not part of the kit's interface.
#ifndef MFLOAT_POWERS_OF_TEN_H
#define MFLOAT_POWERS_OF_TEN_H

#include <cstddef>

#include "mfloat_internal.h"
#include "test_hooks.h"

namespace mfloat_detail {

// Decimal exponents of the values held: |x| lies between 10^-9865 and
// 10^9864, so every power of ten that conversion and format need has
// |k| <= max_power.
constexpr long max_power = 9900;
// 5^max_power has 22988 bits; |x| * 10^k needs the precision more, and a
// margin of a limb.
constexpr mpfr_prec_t power_bits = 22990;
constexpr std::size_t big_limbs = limbs_for(power_bits + precision + 64) + 1;
constexpr mpfr_prec_t big_precision = static_cast<mpfr_prec_t>(big_limbs * limb_bits);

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

// 10^k exactly, for 0 <= k <= max_power, as an MPFR value whose limbs live
// in this object.  5^k comes from binary powering on limbs, each square
// exact in twice the limbs, and the factor 2^k goes into the exponent: a
// dozen squarings rather than a product of the whole scratch per 19
// decimal digits of the power.  It serves the text conversion (for a word
// of at most 19 significant digits, such as the overflow bound 1.e4932,
// read once per process) and those outputs that the bounds of the number
// format cannot settle.
class power_of_ten {
public:
    explicit power_of_ten(long k);
    power_of_ten(const power_of_ten&) = delete;
    power_of_ten& operator=(const power_of_ten&) = delete;
    mpfr_srcptr get() const { return &value_; }

private:
    // A square needs twice the limbs of its root, and the multiplication
    // by 5 one more.
    static constexpr std::size_t room = limbs_for(power_bits) + 4;
    mp_limb_t a_[room];
    mp_limb_t b_[room];
    __mpfr_struct value_;
};

// The bounds of a power of ten: with 256 bits both are exact up to 10^110.
constexpr mpfr_prec_t bound_precision = 256;
using bound_real = stack_real<limbs_for(bound_precision), bound_precision>;

// 10^k between two bounds, lo <= 10^k <= hi, for 0 <= k <= max_power: the
// same binary powering as power_of_ten, rounded down in one chain and up in
// the other.  In the kit's test build the bounds are widened to the
// precision of mfloat_testing::power_bound_precision when that is lower.
// Inline: the number format places most large and small values with it.
inline void bound_power_of_ten(long k, bound_real& lo, bound_real& hi)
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

#endif
