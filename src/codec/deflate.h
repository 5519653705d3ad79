// zlib stream encoder.
#pragma once
#include <stdint.h>

// 0 with *out a malloc'd zlib stream of *out_len bytes (caller frees), or -1
// with both outputs untouched.
long qv_deflate(const unsigned char *data, uint64_t len, unsigned char **out, uint64_t *out_len);
