// What a font descriptor says of a font's extent and style.
#pragma once
#include <stdint.h>

// The metrics a font descriptor states (in 1/1000 em), which readers use
// for the extent of the text in the font.
struct FontMetrics {
    int32_t has;  // 0: the font states none
    int32_t flags;
    double ascent, descent, cap_height, italic_angle, stem_v;
    double bbox[4];
};
