// The trailer chain: /Root and /Encrypt from classic trailers and from
// chains of cross-reference streams.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/reader_util.h"

namespace {

using rx::MemDoc;

struct Chain {
    int64_t root;
    int encrypted;
};

Chain chain_of(const std::string &bytes) {
    MemDoc m(bytes);
    trailer_chain(&m.doc);
    return {m.doc.root, m.doc.encrypted};
}

// A cross-reference stream object "num 0 obj << dict >> stream ... endstream".
std::string xref_stream(int64_t num, const std::string &dict) {
    return std::to_string(num) + " 0 obj\n<< /Type /XRef " + dict +
        " /Length 4 >>\nstream\nABCD\nendstream\nendobj\n";
}

std::string tail(int64_t x) { return "startxref\n" + std::to_string(x) + "\n%%EOF\n"; }

TEST(TrailerChain, ClassicSections) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog >>");
    EXPECT_EQ(chain_of(b.finish(1)).root, 1);

    // Two classic sections: the newer trailer decides; the first is not read,
    // even when it alone names /Encrypt.
    fx::PdfBuilder u;
    u.obj(1, "<< >>");
    u.finish(1, "/Encrypt 9 0 R");
    u.obj(2, "<< >>");
    Chain c = chain_of(u.finish_update(2));
    EXPECT_EQ(c.root, 2);
    EXPECT_EQ(c.encrypted, 0);

    // Every trailer from the named section on counts; the last readable /Root wins.
    std::string two =
        "xref\n0 1\ntrailer\n<< /Root 4 0 R >>\ntrailer\n<< /Root 6 0 R >>\n"
        "trailer\n(no dict)\n" +
        tail(0);
    EXPECT_EQ(chain_of(two).root, 6);

    // A non-numeric first /Root is passed over.
    std::string odd = "xref\ntrailer\n<< /Root /X /Root 3 0 R >>\n" + tail(0);
    EXPECT_EQ(chain_of(odd).root, 3);

    c = chain_of(fx::PdfBuilder().obj(1, "1").finish(1, "/Encrypt 5 0 R"));
    EXPECT_EQ(c.encrypted, 1);
}

TEST(TrailerChain, CrossReferenceStreams) {
    // Newer stream without /Root, /Prev to an older one that has it.
    std::string older = xref_stream(7, "/Root 3 0 R");
    std::string newer = xref_stream(8, "/Prev 0");
    std::string f = older + newer + tail((int64_t)older.size());
    EXPECT_EQ(chain_of(f).root, 3);

    // The newer stream's /Root wins over the older one.
    newer = xref_stream(8, "/Root 5 0 R /Prev 0 /Encrypt 2 0 R");
    Chain c = chain_of(older + newer + tail((int64_t)older.size()));
    EXPECT_EQ(c.root, 5);
    EXPECT_EQ(c.encrypted, 1);

    // A stream whose /Prev names itself: the chain gives up quietly.
    std::string self = xref_stream(7, "/Prev 0");
    EXPECT_EQ(chain_of(self + tail(0)).root, -1);

    // A chain that reaches a classic section: its trailers override.
    std::string classic = "xref\n0 1\ntrailer\n<< /Root 9 0 R >>\n";
    newer = xref_stream(8, "/Root 5 0 R /Prev 0");
    EXPECT_EQ(chain_of(classic + newer + tail((int64_t)classic.size())).root, 9);
}

// Thirty-two linked streams are read; a thirty-third is not.
TEST(TrailerChain, StreamChainLimit) {
    for (int links : {32, 33}) {
        std::string f;
        int64_t prev = -1;
        for (int i = 0; i < links; i++) {
            std::string dict = i == 0 ? "/Root 4 0 R" : "/Prev " + std::to_string(prev);
            prev = (int64_t)f.size();
            f += xref_stream(10 + i, dict);
        }
        EXPECT_EQ(chain_of(f + tail(prev)).root, links == 32 ? 4 : -1) << links;
    }
}

TEST(TrailerChain, UnusableStartxref) {
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"no startxref", "1 0 obj 1 endobj trailer << /Root 1 0 R >>"},
        {"beyond the end", "trailer << /Root 1 0 R >>\n" + tail(100000)},
        {"negative", "trailer << /Root 1 0 R >>\n" + tail(-1)},
        {"neither xref nor object", "junk trailer << /Root 1 0 R >>\n" + tail(0)},
        {"number without obj", "7 0 R << /Root 1 0 R >>\n" + tail(0)},
    };
    for (auto &c : cases) {
        Chain r = chain_of(c.bytes);
        EXPECT_EQ(r.root, -1) << c.what;
        EXPECT_EQ(r.encrypted, 0) << c.what;
    }
    // Only the last startxref counts.
    std::string f = "xref\ntrailer\n<< /Root 2 0 R >>\n" + tail(0) + "garbage\n" + tail(3);
    EXPECT_EQ(chain_of(f).root, -1);
}

}  // namespace
