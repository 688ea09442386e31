// Arithmetic, comparisons, magnitude and printing of ldcomplex.
//
// Each formula is written out as the sequence of single extended-precision
// operations it stands for.  Results are never rescaled: a divisor whose
// squares underflow has a zero norm and is treated as zero, which is what the
// callers of this type rely on to see a vanished derivative.
#include "ldcomplex.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

void (*divide_error_hook)() = default_divide_error;

void set_divide_error_hook(void (*f)())
{
    divide_error_hook = f;
}

void default_divide_error()
{
    // puts adds the newline that turns the message into a line followed by an
    // empty one.  exit() rather than _exit() so anything the program printed
    // before still reaches the user, in order, ahead of this message.
    puts("\aERROR in complex object: DIVIDE BY ZERO\n");
    exit(divide_error_exit_status);
}

namespace ldcomplex_detail {
// A hook pointer cleared to null would turn a division by zero into a jump
// to address 0; fall back to the default report instead.
void call_divide_error_hook()
{
    if (divide_error_hook)
        divide_error_hook();
    else
        default_divide_error();
}
}  // namespace ldcomplex_detail

using ldcomplex_detail::call_divide_error_hook;

ldcomplex& ldcomplex::operator/=(const ldcomplex& b)
{
    const long double n = norm(b);
    if (n == 0.0L) {
        call_divide_error_hook();
        return *this;  // a returning hook leaves the left operand as it was
    }
    const long double nx = (x * b.x + y * b.y) / n;
    const long double ny = (y * b.x - x * b.y) / n;
    x = nx;
    y = ny;
    return *this;
}

long double arg(const ldcomplex& z)
{
    return atan2l(imag(z), real(z));
}

ldcomplex conj(const ldcomplex& z)
{
    ldcomplex r;
    r = ldcomplex(real(z), -imag(z));
    return r;
}

ldcomplex polar(long double r, long double theta)
{
    ldcomplex z;
    const long double c = cosl(theta);
    const long double s = sinl(theta);
    z = ldcomplex(r * c, r * s);
    return z;
}

// The magnitude comparisons take abs of the left operand first, then of the
// right one, and compare the two reals.

int operator<(const ldcomplex& a, const ldcomplex& b)
{
    const long double ma = abs(a);
    const long double mb = abs(b);
    return ma < mb;
}

int operator<=(const ldcomplex& a, const ldcomplex& b)
{
    const long double ma = abs(a);
    const long double mb = abs(b);
    return ma <= mb;
}

int operator>(const ldcomplex& a, const ldcomplex& b)
{
    const long double ma = abs(a);
    const long double mb = abs(b);
    return ma > mb;
}

int operator>=(const ldcomplex& a, const ldcomplex& b)
{
    const long double ma = abs(a);
    const long double mb = abs(b);
    return ma >= mb;
}

int print(const ldcomplex& z)
{
    // The parts go to printf as long doubles: converting to double would lose
    // values beyond the double range (1e3000 would print as inf).
    int count = printf("(%Lg", real(z));
    if (!(imag(z) < 0.0L)) {
        putchar('+');
        count += 1;
    }
    count += printf("%Lg)", imag(z));
    return count;
}
