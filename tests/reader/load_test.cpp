// doc_load end to end: every failure message, the header version, the
// catalog and page-tree-root steps, and what a failed load leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/reader_util.h"

namespace {

using rx::Loaded;

// The UTF-8 bytes of an em dash, written as escapes so that the expected messages do not depend on
// the encoding the compiler assumes for the source.
const std::string kDash = "\xE2\x80\x94";

// One Doc goes through four failed loads in a row. Each is followed by doc_free, so every failure
// path has to leave the Doc in a state that doc_free accepts and that the next load can start
// from.
TEST(LoadMessages, ArgumentAndFileFailures) {
    Doc doc;
    EXPECT_EQ(doc_load(nullptr, &doc), -1);
    EXPECT_STREQ(g_err, "NULL path argument");
    doc_free(&doc);

    std::string missing = fx::temp_dir() + "/no-such.pdf";
    EXPECT_EQ(doc_load(missing.c_str(), &doc), -1);
    EXPECT_EQ(std::string(g_err), "cannot open " + missing);
    doc_free(&doc);

    // The file exists and opens, so this has to reach the separate message for zero length instead
    // of "cannot open".
    std::string empty = fx::write_temp("empty.pdf", "");
    EXPECT_EQ(doc_load(empty.c_str(), &doc), -1);
    EXPECT_EQ(std::string(g_err), "empty input file: " + empty);
    doc_free(&doc);

    // A directory opens, claims a huge size and yields no byte.
    std::string dir = fx::temp_dir();
    EXPECT_EQ(doc_load(dir.c_str(), &doc), -1);
    EXPECT_EQ(std::string(g_err), "read error on " + dir);
    // A failed read must not leave a buffer behind in the Doc.
    EXPECT_EQ(doc.data, nullptr);
    doc_free(&doc);
}

// Each row stops at a different step. Without a trailer or a /Catalog the message falls back to
// object 1, and a reference to object 0 counts as no /Pages at all. Inline kids have a message of
// their own, while a wrong kid type and a wrong root type share one that names the tree root, not
// the kid.
TEST(LoadMessages, ContentFailures) {
    struct Case {
        const char *what;
        std::string bytes;
        std::string msg;  // "%s" stands for the path
    } cases[] = {
        {"random text", "hello, this is not a portable document\n",
         "no PDF objects found " + kDash + " not a PDF: %s"},
        {"encrypted",
         fx::PdfBuilder().obj(1, "<< /Type /Catalog /Pages 2 0 R >>").finish(1, "/Encrypt 5 0 R"),
         "encrypted PDFs are not supported: %s"},
        {"no catalog, no object 1",
         fx::PdfBuilder().obj(2, "<< /Type /Pages /Kids [] >>").finish_bare(),
         "catalog (obj 1) has no /Pages reference"},
        {"catalog /Pages 0 only",
         fx::PdfBuilder().obj(7, "<< /Type /Catalog /Pages 0 0 R >>").finish_bare(),
         "catalog (obj 7) has no /Pages reference"},
        {"direct catalog", fx::PdfBuilder().obj(3, "42").finish(3),
         "catalog (obj 3) has no /Pages reference"},
        {"inline kids",
         fx::PdfBuilder()
             .obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
             .obj(2, "<< /Type /Pages /Kids [ << /Type /Page >> ] /Count 1 >>")
             .finish(1),
         "page tree uses inline page dictionaries in /Kids " + kDash +
             " pages must be indirect objects"},
        {"kid is not a page",
         fx::PdfBuilder()
             .obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
             .obj(2, "<< /Type /Pages /Kids [3 0 R] >>")
             .obj(3, "<< /Type /Font >>")
             .finish(1),
         "could not resolve the page tree (obj 2 is not a /Pages or /Page object, or tree is "
         "broken)"},
        {"root is no tree node",
         fx::PdfBuilder()
             .obj(1, "<< /Type /Catalog /Pages 4 0 R >>")
             .obj(4, "<< /A 1 >>")
             .finish(1),
         "could not resolve the page tree (obj 4 is not a /Pages or /Page object, or tree is "
         "broken)"},
        {"empty kids",
         fx::PdfBuilder()
             .obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
             .obj(2, "<< /Type /Pages /Kids [ ] /Count 0 >>")
             .finish(1),
         "document has no pages"},
    };
    for (auto &c : cases) {
        Loaded l(c.bytes);
        EXPECT_EQ(l.rc, -1) << c.what;
        std::string want = c.msg;
        // The path is known only once Loaded has written its file, so the placeholder is filled in
        // here. Messages without "%s" are compared as they stand.
        size_t at = want.find("%s");
        if (at != std::string::npos) want.replace(at, 2, l.path);
        EXPECT_EQ(l.err, want) << c.what;
    }
}

// After a refused encrypted file the report still reads what was indexed.
TEST(LoadMessages, EncryptedKeepsIndexAndVersion) {
    Loaded l(fx::PdfBuilder("1.6")
                 .obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
                 .obj(2, "<< /Type /Pages /Kids [] >>")
                 .finish(1, "/Encrypt 5 0 R"));
    // The file never defines the object that /Encrypt names, so the refusal has to come from the
    // key alone.
    ASSERT_EQ(l.rc, -1);
    EXPECT_STREQ(l.doc.version, "1.6");
    EXPECT_NE(l.doc.encrypted, 0);
    EXPECT_EQ(l.doc.objs.count, 2);
}

TEST(Load, SimpleDocument) {
    Loaded l(fx::simple_doc(3));
    ASSERT_EQ(l.rc, 0) << l.err;
    EXPECT_STREQ(l.doc.version, "1.4");
    EXPECT_EQ(l.doc.catalog, 1);
    EXPECT_EQ(l.doc.max_num, 9);
    ASSERT_EQ(l.doc.pages.count, 3);
    for (int k = 0; k < 3; k++) {
        // Page objects are numbered 4, 6 and 8, which fits the highest number 9 checked above.
        EXPECT_EQ(l.doc.pages.items[k].num, 4 + 2 * k);
        EXPECT_EQ(l.doc.pages.items[k].parent, 2);
        EXPECT_EQ(l.doc.pages.items[k].urx, 612);
    }
}

TEST(Load, HeaderVersionText) {
    // The leading newline ends the version text. Without it, "%PDF-1.7" would run into the object
    // number and read as 1.71. There is no trailer, so the catalog is found by search, and object
    // 2 is a page that serves as the whole tree.
    const std::string body =
        "\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Page >>\nendobj\n";
    // The version stops at a second dot, and an overlong one is cut instead of refused. The header
    // may follow other bytes: at offset 601, after 600 letters and a newline, it is found, but at
    // offset 1024 it is not, nor directly after a letter.
    struct Case {
        std::string prefix;
        const char *want;
    } cases[] = {
        {"%PDF-1.7", "1.7"},
        {"%PDF-2.0", "2.0"},
        {"%PDF-1.7.2", "1.7"},
        {"%PDF-12.3", "12"},
        {"%PDF-.5", ".5"},
        {"%PDF-x", ""},
        {std::string(600, 'j') + "\n%PDF-1.4", "1.4"},
        {std::string(1024, ' ') + "%PDF-1.4", ""},
        {"x%PDF-1.4", ""},
        {"%PDF-1.7" + std::string(20, '3'), "1.7333333333333"},
    };
    for (auto &c : cases) {
        Loaded l(c.prefix + body);
        // A missing or odd version is no failure: the document still loads, with an empty or
        // shortened version string.
        EXPECT_EQ(l.rc, 0) << l.err;
        EXPECT_STREQ(l.doc.version, c.want) << c.prefix.substr(0, 12);
    }
    // Fewer than eight bytes from the header to the end: no header.
    Loaded tiny("%PDF-1.");
    // "%PDF-1." is seven bytes, one too few, so not even the "1." is taken. The return code is
    // left unchecked because only the version matters here.
    EXPECT_STREQ(tiny.doc.version, "");
}

TEST(Load, CatalogStep) {
    // No trailer: the first object naming /Catalog is the catalog.
    {
        Loaded l(fx::PdfBuilder()
                     .obj(2, "<< /Type /Page >>")
                     .obj(7, "<< /Type /Catalog /Pages 2 0 R >>")
                     .finish_bare());
        ASSERT_EQ(l.rc, 0) << l.err;
        EXPECT_EQ(l.doc.catalog, 7);
        EXPECT_EQ(l.doc.pages.count, 1);
        // /Pages leads straight to a page, so no tree node stands above it and the parent is -1.
        EXPECT_EQ(l.doc.pages.items[0].parent, -1);
    }
    // A /Root naming a missing object gives way to the search.
    {
        // The trailer names object 99, which is never written, so the search has to find object 3.
        Loaded l(fx::PdfBuilder()
                     .obj(3, "<< /Type /Catalog /Pages 4 0 R >>")
                     .obj(4, "<< /Type /Pages /Kids [5 0 R] >>")
                     .obj(5, "<< /Type /Page >>")
                     .finish(99));
        ASSERT_EQ(l.rc, 0) << l.err;
        EXPECT_EQ(l.doc.catalog, 3);
    }
    // A catalog that is itself the Pages node is the tree root.
    {
        Loaded l(fx::PdfBuilder()
                     .obj(1, "<< /Type /Pages /Kids [2 0 R] >>")
                     .obj(2, "<< /Type /Page /Parent 1 0 R >>")
                     .finish(1));
        ASSERT_EQ(l.rc, 0) << l.err;
        // Object 1 has no /Pages key of its own. Parent 1 shows that the walk started at the
        // catalog object itself.
        EXPECT_EQ(l.doc.pages.items[0].parent, 1);
    }
    // /Pages 0 first, then a usable /Pages later in the catalog.
    {
        // The zero reference is passed over and the search goes on into the nested /X dictionary,
        // so it is not limited to the catalog's top-level keys. Parent 5 proves which reference
        // was used.
        Loaded l(fx::PdfBuilder()
                     .obj(1, "<< /Type /Catalog /Pages 0 0 R /X << /Pages 5 0 R >> >>")
                     .obj(5, "<< /Type /Pages /Kids [6 0 R] >>")
                     .obj(6, "<< /Type /Page >>")
                     .finish(1));
        ASSERT_EQ(l.rc, 0) << l.err;
        EXPECT_EQ(l.doc.pages.items[0].parent, 5);
    }
}

}  // namespace
