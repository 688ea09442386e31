// Powers of ten for the text conversion and the number format: exact, and
// between two bounds.  Not part of the kit's interface.
#ifndef MFLOAT_POWERS_OF_TEN_H
#define MFLOAT_POWERS_OF_TEN_H

#include <cstddef>

#include "mfloat_internal.h"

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
void bound_power_of_ten(long k, bound_real& lo, bound_real& hi);

}  // namespace mfloat_detail

#endif
