// The kit's operators at 752 bits (12 limbs); one unit per width (operators.h).
#include "operators.h"

MFLOAT_INSTANTIATE(12)
