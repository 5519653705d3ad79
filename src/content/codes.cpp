// String codes to glyphs. A simple font's string is a sequence of one-byte
// codes: a literal string's bytes with its backslash escapes and octal
// codes read, a hex string's digit pairs; a composite font's (Identity-H)
// takes two such bytes for a code, high byte first. The embedded font is shown
// through Identity-H, whose codes are two-byte glyph indices, written into
// a string of the same form as the input's.
#include "content/codes.h"

#include "base/hexdigit.h"
#include "content/output.h"

// One byte of a two-byte code inside a literal string. A bare CR would be
// read back as LF (an end of line inside a string is a line feed), so it is
// written as an escape, like the three bytes that delimit or escape.
static void out_lit_byte(Rw *r, unsigned char ch) {
    if (ch == '(' || ch == ')' || ch == '\\') {
        out_byte(r, '\\');
        out_byte(r, ch);
    } else if (ch == '\r') {
        out_byte(r, '\\');
        out_byte(r, 'r');
    } else {
        out_byte(r, ch);
    }
}

static void out_hex4(Rw *r, uint32_t v) {
    static const char kHex[] = "0123456789ABCDEF";
    char t[4] = {kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
    out_bytes(r, t, 4);
}

static void out_glyph_run(Rw *r, const MapGlyph *glyphs, int n, int hex) {
    for (int k = 0; k < n; k++) {
        int g = glyphs[k].gid;
        if (hex) {
            out_hex4(r, (uint32_t)g);
        } else {
            out_lit_byte(r, (unsigned char)(g >> 8));
            out_lit_byte(r, (unsigned char)(g & 0xFF));
        }
    }
}

int next_code_slow(const Rw *r, const Token *t, int64_t *i, int *hi) {
    const unsigned char *b = r->c;
    if (t->type == kTokString) {
        int code, kind;
        while ((kind = lex_string_char(b, i, t->body_end, &code)) != kStrEnd)
            if (kind == kStrChar) return code;
        return -1;
    }
    while (*i < t->body_end) {
        int v = hex_digit(b[(*i)++]);
        if (v < 0) continue;
        if (*hi < 0) {
            *hi = v;
            continue;
        }
        int code = *hi * 16 + v;
        *hi = -1;
        return code;
    }
    if (*hi >= 0) {
        int code = *hi * 16;
        *hi = -1;
        return code;
    }
    return -1;
}

// One glyph run per code; a line continuation stays one (it stands for no
// character). An unterminated string is written without its closing
// delimiter.
void plain_string(Rw *r, const Token *t) {
    CodeShow s;
    const int two = font_two_bytes(r->ts.font);
    if (t->type == kTokHexString) {
        out_byte(r, '<');
        int64_t i = t->body_start;
        int hi = -1, code;
        while ((code = next_font_code(r, t, &i, &hi, two)) >= 0) {
            code_show(r->ts.font, code, &s, r->glyphs);
            out_glyph_run(r, s.glyphs, s.n, 1);
        }
        if (t->body_end < t->end) out_byte(r, '>');
        return;
    }
    out_byte(r, '(');
    int64_t i = t->body_start;
    int code, kind, first = -1;
    while ((kind = lex_string_char(r->c, &i, t->body_end, &code)) != kStrEnd) {
        if (kind == kStrJoinLF) {
            out_bytes(r, "\\\n", 2);
        } else if (kind == kStrJoinCR) {
            out_bytes(r, "\\\r\n", 3);
        } else if (two && first < 0) {
            first = code;
        } else {
            if (two) code = first << 8 | code;
            first = -1;
            code_show(r->ts.font, code, &s, r->glyphs);
            out_glyph_run(r, s.glyphs, s.n, 0);
        }
    }
    if (!t->err) out_byte(r, ')');
}

void plain_elements(Rw *r) {
    for (int64_t e = 0; e < r->nelems; e++) {
        const Token &t = r->elems[e];
        if (t.type != kTokString && t.type != kTokHexString) continue;
        flush(r, t.start, t.end);
        plain_string(r, &t);
    }
}
