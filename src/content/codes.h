// String codes to glyphs: the codes that a literal or hexadecimal string
// shows, one byte each in a simple font, two in a composite one (Identity-H),
// and the strings written again as two-byte glyph indices of the face.
#pragma once
#include <stdint.h>

#include "content/state.h"

// The next code of a literal or hex string body from *i; -1 at its end.
// Line continuations of a literal string stand for no code; in a hex string
// white space (and any other stray byte) is ignored and an odd final digit
// is followed by 0. *hi holds a hex digit waiting for its pair (-1: none).
int next_code_slow(const Rw *r, const Token *t, int64_t *i, int *hi);

static inline int next_code(const Rw *r, const Token *t, int64_t *i, int *hi) {
    // Most bytes of a literal string stand for themselves.
    if (t->type == kTokString && *i < t->body_end) {
        unsigned char ch = r->c[*i];
        if (ch != '\\' && ch != '\r') {
            (*i)++;
            return ch;
        }
    }
    return next_code_slow(r, t, i, hi);
}

// Whether the codes of font f are two bytes each (a composite font).
static inline int font_two_bytes(const FontInfo *f) { return f && f->map && f->map->composite; }

// The next code of the string in a font of one-byte (two 0) or two-byte
// codes; -1 at its end (an odd last byte of two-byte codes is no code:
// readers show nothing for it).
static inline int next_font_code(const Rw *r, const Token *t, int64_t *i, int *hi, int two) {
    int c = next_code(r, t, i, hi);
    if (!two || c < 0) return c;
    int lo = next_code(r, t, i, hi);
    return lo < 0 ? -1 : c << 8 | lo;
}

// The string re-encoded in the current font as it stands, one glyph run per
// code, in place of the pending run's bytes from t.
void plain_string(Rw *r, const Token *t);
// Re-encodes the strings among the operand's elements as they stand.
void plain_elements(Rw *r);
// Notes the codes of the string as shown in the current font (which has a
// map): a composite font notes whether some code is one its face cannot
// show. The scan calls it for every string it meets.
static inline void note_codes(Rw *r, const Token *t) {
    FontMap *m = r->ts.font->map;
    int64_t i = t->body_start;
    int hi = -1, code;
    if (m->composite) {
        while ((code = next_font_code(r, t, &i, &hi, 1)) >= 0) {
            const CidCode *cc = font_map_cid(m, (uint32_t)code);
            if (!cc || cc->m.n == 0) m->cid_lacking = 1;
        }
        return;
    }
    while ((code = next_code(r, t, &i, &hi)) >= 0) code_set(m->shown, code);
}
