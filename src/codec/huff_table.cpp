// Canonical Huffman codes as lookup tables.
//
// A deflate code is given by the code length of every symbol alone: codes of
// one length are consecutive integers in symbol order, and the first code of
// length n + 1 is (the last code of length n, plus one) shifted left by one.
// Codes are sent most significant bit first while all other fields are sent
// least significant bit first, so the decoder, which holds the input in a
// bit buffer read from the low end, indexes its tables with the bit-reversed
// code: a code of length len reversed is the low len bits of the buffer, and
// the entry for it is repeated at every index that has those low bits.
#include "codec/huff_table.h"

#include <string.h>

namespace {

const int kMaxBits = 15;

// Byte values with their bits in reverse order.
struct ByteReversal {
    uint8_t r[256];
};
constexpr ByteReversal make_reversal() {
    ByteReversal t{};
    for (int b = 0; b < 256; b++) {
        int r = 0;
        for (int i = 0; i < 8; i++) r |= ((b >> i) & 1) << (7 - i);
        t.r[b] = (uint8_t)r;
    }
    return t;
}
constexpr ByteReversal kRev = make_reversal();

// The low len bits of code in reverse order (len <= 16).
inline uint32_t reverse_bits(uint32_t code, int len) {
    uint32_t r16 = (uint32_t)kRev.r[code & 0xff] << 8 | kRev.r[(code >> 8) & 0xff];
    return r16 >> (16 - len);
}

void fill_invalid(uint32_t *t, int n) {
    const uint32_t bad = huff_entry(kHuffInvalid, 0, 0);
    for (int i = 0; i < n; i++) t[i] = bad;
}

}  // namespace

int huff_build(uint32_t *table, int root, int capacity, const uint8_t *lengths, int n,
               const uint32_t *sym_entry, int16_t *count) {
    for (int len = 0; len <= kMaxBits; len++) count[len] = 0;
    for (int sym = 0; sym < n; sym++) count[lengths[sym]]++;
    const int size = 1 << root;
    if (count[0] == n) {  // no codes: complete, but decodes nothing
        fill_invalid(table, size);
        return 0;
    }

    // Codes available at each length: start with one code of length 0 and
    // double per length; more codes of a length than remain is
    // over-subscription.
    int left = 1;
    for (int len = 1; len <= kMaxBits; len++) {
        left <<= 1;
        left -= count[len];
        if (left < 0) return left;
    }

    // The symbols in canonical order: by code length, then by value.
    int offs[kMaxBits + 2];
    offs[1] = 0;
    for (int len = 1; len <= kMaxBits; len++) offs[len + 1] = offs[len] + count[len];
    uint16_t sorted[288];
    for (int sym = 0; sym < n; sym++)
        if (lengths[sym]) sorted[offs[lengths[sym]]++] = (uint16_t)sym;
    const int coded = n - count[0];

    // Codes up to root bits, length by length: the table holds 2^len
    // entries for the codes so far; doubling it repeats each entry at the
    // index with one more high bit, where the same code is found when the
    // next bit is 1. Entries that no code has reached stay invalid.
    const uint32_t bad = huff_entry(kHuffInvalid, 0, 0);
    table[0] = table[1] = bad;
    uint32_t code = 0;
    int i = 0;
    for (int len = 1; len <= root; len++) {
        if (len > 1) memcpy(table + (1 << (len - 1)), table, sizeof(uint32_t) << (len - 1));
        for (int k = 0; k < count[len]; k++, i++, code++)
            table[reverse_bits(code, len)] = huff_with_len(sym_entry[sorted[i]], (uint32_t)len);
        code <<= 1;
    }
    if (i == coded) return left;

    // Longer codes, in canonical order, come in runs that share their first
    // root bits; a run's last code is its longest and sizes its
    // second-level table.
    uint16_t lcode[288];
    uint8_t llen[288];
    int m = 0;
    for (int len = root + 1; len <= kMaxBits; len++) {
        for (int k = 0; k < count[len]; k++, m++) {
            lcode[m] = (uint16_t)code++;
            llen[m] = (uint8_t)len;
        }
        code <<= 1;
    }
    int at = size;
    for (int j = 0; j < m;) {
        uint32_t prefix = (uint32_t)lcode[j] >> (llen[j] - root);
        int end = j + 1;
        while (end < m && (uint32_t)lcode[end] >> (llen[end] - root) == prefix) end++;
        int bits = llen[end - 1] - root;
        // Cannot happen for a code that is not over-subscribed (see the
        // bounds in the header); treated like one all the same.
        if (at + (1 << bits) > capacity) return -1;
        table[reverse_bits(prefix, root)] = huff_link((uint32_t)at, (uint32_t)bits);
        uint32_t *sub = table + at;
        if (left) fill_invalid(sub, 1 << bits);
        for (; j < end; j++) {
            int extra = llen[j] - root;
            uint32_t e = huff_with_len(sym_entry[sorted[i++]], llen[j]);
            for (uint32_t x = reverse_bits(lcode[j], llen[j]) >> root; x < (1u << bits);
                 x += 1u << extra)
                sub[x] = e;
        }
        at += 1 << bits;
    }
    return left;
}
