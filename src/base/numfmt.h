// The writer's number text.
#pragma once
#include <stdint.h>

// PDF number text: integers below 1e15 in magnitude as integers, everything
// else with four decimals.
void fmt_f(char dst[64], double x);

// The decimal digits of v ('-' first when it is negative), written so that
// they end just before end; returns where they start (at most 20 bytes
// before end). Writers call it for every object number and reference, where
// formatting by printf took most of their time.
static inline char *fmt_int_before(char *end, int64_t v) {
    uint64_t u = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
    do {
        *--end = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) *--end = '-';
    return end;
}
