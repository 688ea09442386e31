// The kit's operators at 176 bits (3 limbs); one unit per width (operators.h).
#include "operators.h"

MFLOAT_INSTANTIATE(3)
