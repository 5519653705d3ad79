// MD5 message digest (RFC 1321), for the output's file identifier.
#pragma once
#include <stdint.h>

void md5_digest(const unsigned char *data, uint64_t len, unsigned char out[16]);

// The same in pieces: md5_init, md5_update for each piece in order, then
// md5_final.
struct Md5 {
    uint32_t st[4];
    uint64_t len;             // bytes so far
    unsigned char block[64];  // the bytes of an unfinished block
};
void md5_init(Md5 *m);
void md5_update(Md5 *m, const unsigned char *data, uint64_t len);
void md5_final(Md5 *m, unsigned char out[16]);
