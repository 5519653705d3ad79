// Content stream rewriting for the embedded font.
#pragma once
#include <stdint.h>

#include "font/fontinfo.h"

// Text shown in simple fonts re-encoded for the embedded font, everything
// else unchanged: a new malloc'd, NUL-terminated buffer (caller frees) and
// its length, or null when memory runs out (*out_len untouched).
unsigned char *rewrite_content(const unsigned char *content, int64_t len, const FontResList *fonts,
                               const FontInfo *infos, int32_t ninfos, int64_t *out_len);
