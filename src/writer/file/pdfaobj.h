// The PDF/A identity of every output: the sRGB ICC profile and the output
// intent, the XMP metadata and the information dictionary (F+5..F+10, F+6
// and F+7 free); and the CMYK input profile.
#pragma once
#include <stdint.h>

#include "writer/file/out.h"

struct DocMeta;

// Objects F+5..F+10 for PDF/A part `level` (1 or 2), the packet and the
// information dictionary with the input's description meta. Cannot fail the
// conversion.
void write_pdfa_objects(Out *o, int64_t F, int level, const DocMeta *meta);
// The CMYK input profile as the ICC stream object num (of 4 components),
// which DefaultCMYK and the spaces that replace DeviceCMYK name.
void write_cmyk_profile(Out *o, int64_t num);
