// nucleus-mp: finds the period and the center of a hyperbolic component of
// the Mandelbrot set with 176-bit reals, and prints the center to 37 digits.
#include "driver.h"
#include "mp_edition.h"

int main(int argc, char** argv) { return run_finder<mp_edition>(argc, argv); }
