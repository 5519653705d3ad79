// Damaged files that the fuzzer turned up: each loads, and loads in time
// proportional to its size. The repeat counts are chosen so that a scan that
// restarts per object (quadratic) would run for minutes, while the loader
// reads them in milliseconds.
#include <gtest/gtest.h>

#include <string>

#include "reader/doc.h"
#include "support/fixture.h"

namespace {

struct Loaded {
    Doc doc;
    int rc;
    explicit Loaded(const std::string &bytes) {
        rc = doc_load(fx::write_temp("robust.pdf", bytes).c_str(), &doc);
    }
    ~Loaded() { doc_free(&doc); }
};

std::string repeat(const std::string &unit, int n) {
    std::string s;
    s.reserve(unit.size() * (size_t)n);
    for (int i = 0; i < n; i++) s += unit;
    return s;
}

const char kPages[] =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj\n";

// An object without its own "endobj" ends where the next object begins: its
// range neither takes in the next object's text nor overlaps the others.
TEST(Robustness, ObjectWithoutEndobjEndsAtNextHeader) {
    std::string body =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >>\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj\n";
    Loaded l(body);
    ASSERT_EQ(l.rc, 0);
    ASSERT_EQ(l.doc.pages.count, 1);
    const ObjEntry *one = doc_find(&l.doc, 1), *two = doc_find(&l.doc, 2),
                   *three = doc_find(&l.doc, 3);
    ASSERT_TRUE(one && two && three);
    EXPECT_EQ(one->endobj, two->start);
    EXPECT_EQ(two->endobj, three->start);
    EXPECT_EQ(body.compare((size_t)three->endobj, 6, "endobj"), 0);
}

// A stream object's dictionary does not run over the next object's header:
// an unbalanced dictionary is not followed into the next object's stream.
TEST(Robustness, UnbalancedDictionaryStopsAtNextObject) {
    Loaded l(std::string("%PDF-1.4\n") + kPages +
             "4 0 obj << /A << /B 1 >>\n"
             "5 0 obj << /Length 3 >>\nstream\nabc\nendstream\nendobj\n");
    ASSERT_EQ(l.rc, 0);
    const ObjEntry *four = doc_find(&l.doc, 4), *five = doc_find(&l.doc, 5);
    ASSERT_TRUE(four && five);
    EXPECT_FALSE(four->has_stream);
    EXPECT_TRUE(five->has_stream);
    EXPECT_EQ(five->data_end - five->data_start, 3);
}

// Large damaged inputs: each object (or trailer) must not send a scan to the
// end of the file again.
TEST(Robustness, DamagedRunsLoadInLinearTime) {
    const int n = 200000;
    struct Case {
        const char *what;
        std::string bytes;
        int pages;
    } cases[] = {
        // Dictionaries that never close.
        {"unbalanced dictionaries", std::string("%PDF-1.4\n") + kPages + repeat("9 0 obj <<\n", n),
         1},
        // Strings that never close, inside dictionaries.
        {"unterminated strings", std::string("%PDF-1.4\n") + kPages + repeat("9 0 obj << (\n", n),
         1},
        // Objects without "endobj" followed by one "endobj" at the end.
        {"missing endobj",
         std::string("%PDF-1.4\n") + kPages + repeat("9 0 obj << /A 1 >>\n", n) + "endobj\n", 1},
        // Many trailers and no "startxref" after them.
        {"trailers without startxref",
         std::string("%PDF-1.4\n") + kPages + "xref\n" + repeat("trailer <<\n", n) + "startxref\n" +
             std::to_string(sizeof kPages - 1 + 9) + "\n%%EOF\n" + repeat("trailer <<\n", n),
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.bytes);
        ASSERT_EQ(l.rc, 0);
        EXPECT_EQ(l.doc.pages.count, c.pages);
    }
}

}  // namespace
