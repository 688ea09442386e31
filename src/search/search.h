// The search of nucleus-find: the components on the way to a start point c,
// found without being told the period.
//
// The orbit of 0 at c is walked step by step.  Each partial k (partials.h)
// is a candidate period: the solver (solver.h) runs Newton's method for the
// nucleus of period k from c, and the check (check.h) tells the period q of
// the center reached; both are the very stages of the interactive programs,
// so a center found here has the bits those programs report for the same
// period.  The check's q is then confirmed (see confirmed_period), and the
// component (period, center) is measured (component.h).  The walk stops when c lies inside a component found (the
// later partials are its multiples), when the orbit escapes or reaches the
// step limit, or when the next candidate would exceed the limit on
// candidates solved.
//
// Given a period, the search solves that period alone, after walking the
// orbit up to it (for the picture's sake).
//
// A search keeps all its state in its own object, so any number of them may
// run at once, in one thread or in many.
#ifndef FINDER_SEARCH_H
#define FINDER_SEARCH_H

#include <algorithm>
#include <utility>
#include <cstdint>
#include <vector>

#include "check.h"
#include "component.h"
#include "edition.h"
#include "partials.h"
#include "solver.h"

// Orbit steps walked for candidate periods unless told otherwise.
constexpr std::int32_t default_max_period = 10000000;
// Candidates that find no new component, at most, unless told otherwise.
constexpr int default_max_candidates = 32;
// The balls of discs walked by a search by radius (disc_search.h), at most.
constexpr int default_max_discs = 16384;

struct search_options {
    // Orbit steps walked for candidate periods.
    std::int32_t max_period = default_max_period;
    // When positive: solve this period only.
    std::int32_t period = 0;
    // Candidates that find no new component, at most.
    int max_candidates = default_max_candidates;
};

// What a long search has done so far, for a progress display.
struct search_progress {
    std::int32_t step = 0;        // orbit steps walked
    std::int32_t last_step = 0;   // the step limit of the walk
    int candidates = 0;           // candidates solved, the one running included
    std::int32_t solving = 0;     // period being solved or measured, 0 while walking
    solve_phase phase;            // where the solve of `solving` is
    bool scanning = false;        // a Misiurewicz run's scan of the walked orbit's returns
};

// Told what the search does while it runs.  The default does nothing.
class search_listener {
public:
    virtual ~search_listener() = default;
    // Whether orbit_point is wanted for every step walked; asked once.
    virtual bool wants_orbit() const { return false; }
    // |z_k|^2 of step k, as a long double (for the picture).
    virtual void orbit_point(std::int32_t k, long double norm_z) { (void)k, (void)norm_z; }
    // Called every few thousand orbit steps, walking or solving.
    virtual void progress(const search_progress& state) { (void)state; }
};

// How one candidate ended.
enum class candidate_outcome {
    confirmed,           // a new component
    duplicate,           // a component found before
    orbit_too_big,       // the solver's orbit guard
    derivative_too_big,  // the solver's derivative guard
    out_of_steps,        // the solver's Newton step limit
    precision_limit,     // the solver's steps stalled at the working precision
    fault,               // overflow, invalid operation or division by zero
    no_period,           // the check found no period at the center
};

struct candidate_record {
    std::int32_t period;          // the candidate
    candidate_outcome outcome;
    std::int32_t checked_period;  // what the check said at the center, when the solve succeeded
    std::int32_t found_period;    // the period confirmed there
};

struct partial_point {
    std::int32_t step;
    long double norm_z;  // |z_k|^2, as a long double
};

enum class search_end {
    inside,           // c lies inside a component found
    escaped,          // the orbit escaped at last_step
    step_limit,       // the walk reached max_period
    candidate_limit,  // another partial came after max_candidates found nothing new
    single_period,    // a period was given
    interrupted,      // a listener stopped the search (search_interrupted)
    orbit_precision,  // the walk's precision no longer determines the orbit
    work_limit,       // by radius: the limit on the discs walked came first
};

// What a step of the walk is to the search (component_search).
enum class walk_verdict { go_on, candidate, stop };

// Thrown by a listener's progress (or orbit_point) to stop the search where
// it stands: the search ends as search_end::interrupted with what it had
// found.  The candidate being evaluated is left out.  A listener is called
// at least every few thousand orbit steps of the walk, every 2^16 of a
// solver and every 2^10 of a full-precision reference orbit.
struct search_interrupted {};

template <class E>
struct found_component {
    using complex_type = typename E::complex_type;
    using real_type = typename E::real_type;

    std::int32_t period = 0;        // the confirmed period at the center
    std::int32_t candidate = 0;     // the candidate whose solve reached it
    std::int32_t newton_steps = 0;  // Newton steps of that solve
    complex_type center{0.0L};
    complex_type size{0.0L};        // size_estimate
    bool cardioid = false;
    bool domain_bounded = false;
    real_type domain_radius{0.0L};
    bool multiplier_known = false;  // the interior test found a q-cycle at c
    real_type multiplier{0.0L};     // its |mu|
    bool contains_start = false;
    bool contains_unknown = false;  // the interior test could not tell (contains_start is false)
    real_type distance{0.0L};       // |c - center|
};

template <class E>
struct search_result {
    // By period, lowest first; of one period, in the order found.
    std::vector<found_component<E>> components;
    std::vector<candidate_record> candidates;  // in the order solved
    std::vector<partial_point> partials;       // of the orbit walked
    search_end end = search_end::step_limit;
    std::int32_t last_step = 0;                // the last orbit step made
};

namespace search_detail {

// Two centers of one period are taken for the same nucleus when they lie
// closer than a thousandth of the component's size: distinct nuclei of one
// period are centers of disjoint components, at least about a size apart,
// while two solves that reach the same nucleus differ in their last bits.
template <class E>
bool close_nuclei(const typename E::complex_type& a, const typename E::complex_type& b,
                  const typename E::complex_type& size)
{
    using real_type = typename E::real_type;
    if (a == b) return true;
    // |difference|^2 < |size|^2 / 2^20.
    return E::norm_less(a - b, norm(size) * real_type(0x1p-20L));
}

template <class E>
bool same_nucleus(const found_component<E>& known, std::int32_t q, const typename E::complex_type& center)
{
    return known.period == q && close_nuclei<E>(known.center, center, known.size);
}

}  // namespace search_detail

template <class E>
std::int32_t period_of(const found_component<E>& c)
{
    return c.period;
}

// By period, lowest first; of one period, in the order found.
template <class Component>
void sort_by_period(std::vector<Component>& components)
{
    std::stable_sort(components.begin(), components.end(),
                     [](const Component& a, const Component& b) { return period_of(a) < period_of(b); });
}

// One candidate period: Newton's method from the start point, the period
// check at the center reached, the period confirmed, the component told
// apart from those found before, and measured.  Written over an edition E
// and a family (orbit.h) whose variable stands for the parameter: in E's own
// arithmetic the variable is c itself, along perturbed orbits it is the
// offset from the start point (perturbation.h), so that one evaluation
// serves both.  `Rule` stops the solver's Newton steps and `CycleTest` ends
// the interior test's.
template <class E, class Family = direct_family<E>, class Rule = tolerance_rule<E>,
          class CycleTest = absolute_cycle_test<E>>
class candidate_evaluator {
public:
    using complex_type = typename E::complex_type;
    using component = found_component<E>;

    candidate_evaluator(const complex_type& start, Family family) : start_(start), family_(family)
    {
        static_assert(edition_search_ok<E>());
    }

    const std::vector<component>& components() const { return components_; }
    std::vector<component>& components() { return components_; }

    // Evaluates record.period; true when the start point lies inside the
    // (new) component found, which is then the last of components().
    // `progress(const solve_phase&)` is called during long solves.
    template <class Progress>
    bool evaluate(candidate_record& record, Progress&& progress)
    {
        return evaluate(record, progress, no_orbit_watch{});
    }

    // The same, with `watch(k, z_k)` shown the orbit of the center that the
    // period check makes (check.h).
    template <class Progress, class Watch>
    bool evaluate(candidate_record& record, Progress&& progress, Watch&& watch)
    {
        const std::int32_t p = record.period;
        E::clear_faults();
        const auto solved = solve(p, start_, progress);
        record.outcome = E::faults() ? candidate_outcome::fault : outcome_of(solved.outcome);
        if (record.outcome != candidate_outcome::confirmed) return false;

        component found;
        found.candidate = p;
        found.center = solved.center;
        found.newton_steps = solved.newton_steps;
        const complex_type& center = found.center;
        // The check cannot fault at a center the solver converged to (its
        // orbit is bounded); the test after the measures would see it.
        const std::int32_t checked = check_period_at<E>(family_.at(center), watch);
        record.checked_period = checked;
        if (checked == 0) {
            record.outcome = candidate_outcome::no_period;
            return false;
        }
        found.period = confirmed_period(p, checked, center, progress);
        record.found_period = found.period;
        for (const auto& known : components_) {
            if (search_detail::same_nucleus(known, found.period, center)) {
                record.outcome = candidate_outcome::duplicate;
                return false;
            }
        }
        measure(found);
        if (E::faults()) {
            record.outcome = candidate_outcome::fault;
            return false;
        }
        components_.push_back(found);
        return found.contains_start;
    }

    // Size, shape, atom domain, the interior test at the start point and
    // the distance to it, for a component whose period and center are set.
    void measure(component& found) const
    {
        using real_type = typename E::real_type;
        const std::int32_t q = found.period;
        const auto at = family_.at(found.center);
        found.size = size_estimate_at<E>(q, at);
        if (shapes_) {
            found.cardioid = component_shape_at<E>(q, at).cardioid;
            const auto domain = atom_domain_radius_at<E>(q, at);
            found.domain_bounded = domain.bounded;
            found.domain_radius = domain.radius;
        }
        found.distance = abs(start_ - found.center);
        // A start point many sizes away lies outside the component, and the
        // interior test, whose Newton's method in z then crawls in from far
        // off, is left out where the evaluator says so.
        if (interior_sizes_ > 0 && found.distance > abs(found.size) * real_type(interior_sizes_)) {
            found.multiplier_known = false;
            found.contains_start = false;
            return;
        }
        const auto interior = interior_test_at<E>(q, family_.at(start_), CycleTest{});
        found.multiplier_known = interior.converged;
        found.multiplier = interior.multiplier;
        found.contains_start = interior.inside;
        found.contains_unknown = interior.undecided;
    }

    const complex_type& start() const { return start_; }
    const Family& family() const { return family_; }

    // Whether measure() tells the shape and the atom domain too; an
    // evaluator whose components are solved again (and measured there) can
    // leave them out.
    void measure_shapes(bool on) { shapes_ = on; }
    // The interior test only for a start point within this many sizes of
    // the center (0: always).  A component holds no point farther than
    // about one size from its center (the main cardioid of a copy of the
    // set spans -0.75 to 0.25 sizes), so 4 sizes loses nothing.
    void interior_within(long double sizes) { interior_sizes_ = sizes; }

    static candidate_outcome outcome_of(solve_outcome outcome)
    {
        switch (outcome) {
        case solve_outcome::converged: break;
        case solve_outcome::orbit_too_big: return candidate_outcome::orbit_too_big;
        case solve_outcome::derivative_too_big: return candidate_outcome::derivative_too_big;
        case solve_outcome::out_of_steps: return candidate_outcome::out_of_steps;
        case solve_outcome::precision_limit: return candidate_outcome::precision_limit;
        }
        return candidate_outcome::confirmed;
    }

private:
    // The period of the nucleus that the solve for p reached, the check
    // having said q.  The check stops at the first step where z or the
    // multiplier is merely small, and deep in a period-doubling cascade
    // that can come before the period: at the period-4096 nucleus near
    // -1.4011552, |z_2048|^2 is 1.8e-9, below its 1e-8 (and at a deep center
    // the orbit comes that near 0 at many steps).  The period divides p
    // (z_p is 0 at the center), and a nucleus of period k is a root of z_k
    // too, from which Newton's method for k does not move away.  So the
    // period is the first divisor k of p from q on for which the solve for
    // k from the center comes back to the same nucleus; p itself needs no
    // solve.  For the usual q = p nothing runs.
    //
    // A divisor k is only solved for where the center could be a nucleus
    // of period k: one pass along the orbit gives z_k and dz_k/dc at each
    // divisor, and a center that lies a distance r from the nearest root of
    // z_k has |z_k| about |dz_k/dc| r; the solve is left out where that r
    // exceeds 2^10 times the size of the component of period p (about
    // 1/|dz_p/dc|^2), which the center of a nucleus of period k never does.
    template <class Progress>
    std::int32_t confirmed_period(std::int32_t p, std::int32_t q, const complex_type& center, Progress& progress)
    {
        using real_type = typename E::real_type;
        const std::vector<std::int32_t> divisors = divisors_from(p, q);
        if (divisors.size() <= 1) return p;
        std::vector<std::pair<real_type, real_type>> at_divisor;  // |z_k|, |dz_k/dc|
        auto orbit = family_.at(center).orbit();
        const complex_type one(1.0L);
        complex_type d(0.0L);
        std::size_t next = 0;
        for (std::int32_t k = 1; k <= p; ++k) {
            d = E::twice(orbit.z()) * d + one;
            orbit.next();
            if (next < divisors.size() && divisors[next] == k) {
                at_divisor.emplace_back(abs(orbit.z()), abs(d));
                ++next;
            }
        }
        const real_type size = real_type(1.0L) / (at_divisor.back().second * at_divisor.back().second);
        for (std::size_t i = 0; i + 1 < divisors.size(); ++i) {
            const std::int32_t k = divisors[i];
            if (at_divisor[i].first > at_divisor[i].second * size * real_type(0x1p10L)) continue;
            const auto again = solve(k, center, progress);
            if (again.outcome == solve_outcome::converged &&
                search_detail::close_nuclei<E>(again.center, center, size_estimate_at<E>(k, family_.at(center))))
                return k;
        }
        return p;
    }

    template <class Progress>
    nucleus_result<complex_type> solve(std::int32_t p, const complex_type& from, Progress& progress)
    {
        return newton_on<E>(p, from, family_, Rule{}, [&](std::int32_t n, std::int32_t) {
            progress(solve_phase{solve_phase::kind::newton, 0, n + 1, p, 0});
        });
    }

    complex_type start_;
    Family family_;
    std::vector<component> components_;
    bool shapes_ = true;
    long double interior_sizes_ = 0;
};

// The walk of the orbit of 0 at c, in the arithmetic of the edition W, and
// each partial handed to an evaluator as a candidate (candidate_evaluator, or
// one that builds on it).  The evaluator gives:
//   component                the type of what it finds;
//   components()             what it found, in the order found;
//   evaluate(record, progress)  the candidate record.period, true when c lies
//                            inside the new component;
//   walked(k, z, partial)    each step of the walk, z = z_k in W, and whether
//                            it is a partial; says whether step k is a
//                            candidate (walk_verdict::candidate: by default
//                            the partials), or stop when the working
//                            precision no longer determines the orbit that
//                            far (the walk then ends there, and no candidate
//                            at that step is evaluated);
//   prepare(p, progress)     before a given period p is evaluated without a
//                            walk as far as p.
// A candidate that finds no new component counts against the limit on
// candidates; one that finds a new component does not, so that a start point
// behind any number of islands (near an antenna every island is a partial)
// still reaches its own component.
template <class W, class Evaluator>
class component_search {
public:
    using walk_complex = typename W::complex_type;
    using component = typename Evaluator::component;

    component_search(const walk_complex& c, Evaluator& evaluator, const search_options& options,
                     search_listener* listener)
        : c_(c), evaluator_(evaluator), options_(options), listener_(listener)
    {
        static_assert(edition_search_ok<W>());
    }

    struct outcome {
        std::vector<candidate_record> candidates;  // in the order solved
        std::vector<partial_point> partials;       // of the orbit walked
        search_end end = search_end::step_limit;
        std::int32_t last_step = 0;                // the last orbit step made
    };

    outcome run()
    {
        const bool single = options_.period > 0;
        state_.last_step = single ? options_.period : options_.max_period;
        // Given a period, the orbit is only walked for the picture.
        const bool walk_it = !single || (listener_ && listener_->wants_orbit());
        try {
            if (walk_it) walk(single);
            if (single) {
                result_.end = search_end::single_period;
                if (!walk_it) {
                    state_.solving = options_.period;
                    evaluator_.prepare(options_.period, [this](const solve_phase& phase) {
                        state_.phase = phase;
                        if (listener_) listener_->progress(state_);
                    });
                }
                evaluate(options_.period);
            }
        } catch (const search_interrupted&) {
            result_.end = search_end::interrupted;
        }
        return std::move(result_);
    }

private:
    void walk(bool single)
    {
        const bool record = listener_ && listener_->wants_orbit();
        orbit_partials<W> orbit(c_);
        result_.end = search_end::step_limit;
        while (orbit.step() < state_.last_step) {
            const auto kind = orbit.next();
            const std::int32_t k = orbit.step();
            result_.last_step = k;
            state_.step = k;
            const bool partial = kind == orbit_partials<W>::step_kind::partial;
            const walk_verdict verdict = evaluator_.walked(k, orbit.z(), partial);
            if (record) listener_->orbit_point(k, W::to_long_double(norm(orbit.z())));
            if (verdict == walk_verdict::stop) {
                result_.end = search_end::orbit_precision;
                return;
            }
            if ((k & (walk_progress_interval - 1)) == 0 && listener_) listener_->progress(state_);
            if (kind == orbit_partials<W>::step_kind::escaped) {
                result_.end = search_end::escaped;
                return;
            }
            if (partial) result_.partials.push_back({k, W::to_long_double(norm(orbit.z()))});
            if (verdict != walk_verdict::candidate || single) continue;
            if (fruitless_ == options_.max_candidates) {
                result_.end = search_end::candidate_limit;
                return;
            }
            if (evaluate(k)) {
                result_.end = search_end::inside;
                return;
            }
        }
    }

    bool evaluate(std::int32_t p)
    {
        ++state_.candidates;
        state_.solving = p;
        if (listener_) listener_->progress(state_);
        candidate_record record{p, candidate_outcome::confirmed, 0, 0};
        const auto found_before = evaluator_.components().size();
        const bool inside = evaluator_.evaluate(record, [this](const solve_phase& phase) {
            state_.phase = phase;
            if (listener_) listener_->progress(state_);
        });
        state_.phase = solve_phase{};
        if (evaluator_.components().size() == found_before) ++fruitless_;
        result_.candidates.push_back(record);
        state_.solving = 0;
        return inside;
    }

    // Walked steps between two progress calls.
    static constexpr std::int32_t walk_progress_interval = 1 << 12;

    walk_complex c_;
    Evaluator& evaluator_;
    search_options options_;
    search_listener* listener_;
    search_progress state_;
    outcome result_;
    int fruitless_ = 0;
};

// The evaluator of find_components: the candidates solved from c in E's own
// arithmetic.
template <class E>
class direct_evaluator : public candidate_evaluator<E> {
public:
    explicit direct_evaluator(const typename E::complex_type& c) : candidate_evaluator<E>(c, direct_family<E>{}) {}
    walk_verdict walked(std::int32_t, const typename E::complex_type&, bool partial)
    {
        return partial ? walk_verdict::candidate : walk_verdict::go_on;
    }
    template <class Progress>
    void prepare(std::int32_t, Progress&&)
    {
    }
};

// The library entry: the search from c with these options.
template <class E>
search_result<E> find_components(const typename E::complex_type& c, const search_options& options = {},
                                 search_listener* listener = nullptr)
{
    direct_evaluator<E> evaluator(c);
    auto walked = component_search<E, direct_evaluator<E>>(c, evaluator, options, listener).run();
    search_result<E> result;
    result.components = std::move(evaluator.components());
    sort_by_period(result.components);
    result.candidates = std::move(walked.candidates);
    result.partials = std::move(walked.partials);
    result.end = walked.end;
    result.last_step = walked.last_step;
    return result;
}

#endif
