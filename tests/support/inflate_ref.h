// The bit-at-a-time zlib decoder that the library used before its
// table-driven one: the reference for its results (same bytes, same status).
#pragma once
#include <stdint.h>

#include "codec/inflate.h"

// 0 on success (*produced = bytes written; a format fault part-way delivers
// the bytes decoded before it); kInflateCutShort when the input ends inside
// the deflate data (*produced = the bytes decoded before the cut); -1 on
// failure (*produced = 0).
int inflate_reference(const unsigned char *src, uint64_t src_len, unsigned char *dst,
                      uint64_t dst_cap, uint64_t *produced);
