// The deflate encoder: every output is a valid zlib stream of the input (read
// back by zlib, by our own inflate, and by a small block parser here that
// exposes what the encoder chose: blocks, code lengths, literals and matches).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "codec/deflate.h"
#include "codec/inflate.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN 1
#endif
#endif

namespace {

using Bytes = std::vector<unsigned char>;

// ---------------------------------------------------------------------------
// A strict parser of the dynamic blocks that the encoder writes. Anything the
// encoder should never produce (another block type, an incomplete or
// over-subscribed code, a repeat past the end) marks the parse as bad.

struct Sym {
    int len;   // 0: literal
    int dist;  // literal: the byte
};

struct Block {
    bool last = false;
    int type = -1;
    int hlit = 0, hdist = 0, hclen = 0;
    std::vector<int> cl_lens;    // 19 code-length code lengths, by symbol
    std::vector<int> lit_lens;   // hlit entries
    std::vector<int> dist_lens;  // hdist entries
    std::vector<int> cl_syms;    // code-length symbols as they were read
    std::vector<Sym> syms;       // literals and matches, without end of block
    uint64_t begin = 0;          // offset of the block's first output byte
};

struct Parsed {
    bool ok = false;
    std::string why;
    std::vector<Block> blocks;
    Bytes out;
    size_t trailer_at = 0;  // first byte after the deflate data
};

struct Bits {
    const Bytes &in;
    size_t pos;
    uint32_t buf = 0;
    int cnt = 0;
    bool over = false;
    int get(int n) {
        while (cnt < n) {
            if (pos >= in.size()) {
                over = true;
                return 0;
            }
            buf |= (uint32_t)in[pos++] << cnt;
            cnt += 8;
        }
        int v = (int)(buf & ((1u << n) - 1));
        buf >>= n;
        cnt -= n;
        return v;
    }
};

// Canonical code from lengths; only complete codes are accepted.
struct Code {
    int count[16] = {0};
    std::vector<int> sym;
    bool build(const std::vector<int> &lens) {
        for (int l : lens) {
            if (l < 0 || l > 15) return false;
            count[l]++;
        }
        long left = 1;
        for (int l = 1; l <= 15; l++) {
            left = left * 2 - count[l];
            if (left < 0) return false;
        }
        if (left != 0) return false;
        int offs[16] = {0};
        for (int l = 1; l < 15; l++) offs[l + 1] = offs[l] + count[l];
        sym.assign(lens.size(), 0);
        for (size_t s = 0; s < lens.size(); s++)
            if (lens[s]) sym[offs[lens[s]]++] = (int)s;
        return true;
    }
    int decode(Bits &b) const {
        int code = 0, first = 0, index = 0;
        for (int l = 1; l <= 15; l++) {
            code |= b.get(1);
            if (b.over) return -1;
            if (code - count[l] < first) return sym[index + (code - first)];
            index += count[l];
            first = (first + count[l]) << 1;
            code <<= 1;
        }
        return -1;
    }
};

const int kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                           33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

Parsed parse_zlib(const Bytes &z) {
    Parsed r;
    if (z.size() < 6 || z[0] != 0x78 || z[1] != 0x01) {
        r.why = "header";
        return r;
    }
    Bits b{z, 2};
    for (;;) {
        Block blk;
        blk.begin = r.out.size();
        blk.last = b.get(1);
        blk.type = b.get(2);
        if (blk.type != 2) {
            r.why = "block type " + std::to_string(blk.type);
            return r;
        }
        blk.hlit = b.get(5) + 257;
        blk.hdist = b.get(5) + 1;
        blk.hclen = b.get(4) + 4;
        blk.cl_lens.assign(19, 0);
        for (int i = 0; i < blk.hclen; i++) blk.cl_lens[kOrder[i]] = b.get(3);
        Code cl;
        if (!cl.build(blk.cl_lens)) {
            r.why = "code-length code not complete";
            return r;
        }
        std::vector<int> lens;
        while ((int)lens.size() < blk.hlit + blk.hdist) {
            int s = cl.decode(b);
            if (s < 0) {
                r.why = "bad code-length symbol";
                return r;
            }
            blk.cl_syms.push_back(s);
            int rep = 0, val = 0;
            if (s < 16) {
                lens.push_back(s);
                continue;
            }
            if (s == 16) {
                if (lens.empty()) {
                    r.why = "repeat without a length";
                    return r;
                }
                val = lens.back();
                rep = 3 + b.get(2);
            } else if (s == 17) {
                rep = 3 + b.get(3);
            } else {
                rep = 11 + b.get(7);
            }
            // A run never crosses from the literal/length lengths into the
            // distance lengths.
            if ((int)lens.size() < blk.hlit && (int)lens.size() + rep > blk.hlit) {
                r.why = "repeat across the two sets";
                return r;
            }
            if ((int)lens.size() + rep > blk.hlit + blk.hdist) {
                r.why = "repeat past the end";
                return r;
            }
            lens.insert(lens.end(), rep, val);
        }
        blk.lit_lens.assign(lens.begin(), lens.begin() + blk.hlit);
        blk.dist_lens.assign(lens.begin() + blk.hlit, lens.end());
        Code lc, dc;
        if (!lc.build(blk.lit_lens) || !dc.build(blk.dist_lens)) {
            r.why = "literal/length or distance code not complete";
            return r;
        }
        for (;;) {
            int s = lc.decode(b);
            if (s < 0 || s > 285) {
                r.why = "bad literal/length symbol";
                return r;
            }
            if (s < 256) {
                blk.syms.push_back({0, s});
                r.out.push_back((unsigned char)s);
                continue;
            }
            if (s == 256) break;
            int len = kLenBase[s - 257] + b.get(kLenExtra[s - 257]);
            int d = dc.decode(b);
            if (d < 0 || d > 29) {
                r.why = "bad distance symbol";
                return r;
            }
            int dist = kDistBase[d] + b.get(kDistExtra[d]);
            if ((uint64_t)dist > r.out.size() - blk.begin) {
                r.why = "match reaches before its block";
                return r;
            }
            blk.syms.push_back({len, dist});
            for (int k = 0; k < len; k++) r.out.push_back(r.out[r.out.size() - dist]);
        }
        if (b.over) {
            r.why = "input ran out";
            return r;
        }
        bool last = blk.last;
        r.blocks.push_back(std::move(blk));
        if (last) break;
    }
    r.trailer_at = b.pos;  // the pad bits of the last byte are dropped
    r.ok = true;
    return r;
}

// ---------------------------------------------------------------------------

// chain 0: qv_deflate; else qv_deflate_chain with that chain.
Bytes deflate_ok(const Bytes &in, int chain = 0) {
    unsigned char *out = nullptr;
    uint64_t out_len = 0;
    EXPECT_EQ(chain ? qv_deflate_chain(in.data(), in.size(), chain, &out, &out_len)
                    : qv_deflate(in.data(), in.size(), &out, &out_len),
              0);
    Bytes z(out, out + out_len);
    free(out);
    return z;
}

Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    Bytes v(n);
    for (auto &c : v) c = (unsigned char)g();
    return v;
}

Bytes text_bytes(size_t n) {
    static const char *words[] = {"the ",       "archive ", "keeps ",    "every ",  "page ",
                                  "of ",        "a ",       "document ", "and ",    "its ",
                                  "fonts ",     "colour ",  "profile ",  "stream ", "object ",
                                  "reference ", "table.\n", "PDF/A ",    "1b ",     "2b "};
    std::mt19937 g(7);
    Bytes v;
    while (v.size() < n) {
        const char *w = words[g() % 20];
        v.insert(v.end(), w, w + strlen(w));
    }
    v.resize(n);
    return v;
}

// Bytes whose values have probabilities 2^-L, L spread around 8 (a rough
// normal law of the given width), each value drawn independently: their
// optimal codes are deep, and the lengths of those codes are uneven.
// Only std::mt19937, whose output the standard fixes, so the bytes are the
// same everywhere.
Bytes spread_bytes(size_t n, uint32_t seed, double spread) {
    std::mt19937 g(seed);
    auto unit = [&g] { return (g() >> 8) * (1.0 / 16777216.0); };
    std::vector<double> cum(256);
    double sum = 0;
    for (int v = 0; v < 256; v++) {
        double z = -6;
        for (int k = 0; k < 12; k++) z += unit();
        sum += std::pow(2.0, -(8 + spread * z));
        cum[v] = sum;
    }
    Bytes out(n);
    for (auto &c : out) {
        double u = unit() * sum;
        c = (unsigned char)(std::lower_bound(cum.begin(), cum.end(), u) - cum.begin());
    }
    return out;
}

// The deepest code that an optimal (unlimited) Huffman code for these
// frequencies needs, breaking ties towards the flatter tree.
int huffman_depth(const std::vector<uint64_t> &freq) {
    using Node = std::pair<uint64_t, int>;  // frequency, depth
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> q;
    for (uint64_t f : freq)
        if (f) q.push({f, 0});
    if (q.size() < 2) return 1;
    while (q.size() > 1) {
        Node a = q.top();
        q.pop();
        Node b = q.top();
        q.pop();
        q.push({a.first + b.first, std::max(a.second, b.second) + 1});
    }
    return q.top().second;
}

int max_of(const std::vector<int> &v) {
    int m = 0;
    for (int x : v) m = std::max(m, x);
    return m;
}

uint32_t trailer_of(const Bytes &z) {
    size_t n = z.size();
    return (uint32_t)z[n - 4] << 24 | (uint32_t)z[n - 3] << 16 | (uint32_t)z[n - 2] << 8 | z[n - 1];
}

// Every property a stream of ours must have, whatever the input.
void check_stream(const Bytes &in, const Bytes &z) {
    // zlib verifies the header check value and the Adler-32 trailer.
    Bytes back(in.size() + 1);
    uLongf back_len = back.size();
    ASSERT_EQ(uncompress(back.data(), &back_len, z.data(), z.size()), Z_OK);
    ASSERT_EQ(back_len, in.size());
    EXPECT_TRUE(std::equal(in.begin(), in.end(), back.begin()));
    EXPECT_EQ(trailer_of(z), adler32(adler32(0, nullptr, 0), in.data(), (uInt)in.size()));

    Bytes own(in.size() + 1);
    uint64_t produced = 0;
    ASSERT_EQ(inflate_decompress(z.data(), z.size(), own.data(), own.size(), &produced), 0);
    ASSERT_EQ(produced, in.size());
    EXPECT_TRUE(std::equal(in.begin(), in.end(), own.begin()));

    Parsed p = parse_zlib(z);
    ASSERT_TRUE(p.ok) << p.why;
    EXPECT_EQ(p.out, in);
    EXPECT_EQ(p.trailer_at + 4, z.size()) << "trailer right after the byte-aligned deflate data";
    size_t want_blocks = in.empty() ? 1 : (in.size() + 65535) / 65536;
    ASSERT_EQ(p.blocks.size(), want_blocks);
    for (size_t i = 0; i < p.blocks.size(); i++) {
        const Block &b = p.blocks[i];
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_EQ(b.last, i + 1 == p.blocks.size());
        EXPECT_EQ(b.begin, i * 65536);
        EXPECT_LE(max_of(b.cl_lens), 7);
        EXPECT_LE(max_of(b.lit_lens), 15);
        EXPECT_LE(max_of(b.dist_lens), 15);
        EXPECT_GT(b.lit_lens[256], 0);
        for (const Sym &s : b.syms)
            if (s.len) {
                EXPECT_LE(s.dist, 32767);
                EXPECT_GE(s.len, 3);
                EXPECT_LE(s.len, 258);
            }
    }
}

TEST(Deflate, RoundTripsManyInputs) {
    struct Case {
        const char *name;
        Bytes in;
    };
    Bytes two_blocks_same = random_bytes(65536, 3);
    two_blocks_same.insert(two_blocks_same.end(), two_blocks_same.begin(), two_blocks_same.end());
    Bytes runs;
    for (int i = 0; i < 200000; i++)
        runs.insert(runs.end(), (size_t)(i % 300) + 1, (unsigned char)(i * 7));
    std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"1,000 equal bytes", Bytes(1000, 'x')},
        {"65,536 random bytes", random_bytes(65536, 1)},
        {"65,537 random bytes", random_bytes(65537, 2)},
        {"one block repeated: no match across blocks", two_blocks_same},
        {"3 MB random", random_bytes(3u << 20, 4)},
        {"2 MB text", text_bytes(2u << 20)},
        {"1 MB skewed", spread_bytes(1u << 20, 5, 2.5)},
        {"runs of every length", runs},
        {"all zero 300,000", Bytes(300000, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        check_stream(c.in, deflate_ok(c.in));
        // The writing chain, which leaves long matches' positions out, and
        // the shortest one.
        for (int chain : {kDeflateWriteChain, 1}) {
            SCOPED_TRACE("chain " + std::to_string(chain));
            check_stream(c.in, deflate_ok(c.in, chain));
        }
    }
}

TEST(Deflate, SameInputSameBytes) {
    Bytes a = text_bytes(300000), b = random_bytes(100000, 9);
    Bytes first = deflate_ok(a);
    deflate_ok(b);  // the hash tables are shared by all calls
    EXPECT_EQ(deflate_ok(a), first);
    EXPECT_EQ(deflate_ok(Bytes(1000, 'x')), deflate_ok(Bytes(1000, 'x')));
    Bytes fast = deflate_ok(a, kDeflateWriteChain);
    deflate_ok(b, kDeflateWriteChain);
    EXPECT_EQ(deflate_ok(a, kDeflateWriteChain), fast);
    // Longer chains find matches that shorter ones miss.
    EXPECT_LE(first.size(), fast.size());
    EXPECT_LE(fast.size(), deflate_ok(a, 1).size());
}

TEST(Deflate, EmptyInput) {
    Bytes z = deflate_ok({});
    ASSERT_GE(z.size(), 6u);
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0x01);
    EXPECT_EQ(Bytes(z.end() - 4, z.end()), (Bytes{0, 0, 0, 1}));
    Parsed p = parse_zlib(z);
    ASSERT_TRUE(p.ok) << p.why;
    ASSERT_EQ(p.blocks.size(), 1u);
    const Block &b = p.blocks[0];
    EXPECT_TRUE(b.last);
    EXPECT_TRUE(b.syms.empty());
    // Literal 0 stands beside the end-of-block symbol; the unused distance
    // code holds symbols 0 and 1.
    std::vector<int> lit(257, 0);
    lit[0] = lit[256] = 1;
    EXPECT_EQ(b.lit_lens, lit);
    EXPECT_EQ(b.dist_lens, (std::vector<int>{1, 1}));
    check_stream({}, z);
}

// The greedy parse, shown on small inputs: literals as bytes, matches as
// {length, distance}.
TEST(Deflate, ParseChoices) {
    struct Case {
        const char *name;
        std::string in;
        std::vector<std::pair<int, int>> syms;  // {0, byte} or {len, dist}
    };
    auto L = [](char c) { return std::make_pair(0, (int)(unsigned char)c); };
    std::vector<Case> cases = {
        {"position 0 is never a match source",
         "abcabcabc",
         {L('a'), L('b'), L('c'), L('a'), {5, 3}}},
        {"the nearest of equally long matches",
         "_abcQabcRabc",
         {L('_'), L('a'), L('b'), L('c'), L('Q'), {3, 4}, L('R'), {3, 4}}},
        {"a longer match beats a nearer one",
         "_abcdQabcRabcd",
         {L('_'), L('a'), L('b'), L('c'), L('d'), L('Q'), {3, 5}, L('R'), {4, 9}}},
        {"two bytes are no match", "_abXab", {L('_'), L('a'), L('b'), L('X'), L('a'), L('b')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes in(c.in.begin(), c.in.end());
        Parsed p = parse_zlib(deflate_ok(in));
        ASSERT_TRUE(p.ok) << p.why;
        ASSERT_EQ(p.blocks.size(), 1u);
        std::vector<std::pair<int, int>> got;
        for (const Sym &s : p.blocks[0].syms) got.push_back({s.len, s.dist});
        EXPECT_EQ(got, c.syms);
    }
}

TEST(Deflate, ThousandEqualBytes) {
    Parsed p = parse_zlib(deflate_ok(Bytes(1000, 'x')));
    ASSERT_TRUE(p.ok) << p.why;
    ASSERT_EQ(p.blocks.size(), 1u);
    std::vector<std::pair<int, int>> got;
    for (const Sym &s : p.blocks[0].syms) got.push_back({s.len, s.dist});
    std::vector<std::pair<int, int>> want = {{0, 'x'}, {0, 'x'}, {258, 1},
                                             {258, 1}, {258, 1}, {224, 1}};
    EXPECT_EQ(got, want);
}

TEST(Deflate, BlockBoundaries) {
    // 65,536 bytes are one block; one more byte is a second block with one
    // literal, even when it repeats what came just before.
    Bytes in(65537, 'z');
    Parsed p = parse_zlib(deflate_ok(Bytes(in.begin(), in.begin() + 65536)));
    ASSERT_TRUE(p.ok) << p.why;
    EXPECT_EQ(p.blocks.size(), 1u);
    p = parse_zlib(deflate_ok(in));
    ASSERT_TRUE(p.ok) << p.why;
    ASSERT_EQ(p.blocks.size(), 2u);
    EXPECT_FALSE(p.blocks[0].last);
    EXPECT_TRUE(p.blocks[1].last);
    ASSERT_EQ(p.blocks[1].syms.size(), 1u);
    EXPECT_EQ(p.blocks[1].syms[0].len, 0);
    EXPECT_EQ(p.blocks[1].syms[0].dist, 'z');
}

// A 300-byte random run repeated `gap` bytes later, random bytes between.
TEST(Deflate, WindowReachesBack32767) {
    for (int gap : {32767, 32768}) {
        SCOPED_TRACE(gap);
        Bytes in = random_bytes(100 + gap + 300, 11);
        std::copy(in.begin() + 100, in.begin() + 400, in.begin() + 100 + gap);
        Parsed p = parse_zlib(deflate_ok(in));
        ASSERT_TRUE(p.ok) << p.why;
        ASSERT_EQ(p.out, in);
        ASSERT_EQ(p.blocks.size(), 1u);
        int far = 0, longest = 0;
        for (const Sym &s : p.blocks[0].syms) {
            if (s.len && s.dist >= 32767) far++;
            longest = std::max(longest, s.len);
        }
        if (gap == 32767) {
            EXPECT_EQ(far, 2) << "258 + 42 bytes 32,767 back";
            EXPECT_EQ(longest, 258);
        } else {
            EXPECT_EQ(far, 0);
            EXPECT_LT(longest, 10) << "only chance matches in random bytes";
        }
    }
}

// Frequencies skewed so far that an optimal code would be deeper than the
// format allows: the encoder limits the lengths (checked by check_stream)
// and keeps every code complete (checked by the parser).
TEST(Deflate, LimitsCodeLengths) {
    int lit_depth = 0, cl_depth = 0;
    for (int seed = 1; seed <= 3; seed++) {
        for (double spread : {1.0, 2.5}) {
            Bytes in = spread_bytes(4 * 65536, (uint32_t)seed, spread);
            Bytes z = deflate_ok(in);
            check_stream(in, z);
            Parsed p = parse_zlib(z);
            ASSERT_TRUE(p.ok) << p.why;
            for (const Block &b : p.blocks) {
                std::vector<uint64_t> lf(286, 0), cf(19, 0);
                for (const Sym &s : b.syms) {
                    if (!s.len) {
                        lf[s.dist]++;
                        continue;
                    }
                    int k = 28;
                    while (kLenBase[k] > s.len) k--;
                    lf[257 + k]++;
                }
                lf[256]++;
                for (int s : b.cl_syms) cf[s]++;
                lit_depth = std::max(lit_depth, huffman_depth(lf));
                cl_depth = std::max(cl_depth, huffman_depth(cf));
            }
        }
    }
    // The inputs must still need the limiting, or this test shows nothing.
    EXPECT_GT(lit_depth, 15);
    EXPECT_GT(cl_depth, 7);
}

// When the output cannot grow, the call fails cleanly: -1, the outputs
// untouched, nothing written through a missing buffer. Shown in a child
// process whose address space is capped so that the output's doubling runs
// out of memory.
TEST(Deflate, OutputGrowthFailureGivesMinusOne) {
#ifdef QV_ASAN
    GTEST_SKIP() << "the address-space cap cannot be used under AddressSanitizer";
#else
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Incompressible input: the output passes 64 MiB, so its block must
        // double to 128 MiB, which the cap does not leave room for.
        size_t n = 80u << 20;
        unsigned char *in = (unsigned char *)malloc(n);
        if (!in) _exit(10);
        uint32_t x = 1;
        for (size_t i = 0; i < n; i++) {
            x = x * 1103515245u + 12345u;
            in[i] = (unsigned char)(x >> 24);
        }
        long pages = 0;
        if (FILE *f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &pages) != 1) pages = 0;
            fclose(f);
        }
        if (pages <= 0) _exit(11);
        rlim_t cap = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (100u << 20);
        struct rlimit rl = {cap, cap};
        if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(12);
        unsigned char *out = (unsigned char *)&x;  // must stay as it is
        uint64_t out_len = 7;
        long rc = qv_deflate(in, n, &out, &out_len);
        _exit(rc == -1 && out == (unsigned char *)&x && out_len == 7 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace

// The checksum agrees with zlib's over lengths on both sides of the
// sixteen-byte steps and of the 5,552-byte runs, for bytes of 255 (the
// largest sums) and for varied bytes, and continued over pieces of any
// size it is the checksum of the whole.
TEST(Adler32, AgreesWithZlibWholeAndInPieces) {
    Bytes ones(20000, 255), varied(20000);
    for (size_t i = 0; i < varied.size(); i++) varied[i] = (unsigned char)(i * 7919 >> 3);
    for (const Bytes *in : {&ones, &varied})
        for (size_t n : {0u, 1u, 15u, 16u, 17u, 5551u, 5552u, 5553u, 5568u, 11104u, 20000u}) {
            SCOPED_TRACE(n);
            uint32_t want = (uint32_t)adler32(adler32(0, nullptr, 0), in->data(), (uInt)n);
            EXPECT_EQ(qv_adler32(in->data(), n), want);
            for (size_t cut : {size_t(1), size_t(13), size_t(5000)}) {
                uint32_t a = 1;
                for (size_t at = 0; at < n; at += cut)
                    a = qv_adler32_update(a, in->data() + at, std::min(cut, n - at));
                EXPECT_EQ(a, want) << "pieces of " << cut;
            }
        }
}
