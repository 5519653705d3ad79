// Object streams: members read from the header pairs, the checks that skip a
// whole stream or one member, decoding retries, and how members compete with
// body definitions in the final index.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"
#include "support/reader_util.h"

namespace {

using rx::MemDoc;

// Decoded object-stream data: the header pairs, padded to first, then the
// members' bytes.
std::string objstm_data(const std::vector<std::pair<int64_t, std::string>> &members,
                        int64_t *first) {
    std::string head, body;
    for (auto &m : members) {
        head += std::to_string(m.first) + " " + std::to_string(body.size()) + " ";
        body += m.second;
    }
    if (first) *first = (int64_t)head.size();
    return head + body;
}

// A file body with object-stream container num holding the members.
std::string with_objstm(int64_t num, const std::vector<std::pair<int64_t, std::string>> &members,
                        bool flate = true) {
    int64_t first;
    std::string data = objstm_data(members, &first);
    std::string dict =
        "/Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(first);
    fx::PdfBuilder b;
    if (flate)
        b.flate_stream(num, data, dict);
    else
        b.stream(num, data, dict);
    return b.finish_bare();
}

std::string member_text(const MemDoc &m, int64_t num) {
    const ObjEntry *e = m.find(num);
    if (!e || !e->in_objstm) return "-";
    return m.bytes_of(e);
}

// The layout of a typical stream: three members sized by the offsets that
// follow them, the last one by the decoded length.
TEST(ObjStm, MembersFromHeaderPairs) {
    std::string head = "10 0 11 20 12 45";
    head.resize(20, ' ');
    std::string data = head + std::string(20, 'a') + std::string(25, 'b') + std::string(15, 'c');
    ASSERT_EQ(data.size(), 80u);
    for (bool flate : {false, true}) {
        fx::PdfBuilder b;
        if (flate)
            b.flate_stream(3, data, "/Type /ObjStm /N 3 /First 20");
        else
            b.stream(3, data, "/Type /ObjStm /N 3 /First 20");
        MemDoc m(b.finish_bare());
        m.index();
        EXPECT_EQ(member_text(m, 10), std::string(20, 'a')) << flate;
        EXPECT_EQ(member_text(m, 11), std::string(25, 'b')) << flate;
        EXPECT_EQ(member_text(m, 12), std::string(15, 'c')) << flate;
        EXPECT_EQ(m.find(3), nullptr);  // the container is never indexed
        EXPECT_EQ(m.doc.max_num, 12);
        EXPECT_EQ(m.doc.arena.count, 1);
    }
}

TEST(ObjStm, StreamsThatAddNoMember) {
    std::string ok_head = "10 0 11 5 ";
    std::string ok = ok_head + "(one)(two)";
    struct Case {
        const char *what;
        std::string data, dict;
    } cases[] = {
        {"N 0", ok, "/Type /ObjStm /N 0 /First 10"},
        {"N too large", ok, "/Type /ObjStm /N 100001 /First 10"},
        {"no N", ok, "/Type /ObjStm /Names 2 /First 10"},
        {"First beyond data", ok, "/Type /ObjStm /N 2 /First 21"},
        {"no First", ok, "/Type /ObjStm /N 2"},
        {"non-numeric pair", "10 0 x 5 (one)(two)", "/Type /ObjStm /N 2 /First 10"},
        {"negative offset", "10 0 11 -5 (one)(two)", "/Type /ObjStm /N 2 /First 11"},
        {"fewer pairs than N", ok, "/Type /ObjStm /N 3 /First 10"},
        {"member past the data", "5 99 (a)", "/Type /ObjStm /N 1 /First 5"},
        {"member too large", "5 0 (" + std::string(1048576, 'a') + ")",
         "/Type /ObjStm /N 1 /First 4"},
        {"not Flate data", ok, "/Type /ObjStm /N 2 /First 10 /Filter /FlateDecode"},
    };
    for (auto &c : cases) {
        MemDoc m(fx::PdfBuilder().stream(3, c.data, c.dict).finish_bare());
        m.index();
        EXPECT_EQ(m.doc.objs.count, 0) << c.what;
        // Nothing borrows from the decoded block, so none is kept.
        EXPECT_EQ(m.doc.arena.count, 0) << c.what;
    }
}

TEST(ObjStm, SingleMembersSkipped) {
    // Object 0 and an empty member (equal offsets) are skipped, the rest kept.
    MemDoc m(fx::PdfBuilder()
                 .stream(3, "0 0 10 3 11 3 12 7 (a)(bc)(d)", "/Type /ObjStm /N 4 /First 19")
                 .finish_bare());
    m.index();
    EXPECT_EQ(member_text(m, 10), "-");
    EXPECT_EQ(member_text(m, 11), "(bc)");
    EXPECT_EQ(member_text(m, 12), "(d)");
    EXPECT_EQ(m.doc.objs.count, 2);
}

TEST(ObjStm, SignedHeaderNumbers) {
    MemDoc m(fx::PdfBuilder()
                 .stream(3, "+10 +0 +11 +3 (a)(b)", "/Type /ObjStm /N 2 /First 14")
                 .finish_bare());
    m.index();
    EXPECT_EQ(member_text(m, 10), "(a)");
    EXPECT_EQ(member_text(m, 11), "(b)");
}

// Data that inflates to far more than eight times its size is decoded on a
// later attempt; the failed attempts' blocks are not kept.
TEST(ObjStm, HighlyCompressedStreamNeedsRetries) {
    std::string big(200000, ' ');
    std::string data = "7 0 (" + big + ")";
    fx::PdfBuilder b;
    b.flate_stream(3, data, "/Type /ObjStm /N 1 /First 4");
    std::string file = b.finish_bare();
    ASSERT_LT(fx::zlib_compress(data).size() * 8 + 64, data.size());
    MemDoc m(file);
    m.index();
    ASSERT_NE(m.find(7), nullptr);
    EXPECT_EQ(m.find(7)->len, (int64_t)big.size() + 2);
    EXPECT_EQ(m.doc.arena.count, 1);
}

// A Flate stream cut short fails every attempt: no members, no blocks left,
// and the rest of the file loads.
TEST(ObjStm, TruncatedFlateIsSkipped) {
    std::string z = fx::zlib_compress(objstm_data({{7, "(x)"}}, nullptr) + std::string(5000, 'q'));
    std::string cut = z.substr(0, z.size() / 2);
    MemDoc m(fx::PdfBuilder()
                 .stream(3, cut, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode")
                 .obj(4, "(body)")
                 .finish_bare());
    m.index();
    EXPECT_EQ(m.find(7), nullptr);
    EXPECT_NE(m.find(4), nullptr);
    EXPECT_EQ(m.doc.arena.count, 0);
}

TEST(ObjStm, BodyDefinitionsBeatMembers) {
    fx::PdfBuilder b;
    b.obj(5, "(body five)");
    int64_t f1, f2;
    std::string d1 = objstm_data({{5, "(member five)"}, {6, "(first six)"}}, &f1);
    std::string d2 = objstm_data({{6, "(second six)"}}, &f2);
    b.flate_stream(20, d1, "/Type /ObjStm /N 2 /First " + std::to_string(f1));
    b.flate_stream(21, d2, "/Type /ObjStm /N 1 /First " + std::to_string(f2));
    MemDoc m(b.finish_bare());
    m.index();
    ASSERT_NE(m.find(5), nullptr);
    EXPECT_FALSE(m.find(5)->in_objstm);
    EXPECT_EQ(member_text(m, 6), "(second six)");  // the last member appended wins
    EXPECT_EQ(m.find(20), nullptr);
    EXPECT_EQ(m.find(21), nullptr);
    EXPECT_EQ(m.doc.objs.count, 2);
}

// A whole document whose catalog, tree and pages sit in an object stream.
TEST(ObjStm, DocumentInsideObjectStream) {
    std::string file = "%PDF-1.5\n" +
        with_objstm(
            9,
            {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
             {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 400] >>"},
             {3, "<< /Type /Page /Parent 2 0 R >>"},
             {4, "<< /Type /Page /Parent 2 0 R /Rotate 90 /X /ObjStm /CropBox [1 1 50 60] >>"}})
            .substr(std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n").size());
    rx::Loaded l(file);
    ASSERT_EQ(l.rc, 0) << l.err;
    EXPECT_EQ(l.doc.catalog, 1);
    ASSERT_EQ(l.doc.pages.count, 2);
    EXPECT_EQ(l.doc.pages.items[0].ury, 400);
    EXPECT_EQ(l.doc.pages.items[1].urx, 50);
    EXPECT_EQ(obj_rotate_own(l.doc.data, l.doc.len, doc_find(&l.doc, 4)), 90);
    EXPECT_EQ(obj_type(l.doc.data, l.doc.len, doc_find(&l.doc, 4)), 1);
}

}  // namespace
