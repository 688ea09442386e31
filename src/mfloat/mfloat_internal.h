// What the kit's own sources share: working MPFR values on the stack, the
// sizes derived from the kit's precisions and the list of its widths.  Not
// part of the kit's interface.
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

// The bits of the limbs of a 176-bit value; the lowest of them, below the
// precision, are always zero.
constexpr long storage_bits = static_cast<long>(limb_count) * limb_bits;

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

// A working value of the 176-bit precision (text and format).
using work_real = stack_real<limb_count, precision>;

// k z for a factor k other than 2, on MPFR (mpfr_ops.cpp); the doubling is
// done on the limbs.
template <int N>
kit_complex<N> multiple_on_mpfr(int k, const kit_complex<N>& z) noexcept;

template <int... n>
constexpr bool ascending_from_three(std::integer_sequence<int, n...>)
{
    constexpr int listed[] = {
#define MFLOAT_LISTED(limbs) limbs,
        MFLOAT_FOR_EACH_WIDTH(MFLOAT_LISTED)
#undef MFLOAT_LISTED
    };
    constexpr int widths[] = {n...};
    if (sizeof listed != sizeof widths || widths[0] != 3) return false;
    for (std::size_t i = 0; i < sizeof widths / sizeof widths[0]; ++i)
        if (listed[i] != widths[i] || (i > 0 && widths[i] <= widths[i - 1])) return false;
    return true;
}
static_assert(ascending_from_three(kit_widths{}),
              "kit_widths and MFLOAT_FOR_EACH_WIDTH list the same limb counts, ascending from the 176-bit three");

}  // namespace mfloat_detail

#endif
