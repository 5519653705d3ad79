// A Type 0 font's program is its descendant CIDFont's: /DescendantFonts is
// a one-element array, the CIDFont's /FontDescriptor holds /FontFile2 (a
// CIDFontType2's TrueType program) or /FontFile3 (a CIDFontType0's CFF
// program); /FontFile, a Type 1 program, is no CIDFont's but is taken as a
// program all the same.
#include "writer/fonts/unembedded.h"

#include "base/error.h"
#include "font/fontmap_read.h"
#include "reader/objaccess.h"
#include "reader/value.h"

static int has_program(const Doc *doc, const ObjEntry *font) {
    Span s, cid, desc;
    Value v;
    if (!obj_dict_get(doc, font, "DescendantFonts", &s, &v) || v.type != kTokArrayOpen) return 0;
    Lexer lx;
    lex_init(&lx, s.buf, v.start + 1, v.end, kLexObjects);
    Value first;
    if (value_next(&lx, &first) == kTokEnd || !dict_value_span(doc, s.buf, &first, &cid)) return 0;
    Value d;
    if (!dict_get(cid.buf, cid.from, cid.to, "FontDescriptor", &d) ||
        !dict_value_span(doc, cid.buf, &d, &desc))
        return 0;
    static const char *const keys[] = {"FontFile", "FontFile2", "FontFile3"};
    Value files[3];
    uint32_t found = dict_get_keys(desc.buf, desc.from, desc.to, keys, 3, files);
    for (int k = 0; k < 3; k++) {
        if (!(found >> k & 1) || files[k].type != kValRef) continue;
        const ObjEntry *e = doc_find(doc, files[k].num);
        if (e && e->has_stream) return 1;
    }
    return 0;
}

int composite_fonts_embedded(const CarryPlan *p) {
    const Doc *doc = p->doc;
    for (int32_t i = 0; i < p->ninfos; i++) {
        if (p->infos[i].kind != kFontType0 || font_redirected(&p->infos[i])) continue;
        const ObjEntry *e = doc_find(doc, p->infos[i].obj);
        if (!e || has_program(doc, e)) continue;
        Span s;
        Value v;
        const char *name = "(unnamed)";
        int len = 9;
        if (obj_dict_get(doc, e, "BaseFont", &s, &v) && v.type == kTokName && v.end > v.start + 1) {
            name = (const char *)s.buf + v.start + 1;
            len = (int)(v.end - v.start - 1);
            if (len > 200) len = 200;
        }
        set_error("font %.*s is not embedded and no replacement can show its text", len, name);
        return 0;
    }
    return 1;
}
