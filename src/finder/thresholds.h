// The bounds that both editions compare with, written once.  Each is a
// decimal constant held as its double rounding widened to long double, as
// the long-double edition holds every decimal constant; the multi-precision
// edition converts these same held values to mpreal where it compares.
#ifndef FINDER_THRESHOLDS_H
#define FINDER_THRESHOLDS_H

namespace thresholds {

// |z|^2 above it has escaped (the pager, the check and the search).
constexpr long double escape_bound = 4.0f;
// |P|^2 or |z|^2 below them is a cycle (the check).
constexpr long double multiplier_threshold = 1e-3;
constexpr long double orbit_threshold = 1e-8;

}  // namespace thresholds

#endif
