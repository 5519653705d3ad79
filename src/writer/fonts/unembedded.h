// Composite fonts that the input does not embed.
#pragma once

#include "writer/collect/carry.h"

// Whether every Type 0 font the output carries has its program: 1, or 0
// with the message set ("font %s is not embedded and no replacement can
// show its text") for the first whose descendant's descriptor names none.
// PDF/A wants every font embedded; a composite font without its program is
// redirected to a face only where that face can show what its text shows
// (font_map_read_composite, fonts_decide), and is refused otherwise.
int composite_fonts_embedded(const CarryPlan *p);
