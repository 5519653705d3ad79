// The stream filter decoders and predictors, against known vectors and
// against qpdf's decoding of the same streams.
#include "codec/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/inflate.h"
#include "support/fixture.h"
#include "support/inflate_util.h"

namespace {

using Decoder = int (*)(const unsigned char *, uint64_t, unsigned char *, uint64_t, uint64_t *);

// Decoder has no room for lzw_decode's extra argument, so lzw1 and lzw0 fix it at 1 and 0. It has
// to match the /EarlyChange the stream was encoded with, and streams whose dictionary doesn't name
// that key go with lzw1.
int lzw1(const unsigned char *s, uint64_t n, unsigned char *d, uint64_t c, uint64_t *p) {
    return lzw_decode(s, n, d, c, 1, p);
}
int lzw0(const unsigned char *s, uint64_t n, unsigned char *d, uint64_t c, uint64_t *p) {
    return lzw_decode(s, n, d, c, 0, p);
}
// Unlike the other decoders here, this one may also return kInflateCutShort. dec() counts every
// nonzero result as a failure, so flate is called directly where that result matters.
int flate(const unsigned char *s, uint64_t n, unsigned char *d, uint64_t c, uint64_t *p) {
    return inflate_decompress(s, n, d, c, p);
}

// Decodes with a heap destination of exactly cap bytes; "<fail>" for -1.
std::string dec(Decoder f, const std::string &in, uint64_t cap) {
    // An empty vector may hand out a null pointer, so a capacity of 0 still gets one byte of
    // storage while the decoder is told 0.
    std::vector<unsigned char> dst(cap ? cap : 1);
    // The starting value is deliberately not 0: a decoder that fails without resetting the count
    // is caught by the check below.
    uint64_t produced = 99;
    int r = f((const unsigned char *)in.data(), in.size(), dst.data(), cap, &produced);
    if (r != 0) {
        EXPECT_EQ(produced, 0u);
        return "<fail>";
    }
    return std::string((const char *)dst.data(), produced);
}
// The roomy default of 1 MiB keeps capacity from deciding the result in the known-vector cases.
std::string dec(Decoder f, const std::string &in) { return dec(f, in, 1 << 20); }

std::string text(size_t n) {
    std::string s;
    uint32_t x = 1;
    while (s.size() < n) {
        // Unsigned arithmetic wraps, so the sequence is the same on every platform and each run of
        // the tests sees the same bytes.
        x = x * 1103515245u + 12345u;
        s += "BT /F1 12 Tf (page " + std::to_string(x % 97) + ") Tj ET\n";
        if (x % 7 == 0) s += std::string(x % 300, (char)(x >> 24));  // runs, zero runs
    }
    // The loop overshoots by part of a line or run; cutting back gives exactly n bytes, which the
    // capacity tests count on.
    s.resize(n);
    return s;
}
std::string noise(size_t n, uint32_t seed = 5) {
    std::string s(n, '\0');
    for (auto &c : s) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after very short
        // periods, which would make the noise compressible.
        c = (char)(seed >> 24);
    }
    return s;
}

// Nine-bit LZW codes, most significant bit first.
std::string pack9(const std::vector<int> &codes) {
    // Codes must be below 512, and a list must stay short enough that the decoder doesn't move on
    // to 10-bit codes. Example: {256, 'A'} is 100000000 001000001, which packs to 80 10 40 in hex,
    // the last six bits being padding.
    std::string out;
    uint32_t acc = 0;
    int n = 0;
    for (int c : codes) {
        acc = acc << 9 | (uint32_t)c;
        n += 9;
        while (n >= 8) {
            // Up to 16 bits can be pending here. The cast keeps the low eight of the shifted
            // value, dropping bits that were already written.
            out += (char)(acc >> (n - 8));
            n -= 8;
        }
        acc &= (1u << n) - 1;
    }
    if (n) out += (char)(acc << (8 - n));
    return out;
}

TEST(Filters, KnownVectorsAndDamage) {
    // The last byte holds only end-code bits and padding.
    std::string lzw_no_eod = fxf::lzw_encode("-----A---B");
    lzw_no_eod.pop_back();
    struct V {
        const char *name;
        Decoder f;
        std::string in, out;
    };
    // Damage is not a failure in these cases: the decoder returns 0 with what it had so far, so
    // none expects "<fail>". An ASCII85 group broken by a bad byte is dropped whole. In the last
    // LZW case 258 first means "AB"; after the clear it is the code just being defined, so 'C',
    // 258 gives "C" and "CC". Literals are split after a hex escape because following letters such
    // as "abc" would be read as more hex digits, and explicit lengths keep embedded zero bytes.
    const V cases[] = {
        {"ahx: whitespace and case", ahx_decode, "48 65\n6C6c\t6F>", "Hello"},
        {"ahx: odd final digit", ahx_decode, "414>", "A@"},
        {"ahx: no end marker", ahx_decode, "4142 4", "AB@"},
        {"ahx: data after the end", ahx_decode, "4142>4344", "AB"},
        {"ahx: bad byte ends decoding", ahx_decode, "4142x4344", "AB"},
        {"ahx: empty", ahx_decode, ">", ""},
        {"a85: groups", a85_decode, "87cURD_*#TDfTZ)+Wpab!!%7h~>",
         std::string("Hello, world! \0\0\0\0xy", 20)},
        {"a85: z and whitespace", a85_decode, "z 87c\nUR z~>",
         std::string("\0\0\0\0Hell\0\0\0\0", 12)},
        {"a85: final group of two", a85_decode, "87~>", "H"},
        {"a85: lone final character", a85_decode, "87cURD~>", "Hell"},
        {"a85: ~ without >", a85_decode, "87cUR~", "Hell"},
        {"a85: z inside a group", a85_decode, "87cURD]zi,", "Hell"},
        {"a85: group above 2^32", a85_decode, "87cURuuuuu87cUR~>", "Hell"},
        {"a85: largest group", a85_decode, "s8W-!~>", "\xff\xff\xff\xff"},
        {"a85: bad byte", a85_decode, "87cURD]i,v~>", "Hell"},
        {"rl: literal and repeat", rl_decode,
         "\x02"
         "abc\xfeX\x80junk",
         "abcXXX"},
        {"rl: longest runs", rl_decode, std::string("\x81Z", 2), std::string(128, 'Z')},
        {"rl: cut literal", rl_decode,
         "\x05"
         "ab",
         "ab"},
        {"rl: repeat without its byte", rl_decode, std::string("\x00q\xfe", 3), "q"},
        {"lzw: KwKwK and end code", lzw1, fxf::lzw_encode("aaaaaaaaaaabababab"),
         "aaaaaaaaaaabababab"},
        {"lzw: no end code", lzw1, lzw_no_eod, "-----A---B"},
        {"lzw: code beyond the table", lzw1, pack9({256, 'A', 'B', 300, 'C'}), "AB"},
        {"lzw: string code first", lzw1, pack9({256, 258, 'A'}), ""},
        {"lzw: clear restarts", lzw1, pack9({256, 'A', 'B', 258, 256, 'C', 258, 257}), "ABABCCC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dec(c.f, c.in), c.out);
    }
}

// Output exactly filling the destination succeeds; one byte less fails.
TEST(Filters, CapacityIsExact) {
    const std::string data = text(5000);
    const struct {
        const char *name;
        Decoder f;
        std::string enc;
    } cases[] = {
        {"ahx", ahx_decode, fxf::ahx_encode(data)},
        {"a85", a85_decode, fxf::a85_encode(data)},
        {"a85 zeros", a85_decode, fxf::a85_encode(std::string(64, '\0'))},
        {"rl", rl_decode, fxf::rl_encode(data)},
        {"lzw", lzw1, fxf::lzw_encode(data)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The expected bytes are picked by case name, so renaming "a85 zeros" means changing this
        // comparison too.
        std::string want = std::string(c.name) == "a85 zeros" ? std::string(64, '\0') : data;
        EXPECT_EQ(dec(c.f, c.enc, want.size()), want);
        // Too small a destination must give an error, not shortened output.
        EXPECT_EQ(dec(c.f, c.enc, want.size() - 1), "<fail>");
    }
    // The bounds hold for the densest encodings.
    EXPECT_LE(64u, a85_bound(16));  // "zzzzzzzzzzzzzzzz"
    // A repeat takes two bytes, a length and a value, and yields at most 128, so 100 bytes can
    // hold 50 such runs.
    EXPECT_LE(128u * 50, rl_bound(100));
    EXPECT_LE(50u, ahx_bound(100));
}

// The dictionary tells qpdf how to decode, while f and pp tell our side. They must describe the
// same encoding, or the two results are not comparable.
struct QCase {
    std::string name, dict;  // dictionary entries for qpdf
    std::string enc;         // the stream data
    std::string want;        // the original bytes
    Decoder f;
    PredictorParams pp;
};

// The fields are 64-bit and filled by position, so impossible values such as 0 or -4 reach
// predictor_undo unchanged.
PredictorParams pred(int64_t p, int64_t colors, int64_t bpc, int64_t columns) {
    return PredictorParams{p, colors, bpc, columns};
}
std::string parms(const PredictorParams &p) {
    return "/DecodeParms << /Predictor " + std::to_string(p.predictor) + " /Colors " +
        std::to_string(p.colors) + " /BitsPerComponent " + std::to_string(p.bpc) + " /Columns " +
        std::to_string(p.columns) + " >>";
}

// Every case is decoded by qpdf and by our decoder (plus predictor reversal);
// both must give the original bytes.
void check_against_qpdf(const std::vector<QCase> &cases) {
    // The skip returns from this helper only. The calling test goes on with whatever follows the
    // call.
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    std::vector<std::pair<std::string, std::string>> streams;
    for (const auto &c : cases) streams.push_back({c.dict, c.enc});
    std::vector<std::string> q = fxf::qpdf_decode(streams);
    // Results are matched to cases by index, so a short list must stop here before q[i] is read.
    ASSERT_EQ(q.size(), cases.size()) << "qpdf is needed for this test";
    for (size_t i = 0; i < cases.size(); i++) {
        const QCase &c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(q[i].size(), c.want.size());
        // Checking qpdf first keeps a mistake shared by the test's encoder and our decoder from
        // passing. Comparing inside EXPECT_TRUE also keeps large binary strings out of the failure
        // message.
        EXPECT_TRUE(q[i] == c.want) << "qpdf disagrees with the test's encoder";
        // PNG data carries one tag byte per row before the predictor is undone. With one-byte rows
        // that doubles the size: 40 image bytes arrive as 80.
        std::vector<unsigned char> dst(c.want.size() * 2 + 64);
        uint64_t produced = 0;
        ASSERT_EQ(c.f((const unsigned char *)c.enc.data(), c.enc.size(), dst.data(), dst.size(),
                      &produced),
                  0);
        // This works in place and lowers produced as tags are removed, so the result must be read
        // with the updated count. It runs for every case, so the parameters of plain streams must
        // leave the data alone.
        ASSERT_EQ(predictor_undo(dst.data(), &produced, &c.pp), 0);
        std::string got((const char *)dst.data(), produced);
        EXPECT_EQ(got.size(), c.want.size());
        EXPECT_TRUE(got == c.want);
    }
}

TEST(Filters, DecodersAgreeWithQpdf) {
    PredictorParams none;
    predictor_defaults(&none);
    // The 3000 zeros start at offset 20000, a multiple of four, so they form 750 whole all-zero
    // ASCII85 groups, and "end" leaves a final group of three bytes.
    const std::string t = text(150000), z = noise(20000) + std::string(3000, '\0') + "end";
    std::vector<QCase> cases = {
        {"ahx text", "/Filter /ASCIIHexDecode", fxf::ahx_encode(t), t, ahx_decode, none},
        {"ahx noise", "/Filter /AHx", fxf::ahx_encode(z), z, ahx_decode, none},
        {"a85 text", "/Filter /ASCII85Decode", fxf::a85_encode(t), t, a85_decode, none},
        {"a85 noise and zeros", "/Filter /A85", fxf::a85_encode(z), z, a85_decode, none},
        {"a85 one byte tail", "/Filter /A85", fxf::a85_encode(z + "1"), z + "1", a85_decode, none},
        {"rl text", "/Filter /RunLengthDecode", fxf::rl_encode(t), t, rl_decode, none},
        {"rl noise", "/Filter /RL", fxf::rl_encode(z), z, rl_decode, none},
        // Long enough to widen the codes to 12 bits and clear the table.
        {"lzw text", "/Filter /LZWDecode", fxf::lzw_encode(t), t, lzw1, none},
        {"lzw noise", "/Filter /LZW", fxf::lzw_encode(z), z, lzw1, none},
        {"lzw early change 0", "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>",
         fxf::lzw_encode(t, 0), t, lzw0, none},
    };
    check_against_qpdf(cases);
    // qpdf gives up when a writer lets the table fill without a clear code;
    // the table is kept as it is and decoding goes on with 12-bit codes.
    EXPECT_TRUE(dec(lzw1, fxf::lzw_encode(t, 1, false), t.size()) == t);
}

// Image-like rows: a gradient with noise, so that every PNG tag matters. The
// unused bits at the end of a row are 0 (qpdf writes them so; they carry no
// samples).
std::string image(size_t rowlen, size_t rows, size_t row_bits) {
    std::string s = noise(rowlen * rows, 11);
    for (size_t i = 0; i < s.size(); i++) {
        // Two bytes in three follow the gradient, twice the column plus the row; the third keeps
        // its noise.
        if (i % 3) s[i] = (char)((i % rowlen) * 2 + i / rowlen);
        // For 37 bits per row the last byte has 5 used bits, so the mask is 0xff shifted left by
        // 3.
        if (i % rowlen == rowlen - 1 && row_bits % 8)
            s[i] = (char)(s[i] & (0xff << (8 - row_bits % 8)));
    }
    return s;
}

TEST(Filters, PredictorsAgreeWithQpdf) {
    std::vector<QCase> cases;
    const struct {
        int colors, bpc, columns;
    } layouts[] = {{3, 8, 50}, {1, 8, 1}, {1, 16, 33}, {4, 8, 7}, {1, 1, 37}, {2, 4, 9}, {3, 2, 5}};
    for (const auto &l : layouts) {
        // Rows are padded to whole bytes: three 2-bit colors in five columns are 30 bits, or 4
        // bytes.
        size_t rowlen = ((size_t)l.colors * l.bpc * l.columns + 7) / 8;
        // PNG filters look back by whole bytes, at least one, even when a pixel is smaller: 6 bits
        // still count as 1.
        size_t bpp = ((size_t)l.colors * l.bpc + 7) / 8;
        std::string img = image(rowlen, 40, (size_t)l.colors * l.bpc * l.columns);
        std::string name = std::to_string(l.colors) + "x" + std::to_string(l.bpc) + "x" +
            std::to_string(l.columns);
        // PNG: every tag, in turn by row; /Predictor 10..15 all mean "tags per row".
        for (int p : {10, 12, 15}) {
            PredictorParams pp = pred(p, l.colors, l.bpc, l.columns);
            // The tag list begins with a zero byte, so it needs its explicit length of 7. The
            // encoded data is the same for all three predictor numbers; only the declared
            // parameters differ.
            std::string enc = fx::zlib_compress(
                fxf::png_predict(img, rowlen, bpp, std::string("\0\1\2\3\4\2\4", 7)));
            cases.push_back({"png " + std::to_string(p) + " " + name,
                             "/Filter /FlateDecode " + parms(pp), enc, img, flate, pp});
        }
        // TIFF prediction adds no tag bytes, so the data keeps the image's size.
        PredictorParams tp = pred(2, l.colors, l.bpc, l.columns);
        cases.push_back({"tiff " + name, "/Filter /FlateDecode " + parms(tp),
                         fx::zlib_compress(fxf::tiff_predict(img, l.colors, l.bpc, l.columns)), img,
                         flate, tp});
        // Here all rows use tag 1. No /EarlyChange is written, so the default of 1 applies and
        // lzw1 fits.
        PredictorParams lp = pred(11, l.colors, l.bpc, l.columns);
        cases.push_back({"lzw png " + name, "/Filter /LZWDecode " + parms(lp),
                         fxf::lzw_encode(fxf::png_predict(img, rowlen, bpp, std::string("\1", 1))),
                         img, lzw1, lp});
    }
    check_against_qpdf(cases);
}

TEST(Filters, PredictorParameterRules) {
    std::string d = "\x02\x01\x02\x02\x03\x04";
    uint64_t n;
    // Predictor 1 and numbers no predictor has leave the data alone.
    for (int64_t p : {1, 3, 9, 16}) {
        // predictor_undo changes its buffer, so each round starts from a fresh copy.
        std::string c = d;
        n = c.size();
        PredictorParams pp = pred(p, 1, 8, 2);
        EXPECT_EQ(predictor_undo((unsigned char *)c.data(), &n, &pp), 0);
        EXPECT_EQ(std::string(c.data(), n), d);
    }
    // Layouts no image has.
    const PredictorParams bad[] = {pred(12, 1, 3, 2), pred(12, 0, 8, 2),  pred(2, 1, 8, 0),
                                   pred(2, 33, 8, 2), pred(12, 1, 32, 2), pred(12, 1, 8, -4)};
    // Each entry has one field out of range and the others valid, so a missing check can't hide
    // behind another.
    for (const auto &pp : bad) {
        std::string c = d;
        n = c.size();
        EXPECT_EQ(predictor_undo((unsigned char *)c.data(), &n, &pp), -1);
    }
    // A last row cut short keeps what it has; an unknown tag counts as none.
    std::string c = std::string("\x02\x01\x02\x02\x03\x04\x09\x05\x06\x01\x07", 11);
    n = c.size();
    // Rows are a tag and two samples. Tag 2 adds the row above: 1 2, then 3 4 becomes 4 6. Tag 9
    // leaves 5 6 as they are, and the cut row's 7 has no left neighbor to add.
    PredictorParams pp = pred(12, 1, 8, 2);
    EXPECT_EQ(predictor_undo((unsigned char *)c.data(), &n, &pp), 0);
    EXPECT_EQ(std::string(c.data(), n), std::string("\x01\x02\x04\x06\x05\x06\x07", 7));
}

}  // namespace

namespace {

// Damaged input never makes a decoder write outside its destination or
// report more than it holds (the sanitizer build checks the first).
TEST(Filters, DamagedInputStaysInBounds) {
    const std::string t = text(4000);
    const struct {
        Decoder f;
        std::string enc;
    } cases[] = {
        {flate, fx::zlib_compress(t)},           {flate, fx::zlib_compress(noise(3000), 0)},
        {ahx_decode, fxf::ahx_encode(t)},        {a85_decode, fxf::a85_encode(t)},
        {rl_decode, fxf::rl_encode(t)},          {lzw1, fxf::lzw_encode(t)},
        {lzw0, fxf::lzw_encode(noise(3000), 0)},
    };
    uint32_t x = 12345;
    // The low eight bits are dropped for their short period. The fixed seed makes a failing round
    // repeatable.
    auto rnd = [&]() { return x = x * 1103515245u + 12345u, x >> 8; };
    for (const auto &c : cases) {
        for (int round = 0; round < 300; round++) {
            std::string in = c.enc;
            int flips = 1 + (int)(rnd() % 4);
            // The first two bytes are spared, which for flate are the zlib header, so the damage
            // lands in the data behind it. The XOR value is never 0, so each flip changes its
            // byte.
            for (int k = 0; k < flips; k++)
                in[2 + rnd() % (in.size() - 2)] ^= (char)(1 + rnd() % 255);
            // Every third round also cuts the input, possibly to nothing.
            if (round % 3 == 0) in.resize(rnd() % in.size());
            // Odd rounds offer the full 4000 bytes; even ones pick 0 to 4000, so decoders also run
            // out of room at arbitrary points.
            uint64_t cap = round % 2 ? t.size() : rnd() % (t.size() + 1);
            std::vector<unsigned char> dst(cap ? cap : 1);
            uint64_t produced = 0;
            int r = c.f((const unsigned char *)in.data(), in.size(), dst.data(), cap, &produced);
            ASSERT_TRUE(r == 0 || r == -1 || (r == kInflateCutShort && c.f == flate));
            ASSERT_LE(produced, cap);
            // Everything derives from the round number. Round 7 gives predictor 2, 4 colors, 8
            // bits and 8 columns; round 8 gives predictor 12, 1 color, 1 bit and 9 columns.
            PredictorParams pp = pred(round % 2 ? 2 : 10 + round % 6, 1 + round % 4,
                                      round % 5 == 0 ? 16 : 1 << (round % 4), 1 + round % 13);
            uint64_t before = produced;
            // The layout has nothing to do with the decoded bytes, so either result is acceptable.
            // Only growth is ruled out, since the data is rewritten within the same buffer.
            predictor_undo(dst.data(), &produced, &pp);
            ASSERT_LE(produced, before);
        }
    }
}

}  // namespace
