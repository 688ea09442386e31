// The deep run with double offsets: one unit per low type (find_run_low.h).
#include "find_run_low.h"

namespace find_run_detail {

template FIND_RUN_DEEP(double);

}  // namespace find_run_detail
