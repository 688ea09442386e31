// The floating-point environment of the long-double program: invalid
// operations, division by zero and overflow stop the program with a report
// instead of letting a NaN or an infinity reach the printed numbers.
#ifndef LD_FP_TRAPS_H
#define LD_FP_TRAPS_H

// Rounds to nearest with a 64-bit significand, unmasks invalid, divide by
// zero and overflow (x87 and SSE), masks the rest, and installs the handler
// that reports "Floating point error: ...", flushes what the program had
// written, and exits with status 3.
void install_fp_traps();

// The same rounding and 64-bit significand, with every exception masked:
// for a program that looks at the floating-point flags itself instead of
// being stopped (nucleus-find).
void use_extended_precision();

#endif
