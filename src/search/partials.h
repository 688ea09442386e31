// Candidate periods by the atom-domain method: the partials of the orbit of
// 0 at c, the steps k at which |z_k| is smaller than at every earlier step.
// Near a hyperbolic component of period p the orbit comes closest to 0 at
// step p for the first time, so p is among the partials; the earlier
// partials are the periods of the components passed on the way there.
#ifndef FINDER_PARTIALS_H
#define FINDER_PARTIALS_H

#include <cstdint>

#include "edition.h"
#include "orbit.h"

// Walks the orbit one step at a time, so that the search can stop it as
// soon as a component holding c is found instead of first running it to
// the end.
template <class E>
class orbit_partials {
public:
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;

    enum class step_kind { ordinary, partial, escaped };

    explicit orbit_partials(const complex_type& c)
        : orbit_(c), smallest_(0.0L), escape_(E::escape_bound)
    {
        static_assert(edition_search_ok<E>());
    }

    // Makes the next step, z <- z^2 + c, and tells what it was.  An
    // escaping step (|z|^2 above the escape bound, the same test as the
    // pager's) is never a partial; the walk must not go on after it.
    step_kind next()
    {
        ++k_;
        const complex_type& z = orbit_.next();
        if (E::norm_greater(z, escape_)) return step_kind::escaped;
        // Step 1 has no earlier step to beat.  The comparison is strict: a
        // step that only ties the nearest approach so far is no partial.
        if (k_ == 1 || E::norm_less(z, smallest_)) {
            smallest_ = norm(z);
            return step_kind::partial;
        }
        return step_kind::ordinary;
    }

    std::int32_t step() const { return k_; }   // the last step made (0 before the first)
    const complex_type& z() const { return orbit_.z(); }  // z at that step

private:
    direct_orbit<E> orbit_;
    real_type smallest_;  // |z|^2 at the last partial
    real_type escape_;
    std::int32_t k_ = 0;
};

#endif
