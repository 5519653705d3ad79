// The object scan: which headers count, where stream data ends, which false
// objects inside stream data are dropped, and which definition of a number
// the final index keeps.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/reader_util.h"

namespace {

using rx::MemDoc;

TEST(ObjScan, HeaderPattern) {
    struct Case {
        std::string bytes;
        int64_t num;  // the one object expected, 0 for none
    } cases[] = {
        {"4 0 obj\n1\nendobj", 4},        // header at offset 0
        {"x 12  3\t\vobj 1 endobj", 12},  // C space class, VT included
        {"a4 0 obj 1 endobj", 0},         // number glued to a letter
        {"4 obj 1 endobj", 0},            // no generation number
        {"4 0obj 1 endobj", 0},           // keyword glued to the generation
        {"4 0 objx 1 endobj", 0},
        {std::string("4\0"
                     "0 obj 1 endobj",
                     16),
         0},                         // NUL is not C space
        {"0 0 obj 1 endobj", 0},     // object 0 is never an object
        {"4 0 obj 1", 0},            // no endobj
        {"4 0 obj << /A 1 >>", 0},   // dictionary without stream or endobj
        {"(x)4 0 obj 1 endobj", 4},  // a delimiter before the number
        {"% 4 0 obj 1 endobj", 0},   // in a comment
        {"%x\r4 0 obj 1 endobj", 4},  // after one
        {"5 0 obj\n% 4 0 obj\n1 endobj", 5},
        {"(%) endobj 4 0 obj 1 endobj", 4},  // an endobj after the %: no comment
    };
    for (auto &c : cases) {
        MemDoc m(c.bytes);
        m.scan();
        if (c.num == 0) {
            EXPECT_EQ(m.doc.objs.count, 0) << c.bytes;
        } else {
            ASSERT_EQ(m.doc.objs.count, 1) << c.bytes;
            EXPECT_EQ(m.doc.objs.items[0].num, c.num);
        }
    }
}

TEST(ObjScan, EntryOffsets) {
    std::string s = "%x\n5 0 obj\n  17\nendobj\n6 0 obj<</A 1>>endobj";
    MemDoc m(s);
    m.index();
    const ObjEntry *a = m.find(5), *b = m.find(6);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->start, 3);
    EXPECT_EQ(a->dict_start, -1);  // a direct integer has no dictionary
    EXPECT_EQ(a->endobj, (int64_t)s.find("endobj"));
    EXPECT_EQ(b->dict_start, (int64_t)s.find("<</A"));
    EXPECT_EQ(b->has_stream, 0);
    EXPECT_EQ(b->stream_kw, -1);
}

// Where stream data begins after the keyword, and where it ends.
TEST(ObjScan, StreamExtents) {
    struct Case {
        const char *what;
        std::string obj;
        std::string data;  // expected data bytes, or "-" for not indexed
    } cases[] = {
        {"exact length, CR LF", "1 0 obj\n<< /Length 5 >>\nstream\r\nHELLO\r\nendstream\nendobj",
         "HELLO"},
        {"bare CR", "1 0 obj\n<< /Length 5 >>\nstream\rHELLO\nendstream\nendobj", "HELLO"},
        {"spaces before LF", "1 0 obj\n<< /Length 5 >>\nstream  \nHELLO\nendstream\nendobj",
         "HELLO"},
        {"no end of line", "1 0 obj\n<< /Length 5 >>\nstream HELLO endstream\nendobj", "HELLO"},
        {"length too short", "1 0 obj\n<< /Length 2 >>\nstream\nHELLO WORLD\r\nendstream\nendobj",
         "HELLO WORLD"},
        {"length too long", "1 0 obj\n<< /Length 99 >>\nstream\nHELLO\nendstream\nendobj", "HELLO"},
        {"length lands on text", "1 0 obj\n<< /Length 3 >>\nstream\nHELLO\nendstream\nendobj",
         "HELLO"},
        {"empty data", "1 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj", ""},
        {"no endstream", "1 0 obj\n<< /Length 1 >>\nstream\nABC", "-"},
        {"no length", "1 0 obj\n<< /Filter /X >>\nstream\nABC\nendstream\nendobj", "-"},
        {"huge length",
         "1 0 obj\n<< /Length " + std::string(40, '9') + " >>\nstream\nAB\nendstream\nendobj",
         "AB"},
    };
    for (auto &c : cases) {
        MemDoc m(c.obj);
        m.scan();
        if (c.data == "-") {
            EXPECT_EQ(m.doc.objs.count, 0) << c.what;
            continue;
        }
        ASSERT_EQ(m.doc.objs.count, 1) << c.what;
        const ObjEntry *e = &m.doc.objs.items[0];
        EXPECT_EQ(m.stream_data(e), c.data) << c.what;
        EXPECT_EQ(e->endobj, (int64_t)c.obj.rfind("endobj")) << c.what;
    }
}

TEST(ObjScan, IndirectLength) {
    // Resolved through a plain integer object, also one defined later.
    {
        MemDoc m(
            "1 0 obj\n<< /Length 2 0 R >>\nstream\nABCD\nendstream\nendobj\n"
            "2 0 obj\n4\nendobj\n");
        m.index();
        ASSERT_TRUE(m.find(1));
        EXPECT_EQ(m.find(1)->data_end - m.find(1)->data_start, 4);
    }
    // The first definition of the length object counts.
    {
        MemDoc m(
            "2 0 obj 2 endobj\n1 0 obj\n<< /Length 2 0 R >>\nstream\nABCD\nendstream\nendobj\n"
            "2 0 obj 4 endobj\n");
        m.scan();
        const ObjEntry *e = &m.doc.objs.items[1];
        ASSERT_EQ(e->num, 1);
        // Declared 2 is not followed by "endstream": the search decides.
        EXPECT_EQ(m.stream_data(e), "ABCD");
    }
    // A stream as the length: the stream is not indexed.
    {
        MemDoc m(
            "1 0 obj\n<< /Length 2 0 R >>\nstream\nABCD\nendstream\nendobj\n"
            "2 0 obj\n<< /Length 1 >>\nstream\nX\nendstream\nendobj\n");
        m.index();
        EXPECT_EQ(m.find(1), nullptr);
    }
    // A length object that is not in the file body (it may live in an object
    // stream, read later): the "endstream" search gives the data.
    {
        MemDoc m("1 0 obj\n<< /Length 2 0 R >>\nstream\nABCD\r\nendstream\nendobj\n");
        m.index();
        ASSERT_TRUE(m.find(1));
        EXPECT_EQ(m.stream_data(m.find(1)), "ABCD");
    }
}

// pdfTeX keeps the lengths of its streams in object streams: the streams load
// with their data even though the length objects are read only later.
TEST(ObjScan, LengthInsideObjectStream) {
    std::string members = "4\n";
    std::string header = "9 0 ";
    std::string objstm = header + members;
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    b.obj(5, "<< /Length 9 0 R >>\nstream\nABCD\nendstream");
    b.stream(8, objstm, "/Type /ObjStm /N 1 /First " + std::to_string(header.size()));
    MemDoc m(b.finish(1));
    m.index();
    ASSERT_TRUE(m.find(5));
    EXPECT_EQ(m.stream_data(m.find(5)), "ABCD");
    ASSERT_TRUE(m.find(9));
    EXPECT_TRUE(m.find(9)->in_objstm);
}

TEST(ObjScan, FalseObjectsInsideStreamsAreDropped) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.stream(3, "q 9 0 obj << /Fake 1 >> endobj Q\n8 0 obj 1 endobj");
    b.obj(4, "<< /Real 1 >>");
    MemDoc m(b.finish(1));
    m.index();
    EXPECT_TRUE(m.find(1) && m.find(3) && m.find(4));
    EXPECT_EQ(m.find(9), nullptr);
    EXPECT_EQ(m.find(8), nullptr);
    EXPECT_EQ(m.doc.objs.count, 3);
}

// A stream's data may hold the text of whole objects, streams among them
// (a content stream written decoded does): the false stream inside is no
// object, so its /Length, which here runs to the end of a later real
// stream, hides nothing.
TEST(ObjScan, FalseStreamInsideStreamHidesNothing) {
    auto build = [](int64_t length) {
        char inner[128];
        snprintf(inner, sizeof inner, "q\n8 0 obj\n<< /Length %06ld >>\nstream\nBT Q",
                 (long)length);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.stream(3, inner);
        b.obj(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
        b.obj(4, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
        b.stream(5, "0 0 m");
        return b.finish(1);
    };
    const std::string first = build(0);
    const int64_t fake_data = (int64_t)first.find("stream\nBT Q") + 7;
    const int64_t real_end = (int64_t)first.find("\nendstream", first.find("5 0 obj"));
    MemDoc m(build(real_end - fake_data));
    m.index();
    EXPECT_TRUE(m.find(1) && m.find(2) && m.find(3) && m.find(4) && m.find(5));
    EXPECT_EQ(m.find(8), nullptr);
}

// Dropping a false object keeps the entries in file order: the later of two
// definitions still wins (an incremental update's, or the last copy in a
// file that holds a part twice).
TEST(ObjScan, DroppingFalseObjectsKeepsTheLastDefinition) {
    fx::PdfBuilder b;
    b.stream(3, "q 9 0 obj << /Fake 1 >> endobj Q");
    b.obj(5, "<< /Version 1 >>");
    b.obj(5, "<< /Version 2 >>");
    MemDoc m(b.finish(1));
    m.index();
    EXPECT_EQ(m.find(9), nullptr);
    ASSERT_TRUE(m.find(5));
    EXPECT_EQ(m.find(5)->start, b.offset_of(5));  // the second, as last written
}

// A stream whose indirect /Length is defined after it, and whose data holds
// the text of other objects that define the same number first (a font
// program that holds a file): the definition whose length ends at
// "endstream" gives the extent, so that the false objects inside stay
// hidden and the real ones after them are kept.
TEST(ObjScan, IndirectLengthFoundPastFalseDefinitionsInTheData) {
    const std::string data = "abc\n2 0 obj\n<< /Fake 1 >>\nendobj\n9 0 obj\n<< /Fake 2 >>\n"
                             "endobj\n9 0 obj\n77\nendobj\nxyz";
    fx::PdfBuilder b;
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.raw("3 0 obj\n<< /Length 9 0 R >>\nstream\n" + data + "\nendstream\nendobj\n");
    b.obj(9, std::to_string(data.size()));
    MemDoc m(b.finish(1));
    m.index();
    ASSERT_TRUE(m.find(3) && m.find(2) && m.find(9));
    EXPECT_EQ(m.find(3)->data_end - m.find(3)->data_start, (int64_t)data.size());
    EXPECT_EQ(m.find(2)->start, b.offset_of(2));
    EXPECT_EQ(m.find(9)->start, b.offset_of(9));
}

// A removed stream (no endobj after it) still hides what lies in its data.
TEST(ObjScan, RemovedStreamStillHidesItsContents) {
    MemDoc m("1 0 obj 1 endobj\n2 0 obj\n<< /Length 3 >>\nstream\nabc 7 0 obj 1 endobj\n");
    m.index();
    EXPECT_TRUE(m.find(1));
    EXPECT_EQ(m.find(2), nullptr);  // runs to the end of the file, no endobj after
    EXPECT_EQ(m.find(7), nullptr);
}

TEST(FinalIndex, OneEntryPerNumber) {
    // Later definitions win (an incremental update appends the new one).
    {
        fx::PdfBuilder b;
        b.obj(5, "(old)").obj(6, "1").obj(5, "(new)");
        MemDoc m(b.finish_bare());
        m.index();
        ASSERT_TRUE(m.find(5));
        EXPECT_NE(m.bytes_of(m.find(5)).find("(new)"), std::string::npos);
        EXPECT_EQ(m.count(5), 1);
        EXPECT_EQ(m.doc.objs.count, 2);
    }
    // Numbers 1..3: three entries, max_num 3.
    {
        MemDoc m(fx::PdfBuilder().obj(1, "1").obj(2, "2").obj(3, "3").finish(1));
        m.index();
        EXPECT_EQ(m.doc.objs.count, 3);
        EXPECT_EQ(m.doc.max_num, 3);
    }
    // The highest indexable number stays; the next one is dropped.
    {
        MemDoc m(
            "8388607 0 obj 1 endobj\n8388608 0 obj 2 endobj\n"
            "99999999999999999999999999 0 obj 3 endobj\n");
        m.index();
        EXPECT_EQ(m.doc.objs.count, 1);
        EXPECT_EQ(m.doc.max_num, 8388607);
        EXPECT_TRUE(m.find(8388607));
        EXPECT_EQ(m.find(8388608), nullptr);
    }
    // Empty input.
    {
        MemDoc m("nothing here");
        m.index();
        EXPECT_EQ(m.doc.objs.count, 0);
        EXPECT_EQ(m.doc.max_num, 0);
        EXPECT_EQ(m.find(0), nullptr);
        EXPECT_EQ(m.find(1), nullptr);
    }
}

// A stream whose /Length points at an object numbered beyond the index
// bound still resolves (that object is read, just never indexed), and a
// length with a digit run too long for 64 bits is treated as too long.
TEST(FinalIndex, HugeNumbersAreDefined) {
    std::string huge(30, '9');
    MemDoc m(
        "1 0 obj\n<< /Length 9000000000 0 R >>\nstream\nABCD\nendstream\nendobj\n"
        "9000000000 0 obj 4 endobj\n" +
        huge + " 0 obj\n<< /Length " + huge + " 0 R >>\nstream\nXY\nendstream\nendobj\n");
    m.scan();
    // The saturated stream names itself as its length: a stream, so no extent.
    ASSERT_EQ(m.doc.objs.count, 2);
    EXPECT_EQ(m.stream_data(&m.doc.objs.items[0]), "ABCD");
    EXPECT_EQ(m.doc.objs.items[1].num, 9000000000);
    objstm_expand(&m.doc);
    objscan_final_index(&m.doc);
    EXPECT_EQ(m.doc.objs.count, 1);
}

// Lookup through the by-number table gives exactly the entry a first-match
// search of the final index gives, for every number in and around the range.
TEST(FinalIndex, LookupTableMatchesFirstMatchSearch) {
    fx::PdfBuilder b;
    for (int n = 1; n <= 40; n++)
        if (n % 3) b.obj(n * 7 % 41, "(" + std::to_string(n) + ")");
    b.obj(5, "(again)").obj(12, "(again)");
    MemDoc m(b.finish(1));
    m.index();
    ASSERT_NE(m.doc.by_num, nullptr);
    for (int64_t num = -2; num <= m.doc.max_num + 2; num++) {
        const ObjEntry *want = nullptr;
        for (int32_t i = 0; i < m.doc.objs.count && !want; i++)
            if (m.doc.objs.items[i].num == num) want = &m.doc.objs.items[i];
        EXPECT_EQ(doc_find(&m.doc, num), want) << num;
    }
}

}  // namespace
