// Content stream rewriting for the embedded font: one left-to-right pass over
// the tokens of a page's content that re-encodes text shown in simple fonts
// into two-byte glyph indices of the embedded Identity-H font and copies
// every other byte unchanged. Content streams hold no indirect references,
// so nothing in them is renumbered.
//
// The lexer reads the content in its content mode, so an inline image (its
// parameters and its binary data) is one token that is copied as it is.
// Strings inside dictionaries (the property lists of marked content) are
// not text. Bytes that stay as they are accumulate in a pending run, copied
// to the output in one piece when a string that is rewritten begins.
#include "font/rewrite.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "reader/lexer.h"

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
};

}  // namespace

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

// Re-encodes the literal string token t: one glyph per character; a line
// continuation stays one (it stands for no character). An unterminated
// string is written without a closing parenthesis.
static void reencode_literal(Rw *r, const Token *t) {
    out_byte(r, '(');
    int64_t i = t->body_start;
    int code, kind;
    while ((kind = lex_string_char(r->c, &i, t->body_end, &code)) != kStrEnd) {
        if (kind == kStrJoinLF) {
            out_bytes(r, "\\\n", 2);
            continue;
        }
        if (kind == kStrJoinCR) {
            out_bytes(r, "\\\r\n", 3);
            continue;
        }
        int g = glyph_of(r->font, code);
        out_lit_byte(r, (unsigned char)(g >> 8));
        out_lit_byte(r, (unsigned char)(g & 0xFF));
    }
    if (!t->err) out_byte(r, ')');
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

// Re-encodes the hex string token t. Each pair of digits is one code; white
// space (and any other stray byte) between digits is ignored, and an odd
// final digit is taken as followed by 0.
static void reencode_hex(Rw *r, const Token *t) {
    out_byte(r, '<');
    int hi = -1;
    for (int64_t i = t->body_start; i < t->body_end; i++) {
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
    if (t->body_end < t->end) out_byte(r, '>');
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

// The name token selects a font: the current font becomes the one the page's
// font resource of that name refers to, or none.
static void select_font(Rw *r, const Token *name) {
    int64_t n = name->body_end - name->body_start;
    if (n < 1) return;
    r->font = nullptr;
    if (n > 63 || !r->fonts) return;
    const unsigned char *nm = r->c + name->body_start;
    for (int32_t k = 0; k < r->fonts->count; k++) {
        const char *rn = r->fonts->items[k].name;
        if (rn[0] == (char)nm[0] && memcmp(rn, nm, (size_t)n) == 0 && rn[n] == 0) {
            r->font = res_info(r, k);
            return;
        }
    }
}

// After a name: an unsigned font size (digits with at most one point) and
// the operator Tf.
static int is_tf_after(const Lexer *lx) {
    // Most names (of images, graphics states, colour spaces) are followed by
    // no number: a look at the next byte settles those.
    int64_t p = lx->pos;
    while (p < lx->end && is_pdf_ws(lx->buf[p])) p++;
    if (p >= lx->end || !(is_digit_c(lx->buf[p]) || lx->buf[p] == '.' || lx->buf[p] == '%'))
        return 0;
    Lexer ahead = *lx;
    Token size, op;
    int32_t k = lex_next(&ahead, &size);
    if (k != kTokInt && k != kTokReal) return 0;
    unsigned char c = ahead.buf[size.start];
    if (c == '+' || c == '-') return 0;
    return lex_next(&ahead, &op) == kTokKeyword && tok_is_kw(ahead.buf, &op, "Tf");
}

// The result of a pass: the output, or null when some of it was lost.
static unsigned char *finish(Rw *r, int64_t *out_len) {
    free(r->slots);
    if (r->failed) {
        free(r->out.data);
        return nullptr;
    }
    *out_len = (int64_t)r->out.len;
    return r->out.data;
}

unsigned char *rewrite_content(const unsigned char *content, int64_t len, const FontResList *fonts,
                               const FontInfo *infos, int32_t ninfos, int64_t *out_len) {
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

    // Without a simple font to select, no text is re-encoded: the content
    // stays as it is.
    int any_simple = 0;
    for (int32_t k = 0; r.fonts && k < r.fonts->count && !any_simple; k++) {
        const FontInfo *f = res_info(&r, k);
        any_simple = f && f->kind == kFontSimple;
    }
    if (!any_simple) {
        out_bytes(&r, content, (uint64_t)len);
        return finish(&r, out_len);
    }

    Lexer lx;
    lex_init(&lx, content, 0, len, kLexContent);
    // Text operands stand outside dictionaries; array depth only matters to
    // font selection, which is no array element.
    int64_t dicts = 0, arrays = 0;
    Token t;
    while (lex_next(&lx, &t) != kTokEnd) {
        switch (t.type) {
            case kTokDictOpen:
                dicts++;
                break;
            case kTokDictClose:
                if (dicts > 0) dicts--;
                break;
            case kTokArrayOpen:
                if (dicts == 0) arrays++;
                break;
            case kTokArrayClose:
                if (dicts == 0 && arrays > 0) arrays--;
                break;
            case kTokString:
            case kTokHexString:
                if (dicts == 0 && r.font && r.font->kind == kFontSimple) {
                    flush(&r, t.start, t.end);
                    if (t.type == kTokString)
                        reencode_literal(&r, &t);
                    else
                        reencode_hex(&r, &t);
                }
                break;
            case kTokName:
                if (dicts == 0 && arrays == 0 && is_tf_after(&lx)) select_font(&r, &t);
                break;
            default:
                break;
        }
    }
    flush(&r, len, len);
    return finish(&r, out_len);
}
