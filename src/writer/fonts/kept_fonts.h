// What the descriptors of kept fonts need added to be PDF/A.
#pragma once
#include <stdint.h>

#include "writer/collect/carry.h"

// Within carry_plan, once everything is numbered: what the descriptors of
// the kept fonts need added (kept_fonts.cpp). 0, or -1 (out of memory).
int kept_font_additions(CarryPlan *p);
// For a kept font with map m whose descriptor is the dictionary text s
// within its own (not an object of its own): 2 and the whole descriptor
// text the output writes in its place (*text, *len bytes, malloc'd), with
// /Type and a Type 1 subset's /CharSet as kept_font_additions gives an
// object; 0 when it needs none, -1 when memory runs out.
int kept_inline_descriptor(const Doc *doc, const FontMap *m, const Span &s, unsigned char **text,
                           int64_t *len);
// The text to add to carried object num after its "<<", or null.
const char *carried_addition(const CarryPlan *p, int64_t num);
