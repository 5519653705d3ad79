// Text keeps its place: re-encoded glyphs advance as the input's fonts
// advanced them, word spacing keeps working, and the font, size and
// spacing follow q and Q. Checked by where pdftotext places each word of
// the input and of the output.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "font/showable.h"
#include "font/ttf.h"
#include "pdfa.h"
#include "support/fixture.h"
#include "support/words_util.h"
#include "support/writer_util.h"

namespace {

// A page with the standard fonts Times-Roman (/T), Courier (/C) and
// Helvetica (/H) and a Type 3 font (/G), not embedded, and the content c.
std::string doc(const std::string &c) {
    fx::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 300] /Contents 4 0 R /Resources << "
          "/Font << /T 5 0 R /C 6 0 R /H 7 0 R /G 8 0 R >> >> >>");
    b.stream(4, c);
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    b.obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    b.obj(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.obj(8,
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 "
          "0 0] /CharProcs << /a 9 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
          "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>");
    b.stream(9, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
    return b.finish();
}

struct PlaceCase {
    const char *name;
    std::string content;
};

}  // namespace

// Every word of the output starts where the input's starts, ends where it
// ends, and reads alike; the ones the numbers move apart still read as one.
TEST(TextPlace, WordsStayWhereTheInputPutThem) {
    if (!fx::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
    const PlaceCase cases[] = {
        // A justified Times line: groff and TeX set word spacing with Tw,
        // which PDF applies to code 32 of a simple font but to no code of the
        // embedded two-byte font.
        {"justified_times",
         "BT /T 11 Tf 3.2 Tw 20 200 Td (The quick brown fox jumps over the lazy "
         "dog, a line set flush right.) Tj ET"},
        // Courier: every glyph 600 wide, columns that line up.
        {"courier_listing",
         "BT /C 10 Tf 12 TL 20 250 Td (int    count = 10;  /* ten */) Tj T* "
         "(double ratio = 0.25;  /* i */) Tj ET"},
        // TJ arrays with kerning and word gaps of their own.
        {"tj_arrays",
         "BT /T 12 Tf 20 150 Td [(W) 80 (ave) -250 (T) 70 (oday) -1000 (and) -250 "
         "(tomorrow)] TJ ET"},
        // ' and " move to the next line; " sets the word and character
        // spacing first.
        {"quote_operators",
         "BT /T 10 Tf 14 TL 20 100 Td (first line of words) Tj (second line "
         "of words) ' 4 0.5 (third line of words) \" (fourth line) ' ET"},
        // A long Courier line: every word needs its numbers, whose rounding
        // must not add up along the line; words with parentheses and a
        // backslash, which their marked spans spell out.
        {"long_courier_line",
         "BT /C 8 Tf 10 200 Td (f(x) a\\\\b (iii) iiii lll iiii lll iiii lll iiii lll iiii "
         "lll iiii lll iiii lll iiii) Tj ET"},
        // Character spacing, and a size of its own for each line.
        {"character_spacing",
         "BT /C 9 Tf 1.5 Tc 20 60 Td (spaced letters here) Tj 0 -14 Td /T "
         "14 Tf -0.3 Tc (tight letters here) Tj ET"},
    };
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = fx::write_temp(std::string(c.name) + "-in.pdf", doc(c.content));
        wu::Converted out = wu::convert_keep(c.name, doc(c.content));
        ASSERT_EQ(out.rc, 1) << out.err;
        std::vector<wd::Word> a = wd::words(in), b = wd::words(out.path);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < a.size(); i++) {
            EXPECT_EQ(b[i].text, a[i].text) << i;
            EXPECT_NEAR(b[i].x0, a[i].x0, 0.05) << a[i].text;
            EXPECT_NEAR(b[i].x1, a[i].x1, 0.05) << a[i].text;
            EXPECT_NEAR(b[i].y0, a[i].y0, 1.5) << a[i].text;
        }
    }
}

// The font state is part of the graphics state: after Q the font, size and
// spacing of before q hold again, so the text after it is re-encoded (or
// left alone) for the right font.
TEST(TextPlace, FontStateFollowsSaveAndRestore) {
    std::string content =
        "BT /H 12 Tf 20 200 Td (one) Tj ET q BT /G 12 Tf 20 180 Td (a) Tj ET Q BT 20 160 Td "
        "(two) Tj ET q BT /C 20 Tf 2 Tw ET Q BT 20 140 Td (three words here) Tj ET Q BT 20 "
        "120 Td (four) Tj ET";
    wu::Converted out = wu::convert_keep("qq", doc(content));
    ASSERT_EQ(out.rc, 1) << out.err;
    std::string c = wu::data(out.f, 4);
    // Helvetica again after each Q: "two", "three words here" and "four" are
    // glyph indices; the Type 3 text keeps its code.
    EXPECT_NE(c.find("20 180 Td (a) Tj"), std::string::npos) << c;
    EXPECT_EQ(c.find("(two)"), std::string::npos) << c;
    EXPECT_EQ(c.find("(four)"), std::string::npos) << c;
    const int t = ttf_unicode_to_gid(&embedded_font()->ttf, 't');
    EXPECT_NE(c.find(std::string{char(t >> 8), char(t & 0xFF)}), std::string::npos) << c;
    if (!fx::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
    std::string in = fx::write_temp("qq-in.pdf", doc(content));
    std::vector<wd::Word> a = wd::words(in), b = wd::words(out.path);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(b[i].text, a[i].text);
        EXPECT_NEAR(b[i].x0, a[i].x0, 0.05) << a[i].text;
        EXPECT_NEAR(b[i].x1, a[i].x1, 0.05) << a[i].text;
    }
}
