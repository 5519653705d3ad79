// Number text of the writer: PDF numbers must not use exponents, and an
// integer value is written as an integer.
#include "base/numfmt.h"

#include <math.h>
#include <stdio.h>

void fmt_f(char dst[64], double x) {
    // The integer test runs in floating point first: casting a NaN, an
    // infinity or a value beyond the 64-bit range to an integer is undefined.
    if (x == x && fabs(x) < 1e15) {
        long i = (long)x;
        if ((double)i == x) {
            snprintf(dst, 64, "%ld", i);
            return;
        }
    }
    snprintf(dst, 64, "%.4f", x);
}
