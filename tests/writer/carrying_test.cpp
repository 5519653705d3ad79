// Complete carrying: every object the pages' resources need reaches the
// output, under the numbers the layout gives it, and no reference of the
// output names an object it did not name in the input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "pdfa.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

using namespace std::string_literals;

using wu::convert_keep;
using wu::Converted;

// qpdf and pdftoppm accept the file and render every page; the test is
// skipped when they are missing (the caller checks that afterwards).
void check_with_tools(const Converted &c, int pages) {
    if (!fx::have_tool("qpdf") || !fx::have_tool("pdftoppm"))
        GTEST_SKIP() << "qpdf or pdftoppm not installed";
    std::string out;
    int st = fx::run("qpdf --check '" + c.path + "' 2>&1", &out);
    EXPECT_EQ(st, 0) << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
    fx::run("qpdf --show-npages '" + c.path + "'", &out);
    EXPECT_EQ(out, std::to_string(pages) + "\n");
    st = fx::run("pdftoppm -r 10 '" + c.path + "' '" + c.path + "-png' 2>&1", &out);
    EXPECT_EQ(st, 0) << out;
    EXPECT_EQ(out, "") << out;
    for (int p = 1; p <= pages; p++) {
        std::string ppm = c.path + "-png-" + std::to_string(p) + ".ppm";
        EXPECT_TRUE(fx::file_exists(ppm)) << ppm;
        unlink(ppm.c_str());
    }
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Two pages. Page 1 names a simple font, a Type 3 font with a glyph
// procedure, a Type 0 font with its descendant, an image with a soft mask and
// an indirect /Length, a form with its own resources and fonts, and a
// graphics state that names a page, the catalog, the page tree and a missing
// object. Page 2 names a form that uses the same image and the simple font.
std::string rich_doc() {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 20 0 R] /Count 2 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
          "/Font << /F1 5 0 R /T3 30 0 R /C0 40 0 R >> /XObject << /Im1 6 0 R /Fm1 8 0 R >> "
          "/ExtGState << /G1 50 0 R >> >> >>");
    b.stream(4,
             "/G1 gs BT /F1 12 Tf 10 150 Td (Hi) Tj /T3 12 Tf (a) Tj ET "
             "q 50 0 0 50 10 10 cm /Im1 Do Q /Fm1 Do");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string rgb =
        fx::zlib_compress(std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12));
    b.raw(
        "6 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /FlateDecode /SMask 7 0 R /Length 10 0 R >>\nstream\n" +
        rgb + "\nendstream\nendobj\n");
    b.stream(7, "\x80\x80\x80\x80",
             "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8");
    b.stream(8, "BT /FF 10 Tf 10 100 Td (form) Tj ET",
             "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /FF 11 0 R "
             "/F1 5 0 R >> >>");
    b.obj(10, std::to_string(rgb.size()));
    b.obj(11,
          "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 126 "
          "/FontDescriptor 12 0 R >>");
    b.obj(12,
          "<< /Type /FontDescriptor /FontName /Courier /Flags 33 /FontBBox [0 -200 600 800] "
          "/ItalicAngle 0 "
          "/Ascent 800 /Descent -200 /CapHeight 600 /StemV 80 >>");
    b.obj(20,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 21 0 R "
          "/Resources << /XObject << /Fm2 60 0 R >> >> >>");
    b.stream(21, "/Fm2 Do");
    b.obj(30,
          "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 "
          "1000] "
          "/CharProcs << /a 31 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
          "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>");
    b.stream(31, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
    b.obj(40,
          "<< /Type /Font /Subtype /Type0 /BaseFont /Dummy /Encoding /Identity-H /DescendantFonts "
          "[41 0 R] >>");
    b.obj(41,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Dummy /CIDSystemInfo << /Registry "
          "(Adobe) "
          "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 42 0 R /DW 1000 >>");
    b.obj(42,
          "<< /Type /FontDescriptor /FontName /Dummy /Flags 4 /FontBBox [0 0 1000 1000] "
          "/ItalicAngle 0 "
          "/Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 /FontFile2 43 0 R >>");
    // Any TrueType program stands in for the composite font's own.
    const std::string program =
        fx::read_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    b.stream(43, program, "/Length1 " + std::to_string(program.size()));
    b.obj(50,
          "<< /Type /ExtGState /CA 1 /QvPage 20 0 R /QvCat 1 0 R /QvTree 2 0 R /QvGone 99 0 R >>");
    b.stream(
        60, "q 20 0 0 20 100 100 cm /I Do Q BT /F1 9 Tf 10 10 Td (two) Tj ET",
        "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /I 6 0 R >> "
        "/Font << /F1 5 0 R >> >>");
    return b.finish();
}

TEST(CompleteCarrying, ReferencedObjectsFollowTransitively) {
    Converted c = convert_keep("rich", rich_doc());
    ASSERT_EQ(c.rc, 1) << c.err;
    const wu::OutFile &f = c.f;
    // N = 2: F = 9, C = 20. Collected: 5 (font, slot 20 free), 30 -> 21,
    // 40 -> 22, 6 -> 23, 8 -> 24, 50 -> 25, 60 -> 26. Then discovered in
    // order: 31 -> 27, 41 -> 28, 7 -> 29, 10 -> 30, 42 -> 31, 43 -> 32; the
    // form's own Courier 11 is redirected too, so its descriptor 12 is not
    // carried. Helvetica (5) becomes the embedded font with its own metrics
    // (the shared widths 33, then 34 to 36), Courier (11) Liberation Mono
    // (37 to 41, of which no font names the Type 0 font 37 and its
    // descendant 38) with its own (widths 42, then 43 to 45).
    EXPECT_EQ(f.size, 46);
    EXPECT_TRUE(wu::is_embedded_font(f, 34, 9));
    EXPECT_LT(f.offsets[37], 0);
    EXPECT_LT(f.offsets[38], 0);
    EXPECT_TRUE(wu::is_face_font(f, 43, "LiberationMono"));
    EXPECT_LT(f.offsets[20], 0);
    EXPECT_TRUE(has(wu::dict(f, 4),
                    "/Font << /F1 34 0 R /T3 21 0 R /C0 22 0 R >> /XObject << /Im1 23 0 R "
                    "/Fm1 24 0 R >> /ExtGState << /G1 25 0 R >>"));
    EXPECT_TRUE(has(wu::dict(f, 7), "/XObject << /Fm2 26 0 R >>"));
    // Type 3 font with its glyph procedure, Type 0 font with its descendant.
    EXPECT_TRUE(has(wu::dict(f, 21), "/CharProcs << /a 27 0 R >>"));
    EXPECT_EQ(wu::data(f, 27), "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
    EXPECT_TRUE(
        has(wu::dict(f, 22),
            "/Subtype /Type0 /BaseFont /Dummy /Encoding /Identity-H /DescendantFonts [28 0 R]"));
    EXPECT_TRUE(has(wu::dict(f, 28), "/FontDescriptor 31 0 R"));
    EXPECT_TRUE(has(wu::dict(f, 31), "/Type /FontDescriptor /FontName /Dummy"));
    // The image keeps its compressed bytes; soft mask and length follow it.
    EXPECT_TRUE(has(wu::dict(f, 23), "/Filter /FlateDecode /SMask 29 0 R /Length 30 0 R"));
    EXPECT_EQ(fx::zlib_uncompress(wu::raw_data(f, 23)),
              std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12));
    EXPECT_TRUE(has(wu::dict(f, 29), "/ColorSpace /DeviceGray"));
    EXPECT_EQ(wu::dict(f, 30), std::to_string(wu::raw_data(f, 23).size()) + "\nendobj\n");
    // The form's own font is redirected as well, and its text re-encoded:
    // Courier's glyphs in Liberation Mono have its advances of 600 and need
    // no TJ numbers.
    EXPECT_TRUE(has(wu::dict(f, 24), "/Resources << /Font << /FF 43 0 R /F1 34 0 R >> >>"));
    EXPECT_EQ(wu::data(f, 24), "BT /FF 10 Tf 10 100 Td (\0I\0R\0U\0P) Tj ET"s);
    // A page maps to its new page; catalog, page tree and a missing object
    // read as null through the free slot.
    EXPECT_TRUE(has(wu::dict(f, 25), "/QvPage 6 0 R /QvCat 20 0 R /QvTree 20 0 R /QvGone 20 0 R"));
    EXPECT_TRUE(
        has(wu::dict(f, 26), "/Resources << /XObject << /I 23 0 R >> /Font << /F1 34 0 R >> >>"));
    // The page tree is never carried.
    for (int64_t k = 3; k < f.size; k++) {
        EXPECT_FALSE(has(wu::dict(f, k), "/Type /Catalog")) << k;
        EXPECT_FALSE(has(wu::dict(f, k), "/Type /Pages")) << k;
    }
    check_with_tools(c, 2);
    if (IsSkipped()) return;
    if (!fx::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
    std::string text;
    fx::run("pdftotext '" + c.path + "' - 2>/dev/null", &text);
    EXPECT_TRUE(has(text, "Hi")) << text;
    EXPECT_TRUE(has(text, "form")) << text;
}

TEST(CompleteCarrying, FontsOfAnIndirectFontDictionaryAreRedirected) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
          "/Resources << /Font 9 0 R /ExtGState << /G 6 0 R >> >> >>");
    b.stream(4, "BT /F1 12 Tf 10 100 Td (Hi) Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.obj(6, "<< /Type /ExtGState /CA 1 >>");
    b.obj(9, "<< /F1 5 0 R >>");
    Converted c = convert_keep("fontdict", b.finish());
    ASSERT_EQ(c.rc, 1) << c.err;
    // C = 17: 9 -> 17, 6 -> 18, then the font 5 (slot 19 free), the
    // embedded font with Helvetica's metrics (widths 20, fonts 21 to 23).
    EXPECT_EQ(c.f.size, 24);
    EXPECT_TRUE(has(wu::dict(c.f, 4), "/Resources << /Font 17 0 R /ExtGState << /G 18 0 R >> >>"));
    EXPECT_EQ(wu::dict(c.f, 17), "<< /F1 21 0 R >>\nendobj\n");
    EXPECT_TRUE(wu::is_embedded_font(c.f, 21, 6));
    EXPECT_LT(c.f.offsets[19], 0);
    // The text is re-encoded for the embedded font: glyphs 43 and 76.
    EXPECT_EQ(wu::data(c.f, 4), std::string("BT /F1 12 Tf 10 100 Td (\0+\0L) Tj ET", 35));
    check_with_tools(c, 1);
}

TEST(CompleteCarrying, MoreThan512ObjectsAndTheirReferences) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string gs;
    for (int k = 0; k < 600; k++)
        gs += " /G" + std::to_string(k) + " " + std::to_string(100 + k) + " 0 R";
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ExtGState <<" + gs +
              " >> >> >>");
    b.stream(4, "/G599 gs 0 0 m 10 10 l S");
    for (int k = 0; k < 600; k++) {
        b.obj(100 + k,
              "<< /Type /ExtGState /LW " + std::to_string(k) + " /QvNext " +
                  std::to_string(1000 + k) + " 0 R >>");
        b.obj(1000 + k, "<< /QvTag " + std::to_string(k) + " >>");
    }
    Converted c = convert_keep("many", b.finish());
    ASSERT_EQ(c.rc, 1) << c.err;
    const int64_t C = 3 + 3 + 11;
    EXPECT_EQ(c.f.size, C + 1200);
    for (int k : {0, 511, 512, 599}) {
        EXPECT_EQ(wu::dict(c.f, C + k),
                  "<< /Type /ExtGState /LW " + std::to_string(k) + " /QvNext " +
                      std::to_string(C + 600 + k) + " 0 R >>\nendobj\n");
        EXPECT_EQ(wu::dict(c.f, C + 600 + k), "<< /QvTag " + std::to_string(k) + " >>\nendobj\n");
    }
    check_with_tools(c, 1);
}

TEST(CompleteCarrying, StreamLengthsAreTheDataLength) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(
        3,
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /A 5 0 R /B 6 0 R "
        "/C 7 0 R /D 8 0 R >> >> >>");
    b.stream(4, "/A Do /C Do /D Do");
    const std::string form = "0 0 m 100 100 l S";
    const std::string head = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] ";
    b.raw("5 0 obj\n" + head + "/Length 999 >>\nstream\n" + form +
          "\nendstream\nendobj\n");  // too long
    b.raw("6 0 obj\n" + head + ">>\nstream\n" + form +
          "\nendstream\nendobj\n");  // missing: not indexed
    b.raw("7 0 obj\n" + head + "/Length 9 0 R >>\nstream\n" + form +
          "\nendstream\nendobj\n");  // indirect, wrong
    b.raw("8 0 obj\n" + head + "/Length 10 0 R >>\nstream\n" + form +
          "\nendstream\nendobj\n");  // indirect, right
    b.obj(9, "3");
    b.obj(10, std::to_string(form.size()));
    Converted c = convert_keep("lengths", b.finish());
    ASSERT_EQ(c.rc, 1) << c.err;
    std::string n = std::to_string(form.size());
    const std::string page_form = wu::dict(c.f, wu::page_form(c.f, 0));
    const int64_t A = wu::ref_of(page_form, "A"), B = wu::ref_of(page_form, "B"),
                  Cf = wu::ref_of(page_form, "C"), D = wu::ref_of(page_form, "D");
    EXPECT_EQ(wu::dict(c.f, A), head + "/Length " + n + " >>\n");
    // A stream without /Length is not indexed: its reference reads as null
    // (a free entry).
    ASSERT_GT(B, 0);
    EXPECT_LT(c.f.offsets[B], 0);
    EXPECT_EQ(wu::dict(c.f, Cf), head + "/Length " + n + " >>\n");
    const int64_t len = wu::ref_of(wu::dict(c.f, D), "Length");
    EXPECT_EQ(wu::dict(c.f, D), head + "/Length " + std::to_string(len) + " 0 R >>\n");
    EXPECT_EQ(wu::dict(c.f, len), n + "\nendobj\n");
    // The wrong length object is no longer named: nothing holds "3".
    for (int64_t k = 1; k < (int64_t)c.f.offsets.size(); k++)
        EXPECT_NE(wu::dict(c.f, k), "3\nendobj\n") << k;
    for (int64_t k : {A, Cf, D}) EXPECT_EQ(wu::data(c.f, k), form) << k;
    check_with_tools(c, 1);
}

// A Type 0 font is carried with its descendant, font program and ToUnicode
// map, never redirected: its two-byte codes stay as they are and the text
// reads the same after conversion.
TEST(CompleteCarrying, Type0FontKeepsItsText) {
    std::string program =
        fx::read_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    ASSERT_FALSE(program.empty());
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
          "/Resources << /Font << /C0 5 0 R >> >> >>");
    // Glyphs of "Zebra" in Liberation Sans, shown as Identity-H codes.
    b.stream(4, "BT /C0 24 Tf 10 40 Td <003D00480045005500440000> Tj ET");
    b.obj(5,
          "<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+LiberationSans /Encoding /Identity-H "
          "/DescendantFonts [6 0 R] /ToUnicode 9 0 R >>");
    b.obj(6,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+LiberationSans /CIDSystemInfo "
          "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R "
          "/CIDToGIDMap /Identity /DW 556 >>");
    b.obj(7,
          "<< /Type /FontDescriptor /FontName /AAAAAA+LiberationSans /Flags 32 /FontBBox "
          "[-203 -303 1050 910] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 729 /StemV 80 "
          "/FontFile2 8 0 R >>");
    b.stream(8, program, "/Length1 " + std::to_string(program.size()));
    b.stream(
        9,
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS "
        "def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange 5 beginbfchar "
        "<003D> <005A> <0048> <0065> <0045> <0062> <0055> <0072> <0044> <0061> endbfchar endcmap "
        "CMapName currentdict /CMap defineresource pop end end");
    Converted c = convert_keep("type0", b.finish());
    ASSERT_EQ(c.rc, 1) << c.err;
    // The font is carried, the page's content unchanged but for code 0000,
    // CID 0 (the program's .notdef), taken out with its advance (/DW).
    const int64_t form = wu::page_form(c.f, 0);
    const int64_t font = wu::ref_of(wu::dict(c.f, form), "C0");
    EXPECT_TRUE(has(wu::dict(c.f, font), "/Subtype /Type0")) << wu::dict(c.f, form);
    EXPECT_FALSE(wu::is_embedded_font(c.f, font));
    EXPECT_TRUE(has(wu::data(c.f, form), "[<003D0048004500550044> -556] TJ")) << wu::data(c.f, form);
    check_with_tools(c, 1);
    if (IsSkipped()) return;
    if (!fx::have_tool("pdftotext") || !fx::have_tool("pdffonts"))
        GTEST_SKIP() << "pdftotext or pdffonts not installed";
    std::string text;
    fx::run("pdftotext '" + c.path + "' - 2>/dev/null", &text);
    EXPECT_TRUE(has(text, "Zebra")) << text;
    std::string fonts;
    fx::run("pdffonts '" + c.path + "' 2>/dev/null", &fonts);
    EXPECT_TRUE(has(fonts, "AAAAAA+LiberationSans")) << fonts;
}

// ISO 19005-1 6.1.7 and 6.1.8: endobj and endstream each follow an end of
// line, and stream is followed by one (LF or CR LF), whatever the input had
// there: objects that end right at their endobj, or with a space before it,
// or with a CR; a stream whose data is followed by endstream directly.
// Part 1, where every object stands in the file (part 2 writes those that
// are no streams into object streams).
TEST(CompleteCarrying, EndobjAndEndstreamStandOnTheirOwnLines) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Properties << /P 5 0 R /Q 6 0 R /R 7 0 R /S 8 0 R >> >>",
                 "0 0 10 10 re f");
    b.raw("5 0 obj<< /A 1 >>endobj\n");
    b.raw("6 0 obj 42 endobj\n");
    b.raw("7 0 obj\r[1 (a) 2]\rendobj\r");
    b.raw("8 0 obj\n<< /Length 3 >>stream\r\nabcendstream endobj\n");
    Converted c = convert_keep("eol", b.finish(), 1);
    ASSERT_EQ(c.rc, 1) << c.err;
    int streams = 0;
    for (int64_t k = 1; k < c.f.size; k++) {
        if (c.f.offsets[k] < 0) continue;
        std::string t = wu::obj(c.f, k);
        SCOPED_TRACE(t.substr(0, 80));
        ASSERT_GE(t.size(), 8u);
        ASSERT_EQ(t.substr(t.size() - 7), "endobj\n");
        char before = t[t.size() - 8];
        EXPECT_TRUE(before == '\n' || before == '\r');
        size_t head = t.find(" 0 obj\n") + 7, dict = wu::dict(c.f, k).size();
        if (head + dict >= t.size() - 7) continue;  // no stream
        streams++;
        std::string rest = t.substr(head + dict);
        EXPECT_TRUE(rest.rfind("stream\n", 0) == 0 || rest.rfind("stream\r\n", 0) == 0) << rest;
        EXPECT_EQ(t.substr(t.size() - 18), "\nendstream\nendobj\n");
    }
    // The page's form and content, the profile, the packet and the carried one.
    EXPECT_EQ(streams, 5);
    const std::string all = wu::all_dicts(c.f);
    EXPECT_TRUE(has(all, "<< /A 1 >>\nendobj")) << all;
    EXPECT_TRUE(has(all, "42 \nendobj")) << all;
    EXPECT_TRUE(has(all, "[1 (a) 2]\rendobj")) << all;
    EXPECT_EQ(wu::data(c.f, wu::object_with(c.f, "/Length 3 >>")), "abc");
}

}  // namespace
