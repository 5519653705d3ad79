// Object streams and the cross-reference stream (ISO 32000-1 7.5.7, 7.5.8),
// which PDF/A-2 allows and PDF/A-1 forbids (ISO 19005-1 6.1.4). The
// dictionaries of a document (annotations, destinations, pages, fonts) are
// most of its bytes where its streams are small, and they repeat their keys
// from one to the next: compressed a hundred at a time they take a fifth of
// the room, and their table entries go into one compressed stream as well.
//
// Every object is written into the output's buffer as it would stand in
// the file; when the next begins, one that is no stream is taken back out
// of the buffer into the object stream being filled. A stream ends in
// "endstream" and its data may already have gone to the file.
#include <stdlib.h>
#include <string.h>

#include "codec/deflate.h"
#include "writer/file/out.h"

// Objects per object stream: a reader decodes a whole stream to read one of
// them; a hundred compress about as well as more.
static const int32_t kPerStream = 100;

struct OutPack {
    Buf head, body;     // "num offset " pairs, the objects' texts
    int32_t count;      // objects in the stream being filled
    int32_t *stream;    // per object number below nobj: 1 + its stream, 0 none
    uint16_t *index;    // its place in that stream
    int64_t *stm_off;   // offset of each object stream written
    int64_t nstm, cap;  // object streams written, slots in stm_off
};

int out_pack_begin(Out *o) {
    OutPack *pk = (OutPack *)calloc(1, sizeof(OutPack));
    if (!pk) return -1;
    pk->stream = (int32_t *)calloc((size_t)o->nobj, sizeof(int32_t));
    pk->index = (uint16_t *)calloc((size_t)o->nobj, sizeof(uint16_t));
    o->pack = pk;
    if (!pk->stream || !pk->index) {
        out_pack_free(o);
        return -1;
    }
    buf_init(&pk->head);
    buf_init(&pk->body);
    return 0;
}

void out_pack_free(Out *o) {
    OutPack *pk = o->pack;
    if (!pk) return;
    free(pk->head.data);
    free(pk->body.data);
    free(pk->stream);
    free(pk->index);
    free(pk->stm_off);
    free(pk);
    o->pack = nullptr;
}

static int ends_with(const unsigned char *t, uint64_t n, const char *s) {
    uint64_t k = strlen(s);
    return n >= k && memcmp(t + n - k, s, k) == 0;
}

static int is_space(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

static int is_integer(const unsigned char *t, uint64_t n) {
    uint64_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == n) return 0;
    for (; i < n; i++)
        if (t[i] < '0' || t[i] > '9') return 0;
    return 1;
}

// The object stream being filled, written as the next number after the
// document's and those of the streams before it.
static void write_stream(Out *o) {
    OutPack *pk = o->pack;
    if (pk->count == 0 || o->failed) return;
    if (pk->nstm == pk->cap) {
        int64_t cap = pk->cap ? 2 * pk->cap : 16;
        int64_t *s = (int64_t *)realloc(pk->stm_off, (size_t)cap * sizeof(int64_t));
        if (!s) {
            o->failed = 1;
            return;
        }
        pk->stm_off = s;
        pk->cap = cap;
    }
    const uint64_t first = pk->head.len;
    buf_bytes(&pk->head, pk->body.data, pk->body.len);
    if (!pk->head.data || !pk->body.data || pk->head.len != first + pk->body.len) {
        o->failed = 1;
        return;
    }
    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    if (qv_deflate_chain(pk->head.data, pk->head.len, kDeflateWriteChain, &z, &zlen) != 0) {
        o->failed = 1;
        return;
    }
    // Numbered past every object of the document: o->nobj is past them all.
    const int64_t num = o->nobj + pk->nstm;
    pk->stm_off[pk->nstm++] = out_pos(o);
    o->open_num = -1;
    out_fmt(o, "%lld 0 obj\n<< /Type /ObjStm /N %d /First %llu /Length %llu /Filter /FlateDecode >>\nstream\n",
            (long long)num, (int)pk->count, (unsigned long long)first, (unsigned long long)zlen);
    out_data(o, z, zlen);
    out_str(o, "\nendstream\nendobj\n");
    free(z);
    pk->head.len = 0;
    pk->body.len = 0;
    pk->count = 0;
}

void out_pack_close(Out *o) {
    OutPack *pk = o->pack;
    const int64_t num = o->open_num;
    o->open_num = -1;
    if (!pk || num < 0 || o->open_gone || o->failed || !o->buf.data) return;
    if (num >= o->nobj || o->open_at + (uint64_t)o->open_hdr > o->buf.len) return;
    const unsigned char *t = o->buf.data + o->open_at + o->open_hdr;
    uint64_t n = o->buf.len - o->open_at - (uint64_t)o->open_hdr;
    if (!ends_with(t, n, "endobj\n") || ends_with(t, n, "endstream\nendobj\n")) return;
    n -= 7;
    while (n > 0 && is_space(t[n - 1])) n--;
    while (n > 0 && is_space(t[0])) {
        t++;
        n--;
    }
    // A bare integer is commonly a stream's /Length: it stays in the file,
    // where a reader that checks each stream against its bytes (as ISO
    // 19005-2 6.1.7.1 asks) finds it without decoding an object stream.
    if (n == 0 || is_integer(t, n)) return;
    const uint64_t head0 = pk->head.len, body0 = pk->body.len;
    buf_fmt(&pk->head, "%lld %llu ", (long long)num, (unsigned long long)body0);
    buf_bytes(&pk->body, t, n);
    buf_bytes(&pk->body, "\n", 1);
    if (!pk->head.data || !pk->body.data || pk->head.len <= head0 || pk->body.len != body0 + n + 1) {
        o->failed = 1;
        return;
    }
    pk->stream[num] = (int32_t)(pk->nstm + 1);
    pk->index[num] = (uint16_t)pk->count++;
    o->offsets[num] = -1;
    o->buf.len = o->open_at;
    o->buf.data[o->buf.len] = 0;
    if (pk->count == kPerStream) write_stream(o);
}

// One row of the cross-reference stream: type, then field 2 in w bytes,
// then field 3 in two bytes.
static void put_row(unsigned char *r, int w, int type, uint64_t f2, unsigned f3) {
    r[0] = (unsigned char)type;
    for (int i = w; i >= 1; i--, f2 >>= 8) r[i] = (unsigned char)(f2 & 0xff);
    r[w + 1] = (unsigned char)(f3 >> 8);
    r[w + 2] = (unsigned char)(f3 & 0xff);
}

void out_xref_stream(Out *o, int64_t size, const char *entries) {
    OutPack *pk = o->pack;
    out_pack_close(o);
    write_stream(o);
    if (o->failed || !pk) {
        o->failed = 1;
        return;
    }
    // The document's objects, the object streams, then this stream itself.
    const int64_t self = o->nobj + pk->nstm;
    const int64_t x = out_pos(o);
    uint64_t largest = (uint64_t)x > (uint64_t)self ? (uint64_t)x : (uint64_t)self;
    int w = 1;
    while (w < 8 && (largest >> (8 * w)) != 0) w++;
    const int row = w + 3;
    const uint64_t rows = (uint64_t)self + 1;
    // PNG Up prediction: each row is given as its difference from the row
    // above, which for rows of neighbouring offsets is mostly zeros.
    unsigned char *tab = (unsigned char *)malloc(rows * (uint64_t)(row + 1));
    if (!tab) {
        o->failed = 1;
        return;
    }
    unsigned char prev[12] = {0}, cur[12];
    for (uint64_t k = 0; k < rows; k++) {
        const int64_t num = (int64_t)k;
        if (num == 0) {
            put_row(cur, w, 0, 0, 65535);
        } else if (num < size && num < o->nobj && pk->stream[num]) {
            put_row(cur, w, 2, (uint64_t)(o->nobj + pk->stream[num] - 1), pk->index[num]);
        } else if (num < size && num < o->nobj && o->offsets[num] >= 0) {
            put_row(cur, w, 1, (uint64_t)o->offsets[num], 0);
        } else if (num >= o->nobj && num < self) {
            put_row(cur, w, 1, (uint64_t)pk->stm_off[num - o->nobj], 0);
        } else if (num == self) {
            put_row(cur, w, 1, (uint64_t)x, 0);
        } else {
            put_row(cur, w, 0, 0, 65535);
        }
        unsigned char *r = tab + k * (uint64_t)(row + 1);
        r[0] = 2;
        for (int i = 0; i < row; i++) r[1 + i] = (unsigned char)(cur[i] - prev[i]);
        memcpy(prev, cur, (size_t)row);
    }
    unsigned char *z = nullptr;
    uint64_t zlen = 0;
    const long rc = qv_deflate_chain(tab, rows * (uint64_t)(row + 1), kDeflateWriteChain, &z, &zlen);
    free(tab);
    if (rc != 0) {
        o->failed = 1;
        return;
    }
    out_fmt(o,
            "%lld 0 obj\n<< /Type /XRef /Size %lld /W [1 %d 2] %s /Filter /FlateDecode "
            "/DecodeParms << /Columns %d /Predictor 12 >> /Length %llu >>\nstream\n",
            (long long)self, (long long)rows, w, entries, row, (unsigned long long)zlen);
    out_data(o, z, zlen);
    out_str(o, "\nendstream\nendobj\n");
    free(z);
    out_fmt(o, "startxref\n%lld\n%%%%EOF\n", (long long)x);
}
