// A Type 1 font program begins with a clear-text PostScript part that defines
// the font dictionary, then "currentfile eexec" and the encrypted part. The
// dictionary's /Encoding is either the name StandardEncoding or an array that
// the program fills with lines "dup <code> /<glyph name> put" (after setting
// every element to /.notdef) before "readonly def". Only these tokens are read
// here; strings, comments and procedures are skipped whole. A PFB file wraps
// the parts in segments (0x80, type, 32-bit little-endian length); the first
// segment is the clear text.
#include "font/type1.h"

#include <string.h>

#include "font/encodings.h"

namespace {

enum TokKind { TK_END, TK_NAME, TK_INT, TK_WORD, TK_OTHER };

struct Tok {
    int kind;
    const char *p;  // a name's text without "/", a word's text
    uint32_t len;
    int64_t value;
};

struct Lex {
    const char *s;
    uint64_t pos, len;
};

int ps_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}
int ps_delim(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
        c == '}' || c == '/' || c == '%';
}

// PostScript integers: decimal with an optional sign, or radix numbers
// "base#digits" (8#040).
int parse_int(const char *p, uint32_t n, int64_t *v) {
    uint32_t i = 0;
    int neg = 0;
    if (i < n && (p[i] == '+' || p[i] == '-')) neg = p[i++] == '-';
    if (i == n) return 0;
    int64_t x = 0;
    uint32_t start = i;
    while (i < n && p[i] >= '0' && p[i] <= '9' && x < 100000000) x = x * 10 + (p[i++] - '0');
    if (i == n) {
        *v = neg ? -x : x;
        return 1;
    }
    if (p[i] != '#' || neg || i == start || x < 2 || x > 36 || i + 1 == n) return 0;
    int64_t base = x, y = 0;
    for (i++; i < n; i++) {
        char c = p[i];
        int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'z'   ? c - 'a' + 10
            : c >= 'A' && c <= 'Z'   ? c - 'A' + 10
                                     : 99;
        if (d >= base || y > 100000000) return 0;
        y = y * base + d;
    }
    *v = y;
    return 1;
}

Tok next(Lex *L) {
    const unsigned char *s = (const unsigned char *)L->s;
    for (;;) {
        while (L->pos < L->len && ps_space(s[L->pos])) L->pos++;
        if (L->pos >= L->len) return {TK_END, nullptr, 0, 0};
        unsigned char c = s[L->pos];
        if (c == '%') {
            while (L->pos < L->len && s[L->pos] != '\n' && s[L->pos] != '\r') L->pos++;
            continue;
        }
        if (c == '(') {  // a string, with nesting and backslash escapes
            int depth = 0;
            while (L->pos < L->len) {
                unsigned char d = s[L->pos++];
                if (d == '\\') {
                    L->pos++;
                } else if (d == '(') {
                    depth++;
                } else if (d == ')' && --depth == 0) {
                    break;
                }
            }
            return {TK_OTHER, nullptr, 0, 0};
        }
        if (c == '<') {  // hex string or "<<"
            L->pos++;
            if (L->pos < L->len && s[L->pos] == '<') {
                L->pos++;
                return {TK_OTHER, nullptr, 0, 0};
            }
            while (L->pos < L->len && s[L->pos] != '>') L->pos++;
            if (L->pos < L->len) L->pos++;
            return {TK_OTHER, nullptr, 0, 0};
        }
        if (c == '/') {
            uint64_t b = ++L->pos;
            if (L->pos < L->len && s[L->pos] == '/') b = ++L->pos;  // an immediately evaluated name
            while (L->pos < L->len && !ps_space(s[L->pos]) && !ps_delim(s[L->pos])) L->pos++;
            return {TK_NAME, L->s + b, (uint32_t)(L->pos - b), 0};
        }
        if (ps_delim(c)) {
            L->pos++;
            return {TK_OTHER, nullptr, 0, 0};
        }
        uint64_t b = L->pos;
        while (L->pos < L->len && !ps_space(s[L->pos]) && !ps_delim(s[L->pos])) L->pos++;
        Tok t = {TK_WORD, L->s + b, (uint32_t)(L->pos - b), 0};
        if (parse_int(t.p, t.len, &t.value)) t.kind = TK_INT;
        return t;
    }
}

int is_word(const Tok &t, const char *w) {
    return t.kind == TK_WORD && t.len == strlen(w) && memcmp(t.p, w, t.len) == 0;
}

}  // namespace

int type1_builtin_encoding(const unsigned char *prog, uint64_t len, GlyphName names[256]) {
    for (int i = 0; i < 256; i++) names[i] = {nullptr, 0};
    if (!prog) return T1ENC_NONE;
    if (len >= 6 && prog[0] == 0x80 && prog[1] == 1) {
        uint64_t seg = (uint64_t)prog[2] | (uint64_t)prog[3] << 8 | (uint64_t)prog[4] << 16 |
            (uint64_t)prog[5] << 24;
        prog += 6;
        len -= 6;
        if (seg < len) len = seg;
    }
    Lex L = {(const char *)prog, 0, len};
    for (;;) {
        Tok t = next(&L);
        if (t.kind == TK_END || is_word(t, "eexec")) return T1ENC_NONE;
        if (t.kind != TK_NAME || t.len != 8 || memcmp(t.p, "Encoding", 8) != 0) continue;
        Tok v = next(&L);
        if (is_word(v, "StandardEncoding")) {
            for (int c = 0; c < 256; c++) names[c] = base_encoding_glyph(ENC_STANDARD, c);
            return T1ENC_STANDARD;
        }
        if (v.kind != TK_INT) continue;
        // The array's entries, up to the "def" that binds it; "dup" must open
        // each entry, so that the /.notdef fill loop before them is passed by.
        Tok a = next(&L), b = next(&L), c = next(&L);
        for (;;) {
            if (a.kind == TK_END || is_word(a, "def") || is_word(a, "eexec")) break;
            Tok d = next(&L);
            if (is_word(a, "dup") && b.kind == TK_INT && c.kind == TK_NAME && is_word(d, "put")) {
                if (b.value >= 0 && b.value <= 255) {
                    int notdef = c.len == 7 && memcmp(c.p, ".notdef", 7) == 0;
                    names[b.value] = notdef ? GlyphName{nullptr, 0} : GlyphName{c.p, c.len};
                }
                a = next(&L);
                b = next(&L);
                c = next(&L);
            } else {
                a = b;
                b = c;
                c = d;
            }
        }
        return T1ENC_CUSTOM;
    }
}
