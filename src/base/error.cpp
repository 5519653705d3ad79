#include "base/error.h"

#include <stdarg.h>
#include <stdio.h>

char g_err[1024];

void set_error(const char *fmt, ...) {
    // Format into a scratch buffer first: an argument may be g_err itself.
    char tmp[sizeof g_err];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n < 0) tmp[0] = 0;
    for (size_t i = 0; i < sizeof g_err; i++) {
        g_err[i] = tmp[i];
        if (!tmp[i]) break;
    }
    g_err[sizeof g_err - 1] = 0;
}

void clear_error(void) { g_err[0] = 0; }
