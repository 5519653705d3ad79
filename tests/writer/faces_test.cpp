// Fonts the input does not embed: each is shown by the replacement face of
// its family and style, Symbol and ZapfDingbats by URW's faces through
// their own encodings, any other font by its descriptor; a composite font
// without its program is shown by its face when that face can show what
// its text shows, and refused otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/faces_data.h"
#include "font/cff.h"
#include "font/faces.h"
#include "font/showable.h"
#include "font/ttf.h"
#include "support/fixture.h"
#include "support/words_util.h"
#include "support/writer_util.h"

namespace {

bool has(const std::string &s, const std::string &part) {
    return s.find(part) != std::string::npos;
}

struct FaceCase {
    const char *font;  // the font dictionary's entries after /Type /Font
    const char *face;  // the face that shows it
};

// One page that shows "Hi" in each font (resource /F<k>, object 10 + k;
// descriptors at 40 + k when a case names "DESC").
std::string doc_of(const std::vector<FaceCase> &cases, const std::vector<std::string> &descs = {}) {
    fx::PdfBuilder b;
    std::string fonts, content;
    for (size_t k = 0; k < cases.size(); k++) {
        fonts += " /F" + std::to_string(k) + " " + std::to_string(10 + k) + " 0 R";
        content += "BT /F" + std::to_string(k) + " 9 Tf 10 " + std::to_string(190 - 10 * k) +
            " Td (Hi) Tj ET\n";
    }
    wu::one_page(b, "<< /Font <<" + fonts + " >> >>", content);
    for (size_t k = 0; k < cases.size(); k++)
        b.obj((int)(10 + k), std::string("<< /Type /Font ") + cases[k].font + " >>");
    for (size_t k = 0; k < descs.size(); k++)
        if (!descs[k].empty()) b.obj((int)(40 + k), descs[k]);
    return b.finish();
}

// The face a case names, by its PostScript name.
int face_named(const std::string &ps) {
    for (int f = 0; f < FACE_COUNT; f++)
        if (ps == face_ps_name(f)) return f;
    return -1;
}

// Each font's text shows the glyphs of "Hi" in its face, the font resource
// names that face, and the text reads back.
void expect_faces(const wu::Converted &out, const std::vector<FaceCase> &cases) {
    ASSERT_EQ(out.rc, 1) << out.err;
    std::vector<int> want;
    for (const FaceCase &c : cases) {
        int face = face_named(c.face);
        ASSERT_GE(face, 0) << c.face;
        for (char ch : {'H', 'i'}) want.push_back(ttf_unicode_to_gid(&face_font(face)->ttf, ch));
    }
    EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, 4)), want);
    for (size_t k = 0; k < cases.size(); k++) {
        int64_t font = wu::ref_of(wu::dict(out.f, 4), "F" + std::to_string(k));
        EXPECT_TRUE(wu::is_face_font(out.f, font, cases[k].face))
            << cases[k].font << " -> " << wu::dict(out.f, font);
    }
    if (!fx::have_tool("pdftotext")) return;
    std::string text;
    fx::run("pdftotext -q '" + out.path + "' - | tr -d ' \\n\\f'", &text);
    std::string hi;
    for (size_t k = 0; k < cases.size(); k++) hi += "Hi";
    EXPECT_EQ(text, hi);
}

TEST(Faces, StandardAndOfficeFontsKeepTheirFamilyAndStyle) {
    const std::vector<FaceCase> cases = {
        {"/Subtype /Type1 /BaseFont /Helvetica", "LiberationSans"},
        {"/Subtype /Type1 /BaseFont /Helvetica-Bold", "LiberationSans-Bold"},
        {"/Subtype /Type1 /BaseFont /Helvetica-Oblique", "LiberationSans-Italic"},
        {"/Subtype /Type1 /BaseFont /Helvetica-BoldOblique", "LiberationSans-BoldItalic"},
        {"/Subtype /Type1 /BaseFont /Times-Roman", "LiberationSerif"},
        {"/Subtype /Type1 /BaseFont /Times-Bold", "LiberationSerif-Bold"},
        {"/Subtype /Type1 /BaseFont /Times-Italic", "LiberationSerif-Italic"},
        {"/Subtype /Type1 /BaseFont /Times-BoldItalic", "LiberationSerif-BoldItalic"},
        {"/Subtype /Type1 /BaseFont /Courier", "LiberationMono"},
        {"/Subtype /Type1 /BaseFont /Courier-Bold", "LiberationMono-Bold"},
        {"/Subtype /Type1 /BaseFont /Courier-Oblique", "LiberationMono-Italic"},
        {"/Subtype /Type1 /BaseFont /Courier-BoldOblique", "LiberationMono-BoldItalic"},
        {"/Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding",
         "LiberationSans-Bold"},
        {"/Subtype /TrueType /BaseFont /TimesNewRomanPS-ItalicMT /Encoding /WinAnsiEncoding",
         "LiberationSerif-Italic"},
        {"/Subtype /TrueType /BaseFont /CourierNewPSMT /Encoding /WinAnsiEncoding",
         "LiberationMono"},
    };
    for (int part : {1, 2}) {
        SCOPED_TRACE("part " + std::to_string(part));
        wu::Converted out = wu::convert_keep("faces" + std::to_string(part), doc_of(cases), part);
        expect_faces(out, cases);
        // Twelve faces, each program embedded once however many fonts and
        // descriptors it serves.
        std::set<int64_t> programs;
        for (int64_t k = 1; k < (int64_t)out.f.offsets.size(); k++)
            if (out.f.offsets[k] >= 0 && has(wu::dict(out.f, k), "/Type /FontDescriptor"))
                programs.insert(wu::ref_of(wu::dict(out.f, k), "FontFile2"));
        EXPECT_EQ(programs.size(), 12u);
        if (part == 1 && fx::have_preflight()) {
            std::string report;
            fx::preflight_a1b(out.path, &report);
            EXPECT_TRUE(has(report, "is a valid PDF/A-1b file")) << report;
        }
    }
}

// A font that no name places: fixed pitch, serif, italic and bold by its
// descriptor's flags, weight, stem and angle, or by its name's style.
TEST(Faces, OtherFontsByTheirDescriptor) {
    const std::vector<FaceCase> cases = {
        {"/Subtype /Type1 /BaseFont /Foo /FontDescriptor 40 0 R", "LiberationSerif-Italic"},
        {"/Subtype /Type1 /BaseFont /Bar /FontDescriptor 41 0 R", "LiberationMono-Bold"},
        {"/Subtype /TrueType /BaseFont /Baz /FontDescriptor 42 0 R", "LiberationSans-Bold"},
        {"/Subtype /Type1 /BaseFont /Qux /FontDescriptor 43 0 R", "LiberationSans-Italic"},
        {"/Subtype /Type1 /BaseFont /Minion-BoldIt", "LiberationSans-BoldItalic"},
        // Distiller's /Flags 32 says nothing of the pitch: the widths do.
        {"/Subtype /TrueType /BaseFont /Cmtt10 /Encoding /WinAnsiEncoding /FirstChar 72 "
         "/LastChar 105 /Widths [525 525 525 525 525 525 525 525 525 525 525 525 "
         "525 525 525 525 525 525 525 525 525 525 525 525 "
         "525 525 525 525 525 525 525 525 525 525] /FontDescriptor 44 0 R",
         "LiberationMono"},
        // Named Symbol, but its encoding names Latin letters, which the
        // Symbol face has no glyphs for.
        {"/Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding", "LiberationSans"},
    };
    const std::string d =
        "<< /Type /FontDescriptor /FontBBox [0 -200 1000 800] /Ascent 800 "
        "/Descent -200 /CapHeight 700 ";
    const std::vector<std::string> descs = {
        d + "/FontName /Foo /Flags 98 /ItalicAngle -12 /StemV 80 >>",
        d + "/FontName /Bar /Flags 33 /FontWeight 700 /ItalicAngle 0 /StemV 80 >>",
        d + "/FontName /Baz /Flags 32 /ItalicAngle 0 /StemV 120 >>",
        d + "/FontName /Qux /Flags 32 /ItalicAngle -9.5 /StemV 80 >>",
        d + "/FontName /Cmtt10 /Flags 32 /ItalicAngle 0 /StemV 0 >>",
    };
    wu::Converted out = wu::convert_keep("descriptors", doc_of(cases, descs));
    expect_faces(out, cases);
}

// Symbol and ZapfDingbats codes show the glyphs of URW's faces through the
// fonts' built-in encodings, and read back as their characters.
TEST(Faces, SymbolAndDingbatsShowTheirOwnGlyphs) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Font << /S 10 0 R /Z 11 0 R >> >>",
                 "BT /S 12 Tf 10 150 Td (\"$a\\336) Tj ET BT /Z 12 Tf 10 100 Td (34nH) Tj ET");
    b.obj(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    b.obj(11, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    wu::Converted out = wu::convert_keep("symbols", b.finish());
    ASSERT_EQ(out.rc, 1) << out.err;
    struct {
        const char *res, *face, *names[4];
    } fonts[] = {{"S", "StandardSymbolsPS", {"universal", "existential", "alpha", "arrowdblright"}},
                 {"Z", "D050000L", {"a19", "a20", "a73", "a35"}}};
    std::vector<int> want;
    for (auto &f : fonts) {
        int face = face_named(f.face);
        EXPECT_TRUE(wu::is_face_font(out.f, wu::ref_of(wu::dict(out.f, 4), f.res), f.face));
        for (const char *n : f.names) {
            want.push_back(face_glyph_by_name(face, n, (uint32_t)strlen(n)));
            EXPECT_GT(want.back(), 0) << n;
        }
    }
    EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, 4)), want);
    if (fx::have_tool("pdftotext")) {
        std::string text;
        fx::run("pdftotext -q '" + out.path + "' - | tr -d ' \\n\\f'", &text);
        EXPECT_EQ(text, "∀∃α⇒✓✔■★");
    }
}

// A code that the Symbol or Dingbats face cannot show (0x7F: no glyph in
// either built-in encoding) shows the white square drawn for that face, a
// glyph after the face's own in its subset with its advance in /W, and
// reads back as □; the spaces beside it read back as spaces.
TEST(Faces, SymbolAndDingbatsShowTheSquareForWhatTheyLack) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Font << /S 10 0 R /Z 11 0 R >> >>",
                 "BT /S 12 Tf 10 150 Td (a \\177 a) Tj ET BT /Z 12 Tf 10 100 Td (4 \\177 4) Tj ET");
    b.obj(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    b.obj(11, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    for (int part : {1, 2}) {
        wu::Converted out = wu::convert_keep("squares" + std::to_string(part), b.finish(), part);
        ASSERT_EQ(out.rc, 1) << out.err;
        std::vector<int> want;
        for (const char *ps : {"StandardSymbolsPS", "D050000L"}) {
            int face = face_named(ps), square = face_added_square(face);
            const char *name = ps[0] == 'S' ? "alpha" : "a20";
            int letter = face_glyph_by_name(face, name, (uint32_t)strlen(name));
            int space = face_glyph_by_name(face, "space", 5);
            ASSERT_EQ(square, (int)face_font(face)->cff.num_glyphs);
            EXPECT_EQ(face_square_gid(face), square);
            want.insert(want.end(), {letter, space, square, space, letter});
            // The face's font: its widths list the square, its program has it.
            int64_t font = wu::ref_of(wu::dict(out.f, 4), ps[0] == 'S' ? "S" : "Z");
            std::string cidfont =
                wu::dict(out.f, wu::ref_of(wu::dict(out.f, font), "DescendantFonts ["));
            int64_t wref = wu::ref_of(cidfont, "W");
            std::string widths = wref ? wu::obj(out.f, wref) : cidfont;
            std::string sq = std::to_string(square);
            EXPECT_NE(widths.find(sq + " " + sq + " 604"), std::string::npos) << widths;
            std::string prog = wu::data(
                out.f,
                wu::ref_of(wu::dict(out.f, wu::ref_of(cidfont, "FontDescriptor")), "FontFile3"));
            CffFont cff;
            ASSERT_TRUE(cff_open((const unsigned char *)prog.data(), prog.size(), &cff));
            EXPECT_EQ(cff.num_glyphs, (uint32_t)square + 1);
            // The space and the square each read back as themselves.
            char space_tu[32], square_tu[32];
            snprintf(space_tu, sizeof space_tu, "<%04X> <0020>", space);
            snprintf(square_tu, sizeof square_tu, "<%04X> <25A1>", square);
            std::string tu = wu::data(out.f, wu::ref_of(wu::dict(out.f, font), "ToUnicode"));
            EXPECT_NE(tu.find(space_tu), std::string::npos) << tu;
            EXPECT_NE(tu.find(square_tu), std::string::npos) << tu;
        }
        EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, 4)), want);
        if (fx::have_tool("pdftotext")) {
            std::string text;
            fx::run("pdftotext -q '" + out.path + "' - | tr -d ' \\n\\f'", &text);
            EXPECT_EQ(text, "α□α✔□✔");
        }
    }
}

// A composite font without its program: no face is ordered by its CIDs,
// so the conversion fails rather than claim PDF/A for it.
TEST(Faces, CompositeFontWithoutItsProgramIsRefused) {
    fx::PdfBuilder b;
    wu::one_page(b, "<< /Font << /C 10 0 R >> >>", "BT /C 12 Tf 10 100 Td <00410042> Tj ET");
    b.obj(10,
          "<< /Type /Font /Subtype /Type0 /BaseFont /MSGothic /Encoding /Identity-H "
          "/DescendantFonts [11 0 R] >>");
    b.obj(11,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MSGothic /CIDSystemInfo << /Registry "
          "(Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 12 0 R >>");
    b.obj(12,
          "<< /Type /FontDescriptor /FontName /MSGothic /Flags 4 /FontBBox [0 -140 1000 860] "
          "/ItalicAngle 0 /Ascent 860 /Descent -140 /CapHeight 700 /StemV 80 >>");
    for (int part : {1, 2}) {
        wu::Converted out = wu::convert_keep("composite" + std::to_string(part), b.finish(), part);
        EXPECT_EQ(out.rc, 0);
        EXPECT_EQ(out.err, "font MSGothic is not embedded and no replacement can show its text");
        EXPECT_FALSE(fx::file_exists(out.path));
    }
}

// A composite font without its program whose shown codes the Sans face can
// show (its /ToUnicode maps a CJK code too, which no page shows) is
// redirected: two-byte codes of hex and literal strings, a TJ number, the
// input's /W and /DW advances; the text reads back alike, word by word at
// the input's places.
TEST(Faces, CompositeFontWithoutItsProgramShownByItsFace) {
    const std::string pdf = fx::composite_doc();
    const std::string in = fx::write_temp("composite_in.pdf", pdf);
    for (int part : {1, 2}) {
        wu::Converted out = wu::convert_keep("composite_latin" + std::to_string(part), pdf, part);
        ASSERT_EQ(out.rc, 1) << out.err;
        int64_t font = wu::ref_of(wu::all_dicts(out.f), "C");
        EXPECT_TRUE(wu::is_face_font(out.f, font, "LiberationSans")) << wu::dict(out.f, font);
        std::vector<int> want;
        for (uint32_t u : {'H', 'e', 'l', 'l', 'o', ' ', 'W', 'o', 'r', 'l', 'd', 'H', 'e'})
            want.push_back(face_gid(FACE_SANS, u));
        EXPECT_EQ(wu::shown_glyphs(wu::data(out.f, 4)), want);
        if (!fx::have_tool("pdftotext")) continue;
        std::vector<wd::Word> a = wd::words(in), b = wd::words(out.path);
        ASSERT_EQ(a.size(), 3u);
        ASSERT_EQ(b.size(), a.size());
        for (size_t i = 0; i < a.size(); i++) {
            EXPECT_EQ(b[i].text, a[i].text);
            EXPECT_NEAR(b[i].x0, a[i].x0, 0.5) << a[i].text;
            EXPECT_NEAR(b[i].x1, a[i].x1, 0.5) << a[i].text;
        }
    }
}

// The same font refused once a page shows its CJK code, which no face
// shows, and when it writes vertically (Identity-V), which no face shown
// through Identity-H can.
TEST(Faces, CompositeFontNoFaceCanShowIsRefused) {
    std::string vertical = fx::composite_doc();
    vertical.replace(vertical.find("/Identity-H"), 11, "/Identity-V");
    for (const std::string &pdf : {fx::composite_doc(true), vertical}) {
        wu::Converted out = wu::convert_keep("composite_refused", pdf, 2);
        EXPECT_EQ(out.rc, 0);
        EXPECT_EQ(out.err, "font ArialMT is not embedded and no replacement can show its text");
        EXPECT_FALSE(fx::file_exists(out.path));
    }
}

}  // namespace
