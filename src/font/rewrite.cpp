// Content stream rewriting for the embedded font: one left-to-right pass over
// a page's content that re-encodes text shown in simple fonts into two-byte
// glyph indices of the embedded Identity-H font, renumbers indirect
// references of carried objects, and copies every other byte unchanged.
//
// The pass keeps no tokens. Bytes that stay as they are accumulate in a
// pending run, copied to the output in one piece when a construct that is
// rewritten (a string, a reference) begins.
#include "font/rewrite.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "reader/scan.h"

namespace {

struct ResSlot {
    const FontInfo *info;
    int32_t resolved;
};

struct Rw {
    const unsigned char *c;
    int64_t len;
    Buf out;
    int failed;   // some growth of the output failed: the result is void
    int64_t run;  // start of the bytes not yet copied
    const FontResList *fonts;
    const FontInfo *infos;
    int32_t ninfos;
    ResSlot *slots;        // per font resource, its FontInfo once looked up; may be null
    const FontInfo *font;  // current font
    int in_bi;             // between BI and ID: inline image parameters, never text
};

}  // namespace

static inline int is_name_start(unsigned char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}

static inline void out_bytes(Rw *r, const void *src, uint64_t n) {
    if (r->failed || n == 0) return;
    buf_bytes(&r->out, src, n);
    if (!r->out.data) r->failed = 1;
}

static inline void out_byte(Rw *r, unsigned char ch) {
    Buf *b = &r->out;
    if (!r->failed && b->data && b->len + 1 < b->cap) {
        b->data[b->len++] = ch;
        b->data[b->len] = 0;
        return;
    }
    out_bytes(r, &ch, 1);
}

// Copies the pending run up to (not including) upto, and starts the next one at next.
static void flush(Rw *r, int64_t upto, int64_t next) {
    if (upto > r->run) out_bytes(r, r->c + r->run, (uint64_t)(upto - r->run));
    r->run = next;
}

// The ")" that closes the literal string whose "(" is at p, or len when the
// string runs to the end. A backslash protects the byte after it;
// unescaped parentheses nest.
static int64_t lit_end(const unsigned char *c, int64_t len, int64_t p) {
    int64_t e = literal_end(c, len, p);
    return e < 0 ? len : e;
}

// The ">" that closes the hex string whose "<" is at p, or len.
static int64_t hex_end(const unsigned char *c, int64_t len, int64_t p) {
    if (p + 1 >= len) return len;
    const void *q = memchr(c + p + 1, '>', (size_t)(len - p - 1));
    return q ? (const unsigned char *)q - c : len;
}

// From a comment's "%": the CR or LF that ends it, or len.
static int64_t comment_end(const unsigned char *c, int64_t len, int64_t p) {
    int64_t i = p;
    while (i < len && c[i] != '\r' && c[i] != '\n') i++;
    return i;
}

// Just past the ">>" that closes the dictionary whose "<<" is at p, or len.
// Strings, hex strings and comments inside are stepped over whole, so the
// brackets they hold do not count.
static int64_t dict_end(const unsigned char *c, int64_t len, int64_t p) {
    int64_t depth = 0, i = p;
    while (i < len) {
        unsigned char ch = c[i];
        if (ch == '(') {
            i = lit_end(c, len, i) + 1;
        } else if (ch == '%') {
            i = comment_end(c, len, i);
        } else if (ch == '<') {
            if (i + 1 < len && c[i + 1] == '<') {
                depth++;
                i += 2;
            } else {
                i = hex_end(c, len, i) + 1;
            }
        } else if (ch == '>' && i + 1 < len && c[i + 1] == '>') {
            i += 2;
            if (--depth <= 0) return i;
        } else {
            i++;
        }
    }
    return len;
}

// Glyph 0 (.notdef) stands for a code that the font's encoding leaves undefined.
static int glyph_of(const FontInfo *f, int code) {
    int g = code_to_gid(f, code);
    if (g < 0) {
        g_tu_used[0] |= 1;
        g = 0;
    }
    return g;
}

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

static inline int is_octal(unsigned char ch) { return ch >= '0' && ch <= '7'; }

// Re-encodes the literal string from "(" at p to its closing ")" at e (e ==
// len: unterminated, written without a closing parenthesis).
static void reencode_literal(Rw *r, int64_t p, int64_t e) {
    const unsigned char *c = r->c;
    out_byte(r, '(');
    int64_t i = p + 1;
    while (i < e) {
        unsigned char ch = c[i];
        int code;
        if (ch != '\\') {
            code = ch;
            i++;
            // An end of line in a string, CR, LF or CR LF, is one line feed.
            if (ch == '\r') {
                code = '\n';
                if (i < e && c[i] == '\n') i++;
            }
        } else {
            if (i + 1 >= e) break;  // a lone backslash at the end of an unterminated string
            unsigned char n = c[i + 1];
            i += 2;
            switch (n) {
                case 'n':
                    code = 10;
                    break;
                case 'r':
                    code = 13;
                    break;
                case 't':
                    code = 9;
                    break;
                case 'b':
                    code = 8;
                    break;
                case 'f':
                    code = 12;
                    break;
                case '\n':  // line continuation: no character
                    out_byte(r, '\\');
                    out_byte(r, '\n');
                    continue;
                case '\r':
                    if (i < e && c[i] == '\n') i++;
                    out_bytes(r, "\\\r\n", 3);
                    continue;
                default:
                    if (is_octal(n)) {
                        code = n - '0';
                        for (int k = 0; k < 2 && i < e && is_octal(c[i]); k++, i++)
                            code = code * 8 + (c[i] - '0');
                        code &= 0xFF;
                    } else {
                        // Any other escaped character stands for itself (the
                        // backslash is ignored), as do "(", ")" and "\".
                        code = n;
                    }
                    break;
            }
        }
        int g = glyph_of(r->font, code);
        out_lit_byte(r, (unsigned char)(g >> 8));
        out_lit_byte(r, (unsigned char)(g & 0xFF));
    }
    if (e < r->len) out_byte(r, ')');
}

static inline int hex_val(unsigned char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

static void out_hex_glyph(Rw *r, int g) {
    static const char kHex[] = "0123456789ABCDEF";
    char t[4] = {kHex[(g >> 12) & 15], kHex[(g >> 8) & 15], kHex[(g >> 4) & 15], kHex[g & 15]};
    out_bytes(r, t, 4);
}

// Re-encodes the hex string from "<" at p to its ">" at e (e == len:
// unterminated). Each pair of digits is one code; white space (and any
// other stray byte) between digits is ignored, and an odd final digit is
// taken as followed by 0.
static void reencode_hex(Rw *r, int64_t p, int64_t e) {
    out_byte(r, '<');
    int hi = -1;
    for (int64_t i = p + 1; i < e; i++) {
        int v = hex_val(r->c[i]);
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            out_hex_glyph(r, glyph_of(r->font, hi * 16 + v));
            hi = -1;
        }
    }
    if (hi >= 0) out_hex_glyph(r, glyph_of(r->font, hi * 16));
    if (e < r->len) out_byte(r, '>');
}

// Text is re-encoded only while a simple font is current, and never in the
// parameters of an inline image (an indexed colour space's lookup string).
static inline int reencoding(const Rw *r) {
    return r->font && r->font->kind == kFontSimple && !r->in_bi;
}

// From "(" at p: re-encodes or steps over the string; returns the offset after it.
static int64_t do_literal(Rw *r, int64_t p) {
    int64_t e = lit_end(r->c, r->len, p);
    int64_t next = e < r->len ? e + 1 : r->len;
    if (reencoding(r)) {
        flush(r, p, next);
        reencode_literal(r, p, e);
    }
    return next;
}

// From "<" (not "<<") at p: the same for a hex string.
static int64_t do_hex(Rw *r, int64_t p) {
    int64_t e = hex_end(r->c, r->len, p);
    int64_t next = e < r->len ? e + 1 : r->len;
    if (reencoding(r)) {
        flush(r, p, next);
        reencode_hex(r, p, e);
    }
    return next;
}

// From "[" at p: an array (the operand of TJ). Its strings are text; numbers,
// names, nested dictionaries and everything else stay as they are.
static int64_t do_array(Rw *r, int64_t p) {
    const unsigned char *c = r->c;
    int64_t len = r->len, depth = 0, i = p;
    while (i < len) {
        unsigned char ch = c[i];
        if (ch == '[') {
            depth++;
            i++;
        } else if (ch == ']') {
            i++;
            if (--depth == 0) break;
        } else if (ch == '(') {
            i = do_literal(r, i);
        } else if (ch == '<') {
            if (i + 1 < len && c[i + 1] == '<')
                i = dict_end(c, len, i);
            else
                i = do_hex(r, i);
        } else if (ch == '%') {
            i = comment_end(c, len, i);
        } else {
            i++;
        }
    }
    return i;
}

// The FontInfo that font resource k refers to (first record with its object
// number), looked up once per call and resource.
static const FontInfo *res_info(Rw *r, int32_t k) {
    if (r->slots && r->slots[k].resolved) return r->slots[k].info;
    const FontInfo *found = nullptr;
    int64_t obj = r->fonts->items[k].obj;
    for (int32_t i = 0; i < r->ninfos; i++)
        if (r->infos[i].obj == obj) {
            found = &r->infos[i];
            break;
        }
    if (r->slots) {
        r->slots[k].info = found;
        r->slots[k].resolved = 1;
    }
    return found;
}

// The name at p + 1 .. q is followed by a font size and Tf: select the font.
static void select_font(Rw *r, int64_t p, int64_t q) {
    int64_t n = q - p - 1;
    r->font = nullptr;
    if (n > 63 || !r->fonts) return;
    const unsigned char *name = r->c + p + 1;
    for (int32_t k = 0; k < r->fonts->count; k++) {
        const char *rn = r->fonts->items[k].name;
        if (rn[0] == (char)name[0] && memcmp(rn, name, (size_t)n) == 0 && rn[n] == 0) {
            r->font = res_info(r, k);
            return;
        }
    }
}

// After a name ending at q: optional white space, an unsigned size (digits
// with at most one point), optional white space and the operator Tf.
static int is_tf_after(const unsigned char *c, int64_t len, int64_t q) {
    int64_t j = skip_ws(c, q, len);
    int digits = 0, dots = 0;
    while (j < len) {
        if (is_digit_c(c[j])) {
            digits++;
        } else if (c[j] == '.' && dots == 0) {
            dots++;
        } else {
            break;
        }
        j++;
    }
    if (!digits) return 0;
    j = skip_ws(c, j, len);
    if (j + 2 > len || c[j] != 'T' || c[j + 1] != 'f') return 0;
    return j + 2 == len || !is_alnum_c(c[j + 2]);
}

// A run of digits from p: its value (saturated) and the offset after it.
static int64_t read_digits(const unsigned char *c, int64_t len, int64_t p, int64_t *v) {
    int64_t x = 0;
    while (p < len && is_digit_c(c[p])) {
        int d = c[p] - '0';
        x = x > (INT64_MAX - d) / 10 ? INT64_MAX : x * 10 + d;
        p++;
    }
    *v = x;
    return p;
}

// From a digit at p: an indirect reference "N G R" (or "N R") to a carried
// object is written with its new number; anything else is left in the run.
static int64_t do_number(Rw *r, int64_t p, const ObjMap *map) {
    const unsigned char *c = r->c;
    int64_t len = r->len, num, gen;
    int64_t after = read_digits(c, len, p, &num);
    if (!map) return after;
    int64_t k = skip_ws(c, after, len);
    if (k < len && is_digit_c(c[k])) k = skip_ws(c, read_digits(c, len, k, &gen), len);
    if (k >= len || c[k] != 'R' || (k + 1 < len && is_alnum_c(c[k + 1]))) return after;
    int64_t nn = objmap_get(map, num);
    if (nn <= 0) return after;
    flush(r, p, k + 1);
    char t[48];
    int n = snprintf(t, sizeof t, "%ld 0 R", (long)nn);
    out_bytes(r, t, (uint64_t)n);
    return k + 1;
}

// From the ID operator's "I" at p (white space before it, one white-space
// byte after it): the image data runs up to and including the first EI that
// has white space before it and white space, a delimiter or the end after it.
static int64_t inline_image_end(const unsigned char *c, int64_t len, int64_t p) {
    int64_t q = p + 3;
    while (q + 1 < len) {
        const void *hit = memchr(c + q, 'E', (size_t)(len - 1 - q));
        if (!hit) break;
        q = (const unsigned char *)hit - c;
        if (c[q + 1] == 'I' && is_pdf_ws(c[q - 1]) &&
            (q + 2 == len || is_pdf_ws(c[q + 2]) || is_pdf_delim(c[q + 2])))
            return q + 2;
        q++;
    }
    return len;
}

static inline int token_edge(const unsigned char *c, int64_t len, int64_t i) {
    return i < 0 || i >= len || is_pdf_ws(c[i]) || is_pdf_delim(c[i]);
}

unsigned char *rewrite_content(const unsigned char *content, int64_t len, const FontResList *fonts,
                               const FontInfo *infos, int32_t ninfos, const ObjMap *map,
                               int32_t cs_obj, int64_t *out_len) {
    (void)cs_obj;  // device colour space names stay: the output intent characterises them
    Rw r;
    memset(&r, 0, sizeof r);
    buf_init(&r.out);
    if (!r.out.data) return nullptr;
    if (len <= 0 || !content) {
        *out_len = 0;
        return r.out.data;
    }
    r.c = content;
    r.len = len;
    r.fonts = fonts && fonts->items && fonts->count > 0 ? fonts : nullptr;
    r.infos = infos;
    r.ninfos = infos ? ninfos : 0;
    if (r.fonts) r.slots = (ResSlot *)calloc((size_t)r.fonts->count, sizeof(ResSlot));

    const unsigned char *c = content;
    int64_t p = 0;
    while (p < len) {
        unsigned char ch = c[p];
        switch (ch) {
            case '%':
                p = comment_end(c, len, p);
                break;
            case '(':
                p = do_literal(&r, p);
                break;
            case '<':
                if (p + 1 >= len)
                    p++;
                else if (c[p + 1] == '<')
                    p = dict_end(c, len, p);
                else
                    p = do_hex(&r, p);
                break;
            case '[':
                p = do_array(&r, p);
                break;
            case '/': {
                if (p + 1 >= len || !is_name_start(c[p + 1])) {
                    p++;
                    break;
                }
                // The name runs over every regular byte, as the page's font
                // resource list reads it (/F1.0 12 Tf selects the font F1.0).
                int64_t q = p + 1;
                while (q < len && is_pdf_regular(c[q])) q++;
                if (is_tf_after(c, len, q)) select_font(&r, p, q);
                p = q;
                break;
            }
            case 'B':
                if (p + 1 < len && c[p + 1] == 'I' && token_edge(c, len, p - 1) &&
                    token_edge(c, len, p + 2)) {
                    r.in_bi = 1;
                    p += 2;
                } else {
                    p++;
                }
                break;
            case 'E':
                // An EI ends the image parameters even when its ID was not recognised.
                if (p + 1 < len && c[p + 1] == 'I' && token_edge(c, len, p - 1) &&
                    token_edge(c, len, p + 2))
                    r.in_bi = 0;
                p++;
                break;
            case 'I':
                if (p > 0 && p + 2 < len && c[p + 1] == 'D' && is_pdf_ws(c[p - 1]) &&
                    is_pdf_ws(c[p + 2])) {
                    r.in_bi = 0;
                    p = inline_image_end(c, len, p);
                } else {
                    p++;
                }
                break;
            default:
                p = is_digit_c(ch) ? do_number(&r, p, map) : p + 1;
                break;
        }
    }
    flush(&r, len, len);
    free(r.slots);
    if (r.failed) {
        free(r.out.data);
        return nullptr;
    }
    *out_len = (int64_t)r.out.len;
    return r.out.data;
}
