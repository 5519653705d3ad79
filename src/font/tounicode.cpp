// ToUnicode CMaps. The text is PostScript, but its tokens are PDF's: hex
// strings for codes and characters, names, integers, arrays and keywords.
// Only the sections that map codes to characters matter here:
//   n beginbfchar  <src> <dst> ...              endbfchar
//   n beginbfrange <lo> <hi> <dst> ...          endbfrange
//   n beginbfrange <lo> <hi> [<dst> <dst> ...]  endbfrange
// A range's single destination stands for lo; each following code adds one
// to the last character of the destination. Everything else (codespace
// ranges, the CIDSystemInfo dictionary, usecmap) is passed over: a simple
// font's codes are single bytes whatever the codespace says, and a source
// code is taken by its value (a composite font's Identity-H codes are two
// bytes, their values those of the CIDs).
#include "font/tounicode.h"

#include "base/mem.h"
#include "reader/lexer.h"

namespace {

// A destination: up to GLYPH_UNI_MAX characters, or too many (n < 0).
struct Dst {
    uint32_t u[GLYPH_UNI_MAX];
    int n;
};

}  // namespace

// The value of a source code, -1 when it is longer than four bytes.
static int64_t src_code(const unsigned char *b, const Token *t) {
    unsigned char bytes[8];
    int64_t n = tok_string_bytes(b, t, bytes, sizeof bytes);
    if (n < 1 || n > 4) return -1;
    int64_t v = 0;
    for (int64_t i = 0; i < n; i++) v = v << 8 | bytes[i];
    return v;
}

// UTF-16BE to code points; a lone surrogate is kept as it is (the code then
// has a value that no font shows).
static void utf16_dst(const unsigned char *bytes, int64_t n, Dst *d) {
    d->n = 0;
    for (int64_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = (uint32_t)bytes[i] << 8 | bytes[i + 1];
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            uint32_t lo = (uint32_t)bytes[i + 2] << 8 | bytes[i + 3];
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (d->n == GLYPH_UNI_MAX) {
            d->n = -1;
            return;
        }
        d->u[d->n++] = u;
    }
}

// A destination token: a hex (or literal) string of UTF-16BE, or a glyph
// name. 0 when the token is neither.
static int read_dst(const unsigned char *b, const Token *t, Dst *d) {
    if (t->type == kTokHexString || t->type == kTokString) {
        unsigned char bytes[2 * GLYPH_UNI_MAX + 2];
        int64_t n = tok_string_bytes(b, t, bytes, sizeof bytes);
        if (n < 0) return 0;
        if (n > (int64_t)sizeof bytes) {
            d->n = -1;
            return 1;
        }
        utf16_dst(bytes, n, d);
        return 1;
    }
    if (t->type == kTokName) {
        d->n =
            glyph_name_to_unicode((const char *)b + t->body_start,
                                  (uint32_t)(t->body_end - t->body_start), 0, d->u, GLYPH_UNI_MAX);
        return 1;
    }
    return 0;
}

namespace {

// Where the mappings go (a simple font's encoding, or a list), and the
// largest source code kept.
struct Sink {
    SimpleEncoding *enc;
    ToUnicodeList *list;
    int64_t max_code;
};

}  // namespace

// A list holds at most this many mappings, four for each code: a CMap of
// ranges over every code again and again would otherwise take memory
// without bound.
static const int64_t kListMost = 4 * 65536;

static int put_listed(ToUnicodeList *l, int64_t code, const Dst *d) {
    if (l->count >= kListMost) {
        l->full = 1;
        return 0;
    }
    if (!grow_for_one(l->items, l->count, l->cap, (int64_t)64)) {
        l->oom = 1;
        return 0;
    }
    ToUnicodeMapping &e = l->items[l->count];
    e.code = (uint32_t)code;
    e.order = (uint32_t)l->count;
    // A destination too long to keep leaves the code without characters.
    e.n = d->n < 0 ? 0 : d->n;
    for (int k = 0; k < e.n; k++) e.u[k] = d->u[k];
    l->count++;
    return 1;
}

static int put(const Sink *e, int64_t code, const Dst *d) {
    if (code < 0 || code > e->max_code) return 0;
    if (e->list) return put_listed(e->list, code, d);
    return encoding_set_tounicode(e->enc, (int)code, d->u, d->n < 0 ? GLYPH_UNI_MAX + 1 : d->n);
}

static int is_kw(const unsigned char *b, const Token *t, const char *kw) {
    return t->type == kTokKeyword && tok_is_kw(b, t, kw);
}

// bfchar pairs up to endbfchar.
static int read_bfchar(Lexer *lx, const Sink *e) {
    const unsigned char *b = lx->buf;
    int kept = 0;
    Token s, t;
    while (lex_next(lx, &s) != kTokEnd && !is_kw(b, &s, "endbfchar")) {
        if (s.type != kTokHexString && s.type != kTokString) continue;
        if (lex_next(lx, &t) == kTokEnd || is_kw(b, &t, "endbfchar")) break;
        Dst d;
        if (read_dst(b, &t, &d)) kept += put(e, src_code(b, &s), &d);
    }
    return kept;
}

// bfrange triples up to endbfrange.
static int read_bfrange(Lexer *lx, const Sink *e) {
    const unsigned char *b = lx->buf;
    int kept = 0;
    Token lo, hi, t;
    while (lex_next(lx, &lo) != kTokEnd && !is_kw(b, &lo, "endbfrange")) {
        if (lo.type != kTokHexString && lo.type != kTokString) continue;
        if (lex_next(lx, &hi) == kTokEnd || is_kw(b, &hi, "endbfrange")) break;
        if (lex_next(lx, &t) == kTokEnd || is_kw(b, &t, "endbfrange")) break;
        int64_t a = src_code(b, &lo), z = src_code(b, &hi);
        if (a < 0 || z < a) a = e->max_code + 1;  // nothing of this range is kept
        if (z > e->max_code) z = e->max_code;
        if (t.type == kTokArrayOpen) {
            Token d;
            for (int64_t c = a; lex_next(lx, &d) != kTokEnd && d.type != kTokArrayClose; c++) {
                Dst dst;
                if (c <= z && read_dst(b, &d, &dst)) kept += put(e, c, &dst);
            }
            continue;
        }
        Dst d;
        if (!read_dst(b, &t, &d)) continue;
        for (int64_t c = a; c <= z; c++) {
            Dst k = d;
            if (k.n > 0) k.u[k.n - 1] += (uint32_t)(c - a);
            kept += put(e, c, &k);
        }
    }
    return kept;
}

static int read_cmap(const unsigned char *cmap, int64_t len, const Sink *e) {
    Lexer lx;
    lex_init(&lx, cmap, 0, len, kLexObjects);
    int kept = 0;
    Token t;
    while (lex_next(&lx, &t) != kTokEnd) {
        if (is_kw(cmap, &t, "beginbfchar"))
            kept += read_bfchar(&lx, e);
        else if (is_kw(cmap, &t, "beginbfrange"))
            kept += read_bfrange(&lx, e);
    }
    return kept;
}

int tounicode_apply(const unsigned char *cmap, int64_t len, SimpleEncoding *e) {
    if (!cmap || len <= 0 || !e) return 0;
    const Sink sink = {e, nullptr, 255};
    return read_cmap(cmap, len, &sink);
}

int tounicode_list(const unsigned char *cmap, int64_t len, ToUnicodeList *out) {
    if (!cmap || len <= 0 || !out) return 0;
    const Sink sink = {nullptr, out, 0xFFFF};
    return read_cmap(cmap, len, &sink);
}
