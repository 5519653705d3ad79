// The content walk and its text state. A content stream is a sequence of
// operands and operators (postfix); the walk reads its tokens left to right
// and keeps what the text-showing operators depend on: the font (Tf, right
// after a name and a number), Tc, Tw and the " operator's spacing. The text state
// is part of the graphics state: q saves it and Q restores it (a Q without
// its q restores nothing); BT and ET leave it alone.
//
// Operands stand outside dictionaries: strings inside them (the property
// lists of marked content) are not text, and only TJ takes an array of
// strings. An inline image, its binary data included, is one token.
//
// Numbers, names, keywords, comments and brackets are read here byte by
// byte with the lexer's primitives, which split them as lex_next does;
// strings, hex strings and inline images are the lexer's own tokens. A tap
// sees each token as the walk takes it: the library's own walks take none,
// tests a functor that records them.
#pragma once
#include <string.h>

#include "base/mem.h"
#include "content/codes.h"
#include "content/operand.h"
#include "content/output.h"
#include "content/state.h"
#include "content/textstate.h"

// The font resource of that name, or none. It and push_state are inlined into
// both forms of the walk: a call for each Tf or q costs the walk more than
// its body.
static inline __attribute__((always_inline)) const FontInfo *font_named(Rw *r, const Token *name) {
    int64_t n = name->body_end - name->body_start;
    if (n < 1 || n > 63 || !r->fonts) return nullptr;
    const unsigned char *nm = r->c + name->body_start;
    for (int32_t k = 0; k < r->fonts->count; k++) {
        const char *rn = r->fonts->items[k].name;
        if (rn[0] == (char)nm[0] && (n == 1 || rn[1] == (char)nm[1]) &&
            memcmp(rn, nm, (size_t)n) == 0 && rn[n] == 0)
            return res_info(r, k);
    }
    return nullptr;
}

// Whether the Tf at t has its operands right before it: the name, then the
// number, with nothing but white space and comments between them. Any
// other Tf is void, as readers take it (they check the two operands that
// stand before the operator): the font stays the one selected before, and
// its strings are re-encoded as its own.
static inline __attribute__((always_inline)) int tf_operands(const Rw *r, const NumTok *size,
                                                             const Token *t) {
    return r->name.end <= size->start &&
        lex_skip_space(r->c, r->name.end, size->start) == size->start &&
        lex_skip_space(r->c, size->end, t->start) == t->start;
}

static inline __attribute__((always_inline)) void push_state(Rw *r) {
    if (!grow_for_one(r->saved, r->nsaved, r->cap_saved, (int64_t)16)) {
        // Without the saved state the text after Q would be shown in the
        // wrong font: the result is void.
        r->failed = 1;
        return;
    }
    r->saved[r->nsaved++] = r->ts;
}

// The operator t, with the operands noted since the one before it.
static inline __attribute__((always_inline)) void operator_at(Rw *r, const Token *t) {
    const unsigned char *b = r->c + t->start;
    int64_t n = t->end - t->start;
    if (n == 1 && b[0] == 'q') {
        push_state(r);
    } else if (n == 1 && b[0] == 'Q') {
        // A Q without its q restores nothing.
        if (r->nsaved > 0) r->ts = r->saved[--r->nsaved];
    } else if (n == 2 && b[0] == 'T') {
        if (b[1] == 'f' && r->have_name && r->nnum > 0) {
            if (tf_operands(r, &r->num[r->nnum - 1], t)) {
                r->ts.font = font_named(r, &r->name);
                r->ts.size = num_val(r, &r->num[r->nnum - 1]);
            } else if (r->name.start >= r->run) {
                // poppler takes such a Tf for void, MuPDF for its name and
                // number: written without it and its operands, it reads
                // alike everywhere, as the first read it.
                flush(r, r->name.start, t->end);
            }
        } else if (b[1] == 'c' && r->nnum > 0) {
            set_tc(r, &r->num[r->nnum - 1]);
        } else if (b[1] == 'w' && r->nnum > 0) {
            set_tw(r, &r->num[r->nnum - 1]);
        }
    } else if (n == 1 && b[0] == '"' && r->nnum == 2) {
        set_tw(r, &r->num[0]);
        set_tc(r, &r->num[1]);
    }
    r->have_name = 0;
    r->nnum = 0;
}

// The walk over the content: with kScan, the scan that notes the codes shown
// in each simple font with a map, reduced to what selects a font (Tf after a
// name and a number, q and Q) and to the strings; otherwise the rewriting.
// tap(type, start, end) is told each token that the walk takes itself (not
// those that a rewritten operand reads ahead).
template <int kScan, typename Tap>
static inline void walk(Rw *r, Tap tap) {
    const unsigned char *b = r->c;
    const int64_t end = r->len;
    Lexer lx;
    lex_init(&lx, b, 0, end, kLexContent);
    int64_t dicts = 0, arrays = 0;
    Token t, next;
    int64_t p = 0;
    while (!r->failed) {
        p = lex_space_end(b, p, end);
        if (p >= end) return;
        unsigned char c = b[p];
        if (pdf_class_regular(kPdfClass.c[c])) {
            int32_t type;
            int64_t q = lex_regular_run(b, p, end, &type);
            if (type != kTokKeyword) {
                tap(type, p, q);
                if (dicts == 0 && arrays == 0) {
                    if constexpr (kScan) {
                        // The last number is all the scan needs.
                        r->num[0] = {p, q, type};
                        r->nnum = 1;
                    } else if (r->nnum == 2) {
                        r->num[0] = r->num[1];
                        r->num[1] = {p, q, type};
                    } else {
                        r->num[r->nnum++] = {p, q, type};
                    }
                }
            } else if (q - p == 2 && c == 'B' && b[p + 1] == 'I') {
                lx.pos = p;
                lex_next(&lx, &t);
                q = lx.pos;
                tap(t.type, t.start, t.end);
            } else if (dicts == 0 && arrays > 0) {
                tap(kTokKeyword, p, q);
                // An operator inside an array is an element of it for
                // poppler and pdf.js; MuPDF ends an array of a text object
                // there and acts on what follows (a Tf selects its font).
                // Written without it the array reads alike everywhere, as
                // the first read it.
                if constexpr (!kScan) flush(r, p, q);
            } else {
                tap(kTokKeyword, p, q);
                if (dicts == 0) {
                    if constexpr (kScan) {
                        if (q - p == 1 && c == 'q') {
                            push_state(r);
                        } else if (q - p == 1 && c == 'Q') {
                            if (r->nsaved > 0) r->ts = r->saved[--r->nsaved];
                        } else if (q - p == 2 && c == 'T' && b[p + 1] == 'f' && r->have_name &&
                                   r->nnum > 0) {
                            t.start = p;
                            t.end = q;
                            if (tf_operands(r, &r->num[0], &t)) r->ts.font = font_named(r, &r->name);
                        }
                        r->have_name = 0;
                        r->nnum = 0;
                    } else {
                        t.start = p;
                        t.end = q;
                        operator_at(r, &t);
                    }
                }
            }
            p = q;
            continue;
        }
        switch (c) {
            case '/': {
                int64_t q = lex_name_end(b, p, end);
                tap(kTokName, p, q);
                if (dicts == 0 && arrays == 0) {
                    r->name.start = p;
                    r->name.end = r->name.body_end = q;
                    r->name.body_start = p + 1;
                    r->have_name = 1;
                } else if (dicts == 0) {
                    // A name ends MuPDF's array of a text object as an
                    // operator does, and becomes the operand of what
                    // follows (the font of a Tf).
                    if constexpr (!kScan) flush(r, p, q);
                }
                p = q;
                break;
            }
            case '%': {
                int64_t q = lex_comment_end(b, p + 1, end);
                tap(kTokComment, p, q);
                p = q;
                break;
            }
            case '[':
                if (dicts == 0) {
                    if constexpr (!kScan) {
                        lx.pos = p + 1;
                        t.start = p;
                        t.end = p + 1;
                        if (arrays == 0 && font_redirected(r->ts.font) && rewrite_tj(r, &lx, &t)) {
                            p = lx.pos;
                            break;
                        }
                    }
                    arrays++;
                }
                tap(kTokArrayOpen, p, p + 1);
                p++;
                break;
            case ']':
                tap(kTokArrayClose, p, p + 1);
                if (dicts == 0 && arrays > 0) arrays--;
                p++;
                break;
            case '<':
                if (p + 1 < end && b[p + 1] == '<') {
                    tap(kTokDictOpen, p, p + 2);
                    dicts++;
                    p += 2;
                    break;
                }
                [[fallthrough]];
            case '(':
                lx.pos = p;
                lex_next(&lx, &t);
                tap(t.type, t.start, t.end);
                p = lx.pos;
                if (dicts != 0) break;
                if constexpr (kScan) {
                    const FontInfo *f = r->ts.font;
                    if (f && f->map && (f->kind == kFontSimple || f->kind == kFontType0))
                        note_codes(r, &t);
                } else if (!font_redirected(r->ts.font)) {
                    break;
                } else if (arrays > 0) {
                    flush(r, t.start, t.end);
                    plain_string(r, &t);
                } else if (rewrite_string(r, &lx, &t, &next)) {
                    // The token it read ahead is read again here.
                    p = next.start;
                } else {
                    p = lx.pos;
                }
                break;
            case '>':
                if (p + 1 < end && b[p + 1] == '>') {
                    tap(kTokDictClose, p, p + 2);
                    if (dicts > 0) dicts--;
                    p += 2;
                } else {
                    tap(kTokBad, p, p + 1);
                    p++;
                }
                break;
            case ')':
                tap(kTokBad, p, p + 1);
                p++;
                break;
            default:
                tap(c == '{' ? kTokBraceOpen : kTokBraceClose, p, p + 1);
                p++;
                break;
        }
    }
}
