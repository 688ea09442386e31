// nucleus-ld: finds the period and the center of a hyperbolic component of
// the Mandelbrot set in x87 extended precision.
#include "driver.h"
#include "fp_traps.h"
#include "ld_edition.h"

int main(int argc, char** argv)
{
    install_fp_traps();
    return run_finder<ld_edition>(argc, argv);
}
