// zlib stream encoder (RFC 1950 wrapping RFC 1951 deflate data).
//
// A zlib stream is a two-byte header, deflate data, and the Adler-32 of the
// uncompressed bytes, most significant byte first. Deflate data is a series
// of blocks; each begins with a last-block bit and a two-bit type. This
// encoder writes only type 2 blocks, coded with dynamic Huffman codes that
// the block itself describes:
//
//   HLIT (5 bits)   number of literal/length codes - 257
//   HDIST (5 bits)  number of distance codes - 1
//   HCLEN (4 bits)  number of code-length codes - 4
//   HCLEN + 4 code lengths of 3 bits for the code-length alphabet, in the
//       order 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15
//   HLIT + 257 literal/length code lengths, then HDIST + 1 distance code
//       lengths, both written in the code-length code: symbols 0..15 are a
//       length, 16 repeats the previous length 3..6 times (2 extra bits),
//       17 writes 3..10 zeros (3 extra bits), 18 writes 11..138 zeros (7 bits)
//   the compressed data: literal bytes (symbols 0..255), and matches written
//       as a length symbol (257..285) with extra bits, then a distance symbol
//       (0..29) with extra bits, copying that many bytes from that far back
//   the end-of-block symbol 256
//
// Huffman codes are canonical: a code is defined by its lengths alone. Codes
// are sent starting with their most significant bit, every other field least
// significant bit first; so the codes are kept bit-reversed and everything
// goes through one LSB-first bit sink.
//
// The input is cut into blocks of 65,536 bytes that share no matches: each
// block is parsed on its own, greedily, finding matches through hash chains
// over three-byte prefixes in a 32 KiB window.
#include "codec/deflate.h"

#include <stdlib.h>
#include <string.h>

#include "base/mem.h"
#include "codec/deflate_format.h"

#define D_BLOCK     65536u  // input bytes per block
#define D_WINDOW    32768   // hash table size and window (distances are below it)
#define D_WMASK     0x7FFF
#define D_MAX_CHAIN 128  // candidates examined per position by qv_deflate
#define D_MIN_MATCH 3
#define D_INSERT_MAX 16  // longest match whose positions a fast chain inserts
#define D_MAX_MATCH 258
#define D_LITLEN    286  // literal/length symbols: 256 bytes, end of block, 29 lengths
#define D_DIST      30   // distance symbols
#define D_BL        19   // code-length symbols
#define D_HEAP      575  // heap scratch entries (2 * 286 + 3)
#define D_FIRST_OUT 1048576u

// Output of one call. Bits are collected least significant bit first; between
// calls of ds_put fewer than 32 are pending.
struct DeflateSink {
    uint64_t bitbuf;
    int32_t bitcnt;
    unsigned char *data;
    uint64_t count;
    uint64_t cap;
    int failed;  // growing the output failed: bytes are dropped, the call fails
    // Per hash value the latest position with that hash (0: none), and per
    // position modulo the window the previous position with the same hash;
    // D_WINDOW entries each, owned by the call.
    int32_t *head, *prev;
    int max_chain;  // candidates examined per position
    int head_clean;  // head holds no position (prev is read only where head led)
};

// One node of a code tree. Leaves are indexed by symbol, internal nodes
// follow them. The code is stored bit-reversed, ready to be sent LSB first.
struct HuffNode {
    uint32_t freq;
    int16_t len;
    uint16_t code;
    uint16_t parent;
};

// Scratch of the code builder. heap[1..heap_len] is a priority queue of node
// indexes (smallest frequency, then smallest subtree depth, at the root);
// heap[heap_max..574] collects the nodes in the order they were taken out,
// so that every parent stands before its children.
struct HuffHeap {
    int32_t heap[D_HEAP];
    uint16_t depth[D_HEAP];
    int32_t heap_len;
    int32_t heap_max;
    int32_t largest;
};

// A literal (len 0, dist holds the byte) or a match of len bytes dist back.
struct LzSymbol {
    uint16_t len;
    uint16_t dist;
};

// Makes room for n more bytes of output; growing that fails marks the
// stream as lost (the caller learns it when the block ends).
static void ds_reserve(DeflateSink *s, uint64_t n) {
    if (s->failed || s->cap - s->count >= n) return;
    uint64_t ncap = s->cap ? s->cap * 2 : D_FIRST_OUT;
    while (ncap - s->count < n) ncap *= 2;
    unsigned char *p = (unsigned char *)realloc(s->data, (size_t)ncap);
    if (!p) {
        s->failed = 1;
        return;
    }
    s->data = p;
    s->cap = ncap;
}

// Append the low nbits of value (no bits above them, at most 16 at once),
// within room reserved before. Whole 32-bit words leave the bit buffer.
static inline void ds_put(DeflateSink *s, uint32_t value, int nbits) {
    s->bitbuf |= (uint64_t)value << s->bitcnt;
    s->bitcnt += nbits;
    if (s->bitcnt < 32) return;
    if (!s->failed) {
        unsigned char *d = s->data + s->count;
        d[0] = (unsigned char)s->bitbuf;
        d[1] = (unsigned char)(s->bitbuf >> 8);
        d[2] = (unsigned char)(s->bitbuf >> 16);
        d[3] = (unsigned char)(s->bitbuf >> 24);
        s->count += 4;
    }
    s->bitbuf >>= 32;
    s->bitcnt -= 32;
}

// The pending bits out as whole bytes, the last one padded with zero bits.
static void ds_flush(DeflateSink *s) {
    ds_reserve(s, 8);
    while (s->bitcnt > 0) {
        if (!s->failed) s->data[s->count++] = (unsigned char)s->bitbuf;
        s->bitbuf >>= 8;
        s->bitcnt = s->bitcnt > 8 ? s->bitcnt - 8 : 0;
    }
    s->bitbuf = 0;
}

// Index k of the largest table entry not above v (the table rises strictly).
static constexpr int d_lookup(const uint16_t *base, int n, int32_t v) {
    int lo = 0, hi = n - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (base[mid] <= v)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The length symbol (less 257) of every match length, and the distance
// symbol of every distance: distances up to 256 by themselves, longer ones
// by their bits above the lowest 7 (every symbol past 256 spans a multiple
// of 128 distances).
struct SymTables {
    uint8_t len[D_MAX_MATCH + 1];
    uint8_t dist[512];
};

static constexpr SymTables make_sym_tables() {
    SymTables t{};
    for (int l = D_MIN_MATCH; l <= D_MAX_MATCH; l++) t.len[l] = (uint8_t)d_lookup(kLenBase, 29, l);
    for (int d = 1; d <= 256; d++) t.dist[d - 1] = (uint8_t)d_lookup(kDistBase, 30, d);
    for (int k = 2; k < 256; k++) t.dist[256 + k] = (uint8_t)d_lookup(kDistBase, 30, (k << 7) + 1);
    return t;
}

static constexpr SymTables kSym = make_sym_tables();

static inline int d_dist_code(uint32_t dist) {
    return dist <= 256 ? kSym.dist[dist - 1] : kSym.dist[256 + ((dist - 1) >> 7)];
}

static int d_smaller(const HuffNode *tree, const HuffHeap *hh, int a, int b) {
    return tree[a].freq < tree[b].freq ||
        (tree[a].freq == tree[b].freq && hh->depth[a] < hh->depth[b]);
}

// Sift the node at heap position k down: a node rises above a son of equal
// frequency only when its subtree is not deeper, which keeps the trees flat.
static void d_pqdown(HuffHeap *hh, HuffNode *tree, int k) {
    int v = hh->heap[k];
    while (2 * k <= hh->heap_len) {
        int j = 2 * k;
        if (j < hh->heap_len && d_smaller(tree, hh, hh->heap[j + 1], hh->heap[j])) j++;
        int w = hh->heap[j];
        if (tree[v].freq < tree[w].freq ||
            (tree[v].freq == tree[w].freq && hh->depth[v] <= hh->depth[w]))
            break;
        hh->heap[k] = w;
        k = j;
    }
    hh->heap[k] = v;
}

// Fill in the lengths and codes of a tree whose leaf frequencies are set,
// with no code longer than maxlen bits. Returns the largest coded symbol.
static int d_build(HuffHeap *hh, HuffNode *tree, int nsym, int maxlen) {
    hh->heap_len = 0;
    hh->heap_max = D_HEAP;
    hh->largest = -1;
    for (int n = 0; n < nsym; n++) {
        if (tree[n].freq) {
            hh->heap[++hh->heap_len] = n;
            hh->depth[n] = 0;
            hh->largest = n;
        } else {
            tree[n].len = 0;
        }
    }
    // A decoder needs a complete code, so every code gets at least two
    // symbols: one used symbol gets a partner, an unused code gets two.
    while (hh->heap_len < 2) {
        int n = hh->largest < 2 ? ++hh->largest : 0;
        hh->heap[++hh->heap_len] = n;
        tree[n].freq = 1;
        hh->depth[n] = 0;
    }
    for (int k = hh->heap_len / 2; k >= 1; k--) d_pqdown(hh, tree, k);

    // Huffman's construction: join the two least frequent nodes under a new
    // node until one tree is left.
    int node = nsym;
    do {
        int n = hh->heap[1];
        hh->heap[1] = hh->heap[hh->heap_len--];
        d_pqdown(hh, tree, 1);
        int m = hh->heap[1];
        hh->heap[--hh->heap_max] = n;
        hh->heap[--hh->heap_max] = m;
        tree[node].freq = tree[n].freq + tree[m].freq;
        hh->depth[node] =
            (uint16_t)((hh->depth[n] > hh->depth[m] ? hh->depth[n] : hh->depth[m]) + 1);
        tree[n].parent = tree[m].parent = (uint16_t)node;
        hh->heap[1] = node++;
        d_pqdown(hh, tree, 1);
    } while (hh->heap_len >= 2);
    hh->heap[--hh->heap_max] = hh->heap[1];

    // Lengths, parents first: a node is one deeper than its parent. Nodes
    // deeper than maxlen are cut to maxlen and counted as overflow.
    int bl_count[16] = {0};
    int overflow = 0;
    tree[hh->heap[hh->heap_max]].len = 0;
    for (int h = hh->heap_max + 1; h < D_HEAP; h++) {
        int n = hh->heap[h];
        int bits = tree[tree[n].parent].len + 1;
        if (bits > maxlen) {
            bits = maxlen;
            overflow++;
        }
        tree[n].len = (int16_t)bits;
        if (n <= hh->largest) bl_count[bits]++;
    }
    if (overflow) {
        // The cut code is over-subscribed. Each round moves a leaf from the
        // deepest level below maxlen one level down, where it gets an
        // overflowed leaf as its brother: two overflow items are settled.
        do {
            int bits = maxlen - 1;
            while (bl_count[bits] == 0) bits--;
            bl_count[bits]--;
            bl_count[bits + 1] += 2;
            bl_count[maxlen]--;
            overflow -= 2;
        } while (overflow > 0);
        // Hand the lengths out again, longest first, to the leaves in the
        // order they left the heap (least frequent first).
        int h = D_HEAP;
        for (int bits = maxlen; bits != 0; bits--) {
            int n = bl_count[bits];
            while (n != 0) {
                int m = hh->heap[--h];
                if (m > hh->largest) continue;
                tree[m].len = (int16_t)bits;
                n--;
            }
        }
    }

    // Canonical codes: within one length, codes rise with the symbol; the
    // first code of each length follows the last of the length before.
    int count[16] = {0};
    for (int n = 0; n <= hh->largest; n++)
        if (tree[n].len) count[tree[n].len]++;
    uint32_t next_code[16] = {0};
    for (int b = 2; b <= 15; b++) next_code[b] = (next_code[b - 1] + (uint32_t)count[b - 1]) << 1;
    for (int n = 0; n < nsym; n++) {
        int len = n <= hh->largest ? tree[n].len : 0;
        if (len == 0) {
            tree[n].code = 0;
            continue;
        }
        uint32_t c = next_code[len]++, r = 0;
        for (int i = 0; i < len; i++, c >>= 1) r = (r << 1) | (c & 1);
        tree[n].code = (uint16_t)r;
    }
    return hh->largest;
}

// The run-length coding of a tree's lengths (symbols 0..largest; the entry
// after largest holds the guard -1, which ends the last run). A run of
// `count` equal lengths `cur` goes out as:
//   fewer than the run's minimum: cur, count times;
//   a non-zero length: cur once if it differs from the previous run's
//       length, then 16 for the rest (3..6);
//   zeros: 17 for 3..10 of them, 18 for 11..138.
// The limits (maximum, minimum) after a run depend on what follows it:
// (138, 3) before zeros, (6, 3) when the next run repeats the same length
// (16 can follow directly), else (7, 4), one more, since the length itself
// goes first.
// Calls run(cur, count, prev, min_count) for each run of the lengths, in
// order: the one walk that both counting the code-length symbols and sending
// them follow, so that the two cannot cut the runs differently.
template <class Run>
static inline void d_tree_runs(const HuffNode *tree, int largest, Run run) {
    int prev = -1, next = tree[0].len, count = 0;
    int max_count = next == 0 ? 138 : 7, min_count = next == 0 ? 3 : 4;
    for (int n = 0; n <= largest; n++) {
        int cur = next;
        next = tree[n + 1].len;
        if (++count < max_count && cur == next) continue;
        run(cur, count, prev, min_count);
        count = 0;
        prev = cur;
        if (next == 0)
            max_count = 138, min_count = 3;
        else if (cur == next)
            max_count = 6, min_count = 3;
        else
            max_count = 7, min_count = 4;
    }
}

static void d_scan_tree(const HuffNode *tree, int largest, HuffNode *bl) {
    d_tree_runs(tree, largest, [bl](int cur, int count, int prev, int min_count) {
        if (count < min_count) {
            bl[cur].freq += (uint32_t)count;
        } else if (cur != 0) {
            if (cur != prev) bl[cur].freq++;
            bl[16].freq++;
        } else if (count <= 10) {
            bl[17].freq++;
        } else {
            bl[18].freq++;
        }
    });
}

static void d_send_tree(DeflateSink *s, const HuffNode *tree, int largest, const HuffNode *bl) {
    d_tree_runs(tree, largest, [s, bl](int cur, int count, int prev, int min_count) {
        if (count < min_count) {
            do ds_put(s, bl[cur].code, bl[cur].len);
            while (--count != 0);
        } else if (cur != 0) {
            if (cur != prev) {
                ds_put(s, bl[cur].code, bl[cur].len);
                count--;
            }
            ds_put(s, bl[16].code, bl[16].len);
            ds_put(s, (uint32_t)(count - 3), 2);
        } else if (count <= 10) {
            ds_put(s, bl[17].code, bl[17].len);
            ds_put(s, (uint32_t)(count - 3), 3);
        } else {
            ds_put(s, bl[18].code, bl[18].len);
            ds_put(s, (uint32_t)(count - 11), 7);
        }
    });
}

// How many bytes from the fourth on agree at p and q, counting the three
// known to agree, up to maxl: eight at a time, the first difference found
// by the lowest set bit of the two words' difference.
static inline uint32_t d_match_len(const unsigned char *p, const unsigned char *q, uint32_t maxl) {
    uint32_t l = 3;
    while (l + 8 <= maxl) {
        uint64_t a, b;
        memcpy(&a, p + l, 8);
        memcpy(&b, q + l, 8);
        uint64_t x = a ^ b;
        if (x) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return l + (uint32_t)(__builtin_ctzll(x) >> 3);
#else
            return l + (uint32_t)(__builtin_clzll(x) >> 3);
#endif
        }
        l += 8;
    }
    while (l < maxl && p[l] == q[l]) l++;
    return l;
}

static uint32_t d_hash(const unsigned char *p) {
    return (((uint32_t)p[0] * 31 + p[1]) * 31 + p[2]) & D_WMASK;
}

// Compress one block of at most 65,536 bytes into one dynamic block.
// 0, or -1 when the symbol buffer cannot be had or the output stopped growing.
static int d_emit_block(DeflateSink *s, const unsigned char *b, uint32_t n, int last) {
    HuffNode lt[2 * D_LITLEN], dt[2 * D_DIST + 1], bt[2 * D_BL + 1];
    memset(lt, 0, sizeof lt);
    memset(dt, 0, sizeof dt);
    memset(bt, 0, sizeof bt);
    // No match reaches into an earlier block.
    // A chain is followed only from d_head and each position's d_prev entry
    // is set when the position goes in, so d_prev needs no clearing.
    int32_t *d_head = s->head, *d_prev = s->prev;
    // Only the entries of the block's own hashes are ever read: a short
    // block clears those rather than the table (most streams the output
    // compresses are a few hundred bytes).
    if (!s->head_clean && n < D_WINDOW / 8) {
        for (uint32_t p = 0; p + D_MIN_MATCH <= n; p++) d_head[d_hash(b + p)] = 0;
    } else if (!s->head_clean) {
        memset(d_head, 0, D_WINDOW * sizeof *d_head);
    }
    s->head_clean = 0;
    LzSymbol *sym = (LzSymbol *)malloc((n ? n : 1) * sizeof(LzSymbol));
    if (!sym) return -1;
    uint32_t nsym = 0;
    lt[256].freq = 1;

    // Greedy parse: at each position take the longest match among the
    // chain's candidates (the nearest one among equally long matches), or
    // the literal when no match of 3 bytes or more is found.
    uint32_t i = 0;
    while (i < n) {
        uint32_t best = 0, dist = 0, h = 0;
        if (i + D_MIN_MATCH <= n) {
            h = d_hash(b + i);
            int32_t limit = i > D_WINDOW - 1 ? (int32_t)(i - D_WINDOW) : 0;
            uint32_t maxl = n - i < D_MAX_MATCH ? n - i : D_MAX_MATCH;
            int32_t f = d_head[h];
            for (int chain = 0; f > limit && chain < s->max_chain; chain++) {
                const unsigned char *p = b + f, *q = b + i;
                // A candidate that differs at the byte after the best match
                // so far cannot beat it.
                if (p[best] == q[best] && p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) {
                    uint32_t l = d_match_len(p, q, maxl);
                    if (l > best && l > 2) {
                        best = l;
                        dist = i - (uint32_t)f;
                        if (l == maxl) break;  // nothing longer exists here
                    }
                }
                f = d_prev[f & D_WMASK];
            }
        }
        uint32_t adv;
        if (best >= D_MIN_MATCH) {
            sym[nsym].len = (uint16_t)best;
            sym[nsym].dist = (uint16_t)dist;
            lt[257 + kSym.len[best]].freq++;
            dt[d_dist_code(dist)].freq++;
            adv = best;
        } else {
            sym[nsym].len = 0;
            sym[nsym].dist = b[i];
            lt[b[i]].freq++;
            adv = 1;
        }
        nsym++;
        // A fast chain leaves out the positions inside a long match: they
        // cost as much to insert as they give later (zlib's fast levels do
        // the same).
        uint32_t ins_end = s->max_chain < D_MAX_CHAIN && adv > D_INSERT_MAX ? i + 1 : i + adv;
        for (uint32_t p = i; p < ins_end && p + D_MIN_MATCH <= n; p++) {
            uint32_t hp = p == i ? h : d_hash(b + p);
            d_prev[p & D_WMASK] = d_head[hp];
            d_head[hp] = (int32_t)p;
        }
        i += adv;
    }

    // A short block clears the few entries it set rather than the table.
    if (n < D_WINDOW / 8) {
        for (uint32_t p = 0; p + D_MIN_MATCH <= n; p++) d_head[d_hash(b + p)] = 0;
        s->head_clean = 1;
    }

    HuffHeap hh;
    int lmax = d_build(&hh, lt, D_LITLEN, 15);
    int dmax = d_build(&hh, dt, D_DIST, 15);
    lt[lmax + 1].len = -1;  // guards that end the last run of lengths
    dt[dmax + 1].len = -1;
    d_scan_tree(lt, lmax, bt);
    d_scan_tree(dt, dmax, bt);
    d_build(&hh, bt, D_BL, 7);
    // Trailing code-length lengths that are zero need not be sent; at least
    // four are.
    int x = 3;
    for (int k = 18; k >= 4; k--)
        if (bt[kClenOrder[k]].len) {
            x = k;
            break;
        }

    // At most 16 bits per input byte (a match of 3 bytes takes at most 48
    // bits, a literal 15) and the header with its code lengths.
    ds_reserve(s, 2 * (uint64_t)n + 1024);
    ds_put(s, last ? 1u : 0u, 1);
    ds_put(s, 2, 2);
    ds_put(s, (uint32_t)(lmax - 256), 5);
    ds_put(s, (uint32_t)dmax, 5);
    ds_put(s, (uint32_t)(x - 3), 4);
    for (int k = 0; k <= x; k++) ds_put(s, (uint32_t)bt[kClenOrder[k]].len, 3);
    // The two sets of lengths are sent separately: no repeat runs from the
    // literal/length lengths into the distance lengths.
    d_send_tree(s, lt, lmax, bt);
    d_send_tree(s, dt, dmax, bt);

    for (uint32_t k = 0; k < nsym; k++) {
        const LzSymbol *y = &sym[k];
        if (y->len == 0) {
            ds_put(s, lt[y->dist].code, lt[y->dist].len);
            continue;
        }
        int lc = kSym.len[y->len];
        ds_put(s, lt[257 + lc].code, lt[257 + lc].len);
        if (kLenExtra[lc]) ds_put(s, (uint32_t)(y->len - kLenBase[lc]), kLenExtra[lc]);
        int dc = d_dist_code(y->dist);
        ds_put(s, dt[dc].code, dt[dc].len);
        if (kDistExtra[dc]) ds_put(s, (uint32_t)(y->dist - kDistBase[dc]), kDistExtra[dc]);
    }
    ds_put(s, lt[256].code, lt[256].len);
    free(sym);
    return s->failed ? -1 : 0;
}

long qv_deflate(const unsigned char *data, uint64_t len, unsigned char **out, uint64_t *out_len) {
    return qv_deflate_chain(data, len, D_MAX_CHAIN, out, out_len);
}

long qv_deflate_chain(const unsigned char *data, uint64_t len, int max_chain, unsigned char **out,
                      uint64_t *out_len) {
    DeflateSink s;
    s.bitbuf = 0;
    s.bitcnt = 0;
    s.count = 0;
    s.failed = 0;
    s.max_chain = max_chain < 1 ? 1 : max_chain;
    // Room for the stream at its likely size (content compresses to a
    // fifth or less); the output grows by doubling past it.
    uint64_t first = len / 4 + 4096;
    if (first > D_FIRST_OUT) first = D_FIRST_OUT;
    s.data = (unsigned char *)malloc((size_t)first);
    s.head = (int32_t *)malloc(2 * D_WINDOW * sizeof(int32_t));
    s.head_clean = 0;
    FreeOnExit<int32_t> free_chains(s.head);
    if (!s.data || !s.head) {
        free(s.data);
        return -1;
    }
    s.prev = s.head + D_WINDOW;
    s.cap = first;

    // CMF 0x78: method 8 (deflate), window 2^(7 + 8); FLG 0x01: level bits
    // 0, no dictionary, and 0x7801 is a multiple of 31.
    ds_reserve(&s, 2);
    ds_put(&s, 0x78, 8);
    ds_put(&s, 0x01, 8);

    int rc = 0;
    if (len == 0) {
        rc = d_emit_block(&s, data, 0, 1);
    } else {
        for (uint64_t at = 0; at < len && rc == 0; at += D_BLOCK) {
            uint32_t n = len - at < D_BLOCK ? (uint32_t)(len - at) : D_BLOCK;
            rc = d_emit_block(&s, data + at, n, at + n == len);
        }
    }
    if (rc == 0) {
        // The trailer starts on a byte boundary.
        ds_flush(&s);
        uint32_t adler = qv_adler32(data, len);
        for (int k = 24; k >= 0; k -= 8) ds_put(&s, (adler >> k) & 0xFF, 8);
        ds_flush(&s);
    }
    if (rc != 0 || s.failed) {
        free(s.data);
        return -1;
    }
    *out = s.data;
    *out_len = s.count;
    return 0;
}
