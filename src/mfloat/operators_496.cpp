// The kit's operators at 496 bits (8 limbs); one unit per width (operators.h).
#include "operators.h"

MFLOAT_INSTANTIATE(8)
