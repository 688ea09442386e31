// nucleus-find --radius=R: the lowest period of a nucleus within R of c,
// proven by the balls of the disc and its parts (disc_search.h), and that
// nucleus.  Nuclei found outside the disc are left out: the one row is the
// answer.
#ifndef FIND_FIND_DISC_H
#define FIND_FIND_DISC_H

#include <functional>

#include "find_run.h"

// The search by radius at `bits` (the start point's digits and R's),
// as run_find_location runs it.
find_report run_disc(const find_location& where, const find_settings& settings, long bits,
                     search_listener* listener, const std::function<void(const component_row&)>& found);

#endif
