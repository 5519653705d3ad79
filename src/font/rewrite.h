// Content stream rewriting for the embedded font.
#pragma once
#include <stdint.h>

#include "font/fontinfo.h"
#include "writer/objmap.h"

// A new malloc'd, NUL-terminated buffer (caller frees) and its length, or
// null when the first block cannot be had (*out_len untouched).
unsigned char *rewrite_content(const unsigned char *content, int64_t len, const FontResList *fonts,
                               const FontInfo *infos, int32_t ninfos, const ObjMap *map,
                               int32_t cs_obj, int64_t *out_len);
