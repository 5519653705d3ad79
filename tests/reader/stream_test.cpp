// decoded_stream: raw streams in place, filter chains decoded into the Buf.
#include "reader/stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/inflate_util.h"

namespace {

// A file of stream objects 10, 11, ... with entries made from the known
// layout of PdfBuilder::stream, so that these tests do not depend on the
// loader.
struct File {
    std::string bytes;
    std::vector<ObjEntry> entries;
};

File make_file(const std::vector<std::pair<std::string, std::string>> &streams) {
    fx::PdfBuilder b;
    for (size_t i = 0; i < streams.size(); i++)
        b.stream((int64_t)(10 + i), streams[i].second, streams[i].first);
    File f;
    f.bytes = b.finish(10);
    for (size_t i = 0; i < streams.size(); i++) {
        int64_t start = b.offset_of((int64_t)(10 + i));
        ObjEntry e{};
        e.num = (int64_t)(10 + i);
        e.start = start;
        e.dict_start = (int64_t)f.bytes.find("<<", (size_t)start);
        e.stream_kw = (int64_t)f.bytes.find(">>\nstream\n", (size_t)start) + 3;
        e.data_start = e.stream_kw + 7;
        e.data_end = e.data_start + (int64_t)streams[i].second.size();
        e.endobj = (int64_t)f.bytes.find("endobj", (size_t)e.data_end);
        e.has_stream = 1;
        f.entries.push_back(e);
    }
    return f;
}

struct Result {
    const unsigned char *p;
    int64_t len;
};

Result get(const File &f, size_t i, Buf *buf) {
    Result r{nullptr, -7};
    r.p = decoded_stream(&f.entries[i], (const unsigned char *)f.bytes.data(),
                         (int64_t)f.bytes.size(), buf, &r.len);
    return r;
}

std::string str(const Result &r) { return std::string((const char *)r.p, (size_t)r.len); }

struct BufGuard {
    Buf b;
    BufGuard() { buf_init(&b); }
    ~BufGuard() { free(b.data); }
};

std::string content(size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; i++)
        s += "BT /F1 12 Tf 72 " + std::to_string(700 - i % 600) + " Td (line " + std::to_string(i) +
            ") Tj ET\n";
    s.resize(n);
    return s;
}

TEST(DecodedStream, RawStreamsPointIntoTheFile) {
    const std::string data = "0 0 m 100 100 l S";
    File f = make_file({{"", data},
                        {"/Filter /DCTDecode", "\xff\xd8 jpeg bytes"},
                        {"/Filter [/ASCII85Decode /DCTDecode]", "not decoded~>"},
                        {"/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 5 0 R >>", "jb2"},
                        {"/Filter [/FlateDecode /Crypt]", "x"},
                        {"/Filter /Unknown", "abc"},
                        {"/Filter []", "empty chain"},
                        {"/Filter null", "null chain"}});
    BufGuard g;
    for (size_t i = 0; i < f.entries.size(); i++) {
        SCOPED_TRACE(i);
        Result r = get(f, i, &g.b);
        ASSERT_EQ(r.p, (const unsigned char *)f.bytes.data() + f.entries[i].data_start);
        EXPECT_EQ(r.len, f.entries[i].data_end - f.entries[i].data_start);
    }
    EXPECT_EQ(g.b.len, 0u);  // nothing copied
    // No dictionary at all: raw as well.
    ObjEntry e = f.entries[0];
    e.dict_start = -1;
    int64_t len = -1;
    EXPECT_EQ(decoded_stream(&e, (const unsigned char *)f.bytes.data(), (int64_t)f.bytes.size(),
                             &g.b, &len),
              (const unsigned char *)f.bytes.data() + e.data_start);
    EXPECT_EQ(len, (int64_t)data.size());
}

TEST(DecodedStream, FlateIntoTheBufNulTerminatedAndAppended) {
    const std::string a = content(3000), b = content(500) + "tail";
    File f = make_file(
        {{"/Filter /FlateDecode", fx::zlib_compress(a)}, {"/Filter /Fl", fx::zlib_compress(b, 9)}});
    BufGuard g;
    buf_str(&g.b, "prefix");
    Result r = get(f, 0, &g.b);
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(r.p, g.b.data + 6);
    EXPECT_EQ(str(r), a);
    EXPECT_EQ(r.p[r.len], 0);
    Result r2 = get(f, 1, &g.b);
    ASSERT_NE(r2.p, nullptr);
    EXPECT_EQ(r2.p, g.b.data + 6 + a.size());
    EXPECT_EQ(str(r2), b);
    EXPECT_EQ(g.b.len, 6 + a.size() + b.size());
    EXPECT_EQ(std::string((const char *)g.b.data, g.b.len), "prefix" + a + b);
    EXPECT_EQ(g.b.data[g.b.len], 0);
}

// Filter chains as common producers write them; each result must equal the
// original and qpdf's decoding of the same stream.
TEST(DecodedStream, FilterChainsAndPredictorsMatchQpdf) {
    const std::string t = content(20000);
    std::string rows;  // 20 rows of 10 bytes for the predictors
    for (int i = 0; i < 200; i++) rows += (char)(i * 7 + (i / 10) * 3);
    const std::string png = fxf::png_predict(rows, 10, 1, std::string("\0\1\2\3\4", 5));
    const std::string tiff = fxf::tiff_predict(rows, 2, 8, 5);
    const std::vector<std::pair<std::string, std::string>> streams = {
        {"/Filter [/ASCII85Decode /FlateDecode]", fxf::a85_encode(fx::zlib_compress(t))},
        {"/Filter [ /A85 /Fl ]", fxf::a85_encode(fx::zlib_compress(t))},
        {"/Filter[/AHx/LZW]", fxf::ahx_encode(fxf::lzw_encode(t))},
        {"/Filter /ASCII85Decode", fxf::a85_encode(t)},
        {"/Filter /ASCIIHexDecode", fxf::ahx_encode(t)},
        {"/Filter /RunLengthDecode", fxf::rl_encode(t)},
        {"/Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 10 >>", fxf::lzw_encode(png)},
        {"/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", fxf::lzw_encode(t, 0)},
        {"/DecodeParms << /Predictor 15 /Columns 10 /Colors 1 >> /Filter /FlateDecode",
         fx::zlib_compress(png)},
        {"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 2 /Columns 5 >>",
         fx::zlib_compress(tiff)},
        {"/Filter [/A85 /FlateDecode] /DecodeParms [null << /Predictor 10 /Columns 10 >>]",
         fxf::a85_encode(fx::zlib_compress(png))},
        {"/Filter [/AHx /RL /Fl]", fxf::ahx_encode(fxf::rl_encode(fx::zlib_compress(t)))},
    };
    const std::string want[] = {t, t, t, t, t, t, rows, t, rows, rows, rows, t};
    File f = make_file(streams);
    std::vector<std::string> q = fxf::qpdf_decode(streams);
    ASSERT_EQ(q.size(), streams.size()) << "qpdf is needed for this test";
    BufGuard g;
    for (size_t i = 0; i < streams.size(); i++) {
        SCOPED_TRACE(streams[i].first);
        uint64_t before = g.b.len;
        Result r = get(f, i, &g.b);
        ASSERT_NE(r.p, nullptr);
        EXPECT_EQ(r.p, g.b.data + before);
        EXPECT_TRUE(str(r) == want[i]);
        EXPECT_TRUE(q[i] == want[i]);
        EXPECT_EQ(r.p[r.len], 0);
    }
}

// Forms of /DecodeParms and /Filter that the reader reads in its own way.
TEST(DecodedStream, ParameterForms) {
    std::string rows;
    for (int i = 0; i < 60; i++) rows += (char)(i * i);
    const std::string png = fxf::png_predict(rows, 6, 1, std::string("\2\1", 2));
    const std::string z = fx::zlib_compress(png);
    const std::string t = "q 1 0 0 1 0 0 cm Q";
    File f = make_file({
        // A single dictionary with an array of filters applies to them all.
        {"/Filter [/FlateDecode] /DecodeParms << /Predictor 12 /Columns 6 >>", z},
        // Names written with # escapes.
        {"/Filter /Fl#61teDecode /DecodeParms<</Columns 6/Predictor 12>>", z},
        // Parameters by reference cannot be read here: the data is inflated
        // as it comes.
        {"/Filter /FlateDecode /DecodeParms 7 0 R", z},
        {"/Filter [/FlateDecode] /DecodeParms [7 0 R]", z},
        // A /Filter by reference is judged by the /FlateDecode name alone.
        {"/Filter 7 0 R", fx::zlib_compress(t)},
        {"/Filter 7 0 R /Comment /FlateDecode", fx::zlib_compress(t)},
        // Entries of nested dictionaries are not the stream's own.
        {"/Sub << /Filter /ASCIIHexDecode >>", t},
    });
    const std::string want[] = {rows, rows, png, png, "raw", t, "raw"};
    BufGuard g;
    for (size_t i = 0; i < f.entries.size(); i++) {
        SCOPED_TRACE(i);
        Result r = get(f, i, &g.b);
        ASSERT_NE(r.p, nullptr);
        if (want[i] == "raw") {
            EXPECT_EQ(r.p, (const unsigned char *)f.bytes.data() + f.entries[i].data_start);
        } else {
            EXPECT_TRUE(str(r) == want[i]);
        }
    }
}

TEST(DecodedStream, EmptyMembersAndNonStreams) {
    File f = make_file({{"/Filter /FlateDecode", ""}, {"", "abc"}});
    BufGuard g;
    Result r = get(f, 0, &g.b);
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(r.len, 0);
    EXPECT_EQ(r.p[0], 0);
    EXPECT_EQ(g.b.len, 0u);

    ObjEntry not_stream = f.entries[1];
    not_stream.has_stream = 0;
    ObjEntry member{};
    member.num = 12;
    member.start = member.dict_start = member.stream_kw = member.data_start = member.data_end =
        member.endobj = -1;
    member.in_objstm = 1;
    member.data = (const unsigned char *)"<< /Filter /FlateDecode >>";
    member.len = 26;
    for (const ObjEntry *e : {&not_stream, &member}) {
        int64_t len = -7;
        EXPECT_EQ(decoded_stream(e, (const unsigned char *)f.bytes.data(), (int64_t)f.bytes.size(),
                                 &g.b, &len),
                  nullptr);
        EXPECT_EQ(len, -7);  // untouched
    }
}

// No ratio between encoded and decoded size is too large: the buffer grows.
// What bounds a result is the budget of decoded bytes, which every stage of
// a chain spends.
TEST(DecodedStream, AnyRatioDecodesWithinTheBudget) {
    const std::string run(3000000, 'z');           // about 1,000:1 with zlib
    const std::string drawing = content(2000000);  // ordinary content
    std::string rl;                                // RunLength: 64:1
    for (int i = 0; i < 1000; i++) rl += "\x81Z";
    rl += '\x80';
    const std::string twice = fx::zlib_compress(fx::zlib_compress(run, 9), 9);
    File f = make_file({{"/Filter /FlateDecode", fx::zlib_compress(run, 9)},
                        {"/Filter /FlateDecode", fx::zlib_compress(drawing, 9)},
                        {"/Filter /RunLengthDecode", rl},
                        {"/Filter /LZWDecode", fxf::lzw_encode(run.substr(0, 200000))},
                        {"/Filter [/FlateDecode /FlateDecode]", twice},
                        {"/Filter /FlateDecode", "this is no zlib stream"},
                        {"/Filter [/A85 /Fl]", fxf::a85_encode("no zlib inside")}});
    const std::string want[] = {run, drawing, std::string(128000, 'Z'), run.substr(0, 200000), run};
    BufGuard g;
    for (size_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        g.b.len = 0;
        Result r = get(f, i, &g.b);
        ASSERT_NE(r.p, nullptr);
        EXPECT_TRUE(str(r) == want[i]);
        EXPECT_EQ(r.p[r.len], 0);
    }

    // Exactly the budget decodes and spends it all; one byte less fails as
    // too large, leaving the Buf as it was. The doubly compressed stream
    // spends its inner stage's bytes too.
    const uint64_t inner = fx::zlib_compress(run, 9).size();
    const struct {
        size_t i;
        uint64_t need;
    } spend[] = {{0, run.size()}, {2, 128000}, {3, 200000}, {4, run.size() + inner}};
    for (const auto &c : spend) {
        SCOPED_TRACE(c.i);
        for (uint64_t budget : {c.need, c.need - 1}) {
            g.b.len = 0;
            buf_str(&g.b, "keep");
            uint64_t left = budget;
            int failure = -1;
            int64_t len = -7;
            const unsigned char *p = decoded_stream_within(
                &f.entries[c.i], (const unsigned char *)f.bytes.data(), (int64_t)f.bytes.size(),
                &g.b, &len, kCutFails, &left, &failure);
            if (budget == c.need) {
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(left, 0u);
                EXPECT_EQ(failure, 0);
                EXPECT_EQ((uint64_t)len, want[c.i].size());
            } else {
                EXPECT_EQ(p, nullptr);
                EXPECT_EQ(failure, kStreamTooLarge);
                EXPECT_EQ(left, budget);
                EXPECT_EQ(len, -7);
                EXPECT_EQ(g.b.len, 4u);
                EXPECT_EQ(std::string((const char *)g.b.data), "keep");
            }
        }
    }

    // Data that is not what its filter says is unreadable, not too large.
    for (size_t i : {5, 6}) {
        SCOPED_TRACE(i);
        uint64_t left = kDecodeLimit;
        int failure = -1;
        int64_t len = -7;
        EXPECT_EQ(
            decoded_stream_within(&f.entries[i], (const unsigned char *)f.bytes.data(),
                                  (int64_t)f.bytes.size(), &g.b, &len, kCutFails, &left, &failure),
            nullptr);
        EXPECT_EQ(failure, kStreamUnreadable);
        EXPECT_EQ(len, -7);
    }
}

// A Flate stream cut short, alone, as the first stage of a chain and under a
// predictor: unreadable unless its bytes are kept, and then a prefix of the
// whole that spends the budget like any other; one cut before its first
// byte holds nothing and stays unreadable. Failures leave the Buf and the
// budget as they were.
TEST(DecodedStream, CutShortFailsOrKeepsItsBytes) {
    const std::string text = content(60000);
    const std::string z = fx::zlib_compress(text, 9);
    const std::string hz = fx::zlib_compress(fxf::ahx_encode(text), 9);
    std::string rows, pixels;  // PNG rows of 4 columns, each behind its tag byte (None)
    for (int i = 0; i < 10000; i++) {
        const std::string row = std::to_string(1000 + i % 9000);
        rows += '\0' + row;
        pixels += row;
    }
    const std::string pz = fx::zlib_compress(rows, 9);
    File f = make_file({{"/Filter /FlateDecode", z.substr(0, z.size() / 2)},
                        {"/Filter [/FlateDecode /AHx]", hz.substr(0, hz.size() / 2)},
                        {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
                         pz.substr(0, pz.size() / 2)},
                        {"/Filter /FlateDecode", z.substr(0, 2)}});
    BufGuard g;
    for (size_t i = 0; i < f.entries.size(); i++) {
        SCOPED_TRACE(i);
        uint64_t left = 1000000;
        int failure = -1;
        int64_t len = -7;
        buf_str(&g.b, "keep");
        const unsigned char *data = (const unsigned char *)f.bytes.data();
        const int64_t n = (int64_t)f.bytes.size();
        EXPECT_EQ(
            decoded_stream_within(&f.entries[i], data, n, &g.b, &len, kCutFails, &left, &failure),
            nullptr);
        EXPECT_EQ(failure, kStreamUnreadable);
        EXPECT_EQ(left, 1000000u);
        EXPECT_EQ(len, -7);
        EXPECT_EQ(std::string((const char *)g.b.data), "keep");

        const unsigned char *p =
            decoded_stream_within(&f.entries[i], data, n, &g.b, &len, kCutKeeps, &left, &failure);
        if (i == 3) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(failure, kStreamUnreadable);
            EXPECT_EQ(std::string((const char *)g.b.data), "keep");
            g.b.len = 0;
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(failure, 0);
        EXPECT_EQ(p, g.b.data + 4);
        EXPECT_EQ(p[len], 0);
        // A lone hex digit at the cut reads as followed by 0: its byte is not
        // the text's.
        const std::string got((const char *)p, (size_t)len - (i == 1));
        const std::string &whole = i == 2 ? pixels : text;  // rows lose their tag bytes
        ASSERT_GT(len, (int64_t)whole.size() / 4);
        EXPECT_EQ(whole.compare(0, got.size(), got), 0);
        // The inner stage's bytes count too: twice as many for the hex text.
        const uint64_t spent = 1000000 - left;
        if (i == 1) {
            EXPECT_GT(spent, 2 * (uint64_t)len);
        } else {
            EXPECT_EQ(spent, (uint64_t)len);
        }
        // One byte less than it spends is too large, not kept in part.
        left = spent - 1;
        g.b.len = 0;
        EXPECT_EQ(
            decoded_stream_within(&f.entries[i], data, n, &g.b, &len, kCutKeeps, &left, &failure),
            nullptr);
        EXPECT_EQ(failure, kStreamTooLarge);
        EXPECT_EQ(left, spent - 1);
        g.b.len = 0;
    }
}

}  // namespace

namespace {

// Through the loader: the entries it makes lead to the same bytes.
TEST(DecodedStream, LoadedDocument) {
    const std::string c = "BT /F1 12 Tf 72 720 Td (Hello) Tj ET";
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    b.stream(4, fxf::a85_encode(fx::zlib_compress(c)), "/Filter [/A85 /Fl]");
    std::string path = fx::write_temp("stream_loaded.pdf", b.finish(1));
    Doc doc;
    ASSERT_EQ(doc_load(path.c_str(), &doc), 0);
    const ObjEntry *e = doc_find(&doc, 4);
    ASSERT_NE(e, nullptr);
    BufGuard g;
    int64_t len = -1;
    const unsigned char *p = decoded_stream(e, doc.data, doc.len, &g.b, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string((const char *)p, (size_t)len), c);
    doc_free(&doc);
}

}  // namespace

namespace {

// Malformed /Filter and /DecodeParms values (unbalanced arrays and
// dictionaries, strings, references) never read outside the dictionary or
// hang; a result, when there is one, is NUL-terminated.
TEST(DecodedStream, MalformedDictionariesAreSafe) {
    static const char *tokens[] = {"/Filter",
                                   "/DecodeParms",
                                   "[",
                                   "]",
                                   "<<",
                                   ">>",
                                   "<ab>",
                                   "(a]>>)",
                                   "null",
                                   "7 0 R",
                                   "/A85",
                                   "/Fl",
                                   "/LZW",
                                   "/AHx",
                                   "/RL",
                                   "/Predictor 12",
                                   "/Columns 3",
                                   "/Colors 2",
                                   "/EarlyChange 0",
                                   "/BitsPerComponent 4",
                                   "/Predictor 2",
                                   "/DCT",
                                   "-1",
                                   "%"};
    const std::string payloads[] = {fx::zlib_compress("abcdefghijkl"), fxf::a85_encode("xyz"),
                                    fxf::lzw_encode("abcabcabcabc")};
    uint32_t x = 4321;
    auto rnd = [&]() { return x = x * 1103515245u + 12345u, x >> 8; };
    std::vector<std::pair<std::string, std::string>> streams;
    for (int i = 0; i < 1500; i++) {
        std::string d;
        int n = 1 + (int)(rnd() % 8);
        for (int k = 0; k < n; k++) d += std::string(tokens[rnd() % 24]) + (rnd() % 3 ? " " : "");
        streams.push_back({d, payloads[rnd() % 3]});
    }
    File f = make_file(streams);
    BufGuard g;
    for (size_t i = 0; i < streams.size(); i++) {
        Result r = get(f, i, &g.b);
        if (r.p && r.p != (const unsigned char *)f.bytes.data() + f.entries[i].data_start) {
            ASSERT_EQ(r.p[r.len], 0) << streams[i].first;
        }
    }
}

}  // namespace
