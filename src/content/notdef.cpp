// A code whose glyph a kept font's program lacks shows .notdef, which PDF/A
// forbids (ISO 19005-1 6.3.5 via the font's program, ISO 19005-2
// 6.2.11.8): the code is taken out of its string, and a TJ number moves the
// text on by what the code advanced it,
//   (w / 1000 x size + Tc + Tw [code 32]) x Th,
// which is the number n = -(w + 1000 / size x (Tc + Tw [code 32])) (Th
// scales both alike). "(s) Tj" becomes "[...] TJ", "(s) '" becomes
// "T* [...] TJ" and "aw ac (s) \"" becomes "aw ac () \" [...] TJ"; in a TJ
// array the string's parts and numbers take its place. The font follows
// Tf, and with Tc and Tw is saved by q and restored by Q. A Type 0 font's
// codes are two bytes (under /Identity-H, code 0000 shows CID 0, which is
// .notdef): Tw counts for none of them.
#include "content/notdef.h"

#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "base/numfmt.h"
#include "font/fontmap.h"
#include "reader/lexer.h"
#include "reader/pdfchars.h"

namespace {

struct Spacing {
    const FontInfo *font;
    double size, tc, tw;
};

struct Nd {
    const unsigned char *c;
    int64_t len;
    Buf out;
    int64_t run;  // start of the bytes not yet copied
    const FontResList *fonts;
    const FontInfo *infos;
    int32_t ninfos;
    Spacing ts;
    Spacing *saved;
    int64_t nsaved, cap_saved;
    Token ops[3];  // the last operands (an array as its whole extent)
    int nops;
    int failed;  // memory ran out: the result is void
};

}  // namespace

static void copy_to(Nd *d, int64_t upto, int64_t next) {
    if (upto > d->run) buf_bytes(&d->out, d->c + d->run, (uint64_t)(upto - d->run));
    d->run = next;
}

static int shows_notdef(const FontInfo *f, int code) {
    return f && f->repair && f->map && code_bit(f->map->notdef, code);
}

// Codes of a Type 0 font (under /Identity-H) are two bytes.
static int two_byte(const FontInfo *f) { return f && f->kind == kFontType0 && f->repair; }

// Whether the code at b[i] (of n bytes) shows no glyph.
static int drops_at(const FontInfo *f, const unsigned char *b, int64_t i, int64_t n) {
    if (two_byte(f)) return i % 2 == 0 && i + 1 < n && b[i] == 0 && b[i + 1] == 0;
    return shows_notdef(f, b[i]);
}

// The font that resource name t selects, or null.
static const FontInfo *font_named(const Nd *d, const Token &t) {
    int64_t n = t.body_end - t.body_start;
    for (int32_t k = 0; d->fonts && k < d->fonts->count; k++) {
        const char *name = d->fonts->items[k].name;
        if ((int64_t)strnlen(name, sizeof d->fonts->items[k].name) == n &&
            memcmp(name, d->c + t.body_start, (size_t)n) == 0)
            return font_info_find(d->infos, d->ninfos, d->fonts->items[k].obj);
    }
    return nullptr;
}

// The string's bytes (into *bytes, malloc'd when they do not fit in local)
// and whether one of them shows no glyph.
static int64_t string_codes(const Nd *d, const Token &t, unsigned char *local, int64_t cap,
                            unsigned char **bytes, int *any) {
    *bytes = local;
    int64_t n = tok_string_bytes(d->c, &t, local, cap);
    if (n > cap) {
        *bytes = (unsigned char *)malloc((size_t)n);
        if (!*bytes) return -1;
        tok_string_bytes(d->c, &t, *bytes, n);
    }
    *any = 0;
    for (int64_t i = 0; i < n && !*any; i++) *any = drops_at(d->ts.font, *bytes, i, n);
    return n;
}

// The string's codes as parts of a TJ array: runs of the codes that show a
// glyph, each dropped code's advance as a number.
static void write_parts(Nd *d, const unsigned char *b, int64_t n) {
    const FontInfo *f = d->ts.font;
    double per = d->ts.size != 0 ? 1000.0 / d->ts.size : 0;
    // Two-byte codes are written in hexadecimal.
    const char *close = two_byte(f) ? ">" : ")";
    int open = 0, first = 1;
    double pending = 0;
    int has_pending = 0;
    for (int64_t i = 0; i <= n; i++) {
        int drop = i < n && drops_at(f, b, i, n);
        if (i < n && drop) {
            // Word spacing applies to the single-byte code 32 alone.
            double w = two_byte(f)                ? f->cid0_w
                : f->map->code[b[i]].has_w_in ? f->map->code[b[i]].w_in
                                              : 0;
            pending -= w + per * (d->ts.tc + (!two_byte(f) && b[i] == 32 ? d->ts.tw : 0));
            has_pending = 1;
            if (open) buf_str(&d->out, close);
            open = 0;
            i += two_byte(f);
            continue;
        }
        if (has_pending) {
            char num[64];
            fmt_f(num, (double)(int64_t)(pending * 1000 + (pending < 0 ? -0.5 : 0.5)) / 1000);
            buf_str(&d->out, first ? "" : " ");
            buf_str(&d->out, num);
            first = 0;
            pending = 0;
            has_pending = 0;
        }
        if (i == n) break;
        if (!open) {
            buf_str(&d->out, first ? "" : " ");
            buf_str(&d->out, two_byte(f) ? "<" : "(");
            open = 1;
            first = 0;
        }
        unsigned char ch = b[i];
        if (two_byte(f)) {
            char h[2] = {"0123456789ABCDEF"[ch >> 4], "0123456789ABCDEF"[ch & 15]};
            buf_bytes(&d->out, h, 2);
        } else if (ch == '(' || ch == ')' || ch == '\\' || ch == '\r') {
            char e[2] = {'\\', ch == '\r' ? 'r' : (char)ch};
            buf_bytes(&d->out, e, 2);
        } else {
            buf_bytes(&d->out, &ch, 1);
        }
    }
    if (open) buf_str(&d->out, close);
}

// String t written anew when it holds a dropped code: the content from
// its start up to `upto` replaced by prefix, its parts and suffix.
static void drop_in_string(Nd *d, const Token &t, int64_t upto, const char *prefix,
                           const char *suffix) {
    unsigned char local[1024], *b;
    int any;
    int64_t n = string_codes(d, t, local, sizeof local, &b, &any);
    if (n < 0) {
        d->failed = 1;
        return;
    }
    if (any) {
        copy_to(d, t.start, upto);
        buf_str(&d->out, prefix);
        // Parts that begin or end with a number (a dropped code's advance)
        // are kept apart from a number or an operator written right beside
        // the string, which would otherwise read as one token with it.
        const Buf *o = &d->out;
        const int64_t last = two_byte(d->ts.font) ? n - 2 : n - 1;
        if (drops_at(d->ts.font, b, 0, n) && o->len > 0 && is_pdf_regular(o->data[o->len - 1]))
            buf_str(&d->out, " ");
        write_parts(d, b, n);
        buf_str(&d->out, suffix);
        if (!*suffix && last >= 0 && drops_at(d->ts.font, b, last, n) && upto < d->len &&
            is_pdf_regular(d->c[upto]))
            buf_str(&d->out, " ");
    }
    if (b != local) free(b);
}

// A TJ array [from, to): each string element that holds a dropped code is
// replaced by its parts.
static void show_array(Nd *d, int64_t from, int64_t to) {
    Lexer lx;
    lex_init(&lx, d->c, from + 1, to, kLexContent);
    Token t;
    while (!d->failed && lex_next(&lx, &t) != kTokEnd && t.type != kTokArrayClose)
        if (t.type == kTokString || t.type == kTokHexString) drop_in_string(d, t, t.end, "", "");
}

static double op_num(const Nd *d, const Token &t) {
    return t.type == kTokInt || t.type == kTokReal ? tok_real(d->c, &t) : 0;
}

static void operator_at(Nd *d, const Token &op) {
    const unsigned char *b = d->c;
    int n = d->nops;
    const Token *o = d->ops;
    if (tok_is_kw(b, &op, "Tf") && n >= 2 && o[n - 2].type == kTokName) {
        d->ts.font = font_named(d, o[n - 2]);
        d->ts.size = op_num(d, o[n - 1]);
    } else if (tok_is_kw(b, &op, "Tc") && n >= 1) {
        d->ts.tc = op_num(d, o[n - 1]);
    } else if (tok_is_kw(b, &op, "Tw") && n >= 1) {
        d->ts.tw = op_num(d, o[n - 1]);
    } else if (tok_is_kw(b, &op, "q")) {
        if (d->nsaved == d->cap_saved) {
            int64_t cap = d->cap_saved ? d->cap_saved * 2 : 16;
            Spacing *s = (Spacing *)realloc(d->saved, (size_t)cap * sizeof *s);
            if (!s) {
                d->failed = 1;
                return;
            }
            d->saved = s;
            d->cap_saved = cap;
        }
        d->saved[d->nsaved++] = d->ts;
    } else if (tok_is_kw(b, &op, "Q")) {
        if (d->nsaved > 0) d->ts = d->saved[--d->nsaved];
    } else if (!d->ts.font || !d->ts.font->repair || n < 1) {
        return;
    } else if (tok_is_kw(b, &op, "TJ") && o[n - 1].type == kTokArrayOpen) {
        show_array(d, o[n - 1].start, o[n - 1].end);
    } else if ((o[n - 1].type == kTokString || o[n - 1].type == kTokHexString) &&
               (tok_is_kw(b, &op, "Tj") || tok_is_kw(b, &op, "'"))) {
        drop_in_string(d, o[n - 1], op.end, b[op.start] == '\'' ? "T* [" : "[", "] TJ");
    } else if (tok_is_kw(b, &op, "\"") && n >= 3 &&
               (o[n - 1].type == kTokString || o[n - 1].type == kTokHexString)) {
        // aw ac string ": the spacing it sets counts for the string.
        d->ts.tw = op_num(d, o[n - 3]);
        d->ts.tc = op_num(d, o[n - 2]);
        drop_in_string(d, o[n - 1], op.end, "() \" [", "] TJ");
    }
}

int content_shows_zero_pair(const unsigned char *c, int64_t n) {
    Lexer lx;
    lex_init(&lx, c, 0, n, kLexContent);
    Token t;
    unsigned char local[1024];
    while (lex_next(&lx, &t) != kTokEnd) {
        if (t.type != kTokString && t.type != kTokHexString) continue;
        unsigned char *b = local;
        int64_t len = tok_string_bytes(c, &t, local, sizeof local);
        if (len > (int64_t)sizeof local) {
            b = (unsigned char *)malloc((size_t)len);
            if (!b) return 1;  // looked at as if it did
            tok_string_bytes(c, &t, b, len);
        }
        int found = 0;
        for (int64_t i = 0; i + 1 < len && !found; i += 2) found = b[i] == 0 && b[i + 1] == 0;
        if (b != local) free(b);
        if (found) return 1;
    }
    return 0;
}

unsigned char *content_drop_notdef(const unsigned char *content, int64_t len,
                                   const FontResList *fonts, const FontInfo *infos,
                                   int32_t ninfos, int64_t *out_len) {
    Nd d;
    memset(&d, 0, sizeof d);
    d.c = content;
    d.len = len;
    d.fonts = fonts;
    d.infos = infos;
    d.ninfos = ninfos;
    buf_init(&d.out);
    Lexer lx;
    lex_init(&lx, content, 0, len, kLexContent);
    Token t;
    while (d.out.data && !d.failed && lex_next(&lx, &t) != kTokEnd) {
        if (t.type == kTokArrayOpen || t.type == kTokDictOpen) {
            // An operand as a whole: a TJ array, a property list.
            lex_skip_nested(&lx, t.type);
            t.end = lx.pos;
        }
        if (t.type == kTokKeyword) {
            operator_at(&d, t);
            d.nops = 0;
            continue;
        }
        if (d.nops == 3) memmove(d.ops, d.ops + 1, 2 * sizeof(Token));
        d.ops[d.nops < 3 ? d.nops++ : 2] = t;
    }
    if (d.out.data && !d.failed) copy_to(&d, len, len);
    free(d.saved);
    if (!d.out.data || d.failed) {
        free(d.out.data);
        return nullptr;
    }
    *out_len = (int64_t)d.out.len;
    return d.out.data;
}
