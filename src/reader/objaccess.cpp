// Object access: what an indexed object holds and the entries of its
// dictionary, with indirect references followed.
//
// An object's value is text of the input: the bytes of an object-stream
// member, the dictionary of a stream object, or a plain object's body
// between "N G obj" and "endobj". A value may name another object with an
// indirect reference "N G R"; a reference to an object the file does not
// hold reads as null.
#include "reader/objaccess.h"

#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "reader/scan.h"
#include "reader/wellformed.h"

// Bodies longer than this are not read as values (no object of any real
// file comes near it).
static const int64_t kMaxBody = 268435455;

int obj_value_span(const Doc *doc, const ObjEntry *e, Span *out) {
    if (e->in_objstm) {
        if (!e->data) return 0;
        *out = Span{e->data, 0, e->len};
        return 1;
    }
    if (e->has_stream) {
        if (e->dict_start < 0 || e->stream_kw <= e->dict_start) return 0;
        *out = Span{doc->data, e->dict_start, e->stream_kw};
        return 1;
    }
    int64_t p = e->start;
    if (p < 0 || p >= doc->len || e->endobj <= 0) return 0;
    int64_t lim = e->endobj;
    p = skip_ws(doc->data, obj_header_end(doc->data, lim, p), lim);
    if (p >= lim || lim - p > kMaxBody) return 0;
    *out = Span{doc->data, p, lim};
    return 1;
}

int resolve_value(const Doc *doc, const unsigned char *buf, const Value *v, Span *out, Value *res) {
    if (v->type != kValRef) {
        *out = Span{buf, v->start, v->end};
        *res = *v;
        return 1;
    }
    const ObjEntry *e = v->num > 0 ? doc_find(doc, v->num) : nullptr;
    if (!e || !obj_value_span(doc, e, out)) return 0;
    Lexer lx;
    lex_init(&lx, out->buf, out->from, out->to, kLexObjects);
    return value_next(&lx, res) != kTokEnd;
}

int obj_dict_get(const Doc *doc, const ObjEntry *e, const char *key, Span *out, Value *res) {
    const unsigned char *b;
    int64_t from, to;
    if (!entry_dict_range(doc->data, doc->len, e, &b, &from, &to)) return 0;
    Value v;
    if (!dict_get(b, from, to, key, &v)) return 0;
    return resolve_value(doc, b, &v, out, res);
}

int64_t int_object(const Doc *doc, int64_t n) {
    const ObjEntry *e = doc_find(doc, n);
    if (!e || e->has_stream) return -1;
    Span s;
    if (e->in_objstm) {
        if (!e->data) return -1;
        s = Span{e->data, 0, e->len};
    } else {
        if (e->start < 0) return -1;
        int64_t lim = e->endobj > 0 ? e->endobj : doc->len;
        s = Span{doc->data, obj_header_end(doc->data, lim, e->start), lim};
    }
    Lexer lx;
    lex_init(&lx, s.buf, s.from, s.to, kLexObjects);
    Token t;
    if (lex_next(&lx, &t) != kTokInt) return -1;
    int64_t v = tok_int(s.buf, &t);
    return v < 0 ? -1 : v;
}

// The entries of the damaged dictionary at [from, to) of buf that come
// before the damage and hold a resource category's value (a dictionary, an
// array or a reference), as a new text that cache keeps: 1, or 0 when there
// are none or memory runs out. Entries past the first damaged one are not
// read: where the damage ends is a guess. A dictionary read once is given
// the same text again, so that each reader of it sees one reading; num is
// the object that holds it (0 for a direct one).
static int salvage_dict(const unsigned char *buf, int64_t from, int64_t to, int64_t num,
                        ResCache *cache, ResText *out) {
    for (int64_t i = 0; i < cache->nkept; i++)
        if (cache->kept[i].from == buf + from) {
            out->p = cache->kept[i].text;
            out->len = cache->kept[i].len;
            return out->p != nullptr;
        }
    Lexer lx;
    if (!dict_begin(&lx, buf, from, to)) return 0;
    unsigned char *text = (unsigned char *)malloc((size_t)(to - from) + 6);
    if (!text) return 0;
    int64_t n = 0;
    text[n++] = '<';
    text[n++] = '<';
    int kept = 0;
    for (;;) {
        Token key;
        if (lex_next(&lx, &key) != kTokName) break;
        Value v;
        if (value_next(&lx, &v) == kTokEnd || v.err) break;
        char close[8];
        if (text_check(buf, v.start, v.end, close, sizeof close) != kTextSound) break;
        if (v.type != kTokDictOpen && v.type != kTokArrayOpen && v.type != kValRef) continue;
        text[n++] = ' ';
        memcpy(text + n, buf + key.start, (size_t)(v.end - key.start));
        n += v.end - key.start;
        kept++;
    }
    text[n++] = ' ';
    text[n++] = '>';
    text[n++] = '>';
    if (!grow_for_one(cache->kept, cache->nkept, cache->cap_kept, (int64_t)8)) {
        free(text);
        return 0;
    }
    // A dictionary without such entries is remembered as holding none.
    if (!kept) {
        free(text);
        text = nullptr;
        n = 0;
    }
    cache->kept[cache->nkept++] = ResKept{buf + from, text, n, num};
    out->p = text;
    out->len = n;
    return text != nullptr;
}

int resources_value(const Doc *doc, const unsigned char *buf, const Value *v, ResCache *cache,
                    ResText *out) {
    Span s;
    Value r;
    if (!resolve_value(doc, buf, v, &s, &r) || r.type != kTokDictOpen) return 0;
    // A dictionary that does not read as one complete value would be copied
    // into the output as damaged as it is.
    char close[8];
    if (!r.err && text_check(s.buf, r.start, r.end, close, sizeof close) == kTextSound) {
        out->p = s.buf + r.start;
        out->len = r.end - r.start;
        return 1;
    }
    return cache && salvage_dict(s.buf, r.start, r.err ? s.to : r.end,
                                 v->type == kValRef ? v->num : 0, cache, out);
}

// The resources named by the object's own dictionary: 1 with the span, else
// 0 with *parent set to the /Parent number (0 when there is none usable).
// With a cache, a damaged dictionary gives what salvage_dict reads of it.
static int own_resources(const Doc *doc, const ObjEntry *cur, ResText *out, int64_t *parent,
                         ResCache *cache) {
    *parent = 0;
    const unsigned char *b;
    int64_t from, to;
    if (!entry_dict_range(doc->data, doc->len, cur, &b, &from, &to)) return 0;
    static const char *const kKeys[] = {"Resources", "Parent"};
    Value v[2];
    uint32_t found = dict_get_keys(b, from, to, kKeys, 2, v);
    if ((found & 1) && resources_value(doc, b, &v[0], cache, out)) return 1;
    if ((found & 2) && v[1].type == kValRef && v[1].num > 0) *parent = v[1].num;
    return 0;
}

// The parent entry when it exists and has a dictionary, else null.
static const ObjEntry *parent_entry(const Doc *doc, int64_t n) {
    if (n <= 0) return nullptr;
    const ObjEntry *up = doc_find(doc, n);
    const unsigned char *b;
    int64_t from, to;
    return up && entry_dict_range(doc->data, doc->len, up, &b, &from, &to) ? up : nullptr;
}

// Resources of e or of an ancestor at most 32 /Parent steps above it; *dist
// is the number of steps taken.
static int resources_from(const Doc *doc, const ObjEntry *e, ResText *out, int *dist,
                          ResCache *cache) {
    for (int climbs = 0;; climbs++) {
        int64_t parent;
        if (own_resources(doc, e, out, &parent, cache)) {
            *dist = climbs;
            return 1;
        }
        if (climbs == 32) return 0;
        e = parent_entry(doc, parent);
        if (!e) return 0;
    }
}

int page_resources(const Doc *doc, const ObjEntry *page, ResText *out) {
    int dist = 0;
    return resources_from(doc, page, out, &dist, nullptr);
}

// A Pages node is searched once for all the pages below it: with a flat
// tree of many pages that inherit their resources, searching the node's
// large /Kids array again for every page would make the search quadratic.
struct ResCacheEntry {
    int64_t num;  // -1: empty slot
    ResText res;
    int32_t found, dist;
};

int page_resources_cached(const Doc *doc, const ObjEntry *page, ResCache *cache, ResText *out) {
    int64_t parent;
    if (own_resources(doc, page, out, &parent, cache)) return 1;
    const ObjEntry *up = parent_entry(doc, parent);
    if (!up) return 0;
    if (cache->count * 2 >= cache->cap) {
        int64_t ncap = cache->cap ? cache->cap * 2 : 64;
        ResCacheEntry *t = (ResCacheEntry *)malloc((size_t)ncap * sizeof(ResCacheEntry));
        if (!t) {
            int dist = 0;
            return resources_from(doc, up, out, &dist, cache) && dist + 1 <= 32;
        }
        for (int64_t i = 0; i < ncap; i++) t[i].num = -1;
        ResCacheEntry *old = (ResCacheEntry *)cache->slots;
        for (int64_t i = 0; i < cache->cap; i++) {
            if (old[i].num < 0) continue;
            int64_t s = (int64_t)(((uint64_t)old[i].num * 0x9E3779B97F4A7C15ull) % (uint64_t)ncap);
            while (t[s].num >= 0) s = (s + 1) % ncap;
            t[s] = old[i];
        }
        free(cache->slots);
        cache->slots = t;
        cache->cap = ncap;
    }
    ResCacheEntry *slots = (ResCacheEntry *)cache->slots;
    int64_t s = (int64_t)(((uint64_t)parent * 0x9E3779B97F4A7C15ull) % (uint64_t)cache->cap);
    while (slots[s].num >= 0 && slots[s].num != parent) s = (s + 1) % cache->cap;
    ResCacheEntry *c = &slots[s];
    if (c->num < 0) {
        c->num = parent;
        int dist = 0;
        c->res.p = nullptr;
        c->res.len = 0;
        c->found = resources_from(doc, up, &c->res, &dist, cache);
        c->dist = dist;
        cache->count++;
    }
    // The page itself is one step below the node.
    if (!c->found || c->dist + 1 > 32) return 0;
    *out = c->res;
    return 1;
}

void res_cache_free(ResCache *cache) {
    for (int64_t i = 0; i < cache->nkept; i++) free(cache->kept[i].text);
    free(cache->kept);
    cache->kept = nullptr;
    cache->nkept = cache->cap_kept = 0;
    free(cache->slots);
    cache->slots = nullptr;
    cache->count = cache->cap = 0;
}
