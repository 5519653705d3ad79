// libFuzzer harness for the lexer and the value walks on it, over arbitrary
// bytes in both modes: every token lies inside the range, after the one
// before it, and makes progress; values, dictionary entries, references
// and the completeness check stay inside the range too, and a text that the
// check says can be completed is complete with what it gives.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "reader/lexer.h"
#include "reader/value.h"
#include "reader/wellformed.h"

static void check_tokens(const unsigned char *c, int64_t n, int32_t mode) {
    Lexer lx;
    lex_init(&lx, c, 0, n, mode);
    Token t;
    int64_t last = 0;
    while (lex_next_any(&lx, &t) != kTokEnd) {
        if (t.start < last || t.end <= t.start || t.end > n) abort();
        if (t.body_start < t.start || t.body_end < t.body_start || t.body_end > t.end) abort();
        if (t.type == kTokString || t.type == kTokHexString) {
            unsigned char out[16];
            if (tok_string_bytes(c, &t, out, sizeof out) < 0) abort();
        }
        last = t.end;
    }
}

// ref_next finds what reading the tokens one by one finds: two unsigned
// integers and the keyword R.
static int is_unsigned(const unsigned char *c, const Token *t) {
    return t->type == kTokInt && c[t->start] >= '0' && c[t->start] <= '9';
}
static void check_refs(const unsigned char *c, int64_t n) {
    Lexer fast, slow;
    lex_init(&fast, c, 0, n, kLexObjects);
    lex_init(&slow, c, 0, n, kLexObjects);
    Token w[3];
    int have = 0;
    int64_t num, start, end;
    for (;;) {
        int found = ref_next(&fast, &num, &start, &end), want = 0;
        for (;;) {
            if (have == 3) {
                w[0] = w[1];
                w[1] = w[2];
                have = 2;
            }
            if (lex_next(&slow, &w[have]) == kTokEnd) break;
            have++;
            if (have == 3 && is_unsigned(c, &w[0]) && is_unsigned(c, &w[1]) &&
                tok_is_kw(c, &w[2], "R")) {
                want = 1;
                have = 0;
                break;
            }
        }
        if (found != want) abort();
        if (!found) break;
        if (num != tok_int(c, &w[0]) || start != w[0].start || end != w[2].end ||
            fast.pos != slow.pos)
            abort();
    }
}

// Skipping a dictionary or an array ends where reading its tokens one by
// one (as content mode does, where no inline image starts) ends.
static void check_skips(const unsigned char *c, int64_t n) {
    for (int64_t i = 0; i + 1 < n; i++)
        if (c[i] == 'B' && c[i + 1] == 'I') return;
    // From the first openers only: large seeds would take too long.
    int tries = 0;
    for (int64_t i = 0; i < n && tries < 64; i++) {
        if (c[i] != '[' && c[i] != '<') continue;
        tries++;
        int32_t open = c[i] == '[' ? kTokArrayOpen : kTokDictOpen;
        int64_t from = i + (open == kTokDictOpen ? 2 : 1);
        if (from > n) break;
        Lexer bytes, tokens;
        lex_init(&bytes, c, from, n, kLexObjects);
        lex_init(&tokens, c, from, n, kLexContent);
        if (lex_skip_nested(&bytes, open) != lex_skip_nested(&tokens, open) ||
            bytes.pos != tokens.pos)
            abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A private copy, so that a read past the end is seen by the sanitizer.
    unsigned char *c = (unsigned char *)malloc(size ? size : 1);
    if (size) memcpy(c, data, size);
    int64_t n = (int64_t)size;
    check_tokens(c, n, kLexObjects);
    check_tokens(c, n, kLexContent);

    Lexer lx;
    lex_init(&lx, c, 0, n, kLexObjects);
    Value v;
    int64_t last = 0;
    while (value_next(&lx, &v) != kTokEnd) {
        if (v.start < last || v.end <= v.start || v.end > n) abort();
        last = v.end;
    }
    lex_init(&lx, c, 0, n, kLexObjects);
    int64_t num, start, end;
    while (ref_next(&lx, &num, &start, &end))
        if (start < 0 || end > n || num < 0) abort();
    check_refs(c, n);
    check_skips(c, n);
    Value got;
    dict_get(c, 0, n, "Type", &got);
    char close[32];
    int r = text_check(c, 0, n, close, sizeof close);
    if (r == kTextClosable) {
        // What closes a text makes it one complete value.
        size_t k = strlen(close);
        if (k == 0) abort();
        unsigned char *done = (unsigned char *)malloc(size + k);
        if (size) memcpy(done, c, size);
        memcpy(done + size, close, k);
        char again[32];
        if (text_check(done, 0, n + (int64_t)k, again, sizeof again) != kTextSound) abort();
        free(done);
    }
    free(c);
    return 0;
}
