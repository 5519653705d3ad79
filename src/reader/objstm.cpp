// Object streams (/Type /ObjStm) hold many objects inside one, usually
// Flate-compressed, stream. Its decoded data starts with N pairs "num offset"
// (offsets relative to /First) followed by the objects' bytes. Each member
// becomes an index entry that borrows its bytes from the decoded block, which
// the Doc's arena owns. The cross-reference stream is not decoded: members
// are found through their containers only.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "codec/inflate.h"
#include "reader/passes.h"
#include "reader/scan.h"

static const int64_t kMaxEncoded = 268435456;   // larger containers are skipped
static const int64_t kMaxCapacity = 268435455;  // no attempt beyond 4 x this
static const int64_t kMaxMembers = 100000;
static const int64_t kMaxMemberSize = 1048576;

// The first value of /key in [from, to) that satisfies the bound (> 0 for
// /N, >= 0 for /First), or -1.
static int64_t dict_int(const unsigned char *d, int64_t len, int64_t from, int64_t to,
                        const char *key, int64_t min) {
    int64_t n = (int64_t)strlen(key);
    for (int64_t a = find_name(d, len, from, to, key); a >= 0;
         a = find_name(d, len, a + 1, to, key)) {
        int64_t p = skip_ws(d, a + 1 + n, len);
        int64_t v = parse_int_at(d, len, &p);
        if (v >= min) return v;
    }
    return -1;
}

// Decodes the container's data into a new arena block. Returns the block or
// null; *out_len is the decoded length.
static unsigned char *decode_container(Doc *doc, int64_t ds, int64_t s, int flate,
                                       int64_t *out_len) {
    const unsigned char *src = doc->data + ds;
    if (!flate) {
        unsigned char *b = arena_alloc(&doc->arena, s * 8 + 64);
        if (!b) return nullptr;
        memcpy(b, src, (size_t)s);
        *out_len = s;
        return b;
    }
    // Eight times the encoded size fits ordinary object streams at once;
    // a stream that needs more is retried with four times the room.
    int64_t c = s * 8 + 64;
    for (;;) {
        unsigned char *b = arena_alloc(&doc->arena, c);
        if (!b) return nullptr;
        uint64_t produced = 0;
        int r = inflate_decompress(src, (uint64_t)s, b, (uint64_t)c, &produced);
        if (r == 0) {
            *out_len = (int64_t)produced;
            return b;
        }
        // Nothing borrows from a failed attempt: give its memory back now.
        // More room does not help a stream that is cut short.
        arena_release_last(&doc->arena);
        if (r == kInflateCutShort || c > kMaxCapacity) return nullptr;
        c *= 4;
    }
}

// Appends the members of one container; returns how many were appended.
static int32_t expand_one(Doc *doc, const ObjEntry *c) {
    const unsigned char *d = doc->data;
    int64_t len = doc->len;
    int64_t s = c->data_end - c->data_start;
    if (s < 0 || s > kMaxEncoded) return 0;
    int64_t n = dict_int(d, len, c->dict_start, c->stream_kw, "N", 1);
    if (n < 1 || n > kMaxMembers) return 0;
    int64_t first = dict_int(d, len, c->dict_start, c->stream_kw, "First", 0);
    if (first < 0) return 0;
    int flate = find_name(d, len, c->dict_start, c->stream_kw, "FlateDecode") >= 0;
    int64_t dlen = 0;
    unsigned char *block = decode_container(doc, c->data_start, s, flate, &dlen);
    if (!block) return 0;
    int32_t added = 0;
    if (first <= dlen) {
        int64_t *nums = (int64_t *)malloc((size_t)n * sizeof(int64_t));
        int64_t *offs = (int64_t *)malloc((size_t)n * sizeof(int64_t));
        FreeOnExit<int64_t> g1(nums);
        FreeOnExit<int64_t> g2(offs);
        int ok = nums && offs;
        int64_t pos = 0;
        for (int64_t i = 0; ok && i < n; i++) {
            nums[i] = read_int_adv(block, dlen, &pos);
            offs[i] = read_int_adv(block, dlen, &pos);
            if (nums[i] < 0 || offs[i] < 0) ok = 0;
        }
        for (int64_t i = 0; ok && i < n; i++) {
            // Offsets are relative to /First; a member must lie wholly in
            // the decoded data (offsets may be huge: compare, never add).
            if (offs[i] > dlen - first) continue;
            int64_t at = first + offs[i];
            int64_t size = i + 1 < n ? offs[i + 1] - offs[i] : dlen - at;
            if (nums[i] <= 0 || size < 1 || size > kMaxMemberSize || size > dlen - at) continue;
            ObjEntry m;
            m.num = nums[i];
            m.start = m.dict_start = m.stream_kw = m.data_start = m.data_end = m.endobj = -1;
            m.has_stream = 0;
            m.in_objstm = 1;
            m.data = block + at;
            m.len = size;
            int32_t before = doc->objs.count;
            objvec_push(&doc->objs, &m);
            added += doc->objs.count - before;
        }
    }
    // A block no member borrows from is the arena's last: release it.
    if (added == 0) arena_release_last(&doc->arena);
    return added;
}

void objstm_expand(Doc *doc) {
    for (int32_t i = 0; i < doc->objs.count; i++) {
        // Copied: appending members may move the list.
        ObjEntry c = doc->objs.items[i];
        if (!c.has_stream || c.in_objstm || c.dict_start < 0) continue;
        if (find_name(doc->data, doc->len, c.dict_start, c.stream_kw, "ObjStm") < 0) continue;
        expand_one(doc, &c);
    }
}
