// Helpers that the stage tests and the benchmarks share: an edition that
// counts what the stages ask of it, and a start point made from the two
// words a user would type.
#ifndef TESTS_SUPPORT_EDITION_SUPPORT_H
#define TESTS_SUPPORT_EDITION_SUPPORT_H

// An edition that behaves exactly like E but counts the orbit steps (every
// orbit step of the solver and of the check forms 2z exactly once) and the
// two failure reports of the solver.  The counts tell apart results that
// are equal but reached in different ways, e.g. an escape at the first or
// at the second step, which guard of the solver stopped it, or how many
// Newton steps a solve made.
template <class E>
struct counting : E {
    using complex_type = typename E::complex_type;

    static inline long orbit_steps = 0;
    static inline int orbit_reports = 0;
    static inline int step_reports = 0;

    static void reset() { orbit_steps = 0, orbit_reports = 0, step_reports = 0; }

    static complex_type twice(const complex_type& z)
    {
        ++orbit_steps;
        return E::twice(z);
    }
    static void report_orbit_too_big()
    {
        ++orbit_reports;
        E::report_orbit_too_big();
    }
    static void report_out_of_steps()
    {
        ++step_reports;
        E::report_out_of_steps();
    }
};

// A complex value of edition E from two decimal texts, converted the way the
// program converts its command-line words.
template <class E>
typename E::complex_type complex_from(const char* re, const char* im)
{
    return typename E::complex_type(E::word_to_real(re), E::word_to_real(im));
}

#endif
