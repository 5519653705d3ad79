// The CIDs a CID font's program holds (the /CIDSet of its font descriptor).
#pragma once
#include <stdint.h>

// From the glyphs a TrueType program holds (gids, a bitmap such as
// ttf_outline_glyphs gives) and the font's /CIDToGIDMap stream (two bytes,
// big-endian, per CID; map null for /Identity): CID c is set in cids when
// the glyph it maps to is set in gids. Bitmaps have 65,536 bits (bit i % 8
// of byte i / 8). Returns the number of CIDs set.
int cidset_from_gids(const unsigned char *map, uint64_t map_len, const unsigned char gids[8192],
                     unsigned char cids[8192]);
