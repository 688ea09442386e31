// What the kit's own sources share: working MPFR values on the stack, exact
// powers of ten, and the sizes derived from the kit's precision.  Not part
// of the kit's interface.
#ifndef MFLOAT_MFLOAT_INTERNAL_H
#define MFLOAT_MFLOAT_INTERNAL_H

#include <cstddef>

#include "mfloat.h"

#if !defined(__SIZEOF_INT128__)
#error "the mfloat kit needs unsigned __int128 (GCC or Clang on a 64-bit target)"
#endif

namespace mfloat_detail {

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == 8, "the kit's limbs are 64-bit words");

__extension__ typedef unsigned __int128 uint128;

// Limbs holding n bits.
constexpr std::size_t limbs_for(mpfr_prec_t bits)
{
    return static_cast<std::size_t>((bits + limb_bits - 1) / limb_bits);
}

// The bits of the limbs of a value; the lowest of them, below the precision,
// are always zero.
constexpr long storage_bits = static_cast<long>(limb_count) * limb_bits;

// log10(2), for estimates of decimal exponents from binary ones.
constexpr double log10_of_2 = 0.30102999566398119521;

// An MPFR number with its significand on the stack, for working values
// wider than mpreal or local to one function.
template <std::size_t limbs, mpfr_prec_t prec>
struct stack_real {
    static_assert(limbs_for(prec) <= limbs, "room for the precision");
    __mpfr_struct value;
    mp_limb_t limb[limbs];
    stack_real() { mpfr_custom_init_set(&value, MPFR_ZERO_KIND, 0, prec, limb); }
    stack_real(const stack_real&) = delete;
    stack_real& operator=(const stack_real&) = delete;
    mpfr_ptr get() { return &value; }
    mpfr_srcptr get() const { return &value; }
};

// A working value of the kit's own precision.
using work_real = stack_real<limb_count, precision>;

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
// decimal digits of the power.  It serves the text conversion (once per
// solve for the overflow bound 1.e4932) and those outputs that the bounds
// of the number format cannot settle.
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

}  // namespace mfloat_detail

#endif
