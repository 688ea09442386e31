// nucleus-mp: finds the period and the center of a hyperbolic component of
// the Mandelbrot set with 176-bit reals, and prints the center to 37 digits.
#include "driver.h"
#include "mp_edition.h"
#include "output_guard.h"

int main(int argc, char** argv)
{
    set_program_name("nucleus-mp");
    return finish_output(run_finder<mp_edition>(argc, argv));
}
