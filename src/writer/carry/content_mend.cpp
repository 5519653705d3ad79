// Content as PDF/A draws it, mended where it is read (page content and
// carried forms, patterns, glyph procedures and appearances alike):
//  - content that uses DeviceCMYK finds /DefaultCMYK in its resources (see
//    colour.cpp), and its /DeviceCMYK operands of cs and CS and the colour
//    space of its inline images (/DeviceCMYK or /CMYK) name that resource
//    instead: PDFBox Preflight applies DefaultCMYK to the operators k and K
//    but not to a /DeviceCMYK operand or an inline image;
//  - an inline image may not ask to be interpolated (ISO 19005-1 6.2.4,
//    ISO 19005-2 6.2.8): its /I or /Interpolate true becomes false.
#include "writer/carry/content_mend.h"

#include <stdlib.h>
#include <string.h>

#include "base/buf.h"
#include "reader/lexer.h"
#include "reader/pdfchars.h"
#include "reader/value.h"

const char kMendBytes[] = "kKI";
const char kMendBytesOrText[] = "kKIT";

// Whether the content may use DeviceCMYK at all: a k or K after white
// space that follows a number (its last operand), or the letters CMYK. Most
// content has neither and is not lexed; a kerned "(k)" in a TJ array is no
// reason to.
static int may_use_cmyk(const unsigned char *c, int64_t len) {
    static const unsigned char kOps[2] = {'k', 'K'};
    for (unsigned char ch : kOps) {
        for (const unsigned char *at = c + 1; at < c + len;) {
            at = (const unsigned char *)memchr(at, ch, (size_t)(c + len - at));
            if (!at) break;
            int64_t i = at++ - c;
            if (ch == 'K' && i >= 3 && memcmp(c + i - 3, "CMYK", 4) == 0) return 1;
            if (i + 1 < len && !is_pdf_ws(c[i + 1]) && !is_pdf_delim(c[i + 1])) continue;
            int64_t j = i - 1;
            if (!is_pdf_ws(c[j])) continue;
            while (j > 0 && is_pdf_ws(c[j])) j--;
            if (is_digit_c(c[j]) || c[j] == '.') return 1;
        }
    }
    return 0;
}

// Whether the content may hold an inline image, which may ask to be
// interpolated: a BI standing alone (one scan for the rarer I).
static int may_have_inline_image(const unsigned char *c, int64_t len) {
    for (const unsigned char *at = c + 1; at < c + len;) {
        at = (const unsigned char *)memchr(at, 'I', (size_t)(c + len - at));
        if (!at) return 0;
        int64_t i = at++ - c;
        if (c[i - 1] != 'B' || (i >= 2 && !is_pdf_ws(c[i - 2]) && !is_pdf_delim(c[i - 2])))
            continue;
        if (i + 1 == len || is_pdf_ws(c[i + 1]) || is_pdf_delim(c[i + 1])) return 1;
    }
    return 0;
}

struct Renamer {
    const unsigned char *c;
    Buf out;
    int64_t run;  // start of the bytes not yet copied
    int failed;
};

static void replace_token(Renamer *r, int64_t start, int64_t end, const char *rep) {
    buf_bytes(&r->out, r->c + r->run, (uint64_t)(start - r->run));
    buf_str(&r->out, rep);
    if (!r->out.data) r->failed = 1;
    r->run = end;
}

static void rename_token(Renamer *r, int64_t start, int64_t end) {
    replace_token(r, start, end, "/DefaultCMYK");
}

static int names_cmyk(const unsigned char *c, const Token *n) {
    return tok_is_name(c, n, "DeviceCMYK") || tok_is_name(c, n, "CMYK");
}

// The parameters of an inline image, between BI and ID: its colour space
// (/CS or /ColorSpace) renamed when it is DeviceCMYK by name (an array, an
// Indexed space on CMYK, is left as it is), and /I (/Interpolate) true made
// false. Returns 1 when the image is in DeviceCMYK.
static int inline_image(Renamer *r, const unsigned char *c, const Token *img) {
    Lexer lx;
    lex_init(&lx, c, img->start + 2, img->body_start, kLexObjects);
    Token k;
    Value v;
    int cmyk = 0;
    // Up to ID, or damage.
    while (lex_next(&lx, &k) == kTokName && value_next(&lx, &v) != kTokEnd) {
        if (tok_is_name(c, &k, "I") || tok_is_name(c, &k, "Interpolate")) {
            if (v.type == kTokKeyword && v.end - v.start == 4 &&
                memcmp(c + v.start, "true", 4) == 0)
                replace_token(r, v.start, v.end, "false");
            continue;
        }
        if (!tok_is_name(c, &k, "CS") && !tok_is_name(c, &k, "ColorSpace")) continue;
        Lexer in;
        Token t;
        if (v.type == kTokArrayOpen) {
            lex_init(&in, c, v.start, v.end, kLexObjects);
            while (lex_next(&in, &t) != kTokEnd)
                if (names_cmyk(c, &t)) cmyk = 1;
            continue;
        }
        lex_init(&in, c, v.start, v.end, kLexObjects);
        lex_next(&in, &t);
        if (!names_cmyk(c, &t)) continue;
        rename_token(r, v.start, v.end);
        cmyk = 1;
    }
    return cmyk;
}

unsigned char *mend_content(const unsigned char *c, int64_t len, int *uses, int64_t *out_len) {
    *uses = 0;
    if (!c || len <= 0 || (!may_use_cmyk(c, len) && !may_have_inline_image(c, len))) return nullptr;
    Renamer r = {c, {nullptr, 0, 0}, 0, 0};
    Lexer lx;
    lex_init(&lx, c, 0, len, kLexContent);
    Token t;
    int64_t name_start = -1, name_end = -1;  // a /DeviceCMYK just read
    while (lex_next(&lx, &t) != kTokEnd) {
        if (t.type == kTokKeyword) {
            int64_t n = t.end - t.start;
            if (n == 1 && (c[t.start] == 'k' || c[t.start] == 'K')) {
                *uses = 1;
            } else if (n == 2 && (c[t.start] == 'c' || c[t.start] == 'C') &&
                       (c[t.start + 1] == 's' || c[t.start + 1] == 'S') &&
                       (c[t.start] == 'c') == (c[t.start + 1] == 's') && name_start >= 0) {
                *uses = 1;
                rename_token(&r, name_start, name_end);
            }
        } else if (t.type == kTokInlineImage && !t.err) {
            if (inline_image(&r, c, &t)) *uses = 1;
        }
        name_start = -1;
        if (t.type == kTokName && tok_is_name(c, &t, "DeviceCMYK")) {
            name_start = t.start;
            name_end = t.end;
        }
    }
    if (r.run == 0 || r.failed) {
        free(r.out.data);
        return nullptr;
    }
    buf_bytes(&r.out, c + r.run, (uint64_t)(len - r.run));
    if (!r.out.data) return nullptr;
    *out_len = (int64_t)r.out.len;
    return r.out.data;
}

// The operators whose name operand (the last one before them) is a
// resource's name.
static int takes_resource(const unsigned char *c, const Token *op) {
    static const char *const kOps[] = {"Tf", "Do",  "gs",  "sh",  "cs",
                                       "CS", "scn", "SCN", "BDC", "DP"};
    int64_t n = op->end - op->start;
    for (const char *o : kOps)
        if ((int64_t)strlen(o) == n && memcmp(c + op->start, o, (size_t)n) == 0) return 1;
    return 0;
}

// Colour space names that name no resource, and the one a mended content
// names that its own resources hold.
static int names_no_resource(const unsigned char *c, const Token *n) {
    static const char *const kNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern",
                                         "DefaultCMYK"};
    for (const char *name : kNames)
        if (tok_is_name(c, n, name)) return 1;
    return 0;
}

int content_names_resources(const unsigned char *c, int64_t len) {
    if (!c || len <= 0) return 0;
    Lexer lx;
    lex_init(&lx, c, 0, len, kLexContent);
    Token t, last;
    int have = 0;
    while (lex_next(&lx, &t) != kTokEnd) {
        if (t.type == kTokName) {
            last = t;
            have = 1;
        } else if (t.type == kTokKeyword) {
            if (have && takes_resource(c, &t) && !names_no_resource(c, &last)) return 1;
            have = 0;
        } else if (t.type == kTokInlineImage) {
            // Its colour space may be a resource's name: taken as one.
            return 1;
        }
    }
    return 0;
}
