// Stream data access: a stream's bytes with its filter chain decoded.
#pragma once
#include <stdint.h>

#include "base/buf.h"
#include "reader/doc.h"

// Pointer to the stream's decoded bytes, or null. Raw streams point into the
// file; decoded ones are appended to buf (valid until buf grows or is freed).
// *out_len is written only when the result is not null.
const unsigned char *decoded_stream(const ObjEntry *e, const unsigned char *data, int64_t len,
                                    Buf *buf, int64_t *out_len);
// The same, except that a Flate stream cut short gives the bytes decoded
// before the cut (when there are any): page content keeps the text and
// drawings that a damaged stream still holds.
const unsigned char *decoded_stream_partial(const ObjEntry *e, const unsigned char *data,
                                            int64_t len, Buf *buf, int64_t *out_len);
