// PDF values over the lexer.
//
// Dictionaries and arrays nest; each opener is closed by its own kind of
// closer. Damaged input is read liberally: a closer of the wrong kind is
// passed over, and a value that the range ends inside runs to the end and
// says so.
#include "reader/value.h"

namespace {

const char kErrOpen[] = "dictionary or array not closed";

// Nesting kinds, one bit per level (1: dictionary); deeper levels than the
// stack holds accept either closer.
const int64_t kMaxTracked = 256;

struct Kinds {
    uint64_t bits[kMaxTracked / 64];
};

void push_kind(Kinds *k, int64_t depth, int dict) {
    if (depth >= kMaxTracked) return;
    uint64_t m = 1ull << (depth & 63);
    if (dict)
        k->bits[depth >> 6] |= m;
    else
        k->bits[depth >> 6] &= ~m;
}

// Whether the closer of type t ends the level depth - 1.
int closes(const Kinds *k, int64_t depth, int32_t t) {
    int64_t d = depth - 1;
    if (d >= kMaxTracked) return 1;
    int dict = (k->bits[d >> 6] >> (d & 63)) & 1;
    return dict ? t == kTokDictClose : t == kTokArrayClose;
}

}  // namespace

int ref_follows(Lexer *lx, const Token *t, int64_t *num, int64_t *end) {
    const unsigned char *b = lx->buf;
    if (t->type != kTokInt || !is_digit_c(b[t->start])) return 0;
    Lexer ahead = *lx;
    Token g, r;
    if (lex_next(&ahead, &g) != kTokInt || !is_digit_c(b[g.start])) return 0;
    if (lex_next(&ahead, &r) != kTokKeyword || !tok_is_kw(b, &r, "R")) return 0;
    *lx = ahead;
    *num = tok_int(b, t);
    *end = r.end;
    return 1;
}

int ref_next(Lexer *lx, int64_t *num, int64_t *start, int64_t *end) {
    Token t;
    int32_t type;
    while ((type = lex_next(lx, &t)) != kTokEnd) {
        if (type == kTokInt && ref_follows(lx, &t, num, end)) {
            *start = t.start;
            return 1;
        }
    }
    return 0;
}

int32_t value_next(Lexer *lx, Value *v) {
    Token t;
    int32_t type = lex_next(lx, &t);
    v->start = t.start;
    v->end = t.end;
    v->num = 0;
    v->err = t.err;
    v->type = type;
    if (type == kTokInt) {
        int64_t num, end;
        if (ref_follows(lx, &t, &num, &end)) {
            v->type = kValRef;
            v->num = num;
            v->end = end;
        }
        return v->type;
    }
    if (type != kTokDictOpen && type != kTokArrayOpen) return type;
    Kinds kinds = {};
    int64_t depth = 0;
    push_kind(&kinds, depth++, type == kTokDictOpen);
    for (;;) {
        int32_t k = lex_next(lx, &t);
        if (k == kTokEnd) {
            v->end = lx->end;
            v->err = kErrOpen;
            return type;
        }
        if (k == kTokDictOpen || k == kTokArrayOpen) {
            push_kind(&kinds, depth++, k == kTokDictOpen);
        } else if ((k == kTokDictClose || k == kTokArrayClose) && closes(&kinds, depth, k)) {
            if (--depth == 0) {
                v->end = t.end;
                return type;
            }
        }
    }
}

int dict_begin(Lexer *lx, const unsigned char *buf, int64_t from, int64_t to) {
    lex_init(lx, buf, from, to, kLexObjects);
    Token t;
    return lex_next(lx, &t) == kTokDictOpen;
}

int dict_entry(Lexer *lx, Token *key, Value *val) {
    for (;;) {
        Lexer before = *lx;
        int32_t k = lex_next(lx, key);
        if (k == kTokEnd || k == kTokDictClose) return 0;
        if (k == kTokArrayClose) continue;  // a stray closer of the other kind
        if (k != kTokName) {
            // Not a key: step over the whole value it starts.
            *lx = before;
            value_next(lx, val);
            continue;
        }
        if (value_next(lx, val) == kTokEnd) return 0;
        if (val->type == kTokDictClose) return 0;  // a key without a value ends the dictionary
        return 1;
    }
}

int dict_get(const unsigned char *buf, int64_t from, int64_t to, const char *key, Value *val) {
    Lexer lx;
    if (!dict_begin(&lx, buf, from, to)) return 0;
    Token k;
    while (dict_entry(&lx, &k, val))
        if (tok_is_name(buf, &k, key)) return 1;
    return 0;
}
