// The advance of a Type 1 glyph (Adobe Type 1 Font Format, chapter 6) is the
// width operand of the first command of its charstring: "sbx wx hsbw" (13)
// or "sbx sby wx wy sbw" (12 7), wx possibly a quotient "a b div" (12 12).
// Charstrings are encrypted with r = 4330, c1 = 52845, c2 = 22719, with
// lenIV (the Private dictionary's /lenIV, 4 by default; -1: not encrypted)
// random bytes first. Numbers: 32-246 stand for v - 139, 247-250 and
// 251-254 take a second byte (+-108..1131), 255 a 32-bit big-endian integer.
// The font units are those of /FontMatrix (0.001 0 0 0.001 0 0: 1000 per em).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "font/cff_widths.h"
#include "font/type1.h"

namespace {

int ps_number(const unsigned char *s, uint64_t n, uint64_t *p, double *out);

// The Private dictionary's /Subrs: "dup i len RD <len bytes> NP" for each
// subroutine i, found once when a charstring first calls one.
struct Subrs {
    const unsigned char *plain;
    uint64_t plain_len;
    int read;  // 0 not yet looked for, 1 read
    uint32_t count;
    const unsigned char **at;
    uint32_t *len;
};

void read_subrs(Subrs *r) {
    r->read = 1;
    const unsigned char *s = r->plain;
    uint64_t n = r->plain_len, p = 0;
    while (p + 6 <= n && memcmp(s + p, "/Subrs", 6) != 0) p++;
    if (p + 6 > n) return;
    p += 6;
    double count;
    if (!ps_number(s, n, &p, &count) || count < 1 || count > 65536) return;
    r->at = (const unsigned char **)calloc((size_t)count, sizeof *r->at);
    r->len = (uint32_t *)calloc((size_t)count, sizeof *r->len);
    if (!r->at || !r->len) return;
    r->count = (uint32_t)count;
    while (p < n && t1_space(s[p])) p++;
    while (p < n && !t1_space(s[p])) p++;  // array
    for (;;) {
        while (p < n && t1_space(s[p])) p++;
        if (p + 3 > n || memcmp(s + p, "dup", 3) != 0) break;
        p += 3;
        double i, k;
        if (!ps_number(s, n, &p, &i) || !ps_number(s, n, &p, &k) || i < 0 || k < 0) break;
        while (p < n && t1_space(s[p])) p++;
        while (p < n && !t1_space(s[p])) p++;  // RD or -|
        p++;                                   // the one space before the data
        if (k > (double)n || p + (uint64_t)k > n) break;
        if (i < r->count) {
            r->at[(uint32_t)i] = s + p;
            r->len[(uint32_t)i] = (uint32_t)k;
        }
        p += (uint64_t)k;
        while (p < n && t1_space(s[p])) p++;
        while (p < n && !t1_space(s[p])) p++;  // NP, | or "noaccess put"
    }
}

void free_subrs(Subrs *r) {
    free(r->at);
    free(r->len);
}

struct WidthRun {
    int len_iv;
    Subrs *subrs;
    double st[24];
    int n;
};

enum { kNoWidth = -1, kReturned = -2 };

// Reads a charstring up to its width command: the width, kNoWidth when
// another command comes first, kReturned at a subroutine's return (11), the
// operands staying on the stack. A glyph may set its width in a subroutine
// it calls first (hsbw inside "n callsubr", as FontForge writes composite
// and shared outlines).
double run_width(WidthRun *w, const unsigned char *cs, uint64_t len, int depth, int *how) {
    // The width command comes first: its few bytes are all that is decrypted.
    unsigned char t[64];
    uint64_t skip = w->len_iv < 0 ? 0 : (uint64_t)w->len_iv, m = 0;
    uint16_t r = 4330;
    for (uint64_t i = 0; i < len && i < skip + sizeof t; i++) {
        unsigned char c = cs[i];
        unsigned char plain = w->len_iv < 0 ? c : (unsigned char)(c ^ (r >> 8));
        r = (uint16_t)((c + r) * 52845u + 22719u);
        if (i >= skip) t[m++] = plain;
    }
    double *st = w->st;
    uint64_t p = 0;
    *how = kNoWidth;
    while (p < m) {
        int c = t[p++];
        double v;
        if (c >= 32 && c <= 246) {
            v = c - 139;
        } else if (c >= 247 && c <= 254) {
            if (p >= m) return NAN;
            int x = ((c < 251 ? c - 247 : c - 251) << 8) + t[p++] + 108;
            v = c < 251 ? x : -x;
        } else if (c == 255) {
            if (p + 4 > m) return NAN;
            v = (int32_t)((uint32_t)t[p] << 24 | (uint32_t)t[p + 1] << 16 |
                          (uint32_t)t[p + 2] << 8 | t[p + 3]);
            p += 4;
        } else if (c == 13) {  // hsbw
            *how = 0;
            return w->n == 2 ? st[1] : NAN;
        } else if (c == 10) {  // callsubr
            if (w->n < 1 || depth >= 10) return NAN;
            double i = st[--w->n];
            if (!w->subrs->read) read_subrs(w->subrs);
            if (i < 0 || i >= w->subrs->count || !w->subrs->at[(uint32_t)i]) return NAN;
            int sub;
            double width = run_width(w, w->subrs->at[(uint32_t)i], w->subrs->len[(uint32_t)i],
                                     depth + 1, &sub);
            if (sub != kReturned) {
                *how = sub;
                return width;
            }
            continue;
        } else if (c == 11) {  // return
            *how = depth > 0 ? kReturned : kNoWidth;
            return NAN;
        } else if (c == 12 && p < m) {
            int op = t[p++];
            if (op == 7) {  // sbw
                *how = 0;
                return w->n == 4 ? st[2] : NAN;
            }
            if (op != 12 || w->n < 2 || st[w->n - 1] == 0) return NAN;
            st[w->n - 2] /= st[w->n - 1];  // div
            w->n--;
            continue;
        } else {
            return NAN;  // no other command may come before the width
        }
        if (w->n == 24) return NAN;
        st[w->n++] = v;
    }
    return NAN;
}

// The width of a charstring's hsbw or sbw, NAN when it has none first.
double hsbw_width(const unsigned char *cs, uint64_t len, int len_iv, Subrs *subrs) {
    WidthRun w;
    w.len_iv = len_iv;
    w.subrs = subrs;
    w.n = 0;
    int how;
    double width = run_width(&w, cs, len, 0, &how);
    return how == 0 ? width : NAN;
}

// A decimal number of PostScript text at s[*p], *p moved past it.
int ps_number(const unsigned char *s, uint64_t n, uint64_t *p, double *out) {
    while (*p < n && (s[*p] == ' ' || s[*p] == '\t' || s[*p] == '\r' || s[*p] == '\n')) (*p)++;
    int neg = 0, digits = 0, point = 0;
    double v = 0, scale = 1;
    if (*p < n && (s[*p] == '-' || s[*p] == '+')) neg = s[(*p)++] == '-';
    for (; *p < n; (*p)++) {
        unsigned char c = s[*p];
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            if (point) scale *= 10;
            digits++;
        } else if (c == '.' && !point) {
            point = 1;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    *out = (neg ? -v : v) / scale;
    if (*p < n && (s[*p] == 'e' || s[*p] == 'E')) {
        (*p)++;
        double e;
        if (!ps_number(s, n, p, &e)) return 0;
        *out *= pow(10, e);
    }
    return 1;
}

// The first number after key (and an opening bracket) in s, 0 when absent.
int number_after(const unsigned char *s, uint64_t n, const char *key, double *out) {
    uint64_t k = strlen(key);
    for (uint64_t i = 0; i + k <= n; i++) {
        if (memcmp(s + i, key, k) != 0) continue;
        uint64_t p = i + k;
        while (p < n && (s[p] == ' ' || s[p] == '[' || s[p] == '{')) p++;
        return ps_number(s, n, &p, out);
    }
    return 0;
}

}  // namespace

int type1_advances(const unsigned char *prog, uint64_t len, const GlyphName *names, uint32_t n,
                   double *adv, uint32_t *units_per_em, unsigned char *present) {
    for (uint32_t i = 0; i < n; i++) adv[i] = NAN;
    if (present) memset(present, 0, n);
    *units_per_em = 1000;
    uint64_t plain_len;
    unsigned char *plain = type1_decrypt(prog, len, &plain_len);
    if (!plain) return -1;
    uint64_t clear = 0;
    while (clear + 5 <= len && memcmp(prog + clear, "eexec", 5) != 0) clear++;
    double m0, iv;
    if (number_after(prog, clear, "/FontMatrix", &m0) && m0 > 0 && m0 < 1)
        *units_per_em = (uint32_t)lround(1 / m0);
    int len_iv = 4, found = -1;
    if (number_after(plain, plain_len, "/lenIV", &iv) && iv >= -1 && iv < 64) len_iv = (int)iv;
    Subrs subrs;
    memset(&subrs, 0, sizeof subrs);
    subrs.plain = plain;
    subrs.plain_len = plain_len;
    Type1CharStrings w;
    if (type1_charstrings_begin(plain, plain_len, &w)) {
        found = 0;
        const unsigned char *name, *cs;
        uint32_t name_len;
        uint64_t cs_len;
        while (type1_charstrings_next(&w, &name, &name_len, &cs, &cs_len)) {
            // Each name asked for takes the first entry of that name.
            double width = NAN;
            int done = 0;
            for (uint32_t i = 0; i < n; i++) {
                const GlyphName &g = names[i];
                if (!g.p || g.len != name_len || memcmp(g.p, name, name_len) != 0 ||
                    !isnan(adv[i]))
                    continue;
                if (present) present[i] = 1;
                if (!done) {
                    width = hsbw_width(cs, cs_len, len_iv, &subrs);
                    done = 1;
                }
                adv[i] = width;
                if (!isnan(width)) found++;
            }
        }
    }
    free_subrs(&subrs);
    free(plain);
    return found;
}
