// zlib stream decoder (RFC 1950 wrapper around RFC 1951 deflate data).
//
// A zlib stream is a two-byte header, a sequence of deflate blocks and a
// four-byte Adler-32 checksum. Each deflate block starts with three bits:
// BFINAL (this is the last block) and BTYPE (0 stored, 1 fixed Huffman codes,
// 2 dynamic Huffman codes, 3 reserved). Bits are packed into bytes starting
// at the least significant bit.
//
// Symbols are decoded through lookup tables (huff_table.h) indexed by the
// next bits of a 64-bit bit buffer. While plenty of input and of output room
// remain, a fast loop refills the buffer eight bytes at a time, takes up to
// three literals per refill and copies matches a word at a time (it may write
// up to 15 bytes past a match, inside the room it keeps). Near either end one
// symbol at a time is decoded by a careful path that checks every bit and
// every byte.
//
// Leniency: this decoder serves a PDF reader, and damaged streams are common.
// A format fault part-way through (a bad block type, an impossible code, a
// distance reaching before the start of the output) ends decoding with
// success and the bytes produced so far. Running out of input inside the
// deflate data (a truncated stream) is reported apart, with the bytes
// produced before the cut; running out of room in the destination is a
// failure. The Adler-32 trailer is not checked.
//
// Which of a fault and a cut a damaged stream gets follows from reading codes
// one bit at a time: bits that start no code are a fault only once 15 bits
// (the longest code) are there to show it; with fewer bits left the input
// ran out. The bytes produced before a cut are those of the symbols whose
// bits (extra bits included) were all there.
#include "codec/inflate.h"

#include <string.h>

#include "codec/deflate.h"
#include "codec/deflate_format.h"
#include "codec/huff_table.h"
#include "codec/inflate_tables.h"
#include "codec/load_le.h"

namespace {

const uint64_t kMaxOut = 1073741824ull;  // largest destination inflate_decompress accepts (1 GiB)

// The fast loop runs while this much input and output room remain: two
// refills of at most 8 bytes each, and three literals plus the longest match
// (258) plus the 15 bytes a word-wise copy may write past it.
const int64_t kFastIn = 16;
const uint64_t kFastOut = 288;

// kOk: go on; kEndOfBlock: the block ended; kFault: a format fault (decoding
// ends with success); kCut: the input ran out (decoding ends with the bytes
// produced so far); kFail and kTooLarge leave the call with those results.
enum {
    kOk = 0,
    kEndOfBlock = 1,
    kFault = 2,
    kFail = -1,
    kStopped = -4,  // a survey met a stop byte
    kTooLarge = kInflateTooLarge,
    kCut = kInflateCutShort
};

struct Inflater {
    const unsigned char *in_start, *in, *in_end;
    uint64_t bitbuf;  // bits not yet used, least significant first
    uint32_t bitcnt;  // how many of them are valid (bits above may hold the next byte's)
    unsigned char *out;
    uint64_t cap, cnt;
    Buf *grow;  // the Buf that out lies in when it may grow, else null
    uint64_t limit;
    // A survey's window: out is a window that slides, the bytes before its
    // last 32 KiB counted into sv and dropped. Null otherwise.
    InflateSurvey *sv;
    const char *stops;  // bytes that end a survey
    uint64_t fresh;  // window bytes from here on are not yet counted
    uint64_t slid;   // bytes dropped from the window so far
};

// Counts window bytes [s->fresh, to) into the survey; kStopped when one
// of them is a stop byte.
int survey_count(Inflater *s, uint64_t to) {
    const unsigned char *p = s->out + s->fresh;
    uint64_t n = to - s->fresh;
    for (const char *c = s->stops; *c; c++)
        if (memchr(p, (unsigned char)*c, (size_t)n)) {
            s->sv->stopped = 1;
            return kStopped;
        }
    s->sv->adler = qv_adler32_update(s->sv->adler, p, n);
    s->fresh = to;
    return kOk;
}

// Keeps the window's last 32 KiB (as far back as a match reaches), having
// counted what comes before them; kTooLarge once the output has passed the
// limit.
int slide(Inflater *s) {
    const uint64_t keep = 32768;
    if (s->slid + s->cnt > s->limit) return kTooLarge;
    if (s->cnt <= keep) return kOk;
    if (survey_count(s, s->cnt) != kOk) return kStopped;
    uint64_t drop = s->cnt - keep;
    memmove(s->out, s->out + drop, keep);
    s->slid += drop;
    s->cnt = keep;
    s->fresh = keep;
    return kOk;
}

inline void copy8(unsigned char *dst, const unsigned char *src) {
    uint64_t v;
    memcpy(&v, src, 8);
    memcpy(dst, &v, 8);
}

// Fills the bit buffer byte by byte: afterwards it holds at least 56 bits, or
// all the input that is left.
inline void refill(Inflater *s) {
    while (s->bitcnt < 56 && s->in < s->in_end) {
        s->bitbuf |= (uint64_t)*s->in++ << s->bitcnt;
        s->bitcnt += 8;
    }
}

// Whether n bits are there (n <= 56).
inline int have(Inflater *s, uint32_t n) {
    if (s->bitcnt < n) refill(s);
    return s->bitcnt >= n;
}

inline uint32_t take(Inflater *s, uint32_t n) {
    uint32_t v = (uint32_t)(s->bitbuf & ((1ull << n) - 1));
    s->bitbuf >>= n;
    s->bitcnt -= n;
    return v;
}

// Decodes one symbol, checking that its bits are there.
int decode(Inflater *s, const uint32_t *table, int root, uint32_t *entry) {
    refill(s);
    uint32_t e = table[s->bitbuf & ((1u << root) - 1)];
    if (huff_kind(e) == kHuffLink)
        e = table[huff_value(e) + ((s->bitbuf >> root) & ((1u << huff_len(e)) - 1))];
    if (huff_kind(e) == kHuffInvalid) return s->bitcnt >= 15 ? kFault : kCut;
    if (huff_len(e) > s->bitcnt) return kCut;
    take(s, huff_len(e));
    *entry = e;
    return kOk;
}

// Makes the output room at least want bytes (at most limit).
int grow_to(Inflater *s, uint64_t want) {
    Buf *b = s->grow;
    if (want > s->limit) want = s->limit;
    buf_reserve(b, want);
    if (!b->data) return kFail;
    s->out = b->data + b->len;
    s->cap = b->cap - b->len - 1;  // one byte stays for the terminator
    if (s->cap > s->limit) s->cap = s->limit;
    return kOk;
}

// Grows a growing output to hold at least need bytes. Each growth may copy
// what the output holds, so it aims at the whole result at once: the output
// so far scaled by the share of the input still to come, an eighth more for
// safety; at least half as much again as there is room now, and at most four
// times as much (a guess made early in a stream may be far off, and asking
// for far more memory than is needed could fail where less would do).
int grow_for(Inflater *s, uint64_t need) {
    uint64_t used = (uint64_t)(s->in - s->in_start);
    uint64_t total = (uint64_t)(s->in_end - s->in_start);
    uint64_t want = s->cap + s->cap / 2;
    if (used > 0) {
        double guess = (double)s->cnt * (double)total / (double)used * 1.125;
        double most = (double)s->cap * 4;
        if (guess > most) guess = most;
        if (guess > (double)s->limit) guess = (double)s->limit;
        if ((double)want < guess) want = (uint64_t)guess;
    }
    if (want < need) want = need;
    return grow_to(s, want);
}

// Room for n more output bytes: kOk, or why there is none.
int room(Inflater *s, uint64_t n) {
    if (s->cap - s->cnt >= n) return kOk;
    if (s->sv) {
        if (s->limit - s->slid - s->cnt < n) return kTooLarge;
        int r = slide(s);
        if (r != kOk) return r;
        return s->cap - s->cnt >= n ? kOk : kFail;
    }
    if (!s->grow) return kFail;
    if (s->limit - s->cnt < n) return kTooLarge;
    return grow_for(s, s->cnt + n);
}


// The symbols of a Huffman block, while input and output room are plenty.
// Every bit needed is in the buffer after a refill: a match takes at most
// 15 + 5 + 15 + 13 = 48 bits, and a refill leaves at least 56; so bits that
// start no code are a fault here.
int fast_codes(Inflater *s, const uint32_t *lt, const uint32_t *dt) {
    const uint32_t lmask = (1u << kLitRoot) - 1, dmask = (1u << kDistRoot) - 1;
    const unsigned char *in = s->in;
    const unsigned char *in_stop = s->in_end - kFastIn;
    uint64_t bb = s->bitbuf;
    uint32_t bc = s->bitcnt;
    unsigned char *const start = s->out;
    unsigned char *out = start + s->cnt;
    unsigned char *const out_stop = start + (s->cap - kFastOut);
    int r = kOk;

// Adds whole bytes above the valid bits: afterwards 56..63 bits are valid.
// The part of the next byte that lands above them is the same on the next
// refill, so it may stay.
#define REFILL()                   \
    do {                           \
        bb |= load_le64(in) << bc; \
        in += (63 - bc) >> 3;      \
        bc |= 56;                  \
    } while (0)
#define CONSUME(n)  \
    do {            \
        bb >>= (n); \
        bc -= (n);  \
    } while (0)

    // Each round starts with at least 56 valid bits and the entry of the
    // next symbol looked up; a match looks up the next entry before its copy,
    // so that the lookup and the copy overlap.
    REFILL();
    uint32_t e = lt[bb & lmask];
    while (in <= in_stop && out <= out_stop) {
        if (huff_is_literal(e)) {
            CONSUME(huff_bits(e));
            *out++ = (unsigned char)huff_value(e);
            e = lt[bb & lmask];
            if (huff_is_literal(e)) {
                CONSUME(huff_bits(e));
                *out++ = (unsigned char)huff_value(e);
                e = lt[bb & lmask];
                if (huff_is_literal(e)) {
                    CONSUME(huff_bits(e));
                    *out++ = (unsigned char)huff_value(e);
                    REFILL();
                    e = lt[bb & lmask];
                    continue;
                }
            }
            // The entry came from at least 26 valid bits; a refill keeps
            // them and makes room for a match.
            REFILL();
        }
        if (huff_kind(e) == kHuffLink) {
            e = lt[huff_value(e) + ((bb >> kLitRoot) & ((1u << huff_len(e)) - 1))];
            if (huff_is_literal(e)) {
                CONSUME(huff_bits(e));
                *out++ = (unsigned char)huff_value(e);
                REFILL();
                e = lt[bb & lmask];
                continue;
            }
        }
        uint32_t kind = huff_kind(e);
        if (kind != kHuffLength) {
            if (kind == kHuffEnd) {
                CONSUME(huff_bits(e));
                r = kEndOfBlock;
            } else {
                r = kFault;  // symbols 286 and 287, or no code
            }
            break;
        }
        // The code and its extra bits go in one step; the extra bits are
        // read from the bits as they were.
        uint64_t saved = bb;
        CONSUME(huff_bits(e));
        uint32_t len =
            huff_value(e) + (uint32_t)((saved & ((1ull << huff_bits(e)) - 1)) >> huff_len(e));

        uint32_t d = dt[bb & dmask];
        if (huff_kind(d) == kHuffLink)
            d = dt[huff_value(d) + ((bb >> kDistRoot) & ((1u << huff_len(d)) - 1))];
        if (huff_kind(d) != kHuffDist) {
            r = kFault;
            break;
        }
        saved = bb;
        CONSUME(huff_bits(d));
        uint64_t dist = huff_value(d) + ((saved & ((1ull << huff_bits(d)) - 1)) >> huff_len(d));
        if (dist > (uint64_t)(out - start)) {
            r = kFault;  // before the start of the output
            break;
        }

        REFILL();
        e = lt[bb & lmask];

        // A copy may overlap the bytes it produces (distance 1, length 10
        // repeats one byte ten times). Eight bytes at a time are right when
        // the distance is at least 8: each word read was written before.
        unsigned char *dst = out;
        const unsigned char *src = out - dist;
        unsigned char *end = out + len;
        if (dist >= 8) {
            do {
                copy8(dst, src);
                copy8(dst + 8, src + 8);
                dst += 16;
                src += 16;
            } while (dst < end);
        } else if (dist == 1) {
            uint64_t v = 0x0101010101010101ull * *src;
            do {
                memcpy(dst, &v, 8);
                memcpy(dst + 8, &v, 8);
                dst += 16;
            } while (dst < end);
        } else {
            // Distances 2..7: the bytes repeat every dist bytes, and so
            // every multiple of dist. Once the first multiple that is at
            // least 8 is written byte by byte, words follow from that far back.
            static const uint8_t kPeriod[8] = {0, 0, 8, 9, 8, 10, 12, 14};
            unsigned char *words_from = out + kPeriod[dist];
            if (words_from > end) words_from = end;
            do *dst++ = *src++;
            while (dst < words_from);
            for (src = out; dst < end; dst += 8, src += 8) copy8(dst, src);
        }
        out = end;
    }
#undef REFILL
#undef CONSUME
    s->in = in;
    s->bitbuf = bb;
    s->bitcnt = bc;
    s->cnt = (uint64_t)(out - start);
    return r;
}

// One symbol of a Huffman block, every bit and every byte of room checked.
int careful_symbol(Inflater *s, const uint32_t *lt, const uint32_t *dt) {
    uint32_t e;
    int r = decode(s, lt, kLitRoot, &e);
    if (r != kOk) return r;
    switch (huff_kind(e)) {
        case kHuffLiteral:
            if ((r = room(s, 1)) != kOk) return r;
            s->out[s->cnt++] = (unsigned char)huff_value(e);
            return kOk;
        case kHuffEnd:
            return kEndOfBlock;
        case kHuffLength:
            break;
        default:
            return kFault;  // 286 and 287 never occur in valid data
    }
    if (!have(s, huff_extra(e))) return kCut;
    uint64_t len = huff_value(e) + take(s, huff_extra(e));
    uint32_t d;
    if ((r = decode(s, dt, kDistRoot, &d)) != kOk) return r;
    if (!have(s, huff_extra(d))) return kCut;
    uint64_t dist = huff_value(d) + take(s, huff_extra(d));
    if (dist > s->cnt) return kFault;  // before the start of the output
    if ((r = room(s, len)) != kOk) return r;
    unsigned char *to = s->out + s->cnt;
    const unsigned char *from = to - dist;
    for (uint64_t i = 0; i < len; i++) to[i] = from[i];
    s->cnt += len;
    return kOk;
}

// The compressed data of a Huffman block: literals (0..255), the end of the
// block (256), and length/distance pairs that copy earlier output.
int codes(Inflater *s, const uint32_t *lt, const uint32_t *dt) {
    for (;;) {
        int r;
        // A growing output grows before the fast loop would have to stop.
        if (s->grow && s->cap - s->cnt < kFastOut && s->cap < s->limit &&
            grow_for(s, s->cnt + kFastOut) != kOk)
            return kFail;
        if (s->sv && s->cap - s->cnt < kFastOut && (r = slide(s)) != kOk) return r;
        r = kOk;
        if (s->in_end - s->in >= kFastIn && s->cap - s->cnt >= kFastOut) r = fast_codes(s, lt, dt);
        if (r == kOk) r = careful_symbol(s, lt, dt);
        if (r == kEndOfBlock) return kOk;
        if (r != kOk) return r;
    }
}

// Stored block: the rest of the current byte is padding, then LEN and its
// ones' complement NLEN (two bytes each, little-endian), then LEN raw bytes.
int stored(Inflater *s) {
    // Whole bytes in the bit buffer go back to the input; the bits of the
    // partly used byte are the padding.
    s->in -= s->bitcnt >> 3;
    s->bitbuf = 0;
    s->bitcnt = 0;
    if (s->in_end - s->in < 4) return kCut;
    const unsigned char *p = s->in;
    unsigned len = p[0] | (unsigned)p[1] << 8;
    unsigned nlen = p[2] | (unsigned)p[3] << 8;
    s->in += 4;
    if (len != (~nlen & 0xffff)) return kFault;
    // A block cut short gives the bytes that are there.
    int cut = (uint64_t)(s->in_end - s->in) < len;
    if (cut) len = (unsigned)(s->in_end - s->in);
    int r = room(s, len);
    if (r != kOk) return r;
    if (len) memcpy(s->out + s->cnt, s->in, len);
    s->cnt += len;
    s->in += len;
    return cut ? kCut : kOk;
}


int fixed(Inflater *s) { return codes(s, kFixed.lit, kFixed.dist); }

// Dynamic block: the block describes its own two codes. First the counts
// HLIT, HDIST, HCLEN; then the code lengths of a small code-length code (three
// bits each); then, coded with it, the code lengths of the literal/length and
// the distance code in one run, where 16 repeats the previous length 3..6
// times, 17 writes 3..10 zeros and 18 writes 11..138 zeros.
int dynamic(Inflater *s) {
    uint8_t length[kMaxLCodes + kMaxDCodes];
    uint32_t clen[kClenEntries], lit[kLitEntries], dist[kDistEntries];
    int16_t count[16];

    if (!have(s, 14)) return kCut;
    int nlen = (int)take(s, 5) + 257;
    int ndist = (int)take(s, 5) + 1;
    int ncode = (int)take(s, 4) + 4;
    if (nlen > kMaxLCodes || ndist > kMaxDCodes) return kFault;

    int index = 0;
    for (; index < ncode; index++) {
        if (!have(s, 3)) return kCut;
        length[kClenOrder[index]] = (uint8_t)take(s, 3);
    }
    for (; index < 19; index++) length[kClenOrder[index]] = 0;
    // The code-length code must be complete: it is never the single-code case.
    if (huff_build(clen, kClenRoot, kClenEntries, length, 19, kSym.clen, count) != 0) return kFault;

    index = 0;
    while (index < nlen + ndist) {
        uint32_t e;
        int r = decode(s, clen, kClenRoot, &e);
        if (r != kOk) return r;
        int sym = (int)huff_value(e);
        if (sym < 16) {
            length[index++] = (uint8_t)sym;
            continue;
        }
        uint8_t len = 0;
        int rep;
        if (sym == 16) {
            if (index == 0) return kFault;  // nothing to repeat
            len = length[index - 1];
            if (!have(s, 2)) return kCut;
            rep = 3 + (int)take(s, 2);
        } else if (sym == 17) {
            if (!have(s, 3)) return kCut;
            rep = 3 + (int)take(s, 3);
        } else {
            if (!have(s, 7)) return kCut;
            rep = 11 + (int)take(s, 7);
        }
        if (index + rep > nlen + ndist) return kFault;
        while (rep--) length[index++] = len;
    }

    // Without a code for end-of-block the block could never end.
    if (length[256] == 0) return kFault;

    // An incomplete code is allowed only as a single code (a block that uses
    // one literal, or one distance): the other codes are simply never sent.
    int err = huff_build(lit, kLitRoot, kLitEntries, length, nlen, kSym.lit, count);
    if (err < 0 || (err > 0 && nlen - count[0] != 1)) return kFault;
    err = huff_build(dist, kDistRoot, kDistEntries, length + nlen, ndist, kSym.dist, count);
    if (err < 0 || (err > 0 && ndist - count[0] != 1)) return kFault;

    return codes(s, lit, dist);
}

// The block loop: kOk at the normal end or at a format fault, kCut when the
// input ran out, else why not.
int blocks(Inflater *s) {
    for (;;) {
        if (!have(s, 3)) return kCut;
        uint32_t last = take(s, 1);
        uint32_t type = take(s, 2);
        int r;
        if (type == 0)
            r = stored(s);
        else if (type == 1)
            r = fixed(s);
        else if (type == 2)
            r = dynamic(s);
        else
            r = kFault;
        if (r == kFault) return kOk;
        if (r != kOk) return r;
        if (last) return kOk;
    }
}

// Header: CMF (method in the low nibble, 8 = deflate; window size above it)
// and FLG (check bits, FDICT 0x20, level). Only the method and the
// preset-dictionary flag matter: a dictionary we do not have would make every
// back-reference into it undecodable.
int header_ok(const unsigned char *src, uint64_t src_len) {
    return src_len >= 2 && (src[0] & 0x0f) == 8 && (src[1] & 0x20) == 0;
}

void start(Inflater *s, const unsigned char *src, uint64_t src_len) {
    memset(s, 0, sizeof *s);
    s->in_start = s->in = src + 2;
    s->in_end = src + src_len;
}

}  // namespace

int inflate_decompress(const unsigned char *src, uint64_t src_len, unsigned char *dst,
                       uint64_t dst_cap, uint64_t *produced) {
    *produced = 0;
    if (dst_cap > kMaxOut || !header_ok(src, src_len)) return -1;
    Inflater s;
    start(&s, src, src_len);
    s.out = dst;
    s.cap = s.limit = dst_cap;
    int r = blocks(&s);
    if (r != kOk && r != kCut) return -1;
    *produced = s.cnt;
    return r == kCut ? kInflateCutShort : 0;
}

int inflate_append(const unsigned char *src, uint64_t src_len, Buf *out, uint64_t first_room,
                   uint64_t limit, uint64_t *produced) {
    *produced = 0;
    if (!header_ok(src, src_len)) return -1;
    Inflater s;
    start(&s, src, src_len);
    s.grow = out;
    s.limit = limit;
    int r = grow_to(&s, first_room);
    if (r == kOk) r = blocks(&s);
    if (!out->data) return kInflateNoMemory;
    if (r != kOk && r != kCut) {
        out->data[out->len] = 0;
        return r;
    }
    out->len += s.cnt;
    out->data[out->len] = 0;
    *produced = s.cnt;
    return r == kCut ? kInflateCutShort : 0;
}

int inflate_survey(const unsigned char *src, uint64_t src_len, unsigned char *win,
                   uint64_t win_cap, uint64_t limit, const char *stops, InflateSurvey *sv) {
    sv->produced = 0;
    sv->adler = 1;
    sv->stopped = 0;
    // Room for the 32 KiB kept, a stored block of 65,535 bytes and the fast
    // loop's margin.
    if (win_cap < (128u << 10) || !header_ok(src, src_len)) return -1;
    Inflater s;
    start(&s, src, src_len);
    s.out = win;
    s.cap = win_cap;
    s.limit = limit;
    s.sv = sv;
    s.stops = stops;
    int r = blocks(&s);
    if (r == kOk || r == kCut) {
        if (s.slid + s.cnt > limit) return kTooLarge;
        if (survey_count(&s, s.cnt) != kOk) r = kStopped;
    }
    if (r == kStopped) return 0;
    if (r != kOk && r != kCut) return r;
    sv->produced = s.slid + s.cnt;
    return r == kCut ? kInflateCutShort : 0;
}
