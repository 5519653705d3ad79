// A font dictionary's values and its font descriptor, as the font maps read
// them.
#include "font/fontmap_read.h"

#include <string.h>

#include "font/code_advances.h"

// A value written in place is read from buf directly; a reference goes through resolve_value
// first. def comes back when resolving fails or yields something other than a number.
double number_of(const Doc *doc, const unsigned char *buf, const Value *v, double def) {
    // A number written in place is its own single token.
    if (v->type == kTokInt || v->type == kTokReal) {
        // tok_real takes a Token, so one is built from the value's own offsets, its body spanning
        // the whole token.
        Token t;
        memset(&t, 0, sizeof t);
        t.start = t.body_start = v->start;
        t.end = t.body_end = v->end;
        t.type = v->type;
        return tok_real(buf, &t);
    }
    Span s;
    Value r;
    if (!resolve_value(doc, buf, v, &s, &r)) return def;
    if (r.type != kTokInt && r.type != kTokReal) return def;
    // The resolved number may lie in another buffer than buf, so r's offsets hold for s.buf alone.
    Lexer lx;
    Token t;
    lex_init(&lx, s.buf, r.start, r.end, kLexObjects);
    lex_next(&lx, &t);
    return tok_real(s.buf, &t);
}

// A reference is not followed: a name given indirectly returns 0 and leaves *name as it was. The
// text is not copied but points into buf, with no terminator, so buf must outlive *name.
int name_of(const unsigned char *buf, const Value *v, GlyphName *name) {
    if (v->type != kTokName) return 0;
    Lexer lx;
    Token t;
    lex_init(&lx, buf, v->start, v->end, kLexObjects);
    if (lex_next(&lx, &t) != kTokName) return 0;
    *name = {(const char *)buf + t.body_start, (uint32_t)(t.body_end - t.body_start)};
    return 1;
}

// The span carries its own buffer, since a referenced dictionary's offsets need not belong to buf.
// A dictionary resolved with err set is refused.
int dict_value_span(const Doc *doc, const unsigned char *buf, const Value *v, Span *out) {
    Value r;
    Span s;
    if (!resolve_value(doc, buf, v, &s, &r) || r.type != kTokDictOpen || r.err) return 0;
    *out = Span{s.buf, r.start, r.end};
    return 1;
}

const ObjEntry *stream_of(const Doc *doc, const Value *v) {
    if (v->type != kValRef || v->num <= 0) return nullptr;
    const ObjEntry *s = doc_find(doc, v->num);
    return s && s->has_stream ? s : nullptr;
}

void read_descriptor(const Doc *doc, const unsigned char *buf, const Value *v, Descriptor *d) {
    // Clearing first means that an early return leaves has 0 and prog null.
    memset(d, 0, sizeof *d);
    Span s;
    Value r;
    if (!resolve_value(doc, buf, v, &s, &r) || r.type != kTokDictOpen) return;
    // The order matters: key i has bit i of found and slot i of vals, so the three font files are
    // bits 2 to 4.
    static const char *const keys[] = {"MissingWidth", "Flags",  "FontFile", "FontFile2",
                                       "FontFile3",    "Ascent", "Descent",  "CapHeight",
                                       "ItalicAngle",  "StemV",  "FontBBox", "FontWeight"};
    Value vals[12];
    uint32_t found = dict_get_keys(s.buf, r.start, r.end, keys, 12, vals);
    d->has = 1;
    if (found >> 8 & 1) d->italic_angle = number_of(doc, s.buf, &vals[8], 0);
    if (found >> 9 & 1) d->stem_v = number_of(doc, s.buf, &vals[9], 0);
    if (found >> 11 & 1) d->weight = number_of(doc, s.buf, &vals[11], 0);
    if (found & 1) d->missing_width = number_of(doc, s.buf, &vals[0], 0);
    if (found & 2) d->flags = (int64_t)number_of(doc, s.buf, &vals[1], 0);
    // Ascent and descent make the metrics (readers take the bounding box's
    // top and bottom for an ascent and descent of 0); the rest has defaults.
    FontMetrics &m = d->metrics;
    if ((found >> 5 & 1) || (found >> 6 & 1) || (found >> 10 & 1)) {
        m.ascent = found >> 5 & 1 ? number_of(doc, s.buf, &vals[5], 0) : 0;
        m.descent = found >> 6 & 1 ? number_of(doc, s.buf, &vals[6], 0) : 0;
        m.cap_height = found >> 7 & 1 ? number_of(doc, s.buf, &vals[7], 0) : 0;
        m.italic_angle = found >> 8 & 1 ? number_of(doc, s.buf, &vals[8], 0) : 0;
        m.stem_v = found >> 9 & 1 ? number_of(doc, s.buf, &vals[9], 80) : 80;
        m.flags = (int32_t)d->flags;
        // These defaults stand for whatever /FontBBox leaves out: [-50 -210] alone keeps 1000 as
        // the right edge and the ascent as the top.
        m.bbox[0] = -100;
        m.bbox[1] = m.descent;
        m.bbox[2] = 1000;
        m.bbox[3] = m.ascent;
        Span bs;
        Value bv;
        if ((found >> 10 & 1) && resolve_value(doc, s.buf, &vals[10], &bs, &bv) &&
            bv.type == kTokArrayOpen) {
            Lexer lx;
            lex_init(&lx, bs.buf, bv.start + 1, bv.end, kLexObjects);
            Value e;
            for (int k = 0; k < 4 && value_next(&lx, &e) != kTokEnd && e.type != kTokArrayClose;
                 k++)
                m.bbox[k] = number_of(doc, bs.buf, &e, m.bbox[k]);
        }
        // This must follow the box: with both values 0 and a box of [-50 -210 1000 900], the
        // ascent becomes 900 and the descent -210.
        if (m.ascent == 0 && m.descent == 0) {
            m.ascent = m.bbox[3];
            m.descent = m.bbox[1];
        }
        // Done after the fallback above, so a missing cap height takes the final ascent.
        if (!(found >> 7 & 1)) m.cap_height = m.ascent;
        // A descriptor whose ascent and descent say nothing (the wrong way
        // round, or out of all proportion) states no metrics.
        m.has = m.ascent > m.descent && m.ascent - m.descent < 10000;
    }
    static const int kinds[3] = {kProgType1, kProgTrueType, kProgCff};
    // The first key that names a stream wins; one that names none leaves prog null, and the next
    // is tried.
    for (int k = 0; k < 3 && !d->prog; k++) {
        if (!(found >> (2 + k) & 1)) continue;
        d->prog = stream_of(doc, &vals[2 + k]);
        if (d->prog) d->prog_kind = kinds[k];
    }
}
