// The kit's operators at 1008 bits (16 limbs); one unit per width (operators.h).
#include "operators.h"

MFLOAT_INSTANTIATE(16)
