// The library's first zlib stream decoder, kept as the reference that the
// table-driven decoder must agree with on every input, damaged ones included
// (tests and the differential fuzz harness compare them). It decodes one bit
// at a time from the code counts; see below for how.
//
// A zlib stream is a two-byte header, a sequence of deflate blocks and a
// four-byte Adler-32 checksum. Each deflate block starts with three bits:
// BFINAL (this is the last block) and BTYPE (0 stored, 1 fixed Huffman codes,
// 2 dynamic Huffman codes, 3 reserved). Bits are packed into bytes starting
// at the least significant bit; Huffman codes, however, are packed starting
// with their most significant bit, which is why decode() takes them one bit
// at a time and builds the code from the top down.
//
// Huffman codes are canonical: a code is fully described by the code length
// of every symbol. Codes of one length are consecutive integers assigned in
// symbol order, and the first code of length n+1 is (last code of length n
// plus one) shifted left by one. So the decoder needs only the number of codes
// of each length and the symbols in canonical order; no code values are
// stored.
//
// Leniency: this decoder serves a PDF reader, and damaged streams are common.
// A format fault part-way through (a bad block type, an impossible code, a
// distance reaching before the start of the output) ends decoding with
// success and the bytes produced so far. Running out of input inside the
// deflate data (a truncated stream) is reported apart, with the bytes
// produced before the cut; running out of room in the destination is a
// failure. The Adler-32 trailer is not checked.
#include "support/inflate_ref.h"

#include <setjmp.h>
#include <string.h>

namespace {

const int kMaxBits = 15;     // longest code in deflate
const int kMaxLCodes = 286;  // literal/length symbols that may be coded
const int kMaxDCodes = 30;   // distance symbols that may be coded
const int kMaxCodes = kMaxLCodes + kMaxDCodes;
const int kFixLCodes = 288;              // the fixed code also assigns codes to 286, 287
const uint64_t kMaxOut = 1073741824ull;  // largest destination accepted (1 GiB)

struct InflateState {
    unsigned char *out;
    uint64_t outcap;
    uint64_t outcnt;

    const unsigned char *in;
    uint64_t inlen;
    uint64_t incnt;
    int32_t bitbuf;  // bits not yet used, least significant first
    int32_t bitcnt;

    jmp_buf env;  // taken when the input runs out
};

// count[n]: number of codes of length n (count[0]: symbols without a code).
// symbol: the symbols in canonical order (by length, then by value).
struct HuffTable {
    int16_t *count;
    int16_t *symbol;
};

// The outcome of a block: done, or a format fault that ends decoding with
// what has been produced. Failures (-1) leave the whole call directly.
enum { kBlockOk = 0, kFormatFault = 1, kCutShort = 2, kFail = -1 };

// Take n bits (n <= 13) from the input, least significant first. Running out
// of input abandons the whole call: the stream is cut off.
int bits(InflateState *s, int n) {
    int32_t val = s->bitbuf;
    while (s->bitcnt < n) {
        if (s->incnt == s->inlen) longjmp(s->env, 1);
        val |= (int32_t)s->in[s->incnt++] << s->bitcnt;
        s->bitcnt += 8;
    }
    s->bitbuf = (int32_t)((uint32_t)val >> n);
    s->bitcnt -= n;
    return (int)(val & ((1L << n) - 1));
}

// Decode one symbol. code is the code read so far (most significant bit
// first); first is the first code of the current length and index the
// position of that code's symbol in h->symbol. When code falls within the
// count[len] codes of this length it is one of them; otherwise move on to the
// next length, where the first code is (first + count) * 2.
int decode(InflateState *s, const HuffTable *h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; len++) {
        code |= bits(s, 1);
        int count = h->count[len];
        if (code - count < first) return h->symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -10;  // ran past the longest code: not a code of this table
}

// Build the table from the code length of each of n symbols. Returns 0 for a
// complete code, a positive number (codes left unused) for an incomplete one,
// and a negative number for an over-subscribed one (more codes of some length
// than the shorter lengths leave room for).
int construct(HuffTable *h, const int16_t *length, int n) {
    for (int len = 0; len <= kMaxBits; len++) h->count[len] = 0;
    for (int sym = 0; sym < n; sym++) h->count[length[sym]]++;
    if (h->count[0] == n) return 0;  // no codes: complete, but decodes nothing

    int left = 1;  // one code of length 0 to start with
    for (int len = 1; len <= kMaxBits; len++) {
        left <<= 1;
        left -= h->count[len];
        if (left < 0) return left;
    }

    int16_t offs[kMaxBits + 1];
    offs[1] = 0;
    for (int len = 1; len < kMaxBits; len++) offs[len + 1] = (int16_t)(offs[len] + h->count[len]);
    for (int sym = 0; sym < n; sym++)
        if (length[sym] != 0) h->symbol[offs[length[sym]]++] = (int16_t)sym;
    return left;
}

// Stored block: the rest of the current byte is padding, then LEN and its
// ones' complement NLEN (two bytes each, little-endian), then LEN raw bytes.
int stored(InflateState *s) {
    s->bitbuf = 0;
    s->bitcnt = 0;
    if (s->inlen - s->incnt < 4) return kCutShort;
    const unsigned char *p = s->in + s->incnt;
    unsigned len = p[0] | (unsigned)p[1] << 8;
    unsigned nlen = p[2] | (unsigned)p[3] << 8;
    s->incnt += 4;
    if (len != (~nlen & 0xffff)) return kFormatFault;
    int cut = s->inlen - s->incnt < len;
    if (cut) len = (unsigned)(s->inlen - s->incnt);  // the bytes that are there
    if (s->outcap - s->outcnt < len) return kFail;
    memcpy(s->out + s->outcnt, s->in + s->incnt, len);
    if (cut) {
        s->outcnt += len;
        s->incnt += len;
        return kCutShort;
    }
    s->outcnt += len;
    s->incnt += len;
    return kBlockOk;
}

// Literal/length symbols 257..285 stand for lengths 3..258: a base length and
// a number of extra bits that follow the symbol. Distance symbols 0..29 stand
// for distances 1..32768 in the same way.
const int16_t lens[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int16_t lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int16_t dists[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                           33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int16_t dext[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The compressed data of a Huffman block: literals (0..255), the end of the
// block (256), and length/distance pairs that copy earlier output. A copy
// may overlap the bytes it produces (distance 1, length 10 repeats one byte
// ten times), so it goes byte by byte.
int codes(InflateState *s, const HuffTable *lencode, const HuffTable *distcode) {
    for (;;) {
        int sym = decode(s, lencode);
        if (sym < 0) return kFormatFault;
        if (sym < 256) {
            if (s->outcnt == s->outcap) return kFail;
            s->out[s->outcnt++] = (unsigned char)sym;
            continue;
        }
        if (sym == 256) return kBlockOk;
        sym -= 257;
        if (sym >= 29) return kFormatFault;  // 286 and 287 never occur in valid data
        uint64_t len = (uint64_t)(lens[sym] + bits(s, lext[sym]));
        int dsym = decode(s, distcode);
        if (dsym < 0) return kFormatFault;
        uint64_t dist = (uint64_t)(dists[dsym] + bits(s, dext[dsym]));
        if (dist > s->outcnt) return kFormatFault;  // before the start of the output
        if (s->outcap - s->outcnt < len) return kFail;
        unsigned char *to = s->out + s->outcnt;
        const unsigned char *from = to - dist;
        for (uint64_t i = 0; i < len; i++) to[i] = from[i];
        s->outcnt += len;
    }
}

// Fixed-code tables: built by the first fixed block of the process and kept.
int32_t virgin = 1;
int16_t lencnt[kMaxBits + 1], lensym[kFixLCodes];
int16_t distcnt[kMaxBits + 1], distsym[kMaxDCodes];
HuffTable lencode = {lencnt, lensym};
HuffTable distcode = {distcnt, distsym};

// Fixed block: literal/length codes of 8 bits (0..143), 9 bits (144..255),
// 7 bits (256..279) and 8 bits (280..287); distance codes all of 5 bits. The
// 5-bit distance codes 30 and 31 have no symbol and decode as invalid.
int fixed(InflateState *s) {
    if (virgin) {
        int16_t length[kFixLCodes];
        int sym = 0;
        for (; sym < 144; sym++) length[sym] = 8;
        for (; sym < 256; sym++) length[sym] = 9;
        for (; sym < 280; sym++) length[sym] = 7;
        for (; sym < kFixLCodes; sym++) length[sym] = 8;
        construct(&lencode, length, kFixLCodes);
        for (sym = 0; sym < kMaxDCodes; sym++) length[sym] = 5;
        construct(&distcode, length, kMaxDCodes);
        virgin = 0;
    }
    return codes(s, &lencode, &distcode);
}

// Code lengths of the code-length code are stored in this order, so that the
// lengths most often unused come last and can be left out.
const int16_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Dynamic block: the block describes its own two codes. First the counts
// HLIT, HDIST, HCLEN; then the code lengths of a small code-length code (three
// bits each); then, coded with it, the code lengths of the literal/length and
// the distance code in one run, where 16 repeats the previous length 3..6
// times, 17 writes 3..10 zeros and 18 writes 11..138 zeros.
int dynamic(InflateState *s) {
    int16_t length[kMaxCodes];
    int16_t lencnt_d[kMaxBits + 1], lensym_d[kMaxLCodes];
    int16_t distcnt_d[kMaxBits + 1], distsym_d[kMaxDCodes];
    HuffTable lencode_d = {lencnt_d, lensym_d};
    HuffTable distcode_d = {distcnt_d, distsym_d};

    int nlen = bits(s, 5) + 257;
    int ndist = bits(s, 5) + 1;
    int ncode = bits(s, 4) + 4;
    if (nlen > kMaxLCodes || ndist > kMaxDCodes) return kFormatFault;

    int index = 0;
    for (; index < ncode; index++) length[order[index]] = (int16_t)bits(s, 3);
    for (; index < 19; index++) length[order[index]] = 0;
    // The code-length code must be complete: it is never the single-code case.
    if (construct(&lencode_d, length, 19) != 0) return kFormatFault;

    index = 0;
    while (index < nlen + ndist) {
        int sym = decode(s, &lencode_d);
        if (sym < 0) return kFormatFault;
        if (sym < 16) {
            length[index++] = (int16_t)sym;
            continue;
        }
        int16_t len = 0;
        if (sym == 16) {
            if (index == 0) return kFormatFault;  // nothing to repeat
            len = length[index - 1];
            sym = 3 + bits(s, 2);
        } else if (sym == 17) {
            sym = 3 + bits(s, 3);
        } else {
            sym = 11 + bits(s, 7);
        }
        if (index + sym > nlen + ndist) return kFormatFault;
        while (sym--) length[index++] = len;
    }

    // Without a code for end-of-block the block could never end.
    if (length[256] == 0) return kFormatFault;

    // An incomplete code is allowed only as a single code of length 1 (a
    // block that uses one literal, or one distance): the other one-bit code
    // is simply never sent.
    int err = construct(&lencode_d, length, nlen);
    if (err < 0 || (err > 0 && nlen - lencode_d.count[0] != 1)) return kFormatFault;
    err = construct(&distcode_d, length + nlen, ndist);
    if (err < 0 || (err > 0 && ndist - distcode_d.count[0] != 1)) return kFormatFault;

    return codes(s, &lencode_d, &distcode_d);
}

// Runs the block loop; returns kBlockOk at the normal end, kFormatFault when
// decoding stopped at a fault, kFail on failure. Kept apart from the setjmp
// frame so that no local of that frame changes between setjmp and longjmp.
int blocks(InflateState *s) {
    int last;
    do {
        last = bits(s, 1);
        int type = bits(s, 2);
        int r;
        if (type == 0)
            r = stored(s);
        else if (type == 1)
            r = fixed(s);
        else if (type == 2)
            r = dynamic(s);
        else
            r = kFormatFault;
        if (r != kBlockOk) return r;
    } while (!last);
    return kBlockOk;
}

// The block loop under the jump that a cut-off input takes. The state lives
// in the caller's frame, so the bytes produced before the cut are known
// after the jump (nothing local to this frame changes in between).
int run_blocks(InflateState *s) {
    if (setjmp(s->env) != 0) return kCutShort;
    return blocks(s);
}

}  // namespace

int inflate_reference(const unsigned char *src, uint64_t src_len, unsigned char *dst,
                      uint64_t dst_cap, uint64_t *produced) {
    *produced = 0;
    // Header: CMF (method in the low nibble, 8 = deflate; window size above
    // it) and FLG (check bits, FDICT 0x20, level). Only the method and the
    // preset-dictionary flag matter: a dictionary we do not have would make
    // every back-reference into it undecodable.
    if (src_len < 2 || dst_cap > kMaxOut) return -1;
    if ((src[0] & 0x0f) != 8 || (src[1] & 0x20) != 0) return -1;

    InflateState s;
    s.out = dst;
    s.outcap = dst_cap;
    s.outcnt = 0;
    s.in = src + 2;
    s.inlen = src_len - 2;
    s.incnt = 0;
    s.bitbuf = 0;
    s.bitcnt = 0;

    int r = run_blocks(&s);
    if (r == kFail) return -1;
    *produced = s.outcnt;
    return r == kCutShort ? kInflateCutShort : 0;
}
