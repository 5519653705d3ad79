// zlib stream (RFC 1950 / RFC 1951) decoder into a caller-sized buffer.
#pragma once
#include <stdint.h>

// The result of inflate_decompress when the input ends inside the deflate
// data: a stream cut short, of which *produced bytes decoded (dst holds them).
const int kInflateCutShort = -3;

// 0 on success (*produced = bytes written; a format fault part-way delivers
// the bytes decoded before it); kInflateCutShort; -1 on failure (*produced
// = 0).
int inflate_decompress(const unsigned char *src, uint64_t src_len, unsigned char *dst,
                       uint64_t dst_cap, uint64_t *produced);
