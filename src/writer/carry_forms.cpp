// Forms that show text in redirected fonts.
//
// A font that a page names is redirected to the embedded font everywhere,
// the resources of the forms included, because the map has one entry per
// input object. A form that selects such a font must then have its text
// re-encoded like the page's, or its one-byte codes would be read as the
// embedded font's two-byte glyph indices. Producers draw headers, footers and
// repeated figures that way, with the page's fonts.

#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/mem.h"
#include "font/fontres.h"
#include "font/rewrite.h"
#include "reader/objaccess.h"
#include "reader/stream.h"
#include "reader/wellformed.h"
#include "writer/carry.h"
#include "writer/carried.h"

// Whether the stream dictionary [from, to) says /Subtype /Form.
static int is_form_dict(const unsigned char *t, int64_t from, int64_t to) {
    Value v;
    if (!dict_get(t, from, to, "Subtype", &v) || v.type != kTokName) return 0;
    Lexer lx;
    Token n;
    lex_init(&lx, t, v.start, v.end, kLexObjects);
    lex_next(&lx, &n);
    return tok_is_name(t, &n, "Form");
}

// The form's own resources dictionary, direct or through a reference.
static int form_resources(const Doc *doc, const unsigned char *t, int64_t from, int64_t to,
                          ResText *out) {
    Value v, r;
    Span s;
    if (!dict_get(t, from, to, "Resources", &v) || !resolve_value(doc, t, &v, &s, &r)) return 0;
    if (r.type != kTokDictOpen || r.err) return 0;
    out->p = s.buf + r.start;
    out->len = r.end - r.start;
    return 1;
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
    // An annotation's appearance is a form even where its dictionary leaves
    // /Subtype out.
    if (!is_form_dict(t, from, to) && !carry_marked(p, e->num, kMarkAppearance)) return 0;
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
    Value filter;
    if (content == t + e->data_start && dict_get(t, from, to, "Filter", &filter)) return 0;
    int64_t nlen = 0;
    unsigned char *data = rewrite_content(content, n, &fonts, p->infos, p->ninfos, &nlen);
    if (!data) return 0;
    unsigned char *dict = nullptr;
    int64_t dict_len = 0;
    char close[8];
    if (edited_stream_dict(doc, e, nlen, 1, &dict, &dict_len) != kDictNew ||
        text_check(dict, 0, dict_len, close, sizeof close) != kTextSound) {
        free(dict);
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
