// Characters that stand for a sequence of others: the compatibility
// decompositions of the Unicode Character Database (a ligature ﬃ is f, f, i;
// a fraction ⅓ is 1, ⁄, 3) and its canonical decompositions into one
// character (OHM SIGN is GREEK CAPITAL LETTER OMEGA).
#pragma once
#include <stdint.h>

// The longest decomposition kept.
#define DECOMP_MAX 4

// The kind of a decomposition: canonical, or the tag of a compatibility one.
enum DecompTag {
    DECOMP_CANONICAL = 0,
    DECOMP_COMPAT,
    DECOMP_FONT,
    DECOMP_NOBREAK,
    DECOMP_INITIAL,
    DECOMP_MEDIAL,
    DECOMP_FINAL,
    DECOMP_ISOLATED,
    DECOMP_CIRCLE,
    DECOMP_SUPER,
    DECOMP_SUB,
    DECOMP_VERTICAL,
    DECOMP_WIDE,
    DECOMP_NARROW,
    DECOMP_SMALL,
    DECOMP_SQUARE,
    DECOMP_FRACTION,
};

// The parts of cp, one level deep (a part may decompose again), written to
// out; returns their number, 0 when cp has no decomposition kept here. tag
// (may be null) receives the DecompTag.
int unicode_decompose(uint32_t cp, uint32_t out[DECOMP_MAX], int *tag);
