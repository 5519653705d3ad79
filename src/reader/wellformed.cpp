// Checking that a text is one complete PDF value.
//
// The tokens are read as a value grammar: numbers, names, strings, true,
// false, null and references "N G R" are values; a dictionary holds pairs of
// a name and a value; an array holds values. A text that is cut short, as
// damaged files are, can be closed by appending what is open, innermost
// first. Anything else (a stray delimiter, a hex string with a byte that is
// no hex digit, a keyword that is no value, a second value, a key that is no
// name) cannot be mended by appending and makes the text broken.
#include "reader/wellformed.h"

#include <string.h>

#include "reader/lexer.h"
#include "reader/value.h"

namespace {

const int kMaxDepth = 1024;

struct Check {
    unsigned char dict[kMaxDepth];      // per open level: 1 dictionary, 0 array
    unsigned char want_key[kMaxDepth];  // dictionary level: a key comes next
    int depth;
    int done;  // the top-level value is complete
    char *close;
    int64_t cap, used;
};

// A value (or a key) has been read at the current level. 0 when it does not
// fit there.
int took_value(Check *c, int is_name) {
    if (c->depth == 0) {
        if (c->done) return 0;
        c->done = 1;
        return 1;
    }
    int d = c->depth - 1;
    if (!c->dict[d]) return 1;
    if (c->want_key[d]) {
        if (!is_name) return 0;
        c->want_key[d] = 0;
    } else {
        c->want_key[d] = 1;
    }
    return 1;
}

int open_level(Check *c, int dict) {
    // The container is a value of the level it opens in (a key is a name).
    if (c->depth > 0 && c->dict[c->depth - 1] && c->want_key[c->depth - 1]) return 0;
    if (c->depth == 0 && c->done) return 0;
    if (c->depth == kMaxDepth) return 0;
    c->dict[c->depth] = (unsigned char)dict;
    c->want_key[c->depth] = 1;
    c->depth++;
    return 1;
}

int close_level(Check *c, int dict) {
    if (c->depth == 0) return 0;
    int d = c->depth - 1;
    if (c->dict[d] != dict) return 0;
    if (dict && !c->want_key[d]) return 0;  // a key without its value
    c->depth--;
    return took_value(c, 0);
}

int append(Check *c, const char *s) {
    int64_t n = (int64_t)strlen(s);
    if (c->used + n + 1 > c->cap) return 0;
    memcpy(c->close + c->used, s, (size_t)n);
    c->used += n;
    c->close[c->used] = 0;
    return 1;
}

int hex_body_ok(const unsigned char *b, const Token *t) {
    for (int64_t i = t->body_start; i < t->body_end; i++) {
        unsigned char x = b[i];
        int hexd = (x >= '0' && x <= '9') || (x >= 'A' && x <= 'F') || (x >= 'a' && x <= 'f');
        if (!hexd && !is_pdf_ws(x)) return 0;
    }
    return 1;
}

}  // namespace

int text_check(const unsigned char *buf, int64_t from, int64_t to, char *close, int64_t cap) {
    if (cap < 1) return kTextBroken;
    close[0] = 0;
    Check c;
    c.depth = 0;
    c.done = 0;
    c.close = close;
    c.cap = cap;
    c.used = 0;
    Lexer lx;
    lex_init(&lx, buf, from, to, kLexObjects);
    Token t;
    int cut_in_comment = 0;  // the text ends inside a comment
    for (;;) {
        int32_t type = lex_next_any(&lx, &t);
        if (type == kTokEnd) break;
        if (type == kTokComment) {
            cut_in_comment = t.end == to;
            continue;
        }
        cut_in_comment = 0;
        int ok = 1;
        switch (type) {
            case kTokInt: {
                int64_t num, end;
                ref_follows(&lx, &t, &num, &end);
                ok = took_value(&c, 0);
                break;
            }
            case kTokReal:
                ok = took_value(&c, 0);
                break;
            case kTokName:
                ok = took_value(&c, 1);
                break;
            case kTokString:
                if (t.err) {  // cut short: the range ends inside it
                    if (t.esc_cut) ok = append(&c, "\\");
                    for (int32_t k = 0; ok && k < t.open; k++) ok = append(&c, ")");
                }
                ok = ok && took_value(&c, 0);
                break;
            case kTokHexString:
                ok = hex_body_ok(buf, &t) && took_value(&c, 0);
                if (ok && t.body_end == t.end) ok = append(&c, ">");  // no ">" yet
                break;
            case kTokKeyword:
                ok = (tok_is_kw(buf, &t, "true") || tok_is_kw(buf, &t, "false") ||
                      tok_is_kw(buf, &t, "null")) &&
                    took_value(&c, 0);
                break;
            case kTokDictOpen:
            case kTokArrayOpen:
                ok = open_level(&c, type == kTokDictOpen);
                break;
            case kTokDictClose:
            case kTokArrayClose:
                ok = close_level(&c, type == kTokDictClose);
                break;
            default:  // stray bytes, procedures, inline images
                ok = 0;
                break;
        }
        if (!ok) {
            close[0] = 0;
            return kTextBroken;
        }
    }
    // Close what is open, innermost first; after a comment that the text
    // ends in, on a line of its own.
    if (c.depth > 0 && cut_in_comment && !append(&c, "\n")) {
        close[0] = 0;
        return kTextBroken;
    }
    while (c.depth > 0) {
        int d = c.depth - 1;
        int ok = 1;
        if (c.dict[d] && !c.want_key[d]) {
            ok = append(&c, " null");
            c.want_key[d] = 1;
        }
        ok = ok && append(&c, c.dict[d] ? ">>" : "]") && close_level(&c, c.dict[d]);
        if (!ok) {
            close[0] = 0;
            return kTextBroken;
        }
    }
    if (!c.done) return kTextBroken;
    return c.used ? kTextClosable : kTextSound;
}
