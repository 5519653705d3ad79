// The glyphs a Type 1 program holds: the entries of its /CharStrings
// dictionary, in the encrypted part after "eexec". That part is encrypted
// with r = 55665, c1 = 52845, c2 = 22719 (each plain byte is the cipher byte
// xor r >> 8, then r = (cipher + r) x c1 + c2), its first four plain bytes
// are random, and it is stored as binary or as hexadecimal digits (a PFB
// file keeps it in its second segment). Each entry reads
//   /name length RD <length bytes> ND
// where RD and ND are procedures the program defines (often written -| and
// |-).
#include <stdlib.h>
#include <string.h>

#include "base/hexdigit.h"
#include "font/type1.h"

namespace {

// The encrypted part: [*from, *to) of prog, and whether it is hexadecimal.
int encrypted_part(const unsigned char *prog, uint64_t len, uint64_t *from, uint64_t *to,
                   int *hex) {
    if (len >= 6 && prog[0] == 0x80 && prog[1] == 1) {
        uint64_t seg = (uint64_t)prog[2] | (uint64_t)prog[3] << 8 | (uint64_t)prog[4] << 16 |
            (uint64_t)prog[5] << 24;
        uint64_t at = 6 + seg;
        if (seg > len - 6 || at + 6 > len || prog[at] != 0x80 || prog[at + 1] != 2) return 0;
        uint64_t n = (uint64_t)prog[at + 2] | (uint64_t)prog[at + 3] << 8 |
            (uint64_t)prog[at + 4] << 16 | (uint64_t)prog[at + 5] << 24;
        *from = at + 6;
        *to = n > len - *from ? len : *from + n;
        *hex = 0;
        return 1;
    }
    for (uint64_t i = 0; i + 5 <= len; i++) {
        if (memcmp(prog + i, "eexec", 5) != 0) continue;
        uint64_t p = i + 5;
        while (p < len && (prog[p] == '\r' || prog[p] == '\n' || prog[p] == ' ' || prog[p] == '\t'))
            p++;
        *from = p;
        *to = len;
        *hex = p + 4 <= len && hex_digit(prog[p]) >= 0 && hex_digit(prog[p + 1]) >= 0 &&
            hex_digit(prog[p + 2]) >= 0 && hex_digit(prog[p + 3]) >= 0;
        return 1;
    }
    return 0;
}

}  // namespace

unsigned char *type1_decrypt(const unsigned char *prog, uint64_t len, uint64_t *plain_len) {
    uint64_t from, to;
    int hex;
    *plain_len = 0;
    if (!prog || !encrypted_part(prog, len, &from, &to, &hex)) return nullptr;
    unsigned char *plain = (unsigned char *)malloc((size_t)(to - from) + 1);
    if (!plain) return nullptr;
    uint64_t n = 0;
    uint16_t r = 55665;
    int hi = -1;
    for (uint64_t i = from; i < to; i++) {
        unsigned int c = prog[i];
        if (hex) {
            int v = hex_digit(prog[i]);
            if (v < 0) continue;  // white space between the digits
            if (hi < 0) {
                hi = v;
                continue;
            }
            c = (unsigned int)(hi << 4 | v);
            hi = -1;
        }
        plain[n++] = (unsigned char)(c ^ (r >> 8));
        r = (uint16_t)((c + r) * 52845u + 22719u);
    }
    *plain_len = n;
    return plain;
}

int type1_charstrings_begin(const unsigned char *s, uint64_t n, Type1CharStrings *w) {
    // Skip the four random bytes; then the dictionary.
    uint64_t p = 4;
    for (; p + 12 <= n; p++)
        if (memcmp(s + p, "/CharStrings", 12) == 0) break;
    w->s = s;
    w->n = n;
    w->p = p + 12;
    return p + 12 <= n;
}

int type1_charstrings_next(Type1CharStrings *w, const unsigned char **name, uint32_t *name_len,
                           const unsigned char **charstring, uint64_t *len) {
    const unsigned char *s = w->s;
    uint64_t n = w->n, p = w->p;
    for (;;) {
        while (p < n && s[p] != '/') {
            // "end" after the last entry closes the dictionary.
            if (s[p] == 'e' && p + 3 <= n && memcmp(s + p, "end", 3) == 0 &&
                (p == 0 || t1_space(s[p - 1])) && (p + 3 == n || t1_space(s[p + 3]))) {
                w->p = n;
                return 0;
            }
            p++;
        }
        if (p >= n) break;
        uint64_t b = ++p;
        while (p < n && !t1_space(s[p]) && s[p] != '/') p++;
        uint64_t e = p;
        while (p < n && t1_space(s[p])) p++;
        uint64_t k = 0;
        int digits = 0;
        while (p < n && s[p] >= '0' && s[p] <= '9' && digits < 9) {
            k = k * 10 + (s[p++] - '0');
            digits++;
        }
        if (!digits) continue;  // a name that is no entry (/CharStrings' own count)
        while (p < n && t1_space(s[p])) p++;
        while (p < n && !t1_space(s[p])) p++;  // RD
        p++;                                   // the one space before the data
        if (k > n || p + k > n) break;
        *name = s + b;
        *name_len = (uint32_t)(e - b);
        *charstring = s + p;
        *len = k;
        w->p = p + k;
        return 1;
    }
    w->p = n;
    return 0;
}

int type1_glyph_names(const unsigned char *prog, uint64_t len, Buf *out) {
    uint64_t n;
    unsigned char *plain = type1_decrypt(prog, len, &n);
    if (!plain) return -1;
    Type1CharStrings w;
    int count = -1;
    if (type1_charstrings_begin(plain, n, &w)) {
        count = 0;
        const unsigned char *name, *cs;
        uint32_t name_len;
        uint64_t cs_len;
        while (type1_charstrings_next(&w, &name, &name_len, &cs, &cs_len)) {
            if (name_len == 7 && memcmp(name, ".notdef", 7) == 0) continue;
            buf_bytes(out, "/", 1);
            buf_bytes(out, name, name_len);
            count++;
        }
    }
    free(plain);
    return count;
}
