// MD5 message digest (RFC 1321), for the output's file identifier.
#pragma once
#include <stdint.h>

void md5_digest(const unsigned char *data, uint64_t len, unsigned char out[16]);
