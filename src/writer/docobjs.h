// The document-level objects that every output carries, numbered from F
// (3 x page count + 3): the embedded font F..F+4, then the ICC profile,
// colour space, output-intent marker, output intent, XMP metadata and
// information dictionary F+5..F+10.
#pragma once
#include <stdint.h>

#include "writer/out.h"

// Objects F..F+4 from the glyph-use tables. 0, or -1 with the message set.
int write_font_objects(Out *o, int64_t F);
// Objects F+5..F+10 for PDF/A part `level` (1 or 2). Cannot fail the conversion.
void write_pdfa_objects(Out *o, int64_t F, int level);
// The CMYK input profile as the ICC stream object num (of 4 components),
// which DefaultCMYK and the spaces that replace DeviceCMYK name.
void write_cmyk_profile(Out *o, int64_t num);
