// Carried composite fonts. ISO 19005-1 6.3.3.2 and ISO 19005-2 6.2.11.3.2
// ask a CIDFontType2 font for a /CIDToGIDMap; a missing one means
// /Identity (ISO 32000-1 9.7.4.2), which is written out. ISO 19005-1
// 6.3.5 asks the descriptor of every subset font (its name begins with six
// upper-case letters and "+") for a /CIDSet stream that lists the CIDs the
// embedded program holds: for a TrueType program, the CIDs whose glyph under
// the CIDToGIDMap it holds, with or without an outline (a space has none);
// for a CFF program, the CIDs of its charset
// (a CFF program that is not CID-keyed is addressed by glyph index). Part 2
// makes the CIDSet optional, and asks one that is there to list every CID
// the program holds (6.2.11.4.2): producers list the CIDs the text uses, so
// part 2 leaves a descriptor's CIDSet out, and part 1 writes one of its own
// where the descriptor's differs from the program's. A font whose program
// cannot be read keeps its descriptor as it is.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/search.h"
#include "base/mem.h"
#include "font/cff.h"
#include "font/cidset.h"
#include "font/ttf.h"
#include "reader/stream.h"
#include "writer/collect/carry.h"
#include "writer/fonts/cidfonts.h"
#include "writer/collect/text_changes.h"

void cidfont_rules(const EditCtx *ctx, const DictView *dv, int at, EditList *l) {
    if (dv_name_is(dv, kKSubtype, "CIDFontType2") && !dv_has(dv, kKCIDToGIDMap))
        edits_insert_first(l, dv, "/CIDToGIDMap /Identity ");
    if (ctx->level == 2 && at == kAtTop && dv_has(dv, kKCIDSet) &&
        (dv_name_is(dv, kKType, "FontDescriptor") || dv_has(dv, kKFontName)))
        edits_remove_entry(l, dv, kKCIDSet);
    if (at == kAtTop && ctx->cidset_num > 0) {
        char rep[48];
        snprintf(rep, sizeof rep, "/CIDSet %ld 0 R ", (long)ctx->cidset_num);
        if (dv_has(dv, kKCIDSet))
            edits_replace_value(l, dv, kKCIDSet, rep + 8);
        else
            edits_insert_first(l, dv, rep);
    }
}

// A subset's name: six upper-case letters and "+" (ISO 32000-1 9.6.4).
static int subset_name(const DictView *dv, int k) {
    if (!dv_has(dv, k) || dv->val[k].type != kTokName) return 0;
    const unsigned char *n = dv->t + dv->val[k].start + 1;
    if (dv->val[k].end - dv->val[k].start < 8) return 0;
    for (int i = 0; i < 6; i++)
        if (n[i] < 'A' || n[i] > 'Z') return 0;
    return n[6] == '+';
}

// The text of input object n's value and a view of its dictionary.
static int object_dict(const Doc *doc, int64_t n, Span *s, DictView *dv) {
    const ObjEntry *e = n > 0 ? doc_find(doc, n) : nullptr;
    if (!e || !obj_value_span(doc, e, s)) return 0;
    return dict_view(s->buf, s->from, s->to, dv);
}

// The decoded data of the stream that value k of dv names, in buf.
static const unsigned char *stream_of(const Doc *doc, const DictView *dv, int k, Buf *buf,
                                      int64_t *n) {
    if (!dv_has(dv, k) || dv->val[k].type != kValRef) return nullptr;
    const ObjEntry *e = doc_find(doc, dv->val[k].num);
    if (!e || !e->has_stream) return nullptr;
    buf->len = 0;
    return decoded_stream(e, doc->data, doc->len, buf, n);
}

// The CIDs a CFF program holds; -1 when it cannot be read.
static int cff_cids(const unsigned char *prog, int64_t n, unsigned char cids[8192]) {
    CffFont f;
    if (!cff_open(prog, (uint64_t)n, &f)) return -1;
    if (f.cid_keyed) return cff_cid_set(&f, cids);
    memset(cids, 0, 8192);
    uint32_t g = f.num_glyphs > 65536 ? 65536 : f.num_glyphs;
    for (uint32_t c = 0; c < g; c++) cids[c >> 3] |= (unsigned char)(1u << (c & 7));
    return (int)g;
}

// The CIDs a TrueType program holds under the font's CIDToGIDMap; -1 when
// either cannot be read.
static int ttf_cids(const Doc *doc, const DictView *font, const unsigned char *prog, int64_t n,
                    unsigned char cids[8192]) {
    unsigned char *gids = (unsigned char *)malloc(8192);
    if (!gids) return -1;
    FreeOnExit<unsigned char> free_gids(gids);
    TtfFont ttf;
    ttf_open(prog, (uint64_t)n, &ttf);
    if (ttf_held_glyphs(&ttf, gids) < 0) return -1;
    if (!dv_has(font, kKCIDToGIDMap) || dv_name_is(font, kKCIDToGIDMap, "Identity"))
        return cidset_from_gids(nullptr, 0, gids, cids);
    Buf mb = {nullptr, 0, 0};
    int64_t mn = 0;
    const unsigned char *map = stream_of(doc, font, kKCIDToGIDMap, &mb, &mn);
    int r = map ? cidset_from_gids(map, (uint64_t)mn, gids, cids) : -1;
    free(mb.data);
    return r;
}

// The CIDSet stream's bytes from a bitmap (bit c % 8 of byte c / 8): CID c
// in bit 7 - c % 8 of byte c / 8, up to the byte of the highest CID.
static unsigned char *cidset_bytes(const unsigned char cids[8192], int64_t *len) {
    int64_t last = -1;
    for (int64_t i = 8191; i >= 0 && last < 0; i--)
        if (cids[i]) last = i;
    if (last < 0) return nullptr;
    unsigned char *b = (unsigned char *)malloc((size_t)last + 1);
    if (!b) return nullptr;
    for (int64_t i = 0; i <= last; i++) {
        unsigned char x = cids[i], r = 0;
        for (int k = 0; k < 8; k++)
            if (x >> k & 1) r |= (unsigned char)(0x80 >> k);
        b[i] = r;
    }
    *len = last + 1;
    return b;
}

// Whether the descriptor's own /CIDSet holds these bytes (trailing zero
// bytes aside).
static int same_cidset(const Doc *doc, const DictView *desc, const unsigned char *bits,
                       int64_t len) {
    Buf b = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_b(b.data);
    int64_t n = 0;
    const unsigned char *have = stream_of(doc, desc, kKCIDSet, &b, &n);
    if (!have) return 0;
    while (n > len && have[n - 1] == 0) n--;
    return n == len && memcmp(have, bits, (size_t)len) == 0;
}

int plan_cidset(Validity *v, CarryPlan *p, const DictView *font) {
    if (v->level != 1) return 0;
    int ttf = dv_name_is(font, kKSubtype, "CIDFontType2");
    if (!ttf && !dv_name_is(font, kKSubtype, "CIDFontType0")) return 0;
    if (!dv_has(font, kKFontDescriptor) || font->val[kKFontDescriptor].type != kValRef) return 0;
    const Doc *doc = p->doc;
    int64_t dnum = font->val[kKFontDescriptor].num;
    int64_t di = carried_index_of(p, dnum);
    Span ds;
    DictView desc;
    if (di < 0 || !object_dict(doc, dnum, &ds, &desc)) return 0;
    if (!dv_has(&desc, kKCIDSet) && !subset_name(font, kKBaseFont) &&
        !subset_name(&desc, kKFontName))
        return 0;
    for (int64_t i = 0; i < v->ncidsets; i++)
        if (v->cidsets[i].desc_index == di) return 0;

    int key = dv_has(&desc, kKFontFile2) ? kKFontFile2 : kKFontFile3;
    if (!dv_has(&desc, key)) return 0;  // not embedded: no subset to describe
    Buf pb = {nullptr, 0, 0};
    int64_t n = 0;
    const unsigned char *prog = stream_of(doc, &desc, key, &pb, &n);
    unsigned char *cids = (unsigned char *)malloc(8192);
    int count = -1;
    if (prog && cids) {
        // A /FontFile3 holds CFF (CIDFontType0C) or OpenType, whose outlines
        // are CFF or TrueType.
        count = key == kKFontFile3 ? cff_cids(prog, n, cids) : -1;
        if (count < 0 && ttf) count = ttf_cids(doc, font, prog, n, cids);
    }
    free(pb.data);
    int64_t len = 0;
    unsigned char *bits = count > 0 ? cidset_bytes(cids, &len) : nullptr;
    free(cids);
    if (!bits || same_cidset(doc, &desc, bits, len)) {
        free(bits);
        return 0;
    }
    if (!grow_for_one(v->cidsets, v->ncidsets, v->cap_cidsets, (int64_t)8)) {
        free(bits);
        return -1;
    }
    CidSetObj *c = &v->cidsets[v->ncidsets++];
    c->num = p->size++;
    c->desc_index = di;
    c->bits = bits;
    c->len = len;
    v->flags[di] |= kVEdit;
    return 0;
}

int64_t cidset_num_of(const Validity *v, int64_t i) {
    int64_t lo =
        first_not_below(v->ncidsets, [&](int64_t k) { return v->cidsets[k].desc_index < i; });
    return lo < v->ncidsets && v->cidsets[lo].desc_index == i ? v->cidsets[lo].num : 0;
}

static int by_desc(const void *a, const void *b) {
    int64_t x = ((const CidSetObj *)a)->desc_index, y = ((const CidSetObj *)b)->desc_index;
    return x < y ? -1 : x > y;
}

void sort_cidsets(Validity *v) {
    if (v->ncidsets > 1) qsort(v->cidsets, (size_t)v->ncidsets, sizeof(CidSetObj), by_desc);
}
