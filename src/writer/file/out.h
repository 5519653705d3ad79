// The output file as it is built: a buffer in memory, the offset of every
// object, and a mark that says whether any byte was lost on the way. With a
// file to write to, the buffer holds only the bytes since its last piece:
// when it has grown past a few hundred kilobytes, the next object begins
// after the buffer went to the file (so bytes are only ever changed within
// the object being written). The output then never lies in memory whole,
// and the buffer that is written again and again stays in the cache.
#pragma once
#include <stdint.h>

#include "base/buf.h"

struct OutputFile;
struct OutPack;

struct Out {
    Buf buf;
    int64_t *offsets;   // per object number, -1 until the object is written
    int64_t nobj;       // slots in offsets
    int32_t failed;     // an append lost bytes: the file must not be written
    OutputFile *file;   // null: the whole output stays in buf
    uint64_t flushed;   // bytes already given to file
    OutPack *pack;      // null: every object stands in the file (out_pack.cpp)
    int64_t open_num;   // the object being written, -1 before the first
    uint64_t open_at;   // where its header begins in buf
    int32_t open_hdr;   // the length of its header
    int32_t open_gone;  // some of its bytes went to the file already
};

// The offset in the output file of the next byte written.
inline int64_t out_pos(const Out *o) { return (int64_t)(o->flushed + o->buf.len); }
// Gives the buffer's bytes to the file (nothing without one).
void out_flush(Out *o);

// 0, or -1 when the buffer or the offset table cannot be had.
int out_init(Out *o, int64_t nobj);
void out_free(Out *o);
// Notes the object's offset and writes "num 0 obj\n".
void out_begin_obj(Out *o, int64_t num);
// One in-use entry of a cross-reference table: off (0 to 9,999,999,999)
// as ten digits, generation 0.
void out_xref_entry(Out *o, int64_t off);
void out_bytes(Out *o, const void *src, uint64_t n);
// Stream data: out_bytes, but a large piece goes to the file straight away.
void out_data(Out *o, const void *src, uint64_t n);
void out_str(Out *o, const char *s);
void out_fmt(Out *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// From here on, every object that is no stream is written into an object
// stream (ISO 32000-1 7.5.7), and the file must end with out_xref_stream.
// 0, or -1 when the memory cannot be had.
int out_pack_begin(Out *o);
// The object being written is complete: one that is no stream leaves buf
// for the object stream being filled (called by out_begin_obj and by
// out_xref_stream).
void out_pack_close(Out *o);
// The cross-reference stream, which also holds the trailer's entries
// (entries: "/Root 1 0 R ..."; objects 1 .. size - 1 are the document's),
// then startxref and %%EOF.
void out_xref_stream(Out *o, int64_t size, const char *entries);
void out_pack_free(Out *o);
