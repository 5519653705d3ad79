// A carried CID font's /W against its program.
//
// Widths (ISO 19005-1 6.3.6, ISO 19005-2 6.2.11.5): the width /W gives a
// CID and the advance of its glyph in the program agree within one unit of
// 1/1000 em, as /Widths and the program of a simple font do (kept_dict.cpp):
// an entry that disagrees becomes the program's (width_mend). Producers
// write 0 for glyphs that they place by other means, which readers then
// show with no advance while the program has one. The glyph of a CID is the
// CIDToGIDMap's (CIDFontType2; /Identity when it has none), the glyph whose
// charset entry is the CID (CID-keyed CFF), else the glyph of that index.
// /W lists "c [w1 w2 ...]" and "c_first c_last w"; a range of which a CID
// changes is written out as a list. CIDs that /W leaves to /DW keep it.
#include "writer/fonts/kept_cid_widths.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/mem.h"
#include "base/numfmt.h"
#include "font/cff.h"
#include "font/cff_widths.h"
#include "font/ttf.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "writer/fonts/kept_dict.h"

namespace {

// The most CIDs of /W looked at: a range beyond it is left as it is.
constexpr uint32_t kMaxCids = 65536;

struct Entry {
    uint32_t cid;
    double w;
};

struct Entries {
    Entry *e;
    uint32_t n, cap;
};

int push(Entries *l, uint32_t cid, double w) {
    if (l->n == kMaxCids) return 0;
    if (!grow_for_one(l->e, l->n, l->cap, (uint32_t)64)) return -1;
    l->e[l->n++] = Entry{cid, w};
    return 1;
}

// The segments of /W (the array a in buf): each calls seg(first value,
// second value, third value or null); 0 where /W is malformed.
template <typename F>
int each_segment(const unsigned char *b, const Value &a, F seg) {
    Lexer lx;
    lex_init(&lx, b, a.start + 1, a.end, kLexObjects);
    Value x[3];
    while (value_next(&lx, &x[0]) != kTokEnd && x[0].type != kTokArrayClose) {
        if (x[0].type != kTokInt || value_next(&lx, &x[1]) == kTokEnd) return 0;
        if (x[1].type == kTokArrayOpen) {
            if (!seg(x[0], x[1], nullptr)) return 0;
            continue;
        }
        if (x[1].type != kTokInt || value_next(&lx, &x[2]) == kTokEnd ||
            (x[2].type != kTokInt && x[2].type != kTokReal) || !seg(x[0], x[1], &x[2]))
            return 0;
    }
    return 1;
}

int64_t int_of(const unsigned char *b, const Value &v) {
    double d = entry_number(b, v);
    return isnan(d) || d < 0 || d > 0xFFFF ? -1 : (int64_t)d;
}

// The entries /W states, in its order; 0 when it is malformed, -1 when
// memory runs out.
int read_w(const unsigned char *b, const Value &a, Entries *l) {
    int oom = 0;
    int ok = each_segment(b, a, [&](const Value &c, const Value &v, const Value *w) {
        int64_t first = int_of(b, c);
        if (first < 0) return 0;
        if (w) {
            int64_t last = int_of(b, v);
            double wd = entry_number(b, *w);
            for (int64_t k = first; k <= last; k++) {
                int r = push(l, (uint32_t)k, wd);
                if (r < 0) oom = 1;
                if (r <= 0) return r == 0 ? 1 : 0;
            }
            return 1;
        }
        Lexer lx;
        lex_init(&lx, b, v.start + 1, v.end, kLexObjects);
        Value x;
        for (int64_t k = first; value_next(&lx, &x) != kTokEnd && x.type != kTokArrayClose; k++) {
            if (k > 0xFFFF) return 0;
            int r = push(l, (uint32_t)k, entry_number(b, x));
            if (r < 0) oom = 1;
            if (r <= 0) return r == 0 ? 1 : 0;
        }
        return 1;
    });
    return oom ? -1 : ok;
}

// The decoded data of the stream that v (read in buf) refers to, in *scratch.
const unsigned char *stream_at(const Doc *doc, const Value &v, Buf *scratch, int64_t *n) {
    const ObjEntry *e = v.type == kValRef ? doc_find(doc, v.num) : nullptr;
    if (!e || !e->has_stream) return nullptr;
    return decoded_stream(e, doc->data, doc->len, scratch, n);
}

// The program's advances (1/1000 em) of the CIDs of l into adv (NAN where
// a CID has no glyph or its advance cannot be read); 0 when the program
// cannot be read, -1 when memory runs out.
// *charstrings is set for a bare CFF program (not OpenType).
int advances(const Doc *doc, const unsigned char *prog, int64_t n, int truetype,
             const unsigned char *b, const Value *map, const Entries *l, double *adv,
             int *charstrings) {
    uint32_t *gids = (uint32_t *)malloc((size_t)l->n * sizeof *gids);
    if (!gids) return -1;
    FreeOnExit<uint32_t> free_gids(gids);
    for (uint32_t i = 0; i < l->n; i++) {
        gids[i] = l->e[i].cid;
        adv[i] = NAN;
    }
    CffFont cff;
    if (cff_open(prog, (uint64_t)n, &cff)) {
        *charstrings = !(n >= 4 && memcmp(prog, "OTTO", 4) == 0);
        if (cff.cid_keyed) {
            int32_t *sids = (int32_t *)malloc((size_t)cff.num_glyphs * sizeof *sids + 1);
            int32_t *gid_of = (int32_t *)malloc(65536 * sizeof *gid_of);
            FreeOnExit<int32_t> free_sids(sids), free_map(gid_of);
            if (!sids || !gid_of) return -1;
            if (!cff_glyph_sids(&cff, sids)) return 0;
            for (uint32_t c = 0; c < 65536; c++) gid_of[c] = -1;
            for (uint32_t g = cff.num_glyphs; g-- > 0;)
                if (sids[g] >= 0 && sids[g] < 65536) gid_of[sids[g]] = (int32_t)g;
            for (uint32_t i = 0; i < l->n; i++)
                gids[i] = gid_of[l->e[i].cid] < 0 ? 0xFFFFFFFFu : (uint32_t)gid_of[l->e[i].cid];
        }
        uint32_t upem = 1000;
        if (cff_advances(prog, (uint64_t)n, gids, l->n, adv, &upem) < 0) return 0;
        for (uint32_t i = 0; i < l->n; i++) adv[i] = adv[i] * 1000.0 / upem;
        return 1;
    }
    if (!truetype) return 0;
    TtfFont f;
    TtfInfo info;
    if (!ttf_open(prog, (uint64_t)n, &f) || !ttf_info(&f, &info) || info.units_per_em < 16)
        return 0;
    Buf mb = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_mb(mb.data);
    int64_t mn = 0;
    const unsigned char *m = nullptr;
    if (map && !value_is_name(b, map, "Identity")) {
        m = stream_at(doc, *map, &mb, &mn);
        if (!m) return 0;
    }
    for (uint32_t i = 0; i < l->n; i++) {
        uint32_t c = l->e[i].cid, g = c;
        if (m) g = 2 * (int64_t)c + 1 < mn ? (uint32_t)(m[2 * c] << 8 | m[2 * c + 1]) : 0;
        // A CID mapped to glyph 0 shows .notdef, whose advance is no guide.
        if ((g == 0 && c != 0) || g >= info.num_glyphs) continue;
        int a = ttf_advance(&f, g);
        if (a >= 0) adv[i] = a * 1000.0 / info.units_per_em;
    }
    return 1;
}

void put_number(Buf *out, double x) {
    char num[64];
    fmt_f(num, x);
    buf_str(out, num);
}

// /W with the mended widths of l (to[i] for l->e[i], NAN where it stays).
void write_w(const unsigned char *b, const Value &a, const Entries *l, const double *to,
             Buf *out) {
    uint32_t i = 0;
    buf_str(out, "[");
    each_segment(b, a, [&](const Value &c, const Value &v, const Value *w) {
        int64_t first = int_of(b, c);
        int64_t count = w ? int_of(b, v) - first + 1 : 0;
        if (!w) {
            Lexer lx;
            lex_init(&lx, b, v.start + 1, v.end, kLexObjects);
            Value x;
            while (value_next(&lx, &x) != kTokEnd && x.type != kTokArrayClose) count++;
        }
        uint32_t end = i + (uint32_t)(count < 0 ? 0 : count);
        if (end > l->n) end = l->n;
        int changed = 0;
        for (uint32_t k = i; k < end; k++) changed |= !isnan(to[k]);
        if (end - i < count) changed = 0;  // past the CIDs looked at
        buf_str(out, out->len > 1 ? " " : "");
        if (!changed) {
            buf_bytes(out, b + c.start, (uint64_t)((w ? w->end : v.end) - c.start));
        } else {
            put_number(out, (double)first);
            buf_str(out, " [");
            for (uint32_t k = i; k < end; k++) {
                buf_str(out, k > i ? " " : "");
                put_number(out, isnan(to[k]) ? l->e[k].w : to[k]);
            }
            buf_str(out, "]");
        }
        i = end;
        return 1;
    });
    buf_str(out, "]");
}

}  // namespace

int kept_cid0_notdef(const Doc *doc, const FontInfo *f, float *w) {
    const ObjEntry *e = f->kind == kFontType0 ? doc_find(doc, f->obj) : nullptr;
    Span s, as, ds, fs;
    Value enc, desc_fonts, arr, first, d;
    if (!e || !obj_value_span(doc, e, &s) ||
        !dict_get(s.buf, s.from, s.to, "Encoding", &enc) ||
        !value_is_name(s.buf, &enc, "Identity-H") ||
        !dict_get(s.buf, s.from, s.to, "DescendantFonts", &desc_fonts) ||
        !resolve_value(doc, s.buf, &desc_fonts, &as, &arr) || arr.type != kTokArrayOpen)
        return 0;
    Lexer lx;
    lex_init(&lx, as.buf, arr.start + 1, arr.end, kLexObjects);
    if (value_next(&lx, &first) == kTokEnd || !resolve_value(doc, as.buf, &first, &ds, &d) ||
        d.type != kTokDictOpen)
        return 0;
    static const char *const keys[] = {"Subtype", "CIDToGIDMap", "W", "DW", "FontDescriptor"};
    Value v[5];
    uint32_t found = dict_get_keys(ds.buf, d.start, d.end, keys, 5, v);
    // CID 0 is glyph 0 under /Identity (CIDFontType2) and in a CFF program.
    int truetype = value_is_name(ds.buf, &v[0], "CIDFontType2");
    if (!(found & 16) || (!truetype && !value_is_name(ds.buf, &v[0], "CIDFontType0")) ||
        (truetype && (found & 2) && !value_is_name(ds.buf, &v[1], "Identity")))
        return 0;
    Value fd;
    if (!resolve_value(doc, ds.buf, &v[4], &fs, &fd) || fd.type != kTokDictOpen ||
        !(dict_get(fs.buf, fd.start, fd.end, "FontFile2", &first) ||
          dict_get(fs.buf, fd.start, fd.end, "FontFile3", &first)))
        return 0;
    *w = found & 8 ? (float)entry_number(ds.buf, v[3]) : 1000;
    Span ws;
    Value wa;
    if ((found & 4) && resolve_value(doc, ds.buf, &v[2], &ws, &wa) && wa.type == kTokArrayOpen) {
        Entries l = {nullptr, 0, 0};
        FreeOnExit<Entry> free_l(l.e);
        if (read_w(ws.buf, wa, &l) < 0) return 0;
        int listed = 0;
        for (uint32_t i = 0; i < l.n; i++)
            if (l.e[i].cid == 0) {
                *w = (float)l.e[i].w;
                listed = 1;
            }
        // A producer that states the widths of the glyphs it shows, and
        // none for CID 0, does not show it: its pages need no reading.
        if (l.n > 0 && !listed) return 0;
    }
    if (isnan(*w)) *w = 0;
    return 1;
}

int kept_cid_widths(CarryPlan *p, const FontInfo *f) {
    const Doc *doc = p->doc;
    if (f->kind != kFontType0) return 0;
    const ObjEntry *e = doc_find(doc, f->obj);
    Span s, ds, as;
    Value desc_fonts, arr, first;
    if (!e || !obj_dict_get(doc, e, "DescendantFonts", &s, &desc_fonts) ||
        !resolve_value(doc, s.buf, &desc_fonts, &as, &arr) || arr.type != kTokArrayOpen)
        return 0;
    Lexer lx;
    lex_init(&lx, as.buf, arr.start + 1, arr.end, kLexObjects);
    if (value_next(&lx, &first) != kValRef) return 0;
    const ObjEntry *de = doc_find(doc, first.num);
    if (!de || de->has_stream || !obj_value_span(doc, de, &ds)) return 0;
    static const char *const keys[] = {"Subtype", "W", "FontDescriptor", "CIDToGIDMap"};
    Value v[4];
    uint32_t found = dict_get_keys(ds.buf, ds.from, ds.to, keys, 4, v);
    if ((found & 7) != 7) return 0;
    int truetype = value_is_name(ds.buf, &v[0], "CIDFontType2");
    if (!truetype && !value_is_name(ds.buf, &v[0], "CIDFontType0")) return 0;
    Span ws, fs;
    Value w, fd;
    if (!resolve_value(doc, ds.buf, &v[1], &ws, &w) || w.type != kTokArrayOpen ||
        !resolve_value(doc, ds.buf, &v[2], &fs, &fd) || fd.type != kTokDictOpen)
        return 0;
    static const char *const files[] = {"FontFile2", "FontFile3"};
    Value ff[2];
    uint32_t has = dict_get_keys(fs.buf, fd.start, fd.end, files, 2, ff);
    const Value *file = has & 1 ? &ff[0] : has & 2 ? &ff[1] : nullptr;
    if (!file) return 0;

    Entries l = {nullptr, 0, 0};
    FreeOnExit<Entry> free_l(l.e);
    int r = read_w(ws.buf, w, &l);
    if (r <= 0 || l.n == 0) return r;
    double *adv = (double *)malloc((size_t)l.n * 2 * sizeof *adv);
    if (!adv) return -1;
    FreeOnExit<double> free_adv(adv);
    double *to = adv + l.n;
    Buf scratch = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_scratch(scratch.data);
    int64_t n = 0;
    const unsigned char *prog = stream_at(doc, *file, &scratch, &n);
    if (!prog || n <= 0) return 0;
    int charstrings = 0;
    r = advances(doc, prog, n, truetype, ds.buf, found & 8 ? &v[3] : nullptr, &l, adv,
                 &charstrings);
    if (r <= 0) return r;
    int any = 0;
    for (uint32_t i = 0; i < l.n; i++) {
        to[i] = isnan(l.e[i].w) ? NAN : width_mend(adv[i], l.e[i].w, charstrings);
        any |= !isnan(to[i]);
    }
    if (!any) return 0;
    Buf nw = {nullptr, 0, 0};
    FreeOnExit<unsigned char> free_nw(nw.data);
    write_w(ws.buf, w, &l, to, &nw);
    // The descriptor's dictionary with the new /W in the place of the old
    // (or of the reference to it).
    Buf t = {nullptr, 0, 0};
    buf_bytes(&t, ds.buf + ds.from, (uint64_t)(v[1].start - ds.from));
    buf_bytes(&t, nw.data, nw.len);
    buf_bytes(&t, ds.buf + v[1].end, (uint64_t)(ds.to - v[1].end));
    if (!nw.data || !t.data) {
        free(t.data);
        return -1;
    }
    return carry_set_text(p, de->num, t.data, (int64_t)t.len);
}
