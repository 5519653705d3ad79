// Carrying input objects into the output.
//
// The output is written from scratch, but its pages need the fonts, images,
// graphics states and forms of the input. Every object named by a page's
// resources is carried, and so is everything those objects name in turn (a
// font's descriptor and program, an image's soft mask, a form's own
// resources), because a reference that kept its input number would name
// whatever object the output numbering happens to give that number.
//
// Numbering (C = first number after the fixed objects):
//  - the q-th distinct object named by the resources texts is C + q;
//  - objects found inside carried texts follow, C + g, C + g + 1, ... in the
//    order they are discovered (carried objects in output order, each one's
//    references in text order);
//  - a simple font named by the resources is redirected to the embedded font F;
//  - an input page becomes its new page dictionary (3i + 3);
//  - the catalog, a page-tree node or an object that does not exist reads as
//    null: it maps to a number that stays a free entry of the table.
// The page tree is never carried: a form or annotation that names a page
// would otherwise drag the whole document in with it.
#include "writer/carry.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "font/rewrite.h"
#include "reader/scan.h"
#include "reader/stream.h"
#include "writer/pages.h"

// ---------------------------------------------------------------------------
// Dictionaries and references in text

char *dict_text_at(const unsigned char *t, int64_t len, int64_t off) {
    int64_t end = dict_extent(t, len, off);
    if (end < 0) return nullptr;
    char *s = (char *)malloc((size_t)(end - off) + 1);
    if (!s) return nullptr;
    memcpy(s, t + off, (size_t)(end - off));
    s[end - off] = 0;
    return s;
}

// Digit runs saturate above any object number an index can hold.
static int64_t read_digits(const unsigned char *t, int64_t len, int64_t *pos) {
    int64_t v = 0;
    int64_t i = *pos;
    while (i < len && is_digit_c(t[i])) {
        if (v <= kMaxObjNum) v = v * 10 + (t[i] - '0');
        i++;
    }
    *pos = i;
    return v;
}

int ref_at(const unsigned char *t, int64_t len, int64_t pos, int64_t *num, int64_t *end) {
    int64_t i = pos;
    int64_t n = read_digits(t, len, &i);
    if (i >= len) return -1;
    *end = i;
    int64_t k = skip_ws(t, i, len);
    if (k < len && is_digit_c(t[k])) {
        read_digits(t, len, &k);
        k = skip_ws(t, k, len);
    }
    if (k < len && t[k] == 'R' && (k + 1 == len || !is_alnum_c(t[k + 1]))) {
        *num = n;
        *end = k + 1;
        return 1;
    }
    return 0;
}

static int64_t new_number(const ObjMap *map, int64_t n, int64_t absent_to) {
    int64_t v = objmap_get(map, n);
    if (v > 0) return v;
    return absent_to > 0 ? absent_to : 0;
}

// Appends the remapped text; returns the number of bytes it meant to append.
static uint64_t remap_into(Buf *b, const unsigned char *t, int64_t len, const ObjMap *map,
                           int64_t absent_to) {
    uint64_t n = 0;
    int64_t run = 0;  // start of the bytes not yet copied
    int64_t i = 0;
    while (i < len) {
        if (!is_digit_c(t[i])) {
            i++;
            continue;
        }
        int64_t num, end;
        int r = ref_at(t, len, i, &num, &end);
        if (r < 0) break;
        int64_t v = r == 1 ? new_number(map, num, absent_to) : 0;
        if (v <= 0) {
            i = end;
            continue;
        }
        buf_bytes(b, t + run, (uint64_t)(i - run));
        char ref[40];
        int k = snprintf(ref, sizeof ref, "%ld 0 R", (long)v);
        buf_bytes(b, ref, (uint64_t)k);
        n += (uint64_t)(i - run) + (uint64_t)k;
        i = run = end;
    }
    buf_bytes(b, t + run, (uint64_t)(len - run));
    return n + (uint64_t)(len - run);
}

char *remap_refs_text(const unsigned char *text, int64_t len, const ObjMap *map,
                      int64_t absent_to) {
    if (len < 0) len = 0;
    Buf b = {nullptr, 0, 0};
    buf_reserve(&b, (uint64_t)len + 64);
    if (!b.data) return nullptr;
    uint64_t want = remap_into(&b, text, len, map, absent_to);
    if (!b.data || b.len != want) {
        free(b.data);
        return nullptr;
    }
    return (char *)b.data;
}

void remap_refs_out(Out *o, const unsigned char *text, int64_t len, const ObjMap *map,
                    int64_t absent_to) {
    if (o->failed || len <= 0) return;
    uint64_t before = o->buf.len;
    uint64_t want = remap_into(&o->buf, text, len, map, absent_to);
    if (!o->buf.data || o->buf.len != before + want) o->failed = 1;
}

// ---------------------------------------------------------------------------
// Texts of indexed objects and the resources of a page

int obj_text(const Doc *doc, const ObjEntry *e, const unsigned char **t, int64_t *end) {
    if (e->in_objstm) {
        if (!e->data) return 0;
        *t = e->data;
        *end = e->len;
        return 1;
    }
    if (e->dict_start < 0) return 0;
    int64_t to = e->stream_kw > 0 ? e->stream_kw : e->endobj > 0 ? e->endobj : doc->len;
    if (to > doc->len) to = doc->len;
    *t = doc->data;
    *end = to;
    return 1;
}

// Where the search for /Resources and /Parent begins: after the last "endobj"
// before the end of the object's text, so that a neighbouring object's keys
// are never taken for the page's own. The object's own header bounds the
// backward search, which keeps it proportional to the object's size.
static int64_t window_start(const ObjEntry *e, const unsigned char *t, int64_t end) {
    int64_t low = e->in_objstm ? 0 : e->start;
    if (low < 0) low = 0;
    for (int64_t p = end - 6; p >= low; p--)
        if (t[p] == 'e' && memcmp(t + p, "endobj", 6) == 0) return p + 6;
    return e->in_objstm ? 0 : low;
}

// The dictionary of object n as a span, or 0.
static int indirect_dict(const Doc *doc, int64_t n, ResText *out) {
    if (n <= 0) return 0;
    const ObjEntry *r = doc_find(doc, n);
    if (!r) return 0;
    const unsigned char *t;
    int64_t end, at;
    if (!obj_text(doc, r, &t, &end)) return 0;
    if (r->in_objstm) {
        const void *lt = memchr(t, '<', (size_t)end);
        if (!lt) return 0;
        at = (const unsigned char *)lt - t;
    } else {
        at = r->dict_start;
    }
    int64_t e = dict_extent(t, end, at);
    if (e < 0) return 0;
    out->p = t + at;
    out->len = e - at;
    return 1;
}

// The resources in the object's own window: 1 with the span, else 0 with
// *parent set to the /Parent number (0 when there is none usable).
static int own_resources(const Doc *doc, const ObjEntry *cur, ResText *out, int64_t *parent) {
    *parent = 0;
    const unsigned char *t;
    int64_t end;
    if (!obj_text(doc, cur, &t, &end)) return 0;
    int64_t w = window_start(cur, t, end);
    int64_t r = find_name(t, end, w, end, "Resources");
    if (r >= 0) {
        int64_t v = skip_ws(t, r + 10, end);
        if (v + 1 < end && t[v] == '<' && t[v + 1] == '<') {
            int64_t e = dict_extent(t, end, v);
            if (e >= 0) {
                out->p = t + v;
                out->len = e - v;
                return 1;
            }
        } else if (v < end && is_digit_c(t[v])) {
            int64_t n = parse_int_at(t, end, &v);
            if (indirect_dict(doc, n, out)) return 1;
        }
    }
    int64_t pa = find_name(t, end, w, end, "Parent");
    if (pa < 0) return 0;
    int64_t v = skip_ws(t, pa + 7, end);
    int64_t n = parse_int_at(t, end, &v);
    if (n > 0) *parent = n;
    return 0;
}

// The parent entry when it exists and has a text, else null.
static const ObjEntry *parent_entry(const Doc *doc, int64_t n) {
    if (n <= 0) return nullptr;
    const ObjEntry *up = doc_find(doc, n);
    const unsigned char *t;
    int64_t end;
    return up && obj_text(doc, up, &t, &end) ? up : nullptr;
}

// Resources of e or of an ancestor at most 32 /Parent steps above it; *dist
// is the number of steps taken.
static int resources_from(const Doc *doc, const ObjEntry *e, ResText *out, int *dist) {
    for (int climbs = 0;; climbs++) {
        int64_t parent;
        if (own_resources(doc, e, out, &parent)) {
            *dist = climbs;
            return 1;
        }
        if (climbs == 32) return 0;
        e = parent_entry(doc, parent);
        if (!e) return 0;
    }
}

int page_resources(const Doc *doc, const ObjEntry *page, ResText *out) {
    int dist;
    return resources_from(doc, page, out, &dist);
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
    if (own_resources(doc, page, out, &parent)) return 1;
    const ObjEntry *up = parent_entry(doc, parent);
    if (!up) return 0;
    if (cache->count * 2 >= cache->cap) {
        int64_t ncap = cache->cap ? cache->cap * 2 : 64;
        ResCacheEntry *t = (ResCacheEntry *)malloc((size_t)ncap * sizeof(ResCacheEntry));
        if (!t) {
            int dist;
            return resources_from(doc, up, out, &dist) && dist + 1 <= 32;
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
        c->found = resources_from(doc, up, &c->res, &dist);
        c->dist = dist;
        cache->count++;
    }
    // The page itself is one step below the node.
    if (!c->found || c->dist + 1 > 32) return 0;
    *out = c->res;
    return 1;
}

void res_cache_free(ResCache *cache) {
    free(cache->slots);
    cache->slots = nullptr;
    cache->count = cache->cap = 0;
}

// ---------------------------------------------------------------------------
// Collection

int carry_init(CarryPlan *p, const Doc *doc) {
    memset(p, 0, sizeof *p);
    p->doc = doc;
    p->seen = (unsigned char *)calloc((size_t)doc->max_num + 1, 1);
    if (!p->seen) return -1;
    return 0;
}

static void push_collected(CarryPlan *p, int64_t n) {
    if (!grow_for_one(p->collected, p->ncollected, p->cap_collected, (int64_t)512)) {
        p->oom = 1;
        return;
    }
    p->collected[p->ncollected++] = n;
}

// 1 when n was not yet in the set of collected numbers above max_num.
static int big_insert(CarryPlan *p, int64_t n) {
    if (p->nbig * 2 >= p->cap_big) {
        int64_t ncap = p->cap_big ? p->cap_big * 2 : 64;
        int64_t *t = (int64_t *)malloc((size_t)ncap * sizeof(int64_t));
        if (!t) {
            p->oom = 1;
            return 0;
        }
        for (int64_t i = 0; i < ncap; i++) t[i] = -1;
        for (int64_t i = 0; i < p->cap_big; i++) {
            int64_t v = p->big[i];
            if (v < 0) continue;
            uint64_t h = (uint64_t)v * 0x9E3779B97F4A7C15ull;
            int64_t s = (int64_t)(h % (uint64_t)ncap);
            while (t[s] >= 0) s = (s + 1) % ncap;
            t[s] = v;
        }
        free(p->big);
        p->big = t;
        p->cap_big = ncap;
    }
    uint64_t h = (uint64_t)n * 0x9E3779B97F4A7C15ull;
    int64_t s = (int64_t)(h % (uint64_t)p->cap_big);
    while (p->big[s] >= 0) {
        if (p->big[s] == n) return 0;
        s = (s + 1) % p->cap_big;
    }
    p->big[s] = n;
    p->nbig++;
    return 1;
}

static void collect_num(CarryPlan *p, int64_t n) {
    if (n <= p->doc->max_num) {
        if (p->seen[n]) return;
        p->seen[n] = 1;
    } else if (!big_insert(p, n)) {
        return;
    }
    push_collected(p, n);
}

void carry_collect_num(CarryPlan *p, int64_t n) {
    if (n >= 0) collect_num(p, n);
}

void carry_collect(CarryPlan *p, const unsigned char *text, int64_t len) {
    int64_t i = 0;
    while (i < len) {
        if (!is_digit_c(text[i])) {
            i++;
            continue;
        }
        int64_t n, end;
        int r = ref_at(text, len, i, &n, &end);
        if (r < 0) return;
        i = end;
        if (r == 1) collect_num(p, n);
    }
}

// ---------------------------------------------------------------------------
// The texts a carried object is written from

enum { kTextNone, kTextMember, kTextStream, kTextPlain };

struct CarriedText {
    int kind;
    const unsigned char *t;  // member bytes, stream dictionary or object body
    int64_t len;
    unsigned char *owned;  // a stream dictionary with its /Length corrected
};

static int64_t stream_data_len(const ObjEntry *e) {
    if (e->data_start < 0 || e->data_end < e->data_start) return 0;
    return e->data_end - e->data_start;
}

int64_t int_object(const Doc *doc, int64_t n) {
    const ObjEntry *e = doc_find(doc, n);
    if (!e || e->has_stream) return -1;
    int64_t p = 0;
    if (e->in_objstm) return e->data ? parse_int_at(e->data, e->len, &p) : -1;
    if (e->start < 0) return -1;
    int64_t lim = e->endobj > 0 ? e->endobj : doc->len;
    p = obj_header_end(doc->data, lim, e->start);
    return parse_int_at(doc->data, lim, &p);
}

// The end of the value that starts at v (a name, a dictionary, an array, a
// reference, a number or a keyword such as null), or -1 when none of these
// starts there or the text ends inside it.
static int64_t value_end(const unsigned char *t, int64_t len, int64_t v) {
    if (v >= len) return -1;
    unsigned char c = t[v];
    if (c == '/') {
        int64_t i = v + 1;
        while (i < len && is_pdf_regular(t[i])) i++;
        return i;
    }
    if (c == '<') return dict_extent(t, len, v);
    if (c == '[') {
        int64_t depth = 0, i = v;
        while (i < len) {
            unsigned char d = t[i];
            if (d == '[') {
                depth++;
                i++;
            } else if (d == ']') {
                i++;
                if (--depth == 0) return i;
            } else if (d == '(') {
                i = literal_end(t, len, i);
                if (i < 0) return -1;
                i++;
            } else if (d == '<' && i + 1 < len && t[i + 1] == '<') {
                i = dict_extent(t, len, i);
                if (i < 0) return -1;
            } else if (d == '<') {
                const void *gt = memchr(t + i + 1, '>', (size_t)(len - i - 1));
                if (!gt) return -1;
                i = (const unsigned char *)gt - t + 1;
            } else {
                i++;
            }
        }
        return -1;
    }
    if (is_digit_c(c)) {
        int64_t num, end;
        return ref_at(t, len, v, &num, &end) < 0 ? len : end;
    }
    if (c == '-' || c == '+' || c == '.' || is_alnum_c(c)) {
        int64_t i = v + 1;
        while (i < len && (is_alnum_c(t[i]) || t[i] == '.')) i++;
        return i;
    }
    return -1;
}

// The bytes [a, b) of a dictionary text replaced by rep (removed when rep is
// empty).
struct DictEdit {
    int64_t a, b;
    char rep[40];
};

// The range of the top-level entry /key and its value in [from, to), for
// removal: 0 when there is none, 1 with the edit, -1 when its value cannot
// be delimited.
static int entry_removal(const unsigned char *t, int64_t from, int64_t to, const char *key,
                         DictEdit *ed) {
    int64_t k = find_name_top(t, to, from, to, key);
    if (k < 0) return 0;
    int64_t e = value_end(t, to, skip_ws(t, k + 1 + (int64_t)strlen(key), to));
    if (e < 0) return -1;
    ed->a = k;
    ed->b = e;
    ed->rep[0] = 0;
    return 1;
}

enum { kDictSame = 0, kDictNew = 1, kDictOom = -1, kDictUnreadable = -2 };

// The stream dictionary [from, to) of the file with /Length made to say
// want: a damaged input whose /Length is wrong would otherwise be copied into
// a stream that no reader can delimit, and re-encoded data has a length of
// its own. With strip set, /Filter and /DecodeParms are removed as well, for
// data that is written decoded; the result is then always a new block, or
// kDictUnreadable when an entry to change cannot be delimited. Otherwise
// kDictSame when no change is needed, kDictNew with a new block; kDictOom
// when memory runs out.
static int edited_stream_dict(const Doc *doc, const ObjEntry *e, int64_t want, int strip,
                              unsigned char **out, int64_t *out_len) {
    const unsigned char *t = doc->data;
    int64_t from = e->dict_start, to = e->stream_kw;
    DictEdit ed[3];
    int n = 0;
    // The loader indexes no stream without a usable /Length, so there is one.
    int64_t k = find_name_top(t, to, from, to, "Length");
    if (k < 0) return strip ? kDictUnreadable : kDictSame;
    int64_t v = skip_ws(t, k + 7, to);
    int64_t ref, end, b;
    if (v < to && is_digit_c(t[v]) && ref_at(t, to, v, &ref, &end) == 1) {
        if (!strip && int_object(doc, ref) == want) return kDictSame;
        b = end;
    } else if (v < to && (is_digit_c(t[v]) || t[v] == '-')) {
        int64_t p = v;
        int64_t have = parse_int_at(t, to, &p);
        if (!strip && have == want && t[v] != '-') return kDictSame;
        b = p > v ? p : v + 1;
    } else if (v < to && is_alnum_c(t[v])) {  // a keyword such as null
        b = v;
        while (b < to && is_alnum_c(t[b])) b++;
    } else {
        // A value of another type: left as it is when the data is copied.
        return strip ? kDictUnreadable : kDictSame;
    }
    ed[n].a = v;
    ed[n].b = b;
    snprintf(ed[n].rep, sizeof ed[n].rep, "%ld", (long)want);
    n++;
    if (strip) {
        static const char *const keys[] = {"Filter", "DecodeParms"};
        for (const char *key : keys) {
            int r = entry_removal(t, from, to, key, &ed[n]);
            if (r < 0) return kDictUnreadable;
            n += r;
        }
    }
    for (int i = 1; i < n; i++)  // into text order
        for (int j = i; j > 0 && ed[j].a < ed[j - 1].a; j--) {
            DictEdit x = ed[j];
            ed[j] = ed[j - 1];
            ed[j - 1] = x;
        }
    int64_t len = to - from;
    for (int i = 0; i < n; i++) {
        if (i > 0 && ed[i].a < ed[i - 1].b) return kDictUnreadable;
        len += (int64_t)strlen(ed[i].rep) - (ed[i].b - ed[i].a);
    }
    unsigned char *s = (unsigned char *)malloc((size_t)len + 1);
    if (!s) return kDictOom;
    int64_t at = from, w = 0;
    for (int i = 0; i < n; i++) {
        size_t rl = strlen(ed[i].rep);
        memcpy(s + w, t + at, (size_t)(ed[i].a - at));
        w += ed[i].a - at;
        memcpy(s + w, ed[i].rep, rl);
        w += (int64_t)rl;
        at = ed[i].b;
    }
    memcpy(s + w, t + at, (size_t)(to - at));
    s[len] = 0;
    *out = s;
    *out_len = len;
    return kDictNew;
}

// 0, or -1 when memory runs out.
static int carried_text(const Doc *doc, const ObjEntry *e, CarriedText *ct) {
    memset(ct, 0, sizeof *ct);
    if (e->in_objstm) {
        ct->kind = kTextMember;
        ct->t = e->data;
        ct->len = e->data ? e->len : 0;
        return 0;
    }
    if (e->has_stream) {
        ct->kind = kTextStream;
        if (e->dict_start < 0 || e->stream_kw <= e->dict_start) return 0;
        int r = edited_stream_dict(doc, e, stream_data_len(e), 0, &ct->owned, &ct->len);
        if (r == kDictOom) return -1;
        if (r == kDictNew) {
            ct->t = ct->owned;
        } else {
            ct->t = doc->data + e->dict_start;
            ct->len = e->stream_kw - e->dict_start;
        }
        return 0;
    }
    ct->kind = kTextPlain;
    int64_t p = e->start;
    if (p < 0 || p >= doc->len || e->endobj <= 0) return 0;
    int64_t lim = e->endobj;
    p = skip_ws(doc->data, obj_header_end(doc->data, lim, p), lim);
    if (p >= lim || lim - p > 268435455) return 0;
    ct->t = doc->data + p;
    ct->len = lim - p;
    return 0;
}

// ---------------------------------------------------------------------------
// Numbering

enum { kNull, kPage, kCarry, kFont };

struct PlanWork {
    int32_t *page_of;  // object number -> first page index, -1
    int64_t *nulls;    // numbers <= max_num that read as null
    int64_t nnulls, cap_nulls;
    int need_null;
};

static int classify(const CarryPlan *p, const PlanWork *w, int64_t n, int64_t *page) {
    const Doc *doc = p->doc;
    if (n <= 0 || n > doc->max_num) return kNull;
    const ObjEntry *e = doc_find(doc, n);
    if (!e) return kNull;
    if (w->page_of[n] >= 0) {
        *page = w->page_of[n];
        return kPage;
    }
    if (n == doc->catalog) return kNull;
    // A page-tree node, or a page object that the page tree does not list.
    if (obj_type(doc->data, doc->len, e) != 0) return kNull;
    return kCarry;
}

static void push_carried(CarryPlan *p, int64_t old_num, int64_t new_num) {
    if (p->ncarried == p->cap_carried) {
        int64_t ncap = p->cap_carried ? p->cap_carried * 2 : 512;
        int64_t *a = (int64_t *)realloc(p->carried_old, (size_t)ncap * sizeof(int64_t));
        if (!a) {
            p->oom = 1;
            return;
        }
        p->carried_old = a;
        int64_t *b = (int64_t *)realloc(p->carried_new, (size_t)ncap * sizeof(int64_t));
        if (!b) {
            p->oom = 1;
            return;
        }
        p->carried_new = b;
        p->cap_carried = ncap;
    }
    p->carried_old[p->ncarried] = old_num;
    p->carried_new[p->ncarried] = new_num;
    p->ncarried++;
}

static void note_null(CarryPlan *p, PlanWork *w, int64_t n) {
    w->need_null = 1;
    if (n < 0 || n > p->doc->max_num) return;
    if (!grow_for_one(w->nulls, w->nnulls, w->cap_nulls, (int64_t)64)) {
        p->oom = 1;
        return;
    }
    w->nulls[w->nnulls++] = n;
}

// Maps n (seen for the first time) and queues it when it is carried.
static void map_number(CarryPlan *p, PlanWork *w, int64_t n, int64_t carried_num) {
    int64_t page = 0;
    int k = classify(p, w, n, &page);
    if (k == kNull) {
        note_null(p, w, n);
    } else if (k == kPage) {
        objmap_push(&p->map, n, 3 * page + 3);
    } else {
        objmap_push(&p->map, n, carried_num);
        push_carried(p, n, carried_num);
    }
}

int carry_plan(CarryPlan *p, int64_t F, int64_t C) {
    const Doc *doc = p->doc;
    if (p->oom) return -1;
    PlanWork w;
    memset(&w, 0, sizeof w);
    w.page_of = (int32_t *)malloc(((size_t)doc->max_num + 1) * sizeof(int32_t));
    if (!w.page_of) return -1;
    FreeOnExit<int32_t> free_pages(w.page_of);
    FreeOnExit<int64_t> free_nulls(w.nulls);
    for (int64_t n = 0; n <= doc->max_num; n++) w.page_of[n] = -1;
    for (int32_t i = 0; i < doc->pages.count; i++) {
        int64_t n = doc->pages.items[i].num;
        if (n >= 0 && n <= doc->max_num && w.page_of[n] < 0) w.page_of[n] = i;
    }
    objmap_init(&p->map, doc->max_num);

    // The objects the resources name directly. seen[] already marks them.
    int64_t first_free = 0;  // lowest C + q that is not written
    for (int64_t q = 0; q < p->ncollected; q++) {
        int64_t n = p->collected[q];
        int64_t page = 0;
        int k = classify(p, &w, n, &page);
        if (k == kCarry) {
            FontInfo fi;
            const ObjEntry *e = doc_find(doc, n);
            if (analyse_font(doc->data, doc->len, e, &fi)) {
                if (grow_for_one(p->infos, p->ninfos, p->cap_infos, (int32_t)32))
                    p->infos[p->ninfos++] = fi;
                // Only simple fonts are re-encoded for the embedded font;
                // Type 0 and Type 3 fonts keep their own programs and codes.
                if (fi.kind == kFontSimple) k = kFont;
            }
        }
        if (k == kNull) {
            note_null(p, &w, n);
        } else if (k == kPage) {
            objmap_push(&p->map, n, 3 * page + 3);
        } else if (k == kFont) {
            objmap_push(&p->map, n, F);
        } else {
            objmap_push(&p->map, n, C + q);
            push_carried(p, n, C + q);
        }
        if (k != kCarry && first_free == 0) first_free = C + q;
    }

    // Everything the carried texts reference, breadth first.
    int64_t next = C + p->ncollected;
    for (int64_t i = 0; i < p->ncarried && !p->oom; i++) {
        const ObjEntry *e = doc_find(doc, p->carried_old[i]);
        CarriedText ct;
        if (carried_text(doc, e, &ct) < 0) {
            p->oom = 1;
            break;
        }
        int64_t j = 0;
        while (j < ct.len) {
            if (!is_digit_c(ct.t[j])) {
                j++;
                continue;
            }
            int64_t n, end;
            int r = ref_at(ct.t, ct.len, j, &n, &end);
            if (r < 0) break;
            j = end;
            if (r == 0) continue;
            if (n > doc->max_num) {
                w.need_null = 1;
                continue;
            }
            if (p->seen[n]) continue;
            p->seen[n] = 1;
            int64_t before = p->ncarried;
            map_number(p, &w, n, next);
            if (p->ncarried > before) next++;
        }
        free(ct.owned);
    }
    if (p->oom) return -1;

    p->size = next;
    if (w.need_null) {
        if (first_free == 0) first_free = p->size++;
        p->null_num = first_free;
        for (int64_t i = 0; i < w.nnulls; i++) objmap_push(&p->map, w.nulls[i], p->null_num);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Forms that show text in redirected fonts
//
// A font that a page names is redirected to the embedded font everywhere,
// the resources of the forms included, because the map has one entry per
// input object. A form that selects such a font must then have its text
// re-encoded like the page's, or its one-byte codes would be read as the
// embedded font's two-byte glyph indices. Producers draw headers, footers and
// repeated figures that way, with the page's fonts.

// Whether the stream dictionary [from, to) says /Subtype /Form.
static int is_form_dict(const unsigned char *t, int64_t from, int64_t to) {
    int64_t k = find_name_top(t, to, from, to, "Subtype");
    if (k < 0) return 0;
    int64_t v = skip_ws(t, k + 8, to);
    return v + 5 <= to && memcmp(t + v, "/Form", 5) == 0 &&
        (v + 5 == to || !is_pdf_regular(t[v + 5]));
}

// The form's own resources dictionary, direct or through a reference.
static int form_resources(const Doc *doc, const unsigned char *t, int64_t from, int64_t to,
                          ResText *out) {
    int64_t k = find_name_top(t, to, from, to, "Resources");
    if (k < 0) return 0;
    int64_t v = skip_ws(t, k + 10, to);
    if (v + 1 < to && t[v] == '<' && t[v + 1] == '<') {
        int64_t e = dict_extent(t, to, v);
        if (e < 0) return 0;
        out->p = t + v;
        out->len = e - v;
        return 1;
    }
    int64_t n, end;
    if (v < to && is_digit_c(t[v]) && ref_at(t, to, v, &n, &end) == 1)
        return indirect_dict(doc, n, out);
    return 0;
}

// Whether a font of the list is one that the pages' text is re-encoded for.
static int names_redirected_font(const CarryPlan *p, const FontResList *fonts, int64_t F) {
    for (int32_t k = 0; k < fonts->count; k++) {
        int64_t obj = fonts->items[k].obj;
        if (objmap_get(&p->map, obj) != F) continue;
        for (int32_t i = 0; i < p->ninfos; i++)
            if (p->infos[i].obj == obj && p->infos[i].kind == kFontSimple) return 1;
    }
    return 0;
}

// The re-encoded form for carried object i, or 0 when it is to be copied as
// it is (not a form, no redirected font, data that cannot be decoded or
// re-encoded, memory that cannot be had).
static int rewrite_form(const CarryPlan *p, int64_t i, int64_t F, Buf *scratch, CarryForm *cf) {
    const Doc *doc = p->doc;
    const ObjEntry *e = doc_find(doc, p->carried_old[i]);
    if (!e || !e->has_stream || e->in_objstm || e->dict_start < 0 ||
        e->stream_kw <= e->dict_start || stream_data_len(e) <= 0)
        return 0;
    const unsigned char *t = doc->data;
    int64_t from = e->dict_start, to = e->stream_kw;
    if (!is_form_dict(t, from, to)) return 0;
    ResText res;
    if (!form_resources(doc, t, from, to, &res)) return 0;
    FontResList fonts = {nullptr, 0, 0};
    page_font_list(doc, res.p, res.len, &fonts);
    FreeOnExit<FontRes> free_fonts(fonts.items);
    if (!names_redirected_font(p, &fonts, F)) return 0;

    scratch->len = 0;
    int64_t n = 0;
    const unsigned char *content = decoded_stream(e, doc->data, doc->len, scratch, &n);
    if (!content) return 0;
    // A filter the reader does not decode hands the data out as it is; with
    // the /Filter entry removed it would be read as content.
    if (content == t + e->data_start && find_name_top(t, to, from, to, "Filter") >= 0) return 0;
    int64_t nlen = 0;
    unsigned char *data =
        rewrite_content(content, n, &fonts, p->infos, p->ninfos, &p->map, (int32_t)(F + 6), &nlen);
    if (!data) return 0;
    unsigned char *dict = nullptr;
    int64_t dict_len = 0;
    if (edited_stream_dict(doc, e, nlen, 1, &dict, &dict_len) != kDictNew) {
        free(data);
        return 0;
    }
    cf->index = i;
    cf->dict = dict;
    cf->dict_len = dict_len;
    cf->data = data;
    cf->data_len = nlen;
    return 1;
}

void carry_rewrite_forms(CarryPlan *p, int64_t F) {
    Buf scratch = {nullptr, 0, 0};
    for (int64_t i = 0; i < p->ncarried; i++) {
        CarryForm cf;
        if (!rewrite_form(p, i, F, &scratch, &cf)) continue;
        if (!grow_for_one(p->forms, p->nforms, p->cap_forms, (int64_t)16)) {
            free(cf.dict);
            free(cf.data);
            continue;
        }
        p->forms[p->nforms++] = cf;
    }
    free(scratch.data);
}

// ---------------------------------------------------------------------------
// Writing

void carry_write(Out *o, const CarryPlan *p) {
    const Doc *doc = p->doc;
    int64_t next_form = 0;
    for (int64_t i = 0; i < p->ncarried && !o->failed; i++) {
        if (next_form < p->nforms && p->forms[next_form].index == i) {
            const CarryForm *cf = &p->forms[next_form++];
            out_begin_obj(o, p->carried_new[i]);
            remap_refs_out(o, cf->dict, cf->dict_len, &p->map, p->null_num);
            out_str(o, "stream\n");
            out_bytes(o, cf->data, (uint64_t)cf->data_len);
            out_str(o, "\nendstream\nendobj\n");
            continue;
        }
        const ObjEntry *e = doc_find(doc, p->carried_old[i]);
        CarriedText ct;
        if (carried_text(doc, e, &ct) < 0) {
            o->failed = 1;
            return;
        }
        out_begin_obj(o, p->carried_new[i]);
        if (ct.kind == kTextMember) {
            remap_refs_out(o, ct.t, ct.len, &p->map, p->null_num);
            out_str(o, "\nendobj\n");
        } else if (ct.kind == kTextStream) {
            int64_t n = stream_data_len(e);
            if (ct.t)
                remap_refs_out(o, ct.t, ct.len, &p->map, p->null_num);
            else
                out_fmt(o, "<< /Length %ld >>\n", (long)n);
            out_str(o, "stream\n");
            if (n > 0) out_bytes(o, doc->data + e->data_start, (uint64_t)n);
            out_str(o, "\nendstream\nendobj\n");
        } else {
            // An object without a readable value is written as null, which is
            // what a reader makes of it; "N 0 obj endobj" is not valid syntax.
            if (ct.len > 0)
                remap_refs_out(o, ct.t, ct.len, &p->map, p->null_num);
            else
                out_str(o, "null\n");
            out_str(o, "endobj\n");
        }
        free(ct.owned);
    }
}

void carry_free(CarryPlan *p) {
    for (int64_t i = 0; i < p->nforms; i++) {
        free(p->forms[i].dict);
        free(p->forms[i].data);
    }
    free(p->forms);
    objmap_free(&p->map);
    free(p->infos);
    free(p->collected);
    free(p->carried_old);
    free(p->carried_new);
    free(p->seen);
    free(p->big);
    memset(p, 0, sizeof *p);
}
