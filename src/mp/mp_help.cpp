// The help screen of nucleus-mp, piece by piece.  Trailing blanks are part
// of the screen: the original console layout pads most lines to 67 columns.
#include "mp_edition.h"

// Holds the help text as a table of pieces, which write_help_piece prints and flushes one at a
// time. The null entry is recognised by pointer comparison and replaced there by the program path,
// so no other entry may be null. The count must match the text: a comma lost between two literals
// joins them, leaving a null last entry that would print the path again. The extern declaration in
// mp_edition.h gives this const array external linkage, so that include must stay.
const std::array<const char*, 22> mp_help_pieces = {
    "This program uses 57 digits (MFLOAT by Quelmark).        \n",
    "Usage: ",
    help_program_path,
    " realpart imagpart\n",
    "where  (realpart, imagpart) is in or VERY near a component.        \n",
    "Displayed is 4 columns, k, real(z[k]), imag(z[k]), norm(P[k])      \n",
    "when p is at the period, you see z and P drop to near zero         \n",
    "                                                                   \n",
    "Try -.31858988 .62252567 and when you see the following.           \n",
    "303 -0.71341524036164634 0.4359148961300498622 4750.122208672411709559\n",
    "304 0.0003496285121934609 0.000549009200316759 0.008049579868252317   \n",
    "P fell to 0.008049579868252317 so we know the period is 304. Enter 304\n",
    "and see the answer:\n",
    "Found period 304 center=\n-0.3185909308055748609654761486814793989",
    " 0.6225250864425321246625414213043365556\n",
    "Here is one: -0.3053724787377 0.6211969839166.  Answer: period=3275\n",
    "Found period 3275 center=\n-0.3053724787377195523636276027797390934",
    " 0.6211969839165853838322679245364984884\n",
    "We know there is a component near (-.125 1.25) with period 4. Iterations\n",
    "diverges in 3 iterations, but just enter 4 and the answer is found:\n",
    "Found period 4 center=\n-0.1565201668337550617989866507878193139",
    " 1.0322471089228318016716015324301937936",
};
