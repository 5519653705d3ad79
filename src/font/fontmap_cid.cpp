// The map of a composite font that the input does not embed. A Type 0
// font's codes select CIDs through its /Encoding CMap; Identity-H takes
// each two bytes of a string for one code whose CID is its value, written
// horizontally (Identity-V writes the same codes vertically, which no face
// shown through Identity-H can). The CIDs of a character collection such as
// Adobe-Japan1 name no characters by themselves: the font's /ToUnicode
// CMap says which each code stands for, and a code it leaves out has none.
// The descendant CIDFont (/DescendantFonts, a one-element array) holds the
// advances: /W lists "c [w1 w2 ...]" (CIDs c, c + 1, ... ) and "c1 c2 w"
// (CIDs c1..c2), /DW (default 1000) is the advance of any other CID.
#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "base/search.h"
#include "font/faces.h"
#include "font/fontmap.h"
#include "font/fontmap_read.h"
#include "font/showable.h"
#include "font/tounicode.h"
#include "reader/objaccess.h"
#include "reader/stream.h"

namespace {

// The codes' glyphs in the face, before they go into the map's block.
struct Shown {
    uint16_t gid[SHOW_GLYPHS_MAX];
    uint32_t chars[SHOW_GLYPHS_MAX];
    int n;
};

}  // namespace

static int by_code(const void *a, const void *b) {
    const ToUnicodeMapping *x = (const ToUnicodeMapping *)a, *y = (const ToUnicodeMapping *)b;
    if (x->code != y->code) return x->code < y->code ? -1 : 1;
    return x->order < y->order ? -1 : x->order > y->order;
}

// The index of the first code of the map not below c.
static int32_t lower_code(const FontMap *m, double c) {
    return (int32_t)first_not_below(m->ncids, [&](int64_t i) { return m->cids[i].code < c; });
}

// The advances of /W over the codes (ascending) of the map: a later entry
// for a CID replaces an earlier one.
static void read_w(const Doc *doc, const Span &cid, const Value &wv, FontMap *m, double *w) {
    Span s;
    Value a;
    if (!resolve_value(doc, cid.buf, &wv, &s, &a) || a.type != kTokArrayOpen) return;
    Lexer lx;
    lex_init(&lx, s.buf, a.start + 1, a.end, kLexObjects);
    Value v;
    double first = -1, second = -1;
    while (value_next(&lx, &v) != kTokEnd && v.type != kTokArrayClose) {
        if (v.type == kTokArrayOpen || v.type == kValRef) {
            Span as;
            Value arr;
            if (first >= 0 && second < 0 && resolve_value(doc, s.buf, &v, &as, &arr) &&
                arr.type == kTokArrayOpen) {
                Lexer al;
                lex_init(&al, as.buf, arr.start + 1, arr.end, kLexObjects);
                Value e;
                for (double c = first; value_next(&al, &e) != kTokEnd && e.type != kTokArrayClose;
                     c++) {
                    CidCode *cc = c <= 0xFFFF ? font_map_cid(m, (uint32_t)c) : nullptr;
                    if (cc) w[cc - m->cids] = number_of(doc, as.buf, &e, 0);
                }
            }
            first = second = -1;
            continue;
        }
        double x = number_of(doc, s.buf, &v, -1);
        if (first < 0) {
            first = x;
        } else if (second < 0) {
            second = x;
        } else {
            // c1 c2 w: every code of the map from c1 through c2.
            for (int32_t i = lower_code(m, first); i < m->ncids && m->cids[i].code <= second; i++)
                w[i] = x;
            first = second = -1;
        }
    }
}

int font_map_read_composite(const Doc *doc, const ObjEntry *e, Buf *scratch, FontMap **out) {
    *out = nullptr;
    const unsigned char *b;
    int64_t from, to;
    if (!entry_dict_range(doc->data, doc->len, e, &b, &from, &to)) return 0;
    enum { kBaseFont, kEncoding, kDescendants, kToUnicode, kKeys };
    static const char *const keys[kKeys] = {"BaseFont", "Encoding", "DescendantFonts", "ToUnicode"};
    Value v[kKeys];
    uint32_t found = dict_get_keys(b, from, to, keys, kKeys, v);
    Span es;
    Value enc;
    if (!(found >> kEncoding & 1) || !resolve_value(doc, b, &v[kEncoding], &es, &enc) ||
        !value_is_name(es.buf, &enc, "Identity-H"))
        return 0;
    const ObjEntry *tu = found >> kToUnicode & 1 ? stream_of(doc, &v[kToUnicode]) : nullptr;
    Span ds, cid;
    Value arr, first;
    if (!tu || !(found >> kDescendants & 1) ||
        !resolve_value(doc, b, &v[kDescendants], &ds, &arr) || arr.type != kTokArrayOpen)
        return 0;
    Lexer lx;
    lex_init(&lx, ds.buf, arr.start + 1, arr.end, kLexObjects);
    if (value_next(&lx, &first) == kTokEnd || !dict_value_span(doc, ds.buf, &first, &cid)) return 0;
    enum { kCBaseFont, kDescriptor, kW, kDW, kCKeys };
    static const char *const ckeys[kCKeys] = {"BaseFont", "FontDescriptor", "W", "DW"};
    Value cv[kCKeys];
    uint32_t cfound = dict_get_keys(cid.buf, cid.from, cid.to, ckeys, kCKeys, cv);
    Descriptor d;
    memset(&d, 0, sizeof d);
    if (cfound >> kDescriptor & 1) read_descriptor(doc, cid.buf, &cv[kDescriptor], &d);
    if (d.prog) return 0;

    ToUnicodeList l = {nullptr, 0, 0, 0, 0};
    FreeOnExit<ToUnicodeMapping> free_list(l.items);
    scratch->len = 0;
    int64_t len = 0;
    const unsigned char *t = decoded_stream(tu, doc->data, doc->len, scratch, &len);
    if (t) tounicode_list(t, len, &l);
    if (l.oom) return -1;
    if (l.count == 0 || l.full) return 0;
    qsort(l.items, (size_t)l.count, sizeof(ToUnicodeMapping), by_code);
    // The last mapping of a code stands.
    int64_t ncodes = 0;
    for (int64_t i = 0; i < l.count; i++) {
        if (ncodes > 0 && l.items[ncodes - 1].code == l.items[i].code) ncodes--;
        l.items[ncodes++] = l.items[i];
    }

    // The face by the CIDFont's name (the Type 0 font's may carry the
    // CMap's after a hyphen) and descriptor; the Symbol and Dingbats faces
    // show codes by their glyph names, which a composite font has not.
    GlyphName name = {nullptr, 0};
    if (!((cfound >> kCBaseFont & 1) && name_of(cid.buf, &cv[kCBaseFont], &name)) &&
        (found >> kBaseFont & 1))
        name_of(b, &v[kBaseFont], &name);
    // The pitch by the descriptor's flags alone: /W lists what it lists.
    FaceQuery q = {name.p,   name.len,      d.has, (uint32_t)d.flags, (int32_t)d.weight,
                   d.stem_v, d.italic_angle, 0};
    int face = face_for_font(&q);
    if (face_uses_builtin_encoding(face)) face = 0;

    Shown *shown = (Shown *)malloc((size_t)ncodes * sizeof(Shown));
    if (!shown) return -1;
    FreeOnExit<Shown> free_shown(shown);
    int64_t nglyphs = 0, ntexts = 0;
    for (int64_t i = 0; i < ncodes; i++) {
        Shown &s = shown[i];
        s.n = face_glyphs(face, l.items[i].u, l.items[i].n, s.gid, s.chars, SHOW_GLYPHS_MAX);
        nglyphs += s.n;
        ntexts += l.items[i].n;
    }
    // A code's glyphs and text are found by 16-bit indices.
    if (nglyphs > 0xFFFF || ntexts > 0xFFFF) return 0;
    size_t bytes = sizeof(FontMap) + (size_t)ncodes * sizeof(CidCode) +
        (size_t)nglyphs * sizeof(MapGlyph) + (size_t)ntexts * sizeof(uint32_t);
    double *w = (double *)malloc((size_t)ncodes * sizeof(double));
    FontMap *m = (FontMap *)calloc(1, bytes);
    if (!w || !m) {
        free(w);
        free(m);
        return -1;
    }
    m->cids = (CidCode *)(m + 1);
    m->glyphs = (MapGlyph *)(m->cids + ncodes);
    m->texts = (uint32_t *)(m->glyphs + nglyphs);
    m->ncids = (int32_t)ncodes;
    m->composite = 1;
    m->face = face;
    m->metrics = d.metrics;
    for (int64_t i = 0; i < ncodes; i++) m->cids[i].code = l.items[i].code;
    double dw = (cfound >> kDW & 1) ? number_of(doc, cid.buf, &cv[kDW], 1000) : 1000;
    for (int64_t i = 0; i < ncodes; i++) w[i] = dw;
    if (cfound >> kW & 1) read_w(doc, cid, cv[kW], m, w);
    for (int64_t i = 0; i < ncodes; i++)
        fill_code(m, &m->cids[i].m, l.items[i].u, l.items[i].n, shown[i].gid, shown[i].chars,
                  shown[i].n, 1, w[i]);
    free(w);
    *out = m;
    return 0;
}

CidCode *font_map_cid(const FontMap *m, uint32_t code) {
    int32_t i = lower_code(m, code);
    return i < m->ncids && m->cids[i].code == code ? &m->cids[i] : nullptr;
}
