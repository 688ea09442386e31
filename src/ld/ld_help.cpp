// The help screen of nucleus-ld, piece by piece.  Trailing blanks are part
// of the screen: the original console layout pads most lines to 67 columns.
#include "ld_edition.h"

// Supplies the help text as constant printf formats, which ld_edition::help_pieces() hands out and
// write_help_piece() prints one at a time, passing the program path to each. Every string ends in
// its own newline because the printing adds none, and a literal percent sign in new text must be
// doubled. Dropping a string without lowering the 20 here and in the header leaves a null pointer
// at the end. The header's extern declaration gives this const array external linkage; without it
// the array would be local to this source file.
const std::array<const char*, 20> ld_help_pieces = {
    "Usage: %s realpart imagpart\n",
    "where  (realpart, imagpart) is in or VERY near the component.      \n",
    "Displayed are 4 columns, k, real(z[k]), imag(z[k]), norm(P[k])               \n",
    "When k is at the period, you see z and P drop to near zero.        \n",
    "                                                                   \n",
    "Try -.31858988 .62252567 and when you see this, the period is 304. \n",
    " 303  -0.71341524036164   0.43591489613005     4750.122208675      \n",
    " 304   0.00034962851219   0.00054900920032        0.008049579      \n",
    "P fell to 0.00804957986829 so enter 304.  The result is:           \n",
    "Found center=(-0.318590930805574861 0.622525086442532124) period=304\n",
    "                                                                   \n",
    "or even -.31856978 .62255716,   Run program until you see          \n",
    "1899  -0.71343552607456   0.43629675580981   17506031.028553824    \n",
    "1900   0.00006561073511   0.00001794898841          0.323997053    \n",
    " P drops below 1 from 17506031 to .3.  That's it, enter 1900,  get:\n",
    "Found center=(-0.31856978155179  0.62255715746555) period=1900  \n",
    "                                                                  \n",
    "We know there is a component near (-.125 1.25) with period 4. This \n",
    "diverges in 3 iterations, but just enter 4 and the answer is found:\n",
    "Found center=(-0.15652016683376  1.03224710892283) period=4    \n",
};
