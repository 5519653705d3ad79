// The object index is built by scanning the file for "N G obj" headers, not
// from the cross-reference table, so damaged, rebuilt and incrementally
// updated files load alike. Four passes work on doc->objs as a working list:
// scan, stream extents, a filter that drops false objects found inside
// stream data, and (after object streams have added their members) the
// reduction to one entry per object number.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "base/search.h"
#include "reader/passes.h"
#include "reader/scan.h"

// The walk back over the numbers before "obj" uses the C space class
// (space, TAB, LF, VT, FF, CR); NUL is not in it.
static int is_c_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// find_kw for one keyword over ascending start offsets. A result r found from
// f also answers every later query from g with f <= g <= r (there is no match
// in [f, r)), so a pass asking in file order scans the file about once even
// when the keyword is missing.
struct KwMemo {
    const char *kw;
    int64_t from;
    int64_t hit;
};

static int64_t memo_find(KwMemo *m, const unsigned char *d, int64_t len, int64_t from) {
    if (from < 0) from = 0;
    if (m->from >= 0 && from >= m->from && (m->hit < 0 || from <= m->hit)) return m->hit;
    m->from = from;
    m->hit = find_kw(d, len, from, m->kw);
    return m->hit;
}

static int64_t digits_value(const unsigned char *d, int64_t from, int64_t to) {
    int64_t v = 0;
    for (int64_t i = from; i < to; i++) {
        int64_t c = d[i] - '0';
        // Saturates: an object number this long is above every indexable one.
        v = v > (INT64_MAX - c) / 10 ? INT64_MAX : v * 10 + c;
    }
    return v;
}

// Whether the header that starts at `start` stands in a comment: a "%"
// before it on its line, with no "endobj" between them (which would end the
// line's comment-like bytes as stream data ending).
static int in_comment(const unsigned char *d, int64_t start) {
    for (int64_t q = start - 1; q >= 0 && d[q] != '\n' && d[q] != '\r'; q--) {
        if (d[q] == 'j' && q >= 5 && memcmp(d + q - 5, "endobj", 6) == 0) return 0;
        if (d[q] == '%') return 1;
    }
    return 0;
}

// The next "N G obj" header at or after p: returns the offset of "obj" and
// sets *num and *start (the first digit of N), or returns -1.
static int64_t next_header(const unsigned char *d, int64_t len, int64_t p, int64_t *num,
                           int64_t *start) {
    if (p < 2) p = 2;
    for (; p + 4 <= len; p++) {
        if (d[p] != 'o') {
            const void *hit = memchr(d + p, 'o', (size_t)(len - 4 - p + 1));
            if (!hit) return -1;
            p = (const unsigned char *)hit - d;
        }
        if (d[p + 1] != 'b' || d[p + 2] != 'j' || !kw_at(d, p, len, "obj")) continue;
        // Backwards: spaces, generation digits, spaces, object digits, and
        // before them the start of the file or a byte that is no letter/digit.
        int64_t q = p - 1;
        if (!is_c_space(d[q])) continue;
        while (q >= 0 && is_c_space(d[q])) q--;
        if (q < 0 || !is_digit_c(d[q])) continue;
        while (q >= 0 && is_digit_c(d[q])) q--;
        if (q < 0 || !is_c_space(d[q])) continue;
        while (q >= 0 && is_c_space(d[q])) q--;
        if (q < 0 || !is_digit_c(d[q])) continue;
        int64_t num_end = q + 1;
        while (q >= 0 && is_digit_c(d[q])) q--;
        if (q >= 0 && is_alnum_c(d[q])) continue;
        int64_t n = digits_value(d, q + 1, num_end);
        // Object 0 is the head of the free list, never an object. A header
        // in a comment ("% 1 0 obj", which some writers put above each
        // object) is none either.
        if (n < 1 || in_comment(d, q + 1)) continue;
        *num = n;
        *start = q + 1;
        return p;
    }
    return -1;
}

void objscan_scan(Doc *doc) {
    const unsigned char *d = doc->data;
    int64_t len = doc->len;
    KwMemo endobj = {"endobj", -1, -1};
    int64_t num = 0, start = 0;
    int64_t p = next_header(d, len, 2, &num, &start);
    while (p >= 0) {
        // The header after this one is found first: no object runs over the
        // next object's header, so the search for this object's "stream"
        // keyword ends there. An unbalanced dictionary (or an
        // unterminated string in it) would otherwise be followed to the end
        // of the file once per object, which is quadratic in damaged files.
        int64_t next_num = 0, next_start = 0;
        int64_t next = next_header(d, len, p + 3, &next_num, &next_start);
        int64_t bound = next >= 0 ? next_start : len;

        ObjEntry e;
        e.num = num;
        e.start = start;
        e.dict_start = e.stream_kw = e.data_start = e.data_end = e.endobj = -1;
        e.has_stream = 0;
        e.in_objstm = 0;
        e.data = nullptr;
        e.len = 0;
        int64_t b = skip_ws(d, p + 3, len);
        int64_t s = -1;
        if (b < len && d[b] == '<') {
            e.dict_start = b;
            s = dict_stream_kw(d, bound, b);
        }
        if (s >= 0) {
            e.stream_kw = s;
            e.has_stream = 1;
            // "stream" is followed by an end of line (CR LF or LF; some
            // writers use a bare CR or put spaces first) before the data.
            int64_t k = s + 6;
            while (k < len && (d[k] == ' ' || d[k] == '\t')) k++;
            if (k < len && (d[k] == '\r' || d[k] == '\n')) {
                e.data_start = (d[k] == '\r' && k + 1 < len && d[k + 1] == '\n') ? k + 2 : k + 1;
            } else {
                e.data_start = s + 6 < len ? s + 7 : s + 6;
            }
            objvec_push(&doc->objs, &e);
        } else {
            e.endobj = memo_find(&endobj, d, len, e.dict_start >= 0 ? e.dict_start : p + 3);
            // An object that lacks its own "endobj" ends where the next one
            // begins: the next object's text is not part of it, and ranges
            // that overlap would be searched again for every such object.
            if (e.endobj > bound) e.endobj = bound;
            if (e.endobj >= 0) objvec_push(&doc->objs, &e);
        }
        p = next;
        num = next_num;
        start = next_start;
    }
}

// First working-list position per object number, for resolving indirect
// /Length values without a search per stream. Numbers above the index bound
// (rare, never indexed) are kept in a sorted side list.
struct NumPos {
    int64_t num;
    int32_t pos;
};

static int numpos_cmp(const void *a, const void *b) {
    const NumPos *x = (const NumPos *)a, *y = (const NumPos *)b;
    if (x->num != y->num) return x->num < y->num ? -1 : 1;
    return x->pos < y->pos ? -1 : x->pos > y->pos;
}

struct FirstTable {
    int32_t *slot;  // 0..max
    int32_t *later;  // per position: the next one of the same number (0..max), -1
    int64_t max;
    NumPos *big;  // numbers above kMaxObjNum, sorted
    int32_t nbig;
    int ok;
};

static void first_table_build(FirstTable *t, const ObjVec *v) {
    memset(t, 0, sizeof *t);
    int64_t max = 0;
    int32_t nbig = 0;
    for (int32_t i = 0; i < v->count; i++) {
        int64_t n = v->items[i].num;
        if (n > kMaxObjNum)
            nbig++;
        else if (n > max)
            max = n;
    }
    t->slot = (int32_t *)malloc(((size_t)max + 1) * sizeof(int32_t));
    t->later = (int32_t *)malloc(((size_t)v->count + 1) * sizeof(int32_t));
    t->big = nbig ? (NumPos *)malloc((size_t)nbig * sizeof(NumPos)) : nullptr;
    if (!t->slot || !t->later || (nbig && !t->big)) {
        free(t->slot);
        free(t->later);
        free(t->big);
        t->slot = nullptr;
        t->later = nullptr;
        t->big = nullptr;
        return;
    }
    t->max = max;
    for (int64_t n = 0; n <= max; n++) t->slot[n] = -1;
    for (int32_t i = v->count - 1; i >= 0; i--) {
        int64_t n = v->items[i].num;
        t->later[i] = -1;
        if (n >= 0 && n <= max) {
            t->later[i] = t->slot[n];
            t->slot[n] = i;
        } else if (n > kMaxObjNum)
            t->big[t->nbig++] = NumPos{n, i};
    }
    if (t->nbig) qsort(t->big, (size_t)t->nbig, sizeof(NumPos), numpos_cmp);
    t->ok = 1;
}

static int32_t first_table_find(const FirstTable *t, const ObjVec *v, int64_t num) {
    if (!t->ok) {
        for (int32_t i = 0; i < v->count; i++)
            if (v->items[i].num == num) return i;
        return -1;
    }
    if (num < 0) return -1;
    if (num <= t->max) return t->slot[num];
    int64_t lo = first_not_below(t->nbig, [&](int64_t i) { return t->big[i].num < num; });
    return lo < t->nbig && t->big[lo].num == num ? t->big[lo].pos : -1;
}

// The integer value of a plain object "N G obj value", or -1.
static int64_t object_int_value(const unsigned char *d, int64_t len, int64_t start) {
    int64_t p = obj_header_end(d, len, start);
    return parse_int_at(d, len, &p);
}

// Whether the data of stream e, n bytes long, is followed by "endstream".
static int ends_at(const unsigned char *d, int64_t len, const ObjEntry *e, int64_t n) {
    if (n < 0 || n >= len - e->data_start) return 0;
    int64_t k = e->data_start + n;
    while (k < len && is_c_space(d[k])) k++;
    return k + 9 <= len && memcmp(d + k, "endstream", 9) == 0;
}

void objscan_extents(Doc *doc) {
    const unsigned char *d = doc->data;
    int64_t len = doc->len;
    ObjVec *v = &doc->objs;
    FirstTable ft;
    first_table_build(&ft, v);
    KwMemo endstream = {"endstream", -1, -1};
    KwMemo endobj = {"endobj", -1, -1};
    for (int32_t i = 0; i < v->count; i++) {
        ObjEntry *e = &v->items[i];
        if (!e->has_stream) continue;
        int64_t direct, ref;
        parse_length(d, len, e->dict_start, e->stream_kw, &direct, &ref);
        int64_t n = -1;  // declared data length
        if (direct >= 0) {
            n = direct;
        } else if (ref >= 0) {
            int32_t r = first_table_find(&ft, v, ref);
            if (r >= 0) {
                if (v->items[r].has_stream) continue;
                n = object_int_value(d, len, v->items[r].start);
                // A header of the length's number inside stream data (the
                // text of a file held in a font program, say) comes before
                // the object itself: a later definition (one of the next
                // few) whose length ends at "endstream" is the one.
                int32_t k = ft.ok ? ft.later[r] : -1;
                for (int tries = 0; k >= 0 && tries < 64 && !ends_at(d, len, e, n); tries++) {
                    const ObjEntry *c = &v->items[k];
                    int64_t m = c->has_stream ? -1 : object_int_value(d, len, c->start);
                    if (m >= 0 && (n < 0 || ends_at(d, len, e, m))) n = m;
                    k = ft.later[k];
                }
                if (n < 0) continue;
            }
            // A length object absent from the file body usually sits in an
            // object stream, which is read only after this pass (pdfTeX and
            // others write such files). Dropping the stream would lose a real
            // object, so the "endstream" search below decides its end.
        } else {
            continue;
        }
        // The declared length is trusted only when "endstream" follows it.
        int64_t end = ends_at(d, len, e, n) ? e->data_start + n : -1;
        if (end < 0) {
            int64_t f = memo_find(&endstream, d, len, e->data_start + 1);
            if (f < 0) {
                end = len;
            } else if (f > e->data_start) {
                // The end of line before "endstream" belongs to the syntax.
                if (d[f - 1] == '\n')
                    end = (f - 1 > e->data_start && f >= 2 && d[f - 2] == '\r') ? f - 2 : f - 1;
                else if (d[f - 1] == '\r')
                    end = f - 1;
                else
                    end = f;
            } else {
                end = f;
            }
        }
        e->data_end = end > e->data_start ? end : e->data_start;
        e->endobj = memo_find(&endobj, d, len, e->data_end + 1);
    }
    free(ft.slot);
    free(ft.later);
    free(ft.big);
}

// Keeps the entries that drop does not mark, in their order: the final
// index lets the later of two definitions win, so the list stays in file
// order.
static void keep_unmarked(ObjVec *v, const unsigned char *drop) {
    int32_t n = 0;
    for (int32_t i = 0; i < v->count; i++)
        if (!drop[i]) v->items[n++] = v->items[i];
    v->count = n;
}

void objscan_filter(Doc *doc) {
    ObjVec *v = &doc->objs;
    unsigned char *drop = (unsigned char *)calloc((size_t)(v->count ? v->count : 1), 1);
    FreeOnExit<unsigned char> g(drop);
    if (drop) {
        // In file order (the scan's): an entry whose header lies inside the
        // data of a stream kept before it is part of that data, and so is
        // its own "stream", whose extent then shadows nothing. A content
        // stream written decoded may hold the text of whole objects.
        int64_t covered = -1;
        for (int32_t i = 0; i < v->count; i++) {
            const ObjEntry *e = &v->items[i];
            if (e->start < covered) {
                drop[i] = 1;
                continue;
            }
            if (e->has_stream && e->endobj == -1) drop[i] = 1;
            if (e->has_stream && e->data_start >= 0 && e->data_start < e->data_end &&
                e->data_end > covered)
                covered = e->data_end;
        }
        keep_unmarked(v, drop);
        return;
    }
    // Out of memory: compare with every stream still in the list, and keep
    // the entries in place, marking the dropped ones by a number of -1.
    for (int32_t i = 0; i < v->count; i++) {
        ObjEntry *e = &v->items[i];
        int out = e->has_stream && e->endobj == -1;
        for (int32_t j = 0; !out && j < v->count; j++) {
            const ObjEntry *s = &v->items[j];
            if (s->num >= 0 && s->has_stream && s->data_start >= 0 && s->data_start <= e->start &&
                e->start < s->data_end)
                out = 1;
        }
        if (out) e->num = -1;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < v->count; i++)
        if (v->items[i].num >= 0) v->items[n++] = v->items[i];
    v->count = n;
}

static int is_objstm_container(const Doc *doc, const ObjEntry *e) {
    if (e->in_objstm || !e->has_stream || e->dict_start < 0) return 0;
    return find_name(doc->data, doc->len, e->dict_start, e->stream_kw, "ObjStm") >= 0;
}

static void build_by_num(Doc *doc) {
    doc->by_num = (int32_t *)malloc(((size_t)doc->max_num + 1) * sizeof(int32_t));
    if (!doc->by_num) return;  // doc_find falls back to searching
    for (int64_t n = 0; n <= doc->max_num; n++) doc->by_num[n] = -1;
    for (int32_t i = 0; i < doc->objs.count; i++) {
        int64_t n = doc->objs.items[i].num;
        if (n >= 0 && n <= doc->max_num && doc->by_num[n] < 0) doc->by_num[n] = i;
    }
}

void objscan_final_index(Doc *doc) {
    ObjVec *v = &doc->objs;
    int64_t M = 0;
    for (int32_t i = 0; i < v->count; i++) {
        int64_t n = v->items[i].num;
        if (n <= kMaxObjNum && n > M) M = n;
    }
    ObjVec out = {nullptr, 0, 0};
    doc->max_num = 0;
    int32_t *direct = (int32_t *)malloc(((size_t)M + 1) * sizeof(int32_t));
    int32_t *member = (int32_t *)malloc(((size_t)M + 1) * sizeof(int32_t));
    FreeOnExit<int32_t> g1(direct);
    FreeOnExit<int32_t> g2(member);
    if (direct && member) {
        // Later definitions overwrite earlier ones; a definition in the file
        // body beats any object-stream member of the same number.
        for (int64_t n = 0; n <= M; n++) direct[n] = member[n] = -1;
        for (int32_t i = 0; i < v->count; i++) {
            const ObjEntry *e = &v->items[i];
            if (e->num < 0 || e->num > M) continue;
            if (e->in_objstm)
                member[e->num] = i;
            else if (!is_objstm_container(doc, e))
                direct[e->num] = i;
        }
        for (int32_t i = 0; i < v->count; i++) {
            const ObjEntry *e = &v->items[i];
            if (e->num < 0 || e->num > kMaxObjNum) continue;
            int in =
                e->in_objstm ? direct[e->num] == -1 && member[e->num] == i : direct[e->num] == i;
            if (!in) continue;
            objvec_push(&out, e);
            if (e->num > doc->max_num) doc->max_num = e->num;
        }
    } else {
        // Out of memory: body objects all stay (duplicates too); a member
        // stays unless the body defines its number.
        for (int32_t i = 0; i < v->count; i++) {
            const ObjEntry *e = &v->items[i];
            if (e->num < 0 || e->num > kMaxObjNum) continue;
            int in;
            if (!e->in_objstm) {
                in = !is_objstm_container(doc, e);
            } else {
                in = 1;
                for (int32_t j = 0; in && j < v->count; j++)
                    if (!v->items[j].in_objstm && v->items[j].num == e->num) in = 0;
            }
            if (!in) continue;
            objvec_push(&out, e);
            if (e->num > doc->max_num) doc->max_num = e->num;
        }
    }
    free(v->items);
    *v = out;
    build_by_num(doc);
}
