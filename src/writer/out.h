// The output file as it is built: one buffer in memory, the offset of every
// object, and a mark that says whether any byte was lost on the way.
#pragma once
#include <stdint.h>

#include "base/buf.h"

struct Out {
    Buf buf;
    int64_t *offsets;  // per object number, -1 until the object is written
    int64_t nobj;      // slots in offsets
    int32_t failed;    // an append lost bytes: the file must not be written
};

// 0, or -1 when the buffer or the offset table cannot be had.
int out_init(Out *o, int64_t nobj);
void out_free(Out *o);
// Notes the object's offset and writes "num 0 obj\n".
void out_begin_obj(Out *o, int64_t num);
// One in-use entry of a cross-reference table: off (0 to 9,999,999,999)
// as ten digits, generation 0.
void out_xref_entry(Out *o, int64_t off);
void out_bytes(Out *o, const void *src, uint64_t n);
void out_str(Out *o, const char *s);
void out_fmt(Out *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
