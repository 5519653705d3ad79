// zlib stream (RFC 1950 / RFC 1951) decoder into a caller-sized buffer.
#pragma once
#include <stdint.h>

// 0 on success (*produced = bytes written; a format fault part-way delivers
// the bytes decoded before it); -2 when the input ends inside the deflate
// data (*produced = the bytes decoded before the cut, which dst holds); -1
// on failure (*produced = 0).
int inflate_decompress(const unsigned char *src, uint64_t src_len, unsigned char *dst,
                       uint64_t dst_cap, uint64_t *produced);
