// nucleus-ld: finds the period and the center of a hyperbolic component of
// the Mandelbrot set in x87 extended precision.
#include "driver.h"
#include "fp_traps.h"
#include "ld_edition.h"
#include "output_guard.h"

int main(int argc, char** argv)
{
    set_program_name("nucleus-ld");
    install_fp_traps();
    return finish_output(run_finder<ld_edition>(argc, argv));
}
