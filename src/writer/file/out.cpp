#include "writer/file/out.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/numfmt.h"
#include "writer/file/output_file.h"

// The buffer goes to the file once it holds this much, at the start of the
// next object: about as much as the cache keeps near, few enough writes.
static const uint64_t kPieceAt = 512u << 10;

int out_init(Out *o, int64_t nobj) {
    memset(o, 0, sizeof *o);
    o->open_num = -1;
    if (nobj < 1) nobj = 1;
    o->offsets = (int64_t *)malloc((size_t)nobj * sizeof(int64_t));
    if (!o->offsets) return -1;
    for (int64_t i = 0; i < nobj; i++) o->offsets[i] = -1;
    o->nobj = nobj;
    buf_init(&o->buf);
    if (!o->buf.data) {
        free(o->offsets);
        o->offsets = nullptr;
        return -1;
    }
    return 0;
}

void out_free(Out *o) {
    out_pack_free(o);
    free(o->buf.data);
    free(o->offsets);
    memset(o, 0, sizeof *o);
}

// A Buf that fails to grow drops its contents and the next append starts a
// fresh block, so a loss is seen by comparing lengths around each append.
void out_bytes(Out *o, const void *src, uint64_t n) {
    if (o->failed) return;
    uint64_t before = o->buf.len;
    buf_bytes(&o->buf, src, n);
    if (!o->buf.data || o->buf.len != before + n) o->failed = 1;
}

void out_data(Out *o, const void *src, uint64_t n) {
    // Nothing after stream data changes bytes before it: a large piece goes
    // to the file as it is, without a copy in the buffer.
    if (o->file && !o->failed && n >= kPieceAt) {
        out_flush(o);
        if (o->open_num >= 0) o->open_gone = 1;
        output_append(o->file, (const unsigned char *)src, n);
        o->flushed += n;
        return;
    }
    out_bytes(o, src, n);
}

void out_str(Out *o, const char *s) { out_bytes(o, s, strlen(s)); }

void out_fmt(Out *o, const char *fmt, ...) {
    if (o->failed) return;
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        o->failed = 1;
        return;
    }
    if ((size_t)n < sizeof small) {
        out_bytes(o, small, (uint64_t)n);
        return;
    }
    char *big = (char *)malloc((size_t)n + 1);
    if (!big) {
        o->failed = 1;
        return;
    }
    va_start(ap, fmt);
    vsnprintf(big, (size_t)n + 1, fmt, ap);
    va_end(ap);
    out_bytes(o, big, (uint64_t)n);
    free(big);
}

void out_flush(Out *o) {
    if (!o->file || o->failed || !o->buf.data || o->buf.len == 0) return;
    if (o->open_num >= 0) o->open_gone = 1;
    output_append(o->file, o->buf.data, o->buf.len);
    o->flushed += o->buf.len;
    o->buf.len = 0;
    o->buf.data[0] = 0;
}

void out_begin_obj(Out *o, int64_t num) {
    if (o->pack) out_pack_close(o);
    if (o->file && o->buf.len >= kPieceAt) out_flush(o);
    if (num >= 0 && num < o->nobj) o->offsets[num] = out_pos(o);
    // Written once per object, so without the cost of formatted printing.
    char t[32];
    char *end = t + sizeof t;
    static const char kTail[] = " 0 obj\n";
    end -= sizeof kTail - 1;
    memcpy(end, kTail, sizeof kTail - 1);
    char *s = fmt_int_before(end, num);
    o->open_num = num;
    o->open_at = o->buf.len;
    o->open_hdr = (int32_t)(t + sizeof t - s);
    o->open_gone = 0;
    out_bytes(o, s, (uint64_t)(t + sizeof t - s));
}

void out_xref_entry(Out *o, int64_t off) {
    char e[20];
    memcpy(e + 10, " 00000 n \n", 10);
    uint64_t v = (uint64_t)off;
    for (int i = 9; i >= 0; i--) {
        e[i] = (char)('0' + v % 10);
        v /= 10;
    }
    out_bytes(o, e, 20);
}
