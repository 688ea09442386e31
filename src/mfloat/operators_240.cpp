// The kit's operators at 240 bits (4 limbs); one unit per width (operators.h).
#include "operators.h"

MFLOAT_INSTANTIATE(4)
