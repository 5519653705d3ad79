// Carried composite fonts: a CIDFontType2 font without /CIDToGIDMap gets
// /Identity, and in part 1 the descriptor of a subset gets a /CIDSet of
// the CIDs its program holds (in place of its own where that differs);
// part 2 leaves a descriptor's /CIDSet out. The program is the compiled-in Liberation
// Sans (681 glyphs, all with outlines but glyphs 1 to 3: .null, the
// carriage return and the space, which it holds all the same).
#include <gtest/gtest.h>

#include <string>

#include "data/embedded.h"
#include "pdfa.h"
#include "support/fixture.h"
#include "support/writer_util.h"

namespace {

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

struct Font {
    const char *what;
    const char *name;        // /BaseFont and /FontName
    const char *map;         // the /CIDToGIDMap entry, "" for none
    const char *descriptor;  // more of the descriptor
    bool readable;           // the program is the font, not junk
};

// A Type 0 font whose descendant (6) shows "A a" with the descriptor 7, the
// program 8 and, when the font names it, the CIDToGIDMap 9: CID 0 to glyph
// 0, 1 to A (36), 2 to the space (3), 3 to a (68), 4 to glyph 0. Without a
// map the CIDs are the glyphs.
// With a simple font: the resources name first a TrueType font (11, with
// the descriptor 12) over the same program, which the output keeps.
std::string cid_doc(const Font &f, bool simple = false) {
    fx::PdfBuilder b;
    bool map = f.map[0] != 0;
    wu::one_page(
        b, simple ? "<< /Font << /F1 11 0 R /F0 5 0 R >> >>" : "<< /Font << /F0 5 0 R >> >>",
        std::string(simple ? "BT /F1 12 Tf 10 150 Td (Aa) Tj ET " : "") +
            "BT /F0 24 Tf 10 100 Td " + (map ? "<000100020003>" : "<002400030044>") + " Tj ET");
    if (simple) {
        // A is 667 wide, a 556; the codes between are not shown.
        std::string widths = "667";
        for (int c = 66; c < 97; c++) widths += " 0";
        b.obj(11,
              "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 65 "
              "/LastChar 97 /Widths [" +
                  widths + " 556] /Encoding /WinAnsiEncoding /FontDescriptor 12 0 R >>");
        b.obj(12,
              "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-1000 "
              "-500 2000 1000] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 1409 /StemV "
              "80 /FontFile2 8 0 R >>");
    }
    b.obj(5,
          std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + f.name +
              " /Encoding /Identity-H /DescendantFonts [6 0 R] >>");
    b.obj(6,
          std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /") + f.name +
              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
              "/FontDescriptor 7 0 R /DW 1000 /W " +
              (map ? "[1 [667 278 556]] " : "[3 [278] 36 [667] 68 [556]] ") + f.map + " >>");
    b.obj(7,
          std::string("<< /Type /FontDescriptor /FontName /") + f.name +
              " /Flags 32 /FontBBox [-1000 -500 2000 1000] /ItalicAngle 0 /Ascent 905 "
              "/Descent -212 /CapHeight 1409 /StemV 80 /FontFile2 8 0 R " +
              f.descriptor + " >>");
    std::string program = f.readable
        ? std::string((const char *)g_font_liberation_sans, g_font_liberation_sans_len)
        : std::string("not a TrueType program");
    b.flate_stream(8, program, "/Length1 " + std::to_string(program.size()));
    b.stream(9, std::string("\0\0\0\x24\0\x03\0\x44\0\0", 10));
    b.stream(10, "\x80");
    return b.finish();
}

// The data of the stream that /CIDSet of the descriptor names, or "none".
std::string cidset_of(const wu::OutFile &f) {
    int64_t d = wu::object_with(f, "/Type /FontDescriptor /FontName /ABCDEF+");
    if (!d) d = wu::object_with(f, "/FontName /LiberationSans ");
    std::string t = wu::dict(f, d);
    size_t at = t.find("/CIDSet ");
    if (at == std::string::npos) return "none";
    return wu::data(f, std::stoll(t.substr(at + 8)));
}

TEST(CarriedCidFonts, CidToGidMapAndPartOneCidSet) {
    // Under /Identity, every glyph the program holds: CIDs 0 to 680, in 86
    // bytes, the spaces (glyphs 1 to 3, without outlines) among them; under
    // the map, CIDs 0 to 3 (CID 2 is glyph 3, a space; CID 4 maps to 0).
    const std::string identity = "identity";
    struct Row {
        Font font;
        std::string part1, part2;  // the CIDSet's data, or "none"
    } rows[] = {
        {{"subset with a map", "ABCDEF+LiberationSans", "/CIDToGIDMap 9 0 R", "", true},
         std::string("\xF0", 1),
         "none"},
        {{"subset without a map", "ABCDEF+LiberationSans", "", "", true}, identity, "none"},
        {{"not a subset", "LiberationSans", "", "", true}, "none", "none"},
        {{"program unreadable", "ABCDEF+LiberationSans", "", "", false}, "none", "none"},
        // A set that names CID 0 alone, as a producer writes for the CIDs
        // its text uses: part 1 writes the program's, part 2 leaves it out.
        {{"CIDSet wrong", "ABCDEF+LiberationSans", "", "/CIDSet 10 0 R", true}, identity, "none"},
        {{"CIDSet wrong, not a subset", "LiberationSans", "", "/CIDSet 10 0 R", true},
         identity,
         "none"},
        {{"CIDSet wrong, program unreadable", "ABCDEF+LiberationSans", "", "/CIDSet 10 0 R", false},
         "\x80",
         "none"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.font.what);
        for (int part : {1, 2}) {
            SCOPED_TRACE(part);
            wu::Converted c = wu::convert_keep("cidfont", cid_doc(r.font), part);
            ASSERT_EQ(c.rc, 1) << c.err;
            std::string font =
                wu::dict(c.f,
                         wu::object_with(
                             c.f, "/Subtype /CIDFontType2 /BaseFont /" + std::string(r.font.name)));
            EXPECT_TRUE(has(font, r.font.map[0] ? "/CIDToGIDMap " : "/CIDToGIDMap /Identity"))
                << font;
            EXPECT_EQ(font.find("/CIDToGIDMap"), font.rfind("/CIDToGIDMap")) << font;
            std::string got = cidset_of(c.f), want = part == 1 ? r.part1 : r.part2;
            if (want != identity) {
                EXPECT_EQ(got, want);
                continue;
            }
            ASSERT_EQ(got.size(), 86u);
            EXPECT_EQ((unsigned char)got[0], 0xFF);
            EXPECT_EQ((unsigned char)got[85], 0x80) << "CID 680 is the last";
        }
    }
}

// A kept simple font that the resources name first takes its number after
// those of the objects found inside the carried ones: the CID font's
// descriptor is found by its number all the same, and gets its CIDSet.
TEST(CarriedCidFonts, PartOneCidSetBesideAKeptSimpleFont) {
    Font f{"subset", "ABCDEF+LiberationSans", "", "", true};
    wu::Converted c = wu::convert_keep("cidfont-simple", cid_doc(f, true), 1);
    ASSERT_EQ(c.rc, 1) << c.err;
    int64_t simple = wu::object_with(c.f, "/Subtype /TrueType /BaseFont /LiberationSans");
    ASSERT_GT(simple, 0) << "the simple font is kept";
    std::string got = cidset_of(c.f);
    ASSERT_EQ(got.size(), 86u);
    EXPECT_EQ((unsigned char)got[0], 0xFF);
}

// PDFBox Preflight finds nothing wrong with the carried fonts.
TEST(CarriedCidFonts, PartOneFontsPassPreflight) {
    if (!fx::have_preflight()) GTEST_SKIP() << "PDFBox Preflight is not installed";
    for (const char *map : {"/CIDToGIDMap 9 0 R", ""}) {
        SCOPED_TRACE(map);
        Font f{"subset", "ABCDEF+LiberationSans", map, "", true};
        wu::Converted c = wu::convert_keep("cidfont-preflight", cid_doc(f), 1);
        ASSERT_EQ(c.rc, 1) << c.err;
        std::string out;
        fx::preflight_a1b(c.path, &out);
        EXPECT_FALSE(has(out, "\n3.1")) << out;
        EXPECT_TRUE(has(out, "is a valid PDF/A-1b file")) << out;
    }
}

}  // namespace
