// A 128-bit digest of a whole file, for the file identifier of an output.
#pragma once
#include <stdint.h>

// The digest of n bytes under a seed: the same bytes and seed always give
// the same 16 bytes, on every platform; any other bytes, length or seed
// give others but by chance. Not a cryptographic hash: it reads about ten
// times as fast as MD5.
void file_digest(const unsigned char *p, uint64_t n, uint64_t seed, unsigned char out[16]);
