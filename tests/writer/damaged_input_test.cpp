// Inputs whose syntax the converter once read wrongly, and damaged inputs:
// every conversion either fails with its message or gives a file that the
// library and qpdf read back without a warning, and that keeps what the
// input holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "data/embedded.h"
#include "font/showable.h"
#include "font/ttf.h"
#include "pdfa.h"
#include "reader/doc.h"
#include "support/fixture.h"
#include "support/shown_codes.h"
#include "support/writer_util.h"
#include "writer/file/layout.h"

namespace {

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

using wu::Converted;

Converted convert(const std::string &name, const std::string &pdf) {
    return wu::convert_keep(name, pdf);
}

// The library loads its own output with the input's page count, and qpdf
// finds neither an error nor a warning in it.
void reads_back(const Converted &c, int pages, const std::string &what) {
    std::string rep = pdfa_report(c.path.c_str());
    EXPECT_TRUE(has(rep, "\"loaded\": true")) << what << "\n" << rep;
    EXPECT_TRUE(has(rep, "\"page_count\": " + std::to_string(pages) + ",")) << what << "\n" << rep;
    EXPECT_EQ(pdfa_check(c.path.c_str()), 2) << what;
    if (!fx::have_tool("qpdf")) GTEST_SKIP() << "qpdf not installed";
    std::string out;
    int st = fx::run("qpdf --check '" + c.path + "' 2>&1", &out);
    EXPECT_EQ(st, 0) << what << "\n" << out;
    EXPECT_FALSE(has(out, "WARNING")) << what << "\n" << out;
}

// One page showing `content` (object 4) with resources `res`, and the
// extra objects.
std::string page_doc(const std::string &content, const std::string &res,
                     const std::string &extra_objects = "") {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources " + res +
              " >>");
    b.stream(4, content);
    b.raw(extra_objects);
    return b.finish();
}

std::string obj(int n, const std::string &body) {
    return std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
}

// A dictionary that ends in a hex string right before its ">>" still ends
// there: the stream after it is found, in a content stream object and in a
// stream written directly as /Contents.
TEST(DamagedInput, HexStringBeforeTheClosingBrackets) {
    {
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /X <41>>>");
        b.raw("4 0 obj\n<< /Length 15 /X <41>>>\nstream\n0 0 m 20 20 l S\nendstream\nendobj\n");
        Converted c = convert("hex-content", b.finish());
        ASSERT_EQ(c.rc, 1) << c.err;
        EXPECT_EQ(wu::data(c.f, wu::page_form(c.f, 0)), "0 0 m 20 20 l S");
        reads_back(c, 1, "hex-content");
    }
    {
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.raw(
            "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents << /Length "
            "15 /X <41>>> stream\n0 0 m 20 20 l S\nendstream >>\nendobj\n");
        Converted c = convert("hex-direct", b.finish());
        ASSERT_EQ(c.rc, 1) << c.err;
        EXPECT_EQ(wu::data(c.f, wu::page_form(c.f, 0)), "0 0 m 20 20 l S");
    }
}

// Text that looks like a reference inside a string of a carried object is
// text: it keeps its number, and the object it seems to name is not carried.
TEST(DamagedInput, ReferenceLikeTextInStringsIsText) {
    std::string extra = obj(5, "<< /Type /ExtGState /CA 1 /Note (see 6 0 R here) >>") +
        obj(6, "<< /QvMarker6 true >>") + obj(7, "<< /QvMarker7 (a\\) 6 0 R) % 6 0 R\n>>");
    Converted c = convert(
        "ref-in-string",
        page_doc("/G1 gs 0 0 m 9 9 l S", "<< /ExtGState << /G1 5 0 R /G2 7 0 R >> >>", extra));
    ASSERT_EQ(c.rc, 1) << c.err;
    EXPECT_TRUE(has(c.f.bytes, "/Note (see 6 0 R here)"));
    EXPECT_TRUE(has(c.f.bytes, "(a\\) 6 0 R) % 6 0 R"));
    EXPECT_FALSE(has(c.f.bytes, "QvMarker6"));
    reads_back(c, 1, "ref-in-string");
}

// Carried texts that do not read as complete PDF: cut short, they are
// completed; otherwise they are written as null. Resources that cannot be
// read are not used. Every output reads back without a warning.
TEST(DamagedInput, EveryOutputReadsBackWithoutWarnings) {
    // The object that the page's resources name (/G1 or /Im1) is written as
    // null.
    static const char kWrittenNull[] = "null";
    const std::string g = "<< /ExtGState << /G1 5 0 R >> >>";
    struct Case {
        const char *what;
        std::string pdf;
        const char *must_have;  // in the output, or null
    } cases[] = {
        {"resources with a stray >", page_doc("0 0 m 9 9 l S", "<<<>> >>"), nullptr},
        {"resources with a bad hex string",
         page_doc("0 0 m 9 9 l S", "<< /ExtGState << /G1 5 0 R >> /X <zz> >>",
                  obj(5, "<< /CA 1 >>")),
         nullptr},
        {"unterminated hex string", page_doc("/G1 gs", g, obj(5, "<< /Type /ExtGState /N <zz")),
         kWrittenNull},
        {"unterminated string", page_doc("/G1 gs", g, obj(5, "<< /Type /ExtGState /N (ab(c")),
         "/N (ab(c\n))>>\nendobj"},
        {"unterminated array", page_doc("/G1 gs", g, obj(5, "<< /Type /ExtGState /D [[3] 0")),
         "/D [[3] 0\n]>>\nendobj"},
        {"key without value", page_doc("/G1 gs", g, obj(5, "<< /Type /ExtGState /CA")),
         "/CA\n null>>\nendobj"},
        {"junk after the value", page_doc("/G1 gs", g, obj(5, "<< /CA 1 >> garbage")),
         kWrittenNull},
        {"stray parenthesis", page_doc("/G1 gs", g, obj(5, "<< /CA 1 ) >>")), kWrittenNull},
        {"stream with a damaged dictionary",
         page_doc(
             "/Im1 Do", "<< /XObject << /Im1 5 0 R >> >>",
             "5 0 obj\n<< /Length 3 /Subtype /Image /X <zz> >>\nstream\nabc\nendstream\nendobj\n"),
         kWrittenNull},
        {"empty object", page_doc("/G1 gs", g, "5 0 obj\nendobj\n"), kWrittenNull},
        {"truncated file", fx::simple_doc(2).substr(0, fx::simple_doc(2).size() - 40), nullptr},
    };
    for (auto &c : cases) {
        Converted r = convert(std::string("damaged-") + c.what, c.pdf);
        ASSERT_EQ(r.rc, 1) << c.what << ": " << r.err;
        if (c.must_have == kWrittenNull) {
            std::string form = wu::dict(r.f, wu::page_form(r.f, 0));
            int64_t n = wu::ref_of(form, "G1") ? wu::ref_of(form, "G1") : wu::ref_of(form, "Im1");
            EXPECT_EQ(wu::dict(r.f, n), "null\nendobj\n") << c.what << "\n" << form;
        } else if (c.must_have) {
            EXPECT_TRUE(has(r.f.bytes, c.must_have)) << c.what << "\n" << r.f.bytes;
        }
        reads_back(r, c.pdf.find("Count 2") != std::string::npos ? 2 : 1, c.what);
    }
}

// /Contents [4 0 R 5 0 R]: a Flate stream cut short keeps the bytes it
// holds; a stream that gives nothing fails the page; an element naming an
// object that does not exist reads as null and adds nothing.
TEST(DamagedInput, ContentStreamsOfAnArray) {
    std::string whole = fx::zlib_compress("10 10 m 90 90 l S 20 20 m 80 20 l S 30 30 m 70 30 l S");
    std::string cut = whole.substr(0, whole.size() - 12);
    struct Case {
        const char *what;
        std::string obj5;  // null object when empty
        const char *contents;
        bool ok;
    } cases[] = {
        {"cut short",
         "<< /Length " + std::to_string(cut.size()) + " /Filter /FlateDecode >>\nstream\n" + cut +
             "\nendstream",
         "[4 0 R 5 0 R]", true},
        {"not zlib at all", "<< /Length 9 /Filter /FlateDecode >>\nstream\nnot zlib!\nendstream",
         "[4 0 R 5 0 R]", false},
        {"missing element", "", "[4 0 R 9 0 R]", true},
    };
    for (auto &c : cases) {
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3,
              std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents ") +
                  c.contents + " >>");
        b.stream(4, "0 0 m 5 5 l S");
        if (!c.obj5.empty()) b.obj(5, c.obj5);
        Converted r = convert(std::string("contents-") + c.what, b.finish());
        if (!c.ok) {
            EXPECT_EQ(r.rc, 0) << c.what;
            EXPECT_EQ(r.err, "page 1: cannot read content stream") << c.what;
            continue;
        }
        ASSERT_EQ(r.rc, 1) << c.what << ": " << r.err;
        std::string data = wu::data(r.f, 4);
        if (c.obj5.empty()) {
            EXPECT_EQ(data, "0 0 m 5 5 l S");
        } else {
            // The first stream, a line feed, then a prefix of the second.
            ASSERT_TRUE(has(data, "0 0 m 5 5 l S\n10 10 m 90 90 l S")) << c.what << ": " << data;
            EXPECT_EQ(std::string("10 10 m 90 90 l S 20 20 m 80 20 l S 30 30 m 70 30 l S")
                          .compare(0, data.size() - 14, data.substr(14)),
                      0)
                << data;
        }
    }
}

// A damaged resources dictionary is read as the entries before the damage,
// once, for the fonts that the content rewriter selects and for the
// resources the new page names: "Hello" in the redirected Helvetica is
// re-encoded for the embedded font that /F1 then names. Where the damage
// comes before /Font, or the page has no resources, no name of the content
// is given the embedded font, whose two-byte codes would read its one-byte
// strings as other glyphs.
TEST(DamagedInput, ResourcesReadOnceForFontsAndPageAlike) {
    auto gid = [](uint32_t u) { return ttf_unicode_to_gid(&embedded_font()->ttf, u); };
    const std::vector<int> hello = {gid('H'), gid('e'), gid('l'), gid('l'), gid('o')};
    const std::string font = "/Font << /F1 5 0 R >>";
    struct Case {
        const char *name;
        std::string resources;  // "" : none
        bool reencoded;
    } cases[] = {
        {"sound", "<< " + font + " /ProcSet [/PDF /Text] >>", true},
        {"unclosed_array", "<< " + font + " /ProcSet [/PDF /Text >>", true},
        {"stray_value", "<< " + font + " /X 1 2 >>", true},
        {"broken_hex_string", "<< " + font + " /X <zz >>", true},
        {"damage_before_font", "<< /X <zz " + font + " >>", false},
        {"no_resources", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R" +
                     (c.resources.empty() ? "" : " /Resources " + c.resources) + " >>");
        b.stream(4, "BT /F1 24 Tf 20 100 Td (Hello) Tj ET");
        b.obj(5,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        Converted out = convert(std::string("damaged-res-") + c.name, b.finish());
        ASSERT_EQ(out.rc, 1) << out.err;
        int64_t form = wu::page_form(out.f, 0);
        std::string d = wu::dict(out.f, form);
        int64_t f1 = wu::ref_of(d, "F1");
        if (c.reencoded) {
            EXPECT_TRUE(wu::is_embedded_font(out.f, f1)) << d;
            EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, form)), hello);
        } else {
            EXPECT_EQ(f1, 0) << d;
        }
        Doc o;
        ASSERT_EQ(doc_load(out.path.c_str(), &o), 0);
        EXPECT_EQ(shown::check_output(&o, layout_of(1).font + 3), "");
        doc_free(&o);
    }
}

// The resources that a form or a field's appearance names by reference,
// damaged, are read the way a page's are: the content drawn with them is
// re-encoded for the fonts before the damage, and the carried object holds
// those entries, so that no name it gives the embedded font shows one-byte
// text. Damage before /Font leaves the form no font to re-encode for and
// the carried object none to give the embedded font.
TEST(DamagedInput, IndirectResourcesOfFormsReadOnceLikeAPages) {
    auto gid = [](uint32_t u) { return ttf_unicode_to_gid(&embedded_font()->ttf, u); };
    const std::vector<int> hello = {gid('H'), gid('e'), gid('l'), gid('l'), gid('o')};
    const std::string font = "/Font << /F1 5 0 R >>";
    struct Case {
        const char *name;
        std::string resources;  // object 7, which the form names
        bool reencoded;
    } cases[] = {
        {"unclosed_array", "<< " + font + " /ProcSet [/PDF /Text", true},
        {"stray_value", "<< " + font + " /X 1 2 >>", true},
        {"broken_hex_string", "<< " + font + " /X <zz >>", true},
        {"stray_value_before_font", "<< /X 1 2 " + font + " >>", false},
        {"broken_hex_before_font", "<< /X <zz " + font + " >>", false},
    };
    const std::string helv =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    for (const Case &c : cases) {
        for (bool widget : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (widget ? " (appearance)" : " (form)"));
            fx::PdfBuilder b;
            b.obj(1, widget ? "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] >> >>"
                            : "<< /Type /Catalog /Pages 2 0 R >>");
            b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
            b.obj(3, widget ? "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 "
                              "0 R /Annots [8 0 R] >>"
                            : "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 "
                              "0 R /Resources << /XObject << /Fm 6 0 R >> >> >>");
            b.stream(4, widget ? "0 0 m 9 9 l S" : "/Fm Do");
            b.obj(5, helv);
            b.stream(6, "BT /F1 24 Tf 20 100 Td (Hello) Tj ET",
                     "/Type /XObject /Subtype /Form /BBox [1 1 199 199] /Resources 7 0 R");
            b.raw(obj(7, c.resources));
            if (widget)
                b.obj(8, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [0 0 200 200] "
                         "/F 4 /P 3 0 R /AP << /N 6 0 R >> >>");
            Converted out = convert(std::string("damaged-form-res-") + c.name, b.finish());
            ASSERT_EQ(out.rc, 1) << out.err;
            int64_t form = wu::object_with(out.f, "/BBox [1 1 199 199]");
            ASSERT_GT(form, 0);
            std::string res = wu::dict(out.f, wu::ref_of(wu::dict(out.f, form), "Resources"));
            if (c.reencoded) {
                EXPECT_TRUE(wu::is_embedded_font(out.f, wu::ref_of(res, "F1"))) << res;
                EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, form)), hello);
            } else {
                EXPECT_EQ(wu::data(out.f, form), "BT /F1 24 Tf 20 100 Td (Hello) Tj ET");
                EXPECT_FALSE(wu::is_embedded_font(out.f, wu::ref_of(res, "F1"))) << res;
            }
            Doc o;
            ASSERT_EQ(doc_load(out.path.c_str(), &o), 0);
            EXPECT_EQ(shown::check_output(&o, layout_of(1).font + 3), "");
            doc_free(&o);
            reads_back(out, 1, c.name);
        }
    }
}

// A /Font dictionary that gives one font two names shows it under both; one
// that gives a name twice is read by its last entry, as the output keeps
// it: the text is re-encoded for that font, in the page and in a form
// alike. Font 5 is Helvetica in WinAnsi, font 6 Times with codes 65 and 66
// read as B and C.
TEST(DamagedInput, FontNamedTwiceShowsItsText) {
    if (!fx::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
    struct Case {
        const char *fonts, *content, *text;
    } cases[] = {
        {"/F1 5 0 R /F2 5 0 R", "BT /F1 12 Tf 10 10 Td (AB) Tj /F2 12 Tf (AB) Tj ET", "ABAB"},
        {"/F1 5 0 R /F1 6 0 R", "BT /F1 12 Tf 10 10 Td (AB) Tj ET", "BC"},
        {"/F1 6 0 R /F1 5 0 R", "BT /F1 12 Tf 10 10 Td (AB) Tj ET", "AB"},
    };
    for (const Case &c : cases) {
        for (bool form : {false, true}) {
            SCOPED_TRACE(std::string(c.fonts) + (form ? " (form)" : " (page)"));
            std::string res = std::string("<< /Font << ") + c.fonts + " >> >>";
            fx::PdfBuilder b;
            wu::one_page(b, form ? "<< /XObject << /Fm 7 0 R >> >>" : res,
                         form ? "/Fm Do" : c.content);
            b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                     "/WinAnsiEncoding >>");
            b.obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << "
                     "/Differences [65 /B /C] >> >>");
            b.stream(7, c.content,
                     "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + res);
            // Not wu::convert_keep: the font that the earlier entry of a name
            // given twice named keeps the face objects it was planned with,
            // which nothing in the output names (a known leak of such input).
            std::string in = fx::write_temp("font-named-twice.pdf", b.finish());
            Converted out;
            out.path = fx::temp_dir() + "/font-named-twice-out.pdf";
            out.rc = pdfa_convert_2b(in.c_str(), out.path.c_str());
            out.err = pdfa_last_error();
            ASSERT_EQ(out.rc, 1) << out.err;
            out.f = wu::parse_out(fx::read_file(out.path));
            EXPECT_EQ(wu::check_refs(out.f), "");
            std::string text;
            fx::run("pdftotext '" + out.path + "' - 2>/dev/null", &text);
            EXPECT_EQ(text.substr(0, text.find_first_of("\n\f")), c.text);
            Doc o;
            ASSERT_EQ(doc_load(out.path.c_str(), &o), 0);
            EXPECT_EQ(shown::check_output(&o, layout_of(1).font + 3), "");
            doc_free(&o);
        }
    }
}

// Operators and names inside an array: poppler reads them as its elements,
// MuPDF ends an array of a text object at them and acts on what follows (a
// Tf there selects its font). The output leaves them out, so that both
// read its text alike, in the font poppler reads the input's in.
TEST(DamagedInput, OperatorsInsideArraysReadAlikeEverywhere) {
    if (!fx::have_tool("pdftotext") || !fx::have_tool("mutool"))
        GTEST_SKIP() << "pdftotext or mutool not installed";
    struct Case {
        const char *content, *text;
    } cases[] = {
        {"BT /F1 24 Tf 20 100 Td [(AB)] TJ [ /F2 24 Tf ] pop (CD) Tj ET", "ABCD"},
        {"BT 20 100 Td /F1 24 Tf [ (A) /F2 24 Tf (B) ] TJ (CD) Tj ET", "ABCD"},
        {"BT 20 100 Td /F2 24 Tf q /F1 24 Tf [ Q ] pop (CD) Tj ET", "CD"},
        {"BT 20 100 Td /F1 24 Tf [(AB) Tj (CD)] TJ ET", "ABCD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        fx::PdfBuilder b;
        wu::one_page(b, "<< /Font << /F1 5 0 R /F2 6 0 R >> >>", c.content);
        b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                 "/WinAnsiEncoding >>");
        b.obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
        Converted out = convert("operators-in-arrays", b.finish());
        ASSERT_EQ(out.rc, 1) << out.err;
        std::string poppler, mupdf;
        fx::run("pdftotext '" + out.path + "' - 2>/dev/null", &poppler);
        fx::run("mutool draw -q -F txt '" + out.path + "' 2>/dev/null", &mupdf);
        EXPECT_EQ(poppler.substr(0, poppler.find_first_of("\n\f")), c.text);
        EXPECT_EQ(mupdf.substr(0, mupdf.find_first_of("\n\f")), c.text);
        Doc o;
        ASSERT_EQ(doc_load(out.path.c_str(), &o), 0);
        EXPECT_EQ(shown::check_output(&o, layout_of(1).font + 3), "");
        doc_free(&o);
    }
}

// The fuzz harnesses' invariant finds one-byte text shown in a font whose
// ToUnicode map is the embedded font's, and a code the map does not list.
TEST(DamagedInput, ShownCodesInvariantFindsTextNotReencoded) {
    const std::string map =
        "/CIDInit /ProcSet findresource begin\n1 beginbfchar\n<002B> <0048>\nendbfchar\nend";
    struct Case {
        const char *content, *error;
    } cases[] = {
        {"BT /R 9 Tf (\\000+) Tj ET", ""},
        {"BT /K 9 Tf (Hello) Tj /R 9 Tf [(\\000+) 20 (\\000+)] TJ ET", ""},
        {"BT /R 9 Tf (Hello) Tj ET", "object 4: a string of odd length at offset 11"},
        {"BT /R 9 Tf [(\\000+) 20 (He)] TJ ET", "object 4: a code the map does not list at offset 23"},
        {"q BT /K 9 Tf ET Q BT /R 9 Tf q /K 9 Tf Q (ab) ' ET",
         "object 4: a code the map does not list at offset 41"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        fx::PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
        b.stream(4, c.content, "/Resources << /Font << /R 5 0 R /K 6 0 R >> >>");
        b.obj(5, "<< /Type /Font /Subtype /Type0 /ToUnicode 9 0 R >>");
        b.obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        b.stream(9, map);
        Doc d;
        ASSERT_EQ(doc_load(fx::write_temp("shown-codes.pdf", b.finish()).c_str(), &d), 0);
        EXPECT_EQ(shown::check_output(&d, 9), c.error);
        doc_free(&d);
    }
}

// A Tf without its name and number right before it is void, as readers
// take it: the text after it is shown in the font selected before, and so
// re-encoded for the embedded font.
TEST(DamagedInput, VoidTfKeepsTheFontAndItsReencoding) {
    auto gid = [](uint32_t u) { return ttf_unicode_to_gid(&embedded_font()->ttf, u); };
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Font << /F1 5 0 R /F2 6 0 R >> >>",
                 "BT /F1 12 Tf 10 10 Td (A) Tj /F2 12 /X Tf (B) Tj /F2 12 ] Tf (C) Tj "
                 "/F2 << >> Tf (D) Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    Converted out = convert("void-tf", b.finish());
    ASSERT_EQ(out.rc, 1) << out.err;
    EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, wu::page_form(out.f, 0))),
              (std::vector<int>{gid('A'), gid('B'), gid('C'), gid('D')}));
    Doc o;
    ASSERT_EQ(doc_load(out.path.c_str(), &o), 0);
    EXPECT_EQ(shown::check_output(&o, layout_of(1).font + 3), "");
    doc_free(&o);
    // MuPDF takes a Tf whose number and name stand apart for its name and
    // number: where no font is selected (restored by Q), it would show the
    // one-byte text after it in the embedded font. The void Tf and its
    // operands are left out, so that every reader shows that text alike.
    fx::PdfBuilder c;
    wu::one_page(c, "<< /Font << /F1 5 0 R >> >>",
                 "q BT /F1 12 Tf 10 10 Td (A) Tj ET Q BT /F1 14 % c\n<< /X 1 >> Tf (E) Tj ET");
    c.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    out = convert("void-tf-apart", c.finish());
    ASSERT_EQ(out.rc, 1) << out.err;
    EXPECT_EQ(wu::data(out.f, wu::page_form(out.f, 0)).find("Tf (E)"), std::string::npos);
    ASSERT_EQ(doc_load(out.path.c_str(), &o), 0);
    EXPECT_EQ(shown::check_output(&o, layout_of(1).font + 3), "");
    doc_free(&o);
}

// A /Differences array whose code is the largest integer names no code,
// and the names after it none either (the count stops past 255).
TEST(DamagedInput, DifferencesPastTheLastCode) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Font << /F1 5 0 R >> >>", "BT /F1 12 Tf 10 10 Td (a) Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
             "[97 /b 9223372036854775807 /c /d /e] >> >>");
    Converted out = convert("differences-max", b.finish());
    ASSERT_EQ(out.rc, 1) << out.err;
    auto gid = [](uint32_t u) { return ttf_unicode_to_gid(&embedded_font()->ttf, u); };
    EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, wu::page_form(out.f, 0))), std::vector<int>{gid('b')});
}

}  // namespace
